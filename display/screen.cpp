// Opening and closing TARVELO's graphics screen; a failed start ends the process.
#include "screen.h"

#include <cstdio>
#include <cstdlib>

#include "graphics.h"
#include "window_icon.h"

// Callers may draw right after this returns, since a failed start exits here instead of returning.
void InitGraphics(void)
{
    int driver = VGA;
    int mode = VGAHI;
    setwindowtitle("TARVELO");
    const std::uint32_t *icon = TarveloWindowIcon();
    // Without an icon only this call is skipped; the screen still opens.
    if (icon != nullptr)
        setwindowicon(icon, kWindowIconSize, kWindowIconSize);
    initgraph(&driver, &mode, "");
    int code = graphresult();
    if (code != kGraphicsOk) {
        std::printf("TARVELO graphics system error: %s\n", grapherrormsg(code));
        std::exit(1);
    }
}

void CloseGraphics(void)
{
    // Clearing has to come first, while the screen is still open.
    cleardevice();
    closegraph();
}
