// Decoding the pixmaps of the X PixMap format (XPM) that programs build in, such as their
// window icon: the header "W H N C", N colour lines "chars c #RRGGBB" or "chars c None", and
// H rows of W pixels of C characters each.
#ifndef GRAPHICS_XPM_IMAGE_H
#define GRAPHICS_XPM_IMAGE_H

#include <cstdint>

// Decodes the pixmap's lines (the strings of the XPM file, in order) into *width x *height
// pixels of 0xAARRGGBB, row by row, "None" giving 0 (transparent); false when the lines are
// not such a pixmap or it has more than capacity pixels.
bool DecodeXpm(const char *const *lines, int line_count, std::uint32_t *argb, int capacity,
               int *width, int *height);

#endif
