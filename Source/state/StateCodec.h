#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Reading a saved state back: the checks a blob must pass before it may
    replace the parameter tree. */
namespace StateCodec
{
/** The XML element of a blob in the framework's binary XML form (magic,
    length, text), or nullptr when the blob is malformed. */
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);

/** Removes every child's "value" that is not a finite number, so that the
    parameter takes its default instead of a value that would silence the audio. */
void dropNonFiniteValues (juce::ValueTree& state);
} // namespace StateCodec
