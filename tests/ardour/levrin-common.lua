-- Helpers shared by the Ardour session scripts: checks and exit status, the dummy
-- engine, Levrin's place on the track and its parameters as the host sees them.

local levrin = {
  sessionName = "levrin",
  trackName = "Levrin Track",
  sampleRate = 48000,
  gainOffsetIndex = 0,
  trimIndex = 1,
  -- The dummy backend's sine generators are all at this level.
  sineLevelDb = -18.0,
  failures = 0,
}

-- The host's normalised values for the gain offset (-40 to +40 dB) and the trim (-6 to +6 dB).
function levrin.gainOffsetNormalised (db) return (db + 40.0) / 80.0 end
function levrin.trimNormalised (db) return (db + 6.0) / 12.0 end

function levrin.check (passed, what)
  print ((passed and "PASS " or "FAIL ") .. what)
  if not passed then levrin.failures = levrin.failures + 1 end
end

function levrin.finish ()
  if Session then close_session () end
  if levrin.failures > 0 then
    print (levrin.failures .. " check(s) failed")
    os.exit (1)
  end
  print ("all checks passed")
  os.exit (0)
end

function levrin.fail (what)
  levrin.check (false, what)
  levrin.finish ()
end

function levrin.near (value, expected, tolerance)
  return math.abs (value - expected) <= tolerance
end

-- The dummy backend with one fixed sine per input port (about 400 Hz on the first
-- ones): unlike its plain "Sine Wave", whose period is drawn at random, the signal and
-- its sample peaks are the same in every run and after every reload.
function levrin.startDummyEngine ()
  local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
  if backend:isnil () then levrin.fail ("the dummy backend is available") end
  backend:set_device_name ("Sine Wave 1K, 1/3 Oct")
end

function levrin.monitorInput (track)
  track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
end

-- A new Levrin inserted first on the track; stops the script when that fails.
function levrin.insertNew (track)
  -- Automation in audio time: Ardour 7.3's process threads can evaluate a list in beats
  -- without a tempo map and crash (the automation stage plays such lists).
  local processor = ARDOUR.LuaAPI.new_plugin_with_time_domain (Session, "Levrin", ARDOUR.PluginType.VST3,
                                                               Temporal.TimeDomain.AudioTime, "")
  if processor:isnil () then levrin.fail ("Levrin is instantiated") end
  levrin.check (track:add_processor_by_index (processor, 0, nil, true) == 0,
                "Levrin is inserted on the stereo track " .. track:name ())
end

-- The track's Levrin insert, or nil when its first plug-in is something else.
function levrin.insertOn (route)
  local processor = route:nth_plugin (0)
  if processor:isnil () then return nil end
  local insert = processor:to_insert ()
  if insert:plugin (0):name () ~= "Levrin" then return nil end
  return insert
end

function levrin.parameterValue (insert, index)
  local ok = false
  return ARDOUR.LuaAPI.get_plugin_insert_param (insert, index, ok)
end

-- Loads the saved session and returns its track (already monitoring its input) and Levrin.
function levrin.loadSavedSession (sessionDir)
  levrin.startDummyEngine ()
  if not load_session (sessionDir, levrin.sessionName) then levrin.fail ("the saved session loads") end
  local route = Session:route_by_name (levrin.trackName)
  if route:isnil () then levrin.fail ("the session holds the track") end
  local insert = levrin.insertOn (route)
  if not insert then levrin.fail ("the track holds Levrin") end
  levrin.monitorInput (route:to_track ())
  return route, insert
end

function levrin.saveSession ()
  levrin.check (Session:save_state ("", false, false, false, false, false) == 0, "the session is saved")
end

return levrin
