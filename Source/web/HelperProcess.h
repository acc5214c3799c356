#pragma once

#include "FrameReader.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <sys/types.h>
#include <thread>

namespace levrin::web
{
/** The WebKit helper program, started as a new program (never a fork of the host) with a
    command channel on its descriptor 3 and an event channel on its descriptor 4.

    Frames from the helper are read on a thread of this class and handed to the message
    thread; none arrives once this object is gone. The helper ends when its command
    channel closes, so it never outlives the host, even one that is killed. */
class HelperProcess
{
public:
    using FrameHandler = std::function<void (const Frame&)>;

    /** Starts the program. onFrame runs on the message thread, once per frame. */
    HelperProcess (const juce::File& program, FrameHandler onFrame);

    /** Asks the helper to quit and waits for it; a helper that does not end in time is killed. */
    ~HelperProcess();

    bool isRunning() const noexcept { return processId > 0; }

    /** Sends a frame to the helper. Message thread only; blocks until the frame is written. */
    void send (const Frame& frame);

    /** The helper as shipped: next to the plug-in's shared object (or the executable that
        links this code). */
    static juce::File getInstalledProgram();

private:
    bool start (const juce::File& program);
    void readEvents (const std::weak_ptr<FrameHandler>& handler);
    void waitForExit();

    pid_t processId = -1;
    int commandChannel = -1;
    int eventChannel = -1;
    std::shared_ptr<FrameHandler> frameHandler;
    std::thread eventReader;

    JUCE_DECLARE_NON_COPYABLE (HelperProcess)
};
} // namespace levrin::web
