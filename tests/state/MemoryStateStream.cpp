/*
 * Implements an in-memory IBStream over one byte vector and a single cursor shared by read, write,
 * seek and tell. Reads stop at the end of the content and report how much they copied, writes
 * overwrite at the cursor and grow the vector past its end, and seeks outside the content are
 * refused. addRef and release only count; nothing is freed when the count falls.
 */
#include "MemoryStateStream.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

MemoryStateStream::MemoryStateStream (Bytes initialContent)
    : content (std::move (initialContent))
{
}

tresult PLUGIN_API MemoryStateStream::queryInterface (const TUID requested, void** object)
{
    // Answers only IBStream and FUnknown, taking a reference as it does; any other interface gets
    // a null pointer and kNoInterface.
    if (FUnknownPrivate::iidEqual (requested, IBStream::iid) ||
        FUnknownPrivate::iidEqual (requested, FUnknown::iid))
    {
        addRef();
        *object = this;
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API MemoryStateStream::addRef()
{
    return ++references;
}

uint32 PLUGIN_API MemoryStateStream::release()
{
    return --references;
}

tresult PLUGIN_API MemoryStateStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // A negative request reads nothing; otherwise the count is clipped to what remains, e.g.
    // cursor 10 of 12 bytes and a request of 5 copies 2.
    const auto count = std::min (static_cast<size_t> (std::max (numBytes, 0)), content.size() - cursor);

    if (count > 0)
        std::memcpy (buffer, content.data() + cursor, count);

    cursor += count;

    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32> (count);

    // A short read still succeeds; the caller learns the real count only through numBytesRead.
    return kResultOk;
}

tresult PLUGIN_API MemoryStateStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    const auto count = static_cast<size_t> (std::max (numBytes, 0));
    // Growth happens only when the write runs past the end; a write inside the content overwrites
    // in place.
    content.resize (std::max (content.size(), cursor + count));

    if (count > 0)
        std::memcpy (content.data() + cursor, buffer, count);

    cursor += count;

    if (numBytesWritten != nullptr)
        *numBytesWritten = static_cast<int32> (count);

    return kResultOk;
}

tresult PLUGIN_API MemoryStateStream::seek (int64 position, int32 mode, int64* result)
{
    // Any mode other than set or current counts from the end.
    const auto base = mode == kIBSeekSet   ? 0
                      : mode == kIBSeekCur ? static_cast<int64> (cursor)
                                           : static_cast<int64> (content.size());
    const auto target = base + position;

    // A target exactly at the end is allowed; a refused seek leaves the cursor where it was.
    if (target < 0 || target > static_cast<int64> (content.size()))
        return kResultFalse;

    cursor = static_cast<size_t> (target);

    if (result != nullptr)
        *result = target;

    return kResultTrue;
}

tresult PLUGIN_API MemoryStateStream::tell (int64* position)
{
    if (position == nullptr)
        return kInvalidArgument;

    *position = static_cast<int64> (cursor);
    return kResultOk;
}
