#pragma once

#include "WindowMapWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace levrin::web
{
/** Whether a component's window can be seen at all. A host may unmap the window that holds an
    editor, or one of its ancestors, instead of destroying the editor (closing a plug-in window
    in some hosts, minimising): the framework still calls such a component showing.

    The answer follows the map and reparent events of the component's native window and of each
    of its ancestors below the root (WindowMapWatcher), so asking costs no X request; only
    windows that newly join that line are asked about. Message thread only. */
class PeerViewability final : private WindowMapWatcher::Observer
{
public:
    /** onChange is called when an X event changes the answer. */
    PeerViewability (const juce::Component& component, std::function<void()> onChange);
    ~PeerViewability() override;

    /** True when the component and its parents are visible and its native window and all that
        window's ancestors are mapped; with no X connection of the watcher's own, when the
        components are visible on a window. */
    bool isViewable();

private:
    using WindowId = WindowMapWatcher::WindowId;

    void followPeer();
    bool isVisibleUpToItsWindow() const;
    void watchedWindowChanged() override;
    void watchAncestry();

    const juce::Component& component;
    std::function<void()> onChange;
    WindowId peerWindow = 0;
    /** The peer's window, then its parent and so on, up to a child of the root. */
    std::vector<WindowId> ancestry;
    bool ancestryMapped = false;

    JUCE_DECLARE_NON_COPYABLE (PeerViewability)
};
} // namespace levrin::web
