#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

namespace levrin::web
{
/** One answer of a resource provider: the bytes the view receives and their MIME type,
    sent as the response's content type exactly as given. */
struct Resource
{
    std::vector<std::byte> data;
    juce::String mimeType;
};
} // namespace levrin::web
