// An X client of its own that keeps resizing every embedded window on the display (each window
// that carries _XEMBED_INFO, as the helper's plugs do), so that the embedder always has
// configure events of those windows queued. After each round over the windows it prints
// "round <n>" on a line, so that a test knows when the windows there now have been resized.
// It runs until it is killed, or until nobody reads its output any more.
//
// Usage: LevrinEmbeddedWindowResizer
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <vector>

namespace
{
/** Windows come and go while the tree is walked: a request that names one already gone fails,
    and the next round finds the tree as it is then. */
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}

class EmbeddedWindowResizer
{
public:
    explicit EmbeddedWindowResizer (Display* displayToUse)
        : display (displayToUse)
        , xembedInfo (XInternAtom (display, "_XEMBED_INFO", False))
    {
    }

    /** Resizes every embedded window found, to a size other than the previous round's. */
    void resizeRound (unsigned long round)
    {
        const auto grown = round % 2 == 0 ? 0u : 40u;
        std::vector<Window> embedded;
        collectEmbedded (DefaultRootWindow (display), embedded);

        for (const auto window : embedded)
            XResizeWindow (display, window, 300 + grown, 200 + grown);

        XSync (display, False);
    }

private:
    void collectEmbedded (Window parent, std::vector<Window>& found)
    {
        Window root = 0, parentOfParent = 0;
        Window* children = nullptr;
        unsigned int childCount = 0;

        if (XQueryTree (display, parent, &root, &parentOfParent, &children, &childCount) == 0)
            return;

        for (unsigned int index = 0; index < childCount; ++index)
        {
            if (isEmbedded (children[index]))
                found.push_back (children[index]);

            collectEmbedded (children[index], found);
        }

        if (children != nullptr)
            XFree (children);
    }

    bool isEmbedded (Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, bytesAfter = 0;
        unsigned char* data = nullptr;

        if (XGetWindowProperty (display, window, xembedInfo, 0, 2, False, AnyPropertyType, &type, &format,
                                &items, &bytesAfter, &data) != Success)
            return false;

        if (data != nullptr)
            XFree (data);

        return type != None;
    }

    Display* display;
    Atom xembedInfo;
};
} // namespace

int main()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "LevrinEmbeddedWindowResizer: cannot open the display\n");
        return 1;
    }

    XSetErrorHandler (ignoreError);
    EmbeddedWindowResizer resizer (display);

    for (unsigned long round = 1;; ++round)
    {
        resizer.resizeRound (round);

        if (std::printf ("round %lu\n", round) < 0 || std::fflush (stdout) != 0)
            return 0;
    }
}
