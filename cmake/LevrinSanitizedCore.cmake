# levrin_add_sanitized_core (<target> <flags>...)
#
# A static library of the plug-in's own code and the JUCE modules it uses,
# compiled and linked with extra flags (AddressSanitizer, ThreadSanitizer, ...),
# for tests that must instrument the framework's code as well as ours.
# Call it after every part has added its sources to `Levrin`.
function (levrin_add_sanitized_core target)
    set (flags ${ARGN})
    get_target_property (allSources Levrin SOURCES)
    set (ownSources)

    foreach (source IN LISTS allSources)
        if (NOT IS_ABSOLUTE "${source}")
            set (source "${CMAKE_SOURCE_DIR}/${source}")
        endif ()

        if (source MATCHES "^${CMAKE_SOURCE_DIR}/Source/.*\\.cpp$")
            list (APPEND ownSources "${source}")
        endif ()
    endforeach ()

    add_library (${target} STATIC ${ownSources})
    target_compile_features (${target} PUBLIC cxx_std_17)
    # The framework's modules are linked privately (linking them publicly would
    # compile their sources again in every consumer), so their include paths
    # reach consumers through `Levrin`'s, with Source among them. `Levrin`'s
    # definitions already say that this is no standalone application.
    target_include_directories (${target} PUBLIC $<TARGET_PROPERTY:Levrin,INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} PUBLIC $<TARGET_PROPERTY:Levrin,COMPILE_DEFINITIONS>)
    # Light optimisation and line tables only: instrumenting the framework's
    # large modules at -O3 with full debug information costs many minutes of
    # compile time per module. A caller's own -O flag in <flags> wins.
    target_compile_options (${target} PUBLIC -fno-omit-frame-pointer -g1 -O1 ${flags})
    target_link_options (${target} PUBLIC ${flags})
    target_link_libraries (${target}
        PRIVATE juce::juce_audio_processors juce::juce_dsp juce::juce_gui_extra
        # Debian's framework decodes images with the system's libpng and libjpeg.
        PUBLIC juce::juce_recommended_config_flags juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

    # Libraries the parts link to `Levrin` besides the framework's (a parser,
    # the browser view's libraries, ...).
    get_target_property (partLibraries Levrin LINK_LIBRARIES)
    list (FILTER partLibraries EXCLUDE REGEX "^juce::")
    target_link_libraries (${target} PRIVATE ${partLibraries})

    if (TARGET LevrinPageData)
        target_link_libraries (${target} PRIVATE LevrinPageData)
    endif ()
endfunction ()
