-- A session with Levrin on every track, made headless for the GUI check of several
-- editors: stereo tracks T1 to T8 that monitor their input, each with a Levrin whose
-- gain offset is the track's number in dB, so that each editor's page shows in the
-- screenshots which instance it belongs to.
--
-- Environment: LEVRIN_SESSION_DIR (a new folder for the session).

local levrin = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "levrin-common.lua")

local sessionDir = assert (os.getenv ("LEVRIN_SESSION_DIR"), "LEVRIN_SESSION_DIR is not set")
-- As many as a session the editors' costs are judged on: eight hidden editors.
local trackCount = 8

levrin.startDummyEngine ()
if not create_session (sessionDir, levrin.sessionName, levrin.sampleRate) then levrin.fail ("a new session is created") end

for number = 1, trackCount do
  local track = Session:new_audio_track (2, 2, nil, 1, "T" .. number, ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true):front ()
  levrin.insertNew (track)
  levrin.monitorInput (track)
  local insert = levrin.insertOn (track)
  if not insert then levrin.fail ("track T" .. number .. " holds Levrin") end
  levrin.check (ARDOUR.LuaAPI.set_plugin_insert_param (insert, levrin.gainOffsetIndex,
                                                       levrin.gainOffsetNormalised (number)),
                "T" .. number .. "'s gain offset is set to +" .. number .. " dB")
end

-- A control's new value takes effect in the next process cycle: the monitoring is saved once it has.
local function monitorsInput (number)
  local monitoring = Session:route_by_name ("T" .. number):to_track ():monitoring_control ()
  return monitoring:get_value () == ARDOUR.MonitorChoice.MonitorInput
end
local settleSeconds, waitedSeconds = 0.1, 0
for number = 1, trackCount do
  while not monitorsInput (number) and waitedSeconds < 10 do
    sleep (settleSeconds)
    waitedSeconds = waitedSeconds + settleSeconds
  end
  levrin.check (monitorsInput (number), "T" .. number .. " monitors its input")
end

levrin.saveSession ()
levrin.finish ()
