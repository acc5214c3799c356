/*
 * Loads the bundle, renders ten seconds of pink noise at -30 LUFS through it with Gain Offset at
 * +6 dB, and checks that the integrated loudness rose by 6 LU within 0.1 LU. run turns any
 * exception into exit code 1; renderAndReport prints the description, both loudness readings and
 * the saved state, and returns false when the state holds no plug-in document or the gain check
 * fails.
 */
#include "DemoCommand.h"

#include "DecibelRange.h"
#include "HostStateCodec.h"
#include "PinkNoiseProgramme.h"
#include "PluginSession.h"
#include "ReferenceLoudness.h"

#include <iostream>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSizeSamples = 512;
constexpr double kProgrammeSeconds = 10.0;
constexpr double kProgrammeLufs = -30.0;
constexpr float kGainOffsetDb = 6.0f;

// The 20 ms fade-in after creation costs the 10 s programme about 0.01 LU.
constexpr double kGainToleranceLu = 0.1;

void print (const juce::String& line)
{
    std::cout << line << std::endl;
}
} // namespace

int DemoCommand::run (const juce::File& bundle)
{
    try
    {
        // 0 on success, 1 on any failed check.
        return renderAndReport (bundle) ? 0 : 1;
    }
    catch (const std::exception& error)
    {
        std::cerr << "LevrinHost demo: " << error.what() << std::endl;
        return 1;
    }
}

bool DemoCommand::renderAndReport (const juce::File& bundle)
{
    PluginSession session (bundle);
    printDescription (bundle, session.getDescription());

    auto programme = PinkNoiseProgramme::generate (kSampleRate, kProgrammeSeconds, kProgrammeLufs);
    const auto inputLufs = ReferenceLoudness::integratedLufs (programme, kSampleRate);

    // Set before prepare: (6 + 40) / 80 = 0.575 on the -40 to +40 dB range.
    session.setParameter ("Gain Offset", kGainOffsetRange.toNormalised (kGainOffsetDb));
    session.prepare (kSampleRate, kBlockSizeSamples);
    // The output is measured on the same buffer, so render leaves the processed audio in it.
    session.render (programme);
    const auto outputLufs = ReferenceLoudness::integratedLufs (programme, kSampleRate);

    print ("Rendered " + juce::String (kProgrammeSeconds, 1) + " s of pink noise, 48 kHz, " +
           juce::String (kBlockSizeSamples) + "-sample blocks, Gain Offset +" +
           juce::String (kGainOffsetDb, 1) + " dB");
    print ("Input    " + juce::String (inputLufs, 2) + " LUFS (libebur128, integrated)");
    print ("Output   " + juce::String (outputLufs, 2) + " LUFS (libebur128, integrated)");

    // A state without a plug-in document fails the run before the gain is judged.
    if (! printSavedState (session))
        return false;

    const auto gainLu = outputLufs - inputLufs;

    // Example: input -30.00 LUFS, output -24.03 LUFS gives 5.97 LU, 0.03 from 6, which passes.
    if (std::abs (gainLu - kGainOffsetDb) > kGainToleranceLu)
    {
        std::cerr << "LevrinHost demo: the output is " << gainLu << " LU above the input, expected "
                  << kGainOffsetDb << std::endl;
        return false;
    }

    return true;
}

void DemoCommand::printDescription (const juce::File& bundle, const juce::PluginDescription& description)
{
    print ("Loaded   " + bundle.getFullPathName());
    print ("Name     " + description.name);
    print ("Vendor   " + description.manufacturerName);
    print ("Version  " + description.version);
    print ("Category " + description.category);
}

bool DemoCommand::printSavedState (PluginSession& session)
{
    // Null when the host state holds no plug-in document.
    const auto pluginState = HostStateCodec::pluginStateFromHostState (session.saveState());

    if (pluginState == nullptr)
    {
        std::cerr << "LevrinHost demo: the saved state holds no plug-in document" << std::endl;
        return false;
    }

    // Printed as one line so the state stays on a single output line.
    print ("State    " + pluginState->toString (juce::XmlElement::TextFormat().singleLine()));
    return true;
}
