#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Reading a saved state back: the checks a blob must pass before it may
    replace the parameter tree. Host states are untrusted input, so every
    check is bounded in time and memory. */
namespace StateCodec
{
/** Far above any state the plug-in writes (well under a kilobyte), low enough
    that a hostile state cannot make the restore slow. */
constexpr size_t kMaxTextBytes = 1 << 20;
constexpr int kMaxElementDepth = 32;

/** The XML element of a blob in the framework's binary XML form, or nullptr
    when the blob is malformed. The framework's rules select the text: the
    magic 0x21324356, a length L of at least 1, the first min (L, size - 8)
    bytes from offset 8, cut at the first 0x00. The text must then be
    well-formed XML (isWellFormedStateText) before the framework parses it. */
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);

/** True when a strict parser finds the UTF-8 text well-formed, with no
    document type declaration, at most kMaxElementDepth levels of elements
    and at most kMaxTextBytes bytes. The framework's own parser hangs or
    reads past its input on some malformed texts, so it only ever sees texts
    that pass this check. */
bool isWellFormedStateText (const char* text, size_t numBytes);

/** Removes every child's "value" that is not a finite single-precision
    number, so that its parameter takes its default instead of a value that
    would silence the audio. */
void dropNonFiniteValues (juce::ValueTree& state);
} // namespace StateCodec
