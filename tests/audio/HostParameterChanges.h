#pragma once

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <vector>

/** The parameter changes a host hands to one process() call: one queue per
    parameter, each with a single point at the start of the block, as a host
    passes the values set since the previous block.

    Every queue is made at construction; setting values and the plug-in's reads
    neither allocate nor lock. The object is owned by the host: its reference
    count is not kept.
*/
class HostParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    explicit HostParameterChanges (const std::vector<Steinberg::Vst::ParamID>& parameters);

    /** The value the next block gives the parameter at `index` (order of construction). */
    void setValue (size_t index, Steinberg::Vst::ParamValue normalisedValue) noexcept;

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    class SinglePointQueue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        explicit SinglePointQueue (Steinberg::Vst::ParamID parameter)
            : id (parameter)
        {
        }

        Steinberg::Vst::ParamValue value = 0.0;

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                                Steinberg::Vst::ParamValue& pointValue) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue,
                                                Steinberg::int32&) override;

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

    private:
        const Steinberg::Vst::ParamID id;
    };

    std::vector<SinglePointQueue> queues;
};
