// Conversion of a computed position or value to a 16-bit integer, as the display uses it.
#ifndef DISPLAY_TRUNCATE_H
#define DISPLAY_TRUNCATE_H

// Truncates toward zero; values beyond the 16-bit range saturate at its ends and NaN gives
// 0, so that no input can make the conversion undefined.
inline int TruncateTo16Bit(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 32767.0)
        return 32767;
    if (value <= -32768.0)
        return -32768;
    return static_cast<int>(value);
}

#endif
