#pragma once

#include "ChildProcessHandle.h"
#include "ChildReaper.h"
#include "CpuActivity.h"
#include "FrameReader.h"
#include "FrameSender.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace levrin::web
{
/** The WebKit helper program, started as a new program (never a fork of the host) with a
    command channel on its descriptor 3 and an event channel on its descriptor 4.

    Frames from the helper are read on a thread of this class and handed to the message
    thread; none arrives once this object is gone. The helper ends when its command
    channel closes, so it never outlives the host, even one that is killed.

    Nothing here waits for the helper: commands are written without blocking, a helper that
    reads nothing while commands wait is killed once it is taken as hung, and a helper that
    ends for any reason, or cannot be started, is reported once, through onEnded, on the
    message thread. Ended helpers are collected by ChildReaper. */
class HelperProcess : private juce::Timer
{
public:
    using FrameHandler = std::function<void (const Frame&)>;
    using EndHandler = std::function<void()>;
    using Delivery = FrameSender::Delivery;

    /** A helper that reads nothing and whose main thread uses no CPU time for this long is
        stopped or deadlocked. */
    static constexpr int kHangTimeoutMs = 5000;

    /** Until its first frame the helper is starting (GTK, WebKit's context), which a loaded
        machine can stretch well beyond kHangTimeoutMs: it gets this long instead. */
    static constexpr int kStartTimeoutMs = 30000;

    /** A helper whose main thread works but reads nothing for this long is caught in a loop. A
        burst of views on a loaded machine keeps it from its channel for seconds, not this long:
        it is as long as the heavier work of a start may take. */
    static constexpr int kWorkingHangTimeoutMs = 30000;

    /** Starts the program. Both handlers run on the message thread: onFrame once per frame,
        onEnded once after the helper has ended, or failed to start, and that was logged. Neither
        runs from within the constructor, nor after this object is gone; onEnded may destroy it. */
    HelperProcess (const juce::File& program, FrameHandler onFrame, EndHandler onEnded);

    /** Asks the helper to quit and returns at once; ChildReaper kills it if it does not end. */
    ~HelperProcess() override;

    /** True from a successful start until the helper's end is seen. */
    bool isRunning() const noexcept { return process.has_value(); }

    /** Sends a frame without waiting. A frame that may be dropped is dropped while earlier
        frames still wait; the others wait in order. Message thread only. */
    void send (const Frame& frame, Delivery delivery = Delivery::queueWhenBusy);

    /** The helper as shipped: next to the plug-in's shared object (or the executable that
        links this code). */
    static juce::File getInstalledProgram();

private:
    struct Handlers
    {
        FrameHandler onFrame;
        EndHandler onEnded;
    };

    bool start (const juce::File& program);
    void reportFailedStart (const juce::File& program);
    void readEvents (const std::weak_ptr<Handlers>& handlers);
    void timerCallback() override;
    void killIfHung();
    int currentHangTimeoutMs() const noexcept;
    void killAsHung (int afterMs);
    void askToQuit();
    void collectEnd (bool streamGarbled);
    void letGo (ChildReaper::EndHandler onCollected);
    void stopReadingEvents();
    void closeChannels();

    std::optional<ChildProcessHandle> process;
    int commandChannel = -1;
    int eventChannel = -1;
    std::unique_ptr<FrameSender> sender;
    CpuActivity helperActivity;
    std::optional<int> killedAsHungAfterMs;
    bool heardFromHelper = false;
    std::shared_ptr<Handlers> handlers;
    std::thread eventReader;

    JUCE_DECLARE_NON_COPYABLE (HelperProcess)
};
} // namespace levrin::web
