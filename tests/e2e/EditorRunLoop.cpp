/*
 * Forwards every IRunLoop call of one editor to the host's one RunLoopTable, so handlers and
 * timers registered through any editor land in a single table. Its constructor and destructor tell
 * the table when a run loop is made and when it goes.
 */
#include "EditorRunLoop.h"

EditorRunLoop::EditorRunLoop (RunLoopTable& hostTable)
    : table (hostTable)
{
    // Paired with editorRunLoopGone in the destructor, so the table is told once of each run loop
    // made and once of its end.
    table.editorRunLoopMade();
}

EditorRunLoop::~EditorRunLoop()
{
    table.editorRunLoopGone();
}

Steinberg::tresult EditorRunLoop::registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor descriptor)
{
    return table.registerEventHandler (handler, descriptor);
}

Steinberg::tresult EditorRunLoop::unregisterEventHandler (Steinberg::Linux::IEventHandler* handler)
{
    return table.unregisterEventHandler (handler);
}

Steinberg::tresult EditorRunLoop::registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds)
{
    return table.registerTimer (handler, milliseconds);
}

Steinberg::tresult EditorRunLoop::unregisterTimer (Steinberg::Linux::ITimerHandler* handler)
{
    return table.unregisterTimer (handler);
}

Steinberg::tresult EditorRunLoop::queryInterface (const Steinberg::TUID queriedIid, void** object)
{
    // Both the run loop interface and FUnknown answer with the same IRunLoop pointer; no count is
    // taken, since addRef and release do nothing.
    if (Steinberg::FUnknownPrivate::iidEqual (queriedIid, Steinberg::Linux::IRunLoop::iid) ||
        Steinberg::FUnknownPrivate::iidEqual (queriedIid, Steinberg::FUnknown::iid))
    {
        *object = static_cast<Steinberg::Linux::IRunLoop*> (this);
        return Steinberg::kResultOk;
    }

    *object = nullptr;
    // The out pointer is cleared for any other interface, so a caller never reads a stale value.
    return Steinberg::kNoInterface;
}
