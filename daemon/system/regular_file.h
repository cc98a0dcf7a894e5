// Opening and reading the files the daemon only reads (sysfs attributes, sensor files, the
// configuration, state files) so that no file can block it or cut its contents: only regular
// files are read, never a FIFO, a device or a directory, and every read is bounded.
#ifndef FUZZYFAND_REGULAR_FILE_H
#define FUZZYFAND_REGULAR_FILE_H

#include <cstddef>
#include <string>
#include <sys/types.h>

// Opens path for reading without blocking (a FIFO without a writer would block open for good)
// and checks that it is a regular file, as sysfs attributes are. Returns the descriptor, or -1
// with the reason in why (why_size bytes); errno is then ENOENT when the file is missing.
// flags are added to the open flags, such as O_NOFOLLOW.
int OpenRegularFile(const char *path, int flags, char *why, std::size_t why_size);

// Reads until the end of the file or until size bytes are in, again after a signal; returns
// the count, or -1 with errno.
ssize_t ReadUpTo(int fd, char *buffer, std::size_t size);

// Reads the whole file at fd into text (size bytes, terminated) with its length in *length.
// False with the reason when a read fails or the file holds size - 1 bytes or more, which
// would otherwise be cut.
bool ReadBounded(int fd, const char *path, char *text, std::size_t size, std::size_t *length,
                 char *why, std::size_t why_size);

// As ReadBounded, but from offset 0 with pread, so that a kept descriptor reads the file afresh
// in one call: a regular file's read comes up short only at its end.
bool PreadBounded(int fd, const char *path, char *text, std::size_t size, std::size_t *length,
                  char *why, std::size_t why_size);

// Reads the whole file at fd into text; false with the reason when a read fails or the file
// holds more than limit bytes.
bool ReadAllBounded(int fd, const char *path, std::size_t limit, std::string *text,
                    std::string *error);

#endif
