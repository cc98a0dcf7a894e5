// TARVELO's window icon: the installed pixmap packaging/tarvelo.xpm, built into the desktop
// program.
#ifndef DISPLAY_WINDOW_ICON_H
#define DISPLAY_WINDOW_ICON_H

#include <cstdint>

constexpr int kWindowIconSize = 64;

// The icon's kWindowIconSize x kWindowIconSize pixels as 0xAARRGGBB, row by row, decoded once;
// null if the built-in pixmap cannot be decoded.
const std::uint32_t *TarveloWindowIcon(void);

#endif
