// The yardstick of the engine benchmark: the same controller as one straight-line function.
#ifndef YARDSTICK_CONTROLLER_H
#define YARDSTICK_CONTROLLER_H

// One cycle through the driver contract, like RunControlCycle, with the aggregate written
// to yardstick_O instead of O.
void YardstickCycle(void);

extern float yardstick_O[5];

#endif
