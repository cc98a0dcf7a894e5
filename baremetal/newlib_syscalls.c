// The system calls newlib's C library makes, on a bare-metal image: standard output and error
// go to the host's console through semihosting, exit ends the run with its status, and the
// heap (only the printing programs use one, for stdio's buffers) grows from the end of the
// static data towards the stack.
#include <errno.h>
#include <stddef.h>
#include <sys/stat.h>

#include "semihosting.h"

// Laid out by sections.ld: the heap may use the RAM between them.
extern char __heap_start[], __heap_limit[];

// The console handles, opened on first use.
static int console_handles[3] = {-1, -1, -1};

int _write(int fd, const char *data, int length)
{
    if (fd != 1 && fd != 2) {
        errno = EBADF;
        return -1;
    }
    if (console_handles[fd] < 0)
        console_handles[fd] = SemihostingOpenConsole(fd == 2);
    const int not_written = SemihostingWrite(console_handles[fd], data, length);
    if (not_written == length && length > 0) {
        errno = EIO;
        return -1;
    }
    return length - not_written;
}

int _read(int fd, char *data, int length)
{
    (void)fd, (void)data, (void)length;
    return 0;
}

int _close(int fd)
{
    (void)fd;
    return 0;
}

int _lseek(int fd, int offset, int whence)
{
    (void)fd, (void)offset, (void)whence;
    errno = ESPIPE;
    return -1;
}

// The three standard streams are a console, so stdio buffers output by the line.
int _fstat(int fd, struct stat *status)
{
    (void)fd;
    status->st_mode = S_IFCHR;
    return 0;
}

int _isatty(int fd)
{
    return fd >= 0 && fd <= 2;
}

void *_sbrk(ptrdiff_t increment)
{
    static char *heap_end = __heap_start;
    if (increment > __heap_limit - heap_end) {
        errno = ENOMEM;
        return (void *)-1;
    }
    char *block = heap_end;
    heap_end += increment;
    return block;
}

void _exit(int status)
{
    SemihostingExit(status);
}

int _getpid(void)
{
    return 1;
}

// abort raises SIGABRT; with no handlers, every signal ends the run as a crash would.
int _kill(int pid, int signal)
{
    (void)pid;
    SemihostingExit(128 + signal);
}
