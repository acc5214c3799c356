#pragma once

#include "HostileState.h"

/** The framework's binary XML form as the plug-in writes it (magic "VC2!",
    text length, text, one 0x00), built and taken apart without the framework,
    so the hostile-state tools stay independent of the code under test. */
namespace StateBlob
{
constexpr size_t kHeaderBytes = 8;

Bytes fromText (const std::string& text);

/** The text as the blob's length field declares it, clipped to the bytes present. */
std::string textOf (const Bytes& blob);

void setLengthField (Bytes& blob, std::uint32_t length);

/** The framework client's section behind a plug-in state: 8 zero bytes, the
    binary tree "JUCEPrivateData" { Bypass: bool }, its length as 64-bit
    little-endian, and the 15 identifier characters. */
Bytes clientSection (bool bypass);
constexpr size_t kClientTrailerBytes = 8 + 15;
constexpr size_t kClientSectionOverheadBytes = 8 + kClientTrailerBytes;

/** The plug-in's own bytes of a host state: everything in front of an intact client section. */
Bytes withoutClientSection (const Bytes& hostState);
} // namespace StateBlob
