// The colour, write mode, fill style and text justification used by later drawing calls.
#include "screen_state.h"

// Colours are taken modulo 16, as the palette has no more.
void setcolor(int colour)
{
    g_screen.drawing.colour = colour & (kColourCount - 1);
}

int getcolor(void)
{
    return g_screen.drawing.colour;
}

// Modes other than copy and exclusive-or are ignored.
void setwritemode(int mode)
{
    if (mode == kCopyMode || mode == kXorMode)
        g_screen.drawing.write_mode = mode;
}

// Every pattern other than the empty one fills solid, the only other pattern offered.
void setfillstyle(int pattern, int colour)
{
    g_screen.drawing.fill_pattern = pattern == kEmptyFill ? kEmptyFill : kSolidFill;
    g_screen.drawing.fill_colour = colour & (kColourCount - 1);
}

// Justifications out of range are ignored, one direction at a time.
void settextjustify(int horizontal, int vertical)
{
    if (horizontal == kLeftText || horizontal == kCentreText || horizontal == kRightText)
        g_screen.drawing.text_horizontal = horizontal;
    if (vertical == kBottomText || vertical == kCentreText || vertical == kTopText)
        g_screen.drawing.text_vertical = vertical;
}
