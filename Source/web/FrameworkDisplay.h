#pragma once

#include <string>

namespace levrin::web
{
/** The name of the X display the framework's windowing is connected to, or empty before it
    connects. The environment's DISPLAY may name another display by now, or none: the framework
    falls back to a default display without one, and a host may change or empty its environment. */
std::string getFrameworkDisplayName();
} // namespace levrin::web
