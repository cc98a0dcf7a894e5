// Opening and closing TARVELO's graphics screen.
#ifndef DISPLAY_SCREEN_H
#define DISPLAY_SCREEN_H

// Opens the 640 x 480, 16-colour screen; on failure prints
// "TARVELO graphics system error: <reason>" on standard output and exits with status 1.
void InitGraphics(void);
// Clears the screen and closes it.
void CloseGraphics(void);

#endif
