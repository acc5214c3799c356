#pragma once

#include "VST3Module.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <array>
#include <string>
#include <vector>

/** One instance of a VST3 module driven through the SDK's interfaces alone, as a
    host's engine drives it: component and controller made by the factory,
    initialised and connected, then stereo blocks of one size processed.

    The input is a steady tone set up once; process() builds its arguments on the
    stack, so the audio thread runs no code of this host but the call itself.
    Every failure before processing throws std::runtime_error.
*/
class SdkHostedInstance
{
public:
    SdkHostedInstance (const std::string& bundlePath, double sampleRate, int blockFrames);
    ~SdkHostedInstance();

    SdkHostedInstance (const SdkHostedInstance&) = delete;
    SdkHostedInstance& operator= (const SdkHostedInstance&) = delete;

    /** The ID of the parameter the controller lists with this title. */
    Steinberg::Vst::ParamID parameterId (const std::u16string& title) const;

    /** The controller's editor view, as a host creates it to show the editor; released by the caller. */
    Steinberg::IPlugView* createEditorView();

    /** Activates the instance and starts processing. */
    void start();

    /** One block of the tone, with the changes the host has for it. */
    Steinberg::tresult process (Steinberg::Vst::IParameterChanges& changes) noexcept;

private:
    template <typename Interface> Interface* create (int32_t classIndex, const Steinberg::TUID iid);
    template <typename Interface>
    static Interface* query (Steinberg::FUnknown& object, const Steinberg::TUID iid);
    void connect();
    void fillTone();

    static constexpr int kChannels = 2;

    VST3Module module;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerConnection = nullptr;

    const double sampleRate;
    const int blockFrames;
    std::array<std::vector<float>, kChannels> input, output;
    std::array<float*, kChannels> inputChannels{}, outputChannels{};
    Steinberg::Vst::AudioBusBuffers inputBus, outputBus;
    bool processing = false;
};
