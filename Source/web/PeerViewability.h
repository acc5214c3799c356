#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace levrin::web
{
/** Whether a component's window can be seen at all. A host may unmap the window that holds an
    editor, or one of its ancestors, instead of destroying the editor (closing a plug-in window
    in some hosts, minimising): the framework still calls such a component showing. */
class PeerViewability
{
public:
    /** True when the component is showing and its native window and all its ancestors are
        mapped. Message thread. */
    static bool isViewable (const juce::Component& component);
};
} // namespace levrin::web
