// Moving one file onto another.
#pragma once

// Renames the source (trailing blanks cut) to the target, replacing the
// target in one step: when the move fails the target is still there.
// Returns 0, or -1 when the file could not be moved.
int mrmove(const char* source, int sourcelen, const char* target, int targetlen);
