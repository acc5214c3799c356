#pragma once

#include "web/WebBrowserComponent.h"
#include "web/WebComboBoxParameterAttachment.h"
#include "web/WebComboBoxRelay.h"
#include "web/WebSliderParameterAttachment.h"
#include "web/WebSliderRelay.h"
#include "web/WebToggleButtonParameterAttachment.h"
#include "web/WebToggleButtonRelay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

class LevrinAudioProcessor;

/** The plug-in's window: a fixed 380 x 500 browser view showing the page
    served from the plug-in's own memory, tied to the processor by one relay
    per parameter, three native functions and a 33 ms meter push. */
class LevrinAudioProcessorEditor final : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    using WebBrowserComponent = levrin::web::WebBrowserComponent;

    explicit LevrinAudioProcessorEditor (LevrinAudioProcessor&);
    ~LevrinAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The page file served for a request path, or nothing (logged) for a path
        outside the table. Paths compare exactly: case, query strings and all. */
    static std::optional<WebBrowserComponent::Resource> getResource (const juce::String& path);

    /** A fresh copy of a stored resource. */
    static std::vector<std::byte> makeResourceData (const char* data, int size);

private:
    void timerCallback() override;
    WebBrowserComponent::Options makeBrowserOptions();

    LevrinAudioProcessor& processorRef;

    // Relays first, then the view that refers to them, then the attachments
    // that refer to both: destruction in reverse order keeps every reference valid.
    std::unique_ptr<levrin::web::WebSliderRelay> gainOffsetRelay, trimRelay, targetLevelRelay;
    std::unique_ptr<levrin::web::WebComboBoxRelay> measurementModeRelay, meterModeRelay, msModeRelay;
    std::unique_ptr<levrin::web::WebToggleButtonRelay> phaseInvertLRelay, phaseInvertRRelay, channelSwapRelay,
        monoSumRelay;

    std::unique_ptr<WebBrowserComponent> webView;

    std::unique_ptr<levrin::web::WebSliderParameterAttachment> gainOffsetAttachment, trimAttachment,
        targetLevelAttachment;
    std::unique_ptr<levrin::web::WebComboBoxParameterAttachment> measurementModeAttachment,
        meterModeAttachment, msModeAttachment;
    std::unique_ptr<levrin::web::WebToggleButtonParameterAttachment> phaseInvertLAttachment,
        phaseInvertRAttachment, channelSwapAttachment, monoSumAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevrinAudioProcessorEditor)
};
