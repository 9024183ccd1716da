// By-reference forms of the frame routines (reperes.h) for the numerical
// modules: every argument by address, the status last, names as
// blank-padded fields with a length.
#pragma once

// Loads a frame. Frame 1 is never reloaded (returns at once, status
// untouched); frame 0 takes the first of frames 4 to 8 that is not defined
// and returns its number in frame (status -1 when none is free). The name is
// used without its trailing blanks and control characters.
void rep_load_f(int* frame, const char* name, int namelen, int* status);
void rep_load_scaled_f(int* frame, const float* factor, const char* name, int namelen,
                       int* status);

void rep_get_to_calc_f(const int* frame, float* m, int* status);
void rep_get_from_calc_f(const int* frame, float* m, int* status);

// Copy in to out (in may be out), then transform out in place.
void rep_to_calc_f(const int* frame, const float* in, float* out, int* status);
void rep_from_calc_f(const int* frame, const float* in, float* out, int* status);
void rep_vec_to_calc_f(const int* frame, const float* in, float* out, int* status);
void rep_vec_from_calc_f(const int* frame, const float* in, float* out, int* status);
// count entries of three floats; a count outside 0 to 32767 copies nothing
// and gives status -1.
void rep_pts_to_calc_f(const int* frame, const int* count, const float* in, float* out,
                       int* status);
void rep_pts_from_calc_f(const int* frame, const int* count, const float* in, float* out,
                         int* status);
void rep_vecs_to_calc_f(const int* frame, const int* count, const float* in, float* out,
                        int* status);
void rep_vecs_from_calc_f(const int* frame, const int* count, const float* in, float* out,
                          int* status);
