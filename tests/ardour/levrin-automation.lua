-- Automates Levrin's gain offset and trim in a saved session, renders the session
-- through Ardour's export (the transport rolls through the automation in freewheel)
-- and checks the rendered level in each stretch of the automation.
--
-- Environment: LEVRIN_SESSION_DIR (the saved session), LEVRIN_EXPORT_DIR (a folder for
-- the rendered file), LEVRIN_EXPORT_PRESET (the ID of an export preset that writes
-- 32-bit float WAV at the session's rate, without normalising).

local levrin = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "levrin-common.lua")
local check, near = levrin.check, levrin.near

local sessionDir = assert (os.getenv ("LEVRIN_SESSION_DIR"), "LEVRIN_SESSION_DIR is not set")
local exportDir = assert (os.getenv ("LEVRIN_EXPORT_DIR"), "LEVRIN_EXPORT_DIR is not set")
local exportPreset = assert (os.getenv ("LEVRIN_EXPORT_PRESET"), "LEVRIN_EXPORT_PRESET is not set")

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
-- Stay clear of the ramps and of the plug-in's own 20 ms gain smoothing.
local marginSamples = sampleRate // 10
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

-- Ardour 7.3 corrupts its heap when an export's channels are destroyed (with or
-- without a plug-in on the track): the export object, and with it the session, stay
-- alive until the process ends.
local exporter = nil

-- Renders the session's first samples to <exportDir>/<name>.wav; true when Ardour
-- reports success.
local function exportSession (name, samples)
  exporter = Session:simple_export ()
  levrin.keepSessionOpen = true
  if not exporter:set_preset (exportPreset) then return false end
  exporter:set_folder (exportDir)
  exporter:set_name (name)
  exporter:set_range (0, samples)
  return exporter:run_export ()
end

-- The data chunk and channel count of a 32-bit float WAV file at the session's rate.
local function readFloatWav (path)
  local file = io.open (path, "rb")
  if not file then return nil end
  local bytes = file:read ("a")
  file:close ()
  if bytes:sub (1, 4) ~= "RIFF" or bytes:sub (9, 12) ~= "WAVE" then return nil end
  local position, channels, data = 13, nil, nil
  while position + 8 <= #bytes do
    local id, size = bytes:sub (position, position + 3), string.unpack ("<I4", bytes, position + 4)
    if id == "fmt " then
      local format, channelCount, rate, _, _, bits = string.unpack ("<I2I2I4I4I2I2", bytes, position + 8)
      if format ~= 3 or bits ~= 32 or rate ~= sampleRate then return nil end
      channels = channelCount
    elseif id == "data" then
      data = bytes:sub (position + 8, position + 7 + size)
    end
    position = position + 8 + size + size % 2
  end
  return data, channels
end

local function peakDb (data, channels, channel, firstFrame, endFrame)
  local peak = 0.0
  for frame = firstFrame, endFrame - 1 do
    peak = math.max (peak, math.abs (string.unpack ("<f", data, 1 + 4 * (frame * channels + channel))))
  end
  return 20.0 * math.log (peak, 10)
end

local route = levrin.loadSavedSession (sessionDir)
local processor = route:nth_plugin (0)
check (automate (processor, levrin.gainOffsetIndex, function (s) return levrin.gainOffsetNormalised (s.gainOffsetDb) end),
       "the gain offset automation is written and plays")
check (automate (processor, levrin.trimIndex, function (s) return levrin.trimNormalised (s.trimDb) end),
       "the trim automation is written and plays")

local renderedSamples = #stretches * sampleRate
check (exportSession ("automation", renderedSamples), "the session is exported through Levrin")

local data, channels = readFloatWav (exportDir .. "/automation.wav")
if not data then levrin.fail ("the export is a 32-bit float WAV file at 48 kHz") end
check (channels == 2 and #data == renderedSamples * channels * 4, "the export holds 4 s of stereo")

for number, stretch in ipairs (stretches) do
  local expectedDb = levrin.sineLevelDb + stretch.gainOffsetDb + stretch.trimDb
  local firstFrame = (number - 1) * sampleRate + marginSamples
  local endFrame = number * sampleRate - marginSamples
  local left = peakDb (data, channels, 0, firstFrame, endFrame)
  local right = peakDb (data, channels, 1, firstFrame, endFrame)
  print (string.format ("%d-%d s, gain offset %+.1f dB, trim %+.1f dB: peaks %.3f / %.3f dBFS",
                        number - 1, number, stretch.gainOffsetDb, stretch.trimDb, left, right))
  check (near (left, expectedDb, levelToleranceDb) and near (right, expectedDb, levelToleranceDb),
         string.format ("second %d plays at %.1f dBFS", number, expectedDb))
end

levrin.finish ()
