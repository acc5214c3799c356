# levrin_patch_framework_module (<target> MODULE <module> UNIT <file> PATCHES <patch>...)
#
# Compiles <file>, one of the framework module <module>'s units that <target>
# compiles, from a build-tree copy of the module carrying <patch>es instead
# (each applied with -p1 inside the module). The copy is remade only when a
# patch or a framework file it changes has changed, so a reconfigure does not
# recompile the module.
function (levrin_patch_framework_module target)
    cmake_parse_arguments (PARSE_ARGV 1 arg "" "MODULE;UNIT" "PATCHES")
    get_target_property (frameworkModules juce::${arg_MODULE} INTERFACE_JUCE_MODULE_PATH)
    set (frameworkModule "${frameworkModules}/${arg_MODULE}")
    set (frameworkUnit "${frameworkModule}/${arg_UNIT}")
    set (patchedModule "${CMAKE_CURRENT_BINARY_DIR}/${arg_MODULE}")
    set (patchStamp "${patchedModule}.patch-stamp")

    get_target_property (targetSources ${target} INTERFACE_SOURCES)
    list (FIND targetSources "${frameworkUnit}" unitIndex)
    if (unitIndex EQUAL -1)
        message (FATAL_ERROR "${target} no longer compiles ${frameworkUnit} "
                             "(found: ${targetSources}); cmake/framework/CMakeLists.txt needs updating.")
    endif ()

    # The copy's inputs: each patch, and each framework file its "+++ b/<path>" lines name.
    set (patches)
    set (patchInputs)
    foreach (patch IN LISTS arg_PATCHES)
        get_filename_component (patch "${patch}" ABSOLUTE)
        file (STRINGS "${patch}" patchedFiles REGEX "^\\+\\+\\+ b/")
        list (TRANSFORM patchedFiles REPLACE "^\\+\\+\\+ b/([^\t\r]*).*" "${frameworkModule}/\\1")
        list (APPEND patches "${patch}")
        list (APPEND patchInputs "${patch}" ${patchedFiles})
    endforeach ()

    set (patchIdentity "")
    foreach (input IN LISTS patchInputs)
        file (SHA256 "${input}" inputHash)
        string (APPEND patchIdentity "${inputHash} ")
    endforeach ()

    set (stampedIdentity "")
    if (EXISTS "${patchStamp}")
        file (READ "${patchStamp}" stampedIdentity)
    endif ()

    if (NOT stampedIdentity STREQUAL patchIdentity)
        file (REMOVE_RECURSE "${patchedModule}" "${patchStamp}")
        file (COPY "${frameworkModule}" DESTINATION "${CMAKE_CURRENT_BINARY_DIR}")

        foreach (patch IN LISTS patches)
            execute_process (
                COMMAND patch --forward --batch --fuzz=0 --no-backup-if-mismatch -p1 -i "${patch}"
                WORKING_DIRECTORY "${patchedModule}"
                RESULT_VARIABLE patchResult
                OUTPUT_VARIABLE patchOutput
                ERROR_VARIABLE patchOutput)

            if (NOT patchResult EQUAL 0)
                file (REMOVE_RECURSE "${patchedModule}")
                message (FATAL_ERROR "${patch} no longer applies to ${frameworkModule}:\n${patchOutput}")
            endif ()
        endforeach ()

        file (WRITE "${patchStamp}" "${patchIdentity}")
    endif ()

    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patchInputs})
    list (REMOVE_AT targetSources ${unitIndex})
    list (INSERT targetSources ${unitIndex} "${patchedModule}/${arg_UNIT}")
    set_property (TARGET ${target} PROPERTY INTERFACE_SOURCES "${targetSources}")
endfunction ()
