// Lock files: mutual exclusion between processes on shared workzone files.
//
// A lock is an ordinary file created exclusively that holds the owner's
// process id as "%lu" text followed by one NUL byte. A waiter polls every
// 200 ms; a lock whose modification time has not changed for 10 seconds is
// stale and is removed. Holders never touch the lock they hold; its
// modification time (whole seconds) identifies it for the holder.
//
// Process id, sleep and clock go through the platform seam.
#pragma once

#include <cstdint>

// Progress callback of the waits: (user value, lock or file name, elapsed
// seconds); a nonzero result stops the wait. After every wait it is called
// once more with the negated final status.
using lock_callback = int (*)(void* user, const char* name, int elapsed);

// Status values of lock_acquire.
constexpr int LOCK_TAKEN = 0;
constexpr int LOCK_TAKEN_STALE = 1;
constexpr int LOCK_FAILED = 2;
constexpr int LOCK_STOPPED = 3;

// >= 0: the lock is ours (created now, or it already held our id);
// -1: held by another process or unreadable; -2: cannot be created (also
// when the id cannot be written whole: the file is then removed again).
int lock_create(const char* name);

// The lock file's modification time when it holds process id pid, else 0.
std::int64_t lock_verify(const char* name, unsigned long pid);

// Takes the lock, waiting as needed. Status LOCK_TAKEN, LOCK_TAKEN_STALE,
// LOCK_FAILED or LOCK_STOPPED. Returns the lock's modification time (after
// a failure, the last one seen of the foreign lock).
std::int64_t lock_acquire(const char* name, int* status);

// Removes the lock when it still holds our own process id: status 1
// removed, 2 not removed. Returns the status.
int lock_release(const char* name, int* status);

// 1 when the lock present is the one taken at time t (a nonzero t and a
// modification time less than 6 seconds after it), else 0.
int lock_still_mine(const char* name, std::int64_t t);

// Waits until the file is gone, removing it after timeout seconds (negative:
// 10). Status 0 gone, 1 removed after the time-out, 2 not removable, 3
// stopped by the callback. Returns the status.
int wait_gone(const char* name, int* status, int timeout);

// Install (or, with a null function, remove) the callbacks of the waits.
void lock_set_callback(lock_callback fn, void* user);
void waitgone_set_callback(lock_callback fn, void* user);

// Nonzero switches the diagnostics (on standard output) on; returns the
// previous setting.
int lock_verbose(int flag);
