#pragma once

namespace levrin::web
{
/** The URI scheme under which the page's resources are served from memory. */
inline constexpr const char* kResourceScheme = "juce";

/** The origin of every page the view may show, with the slash of its root path. */
inline constexpr const char* kResourceRoot = "juce://juce.backend/";
} // namespace levrin::web
