// Reading the MQTT password from its own file, which must be a regular file that only its
// owner can read. The password is never logged: errors name the file and the fault only.
#ifndef DAEMON_SECRET_FILE_H
#define DAEMON_SECRET_FILE_H

#include <cstddef>

constexpr std::size_t kMaxSecretBytes = 256;

// Reads the first line of path (without its line end) into secret (kMaxSecretBytes). On
// failure returns false and writes into error (error_size) why, for example that the file is
// readable by its group or by others.
bool ReadSecretFile(const char *path, char *secret, char *error, std::size_t error_size);

// Overwrites size bytes of a secret in memory once it has been handed on.
void ForgetSecret(char *secret, std::size_t size);

#endif
