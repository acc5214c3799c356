# A patched copy of a framework module follows the module. Configures the fixture PROJECT against a
# scratch module with framework-old file times, changes the module as CHANGE says and checks the copy:
#   Unchanged: configured again, the copy is kept;
#   FileEditedInPlace: a file no patch touches is rewritten, with a new time;
#   FileReplacedKeepingItsSizeAndTime: that file is replaced as a package update does, by a file
#     renamed into its folder, here of the same size and with the old file's time.
# After a change a build alone must configure again and remake the copy: the new content with the
# patch applied, a new time for the unit so it is compiled again, the framework's times elsewhere.
# cmake -DCHANGE=<case> -DPROJECT=<fixture> -DGENERATOR=<generator> -DMAKE_PROGRAM=<tool>
#       -DWORK=<scratch folder> -P FrameworkCopyTest.cmake
set (modules "${WORK}/modules")
set (module "${modules}/scratch_module")
set (build "${WORK}/build")
set (copy "${build}/scratch_module")
set (patch "${WORK}/scratch.patch")

function (run)
    execute_process (COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if (NOT result EQUAL 0)
        message (FATAL_ERROR "${ARGN} failed:\n${output}")
    endif ()
endfunction ()

# Compares the file times to the nanosecond, where file (TIMESTAMP) reads whole seconds.
function (is_newer file than newerVariable)
    execute_process (COMMAND test "${file}" -nt "${than}" RESULT_VARIABLE exitCode)
    if (exitCode EQUAL 0)
        set (${newerVariable} TRUE PARENT_SCOPE)
    else ()
        set (${newerVariable} FALSE PARENT_SCOPE)
    endif ()
endfunction ()

# The file system's clock can be coarser than these steps: a change made at once could bear the
# time of the configure before it, which no build takes for a change.
function (wait_for_the_clock_to_pass file)
    set (probe "${WORK}/clock-probe")
    set (passed FALSE)
    while (NOT passed)
        file (TOUCH "${probe}")
        is_newer ("${probe}" "${file}" passed)
    endwhile ()
endfunction ()

function (configure)
    run (${CMAKE_COMMAND} -S "${PROJECT}" -B "${build}" -G "${GENERATOR}" -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
         -DMODULES=${modules} -DPATCH=${patch})
endfunction ()

function (expect_content path expected)
    file (READ "${copy}/${path}" content)
    if (NOT content STREQUAL expected)
        message (FATAL_ERROR "the copy's ${path} reads \"${content}\", not \"${expected}\"")
    endif ()
endfunction ()

function (expect_framework_time path)
    file (TIMESTAMP "${module}/${path}" frameworkTime "%s" UTC)
    file (TIMESTAMP "${copy}/${path}" copyTime "%s" UTC)
    if (NOT copyTime STREQUAL frameworkTime)
        message (FATAL_ERROR "the copy's ${path} has the time ${copyTime}, the framework's ${frameworkTime}")
    endif ()
endfunction ()

file (REMOVE_RECURSE "${WORK}")
file (WRITE "${module}/scratch_module.cpp" "#include \"scratch_module.h\"\n")
file (WRITE "${module}/scratch_module.h" "#pragma once\n#include \"parts/patched.h\"\n#include \"parts/untouched.h\"\n")
file (WRITE "${module}/parts/patched.h" "int patched = 0;\n")
file (WRITE "${module}/parts/untouched.h" "int untouched = 0;\n")
file (GLOB_RECURSE moduleFiles "${module}/*")
run (touch -d 2020-01-01T00:00:00Z ${moduleFiles})
file (WRITE "${patch}" "--- a/parts/patched.h\n+++ b/parts/patched.h\n@@ -1 +1 @@\n-int patched = 0;\n+int patched = 1;\n")

configure ()
expect_content (parts/patched.h "int patched = 1;\n")
file (TOUCH "${copy}/left-by-the-first-copy")
run (touch -r "${copy}/scratch_module.cpp" "${WORK}/first-unit")
file (TOUCH "${WORK}/configured")
wait_for_the_clock_to_pass ("${WORK}/configured")

set (newContent "int untouched = 1;\n")
if (CHANGE STREQUAL "Unchanged")
    configure ()
elseif (CHANGE STREQUAL "FileEditedInPlace")
    file (WRITE "${module}/parts/untouched.h" "${newContent}")
    run (${CMAKE_COMMAND} --build "${build}")
elseif (CHANGE STREQUAL "FileReplacedKeepingItsSizeAndTime")
    file (WRITE "${module}/parts/untouched.h.new" "${newContent}")
    run (touch -r "${module}/parts/untouched.h" "${module}/parts/untouched.h.new")
    file (RENAME "${module}/parts/untouched.h.new" "${module}/parts/untouched.h")
    run (${CMAKE_COMMAND} --build "${build}")
else ()
    message (FATAL_ERROR "no case ${CHANGE}")
endif ()

is_newer ("${copy}/scratch_module.cpp" "${WORK}/first-unit" unitRenewed)
if (CHANGE STREQUAL "Unchanged")
    if (NOT EXISTS "${copy}/left-by-the-first-copy" OR unitRenewed)
        message (FATAL_ERROR "a configure of an unchanged module remade its copy")
    endif ()
    return ()
endif ()

if (EXISTS "${copy}/left-by-the-first-copy")
    message (FATAL_ERROR "the build kept the copy of the module as it was before the change")
endif ()
expect_content (parts/untouched.h "${newContent}")
expect_content (parts/patched.h "int patched = 1;\n")
if (NOT unitRenewed)
    message (FATAL_ERROR "the remade copy's unit is no newer than the first copy's: its object is not compiled again")
endif ()
expect_framework_time (scratch_module.h)
expect_framework_time (parts/untouched.h)
