// One daemon per room on a host: a lock on <state_dir>/room-<device_id>.lock, which the running
// daemon holds and which holds its pid, so that a second daemon, or --remove-discovery, of the
// same room is refused with the pid that runs it. flock ends with the process, so a daemon
// that was killed leaves no stale lock behind.
#ifndef DAEMON_ROOM_LOCK_H
#define DAEMON_ROOM_LOCK_H

#include <string>

// Takes the room's lock, creating state_dir and the file as needed; its descriptor in *fd.
// False with the reason (another process and its pid, or the system's error) in *error.
bool TakeRoomLock(const std::string &state_dir, const std::string &device_id, int *fd,
                  std::string *error);

// Gives the lock back; fd -1 does nothing.
void ReleaseRoomLock(int *fd);

#endif
