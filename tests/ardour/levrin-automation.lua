-- Automates Levrin's gain offset and trim in a saved session, plays the session through
-- the automation and checks the level after Levrin in each stretch of it, as measured by
-- the test probe (levrin-probe.lua) on the timeline's own sample positions.
--
-- Environment: LEVRIN_SESSION_DIR (the saved session).

local levrin = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "levrin-common.lua")
local check, near = levrin.check, levrin.near

local sessionDir = assert (os.getenv ("LEVRIN_SESSION_DIR"), "LEVRIN_SESSION_DIR is not set")

local sampleRate = levrin.sampleRate
-- One stretch a second. The session's own values (gain offset +6 dB, trim -3 dB) must
-- not show: in Play mode the automation alone decides.
local stretches = {
  { gainOffsetDb = 0.0, trimDb = 0.0 },
  { gainOffsetDb = 6.0, trimDb = 0.0 },
  { gainOffsetDb = 6.0, trimDb = -3.0 },
  { gainOffsetDb = 0.0, trimDb = -3.0 },
}
-- Ardour merges automation points a sample apart, so every change is a 10 ms ramp
-- that ends where the next stretch starts.
local rampSamples = sampleRate // 100
local levelToleranceDb = 0.1

-- Writes one parameter's automation, a value for each stretch, and lets it drive the
-- parameter; true when the list holds those values and plays.
local function automate (processor, index, valueInStretch)
  local _, controlList = ARDOUR.LuaAPI.plugin_automation (processor, index)
  controlList:clear_list ()
  for number, stretch in ipairs (stretches) do
    local start = (number - 1) * sampleRate
    local value = valueInStretch (stretch)
    controlList:add (Temporal.timepos_t (start), value, false, false)
    controlList:add (Temporal.timepos_t (start + sampleRate - rampSamples), value, false, false)
  end
  local control = processor:to_automatable ():automation_control (
    Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, index), false)
  control:set_automation_state (ARDOUR.AutoState.Play)

  local written = control:automation_state () == ARDOUR.AutoState.Play
  for number, stretch in ipairs (stretches) do
    local middle = Temporal.timepos_t ((number - 1) * sampleRate + sampleRate // 2)
    written = written and near (controlList:eval (middle), valueInStretch (stretch), 1e-6)
  end
  return written
end

-- Rolls the transport from the start through the given number of samples in real time
-- (the dummy backend keeps the engine's own clock); true when it got there.
local function play (samples)
  local source = ARDOUR.TransportRequestSource.TRS_UI
  Session:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, source)
  sleep (0.5)
  Session:request_roll (source)
  local deadline = os.time () + 60
  while Session:transport_sample () < samples and os.time () < deadline do sleep (0.1) end
  Session:request_stop (false, false, source)
  sleep (0.5)
  return Session:transport_sample () >= samples
end

-- The probe after Levrin keeps the peaks of each whole second of the timeline.
local function addProbe (route)
  local probe = ARDOUR.LuaAPI.new_luaproc (Session, "Levrin Test Probe")
  if probe:isnil () or route:add_processor_by_index (probe, 1, nil, true) ~= 0 then
    levrin.fail ("the level probe is inserted after Levrin")
  end
  return probe:to_insert ():plugin (0):to_luaproc ():shmem ()
end

local function peakDb (probePeaks, second, channel)
  return 20.0 * math.log (probePeaks[2 * second + channel + 1], 10)
end

local route = levrin.loadSavedSession (sessionDir)
local processor = route:nth_plugin (0)
check (automate (processor, levrin.gainOffsetIndex, function (s) return levrin.gainOffsetNormalised (s.gainOffsetDb) end),
       "the gain offset automation is written and plays")
check (automate (processor, levrin.trimIndex, function (s) return levrin.trimNormalised (s.trimDb) end),
       "the trim automation is written and plays")

local probe = addProbe (route)
check (play (#stretches * sampleRate + sampleRate // 10), "the session plays through the automation")
local probePeaks = probe:to_float (0):array ()

for number, stretch in ipairs (stretches) do
  local expectedDb = levrin.sineLevelDb + stretch.gainOffsetDb + stretch.trimDb
  local left = peakDb (probePeaks, number - 1, 0)
  local right = peakDb (probePeaks, number - 1, 1)
  print (string.format ("%d-%d s, gain offset %+.1f dB, trim %+.1f dB: peaks %.3f / %.3f dBFS",
                        number - 1, number, stretch.gainOffsetDb, stretch.trimDb, left, right))
  check (near (left, expectedDb, levelToleranceDb) and near (right, expectedDb, levelToleranceDb),
         string.format ("second %d plays at %.1f dBFS", number, expectedDb))
end

levrin.finish ()
