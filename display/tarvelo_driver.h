// The state of TARVELO's interactive driver, visible to tests and tools.
#ifndef DISPLAY_TARVELO_DRIVER_H
#define DISPLAY_TARVELO_DRIVER_H

extern float t_cur;  // current temperature, F, within T[0]..T[4]
extern float h_cur;  // current humidity, %, within H[0]..H[4]
extern float fs_cur; // fan speed of the latest cycle, rpm

// The values the program starts with; the fan speed is shown until the first cycle.
constexpr float kStartTemperature = 72.0f;
constexpr float kStartHumidity = 45.0f;
constexpr float kStartFanSpeed = 250.0f;

// Puts the driver back to its start values, for tests and tools that run it more than once
// in one process; the screen is left alone.
void ResetTarveloDriver(void);

#endif
