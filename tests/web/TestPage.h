/*
 * Serves the test page's files from memory by path. The page is a small HTML file whose background
 * is kTestPageColour. Its module script calls native functions, follows and moves the gain slider,
 * fetches a file that does not exist and tries to open a window, reporting each outcome through
 * "report". The bridge library's scripts come from BinaryData. Any other path gives no resource.
 */
#pragma once

#include "web/Resource.h"

#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>
#include <optional>

namespace levrin::web::test
{
/** The page's colour, looked for in screenshots. */
inline const juce::Colour kTestPageColour (30, 140, 80);

/** A small page that drives the bridge the way the plug-in's page does and reports what it
    sees through the native function "report". */
class TestPage
{
public:
    // An unknown path returns nullopt. The page's fetch of missing.txt relies on this to see a
    // failed request.
    static std::optional<Resource> serve (const juce::String& path)
    {
        if (path == "/")
            return text (R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Bridge test</title>
<style>html, body { margin: 0; height: 100%; background: rgb(30, 140, 80); }</style>
<script type="module" src="./main.js"></script></head>
<body></body></html>)",
                         "text/html");

        // setGainFromPage wraps one normalised value between drag start and drag end, so the host
        // sees the change as one gesture.
        if (path == "/main.js")
            return text (R"(import { getNativeFunction, getSliderState } from "./js/juce/index.js";
const report = getNativeFunction("report");
window.report = report;
getNativeFunction("echo")("hello", 42, { nested: "it's \\ \"quoted\"" })
    .then((result) => report("echo", result));
const gain = getSliderState("gain");
gain.valueChangedEvent.addListener(() => report("gain", gain.getScaledValue()));
window.setGainFromPage = (normalised) => {
    gain.sliderDragStarted();
    gain.setNormalisedValue(normalised);
    gain.sliderDragEnded();
};
fetch("./missing.txt").then((response) => report("missingFetch", "answered " + response.status),
                            () => report("missingFetch", "failed"));
report("newWindow", window.open("juce://juce.backend/") === null ? "refused" : "opened");
window.addEventListener("load", () => report("load", location.href));
)",
                         "application/javascript");

        if (path == "/js/juce/index.js")
            return bytes (BinaryData::index_js, BinaryData::index_jsSize, "application/javascript");

        if (path == "/js/juce/check_native_interop.js")
            return bytes (BinaryData::check_native_interop_js, BinaryData::check_native_interop_jsSize,
                          "application/javascript");

        return std::nullopt;
    }

private:
    static Resource bytes (const char* data, int size, const char* mimeType)
    {
        // Copies the given bytes into the Resource's own vector, so the source only has to live
        // for this call.
        const auto* first = reinterpret_cast<const std::byte*> (data);
        return { std::vector<std::byte> (first, first + size), mimeType };
    }

    static Resource text (const char* content, const char* mimeType)
    {
        // strlen stops at the terminator, so the served text ends without a null byte.
        return bytes (content, (int) std::strlen (content), mimeType);
    }
};
} // namespace levrin::web::test
