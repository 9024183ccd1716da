// The geometry lists: cyclic indexing, the cursor rules of each insertion,
// deep copies, the two clearing defaults, curve ends and the debug prints.

#include "zrough/geomlist.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/zroughbuild.h"

namespace {

using tvrtest::segment;

// A contour of n curves whose statuses are 0 .. n-1, so that an element
// tells its place.
Contour numbered(int n) {
  // Current ends on the last curve, because append moves it there; tests that care about the
  // cursor set it themselves first.
  Contour c;
  for (int i = 0; i < n; ++i) {
    Curve cv = segment(static_cast<float>(i), 0, static_cast<float>(i + 1), 0);
    // The status goes on before the append because the list stores a copy: a later change to cv
    // would not reach it.
    cv.set_status(i);
    c.append(cv);
  }
  return c;
}

// The shape is the same each time, so an inserted element is told apart by its status alone.
Curve marked(int s) {
  Curve c = segment(0, 0, 1, 1);
  c.set_status(s);
  return c;
}

// Joins the statuses in list order. It reads through item(), which leaves current where it was, so
// it can stand between a cursor move and the check of current. The result is unambiguous while
// each status is one digit.
std::string statuses(const Contour& c) {
  std::string s;
  for (int i = 0; i < c.count(); ++i) s += std::to_string(c.item(i).status());
  return s;
}

// The index is taken modulo the count and brought back to 0 .. n-1. With n = 5, 2n+1 = 11 gives 1,
// and -n-2 = -7 leaves -2 in C++, which plus 5 gives 3.
TEST(GeomListAt, CyclicIndex) {
  constexpr int n = 5;
  struct Case {
    long long index;
    int place;
  } cases[] = {{0, 0}, {4, 4}, {-1, 4}, {n, 0}, {-n, 0}, {2 * n + 1, 1}, {-n - 2, 3},
               {-3 * n, 0}, {7 * n - 1, 4}};
  for (const Case& c : cases) {
    Contour ct = numbered(n);
    // Current starts on the head, so for places other than 0 the last check shows that at() itself
    // moved it.
    ct.rewind();
    Curve* got = ct.at(c.index);
    ASSERT_NE(got, nullptr) << c.index;
    EXPECT_EQ(got->status(), c.place) << c.index;
    EXPECT_EQ(ct.current(), got) << "current follows at(" << c.index << ")";
  }
}

// With a count of zero there is nothing to reduce the index by, so at() must answer null before
// any modulo. The rule holds for levels, contours and curves alike.
TEST(GeomListAt, EmptyListGivesNull) {
  Contour c;
  EXPECT_EQ(c.at(0), nullptr);
  EXPECT_EQ(c.at(-1), nullptr);
  EXPECT_EQ(c.current(), nullptr);
  Level lv;
  EXPECT_EQ(lv.at(3), nullptr);
  Curve cv;
  EXPECT_EQ(cv.at(0), nullptr);
}

TEST(GeomListCursor, InsertionsMoveOrKeepCurrent) {
  // append: current on the new tail.
  Contour c = numbered(3);
  // Building the contour left current on the tail; moving it to the head makes the check for 7
  // prove that append moves it.
  c.at(0);
  c.append(marked(7));
  EXPECT_EQ(statuses(c), "0127");
  EXPECT_EQ(c.current()->status(), 7);

  // prepend on a non-empty list: current stays on the same element.
  c.at(1);
  // The element of status 1 shifts from index 1 to index 2. A cursor kept as a bare index would
  // now read 0.
  c.prepend(marked(8));
  EXPECT_EQ(statuses(c), "80127");
  EXPECT_EQ(c.current()->status(), 1);

  // prepend on an empty list: the copy becomes current.
  Contour e;
  e.prepend(marked(5));
  ASSERT_NE(e.current(), nullptr);
  EXPECT_EQ(e.current()->status(), 5);

  // insert_after_current: after the current element, which moves to it.
  c.at(2);
  // Index 2 of 80127 holds status 1, so the 9 must land between 1 and 2.
  c.insert_after_current(marked(9));
  EXPECT_EQ(statuses(c), "801927");
  EXPECT_EQ(c.current()->status(), 9);
}

TEST(GeomListCursor, InsertAfterCountsFromTheHead) {
  // An n of 1 means after index 1: 0, 1, 9, 2. Values past the tail are held to the tail, and
  // negative ones to the head, so -3 gives the same order as 0.
  struct Case {
    int n;
    const char* order;
  } cases[] = {{0, "0912"}, {1, "0192"}, {2, "0129"}, {10, "0129"}, {-3, "0912"}};
  for (const Case& k : cases) {
    Contour c = numbered(3);
    // With current on the tail, an insertion counted from current would give 0129 in each case,
    // and the rows for 0, 1 and -3 would fail.
    c.at(-1);
    c.insert_after(marked(9), k.n);
    EXPECT_EQ(statuses(c), k.order) << k.n;
    EXPECT_EQ(c.current()->status(), 9) << k.n;
  }
  Contour empty;
  // There is no element to count to, so the copy becomes the whole list whatever n is.
  empty.insert_after(marked(9), 4);
  EXPECT_EQ(statuses(empty), "9");
}

// Unlike at(), forward and back do not wrap. They return 1 when they moved and 0 when they were
// already at the end.
TEST(GeomListCursor, WalksStopAtTheEnds) {
  Contour c = numbered(3);
  c.rewind();
  EXPECT_EQ(c.at_start(), 1);
  EXPECT_EQ(c.back(), 0);
  EXPECT_EQ(c.forward(), 1);
  EXPECT_EQ(c.at_start(), 0);
  EXPECT_EQ(c.at_end(), 0);
  EXPECT_EQ(c.forward(), 1);
  EXPECT_EQ(c.at_end(), 1);
  // A refused step must leave current on the tail, neither null nor back on the head; the
  // following back() then reaches status 1.
  EXPECT_EQ(c.forward(), 0);
  EXPECT_EQ(c.current()->status(), 2);
  EXPECT_EQ(c.back(), 1);
  EXPECT_EQ(c.current()->status(), 1);

  Contour e;
  EXPECT_EQ(e.forward(), 0);
  EXPECT_EQ(e.back(), 0);
  // An empty list is at both ends at once, so a walk that runs until at_end stops immediately.
  EXPECT_EQ(e.at_end(), 1);
  EXPECT_EQ(e.at_start(), 1);
  EXPECT_EQ(e.is_empty(), 1);
  EXPECT_EQ(c.is_empty(), 0);
}

TEST(GeomListCopy, InsertsAreIndependentCopies) {
  Curve mine = segment(1, 2, 3, 4);
  Contour c;
  // append returns the list, which allows the chain. The same source goes in twice and must yield
  // two separate curves.
  c.append(mine).append(mine);
  // The source and the first copy are each changed at one point; the second copy must keep both of
  // its points, and the first copy its untouched start.
  mine.at(0)->set_xy(100, 100);
  c.at(0)->at(1)->set_xy(-5, -5);
  float x = 0, y = 0;
  c.at(1)->at(0)->xy(x, y);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(y, 2.0f);
  c.at(1)->at(1)->xy(x, y);
  EXPECT_EQ(x, 3.0f);
  EXPECT_EQ(y, 4.0f);
  c.at(0)->at(0)->xy(x, y);
  EXPECT_EQ(x, 1.0f);
}

TEST(GeomListCopy, LevelCopyIsDeepAndIndependent) {
  Level src;
  src.set_z(7.5f);
  src.set_geometry_type(3);
  src.set_drill_point(1.0f, -2.0f);
  for (int k = 0; k < 3; ++k) {
    Contour ct;
    // Each contour gets its own values, so a copy that mixed up elements or fell back to defaults
    // would show. Multiples of 0.5 and 0.25 are exact in binary, which lets the floats be compared
    // with EXPECT_EQ.
    ct.set_status(-k);
    ct.set_type(k);
    ct.set_tolerance(0.5f * k);
    ct.set_toler_(0.25f * k);
    ct.append(segment(k, 0, k, 1)).append(segment(k, 1, k + 1, 1));
    src.append(ct);
  }
  Level copy(src);
  ASSERT_EQ(copy.count(), 3);
  EXPECT_EQ(copy.z(), 7.5f);
  EXPECT_EQ(copy.geometry_type(), 3);
  for (int k = 0; k < 3; ++k) {
    const Contour& ct = copy.item(k);
    EXPECT_EQ(ct.status(), -k);
    EXPECT_EQ(ct.type(), k);
    EXPECT_EQ(ct.tolerance(), 0.5f * k);
    EXPECT_EQ(ct.toler_(), 0.25f * k);
    ASSERT_EQ(ct.count(), 2);
    EXPECT_NE(&ct.item(1), &src.item(k).item(1));
  }
  // The change goes three levels down, to a point, before the copy is cleared; neither may reach
  // src.
  copy.item(0).item(0).item(0).set_xy(99, 99);
  copy.clear();
  EXPECT_EQ(copy.count(), 0);
  ASSERT_EQ(src.count(), 3);
  float x = 0, y = 0;
  src.item(0).item(0).item(0).xy(x, y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(src.item(2).item(1).count(), 2);
  float dx = 0, dy = 0;
  src.drill_point(dx, dy);
  EXPECT_EQ(dx, 1.0f);
  EXPECT_EQ(dy, -2.0f);

  // A moved-from level is left empty and usable.
  Level moved(src);
  Level taken(std::move(moved));
  EXPECT_EQ(taken.count(), 3);
  EXPECT_EQ(moved.count(), 0);  // NOLINT(bugprone-use-after-move)
  // Current must go null along with the elements, or it would point at something this list no
  // longer holds.
  EXPECT_EQ(moved.current(), nullptr);
  EXPECT_EQ(moved.at(0), nullptr);

  // Assignment copies as deeply.
  Level assigned;
  assigned = src;
  assigned.item(1).clear();
  EXPECT_EQ(src.item(1).count(), 2);
}

TEST(GeomListClear, ConstructionAndClearingDefaults) {
  Contour c;
  // A new contour has status 1 and tolerances 0.1, while a cleared one has zeros throughout. A
  // contour reused after clear() therefore differs from a new one, and appending to it does not
  // bring the construction values back.
  EXPECT_EQ(c.status(), 1);
  EXPECT_EQ(c.type(), 0);
  EXPECT_EQ(c.tolerance(), 0.1f);
  EXPECT_EQ(c.toler_(), 0.1f);

  c.set_type(2);
  c.append(segment(0, 0, 1, 0));
  c.clear();
  c.append(segment(0, 0, 1, 0));
  EXPECT_EQ(c.count(), 1);
  EXPECT_EQ(c.status(), 0);
  EXPECT_EQ(c.type(), 0);
  EXPECT_EQ(c.tolerance(), 0.0f);
  EXPECT_EQ(c.toler_(), 0.0f);

  Level lv;
  lv.set_z(4);
  lv.set_geometry_type(3);
  lv.set_drill_point(5, 6);
  lv.append(c);
  lv.clear();
  // Starting from 1 shows that drill_point really writes the zeros. Note that clear() sets the
  // geometry type to 1, not 0.
  float x = 1, y = 1;
  lv.drill_point(x, y);
  EXPECT_EQ(lv.count(), 0);
  EXPECT_EQ(lv.geometry_type(), 1);
  EXPECT_EQ(lv.z(), 0.0f);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_EQ(lv.current(), nullptr);

  Curve cv = segment(0, 0, 1, 1);
  cv.set_status(3);
  cv.clear();
  EXPECT_EQ(cv.count(), 0);
  EXPECT_EQ(cv.status(), 0);
  EXPECT_EQ(cv.current(), nullptr);
}

TEST(GeomListCurve, EndsAndSetEnds) {
  Curve one;
  one.append(PointNode(1, 1));
  // The one point is both start and end, so the second pair wins and ends() reports (7, 8) twice.
  one.set_ends(5, 6, 7, 8);
  float x1, y1, x2, y2;
  one.ends(x1, y1, x2, y2);
  EXPECT_EQ(x1, 7.0f);
  EXPECT_EQ(y1, 8.0f);
  EXPECT_EQ(x2, 7.0f);
  EXPECT_EQ(y2, 8.0f);

  Curve four = tvrtest::cubic(0, 0, 1, 1, 2, 1, 3, 0);
  // Current sits on an inner point, where a walk to either end would be noticed.
  four.at(1);
  four.ends(x1, y1, x2, y2);
  EXPECT_EQ(four.current_index(), 1) << "ends does not move current";
  EXPECT_EQ(x2, 3.0f);
  // Just the outer points move; the inner ones keep x = 1 and x = 2.
  four.set_ends(-1, -2, -3, -4);
  EXPECT_EQ(four.item(0).x(), -1.0f);
  EXPECT_EQ(four.item(1).x(), 1.0f);
  EXPECT_EQ(four.item(2).x(), 2.0f);
  EXPECT_EQ(four.item(3).y(), -4.0f);
}

TEST(GeomListStorage, ElementAddressesSurviveInsertions) {
  Contour c = numbered(2);
  Curve* first = c.at(0);
  for (int i = 0; i < 100; ++i) c.prepend(marked(9));
  // After 100 prepends, first is at index 100. The new curve goes in at index 51 and pushes it to
  // 101. Pointers to elements must stay valid through this, so storage that relocates elements on
  // growth would break callers.
  c.insert_after(marked(8), 50);  // lands before it: first moves to 101
  EXPECT_EQ(first->status(), 0);
  EXPECT_EQ(c.at(101), first);
}

TEST(GeomListPrint, Texts) {
  Level lv;
  lv.set_z(2.5f);
  lv.set_geometry_type(3);
  lv.set_drill_point(1, -1);
  Contour ct;
  ct.set_status(4);
  ct.append(segment(1, 2, -3.25f, 1000));
  lv.append(ct);
  testing::internal::CaptureStdout();
  lv.print();
  const std::string out = testing::internal::GetCapturedStdout();
  // Coordinates have three decimals and are padded, so 1.000 and 1000.000 end in the same column;
  // the other floats have six decimals.
  EXPECT_EQ(out,
            "Nombre de contour : 1,  Type de geometrie : 3, Z du niveau : 2.500000, Point de "
            "percage (X, Y) : (1.000000 ,-1.000000) \n"
            "Nombre de courbe : 1, Status : 4, Type : 0, Tolerance : 0.100000 toler_ : "
            "0.100000 \n"
            "X :      1.000, Y :      2.000\n"
            "X :     -3.250, Y :   1000.000\n");
  // Printing is not neutral: it leaves current null in the level and in the contours it walked.
  EXPECT_EQ(lv.current(), nullptr);
  EXPECT_EQ(lv.item(0).current(), nullptr);
  // A list left without current after a print still takes insertions.
  lv.append(ct);
  EXPECT_EQ(lv.count(), 2);
  EXPECT_EQ(lv.current(), &lv.item(1));
  lv.item(0).insert_after_current(segment(0, 0, 5, 5));
  EXPECT_EQ(lv.item(0).item(0).item(1).x(), 5.0f);
  EXPECT_EQ(lv.item(0).count(), 2);
}

TEST(Point3Basics, DefaultsAndArithmetic) {
  Point3 p;
  float x = 1, y = 1, z = 1;
  p.get(x, y, z);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_EQ(z, 0.0f);
  p.set(1, 2, 3);
  const Point3 q(4, 6, 3);
  EXPECT_EQ(q - p, Point3(3, 4, 0));
  // The difference (3, 4, 0) has length 5, and dist2 below is its square, 25. The dot product is
  // also 25, but from 4 + 12 + 9.
  EXPECT_EQ((q - p).length(), 5.0f);
  EXPECT_EQ(dot(p, q), 25.0f);
  EXPECT_EQ(cross(Point3(1, 0, 0), Point3(0, 1, 0)), Point3(0, 0, 1));
  EXPECT_EQ((p + q) * 2.0f / 2.0f, Point3(5, 8, 6));
  Point3 r = p;
  // Adding q and taking p away leaves q = (4, 6, 3), and half of that is (2, 3, 1.5), exact in
  // floats.
  r += q;
  r -= p;
  r /= 2.0f;
  EXPECT_EQ(r, Point3(2, 3, 1.5f));
  r.fill(7);
  EXPECT_EQ(r, Point3(7, 7, 7));
  EXPECT_EQ(dist2(p, q), 25.0f);
}

}  // namespace
