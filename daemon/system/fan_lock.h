// One process per fan: the daemon, --calibrate and --restore hold an exclusive lock on the
// fan's pwmN attribute itself, so that two of them never drive one fan, whatever state_dir
// each one uses.
#ifndef FUZZYFAND_FAN_LOCK_H
#define FUZZYFAND_FAN_LOCK_H

#include <string>

// Locks the fan whose pwmN attribute is pwm_path; returns the lock's descriptor, or -1 with a
// message naming the process that holds it.
int LockFan(const std::string &pwm_path, std::string *error);

// Gives the lock up (fd -1 is ignored); the end of the process gives it up as well.
void UnlockFan(int fd);

#endif
