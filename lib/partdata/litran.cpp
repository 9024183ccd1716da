// The workzone's rotation table, and points and boxes between frames.

#include "partdata/litran.h"

#include <string_view>

#include "foundation/fichfuns.h"
#include "foundation/forfile.h"
#include "partdata/reperef.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

constexpr int NAME_FIELD = 4096;

// Both matrices come from the workzone file; the inverse is not computed from direct. Until trload
// finds a flag of 1, active stays false and points are copied unchanged.
struct RotationTable {
  bool active = false;
  float direct[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  float inverse[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

RotationTable table;

// Row vector times matrix.
void rotate(const float r[3][3], const float* x, const float* y, const float* z, float* xo,
            float* yo, float* zo) {
  // The inputs are taken before anything is written, so a caller may pass the same variables as
  // input and output.
  const float p1 = *x, p2 = *y, p3 = *z;
  float out[3];
  // Each output sums a column of r, whereas lb_rotate sums rows. With rows (0,1,0), (-1,0,0),
  // (0,0,1) the point (1,0,0) becomes (0,1,0) here, but (0,-1,0) there.
  for (int j = 0; j < 3; ++j) out[j] = p1 * r[0][j] + p2 * r[1][j] + p3 * r[2][j];
  *xo = out[0];
  *yo = out[1];
  *zo = out[2];
}

void copy(const float* x, const float* y, const float* z, float* xo, float* yo, float* zo) {
  const float a = *x, b = *y, c = *z;
  *xo = a;
  *yo = b;
  *zo = c;
}

// A point through one of the by-reference frame transforms; its status is
// not kept (a frame that cannot be used leaves the point as it was).
void through_frame(void (*fn)(const int*, const float*, float*, int*), const float* x,
                   const float* y, const float* z, float* xo, float* yo, float* zo,
                   const int* frame) {
  // The frame transforms want three consecutive floats, while callers pass separate variables.
  const float in[3] = {*x, *y, *z};
  float out[3];
  int st = 0;
  fn(frame, in, out, &st);
  *xo = out[0];
  *yo = out[1];
  *zo = out[2];
}

}  // namespace

void trload() {
  static const char text[] = "$TVRZONE/transfrm.dat";
  char name[NAME_FIELD];
  int st = 0;
  resolve_name_f(text, static_cast<int>(sizeof text - 1), name, NAME_FIELD, &st);

  const int unit = TRANSFRM_UNIT;
  const int mode = 1;
  opensq(&unit, name, NAME_FIELD, &mode, &st);
  if (st != 0) {
    // A file that cannot be opened means no rotation, and also drops one loaded earlier.
    table.active = false;
    return;
  }
  // Numbers that cannot be read end the program (no status is taken).
  int flag = 0;
  recio::read(unit) >> flag;
  table.active = flag == 1;
  if (table.active) {
    // The order is fixed by the file: three rows of direct, then three of inverse, read only when
    // the flag is 1.
    for (auto& row : table.direct) recio::read(unit) >> row[0] >> row[1] >> row[2];
    for (auto& row : table.inverse) recio::read(unit) >> row[0] >> row[1] >> row[2];
  }
  recio::close(unit);
}

void trdir(const float* x, const float* y, const float* z, float* xo, float* yo, float* zo) {
  if (table.active)
    rotate(table.direct, x, y, z, xo, yo, zo);
  else
    copy(x, y, z, xo, yo, zo);
}

void trinv(const float* x, const float* y, const float* z, float* xo, float* yo, float* zo) {
  if (table.active)
    rotate(table.inverse, x, y, z, xo, yo, zo);
  else
    copy(x, y, z, xo, yo, zo);
}

// The matrices stay in memory, but only another trload can make them active again.
void troff() { table.active = false; }

void ptcal(const float* x, const float* y, const float* z, float* xo, float* yo, float* zo,
           const int* frame) {
  through_frame(rep_to_calc_f, x, y, z, xo, yo, zo, frame);
}

void ptrep(const float* x, const float* y, const float* z, float* xo, float* yo, float* zo,
           const int* frame) {
  through_frame(rep_from_calc_f, x, y, z, xo, yo, zo, frame);
}

void boxext(const float* x, const float* y, const float* z, float* box) {
  const float p[3] = {*x, *y, *z};
  // The box is laid out as min, max per axis: X in 0 and 1, Y in 2 and 3, Z in 4 and 5.
  for (int k = 0; k < 3; ++k) {
    if (p[k] < box[2 * k]) box[2 * k] = p[k];
    if (p[k] > box[2 * k + 1]) box[2 * k + 1] = p[k];
  }
}

void boxrep(const float* in, float* out, const int* frame) {
  const float xmin = in[0], xmax = in[1], ymin = in[2], ymax = in[3], zmin = in[4], zmax = in[5];

  // Does the frame tilt the Z axis?
  float a[3], b[3];
  // The images of (0,0,0) and (0,0,10) are compared in X and Y. A shift of 0.002 over that length
  // counts as tilted; a Z axis that is merely reversed does not.
  const float zero = 0.0f, ten = 10.0f;
  ptcal(&zero, &zero, &zero, &a[0], &a[1], &a[2], frame);
  ptcal(&zero, &zero, &ten, &b[0], &b[1], &b[2], frame);
  const float dx = a[0] - b[0], dy = a[1] - b[1];
  const bool tilted = dx > 0.001f || dx < -0.001f || dy > 0.001f || dy < -0.001f;

  // The box starts inverted, so the first corner added sets both bounds of each axis.
  float box[6] = {999999.0f, -999999.0f, 999999.0f, -999999.0f, 999999.0f, -999999.0f};
  auto add = [&](float x, float y, float z) {
    float p[3];
    ptcal(&x, &y, &z, &p[0], &p[1], &p[2], frame);
    boxext(&p[0], &p[1], &p[2], box);
  };
  add(xmin, ymin, zmin);
  add(xmax, ymin, zmin);
  add(xmax, ymax, zmin);
  add(xmin, ymax, zmin);
  // When Z is not tilted, the upper corners repeat the X and Y of the lower ones, so for a rigid
  // frame this single one supplies the other Z bound. A tilted frame needs all eight.
  add(xmin, ymin, zmax);
  if (tilted) {
    add(xmax, ymin, zmax);
    add(xmax, ymax, zmax);
    add(xmin, ymax, zmax);
  }
  for (int k = 0; k < 6; ++k) out[k] = box[k];
}
