// The relinker: re-orders and re-links the contours of a 3-D contour tool
// path and rewrites the tool path file outil<N>.res of the current tool
// parameter set in its place.
#pragma once

// Point table and contour table limits.
constexpr int RL_MAX_POINTS = 50000;
constexpr int RL_MAX_CONTOURS = 6000;

// One run of the program (it has no arguments). Returns 0 on every path;
// the limit stop ends the process (exit code 0).
int relinker_run();
