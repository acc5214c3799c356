#pragma once

#include "HostileState.h"

/** A plug-in whose state a hostile-state campaign restores: the processor
    called directly, or the built bundle through the VST3 interface. */
class StateTarget
{
public:
    virtual ~StateTarget() = default;

    virtual void restore (const Bytes& state) = 0;

    /** The plug-in's own blob as a save returns it now (no client section). */
    virtual Bytes save() = 0;

    virtual bool hasFiniteParameterValues() = 0;

    /** Processes a block of a test signal and tells whether every output sample is finite. */
    virtual bool processesFiniteAudio() = 0;
};
