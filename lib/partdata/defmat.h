// Axis words and rotation matrix files.
//
// An axis word's first two characters name an axis and a direction: "Z+",
// "+Z", "Z " and "Z-", "-Z", likewise for Y and X, letters in either case.
// Texts are blank-padded fields with their length; numbers by pointer.
#pragma once

// Record unit on which ecrmat writes its matrix file.
constexpr int DEFMAT_UNIT = 99;

// The rotation angles (degrees) that turn the Z axis onto the direction an
// axis word names. An unknown word prints the list-directed console line
// " convrt: str pas connue "<word>"" and gives (0, 0, 0).
void convrt(const char* word, int len, float* a1, float* a2, float* a3);

// Writes the matrix file of a rotation: given by the axis word when its
// first character is not a blank, else by the three angles (degrees). The
// list-directed file holds 0 alone without rotation, else 1, the three rows
// of the direct matrix Rx(a1) Ry(a2) Rz(a3) and the three rows of its
// inverse Rz(-a3) Ry(-a2) Rx(-a1) (row-vector form). The name is resolved
// first; a file that cannot be written stops the program with the
// library's fatal-error message.
void ecrmat(const char* word, int wordlen, const float* a1, const float* a2, const float* a3,
            const char* name, int namelen);
