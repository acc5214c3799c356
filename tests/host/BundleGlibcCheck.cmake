# Reads the dynamic symbols of every program and library in the built bundle and fails on any
# that needs a version of the C library newer than NEWEST_ALLOWED.
# cmake -DBUNDLE=<Levrin.vst3> -DOBJDUMP=<objdump> -DNEWEST_ALLOWED=<x.y> -P BundleGlibcCheck.cmake
file (GLOB binaries "${BUNDLE}/Contents/x86_64-linux/*")

if (NOT binaries)
    message (FATAL_ERROR "Nothing to read in ${BUNDLE}/Contents/x86_64-linux")
endif ()

set (tooNew "")

foreach (binary IN LISTS binaries)
    execute_process (COMMAND "${OBJDUMP}" -T "${binary}"
        OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE result)

    if (NOT result EQUAL 0)
        message (FATAL_ERROR "${OBJDUMP} -T ${binary} failed: ${errors}")
    endif ()

    get_filename_component (name "${binary}" NAME)
    string (REGEX MATCHALL "GLIBC_[0-9][0-9.]*\\)?[ \t]+[^\n]+" uses "${symbols}")

    if (NOT uses)
        message (FATAL_ERROR "${name}: no versioned C library symbol found; is this the right file?")
    endif ()

    set (newest "0")

    foreach (use IN LISTS uses)
        string (REGEX REPLACE "^GLIBC_([0-9.]+)\\)?[ \t]+(.+)$" "\\1;\\2" versionAndSymbol "${use}")
        list (GET versionAndSymbol 0 version)
        list (GET versionAndSymbol 1 symbol)

        if (version VERSION_GREATER newest)
            set (newest "${version}")
        endif ()

        if (version VERSION_GREATER NEWEST_ALLOWED)
            list (APPEND tooNew "${name}: ${symbol} (GLIBC_${version})")
        endif ()
    endforeach ()

    message (STATUS "${name}: newest C library version needed GLIBC_${newest}")
endforeach ()

if (tooNew)
    list (JOIN tooNew "\n  " lines)
    message (FATAL_ERROR "Needs a C library newer than ${NEWEST_ALLOWED}:\n  ${lines}")
endif ()
