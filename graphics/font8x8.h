// The built-in 8 x 8 bitmap font for printable ASCII.
#ifndef GRAPHICS_FONT8X8_H
#define GRAPHICS_FONT8X8_H

#include <cstdint>

constexpr int kFontFirstChar = 32;
constexpr int kFontLastChar = 126;
constexpr int kFontCellSize = 8;

// Eight rows, top first; bit 7 of each row is the cell's leftmost column, which is blank in
// every glyph so that characters side by side keep a gap. Null outside 32..126.
const std::uint8_t *GlyphRows(int character);

#endif
