/*
 * Builds the plug-in window as a browser view whose page is served from tables compiled into the
 * binary, and binds each page control to a processor parameter. The constructor creates the
 * relays, hands them to the browser options so the page can reach them, then creates attachments
 * that bind each relay to the parameter of the same name. The page loads from the resource
 * provider root, which getResource answers by exact lookup in kPageFiles. A timer then pushes a
 * meter script to the page about thirty times a second until the destructor stops it.
 */
#include "PluginEditor.h"

#include "BinaryData.h"
#include "PluginProcessor.h"
#include "editor/MeterUpdate.h"
#include "editor/NativeFunctions.h"

namespace
{
// Window size in pixels, applied once by setSize at the end of the constructor.
constexpr int kWidth = 380, kHeight = 500;
// Meter push period: 33 ms gives about 30 pushes a second (1000 / 33 ≈ 30.3).
constexpr int kMeterPushIntervalMs = 33;

// One entry of the page's file table: the request path it answers, the embedded bytes and their
// length, and the MIME type sent with them.
struct PageFile
{
    const char* path;
    const char* data;
    // Byte count of data; makeResourceData treats a negative value as zero.
    int size;
    const char* mimeType;
};

const PageFile kPageFiles[] = {
    { "/", BinaryData::index_html, BinaryData::index_htmlSize, "text/html" },
    { "/index.html", BinaryData::index_html, BinaryData::index_htmlSize, "text/html" },
    { "/js/app.js", BinaryData::app_js, BinaryData::app_jsSize, "application/javascript" },
    { "/js/i18n.js", BinaryData::i18n_js, BinaryData::i18n_jsSize, "application/javascript" },
    { "/js/juce/index.js", BinaryData::index_js, BinaryData::index_jsSize, "application/javascript" },
    { "/js/juce/check_native_interop.js", BinaryData::check_native_interop_js,
      BinaryData::check_native_interop_jsSize, "application/javascript" },
    { "/images/paper1.jpg", BinaryData::paper1_jpg, BinaryData::paper1_jpgSize, "image/jpeg" },
    { "/images/shell_decoration.png", BinaryData::shell_decoration_png, BinaryData::shell_decoration_pngSize,
      "image/png" },
};
} // namespace

//==============================================================================
LevrinAudioProcessorEditor::LevrinAudioProcessorEditor (LevrinAudioProcessor& p)
    : AudioProcessorEditor (p)
    , processorRef (p)
{
    using namespace levrin::web;

    // Relays are created before the browser because makeBrowserOptions dereferences each of them
    // to register it with the view. Each relay takes the same name as the parameter it is attached
    // to below.
    gainOffsetRelay = std::make_unique<WebSliderRelay> ("gain_offset");
    trimRelay = std::make_unique<WebSliderRelay> ("trim");
    targetLevelRelay = std::make_unique<WebSliderRelay> ("target_level");
    measurementModeRelay = std::make_unique<WebComboBoxRelay> ("measurement_mode");
    meterModeRelay = std::make_unique<WebComboBoxRelay> ("meter_mode");
    msModeRelay = std::make_unique<WebComboBoxRelay> ("ms_mode");
    phaseInvertLRelay = std::make_unique<WebToggleButtonRelay> ("phase_invert_l");
    phaseInvertRRelay = std::make_unique<WebToggleButtonRelay> ("phase_invert_r");
    channelSwapRelay = std::make_unique<WebToggleButtonRelay> ("channel_swap");
    monoSumRelay = std::make_unique<WebToggleButtonRelay> ("mono_sum");

    // Built from makeBrowserOptions, which reads all ten relays, so this must follow their
    // creation.
    webView = std::make_unique<WebBrowserComponent> (makeBrowserOptions());
    addAndMakeVisible (*webView);

    // Each ID used below must be declared in the processor's parameter layout, since the pointer
    // getParameter returns is dereferenced at once.
    auto& parameters = processorRef.parameters;
    auto parameter = [&parameters] (const char* id) -> juce::RangedAudioParameter&
    { return *parameters.getParameter (id); };

    // Each attachment binds one processor parameter to the relay of the same name, and is created
    // only once both the view and that relay exist.
    gainOffsetAttachment =
        std::make_unique<WebSliderParameterAttachment> (parameter ("gain_offset"), *gainOffsetRelay, nullptr);
    trimAttachment = std::make_unique<WebSliderParameterAttachment> (parameter ("trim"), *trimRelay, nullptr);
    targetLevelAttachment = std::make_unique<WebSliderParameterAttachment> (parameter ("target_level"),
                                                                            *targetLevelRelay, nullptr);
    measurementModeAttachment = std::make_unique<WebComboBoxParameterAttachment> (
        parameter ("measurement_mode"), *measurementModeRelay, nullptr);
    meterModeAttachment =
        std::make_unique<WebComboBoxParameterAttachment> (parameter ("meter_mode"), *meterModeRelay, nullptr);
    msModeAttachment =
        std::make_unique<WebComboBoxParameterAttachment> (parameter ("ms_mode"), *msModeRelay, nullptr);
    phaseInvertLAttachment = std::make_unique<WebToggleButtonParameterAttachment> (
        parameter ("phase_invert_l"), *phaseInvertLRelay, nullptr);
    phaseInvertRAttachment = std::make_unique<WebToggleButtonParameterAttachment> (
        parameter ("phase_invert_r"), *phaseInvertRRelay, nullptr);
    channelSwapAttachment = std::make_unique<WebToggleButtonParameterAttachment> (parameter ("channel_swap"),
                                                                                  *channelSwapRelay, nullptr);
    monoSumAttachment =
        std::make_unique<WebToggleButtonParameterAttachment> (parameter ("mono_sum"), *monoSumRelay, nullptr);

    // Navigation starts only after every attachment exists, so the page loads with each relay
    // already bound.
    webView->goToURL (WebBrowserComponent::getResourceProviderRoot());
    setSize (kWidth, kHeight);
    // Started last, once webView exists, since timerCallback dereferences it.
    startTimer (kMeterPushIntervalMs);
}

LevrinAudioProcessorEditor::~LevrinAudioProcessorEditor()
{
    // Members are destroyed before the Timer base, so the timer is stopped here to keep a callback
    // from reaching a destroyed webView.
    stopTimer();
}

LevrinAudioProcessorEditor::WebBrowserComponent::Options LevrinAudioProcessorEditor::makeBrowserOptions()
{
    // Browser profile data goes in a fixed subfolder of the system temp directory, the same path
    // for every editor instance.
    const auto profileFolder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Levrin_WebView");

    // Every relay is registered here, before the view exists. The three native functions forward
    // to NativeFunctions with the processor and pass the result straight to the page's completion
    // callback; setUiLanguage also passes the page's arguments on unchanged.
    return WebBrowserComponent::Options()
        .withUserDataFolder (profileFolder)
        .withNativeIntegrationEnabled()
        .withKeepPageLoadedWhenBrowserIsHidden()
        .withResourceProvider ([this] (const juce::String& path) { return getResource (path); })
        .withOptionsFrom (*gainOffsetRelay)
        .withOptionsFrom (*trimRelay)
        .withOptionsFrom (*targetLevelRelay)
        .withOptionsFrom (*measurementModeRelay)
        .withOptionsFrom (*meterModeRelay)
        .withOptionsFrom (*msModeRelay)
        .withOptionsFrom (*phaseInvertLRelay)
        .withOptionsFrom (*phaseInvertRRelay)
        .withOptionsFrom (*channelSwapRelay)
        .withOptionsFrom (*monoSumRelay)
        .withNativeFunction ("toggleLearn", [this] (const juce::Array<juce::var>&, auto complete)
                             { complete (NativeFunctions::toggleLearn (processorRef)); })
        .withNativeFunction ("getUiLanguage", [this] (const juce::Array<juce::var>&, auto complete)
                             { complete (NativeFunctions::getUiLanguage (processorRef)); })
        .withNativeFunction ("setUiLanguage", [this] (const juce::Array<juce::var>& arguments, auto complete)
                             { complete (NativeFunctions::setUiLanguage (processorRef, arguments)); });
}

//==============================================================================
void LevrinAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Opaque black behind the view, seen only where the browser does not cover the bounds.
    g.fillAll (juce::Colour (0xff000000));
}

void LevrinAudioProcessorEditor::resized()
{
    // The view always fills the whole editor.
    webView->setBounds (getLocalBounds());
}

void LevrinAudioProcessorEditor::timerCallback()
{
    // A push the helper cannot take at once is dropped: the next one carries fresher values.
    webView->evaluateJavascriptUnlessBusy (MeterUpdate::read (processorRef).toScript());
}

//==============================================================================
std::optional<LevrinAudioProcessorEditor::WebBrowserComponent::Resource>
LevrinAudioProcessorEditor::getResource (const juce::String& path)
{
    // Linear search by exact path; each match returns a fresh copy of the embedded bytes for that
    // request.
    for (const auto& file : kPageFiles)
        if (path == file.path)
            return WebBrowserComponent::Resource{ makeResourceData (file.data, file.size), file.mimeType };

    // Unknown paths are logged and answered with no resource.
    juce::Logger::writeToLog ("Levrin: Resource not found: " + path);
    return std::nullopt;
}

std::vector<std::byte> LevrinAudioProcessorEditor::makeResourceData (const char* data, int size)
{
    // Views the embedded chars as bytes without copying, then copies them into a new vector; jmax
    // clamps a negative size to an empty result, e.g. a size of -1 gives zero bytes.
    const auto* bytes = reinterpret_cast<const std::byte*> (data);
    return std::vector<std::byte> (bytes, bytes + juce::jmax (0, size));
}
