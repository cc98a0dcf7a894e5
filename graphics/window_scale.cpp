// Whole-number scaling and centring of the screen in a desktop window.
#include "window_scale.h"

#include "graphics.h"

#include <algorithm>

static int LargestScale(int width, int height)
{
    return std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
}

int InitialWindowScale(int usable_width, int usable_height, int border_width, int border_height)
{
    return LargestScale(usable_width - border_width, usable_height - border_height);
}

static int CentredStart(int area_start, int area_size, int frame_size)
{
    return area_start + std::max(0, (area_size - frame_size) / 2);
}

void FramedWindowPosition(const DesktopArea &usable, int client_width, int client_height,
                          const WindowBorders &borders, int *client_x, int *client_y)
{
    int frame_width = borders.left + client_width + borders.right;
    int frame_height = borders.top + client_height + borders.bottom;
    *client_x = CentredStart(usable.x, usable.width, frame_width) + borders.left;
    *client_y = CentredStart(usable.y, usable.height, frame_height) + borders.top;
}

WindowPlacement PlaceScreenInWindow(int window_width, int window_height)
{
    WindowPlacement placement;
    placement.scale = LargestScale(window_width, window_height);
    placement.left = (window_width - kScreenWidth * placement.scale) / 2;
    placement.top = (window_height - kScreenHeight * placement.scale) / 2;
    return placement;
}

bool ScreenRectInWindow(const WindowPlacement &placement, int window_width, int window_height,
                        const ScreenRect &changed, WindowArea *area)
{
    int scale = placement.scale;
    ScreenRect on_screen{std::max(0, changed.left), std::max(0, changed.top),
                         std::min(kScreenWidth - 1, changed.right),
                         std::min(kScreenHeight - 1, changed.bottom)};
    int left = std::max(0, placement.left + on_screen.left * scale);
    int top = std::max(0, placement.top + on_screen.top * scale);
    int right = std::min(window_width, placement.left + (on_screen.right + 1) * scale);
    int bottom = std::min(window_height, placement.top + (on_screen.bottom + 1) * scale);
    if (left >= right || top >= bottom)
        return false;
    *area = WindowArea{left, top, right - left, bottom - top};
    return true;
}

static int FloorDivide(int a, int b)
{
    int quotient = a / b;
    return (a % b != 0 && a < 0) ? quotient - 1 : quotient;
}

void WindowPointToScreen(const WindowPlacement &placement, int window_x, int window_y,
                         int *screen_x, int *screen_y)
{
    *screen_x = FloorDivide(window_x - placement.left, placement.scale);
    *screen_y = FloorDivide(window_y - placement.top, placement.scale);
}
