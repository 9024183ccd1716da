// Checks on roughing-engine contours for tests.

#include "tests/support/contourcheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace tvrtest {

// Reads contours through their count and item accessors and turns them into plain values or gtest
// expectations. The two string checks scan the curves in order and stop at the first mismatch, so
// a test can compare the result with "" and have the reason printed when it fails. The contour is
// taken by const reference throughout, and no state is kept between calls.
std::vector<std::vector<Xy>> curve_points(const Contour& ct) {
  std::vector<std::vector<Xy>> out;
  for (int i = 0; i < ct.count(); ++i) {
    std::vector<Xy> pts;
    const Curve& cv = ct.item(i);
    for (int j = 0; j < cv.count(); ++j) pts.push_back({cv.item(j).x(), cv.item(j).y()});
    out.push_back(pts);
  }
  return out;
}

std::vector<int> curve_statuses(const Contour& ct) {
  std::vector<int> out;
  for (int i = 0; i < ct.count(); ++i) out.push_back(ct.item(i).status());
  return out;
}

std::string continuity_gap(const Contour& ct, float tol) {
  for (int i = 1; i < ct.count(); ++i) {
    const Curve& a = ct.item(i - 1);
    const Curve& b = ct.item(i);
    // A curve without points has no ends, so both pairs that contain it are skipped: with curves
    // A, empty, C, the end of A is not compared with the start of C.
    if (a.count() == 0 || b.count() == 0) continue;
    const PointNode& e = a.item(a.count() - 1);
    const PointNode& s = b.item(0);
    if (std::fabs(e.x() - s.x()) > tol || std::fabs(e.y() - s.y()) > tol) {
      std::ostringstream os;
      os << "curve " << i - 1 << " ends at (" << e.x() << ", " << e.y() << "), curve " << i
         << " begins at (" << s.x() << ", " << s.y() << ")";
      return os.str();
    }
  }
  return "";
}

std::string segments_differ(const Contour& ct, const std::vector<std::vector<float>>& ends,
                            float tol) {
  std::ostringstream os;
  // The counts must agree before the loop, which indexes ends by curve number.
  if (static_cast<size_t>(ct.count()) != ends.size()) {
    os << ct.count() << " curves, expected " << ends.size();
    return os.str();
  }
  for (int i = 0; i < ct.count(); ++i) {
    const Curve& cv = ct.item(i);
    const std::vector<float>& e = ends[static_cast<size_t>(i)];
    if (cv.count() != 2) {
      os << "curve " << i << " has " << cv.count() << " points";
      return os.str();
    }
    // Each row of ends must hold four values in this same order: start x, start y, end x, end y.
    const float got[4] = {cv.item(0).x(), cv.item(0).y(), cv.item(1).x(), cv.item(1).y()};
    for (int j = 0; j < 4; ++j) {
      if (std::fabs(got[j] - e[static_cast<size_t>(j)]) > tol) {
        os << "curve " << i << ": (" << got[0] << ", " << got[1] << ") - (" << got[2] << ", "
           << got[3] << "), expected (" << e[0] << ", " << e[1] << ") - (" << e[2] << ", " << e[3]
           << ")";
        return os.str();
      }
    }
  }
  return "";
}

Xy first_of(const Contour& ct) {
  // The origin stands for "no point" here, so a test that expects (0, 0) must check the counts as
  // well.
  if (ct.count() == 0 || ct.item(0).count() == 0) return {0, 0};
  return {ct.item(0).item(0).x(), ct.item(0).item(0).y()};
}

Xy last_of(const Contour& ct) {
  if (ct.count() == 0) return {0, 0};
  const Curve& cv = ct.item(ct.count() - 1);
  if (cv.count() == 0) return {0, 0};
  return {cv.item(cv.count() - 1).x(), cv.item(cv.count() - 1).y()};
}

void expect_curve(const Curve& cv, const std::vector<std::pair<float, float>>& want, int status,
                  const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(cv.status(), status);
  // A fatal failure returns from this function, which keeps the loop from indexing past the end of
  // want; the calling test goes on.
  ASSERT_EQ(cv.count(), static_cast<int>(want.size()));
  for (int i = 0; i < cv.count(); ++i) {
    EXPECT_NEAR(cv.item(i).x(), want[static_cast<size_t>(i)].first, 2e-4) << "point " << i;
    EXPECT_NEAR(cv.item(i).y(), want[static_cast<size_t>(i)].second, 2e-4) << "point " << i;
  }
}

}  // namespace tvrtest
