/*
 * Gives the plug-in a host's parameter-change list as a fixed vector of single-point queues, one
 * per parameter id given at construction. setValue writes a queue's value, and the plug-in reads
 * it through getParameterData and getPoint as a single point at sample offset 0. Both classes
 * answer queryInterface through offerOnly.
 */
#include "HostParameterChanges.h"

#include <cstring>

using namespace Steinberg;

namespace
{
/** queryInterface of an object that offers one interface besides FUnknown. */
tresult offerOnly (FUnknown& object, const TUID offered, const TUID requested, void** result)
{
    // Either the one offered interface or FUnknown hands out the object itself, and no reference
    // is added.
    if (std::memcmp (requested, offered, sizeof (TUID)) == 0 ||
        std::memcmp (requested, FUnknown_iid, sizeof (TUID)) == 0)
    {
        *result = &object;
        return kResultOk;
    }

    *result = nullptr;
    return kNoInterface;
}
} // namespace

HostParameterChanges::HostParameterChanges (const std::vector<Vst::ParamID>& parameters)
    : queues (parameters.begin(), parameters.end())
{
}

void HostParameterChanges::setValue (size_t index, Vst::ParamValue normalisedValue) noexcept
{
    // Precondition: index is below the number of parameters given at construction.
    queues[index].value = normalisedValue;
}

int32 PLUGIN_API HostParameterChanges::getParameterCount()
{
    return (int32) queues.size();
}

Vst::IParamValueQueue* PLUGIN_API HostParameterChanges::getParameterData (int32 index)
{
    // A negative index or one past the end gives nullptr rather than a queue.
    return index >= 0 && (size_t) index < queues.size() ? &queues[(size_t) index] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API HostParameterChanges::addParameterData (const Vst::ParamID&, int32&)
{
    // The host's list is fixed: only plug-ins that report changes add queues.
    return nullptr;
}

tresult PLUGIN_API HostParameterChanges::queryInterface (const TUID iid, void** object)
{
    return offerOnly (*this, Vst::IParameterChanges_iid, iid, object);
}

tresult PLUGIN_API HostParameterChanges::SinglePointQueue::getPoint (int32 index, int32& sampleOffset,
                                                                     Vst::ParamValue& pointValue)
{
    // Each queue holds exactly one point, so only index 0 is valid.
    if (index != 0)
        return kInvalidArgument;

    sampleOffset = 0;
    pointValue = value;
    return kResultTrue;
}

tresult PLUGIN_API HostParameterChanges::SinglePointQueue::addPoint (int32, Vst::ParamValue, int32&)
{
    // Points cannot be added; a queue's value changes only through setValue.
    return kResultFalse;
}

tresult PLUGIN_API HostParameterChanges::SinglePointQueue::queryInterface (const TUID iid, void** object)
{
    return offerOnly (*this, Vst::IParamValueQueue_iid, iid, object);
}
