// Opening and closing the screen, and the result codes and messages of that.
#include "screen_state.h"

#include <cstdio>
#include <cstring>

struct ResultMessage {
    int code;
    const char *text;
};

// kGraphicsNoDisplay has no row here, because its text is made at run time and kept in
// g_screen.message.
static const ResultMessage kMessages[] = {
    {kGraphicsOk, "No error"},
    {kGraphicsNotInitialised, "The graphics screen is not open"},
    {kGraphicsInvalidDriver, "Unsupported graphics driver: only VGA (9) is available"},
    {kGraphicsInvalidMode, "Unsupported graphics mode: only VGAHI (2, 640 x 480, 16 colours) "
                           "is available"},
};

struct WindowIconImage {
    const std::uint32_t *argb;
    int width, height;
};

// Zero-initialised, so until setwindowicon is called the width is 0 and WindowIcon gives null.
static WindowIconImage g_icon;
static const char *g_title;

void setwindowtitle(const char *title)
{
    g_title = title;
}

const char *WindowTitle(void)
{
    return g_title != nullptr ? g_title : "";
}

void setwindowicon(const std::uint32_t *argb, int width, int height)
{
    g_icon = WindowIconImage{argb, width, height};
}

// Both sizes are written even when the result is null, so a caller must test the pointer before
// using them.
const std::uint32_t *WindowIcon(int *width, int *height)
{
    *width = g_icon.width;
    *height = g_icon.height;
    return g_icon.width > 0 && g_icon.height > 0 ? g_icon.argb : nullptr;
}

// The whole screen is marked changed too, so that the next PresentChanges also replaces whatever
// the backend showed before.
static void ClearScreenPixels(void)
{
    std::memset(g_screen.pixels, 0, sizeof g_screen.pixels);
    g_screen.dirty = {0, 0, kScreenWidth - 1, kScreenHeight - 1};
    g_screen.dirty_any = true;
}

void initgraph(int *driver, int *mode, const char *path)
{
    (void)path; // the screen driver is built in, so nothing is loaded from there
    // Comes before the argument checks, so a call with a bad driver or mode still closes a screen
    // that was open.
    if (g_screen.open)
        closegraph();
    if (driver == nullptr || *driver != VGA) {
        g_screen.result = kGraphicsInvalidDriver;
        return;
    }
    if (mode == nullptr || *mode != VGAHI) {
        g_screen.result = kGraphicsInvalidMode;
        return;
    }
    // Starts empty, so if the backend gives no reason the message is empty and grapherrormsg falls
    // back to its general text.
    char reason[kMessageSize - 64] = "";
    if (!BackendOpen(reason, sizeof reason)) {
        std::snprintf(g_screen.message, sizeof g_screen.message, "%s", reason);
        g_screen.result = kGraphicsNoDisplay;
        return;
    }
    // Reached only once the backend is open; a failed start leaves the drawing settings and pixels
    // as they were.
    g_screen.open = true;
    g_screen.result = kGraphicsOk;
    ResetDrawingState();
    ResetKeyQueue();
    ClearScreenPixels();
}

int graphresult(void)
{
    // After a bad mode the first call gives -10 and the second 0, so a caller that needs the code
    // twice must keep it.
    int result = g_screen.result;
    g_screen.result = kGraphicsOk;
    return result;
}

const char *grapherrormsg(int code)
{
    if (code == kGraphicsNoDisplay)
        return g_screen.message[0] != '\0' ? g_screen.message : "Cannot open the graphics screen";
    for (const ResultMessage &entry : kMessages) {
        if (entry.code == code)
            return entry.text;
    }
    return "Unknown graphics error";
}

void closegraph(void)
{
    // Makes a repeated call harmless: BackendClose runs once for each successful open.
    if (!g_screen.open)
        return;
    BackendClose();
    g_screen.open = false;
    // Changes not yet presented are dropped, not shown.
    g_screen.dirty_any = false;
}
