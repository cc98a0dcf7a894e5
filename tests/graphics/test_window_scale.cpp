// Tests of the whole-number scaling and centring of the screen in a desktop window: the
// size of a new window, the placement after a resize, and which window pixels a change covers.
#include <gtest/gtest.h>

#include "window_scale.h"

namespace
{

// Checks the arithmetic that fits the 640 x 480 screen into a desktop window. Apart from one
// single check, the tests walk tables of hand-worked rows, name the row in the failure trace and
// compare the helper's answer with it. The resize helper returns a WindowPlacement; the area and
// point tests build theirs by hand, so they do not depend on that helper being right.
struct InitialScaleCase {
    // The borders are sums over both sides. At 1280 x 1000 with borders 4 and 30, scale 2 needs
    // 1284 columns, so the answer is 1; at 1290 x 990 it needs 1284 x 990 and just fits.
    int usable_width, usable_height, border_width, border_height;
    int scale;
};

// One window pixel per screen pixel below 1280 x 960, else the largest multiple that fits
// with its borders.
const InitialScaleCase kInitialScaleCases[] = {
    {1024, 768, 0, 0, 1},  {1279, 1024, 0, 0, 1},  {1280, 959, 0, 0, 1},   {1280, 960, 0, 0, 2},
    {1920, 1080, 0, 0, 2}, {1920, 1050, 2, 30, 2}, {1280, 1000, 4, 30, 1}, {1290, 990, 4, 30, 2},
    {1920, 1440, 0, 0, 3}, {2560, 2048, 0, 0, 4},  {3840, 2160, 0, 0, 4},  {320, 200, 0, 0, 1},
    {0, 0, 0, 0, 1},
};

TEST(WindowScale, NewWindowTakesLargestWholeMultipleThatFitsTheDisplay)
{
    for (const InitialScaleCase &c : kInitialScaleCases) {
        SCOPED_TRACE(testing::Message()
                     << c.usable_width << " x " << c.usable_height << ", borders " << c.border_width
                     << " x " << c.border_height);
        EXPECT_EQ(
            InitialWindowScale(c.usable_width, c.usable_height, c.border_width, c.border_height),
            c.scale);
    }
}

struct PositionCase {
    const char *what;
    DesktopArea usable;
    int client_width, client_height;
    WindowBorders borders; // top, left, bottom, right
    // Expected corner of the client, not of the frame. On the second display the 642-pixel frame
    // leaves 638 of 1280 columns, so x is 1920 + 319 + 1 = 2240. If the frame is larger than the
    // area, the room left over counts as zero.
    int x, y;
};

// Worked by hand: the frame is borders plus client; its left/top edge sits at the area's start
// plus half the room left over (rounded down), the client inside it by the left/top border.
const PositionCase kPositionCases[] = {
    {"openbox on 2560 x 1440", {0, 0, 2560, 1440}, 1280, 960, {20, 1, 5, 1}, 640, 247},
    {"no borders", {0, 0, 1024, 768}, 640, 480, {0, 0, 0, 0}, 192, 144},
    {"panel above the usable area", {0, 30, 1920, 1050}, 1280, 960, {24, 2, 2, 2}, 320, 86},
    {"second display to the right", {1920, 0, 1280, 1024}, 640, 480, {20, 1, 5, 1}, 2240, 279},
    {"odd room left over", {0, 0, 643, 506}, 640, 480, {20, 1, 5, 1}, 1, 20},
    {"frame exactly fills the area", {0, 0, 642, 505}, 640, 480, {20, 1, 5, 1}, 1, 20},
    {"frame taller than the area keeps its title bar on it",
     {0, 0, 1920, 1440},
     1920,
     1440,
     {20, 1, 5, 1},
     1,
     20},
    {"frame wider than the area", {100, 50, 600, 800}, 640, 480, {20, 1, 5, 1}, 101, 217},
};

TEST(WindowScale, FramedWindowIsCentredInTheUsableArea)
{
    for (const PositionCase &c : kPositionCases) {
        SCOPED_TRACE(c.what);
        int x = -1, y = -1;
        FramedWindowPosition(c.usable, c.client_width, c.client_height, c.borders, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST(WindowScale, NewWindowUnderOpenboxOn2560x1440IsScale2)
{
    // Scale 3 would be 1920 x 1440, and the 25 rows of title bar and bottom border push it
    // off the screen.
    EXPECT_EQ(InitialWindowScale(2560, 1440, 1 + 1, 20 + 5), 2);
}

struct PlacementCase {
    int window_width, window_height;
    int scale, left, top;
};

// The scale is the smaller of width / 640 and height / 480, rounded down and at least 1; the
// margins are half the rest. For 1300 x 1000 that gives 2, then (1300 - 1280) / 2 = 10 and (1000 -
// 960) / 2 = 20. A window below 640 x 480 gets negative margins, which crop the screen.
const PlacementCase kPlacementCases[] = {
    {640, 480, 1, 0, 0},       {1000, 700, 1, 180, 110}, {1280, 960, 2, 0, 0},
    {1300, 1000, 2, 10, 20},   {1281, 961, 2, 0, 0},     {1400, 961, 2, 60, 0},
    {1279, 2000, 1, 319, 760}, {2000, 959, 1, 680, 239}, {2560, 1920, 4, 0, 0},
    {600, 400, 1, -20, -40},
};

TEST(WindowScale, ResizedWindowKeepsWholePixelsCentredOnBlack)
{
    for (const PlacementCase &c : kPlacementCases) {
        SCOPED_TRACE(testing::Message() << c.window_width << " x " << c.window_height);
        WindowPlacement placement = PlaceScreenInWindow(c.window_width, c.window_height);
        EXPECT_EQ(placement.scale, c.scale);
        EXPECT_EQ(placement.left, c.left);
        EXPECT_EQ(placement.top, c.top);
    }
}

struct AreaCase {
    const char *what;
    WindowPlacement placement;
    int window_width, window_height;
    // Left, top, right and bottom in screen pixels, with right and bottom included.
    ScreenRect changed;
    bool visible;
    WindowArea area;
};

// The expected area is the rectangle cut to the screen, scaled, shifted by the margins and cut to
// the window. Pixel (5, 6) at scale 2 starts at 10 + 2 * 5 = 20 and 20 + 2 * 6 = 32. Columns 10 to
// 30 with margin -20 land on -10 to 10, which leaves 11 columns.
const AreaCase kAreaCases[] = {
    {"whole at 1", {1, 0, 0}, 640, 480, {0, 0, 639, 479}, true, {0, 0, 640, 480}},
    {"pixel at 2", {2, 10, 20}, 1300, 1000, {5, 6, 5, 6}, true, {20, 32, 2, 2}},
    {"whole at 2", {2, 10, 20}, 1300, 1000, {0, 0, 639, 479}, true, {10, 20, 1280, 960}},
    {"corner at 3", {3, 0, 0}, 1920, 1440, {639, 479, 639, 479}, true, {1917, 1437, 3, 3}},
    {"hidden at left", {1, -20, -40}, 600, 400, {0, 0, 19, 39}, false, {}},
    {"cut at top left", {1, -20, -40}, 600, 400, {10, 30, 30, 50}, true, {0, 0, 11, 11}},
    {"cut at far corner", {1, -20, -40}, 600, 400, {600, 420, 639, 479}, true, {580, 380, 20, 20}},
    {"past the screen", {1, 0, 0}, 800, 600, {630, 470, 700, 500}, true, {630, 470, 10, 10}},
    {"before the screen", {2, 0, 0}, 1280, 960, {-5, -5, 2, 2}, true, {0, 0, 6, 6}},
    {"empty", {1, 0, 0}, 640, 480, {10, 10, 9, 10}, false, {}},
};

TEST(WindowScale, ChangedRectangleCoversItsScaledPixelsCutToTheWindow)
{
    for (const AreaCase &c : kAreaCases) {
        SCOPED_TRACE(c.what);
        WindowArea area{-1, -1, -1, -1};
        bool visible =
            ScreenRectInWindow(c.placement, c.window_width, c.window_height, c.changed, &area);
        ASSERT_EQ(visible, c.visible);
        // For a hidden rectangle the contents of area are left unchecked.
        if (!visible)
            continue;
        EXPECT_EQ(area.x, c.area.x);
        EXPECT_EQ(area.y, c.area.y);
        EXPECT_EQ(area.width, c.area.width);
        EXPECT_EQ(area.height, c.area.height);
    }
}

struct PointCase {
    WindowPlacement placement;
    int window_x, window_y;
    int x, y;
};

// The result is (window - margin) / scale, rounded towards minus infinity. With margin 10 and
// scale 2, column 9 gives -1; rounding towards zero would give 0 and take the black margin for
// screen column 0. Nothing is clamped: (2020 - 100) / 3 = 640 is one past the last column.
const PointCase kPointCases[] = {
    {{1, 0, 0}, 0, 0, 0, 0},          {{1, 0, 0}, 639, 479, 639, 479},
    {{2, 0, 0}, 1279, 959, 639, 479}, {{2, 0, 0}, 1, 1, 0, 0},
    {{2, 10, 20}, 10, 20, 0, 0},      {{2, 10, 20}, 9, 19, -1, -1},
    {{2, 10, 20}, 8, 18, -1, -1},     {{2, 10, 20}, 7, 17, -2, -2},
    {{3, 0, 0}, 1000, 500, 333, 166}, {{3, 100, 0}, 2020, 1440, 640, 480},
    {{1, -20, -40}, 0, 0, 20, 40},
};

TEST(WindowScale, WindowPointMapsToTheScreenPixelItShows)
{
    for (const PointCase &c : kPointCases) {
        SCOPED_TRACE(testing::Message()
                     << "scale " << c.placement.scale << " at (" << c.placement.left << ", "
                     << c.placement.top << "), window (" << c.window_x << ", " << c.window_y
                     << ")");
        int x = 0, y = 0;
        WindowPointToScreen(c.placement, c.window_x, c.window_y, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

} // namespace
