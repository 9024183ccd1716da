// The workzone's length unit: the length factor (real record EC of zone.inf),
// the installation's unit system (variable TVRUNITS) and the workzone's gap
// (numbered record 31 of zone.inf). The factor and the unit system code are
// computed once per process and then kept.
//
// Every routine takes its arguments by address (the calling form of the
// numerical modules).
#pragma once

// Unit system codes.
constexpr int UNIT_METRIC = 1;
constexpr int UNIT_INCH = 2;

// Millimetres to inches.
constexpr float UNIT_MM_TO_INCH = 0.03937008f;

// The length factor (> 0; 1 when the workzone gives none).
void unifac(float* factor);

// The unit system code (1 metric, 2 inch).
void unicod(int* code);

// Both of the above, computing them on first use: the code is 2 when
// "$TVRUNITS" expands to exactly "inch", else 1; the factor is record EC of
// zone.inf, or 1 when it is missing, unreadable or not greater than 0.
void liunit(int* code, float* factor);

// The unit system's conversion (UNIT_MM_TO_INCH for the inch system, else 1)
// divided by the length factor.
void unicnv(float* value);

// UNIT_MM_TO_INCH when code is 2, else 1.
float uninch(const int* code);

// 2 when code is 2, else 1.
int unityp(const int* code);

// The gap of zone.inf record 31 (read on every call); 0 when there is none.
// A record holding no readable number ends the program through the record
// I/O layer's read error.
void ligap(float* gap);

// Writes the gap into zone.inf record 31 as "(f10.3,a20)" with "   gap",
// rewriting the existing record or appending one.
void ecrgap(const float* gap);

// Forgets the cached code and factor, so that a test can start afresh.
void liunit_reset_for_tests();
