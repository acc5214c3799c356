/*
 * Drives a LevrinAudioProcessor through the same calls a host makes: restore and save go through
 * setStateInformation and getStateInformation, and the checks read every parameter and push one
 * block of sine through processBlock. The processor is prepared once, at construction, so that
 * every check can run right after any restore.
 */
#include "DirectStateTarget.h"

DirectStateTarget::DirectStateTarget()
{
    // Without this, processBlock in processesFiniteAudio would run on an unprepared processor.
    processor.prepareToPlay (kSampleRate, kBlockSamples);
}

void DirectStateTarget::restore (const Bytes& state)
{
    processor.setStateInformation (state.data(), static_cast<int> (state.size()));
}

Bytes DirectStateTarget::save()
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto* bytes = static_cast<const std::uint8_t*> (saved.getData());
    // The saved bytes go into a vector, so two saves can be compared with == and handed straight
    // back to restore.
    return { bytes, bytes + saved.getSize() };
}

bool DirectStateTarget::hasFiniteParameterValues()
{
    for (auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        // A ranged parameter is checked both normalised and converted to its real range; any other
        // parameter only normalised.
        if (! std::isfinite (parameter->getValue()) ||
            (ranged != nullptr && ! std::isfinite (ranged->convertFrom0to1 (ranged->getValue()))))
            return false;
    }

    return true;
}

bool DirectStateTarget::processesFiniteAudio()
{
    // A full-scale sine, so that a gain gone wrong shows in the output.
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < kBlockSamples; ++i)
            block.setSample (channel, i, static_cast<float> (std::sin (0.05 * i)));

    // The buffer is refilled before every call, so the output of an earlier check never feeds this
    // one.
    processor.processBlock (block, midi);

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < kBlockSamples; ++i)
            if (! std::isfinite (block.getSample (channel, i)))
                return false;

    return true;
}
