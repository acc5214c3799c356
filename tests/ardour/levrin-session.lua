-- Levrin in Ardour, headless: insert it on a stereo track fed by the dummy backend's
-- sine generator, check that a gain offset change reaches the audio, save the session,
-- reload it and check that the value and its effect come back.
--
-- Environment: LEVRIN_SESSION_DIR (a new folder for the session).

local levrin = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "levrin-common.lua")
local check, near = levrin.check, levrin.near

local sessionDir = assert (os.getenv ("LEVRIN_SESSION_DIR"), "LEVRIN_SESSION_DIR is not set")

local gainOffsetDb = 6.0
local levelToleranceDb = 0.05
local settleSeconds = 1.0

-- The post-fader peak of both channels, in dBFS, once the engine has run a while.
local function trackPeaksDb (track)
  sleep (settleSeconds)
  local meter = track:peak_meter ()
  meter:reset_max ()
  sleep (settleSeconds)
  return meter:meter_level (0, ARDOUR.MeterType.MeterPeak), meter:meter_level (1, ARDOUR.MeterType.MeterPeak)
end

-- Scan: the plug-in is known to Ardour from its VST3 cache.
levrin.startDummyEngine ()
if not create_session (sessionDir, levrin.sessionName, levrin.sampleRate) then levrin.fail ("a new session is created") end

local found = nil
for info in ARDOUR.LuaAPI.list_plugins ():iter () do
  if info.type == ARDOUR.PluginType.VST3 and info.name == "Levrin" then found = info end
end
check (found ~= nil, "the scan lists Levrin as a VST3 plug-in")
if not found then levrin.finish () end
check (found.unique_id == "ABCDEF019182FAEB4372766E4C76726E", "its class ID is " .. found.unique_id)
check (found.creator == "Corvane Audio", "its vendor is " .. found.creator)

-- Insert on a stereo track that monitors its input.
local track = Session:new_audio_track (2, 2, nil, 1, levrin.trackName, ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()
levrin.insertNew (track)
levrin.monitorInput (track)

local insert = levrin.insertOn (track)
if not insert then levrin.fail ("the track holds Levrin") end
check (insert:plugin (0):parameter_count () == 11, "Levrin shows ten parameters and Bypass")

local unityLeft, unityRight = trackPeaksDb (track)
print (string.format ("defaults: peaks %.3f / %.3f dBFS", unityLeft, unityRight))
check (near (unityLeft, levrin.sineLevelDb, levelToleranceDb) and near (unityRight, levrin.sineLevelDb, levelToleranceDb),
       "the -18 dBFS sine passes both channels unchanged")

-- Both channels are louder than at the defaults by the gain offset.
local function raisedByGainOffset (left, right)
  return near (left - unityLeft, gainOffsetDb, levelToleranceDb) and near (right - unityRight, gainOffsetDb, levelToleranceDb)
end

-- A gain offset change reaches the audio.
check (ARDOUR.LuaAPI.set_plugin_insert_param (insert, levrin.gainOffsetIndex, levrin.gainOffsetNormalised (gainOffsetDb)),
       "the gain offset is set to +6 dB")
local raisedLeft, raisedRight = trackPeaksDb (track)
print (string.format ("gain offset +6 dB: peaks %.3f / %.3f dBFS", raisedLeft, raisedRight))
check (raisedByGainOffset (raisedLeft, raisedRight), "the output rises by 6 dB")

-- The session saves and reloads with the value, and the value acts again.
levrin.saveSession ()
close_session ()

local reloadedTrack, reloaded = levrin.loadSavedSession (sessionDir)
local reloadedValue = levrin.parameterValue (reloaded, levrin.gainOffsetIndex)
print (string.format ("reloaded gain offset: %.6f (normalised)", reloadedValue))
check (near (reloadedValue, levrin.gainOffsetNormalised (gainOffsetDb), 1e-6), "the gain offset comes back as +6 dB")

local reloadedLeft, reloadedRight = trackPeaksDb (reloadedTrack)
print (string.format ("reloaded: peaks %.3f / %.3f dBFS", reloadedLeft, reloadedRight))
check (raisedByGainOffset (reloadedLeft, reloadedRight), "the reloaded session plays 6 dB louder")

levrin.finish ()
