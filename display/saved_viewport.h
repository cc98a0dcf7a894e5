// Putting back a viewport saved with getviewsettings, as every chart and gauge routine does
// before it returns.
#ifndef DISPLAY_SAVED_VIEWPORT_H
#define DISPLAY_SAVED_VIEWPORT_H

#include "graphics.h"

inline void RestoreViewport(const ViewportSettings &saved)
{
    setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
}

#endif
