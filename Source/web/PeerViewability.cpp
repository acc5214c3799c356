#include "PeerViewability.h"

namespace levrin::web
{
PeerViewability::PeerViewability (const juce::Component& componentToWatch,
                                  std::function<void()> onChangeToCall)
    : component (componentToWatch)
    , onChange (std::move (onChangeToCall))
{
}

PeerViewability::~PeerViewability()
{
    if (auto* watcher = WindowMapWatcher::getInstanceWithoutCreating())
        watcher->forget (*this);
}

bool PeerViewability::isViewable()
{
    followPeer();
    return peerWindow != 0 && isVisibleUpToItsWindow() && ancestryMapped;
}

bool PeerViewability::isVisibleUpToItsWindow() const
{
    // Not Component::isShowing(): on X it asks the server whether the window is minimised, a
    // round trip at every call. A minimised window is unmapped, which the watched events tell.
    for (auto* shown = &component; shown != nullptr; shown = shown->getParentComponent())
        if (! shown->isVisible())
            return false;

    return true;
}

void PeerViewability::followPeer()
{
    const auto* peer = component.getPeer();
    const auto window =
        peer != nullptr
            ? static_cast<WindowId> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()))
            : WindowId{};

    if (window == peerWindow)
        return;

    peerWindow = window;
    watchAncestry();
}

void PeerViewability::watchedWindowChanged()
{
    const auto wasMapped = ancestryMapped;
    watchAncestry();

    if (ancestryMapped != wasMapped && onChange != nullptr)
        onChange();
}

void PeerViewability::watchAncestry()
{
    auto* watcher = WindowMapWatcher::get();

    if (watcher == nullptr)
    {
        ancestryMapped = true;
        return;
    }

    // Walked through the watcher's states: a host or a window manager may have given any window
    // of the line a new parent since it was last walked.
    std::vector<WindowId> newAncestry;
    auto mapped = peerWindow != 0;

    for (auto window = peerWindow; window != 0;)
    {
        // States asked at different times may for a moment form a loop; the events that are
        // still queued undo it.
        const auto seen = std::find (newAncestry.begin(), newAncestry.end(), window) != newAncestry.end();

        if (seen || ! watcher->watch (window, *this))
        {
            mapped = false;
            break;
        }

        const auto& state = *watcher->find (window);
        newAncestry.push_back (window);
        mapped = mapped && state.mapped;
        window = state.parent;
    }

    for (const auto window : ancestry)
        if (std::find (newAncestry.begin(), newAncestry.end(), window) == newAncestry.end())
            watcher->unwatch (window, *this);

    ancestry = std::move (newAncestry);
    ancestryMapped = mapped;
}
} // namespace levrin::web
