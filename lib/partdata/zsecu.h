// The safety height of a tool path: numbered record 41 of its journal
// outil<n>.inf, or the legacy file outil<N>.zma, whose value is then copied
// into both.
#pragma once

// Journal record holding the safety height ("<Z>   outil.zma").
constexpr int ZSEC_RECORD = 41;

// Safety Z of tool path n (a sub-numbered tool path n + 10000 m uses its
// main number). found = 1 when it came from record 41, or from the .zma
// file and record 41 could then be written; 0 with zsec unchanged when
// neither exists. unit is the record unit used for the .zma file.
void lizsec(const int* unit, const int* n, float* zsec, int* found);

// Writes z into outil<N>.zma and into record 41 of the journal of tool path
// n (rewriting the record when there is one). found = 1 when the journal
// write succeeded. Returns 0, or the status of the .zma write when that
// file could not be written (the journal record is written all the same).
int ecrzma(const int* n, const float* z, int* found);
