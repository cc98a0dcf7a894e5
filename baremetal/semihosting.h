// Requests to the debugger or emulator that hosts a bare-metal image (ARM semihosting): the
// host's console for output, and the end of the run with an exit status.
#ifndef SEMIHOSTING_H
#define SEMIHOSTING_H

#ifdef __cplusplus
extern "C" {
#endif

// A handle on the host's standard output, or on its standard error when for_errors is set.
int SemihostingOpenConsole(int for_errors);

// Writes length bytes to a handle; returns how many of them were not written.
int SemihostingWrite(int handle, const void *data, int length);

// Ends the run: the host exits with this status.
__attribute__((noreturn)) void SemihostingExit(int status);

#ifdef __cplusplus
}
#endif

#endif
