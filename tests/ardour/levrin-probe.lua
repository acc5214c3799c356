ardour {
  ["type"] = "dsp",
  name = "Levrin Test Probe",
  category = "Utility",
  license = "MIT",
  author = "Levrin",
  description = [[Passes stereo through and keeps each channel's sample peak for every
whole second of the timeline while the transport rolls, leaving out a margin at both
ends of the second, so that the ramps between automated stretches and Levrin's own
gain smoothing do not count.]]
}

-- Seconds measured, and the margin at each end of a second, in seconds.
local secondsMeasured = 4
local marginSeconds = 0.1

function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end

-- Set by dsp_init, which Ardour calls before any dsp_run.
local sampleRate, marginSamples

function dsp_init (rate)
  sampleRate = rate
  marginSamples = math.floor (marginSeconds * rate)
  -- Peaks as floats: second s, channel c at index 2 * s + c (from 0).
  self:shmem ():allocate (2 * secondsMeasured)
  self:shmem ():clear ()
end

local function measured (position)
  local second = position // sampleRate
  local offset = position - second * sampleRate
  if second >= secondsMeasured or offset < marginSamples or offset >= sampleRate - marginSamples then return nil end
  return second
end

function dsp_run (ins, outs, n_samples)
  for c = 1, 2 do
    if ins[c] ~= outs[c] then ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples) end
  end
  if not Session:transport_rolling () then return end

  local peaks = self:shmem ():to_float (0):array ()
  local start = Session:transport_sample ()
  for c = 1, 2 do
    local samples = outs[c]:array ()
    for i = 1, n_samples do
      local second = measured (start + i - 1)
      if second then
        local index = 2 * second + c
        peaks[index] = math.max (peaks[index], math.abs (samples[i]))
      end
    end
  end
end
