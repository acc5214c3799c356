-- Reloads a saved session whose Levrin state carries the French interface language,
-- checks that the parameter values arrive through the host, moves the trim and saves
-- again, so that the state Ardour stores next is one Levrin has just written.
--
-- Environment: LEVRIN_SESSION_DIR (the saved session, gain offset +6 dB).

local levrin = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "levrin-common.lua")
local check, near = levrin.check, levrin.near

local sessionDir = assert (os.getenv ("LEVRIN_SESSION_DIR"), "LEVRIN_SESSION_DIR is not set")

local _, insert = levrin.loadSavedSession (sessionDir)

local gainOffset = levrin.parameterValue (insert, levrin.gainOffsetIndex)
local trim = levrin.parameterValue (insert, levrin.trimIndex)
print (string.format ("restored: gain offset %.6f, trim %.6f (normalised)", gainOffset, trim))
check (near (gainOffset, levrin.gainOffsetNormalised (6.0), 1e-6) and near (trim, levrin.trimNormalised (0.0), 1e-6),
       "the state with the French language restores gain offset +6 dB and trim 0 dB")

check (ARDOUR.LuaAPI.set_plugin_insert_param (insert, levrin.trimIndex, levrin.trimNormalised (-3.0)),
       "the trim is set to -3 dB")
levrin.saveSession ()

levrin.finish ()
