# The build's check of the page-side bridge scripts: the genuine file passes and comes out
# with CRLF line ends; a file altered by one character and a missing file stop the build.
# Run with cmake -P and: PREPARE (the build's script), SOURCE (the genuine npm file),
# SHA256, BYTES, WORK (a scratch folder).
file (REMOVE_RECURSE "${WORK}")
file (MAKE_DIRECTORY "${WORK}")

function (prepare source output expectSuccess)
    execute_process (COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DOUTPUT=${output}
                             -DEXPECTED_SHA256=${SHA256} -DEXPECTED_BYTES=${BYTES} -P ${PREPARE}
                     RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
    if (expectSuccess AND NOT result EQUAL 0)
        message (FATAL_ERROR "the genuine ${source} was refused: ${errors}")
    elseif (NOT expectSuccess AND (result EQUAL 0 OR EXISTS "${output}"))
        message (FATAL_ERROR "${source} was accepted although it is not the genuine file")
    endif ()
endfunction ()

prepare ("${SOURCE}" "${WORK}/genuine.js" TRUE)
file (READ "${WORK}/genuine.js" prepared HEX)
string (FIND "${prepared}" "0d0a" crlf)
if (crlf LESS 0)
    message (FATAL_ERROR "the prepared file has no CRLF line ends")
endif ()

file (READ "${SOURCE}" text)
string (REGEX REPLACE "backend" "backenD" altered "${text}")
file (WRITE "${WORK}/altered-source.js" "${altered}")
prepare ("${WORK}/altered-source.js" "${WORK}/altered.js" FALSE)
prepare ("${WORK}/no-such-file.js" "${WORK}/missing.js" FALSE)
