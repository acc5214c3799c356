#pragma once

#include <cstdint>

namespace levrin::web
{
/** The kinds of frame exchanged between the plug-in and its WebKit helper program. Every
    frame but quit names the view it concerns. Shared by both sides, so it must stay free of
    framework headers. */
enum class FrameType : std::uint32_t
{
    // Plug-in to helper.
    createView = 1,   // payload: browser data folder (empty: nothing kept), NUL, document-start script
    goToUrl,          // payload: the URL
    evaluateScript,   // id: answer id, 0 when no answer is wanted; payload: the script
    resourceFound,    // id: request id; payload: MIME type, NUL, the bytes
    resourceNotFound, // id: request id
    quit,
    destroyView,

    // Helper to plug-in.
    windowCreated = 100, // payload: the X window id of the view, in decimal
    resourceRequested,   // id: request id; payload: everything of the URI after the origin
    pageMessage,         // payload: the string the page posted
    loadFinished,        // payload: the URL
    loadFailed,          // payload: the URL
    evaluationSucceeded, // id: answer id; payload: the result as JSON
    evaluationFailed     // id: answer id; payload: the error message
};
} // namespace levrin::web
