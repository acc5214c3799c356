#pragma once

#include "RunLoopTable.h"

/** The run loop object a host hands one editor when every editor gets one of its own: each call
    goes on to the host's one table. The editor's window owns it; the references the plug-in
    takes are not counted, as the framework's shared run loop does not count them either. */
class EditorRunLoop final : public Steinberg::Linux::IRunLoop
{
public:
    explicit EditorRunLoop (RunLoopTable& table);
    ~EditorRunLoop();

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor descriptor) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedIid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    RunLoopTable& table;
};
