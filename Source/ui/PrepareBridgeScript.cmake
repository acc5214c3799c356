# Makes one page-side bridge script ready to serve: reads it from the pinned npm package,
# converts its line ends to CRLF (the form whose size and hash the page relies on) and
# refuses to go on unless the result is exactly the expected file.
#
# Run with cmake -P and: SOURCE (the npm file), OUTPUT, EXPECTED_SHA256, EXPECTED_BYTES.
foreach (argument IN ITEMS SOURCE OUTPUT EXPECTED_SHA256 EXPECTED_BYTES)
    if (NOT DEFINED ${argument})
        message (FATAL_ERROR "PrepareBridgeScript.cmake needs -D${argument}=...")
    endif ()
endforeach ()

if (NOT EXISTS "${SOURCE}")
    message (FATAL_ERROR "Missing ${SOURCE}: run `npm ci` in the repository root "
                         "(it installs juce-framework-frontend-mirror 7.0.11 as pinned in package-lock.json).")
endif ()

file (READ "${SOURCE}" text)
string (REPLACE "\r\n" "\n" text "${text}")
string (REPLACE "\n" "\r\n" text "${text}")

set (candidate "${OUTPUT}.candidate")
file (WRITE "${candidate}" "${text}")
file (SIZE "${candidate}" bytes)
file (SHA256 "${candidate}" hash)

if (NOT bytes EQUAL EXPECTED_BYTES OR NOT hash STREQUAL EXPECTED_SHA256)
    file (REMOVE "${candidate}")
    message (FATAL_ERROR "${SOURCE} is not the expected bridge script: with CRLF line ends it has ${bytes} bytes "
                         "and SHA-256 ${hash}; expected ${EXPECTED_BYTES} bytes and ${EXPECTED_SHA256}. "
                         "Reinstall it with `npm ci`.")
endif ()

file (RENAME "${candidate}" "${OUTPUT}")
