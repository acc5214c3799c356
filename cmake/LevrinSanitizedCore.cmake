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
    target_include_directories (${target} PUBLIC ${CMAKE_SOURCE_DIR}/Source)
    target_compile_definitions (${target} PUBLIC
        $<TARGET_PROPERTY:Levrin,COMPILE_DEFINITIONS>
        JUCE_STANDALONE_APPLICATION=0)
    target_compile_options (${target} PUBLIC ${flags} -fno-omit-frame-pointer -g)
    target_link_options (${target} PUBLIC ${flags})
    target_link_libraries (${target}
        PRIVATE juce::juce_audio_utils juce::juce_dsp juce::juce_gui_extra
        PUBLIC juce::juce_recommended_config_flags)

    if (TARGET LevrinPageData)
        target_link_libraries (${target} PRIVATE LevrinPageData)
    endif ()
endfunction ()
