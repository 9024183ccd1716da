// Ramp entry along a closed contour.

#include "contour/mathf.h"

#include <cmath>
#include <cstring>

#include "contour/maths.h"
#include "foundation/fichfuns.h"
#include "recio/recio.h"

namespace {

// Working ramp: point 1 is the entry point, point k the top (one more slot
// than RAMP_MAX for a top point added above the last point reached).
float g_rx[RAMP_MAX + 2];
float g_ry[RAMP_MAX + 2];
float g_rz[RAMP_MAX + 2];

constexpr float kDegToRad = 0.01745f;
constexpr float kMaxAngle = 89.0f * kDegToRad;

float plane_dist(float x1, float y1, float x2, float y2) {
  float d = 0;
  pdist(x1, y1, 0.0f, x2, y2, 0.0f, d);
  return d;
}

}  // namespace

void ramp_entry(const int* dir, const float* angle, const int* count, std::span<const float> X,
                std::span<const float> Y, const int* first, const int* last, const float* x,
                const float* y, const float* ztop, const float* zentry) {
  const int d1 = *dir == 1 ? 1 : -1;
  int lo = *first;
  int hi = *last;
  if (lo < 1) lo = 1;
  const int room = static_cast<int>(std::min<std::size_t>(X.size(), Y.size()));
  if (hi > *count) hi = *count;
  if (hi > room) hi = room;
  if (hi < lo) hi = lo;
  auto px = [&](int i) { return X[static_cast<std::size_t>(i - 1)]; };
  auto py = [&](int i) { return Y[static_cast<std::size_t>(i - 1)]; };
  const float ex = *x;
  const float ey = *y;

  float a = *angle;
  if (!(a > 0.05f)) a = 0.05f;
  if (a >= 89.0f) a = 89.0f;
  a *= kDegToRad;

  // Entry index.
  int j = lo;
  float best = 10000000.0f;
  for (int i = lo; i < hi; ++i) {
    const float xa = px(i), ya = py(i), xb = px(i + 1), yb = py(i + 1);
    if (ex >= std::min(xa, xb) - 0.01f && ex <= std::max(xa, xb) + 0.01f &&
        ey >= std::min(ya, yb) - 0.01f && ey <= std::max(ya, yb) + 0.01f) {
      int flag = 0;
      float fx = 0, fy = 0, fz = 0;
      projsg(flag, ex, ey, 0.0f, xa, ya, 0.0f, xb, yb, 0.0f, fx, fy, fz);
      const float dist = flag == 1 ? plane_dist(ex, ey, fx, fy) : plane_dist(ex, ey, xa, ya);
      if (dist < best) best = dist;
      if (dist == best) j = d1 == 1 ? i : i + 1;
    }
    if (xa == ex && ya == ey) break;
  }
  if (j == hi && d1 == 1) j = lo;

  // Walk backwards along the contour, lap after lap, until the top height.
  const float top = *ztop;
  int k = 1;
  for (;;) {
    k = 1;
    g_rx[0] = ex;
    g_ry[0] = ey;
    g_rz[0] = *zentry;
    float h = std::fabs(*zentry - top);
    const float t = std::tan(a);
    bool restart = false;
    bool done = false;
    while (!done && !restart) {
      float lap = 0;
      // One lap: j towards the lower end, then from the other end back to j.
      const int n1 = d1 == 1 ? j - lo + 1 : hi - j + 1;
      const int n2 = d1 == 1 ? hi - j + 1 : j - lo + 1;
      for (int step = 0; step < n1 + n2 && !done && !restart; ++step) {
        int i;
        if (step < n1) {
          i = j - d1 * step;
        } else {
          i = (d1 == 1 ? hi : lo) - d1 * (step - n1);
        }
        const float qx = px(i), qy = py(i);
        const float d = plane_dist(g_rx[k - 1], g_ry[k - 1], qx, qy);
        lap += d;
        const float dz = t * d;
        ++k;
        if (dz > h) {
          const float r = h / (dz - h);
          float tx = 0, ty = 0;
          ratpt(g_rx[k - 2], g_ry[k - 2], qx, qy, r, tx, ty);
          g_rx[k - 1] = tx;
          g_ry[k - 1] = ty;
          g_rz[k - 1] = top;
          done = true;
        } else {
          g_rx[k - 1] = qx;
          g_ry[k - 1] = qy;
          g_rz[k - 1] = g_rz[k - 2] + dz;
          h -= dz;
          if (k == RAMP_MAX) {
            if (a >= kMaxAngle) {
              done = true;  // the top point goes above the last point reached
            } else {
              recio::write(recio::CONSOLE) << "kb > 5000 !";
              a *= 1.5f;
              if (a > kMaxAngle) a = kMaxAngle;
              restart = true;
            }
          }
        }
      }
      if (!done && !restart && !(lap > 0)) break;  // a lap gains no height
    }
    if (restart) continue;
    if (!done || g_rz[k - 1] != top) {
      // Top point straight above the last point reached.
      g_rx[k] = g_rx[k - 1];
      g_ry[k] = g_ry[k - 1];
      g_rz[k] = top;
      ++k;
    }
    break;
  }

  // The file.
  const int unit = lunfre();
  const int mode = 2;
  int status = 0;
  static const char kName[] = "$TMP/first.tmp";
  openuf(&unit, kName, static_cast<int>(std::strlen(kName)), &mode, &status);
  auto put = [&](float wx, float wy, float wz) {
    recio::write_unf(unit) << wx << wy << wz;
  };
  for (int m = k; m >= 1; --m) put(g_rx[m - 1], g_ry[m - 1], g_rz[m - 1]);
  if (d1 == 1) {
    for (int i = j + 1; i <= hi; ++i) put(px(i), py(i), RAMP_NOT_RAMP);
    for (int i = lo; i <= j; ++i) put(px(i), py(i), RAMP_NOT_RAMP);
  } else {
    for (int i = j - 1; i >= lo; --i) put(px(i), py(i), RAMP_NOT_RAMP);
    for (int i = hi; i >= j; --i) put(px(i), py(i), RAMP_NOT_RAMP);
  }
  put(ex, ey, RAMP_NOT_RAMP);
  recio::close(unit, recio::Disposition::Keep, recio::OnFail::Stop);
}
