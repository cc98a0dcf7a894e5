// Reading a secret (the MQTT password, the metrics' bearer token) from its own file, which must
// be a regular file that only its owner can read. The secret is never logged: errors name the
// file and the fault only.
#ifndef DAEMON_SECRET_FILE_H
#define DAEMON_SECRET_FILE_H

#include <cstddef>

constexpr std::size_t kMaxSecretBytes = 256;

// Reads the first line of path (without its line end) into secret (kMaxSecretBytes). On
// failure returns false and writes into error (error_size) why, for example that the file is
// readable by its group or by others.
bool ReadSecretFile(const char *path, char *secret, char *error, std::size_t error_size);

// Whether two secrets are equal, in a time that depends on the lengths only, not on where
// they differ, so that a guess cannot be told how close it came.
bool SecretsEqual(const char *given, std::size_t given_length, const char *secret,
                  std::size_t secret_length);

// Overwrites size bytes of a secret in memory once it has been handed on (explicit_bzero,
// which the compiler may not drop as a store that is never read).
void ForgetSecret(char *secret, std::size_t size);

#endif
