// Reading one key from the screen's keyboard, with extended keys folded into one code.
#include "keyboard.h"

// Lead bytes of the two-byte extended keys.
static const int kExtendedLeads[] = {0, 224};

// The keys that end the program.
static const int kQuitKeys[] = {'Q', 'q', kKeyCloseRequested};

static bool IsExtendedLead(int byte)
{
    for (int lead : kExtendedLeads)
        if (byte == lead)
            return true;
    return false;
}

// The byte after a lead byte, or a close request; a pointer event cannot split a key.
static int ReadKeyByte(void)
{
    int key = readkey();
    while (key == kKeyPointerEvent)
        key = readkey();
    return key;
}

int GetKey(void)
{
    int key = readkey();
    if (key == kKeyPointerEvent || key == kKeyCloseRequested)
        return key;
    if (IsExtendedLead(key)) {
        key = ReadKeyByte();
        if (key == kKeyCloseRequested)
            return key;
        key |= 128;
    }
    return key & 0xFF;
}

bool IsQuitKey(int key)
{
    for (int quit : kQuitKeys)
        if (key == quit)
            return true;
    return false;
}
