// Headless rendering of TARVELO: the screen the program shows after a sequence of keys,
// drawn on the in-memory screen (for tests and screenshot tools).
#ifndef TOOLS_RENDER_FRAME_H
#define TOOLS_RENDER_FRAME_H

#include <cstdint>
#include <vector>

// Starts the driver afresh (start values, new screen, backend script and hook reset),
// presses the keys one by one (each a complete key: one byte, or a lead byte 0 or 224 and
// a scan code) and returns the kScreenWidth * kScreenHeight palette indices shown, row by
// row, while the program waits for the next key, output overlays included. A plain Q or q
// stops the sequence: the result is the screen on which it would have been pressed. The
// screen stays open afterwards with the driver state of that moment. With in_one_burst the
// keys arrive at one wait, as keys typed while the program was stopped do, instead of one
// per wait; the screen must be the same.
std::vector<std::uint8_t> RenderFrameForKeys(const std::vector<std::vector<int>> &keys,
                                             bool in_one_burst = false);

#endif
