// Reading and writing the one-number files of sysfs (and of plain files that stand in for it).
#ifndef FUZZYFAND_SYSFS_IO_H
#define FUZZYFAND_SYSFS_IO_H

#include <cstddef>
#include <sys/types.h>

// Room for a reason why a read or a write failed.
constexpr std::size_t kWhySize = 256;

// Reads the number a file holds (surrounding white space allowed). On failure returns false
// with the reason: the file is missing, cannot be read, or does not hold a number.
bool ReadNumberFile(const char *path, double *value, char *why);

// A file read every cycle through a descriptor kept open: one pread from offset 0 gives the
// fresh value. Off sysfs a stat of the path tells a file replaced (renamed over) or gone, which
// is then opened again or fails; on sysfs a device that went away fails the pread itself.
struct KeptFile {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    bool on_sysfs = false;
    bool missing = false; // the last read found no file at the path
};

// Reads the number of the file at path through kept, opening it (as a regular file only) when
// it is not open or was replaced; on failure the reason, with kept->missing when it is gone.
bool ReadKeptNumber(const char *path, KeptFile *kept, double *value, char *why);

// Closes the kept descriptor, if any, so that the next read opens the file again.
void CloseKeptFile(KeptFile *kept);

// Writes a whole number and a newline. The file must exist and be a regular file reached without
// a symbolic link at its last step, so that a write never lands anywhere but on an attribute.
bool WriteNumberFile(const char *path, int value, char *why);

// Reads a file's first line without its newline into text (size bytes); false if unreadable.
bool ReadLineFile(const char *path, char *text, std::size_t size);

#endif
