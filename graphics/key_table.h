// The keys that give console bytes without giving text, in one table shared by the window
// backend, the web backend and the tools: each key's name, its USB HID usage (which SDL's
// scancodes equal), its KeyboardEvent.code in a web page, and the bytes it stands for.
#ifndef GRAPHICS_KEY_TABLE_H
#define GRAPHICS_KEY_TABLE_H

// Lead byte of a key the console gives as one byte.
constexpr int kNoLead = -1;

struct ConsoleKey {
    const char *name;        // our name, as tarvelo_render takes it: "up", "kp8", "f11", "enter"
    int hid_usage;           // USB HID keyboard usage id (SDL_Scancode has the same values)
    const char *dom_code;    // KeyboardEvent.code in a web page ("ArrowUp", "Numpad8", "F11")
    int lead;                // kNoLead (one byte), 0 or 224
    int code;                // the byte, or the scan code that follows the lead
    bool needs_num_lock_off; // keypad keys that type digits while Num Lock is on
};

extern const ConsoleKey kConsoleKeys[];
extern const int kConsoleKeyCount;

// The key of that name (lower case, as in the table), usage or code; null if none.
const ConsoleKey *FindConsoleKeyByName(const char *name);
const ConsoleKey *FindConsoleKeyByHidUsage(int usage);
const ConsoleKey *FindConsoleKeyByDomCode(const char *code);

#endif
