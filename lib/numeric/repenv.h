// Loading a coordinate frame by name: "CAD" and "CAO" (exactly, with case)
// are the CAD frame, "MACHINE" the workzone's machine frame, any other name
// a frame file, resolved first (variables expanded, path lists searched).
//
// Results and statuses: 0 when loaded, -1 when the frame could not be
// loaded, or the resolution's status (WF_NOFILE for a file that does not
// exist, ...) with nothing loaded.
#pragma once

// Direct forms: frame 1 to 8, a NUL-terminated name.
int repenv_load(int frame, const char* name);
// The same with the frame's matrices scaled by the factor.
int repenv_load_scaled(int frame, double factor, const char* name);

// By-reference forms, the name as a blank-padded field:
// - frame 1: returns at once (the CAD frame is never reloaded), status
//   untouched;
// - frame 0: takes the first of frames 4 to 8 that is not defined and
//   stores its number in frame; when all five are defined, stores 9 and
//   status -1 and loads nothing;
// - then the name without trailing blanks and control characters goes to
//   the direct form, whose result is the status.
void repenv_load_f(int* frame, const char* name, int namelen, int* status);
void repenv_load_scaled_f(int* frame, const float* factor, const char* name, int namelen, int* status);
