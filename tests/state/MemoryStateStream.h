#pragma once

#include "HostileState.h"

#include <pluginterfaces/base/ibstream.h>

#include <atomic>

/** A host's in-memory IBStream: what a host hands to setState and getState. */
class MemoryStateStream : public Steinberg::IBStream
{
public:
    MemoryStateStream() = default;
    explicit MemoryStateStream (Bytes initialContent);
    virtual ~MemoryStateStream() = default;

    const Bytes& getContent() const noexcept { return content; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID requested, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes,
                                         Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 position, Steinberg::int32 mode,
                                        Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* position) override;

private:
    Bytes content;
    size_t cursor = 0;
    // Lives on the host's stack; the count only guards against a plug-in releasing it too often.
    std::atomic<Steinberg::uint32> references{ 1 };
};
