// The start of a bare-metal image: the vector table, and the reset handler that sets up RAM,
// runs the static constructors and main, and ends the run with main's status.
#include <stdlib.h>

#include "semihosting.h"

// Laid out by sections.ld.
extern unsigned int __data_load[], __data_start[], __data_end[];
extern unsigned int __bss_start[], __bss_end[];
extern unsigned int __stack_top[];
extern void (*__init_array_start[])(void);
extern void (*__init_array_end[])(void);

int main(int argc, char **argv);

void ResetHandler(void)
{
#if defined(__ARM_FP)
    // Full access to the floating-point unit (coprocessors 10 and 11) before any FP instruction.
    volatile unsigned int *const cpacr = (volatile unsigned int *)0xE000ED88;
    *cpacr |= 0xFu << 20;
    __asm__ volatile("dsb\n\tisb" ::: "memory");
#endif
    for (unsigned int *from = __data_load, *to = __data_start; to < __data_end;)
        *to++ = *from++;
    for (unsigned int *to = __bss_start; to < __bss_end;)
        *to++ = 0;
    for (void (**constructor)(void) = __init_array_start; constructor < __init_array_end;)
        (*constructor++)();
    exit(main(0, 0));
}

// Any fault or unexpected interrupt ends the run with a failure, so that a test cannot hang.
static void UnexpectedException(void)
{
    static const char message[] = "bare-metal image: unexpected exception or fault\n";
    SemihostingWrite(SemihostingOpenConsole(1), message, sizeof message - 1);
    SemihostingExit(134);
}

// The initial stack pointer, then reset, NMI, hard fault and the other system exceptions of
// the M profile; no interrupt is ever enabled.
__attribute__((section(".vectors"), used)) static void *const vector_table[16] = {
    __stack_top,
    ResetHandler,
    UnexpectedException,
    UnexpectedException,
    UnexpectedException,
    UnexpectedException,
    UnexpectedException,
    0,
    0,
    0,
    0,
    UnexpectedException,
    UnexpectedException,
    0,
    UnexpectedException,
    UnexpectedException,
};

// exit runs the C library's finalisation, which ends with this hook; there is nothing to do.
void _fini(void) {}
