// Whole-number scaling and centring of the screen in a desktop window.
#include "window_scale.h"

#include "floor_divide.h"
#include "graphics.h"

#include <algorithm>
#include <climits>

// Window sizes and positions are summed in 64 bits and brought back into int at the end, so
// that no size a window system reports can overflow.
static int ClampToInt(long long value)
{
    // Limits are applied while the value is still 64 bits wide, so the narrowing to int never sees
    // a value outside its range.
    return int(std::min<long long>(std::max<long long>(value, INT_MIN), INT_MAX));
}

// At most the scale whose window width still fits in an int.
static int LargestScale(long long width, long long height)
{
    // The tighter axis decides, and the divisions drop any remainder: 1920 x 1080 gives min(3, 2)
    // = 2.
    long long fits = std::min(width / kScreenWidth, height / kScreenHeight);
    // A size smaller than the screen, or a negative one left after taking off borders, would give
    // 0 or less and is raised to 1.
    return int(std::max(1LL, std::min<long long>(fits, INT_MAX / kScreenWidth)));
}

int InitialWindowScale(int usable_width, int usable_height, int border_width, int border_height)
{
    // Widened before the subtraction, so that extreme sizes cannot overflow int.
    return LargestScale((long long)usable_width - border_width,
                        (long long)usable_height - border_height);
}

static int CentredStart(int area_start, int area_size, int frame_size)
{
    // An oversized frame makes the difference negative; the 0 then holds it at the start of the
    // area.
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
    // In a window 600 wide the scale is 1 and this gives (600 - 640) / 2 = -20, so both sides of
    // the picture are cut equally.
    placement.left =
        ClampToInt(((long long)window_width - (long long)kScreenWidth * placement.scale) / 2);
    placement.top =
        ClampToInt(((long long)window_height - (long long)kScreenHeight * placement.scale) / 2);
    return placement;
}

bool ScreenRectInWindow(const WindowPlacement &placement, int window_width, int window_height,
                        const ScreenRect &changed, WindowArea *area)
{
    long long scale = std::max(1, placement.scale);
    // Cutting to the screen comes first, so that a rectangle reaching past it does not claim
    // window pixels in the margins.
    long long on_left = std::max(0, changed.left);
    long long on_top = std::max(0, changed.top);
    long long on_right = std::min(kScreenWidth - 1, changed.right);
    long long on_bottom = std::min(kScreenHeight - 1, changed.bottom);
    long long left = std::max(0LL, placement.left + on_left * scale);
    long long top = std::max(0LL, placement.top + on_top * scale);
    // ScreenRect's right and bottom are inclusive, hence the + 1 for an exclusive edge: at scale 2
    // and left 180, columns 10 to 19 cover window pixels 200 up to but not including 220.
    long long right = std::min<long long>(window_width, placement.left + (on_right + 1) * scale);
    long long bottom = std::min<long long>(window_height, placement.top + (on_bottom + 1) * scale);
    // Catches a rectangle wholly outside the screen or window as well as an inverted one; area is
    // then left untouched.
    if (left >= right || top >= bottom)
        return false;
    // A null area just asks whether anything is visible. The casts fit, as both edges lie between
    // 0 and the window size.
    if (area != nullptr)
        *area = WindowArea{int(left), int(top), int(right - left), int(bottom - top)};
    return true;
}

// The result is not cut to the screen, so points in the margins give coordinates outside it. The
// scale is a divisor here and must be at least 1.
void WindowPointToScreen(const WindowPlacement &placement, int window_x, int window_y,
                         int *screen_x, int *screen_y)
{
    *screen_x = int(FloorDivide((long long)window_x - placement.left, placement.scale));
    *screen_y = int(FloorDivide((long long)window_y - placement.top, placement.scale));
}
