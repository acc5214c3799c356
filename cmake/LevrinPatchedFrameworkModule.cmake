# levrin_patch_framework_module (<target> MODULE <module> UNIT <file> PATCHES <patch>...)
#
# Compiles <file>, one of the framework module <module>'s units that <target>
# compiles, from a build-tree copy of the module carrying <patch>es instead
# (each applied with -p1 inside the module). The copy is remade by the first
# configure after a patch or any file of the module has changed, and only then,
# so a reconfigure of an unchanged tree does not recompile the module. The build
# configures again when a file of the module, or a folder holding one, is newer
# than the last configure.
#
# levrin_patch_framework_headers (<target> MODULE <module> PATCHES <patch>...)
#
# Makes <target>'s own sources include the patched copies of the headers of
# <module> that the <patch>es change, in place of the framework's: the copies
# sit in a folder that comes first on <target>'s include path, remade when a
# patch or a header it changes has changed. Only for headers that include nothing
# of their module by a relative path.

# Copies the framework module folder <frameworkModule> into <destination>, whole
# (when a UNIT is given) or only the files the patches change, applies the
# patches there and gives the files and folders the copy depends on in
# <inputsVariable>.
#
# The copy's identity is the content of the patches and of every file it copies,
# with its path: hashing a module's files costs a configure about as much as
# reading their sizes and times, and catches a change that keeps both. The
# folders are among the inputs because a package update renames files into them,
# which renews their times, while the files keep the package's older times.
#
# Copied files keep the framework's file times: GCC takes a file reached both in
# the copy and in the framework as one file for #pragma once only when content
# and time agree. A remade copy gives its UNIT a new time instead, so that a file
# a patch no longer changes, older than the unit's object, is compiled again.
function (levrin_copy_patched_framework_files frameworkModule destination inputsVariable)
    cmake_parse_arguments (PARSE_ARGV 3 arg "" "UNIT" "PATCHES")
    set (patchStamp "${destination}.patch-stamp")

    # Each patch, and the paths its "+++ b/<path>" lines name.
    set (patches)
    set (patchedPaths)
    foreach (patch IN LISTS arg_PATCHES)
        get_filename_component (patch "${patch}" ABSOLUTE)
        file (STRINGS "${patch}" patchedFiles REGEX "^\\+\\+\\+ b/")
        list (TRANSFORM patchedFiles REPLACE "^\\+\\+\\+ b/([^\t\r]*).*" "\\1")
        list (APPEND patchedPaths ${patchedFiles})
        list (APPEND patches "${patch}")
    endforeach ()

    if (arg_UNIT)
        file (GLOB_RECURSE copiedPaths LIST_DIRECTORIES false RELATIVE "${frameworkModule}" "${frameworkModule}/*")
    else ()
        set (copiedPaths ${patchedPaths})
    endif ()

    set (identity "unit ${arg_UNIT}\n")
    foreach (patch IN LISTS patches)
        file (SHA256 "${patch}" patchHash)
        string (APPEND identity "${patchHash}\n")
    endforeach ()
    set (copiedFiles)
    set (copiedFolders)
    foreach (path IN LISTS copiedPaths)
        file (SHA256 "${frameworkModule}/${path}" fileHash)
        string (APPEND identity "${fileHash} ${path}\n")
        get_filename_component (folder "${frameworkModule}/${path}" DIRECTORY)
        list (APPEND copiedFiles "${frameworkModule}/${path}")
        list (APPEND copiedFolders "${folder}")
    endforeach ()
    list (REMOVE_DUPLICATES copiedFolders)

    set (stampedIdentity "")
    if (EXISTS "${patchStamp}")
        file (READ "${patchStamp}" stampedIdentity)
    endif ()

    if (NOT stampedIdentity STREQUAL identity)
        file (REMOVE_RECURSE "${destination}" "${patchStamp}")

        foreach (path IN LISTS copiedPaths)
            get_filename_component (folder "${destination}/${path}" DIRECTORY)
            file (COPY "${frameworkModule}/${path}" DESTINATION "${folder}")
        endforeach ()

        foreach (patch IN LISTS patches)
            execute_process (
                COMMAND patch --forward --batch --fuzz=0 --no-backup-if-mismatch -p1 -i "${patch}"
                WORKING_DIRECTORY "${destination}"
                RESULT_VARIABLE patchResult
                OUTPUT_VARIABLE patchOutput
                ERROR_VARIABLE patchOutput)

            if (NOT patchResult EQUAL 0)
                file (REMOVE_RECURSE "${destination}")
                message (FATAL_ERROR "${patch} no longer applies to ${frameworkModule}:\n${patchOutput}")
            endif ()
        endforeach ()

        if (arg_UNIT)
            file (TOUCH "${destination}/${arg_UNIT}")
        endif ()
        file (WRITE "${patchStamp}" "${identity}")
    endif ()

    set (${inputsVariable} ${patches} ${copiedFiles} ${copiedFolders} PARENT_SCOPE)
endfunction ()

function (levrin_patch_framework_module target)
    cmake_parse_arguments (PARSE_ARGV 1 arg "" "MODULE;UNIT" "PATCHES")
    get_target_property (frameworkModules juce::${arg_MODULE} INTERFACE_JUCE_MODULE_PATH)
    set (frameworkUnit "${frameworkModules}/${arg_MODULE}/${arg_UNIT}")
    set (patchedModule "${CMAKE_CURRENT_BINARY_DIR}/${arg_MODULE}")

    get_target_property (targetSources ${target} INTERFACE_SOURCES)
    list (FIND targetSources "${frameworkUnit}" unitIndex)
    if (unitIndex EQUAL -1)
        message (FATAL_ERROR "${target} no longer compiles ${frameworkUnit} "
                             "(found: ${targetSources}); cmake/framework/CMakeLists.txt needs updating.")
    endif ()

    levrin_copy_patched_framework_files ("${frameworkModules}/${arg_MODULE}" "${patchedModule}" patchInputs
                                         UNIT ${arg_UNIT} PATCHES ${arg_PATCHES})

    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patchInputs})
    list (REMOVE_AT targetSources ${unitIndex})
    list (INSERT targetSources ${unitIndex} "${patchedModule}/${arg_UNIT}")
    set_property (TARGET ${target} PROPERTY INTERFACE_SOURCES "${targetSources}")
endfunction ()

function (levrin_patch_framework_headers target)
    cmake_parse_arguments (PARSE_ARGV 1 arg "" "MODULE" "PATCHES")
    get_target_property (frameworkModules juce::${arg_MODULE} INTERFACE_JUCE_MODULE_PATH)
    set (headerFolder "${CMAKE_CURRENT_BINARY_DIR}/${target}-headers")

    levrin_copy_patched_framework_files ("${frameworkModules}/${arg_MODULE}" "${headerFolder}/${arg_MODULE}"
                                         patchInputs PATCHES ${arg_PATCHES})

    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patchInputs})
    target_include_directories (${target} BEFORE PRIVATE "${headerFolder}")
endfunction ()
