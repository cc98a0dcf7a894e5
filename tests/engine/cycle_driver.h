// The driver of the engine's tests: each call sets the inputs and runs one controller cycle.
#ifndef TESTS_ENGINE_CYCLE_DRIVER_H
#define TESTS_ENGINE_CYCLE_DRIVER_H

// Runs one cycle with these inputs and returns what reached SetOutput; a test fails unless
// SetOutput was called exactly once.
float RunCycle(float temperature, float humidity);

#endif
