// The viewport: reading and setting it, and clearing it or the whole screen.
#include "screen_state.h"

void getviewsettings(ViewportSettings *viewport)
{
    if (viewport != nullptr)
        *viewport = g_screen.drawing.viewport;
}

// Any rectangle is taken as given; drawing is always cut to the screen as well.
void setviewport(int left, int top, int right, int bottom, int clip)
{
    g_screen.drawing.viewport = {left, top, right, bottom, clip};
}

void clearviewport(void)
{
    const ViewportSettings &vp = g_screen.drawing.viewport;
    FillScreenRect({vp.left, vp.top, vp.right, vp.bottom},
                   {0, 0, kScreenWidth - 1, kScreenHeight - 1}, 0);
}

void cleardevice(void)
{
    g_screen.drawing.viewport = {0, 0, kScreenWidth - 1, kScreenHeight - 1, 1};
    clearviewport();
}
