/*
 * Loads the shipped bundle's shared module with dlopen and drives its first audio-effect class
 * through the VST3 interfaces as a host would. The constructor initializes that component and
 * leaves it active and processing until the destructor, which undoes each step in reverse order
 * and finally unloads the module. restore hands bytes to setState through a memory stream, and
 * save reads getState and strips the client section. The two checks read the saved XML for
 * non-finite parameter values and run one stereo block of a sine through process.
 */
#include "Vst3StateTarget.h"

#include "MemoryStateStream.h"
#include "StateBlob.h"

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <expat.h>
#include <stdexcept>

using namespace Steinberg;

namespace
{
// The symbol is cast to the requested function-pointer type; a missing export throws instead of
// returning null, so callers can call the result directly.
template <typename Function> Function findExport (void* library, const char* name)
{
    if (auto* symbol = dlsym (library, name))
        return reinterpret_cast<Function> (symbol);

    throw std::runtime_error (std::string ("the bundle does not export ") + name);
}

// Shared by the expat callbacks: depth counts open elements, with the root at 1, and allFinite
// once false stays false.
struct ValueScan
{
    int depth = 0;
    bool allFinite = true;
};

// Parameters are linked to the root's children only; deeper elements are kept
// as they came and are no parameter's value.
void XMLCALL scanElement (void* userData, const XML_Char*, const XML_Char** attributes)
{
    auto& scan = *static_cast<ValueScan*> (userData);

    // depth rises on every start tag and falls on every end tag in leaveElement, so it stays in
    // step. For example, in <s><p value="nan"/></s>, s is at depth 1 and skipped, while p is at
    // depth 2 and checked.
    if (++scan.depth != 2)
        return;

    // expat passes the attributes as name and value pairs ending in null, hence the step of two.
    // strtod reads "inf" and "nan" as non-finite, while text it cannot parse reads as 0 and
    // passes.
    for (auto** attribute = attributes; *attribute != nullptr; attribute += 2)
        if (std::string (attribute[0]) == "value" && ! std::isfinite (std::strtod (attribute[1], nullptr)))
            scan.allFinite = false;
}

void XMLCALL leaveElement (void* userData, const XML_Char*)
{
    --static_cast<ValueScan*> (userData)->depth;
}
} // namespace

Vst3StateTarget::Vst3StateTarget (const std::string& bundlePath)
{
    const auto modulePath = bundlePath + "/Contents/x86_64-linux/Levrin.so";
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than in
    // the middle of a test.
    library = dlopen (modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
        throw std::runtime_error ("cannot load " + modulePath + ": " + dlerror());

    if (! findExport<bool (*) (void*)> (library, "ModuleEntry") (library))
        throw std::runtime_error ("ModuleEntry failed");

    factory = findExport<IPluginFactory* (*) ()> (library, "GetPluginFactory")();

    // The loop stops at the first class in the audio-effect category whose instance is created.
    for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        PClassInfo info;

        if (factory->getClassInfo (i, &info) == kResultOk &&
            std::string (info.category) == kVstAudioEffectClass)
            factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
    }

    // Short-circuiting keeps the order: initialize only runs on a created component, and
    // queryInterface only runs after initialize succeeds.
    if (component == nullptr || component->initialize (nullptr) != kResultOk ||
        component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) !=
            kResultOk)
        throw std::runtime_error ("the bundle offers no working audio component");

    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

    // 32-bit samples, 64 to a block at 48 kHz; processesFiniteAudio builds its ProcessData to
    // match.
    Vst::ProcessSetup setup{ Vst::kRealtime, Vst::kSample32, kBlockSamples, kSampleRate };
    processor->setupProcessing (setup);
    component->setActive (true);
    processor->setProcessing (true);
}

Vst3StateTarget::~Vst3StateTarget()
{
    processor->setProcessing (false);
    component->setActive (false);
    processor->release();
    component->terminate();
    component->release();
    factory->release();
    // ModuleExit runs only after every interface is released, and before dlclose unmaps the code.
    findExport<bool (*)()> (library, "ModuleExit")();
    dlclose (library);
}

void Vst3StateTarget::restore (const Bytes& state)
{
    MemoryStateStream stream (state);
    // setState's result is discarded, so restore itself reports nothing about a refused state.
    component->setState (&stream);
}

Bytes Vst3StateTarget::save()
{
    return StateBlob::withoutClientSection (saveHostState());
}

Bytes Vst3StateTarget::saveHostState()
{
    MemoryStateStream stream;
    component->getState (&stream);
    return stream.getContent();
}

bool Vst3StateTarget::hasFiniteParameterValues()
{
    // The host sees the parameters' values in the state the plug-in writes.
    const auto text = StateBlob::textOf (save());
    ValueScan scan;
    const auto parser = XML_ParserCreate ("UTF-8");
    XML_SetUserData (parser, &scan);
    XML_SetElementHandler (parser, scanElement, leaveElement);
    // The whole text is passed at once as the final chunk, so malformed XML fails the check even
    // when every value read so far was finite.
    const auto parsed = XML_Parse (parser, text.data(), static_cast<int> (text.size()), XML_TRUE);
    XML_ParserFree (parser);
    return parsed == XML_STATUS_OK && scan.allFinite;
}

bool Vst3StateTarget::processesFiniteAudio()
{
    // Rows 0 and 1 are the input channels and rows 2 and 3 the outputs, zeroed to start.
    float samples[4][kBlockSamples] = {};

    // A full-scale sine in, so that a gain gone wrong shows in the output.
    for (int i = 0; i < kBlockSamples; ++i)
        samples[0][i] = samples[1][i] = static_cast<float> (std::sin (0.05 * i));

    float* inputs[] = { samples[0], samples[1] };
    float* outputs[] = { samples[2], samples[3] };
    Vst::AudioBusBuffers inputBus, outputBus;
    inputBus.numChannels = outputBus.numChannels = 2;
    inputBus.channelBuffers32 = inputs;
    outputBus.channelBuffers32 = outputs;

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = kBlockSamples;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;

    // A block the processor refuses counts as non-finite output.
    if (processor->process (data) != kResultOk)
        return false;

    for (auto* channel : outputs)
        for (int i = 0; i < kBlockSamples; ++i)
            if (! std::isfinite (channel[i]))
                return false;

    return true;
}
