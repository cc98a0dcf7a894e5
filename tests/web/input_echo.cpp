// A program that prints every console byte and pointer event its backend gives, one line
// each, so that the browser test (on the web page) and the window test (on a virtual X
// display) can hold them against what the keys and the pointer did.
#include "graphics.h"

#include <cstdio>

int main()
{
    int driver = VGA;
    int mode = VGAHI;
    setwindowtitle("Input echo");
    initgraph(&driver, &mode, "");
    if (graphresult() != kGraphicsOk)
        return 1;
    for (;;) {
        int key = readkey();
        if (key != kKeyPointerEvent) {
            std::printf("key %d\n", key);
            std::fflush(stdout);
            continue;
        }
        PointerEvent event;
        getpointerevent(&event);
        std::printf("pointer %d %d %d %d %d\n", event.action, event.x, event.y, event.buttons,
                    event.wheel);
        std::fflush(stdout);
    }
}
