/*
 * Hosts one VST3 effect through the SDK interfaces alone. The constructor loads the module, takes
 * its factory, creates and initialises the component and the controller, queries the processor
 * from the component, joins the two connection points both ways and fills the stereo tone buffers.
 * start() must run before process(): it sets up processing, activates the buses and the component,
 * then starts processing. The destructor undoes those steps in reverse, stopping processing only
 * if start() got that far and releasing only the pointers that were obtained. Each failed step
 * before processing throws std::runtime_error through require.
 */
#include "SdkHostedInstance.h"

#include <cmath>
#include <stdexcept>

using namespace Steinberg;

namespace
{
/** The tone's period divides every block, so one block of it repeats seamlessly. */
constexpr int kTonePeriodFrames = 64;
constexpr double kToneAmplitude = 0.5;

void require (bool condition, const char* what)
{
    if (! condition)
        throw std::runtime_error (what);
}
} // namespace

SdkHostedInstance::SdkHostedInstance (const std::string& bundlePath, double rate, int frames)
    : module (bundlePath)
    , factory (module.createFactory())
    , sampleRate (rate)
    , blockFrames (frames)
{
    // Whole periods keep block edges seamless: 512 frames hold 8 periods of 64, while 480 would
    // leave 7.5 periods and is rejected.
    require (frames % kTonePeriodFrames == 0, "the block size must hold whole periods of the tone");

    // Class 0 of the factory is taken as the component and class 1 as the controller; create
    // throws if either index is missing.
    component = create<Vst::IComponent> (0, Vst::IComponent_iid);
    require (component->initialize (nullptr) == kResultOk, "the component refused to initialise");
    processor = query<Vst::IAudioProcessor> (*component, Vst::IAudioProcessor_iid);

    controller = create<Vst::IEditController> (1, Vst::IEditController_iid);
    require (controller->initialize (nullptr) == kResultOk, "the controller refused to initialise");
    connect();
    fillTone();
}

SdkHostedInstance::~SdkHostedInstance()
{
    // Processing stops before the component deactivates, which is start()'s order reversed.
    if (processing)
    {
        processor->setProcessing (false);
        component->setActive (false);
    }

    // Both directions are disconnected, since connect() joined both, before either connection
    // reference is released.
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    for (auto* connection : { componentConnection, controllerConnection })
        if (connection != nullptr)
            connection->release();

    if (controller != nullptr)
    {
        controller->terminate();
        controller->release();
    }

    // The processor came from queryInterface on the component, so it holds its own reference and
    // is released apart from the component.
    if (processor != nullptr)
        processor->release();

    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }

    // The factory goes last, after every object it made; the module member is destroyed after this
    // body, because it is declared first.
    factory->release();
}

template <typename Interface> Interface* SdkHostedInstance::create (int32_t classIndex, const TUID iid)
{
    PClassInfo info{};
    // getClassInfo supplies the class ID that createInstance needs.
    require (factory->getClassInfo (classIndex, &info) == kResultOk, "the factory lacks a class");

    void* created = nullptr;
    require (factory->createInstance (info.cid, iid, &created) == kResultOk && created != nullptr,
             "the factory could not create a class");
    return static_cast<Interface*> (created);
}

template <typename Interface> Interface* SdkHostedInstance::query (FUnknown& object, const TUID iid)
{
    void* result = nullptr;
    require (object.queryInterface (iid, &result) == kResultOk && result != nullptr,
             "an interface every VST3 effect offers is missing");
    return static_cast<Interface*> (result);
}

void SdkHostedInstance::connect()
{
    componentConnection = query<Vst::IConnectionPoint> (*component, Vst::IConnectionPoint_iid);
    controllerConnection = query<Vst::IConnectionPoint> (*controller, Vst::IConnectionPoint_iid);
    componentConnection->connect (controllerConnection);
    controllerConnection->connect (componentConnection);
}

void SdkHostedInstance::fillTone()
{
    for (int channel = 0; channel < kChannels; ++channel)
    {
        input[(size_t) channel].resize ((size_t) blockFrames);
        output[(size_t) channel].resize ((size_t) blockFrames);

        for (int i = 0; i < blockFrames; ++i)
            input[(size_t) channel][(size_t) i] =
                (float) (kToneAmplitude * std::sin (2.0 * M_PI * (double) i / kTonePeriodFrames));

        // These pointers stay valid because the vectors are never resized after this.
        inputChannels[(size_t) channel] = input[(size_t) channel].data();
        outputChannels[(size_t) channel] = output[(size_t) channel].data();
    }

    inputBus.numChannels = kChannels;
    inputBus.channelBuffers32 = inputChannels.data();
    outputBus.numChannels = kChannels;
    outputBus.channelBuffers32 = outputChannels.data();
}

Vst::ParamID SdkHostedInstance::parameterId (const std::u16string& title) const
{
    for (int32 index = 0; index < controller->getParameterCount(); ++index)
    {
        Vst::ParameterInfo info{};

        // The first parameter whose null-terminated title matches is the one returned.
        if (controller->getParameterInfo (index, info) == kResultOk &&
            std::u16string (reinterpret_cast<const char16_t*> (info.title)) == title)
            return info.id;
    }

    throw std::runtime_error ("the controller lists no parameter of that title");
}

IPlugView* SdkHostedInstance::createEditorView()
{
    auto* view = controller->createView (Vst::ViewType::kEditor);
    require (view != nullptr, "the controller has no editor view");
    return view;
}

void SdkHostedInstance::start()
{
    // The fixed block size also serves as the maximum block the processor is told to expect.
    Vst::ProcessSetup setup{ Vst::kRealtime, Vst::kSample32, blockFrames, sampleRate };
    require (processor->setupProcessing (setup) == kResultOk, "the processor refused the setup");
    require (component->activateBus (Vst::kAudio, Vst::kInput, 0, true) == kResultOk &&
                 component->activateBus (Vst::kAudio, Vst::kOutput, 0, true) == kResultOk,
             "the stereo buses could not be activated");
    require (component->setActive (true) == kResultOk, "the component refused to activate");
    processor->setProcessing (true);
    // The flag tells the destructor whether processing has to be stopped.
    processing = true;
}

tresult SdkHostedInstance::process (Vst::IParameterChanges& changes) noexcept
{
    // Each call processes a full block; fields not set here keep ProcessData's defaults.
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = blockFrames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = &changes;
    return processor->process (data);
}
