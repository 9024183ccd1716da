// Coordinate frames: a process-wide table of eight frames, loaded from frame
// files and combined with the calculation frame (CALCUL, frame 3) so that
// points and vectors go into and out of it with one matrix product.
//
// Frame 1 "CAD" is the base frame, frame 2 "MACHINE" comes from the
// workzone's axis-system file (identity when it is missing), frame 3 is the
// calculation frame; frames 4 to 8 are free for users.
//
// Matrices are those of geometry.h. Points whose X is above 90000 (single
// point or vector) or at least 90000 (array entry) are markers and are never
// transformed.
#pragma once

#include <string>

constexpr int REP_COUNT = 8;
constexpr int REP_CAD = 1;
constexpr int REP_MACHINE = 2;
constexpr int REP_CALCUL = 3;
constexpr int REP_FIRST_USER = 4;
// Largest count of the array forms.
constexpr int REP_MAX_POINTS = 32767;
// Marker bounds of X.
constexpr float REP_MARKER_X = 90000.0f;

// Flag bits of a frame.
constexpr int REP_DEFINED = 1;
constexpr int REP_LOADED = 2;        // its matrices are valid
constexpr int REP_IDENTITY = 4;      // its direct matrix is the identity
constexpr int REP_CALC_IDENTITY = 8; // its to-calculation matrix is the identity

struct Repere {
  std::string name;
  int flags = 0;
  float direct[16] = {};     // frame to CAD
  float inverse[16] = {};    // CAD to frame
  float to_calc[16] = {};    // frame to CALCUL
  float from_calc[16] = {};  // CALCUL to frame
};

// Results: 0 success, -1 failure. Frame numbers 1 to 8.

// Loads frame n: "CAD" or "CAO" make it the identity, "MACHINE" reads the
// workzone's axis-system file (identity when missing), any other name is a
// frame file. Then computes its calculation matrices.
int rep_load(int frame, const char* name);
// As rep_load, then scales the frame's coordinates by factor (a point given
// in the frame is divided by it before its direct transform). A factor of 0
// or one that is not finite is refused.
int rep_load_scaled(int frame, double factor, const char* name);
// Sets the frame's matrices (16 direct reals, then 16 inverse).
int rep_set(int frame, const float* matrices);

// Copies the to- or from-calculation matrix; the identity and -1 when the
// frame or CALCUL is not loaded; -1 with m untouched for a bad frame number.
int rep_get_to_calc(int frame, float* m);
int rep_get_from_calc(int frame, float* m);

// In place; -1 and nothing changed when the frame or CALCUL is not loaded.
int rep_to_calc(int frame, float* point);
int rep_from_calc(int frame, float* point);
int rep_vec_to_calc(int frame, float* vec);
int rep_vec_from_calc(int frame, float* vec);
// count entries of three floats, 0 to REP_MAX_POINTS (else -1).
int rep_pts_to_calc(int frame, int count, float* points);
int rep_pts_from_calc(int frame, int count, float* points);
int rep_vecs_to_calc(int frame, int count, float* vecs);
int rep_vecs_from_calc(int frame, int count, float* vecs);

// Internal steps, offered for the by-reference module and tests.
// Reads a frame file (9-line layout, or the older 7-line layout without
// translation) into frame n's matrices and flags.
int rep_read4(const char* file, int frame);
int rep_read3(const char* file, int frame);
int rep_combine(int frame);

// Read-only view of an entry (NULL for a bad number).
const Repere* rep_entry(int frame);

// Puts the table back to its initial contents (for tests).
void reperes_reset();
