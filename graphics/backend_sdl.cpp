// The desktop window backend: shows the core's screen of palette indices in an SDL2 window,
// scaled by a whole factor and centred on black, turns SDL's keyboard events into the
// console byte stream that readkey() reads and its mouse events into pointer events in
// picture coordinates. The only file of the project that sees SDL.
#include "backend.h"
#include "graphics.h"
#include "key_table.h"
#include "palette.h"
#include "window_scale.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Everything the backend knows; the window surface and what depends on it are refetched
// whenever SDL hands out a new one.
struct SdlWindowState {
    SDL_Window *window;
    SDL_Surface *surface; // the window's surface as last fetched
    int surface_width, surface_height;
    std::uint8_t colour_bytes[kColourCount][4]; // palette in the surface's memory layout
    std::uint8_t black_bytes[4];
    WindowPlacement placement;
    const char *display_name;  // the display the environment names, for messages
    bool needs_full_repaint;   // set by expose and resize events
    bool fitted_without_frame; // sized before the window manager told its borders
    int x11_connection = -1;   // the X display connection's descriptor, or -1 when not on X
};

static SdlWindowState g_window;

static void StoreColour(const SDL_PixelFormat *format, Uint32 pixel, std::uint8_t *bytes)
{
    switch (format->BytesPerPixel) {
    case 1:
        bytes[0] = std::uint8_t(pixel);
        break;
    case 2: {
        Uint16 value = Uint16(pixel);
        std::memcpy(bytes, &value, 2);
        break;
    }
    case 3: // three bytes in the order SDL reads them back: by shifts, low byte first
        for (int i = 0; i < 3; i++) {
            int shift = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 8 * i : 16 - 8 * i;
            bytes[i] = std::uint8_t(pixel >> shift);
        }
        break;
    default:
        std::memcpy(bytes, &pixel, 4);
        break;
    }
}

static void MapPalette(const SDL_PixelFormat *format)
{
    for (int i = 0; i < kColourCount; i++) {
        std::uint32_t rgb = kVgaPalette[i];
        Uint32 pixel = SDL_MapRGB(format, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb));
        StoreColour(format, pixel, g_window.colour_bytes[i]);
    }
    StoreColour(format, SDL_MapRGB(format, 0, 0, 0), g_window.black_bytes);
}

// Fetches the window surface; a new or resized one gets a new palette, placement and a full
// repaint. False when SDL has no surface to give.
static bool FetchSurface(void)
{
    SDL_Surface *surface = SDL_GetWindowSurface(g_window.window);
    if (surface == nullptr) {
        g_window.surface = nullptr;
        return false;
    }
    if (surface != g_window.surface || surface->w != g_window.surface_width ||
        surface->h != g_window.surface_height) {
        g_window.surface = surface;
        g_window.surface_width = surface->w;
        g_window.surface_height = surface->h;
        MapPalette(surface->format);
        g_window.placement = PlaceScreenInWindow(surface->w, surface->h);
        g_window.needs_full_repaint = true;
    }
    return true;
}

static void FillBlack(SDL_Surface *surface)
{
    int bpp = surface->format->BytesPerPixel;
    for (int y = 0; y < surface->h; y++) {
        std::uint8_t *pixel = static_cast<std::uint8_t *>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < surface->w; x++, pixel += bpp)
            std::memcpy(pixel, g_window.black_bytes, bpp);
    }
}

// Converts the window area from screen indices to surface pixels; each screen row is
// converted once and copied to the further window rows that show it.
static void ConvertArea(SDL_Surface *surface, const WindowArea &area)
{
    const std::uint8_t *screen = ScreenPixels();
    const WindowPlacement &place = g_window.placement;
    int bpp = surface->format->BytesPerPixel;
    std::uint8_t *base = static_cast<std::uint8_t *>(surface->pixels) + area.x * bpp;
    int first_column = (area.x - place.left) / place.scale;
    int first_phase = (area.x - place.left) % place.scale;
    int converted_row = -1;
    std::uint8_t *converted = nullptr;

    for (int y = area.y; y < area.y + area.height; y++) {
        std::uint8_t *out = base + y * surface->pitch;
        int row = (y - place.top) / place.scale;
        if (row == converted_row) {
            std::memcpy(out, converted, std::size_t(area.width) * bpp);
            continue;
        }
        const std::uint8_t *in = screen + row * kScreenWidth + first_column;
        std::uint8_t *pixel = out;
        int phase = first_phase;
        for (int x = 0; x < area.width; x++, pixel += bpp) {
            std::memcpy(pixel, g_window.colour_bytes[*in & (kColourCount - 1)], bpp);
            if (++phase == place.scale) {
                phase = 0;
                in++;
            }
        }
        converted_row = row;
        converted = out;
    }
}

// The one present function: a full repaint when one is due, otherwise the changed rectangle.
static void PresentScreen(const ScreenRect *changed)
{
    if (!FetchSurface())
        return;
    SDL_Surface *surface = g_window.surface;
    ScreenRect whole{0, 0, kScreenWidth - 1, kScreenHeight - 1};
    bool full = g_window.needs_full_repaint;
    if (!full && changed == nullptr)
        return;
    WindowArea area;
    bool visible = ScreenRectInWindow(g_window.placement, surface->w, surface->h,
                                      full ? whole : *changed, &area);
    if (!full && !visible)
        return;

    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    if (full)
        FillBlack(surface);
    if (visible)
        ConvertArea(surface, area);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);

    if (full) {
        g_window.needs_full_repaint = false;
        SDL_UpdateWindowSurface(g_window.window);
    } else {
        SDL_Rect rect{area.x, area.y, area.width, area.height};
        SDL_UpdateWindowSurfaceRects(g_window.window, &rect, 1);
    }
}

// SDL's scancodes are the keys' HID usages, so the shared table is looked up by them.
static PushResult HandleKeyDown(const SDL_Keysym &keysym)
{
    const ConsoleKey *key = FindConsoleKeyByHidUsage(keysym.scancode);
    if (key == nullptr)
        return kNothingToPush;
    return PushConsoleKey(*key, (keysym.mod & KMOD_NUM) != 0);
}

static PushResult PushPointer(int action, int window_x, int window_y, int buttons, int wheel)
{
    PointerEvent pointer{action, 0, 0, buttons, wheel};
    WindowPointToScreen(g_window.placement, window_x, window_y, &pointer.x, &pointer.y);
    return PushPointerEvent(pointer);
}

// SDL numbers the left, middle and right buttons 1, 2, 3 as we do; the others are dropped.
static PushResult HandleMouseButton(const SDL_MouseButtonEvent &event)
{
    if (event.button < SDL_BUTTON_LEFT || event.button > SDL_BUTTON_RIGHT)
        return kNothingToPush;
    int action = event.type == SDL_MOUSEBUTTONDOWN ? kPointerPress : kPointerRelease;
    return PushPointer(action, event.x, event.y, event.button, 0);
}

// SDL's button mask has our bit layout.
static PushResult HandleMouseMotion(const SDL_MouseMotionEvent &event)
{
    int held = int(event.state & (SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_RMASK));
    return PushPointer(kPointerMotion, event.x, event.y, held, 0);
}

// Where the pointer was when the wheel turned; older SDL only tells where it is now.
static void WheelPosition(const SDL_MouseWheelEvent &event, int *x, int *y)
{
#if SDL_VERSION_ATLEAST(2, 26, 0)
    *x = event.mouseX;
    *y = event.mouseY;
#else
    (void)event;
    SDL_GetMouseState(x, y);
#endif
}

static PushResult HandleMouseWheel(const SDL_MouseWheelEvent &event)
{
    int notches = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y;
    if (notches == 0)
        return kNothingToPush;
    int x = 0, y = 0;
    WheelPosition(event, &x, &y);
    return PushPointer(kPointerWheel, x, y, 0, notches);
}

// ---- Full screen: F11 and Alt+Enter, beside the console bytes those keys give ----

static void ToggleFullScreen(void)
{
    bool full = (SDL_GetWindowFlags(g_window.window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(g_window.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    g_window.needs_full_repaint = true;
}

static void HandleWindowKey(const SDL_Keysym &keysym)
{
    bool alt_enter =
        (keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER) && (keysym.mod & KMOD_ALT) != 0;
    if (keysym.sym == SDLK_F11 || alt_enter)
        ToggleFullScreen();
}

static PushResult HandleWindowEvent(const SDL_WindowEvent &event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        return PushCloseRequest();
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_EXPOSED:
        g_window.needs_full_repaint = true;
        return kNothingToPush;
    default:
        return kNothingToPush;
    }
}

// Translates one event; kQueueFull leaves it, untouched, for a later pump. Closing the last
// window sends both a window close and a quit event, which the core takes as one request.
static PushResult HandleEvent(const SDL_Event &event)
{
    switch (event.type) {
    case SDL_QUIT:
        return PushCloseRequest();
    case SDL_WINDOWEVENT:
        return HandleWindowEvent(event.window);
    case SDL_KEYDOWN: {
        PushResult result = HandleKeyDown(event.key.keysym);
        if (result != kQueueFull && !event.key.repeat)
            HandleWindowKey(event.key.keysym);
        return result;
    }
    case SDL_TEXTINPUT:
        return PushText(event.text.text);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return HandleMouseButton(event.button);
    case SDL_MOUSEMOTION:
        return HandleMouseMotion(event.motion);
    case SDL_MOUSEWHEEL:
        return HandleMouseWheel(event.wheel);
    default:
        return kNothingToPush;
    }
}

static void FitAgainOnceFramed(void);

// Takes events from SDL's queue only once the core has taken them, so that keys typed while
// the program was busy or stopped wait there instead of overflowing the core's queue.
static void HandlePendingEvents(void)
{
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        if (HandleEvent(event) == kQueueFull)
            break;
        SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    FitAgainOnceFramed();
    if (g_window.needs_full_repaint)
        PresentScreen(nullptr);
}

// SDL's own blocking wait on X has each event it takes wake the waiter with a message sent
// through a second display connection to the window; when that message is still on its way as
// the window is destroyed, the server answers BadWindow and Xlib's default handler ends the
// process. One thread needs no waking, so on X the wait is a poll of the display connection,
// after a pump that leaves nothing queued inside Xlib; the event waited for stays in SDL's queue.
static bool WaitForEvent(void)
{
    if (g_window.x11_connection < 0)
        return SDL_WaitEvent(nullptr) != 0;
    for (;;) {
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
            return true;
        pollfd connection{g_window.x11_connection, POLLIN, 0};
        if (poll(&connection, 1, -1) < 0 && errno != EINTR)
            return false;
    }
}

void BackendPumpEvents(bool wait)
{
    if (wait && !WaitForEvent()) {
        // Without events the wait could never end; the program hears it as a close.
        PushCloseRequest();
        return;
    }
    HandlePendingEvents();
}

void BackendPresent(const ScreenRect &changed)
{
    PresentScreen(&changed);
}

static bool Fail(char *reason, std::size_t reason_size, const char *message)
{
    std::snprintf(reason, reason_size, "%s", message);
    if (g_window.window != nullptr)
        SDL_DestroyWindow(g_window.window);
    g_window = SdlWindowState{};
    SDL_Quit();
    return false;
}

static bool FailWithSdlError(char *reason, std::size_t reason_size, const char *what)
{
    char message[512];
    std::snprintf(message, sizeof message, "%s on display %s (%s)", what, g_window.display_name,
                  SDL_GetError());
    return Fail(reason, reason_size, message);
}

// ---- The display: chosen from the environment, so SDL never falls back on a driver
// without a screen, and failures are told in the user's terms ----

static bool IsSet(const char *value)
{
    return value != nullptr && value[0] != '\0';
}

// Sets SDL's video driver for the display that DISPLAY or WAYLAND_DISPLAY names (an X
// display first, as SDL itself prefers); false with the reason when there is none to open.
static bool ChooseDisplay(char *reason, std::size_t reason_size)
{
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    if (IsSet(x11)) {
        g_window.display_name = x11;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        return true;
    }
    if (IsSet(wayland)) {
        // The Wayland library would complain on standard error about this itself.
        if (wayland[0] != '/' && !IsSet(std::getenv("XDG_RUNTIME_DIR"))) {
            std::snprintf(reason, reason_size,
                          "cannot open display %s (XDG_RUNTIME_DIR is not set)", wayland);
            return false;
        }
        g_window.display_name = wayland;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        return true;
    }
    std::snprintf(reason, reason_size,
                  "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    return false;
}

// SDL's own log lines would go to standard error; the program reports failures itself.
static void DropSdlLog(void *, int, SDL_LogPriority, const char *) {}

// The Wayland client library writes its own complaints, such as a socket path that is too
// long or a missing XDG_RUNTIME_DIR, to standard error unless given a log handler. It is
// looked up at run time, loaded here if SDL has not loaded it yet (SDL then gets the same
// copy), and only when SDL may use Wayland.
static void DropWaylandLog(const char *, va_list) {}

static void QuietWaylandLog(void)
{
    const char *requested = std::getenv("SDL_VIDEODRIVER");
    const char *chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!IsSet(requested) && (chosen == nullptr || std::strcmp(chosen, "wayland") != 0))
        return;
    void *library = dlopen("libwayland-client.so.0", RTLD_LAZY);
    if (library == nullptr)
        return;
    using SetLogHandler = void (*)(void (*)(const char *, va_list));
    auto set_handler = reinterpret_cast<SetLogHandler>(dlsym(library, "wl_log_set_handler_client"));
    if (set_handler != nullptr)
        set_handler(DropWaylandLog);
}

static bool StartVideo(char *reason, std::size_t reason_size)
{
    SDL_LogSetOutputFunction(DropSdlLog, nullptr);
    if (!ChooseDisplay(reason, reason_size))
        return false;
    QuietWaylandLog();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        char message[512];
        std::snprintf(message, sizeof message, "cannot open display %s", g_window.display_name);
        return Fail(reason, reason_size, message);
    }
    // A driver chosen through SDL_VIDEODRIVER could still be one without a screen.
    const char *driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        char message[512];
        std::snprintf(message, sizeof message,
                      "no display found (SDL_VIDEODRIVER asks for \"%s\", which has no screen)",
                      driver);
        return Fail(reason, reason_size, message);
    }
    return true;
}

// ---- The window's size and place: the largest whole scale whose framed window fits the
// usable area, centred there ----

// The window manager frames a window only once it is shown, and tells its borders a moment
// later; the wait is bounded in case it never does.
constexpr int kBorderWaitMs = 250;
constexpr int kBorderPollMs = 1;

// ---- The X display: its connection for the wait, and whether a window manager runs ----

#if defined(SDL_VIDEO_DRIVER_X11)
static bool GetX11Display(Display **display)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(g_window.window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *display = info.info.x11.display;
    return true;
}

static int IgnoreXError(Display *, XErrorEvent *)
{
    return 0;
}

// The window that the property names on window `owner`, or None; errors, such as a window
// that no longer exists, read as None instead of ending the process.
static Window WindowProperty(Display *display, Window owner, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    Window value = None;
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    if (XGetWindowProperty(display, owner, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        value = *reinterpret_cast<Window *>(data);
    if (data != nullptr)
        XFree(data);
    XSync(display, False);
    XSetErrorHandler(previous);
    return value;
}

// A window manager that follows the desktop conventions names a window of its own on the
// root, which names itself back; one that has ended leaves the root's name stale.
static bool X11WindowManagerRuns(Display *display)
{
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Window own = WindowProperty(display, DefaultRootWindow(display), check);
    return own != None && WindowProperty(display, own, check) == own;
}
#endif

// Off X (on Wayland the compositor always frames windows) the borders are waited for.
static bool WindowManagerRuns(void)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display *display = nullptr;
    if (GetX11Display(&display))
        return X11WindowManagerRuns(display);
#endif
    return true;
}

static int X11Connection(void)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display *display = nullptr;
    if (GetX11Display(&display))
        return ConnectionNumber(display);
#endif
    return -1;
}

// ---- The window's size and place, continued ----

static bool HasBorders(const WindowBorders &borders)
{
    return borders.top != 0 || borders.left != 0 || borders.bottom != 0 || borders.right != 0;
}

static WindowBorders CurrentBorders(void)
{
    WindowBorders borders{0, 0, 0, 0};
    if (SDL_GetWindowBordersSize(g_window.window, &borders.top, &borders.left, &borders.bottom,
                                 &borders.right) != 0)
        return WindowBorders{0, 0, 0, 0};
    return borders;
}

// Without a window manager there are no borders to wait for; one that starts later is
// handled by the refit once framed.
static WindowBorders WaitForBorders(void)
{
    if (!WindowManagerRuns())
        return WindowBorders{0, 0, 0, 0};
    Uint32 start = SDL_GetTicks();
    for (;;) {
        SDL_PumpEvents();
        WindowBorders borders = CurrentBorders();
        if (HasBorders(borders) || SDL_GetTicks() - start >= Uint32(kBorderWaitMs))
            return borders;
        SDL_Delay(kBorderPollMs);
    }
}

static void FitWindowToDisplay(const WindowBorders &borders)
{
    int display = SDL_GetWindowDisplayIndex(g_window.window);
    SDL_Rect usable;
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0)
        return;
    int scale = InitialWindowScale(usable.w, usable.h, borders.left + borders.right,
                                   borders.top + borders.bottom);
    int width = kScreenWidth * scale, height = kScreenHeight * scale;
    int x = 0, y = 0;
    FramedWindowPosition(DesktopArea{usable.x, usable.y, usable.w, usable.h}, width, height,
                         borders, &x, &y);
    SDL_SetWindowSize(g_window.window, width, height);
    SDL_SetWindowPosition(g_window.window, x, y);
    g_window.fitted_without_frame = !HasBorders(borders);
}

// A busy window manager may frame the window only after the wait; the window is then fitted
// again, once, with the borders it has got.
static void FitAgainOnceFramed(void)
{
    if (!g_window.fitted_without_frame)
        return;
    if ((SDL_GetWindowFlags(g_window.window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) !=
        0) {
        g_window.fitted_without_frame = false;
        return;
    }
    WindowBorders borders = CurrentBorders();
    if (HasBorders(borders))
        FitWindowToDisplay(borders);
}

// ---- The window icon: the picture the program gave through setwindowicon ----

static void ShowWindowIcon(void)
{
    int width = 0, height = 0;
    const std::uint32_t *argb = WindowIcon(&width, &height);
    if (argb == nullptr)
        return;
    // SDL only reads the pixels of an icon surface.
    SDL_Surface *icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t *>(argb), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr)
        return;
    SDL_SetWindowIcon(g_window.window, icon);
    SDL_FreeSurface(icon);
}

bool BackendOpen(char *reason, std::size_t reason_size)
{
    // Software presentation only, so no GPU driver stack is loaded; and no signal handlers,
    // so Ctrl+C and kill end the program as usual instead of turning into close requests.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    g_window = SdlWindowState{};
    if (!StartVideo(reason, reason_size))
        return false;

    g_window.window =
        SDL_CreateWindow(WindowTitle(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         kScreenWidth, kScreenHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (g_window.window == nullptr)
        return FailWithSdlError(reason, reason_size, "cannot open a window");
    SDL_SetWindowMinimumSize(g_window.window, kScreenWidth, kScreenHeight);
    g_window.x11_connection = X11Connection();
    ShowWindowIcon();
    SDL_ShowWindow(g_window.window);
    FitWindowToDisplay(WaitForBorders());

    if (!FetchSurface())
        return FailWithSdlError(reason, reason_size, "cannot draw into the window");
    PresentScreen(nullptr);
    SDL_StartTextInput();
    return true;
}

void BackendClose(void)
{
    if (g_window.window == nullptr)
        return;
    SDL_StopTextInput();
    SDL_DestroyWindow(g_window.window);
    g_window = SdlWindowState{};
    SDL_Quit();
}
