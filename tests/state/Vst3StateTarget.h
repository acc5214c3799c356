#pragma once

#include "StateTarget.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <string>

/** The built VST3 bundle, loaded with dlopen and driven through the SDK's
    interfaces as a host drives it: IComponent::setState and getState for
    the state, IAudioProcessor::process for the audio. The host's copy of a
    state carries the framework client's section, which this target strips
    from what `save` returns. */
class Vst3StateTarget : public StateTarget
{
public:
    /** Throws std::runtime_error when the bundle does not load. */
    explicit Vst3StateTarget (const std::string& bundlePath);
    ~Vst3StateTarget() override;

    void restore (const Bytes& state) override;
    Bytes save() override;
    bool hasFiniteParameterValues() override;
    bool processesFiniteAudio() override;

    /** The host state as getState returns it, client section included. */
    Bytes saveHostState();

private:
    static constexpr double kSampleRate = 48000.0;
    static constexpr int kBlockSamples = 64;

    void* library = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
};
