// Sends a window the WM_DELETE_WINDOW client message, as a window manager does when the user
// clicks the close button; refuses if the window does not take part in that protocol.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

static bool TakesDeleteRequests(Display *display, Window window, Atom delete_window)
{
    Atom *protocols = nullptr;
    int count = 0;
    // A zero status means the window has no readable WM_PROTOCOLS list, so there is nothing to
    // search or free.
    if (XGetWMProtocols(display, window, &protocols, &count) == 0)
        return false;
    bool found = false;
    for (int i = 0; i < count; i++)
        found = found || protocols[i] == delete_window;
    XFree(protocols);
    return found;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: send_close_request WINDOW-ID\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "send_close_request: cannot open the display\n");
        return 1;
    }
    // Base 0 accepts hexadecimal and decimal IDs alike: 0x1400003 and 20971523 name the same
    // window.
    Window window = std::strtoul(argv[1], nullptr, 0);
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    if (!TakesDeleteRequests(display, window, delete_window)) {
        std::fprintf(stderr, "send_close_request: window %s does not list WM_DELETE_WINDOW\n",
                     argv[1]);
        XCloseDisplay(display);
        return 1;
    }

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    // Format 32 makes the server read the data as five 32-bit items, which Xlib takes from data.l
    // even where long has 64 bits.
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(delete_window);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events it selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    // XSendEvent only queues the request; this waits until the server has processed it.
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
