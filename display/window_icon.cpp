// Decoding TARVELO's built-in icon pixmap once, for the window system.
#include "window_icon.h"

#include "xpm_image.h"

// Generated from packaging/tarvelo.xpm at build time.
extern const char *const kTarveloIconXpm[];
extern const int kTarveloIconXpmLines;

const std::uint32_t *TarveloWindowIcon(void)
{
    static std::uint32_t pixels[kWindowIconSize * kWindowIconSize];
    static int decoded = 0; // 0 not yet, 1 done, -1 failed
    if (decoded == 0) {
        int width = 0, height = 0;
        bool ok = DecodeXpm(kTarveloIconXpm, kTarveloIconXpmLines, pixels,
                            kWindowIconSize * kWindowIconSize, &width, &height) &&
                  width == kWindowIconSize && height == kWindowIconSize;
        decoded = ok ? 1 : -1;
    }
    return decoded == 1 ? pixels : nullptr;
}
