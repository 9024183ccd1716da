/*
 * Turns an axis word or three angles in degrees into a rotation and writes it to a list-directed
 * file. The word is first reduced to angles, each angle gives an elementary matrix, and the
 * products of these form the direct matrix and its inverse. Matrices act on row vectors, so the
 * leftmost factor of a product is applied first.
 */
#include "partdata/defmat.h"

#include <cmath>
#include <string>

#include "foundation/fichfuns.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

using Mat3 = float[3][3];

// A cosine or sine this small is taken as 0, so that right angles give
// exact matrices.
float trig(float v) { return std::fabs(v) < 1e-6f ? 0.0f : v; }

// Row i is the image of axis i: at 90 degrees y goes to (0, 0, 1) and z to (0, -1, 0).
void rot_x(float a, Mat3 m) {
  const float c = trig(std::cos(a)), s = trig(std::sin(a));
  const float r[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
}

void rot_y(float a, Mat3 m) {
  const float c = trig(std::cos(a)), s = trig(std::sin(a));
  const float r[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
}

void rot_z(float a, Mat3 m) {
  const float c = trig(std::cos(a)), s = trig(std::sin(a));
  const float r[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
}

// out = a x b.
void mult(const Mat3 a, const Mat3 b, Mat3 out) {
  // The product is built apart because callers pass the same matrix as a and out.
  Mat3 t;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 3; ++k) s += a[i][k] * b[k][j];
      t[i][j] = s;
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = t[i][j];
}

void write_rows(const Mat3 m) {
  for (int i = 0; i < 3; ++i) {
    // A zero is written as zero, whatever the sign the products left on it.
    recio::write(DEFMAT_UNIT) << m[i][0] + 0.0f << m[i][1] + 0.0f << m[i][2] + 0.0f;
  }
}

}  // namespace

void convrt(const char* word, int len, float* a1, float* a2, float* a3) {
  std::string w(word ? word : "", word && len > 0 ? static_cast<size_t>(len) : 0);
  for (char& c : w)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  *a1 = 0.0f;
  *a2 = 0.0f;
  *a3 = 0.0f;
  // Padding lets a one-letter word such as "y" match "Y "; an empty word becomes two blanks and
  // ends as unknown.
  const std::string two = (w + "  ").substr(0, 2);
  if (two == "Z+" || two == "+Z" || two == "Z ") {
  } else if (two == "Z-" || two == "-Z") {
    *a1 = 180.0f;
  } else if (two == "Y+" || two == "+Y" || two == "Y ") {
    *a1 = 90.0f;
  } else if (two == "Y-" || two == "-Y") {
    *a1 = -90.0f;
  } else if (two == "X+" || two == "+X" || two == "X ") {
    *a2 = -90.0f;
  } else if (two == "X-" || two == "-X") {
    *a2 = 90.0f;
  } else {
    recio::write(recio::CONSOLE) << "convrt: str pas connue " << "\"" << w.c_str() << "\"";
  }
}

void ecrmat(const char* word, int wordlen, const float* a1, const float* a2, const float* a3,
            const char* name, int namelen) {
  float b1 = *a1, b2 = *a2, b3 = *a3;
  // A word replaces all three angles, so an unknown one gives zeros and not the caller's angles.
  if (word && wordlen > 0 && word[0] != ' ') convrt(word, wordlen, &b1, &b2, &b3);

  const int unit = DEFMAT_UNIT;
  const int mode = -2;  // written from the start; a failure stops the program
  int status = 0;
  opensq(&unit, name, namelen, &mode, &status);

  // The test is exact: an angle of 360 still writes 1 and both matrices.
  if (b1 == 0.0f && b2 == 0.0f && b3 == 0.0f) {
    recio::write(DEFMAT_UNIT) << 0;
  } else {
    const float k = 0.017453292f;
    Mat3 rx, ry, rz, direct, inverse;
    rot_x(b1 * k, rx);
    rot_y(b2 * k, ry);
    rot_z(b3 * k, rz);
    mult(rx, ry, direct);
    mult(direct, rz, direct);
    // Negated angles multiplied in reverse order undo the rotation without a numerical inversion.
    // For "Y+" (a1 = 90) direct takes y onto z, and inverse takes z back onto y.
    rot_x(-b1 * k, rx);
    rot_y(-b2 * k, ry);
    rot_z(-b3 * k, rz);
    mult(rz, ry, inverse);
    mult(inverse, rx, inverse);
    recio::write(DEFMAT_UNIT) << 1;
    write_rows(direct);
    write_rows(inverse);
  }
  recio::close(DEFMAT_UNIT, recio::Disposition::Keep, recio::OnFail::Stop);
}
