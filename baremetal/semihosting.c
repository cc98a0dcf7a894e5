// ARM semihosting on M-profile cores: a request is the breakpoint 0xAB with its number in r0
// and a pointer to its arguments in r1; the host answers in r0.
#include "semihosting.h"

enum {
    SYS_OPEN = 0x01,
    SYS_WRITE = 0x05,
    SYS_EXIT = 0x18,
    SYS_EXIT_EXTENDED = 0x20,
};

// The reason SYS_EXIT gives for a program that ended by itself rather than by a fault.
#define ADP_STOPPED_APPLICATION_EXIT 0x20026

static int Request(int number, void *arguments)
{
    register int r0 __asm__("r0") = number;
    register void *r1 __asm__("r1") = arguments;
    __asm__ volatile("bkpt 0xab" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
}

int SemihostingOpenConsole(int for_errors)
{
    // ":tt" is the console; opened for writing it is standard output, for appending standard
    // error.
    static char console[] = ":tt";
    const int write_mode = 4, append_mode = 8;
    int arguments[3] = {(int)console, for_errors ? append_mode : write_mode, 3};
    return Request(SYS_OPEN, arguments);
}

int SemihostingWrite(int handle, const void *data, int length)
{
    int arguments[3] = {handle, (int)data, length};
    return Request(SYS_WRITE, arguments);
}

void SemihostingExit(int status)
{
    // SYS_EXIT on 32-bit cores tells only success or failure; the extended form, which QEMU
    // and current debuggers know, carries the status itself.
    int arguments[2] = {ADP_STOPPED_APPLICATION_EXIT, status};
    Request(SYS_EXIT_EXTENDED, arguments);
    Request(SYS_EXIT, (void *)(status == 0 ? ADP_STOPPED_APPLICATION_EXIT : 0));
    for (;;)
        ;
}
