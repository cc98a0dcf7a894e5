// Loaded into thinkfan by the side-by-side bench: under the prefix FAKE_SYSFS_ROOT an open with
// O_TRUNC truncates only when the file is then written, as on sysfs, where opening an attribute
// to check it can be written leaves its value alone.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define MAX_FDS 1024

static char pending[MAX_FDS]; // the descriptor was opened with O_TRUNC, not written yet

// Whether path lies under the fake tree.
static int UnderRoot(const char *path)
{
    const char *root = getenv("FAKE_SYSFS_ROOT");
    return root && *root && strncmp(path, root, strlen(root)) == 0;
}

int openat(int dir, const char *path, int flags, ...)
{
    static int (*real)(int, const char *, int, ...);
    if (!real)
        real = (int (*)(int, const char *, int, ...))dlsym(RTLD_NEXT, "openat");
    va_list args;
    va_start(args, flags);
    mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
    va_end(args);
    int deferred = (flags & O_TRUNC) && UnderRoot(path);
    int fd = real(dir, path, deferred ? flags & ~O_TRUNC : flags, mode);
    if (fd >= 0 && fd < MAX_FDS)
        pending[fd] = (char)deferred;
    return fd;
}

int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return openat(AT_FDCWD, path, flags, mode);
}

int open64(const char *path, int flags, ...) __attribute__((alias("open")));

// libstdc++'s file streams open through fopen: "w" under the tree becomes "r+", truncated at
// the first write.
FILE *fopen64(const char *path, const char *mode)
{
    static FILE *(*real)(const char *, const char *);
    if (!real)
        real = (FILE * (*)(const char *, const char *)) dlsym(RTLD_NEXT, "fopen64");
    int deferred = mode[0] == 'w' && UnderRoot(path);
    FILE *file = real(path, deferred ? "r+" : mode);
    if (file && fileno(file) < MAX_FDS)
        pending[fileno(file)] = (char)deferred;
    return file;
}

FILE *fopen(const char *path, const char *mode) __attribute__((alias("fopen64")));

ssize_t write(int fd, const void *data, size_t size)
{
    static ssize_t (*real)(int, const void *, size_t);
    if (!real)
        real = (ssize_t(*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
    if (fd >= 0 && fd < MAX_FDS && pending[fd]) {
        pending[fd] = 0;
        if (ftruncate(fd, 0) != 0)
            return -1;
    }
    return real(fd, data, size);
}
