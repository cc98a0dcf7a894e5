// Reading and writing the one-number files of sysfs (and of plain files that stand in for it).
#ifndef FUZZYFAND_SYSFS_IO_H
#define FUZZYFAND_SYSFS_IO_H

#include <cstddef>

// Room for a reason why a read or a write failed.
constexpr std::size_t kWhySize = 256;

// Reads the number a file holds (surrounding white space allowed). On failure returns false
// with the reason: the file is missing, cannot be read, or does not hold a number.
bool ReadNumberFile(const char *path, double *value, char *why);

// Writes a whole number and a newline. The file must exist and be a regular file reached without
// a symbolic link at its last step, so that a write never lands anywhere but on an attribute.
bool WriteNumberFile(const char *path, int value, char *why);

// Reads a file's first line without its newline into text (size bytes); false if unreadable.
bool ReadLineFile(const char *path, char *text, std::size_t size);

#endif
