/*
 * Moves 3-D points between separate reals, float triples and arrays of packed triples. Indexed
 * access goes through pt_at, which runs pt_check before it forms the address, so a wrong index
 * ends the run before the array is touched. The routines on bare pointers check nothing and rely
 * on the caller for three valid reals.
 */
#include "numeric/point.h"

#include <cstring>

#include "foundation/errfuns.h"
#include "numeric/trterror.h"

namespace {

const char sccs_id[] = "@(#)point\t1.1 12/26/26 TALVOR";

}  // namespace

void pt_check(std::span<const float> a, int i, const char* routine) {
  // An incomplete last triple gives no room: 8 reals hold 2 points, so index 3 is refused.
  const int room = pt_room(a);
  const int rlen = static_cast<int>(std::strlen(routine));
  // Tested here because tabchk is given just the upper limit.
  if (i < 1) {
    static const char msg[] = "Table points overflow, index=% < min=1";
    errfa1(routine, rlen, msg, static_cast<int>(sizeof msg - 1), &i);
  }
  static const char table[] = "points";
  tabchk(routine, rlen, table, static_cast<int>(sizeof table - 1), &room, &i);
}

float* pt_at(std::span<float> a, int i, const char* routine) {
  pt_check(a, i, routine);
  // Point 3 starts at offset 3 * (3 - 1) = 6.
  return a.data() + 3 * (static_cast<size_t>(i) - 1);
}

const float* pt_at(std::span<const float> a, int i, const char* routine) {
  pt_check(a, i, routine);
  return a.data() + 3 * (static_cast<size_t>(i) - 1);
}

void ptset3(float* x, float* y, float* z, const float* a, const float* b, const float* c) {
  set_tvrsccs(sccs_id);
  *x = *a;
  *y = *b;
  *z = *c;
}

void ptget(float* x, float* y, float* z, const float* p) {
  *x = p[0];
  *y = p[1];
  *z = p[2];
}

void ptgeti(float* x, float* y, float* z, std::span<const float> a, const int* i) {
  ptget(x, y, z, pt_at(a, *i, "ptgeti"));
}

void ptcopy(float* dst, const float* src) {
  dst[0] = src[0];
  dst[1] = src[1];
  dst[2] = src[2];
}

void ptset(float* p, const float* x, const float* y, const float* z) {
  p[0] = *x;
  p[1] = *y;
  p[2] = *z;
}

void copypt(float* p, std::span<const float> a, const int* i) { ptcopy(p, pt_at(a, *i, "copypt")); }

void ptcopi(std::span<float> dst, const int* i, std::span<const float> src, const int* j) {
  const float* s = pt_at(src, *j, "ptcopi");
  float tmp[3] = {s[0], s[1], s[2]};  // the two arrays may be one
  ptcopy(pt_at(dst, *i, "ptcopi"), tmp);
}

void ptputv(std::span<float> a, const int* i, const float* x, const float* y, const float* z) {
  ptset(pt_at(a, *i, "ptputv"), x, y, z);
}

void ptput(std::span<float> a, const int* i, const float* p) { ptcopy(pt_at(a, *i, "ptput"), p); }

void ptmid(float* r, const float* a, const float* b) {
  // All three sums are taken before r is written, so r may be the same point as a or b.
  const float x = (a[0] + b[0]) * 0.5f;
  const float y = (a[1] + b[1]) * 0.5f;
  const float z = (a[2] + b[2]) * 0.5f;
  r[0] = x;
  r[1] = y;
  r[2] = z;
}
