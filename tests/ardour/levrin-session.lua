-- Levrin in Ardour, headless: insert it on a stereo track fed by the dummy backend's
-- sine generator, check that a gain offset change reaches the audio, save the session,
-- reload it and check that the value and its effect come back.
--
-- Environment: LEVRIN_SESSION_DIR (a new folder for the session).

local sessionDir = assert (os.getenv ("LEVRIN_SESSION_DIR"), "LEVRIN_SESSION_DIR is not set")
local sessionName = "levrin"
local trackName = "Levrin Track"
local sampleRate = 48000

-- The host's normalised value for a gain offset in dB (range -40 to +40 dB).
local gainOffsetDb = 6.0
local gainOffsetNormalised = (gainOffsetDb + 40.0) / 80.0
local gainOffsetIndex = 0

local levelToleranceDb = 0.05
local settleSeconds = 1.0

local failures = 0

local function check (passed, what)
  print ((passed and "PASS " or "FAIL ") .. what)
  if not passed then failures = failures + 1 end
end

local function finish ()
  if Session then close_session () end
  if failures > 0 then
    print (failures .. " check(s) failed")
    os.exit (1)
  end
  print ("all checks passed")
end

local function fail (what)
  check (false, what)
  finish ()
end

-- The post-fader peak of both channels, in dBFS, once the engine has run a while.
local function trackPeaksDb (track)
  sleep (settleSeconds)
  local meter = track:peak_meter ()
  meter:reset_max ()
  sleep (settleSeconds)
  return meter:meter_level (0, ARDOUR.MeterType.MeterPeak), meter:meter_level (1, ARDOUR.MeterType.MeterPeak)
end

local function levrinInsert (track)
  local processor = track:nth_plugin (0)
  if processor:isnil () then return nil end
  local insert = processor:to_insert ()
  if insert:plugin (0):name () ~= "Levrin" then return nil end
  return insert
end

local function gainOffsetValue (insert)
  local ok = false
  return ARDOUR.LuaAPI.get_plugin_insert_param (insert, gainOffsetIndex, ok)
end

local function near (value, expected, tolerance)
  return math.abs (value - expected) <= tolerance
end

-- Scan: the plug-in is known to Ardour from its VST3 cache.
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if backend:isnil () then fail ("the dummy backend is available") end
backend:set_device_name ("Sine Wave")

if not create_session (sessionDir, sessionName, sampleRate) then fail ("a new session is created") end

local found = nil
for info in ARDOUR.LuaAPI.list_plugins ():iter () do
  if info.type == ARDOUR.PluginType.VST3 and info.name == "Levrin" then found = info end
end
check (found ~= nil, "the scan lists Levrin as a VST3 plug-in")
if not found then finish () end
check (found.unique_id == "ABCDEF019182FAEB4372766E4C76726E", "its class ID is " .. found.unique_id)
check (found.creator == "Corvane Audio", "its vendor is " .. found.creator)

-- Insert on a stereo track that monitors its input.
local track = Session:new_audio_track (2, 2, nil, 1, trackName, ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()
local processor = ARDOUR.LuaAPI.new_plugin (Session, "Levrin", ARDOUR.PluginType.VST3, "")
if processor:isnil () then fail ("Levrin is instantiated") end
check (track:add_processor_by_index (processor, 0, nil, true) == 0, "Levrin is inserted on a stereo track")
track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)

local insert = levrinInsert (track)
if not insert then fail ("the track holds Levrin") end
check (insert:plugin (0):parameter_count () == 11, "Levrin shows ten parameters and Bypass")

local unityLeft, unityRight = trackPeaksDb (track)
print (string.format ("defaults: peaks %.3f / %.3f dBFS", unityLeft, unityRight))
check (unityLeft > -60 and near (unityLeft, unityRight, levelToleranceDb), "the sine reaches both channels")

-- A gain offset change reaches the audio.
check (ARDOUR.LuaAPI.set_plugin_insert_param (insert, gainOffsetIndex, gainOffsetNormalised),
       "the gain offset is set to +6 dB")
local raisedLeft, raisedRight = trackPeaksDb (track)
print (string.format ("gain offset +6 dB: peaks %.3f / %.3f dBFS", raisedLeft, raisedRight))
check (near (raisedLeft - unityLeft, gainOffsetDb, levelToleranceDb)
       and near (raisedRight - unityRight, gainOffsetDb, levelToleranceDb),
       "the output rises by 6 dB")

-- The session saves and reloads with the value, and the value acts again.
check (Session:save_state ("", false, false, false, false, false) == 0, "the session is saved")
close_session ()

if not load_session (sessionDir, sessionName) then fail ("the session reloads") end
local reloadedTrack = Session:route_by_name (trackName)
if reloadedTrack:isnil () then fail ("the reloaded session holds the track") end
local reloaded = levrinInsert (reloadedTrack)
if not reloaded then fail ("the reloaded track holds Levrin") end
local reloadedValue = gainOffsetValue (reloaded)
print (string.format ("reloaded gain offset: %.6f (normalised)", reloadedValue))
check (near (reloadedValue, gainOffsetNormalised, 1e-6), "the gain offset comes back as +6 dB")

reloadedTrack:to_track ():monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput,
                                                          PBD.GroupControlDisposition.NoGroup)
local reloadedLeft, reloadedRight = trackPeaksDb (reloadedTrack)
print (string.format ("reloaded: peaks %.3f / %.3f dBFS", reloadedLeft, reloadedRight))
check (near (reloadedLeft - unityLeft, gainOffsetDb, levelToleranceDb)
       and near (reloadedRight - unityRight, gainOffsetDb, levelToleranceDb),
       "the reloaded session plays 6 dB louder")

finish ()
