// The view window of a tool path: lines 10 and 11 of its view file
// outil<N>.mul (after the flag line and the two transforms of the frame
// part), two reals each, scaled by the workzone's length factor.
#pragma once

// Reads w1, w2 from line 10 and w3, w4 from line 11 of the view file of
// tool path n and multiplies them by the length factor. A file that cannot
// be opened leaves the four values unchanged; when a read fails (end of file
// included) the values read so far are kept and none is scaled.
void limul(const int* n, float* w1, float* w2, float* w3, float* w4);
