// STL parts: text and binary files read alike, the binary size rule over a
// "solid" header, files cut short, zero-area facets, and the checked-in
// sample part (closed surface, facets facing out, the block's size).

#include "tests/support/stlpart.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/files.h"

namespace {

using stlpart::Status;
using stlpart::Triangle;

// A unit cube of 12 triangles, counter-clockwise seen from outside.
std::vector<Triangle> cube() {
  // Corners 0 to 3 run round the bottom at z = 0, and corner i + 4 lies straight above corner i.
  const float c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                         {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // Two triangles make one side, and the order of the corners carries the outward direction. {0,
  // 2, 1} has edges (1, 1, 0) and (1, 0, 0), whose cross product is (0, 0, -1): the bottom facet
  // looks down. Swapping two indices would turn a facet inwards.
  const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                        {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  std::vector<Triangle> out;
  for (const auto& t : f) {
    Triangle tr;
    for (int k = 0; k < 3; ++k) tr.v[k] = {c[t[k]][0], c[t[k]][1], c[t[k]][2]};
    out.push_back(tr);
  }
  return out;
}

// Compares facet by facet and corner by corner, with exact floats, so a reader that reorders
// facets or starts a triangle at another corner fails. The ASSERT leaves only this helper, not the
// calling test.
void expect_same(const std::vector<Triangle>& a, const std::vector<Triangle>& b) {
  // The sizes must agree before the loop, which indexes b by the length of a.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(a[i].v[k].x, b[i].v[k].x) << "facet " << i;
      EXPECT_EQ(a[i].v[k].y, b[i].v[k].y) << "facet " << i;
      EXPECT_EQ(a[i].v[k].z, b[i].v[k].z) << "facet " << i;
    }
}

TEST(StlPart, CubeReadsAlikeAsTextAndBinary) {
  const std::vector<Triangle> want = cube();
  std::vector<Triangle> text, binary;
  ASSERT_EQ(stlpart::parse(stlpart::ascii_text(want, "cube"), text), Status::ok);
  ASSERT_EQ(stlpart::parse(stlpart::binary_bytes(want, "cube"), binary), Status::ok);
  expect_same(want, text);
  expect_same(want, binary);
}

TEST(StlPart, HandWrittenTextWithNamesCaseAndSigns) {
  // One facet gathers the spellings a reader must take: a name with a space, CRLF line ends,
  // keywords in capitals, a leading plus, an exponent and a fraction without its zero.
  const std::string text =
      "solid my part\r\n"
      " FACET NORMAL 0 0 1\r\n  outer loop\r\n"
      "   vertex +1.5 0 -2e-1\r\n   vertex 3 0 -0.2\r\n   vertex 3 4.25 -.2\r\n"
      "  endloop\r\n endfacet\r\n"
      "endsolid my part\r\n";
  std::vector<Triangle> t;
  ASSERT_EQ(stlpart::parse(text, t), Status::ok);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].v[0].x, 1.5f);
  // The comparison is exact, so -2e-1 has to round to the same float as the literal.
  EXPECT_EQ(t[0].v[0].z, -0.2f);
  EXPECT_EQ(t[0].v[2].y, 4.25f);
}

TEST(StlPart, BinaryWhoseHeaderBeginsWithSolidIsReadAsBinary) {
  const std::string bytes = stlpart::binary_bytes(cube(), "solid cube exported");
  // Makes sure the header text really stands at the start of the file; without it the test could
  // pass on an ordinary header.
  ASSERT_EQ(bytes.substr(0, 5), "solid");
  std::vector<Triangle> t;
  ASSERT_EQ(stlpart::parse(bytes, t), Status::ok);
  expect_same(cube(), t);
}

TEST(StlPart, FilesCutShortGiveAStatus) {
  const std::string text = stlpart::ascii_text(cube(), "cube");
  // Twelve facets take 84 + 50 * 12 = 684 bytes. Both headers are tried because "solid" at the
  // front makes a damaged binary file look like text.
  const std::string binary = stlpart::binary_bytes(cube(), "solid cube");
  const std::string plain_header = stlpart::binary_bytes(cube(), "cube");
  struct Case {
    const char* what;
    std::string bytes;
    Status want;
  };
  // The plain binary case is cut after exactly three whole facets, at 234 bytes, so only the facet
  // count in the file shows that something is missing. The solid one loses 20 bytes, which ends it
  // inside its last facet.
  const Case cases[] = {
      {"text cut inside a facet", text.substr(0, text.size() / 2), Status::truncated},
      {"text without endsolid", text.substr(0, text.rfind("endsolid")), Status::truncated},
      {"binary cut, solid header", binary.substr(0, binary.size() - 20), Status::truncated},
      {"binary cut, plain header", plain_header.substr(0, 84 + 50 * 3), Status::truncated},
      {"text with a word out of place", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nendfacet\n",
       Status::bad_syntax},
      {"no solid at all", "hello", Status::bad_syntax},
      {"empty file", "", Status::bad_syntax},
  };
  for (const Case& c : cases) {
    // A text cut halfway has complete facets before the cut; the empty check requires that none of
    // them is handed over with a failing status.
    std::vector<Triangle> t;
    EXPECT_EQ(stlpart::parse(c.bytes, t), c.want) << c.what;
    EXPECT_TRUE(t.empty()) << c.what;
  }
  std::vector<Triangle> t;
  EXPECT_EQ(stlpart::read_file("/nonexistent/part.stl", t), Status::cannot_open);
}

TEST(StlPart, ZeroAreaFacetsAreDropped) {
  std::vector<Triangle> tris = cube();
  Triangle flat;  // three points on one line
  flat.v[0] = {0, 0, 0};
  flat.v[1] = {1, 1, 1};
  flat.v[2] = {2, 2, 2};
  Triangle point;  // one point three times
  point.v[0] = point.v[1] = point.v[2] = {5, 5, 5};
  // One bad facet goes in the middle and one at the end, so the 12 good ones must close up in
  // their old order: 14 written, 2 dropped.
  tris.insert(tris.begin() + 3, flat);
  tris.push_back(point);
  for (const std::string& bytes : {stlpart::ascii_text(tris, "c"), stlpart::binary_bytes(tris, "c")}) {
    std::vector<Triangle> t;
    // Starting at -1 shows whether the counter was written at all.
    int dropped = -1;
    ASSERT_EQ(stlpart::parse(bytes, t, &dropped), Status::ok);
    EXPECT_EQ(dropped, 2);
    expect_same(cube(), t);
  }
  // A vertical facet has no area seen from above, but it has one.
  Triangle wall;
  // The edges (1, 0, 0) and (1, 0, 1) have the cross product (0, -1, 0), an area of 0.5, although
  // all three points have y = 0.
  wall.v[0] = {0, 0, 0};
  wall.v[1] = {1, 0, 0};
  wall.v[2] = {1, 0, 1};
  EXPECT_FALSE(stlpart::zero_area(wall));
}

TEST(StlPart, TheSamplePartIsAClosedBlockFacingOut) {
  const std::string path = TVR_SOURCE_DIR "/samples/pocket.stl";
  const std::string bytes = tvrtest::read_file(path);
  ASSERT_EQ(bytes.substr(0, 6), "solid ");
  std::vector<Triangle> t;
  int dropped = -1;
  ASSERT_EQ(stlpart::read_file(path, t, &dropped), Status::ok);
  EXPECT_EQ(dropped, 0);
  EXPECT_LE(t.size(), 2000u);
  // Every directed edge is met once, and its reverse once: a closed,
  // consistently oriented surface.
  using Key = std::tuple<float, float, float, float, float, float>;
  // Keys compare coordinates exactly, so neighbouring facets must carry identical corner values; a
  // tiny rounding difference would leave both edges unmatched.
  std::map<Key, int> edges;
  // Pairs of least and greatest for x, y and z, started the wrong way round so that the first
  // corner replaces both.
  float box[6] = {1e9f, -1e9f, 1e9f, -1e9f, 1e9f, -1e9f};
  double volume = 0;
  for (const Triangle& tr : t) {
    for (int k = 0; k < 3; ++k) {
      const auto& a = tr.v[k];
      const auto& b = tr.v[(k + 1) % 3];
      ++edges[Key{a.x, a.y, a.z, b.x, b.y, b.z}];
      box[0] = std::min(box[0], a.x), box[1] = std::max(box[1], a.x);
      box[2] = std::min(box[2], a.y), box[3] = std::max(box[3], a.y);
      box[4] = std::min(box[4], a.z), box[5] = std::max(box[5], a.z);
    }
    const auto &a = tr.v[0], &b = tr.v[1], &c = tr.v[2];
    // Adds the signed volume of the tetrahedron from the origin to the facet, a . (b x c) / 6.
    // Over a closed surface the sum is the enclosed volume, positive only when the facets face
    // out; the edge check alone would also accept a part turned inside out.
    volume += (static_cast<double>(a.x) * (static_cast<double>(b.y) * c.z - static_cast<double>(b.z) * c.y) -
               static_cast<double>(a.y) * (static_cast<double>(b.x) * c.z - static_cast<double>(b.z) * c.x) +
               static_cast<double>(a.z) * (static_cast<double>(b.x) * c.y - static_cast<double>(b.y) * c.x)) /
              6;
  }
  int open = 0;
  for (const auto& [k, count] : edges) {
    const Key back{std::get<3>(k), std::get<4>(k), std::get<5>(k), std::get<0>(k), std::get<1>(k), std::get<2>(k)};
    const auto it = edges.find(back);
    // A count above 1 means two facets run along an edge in the same direction, so it fails even
    // when the reverse edge exists.
    if (count != 1 || it == edges.end() || it->second != 1) ++open;
  }
  EXPECT_EQ(open, 0);
  const float want[6] = {0, 120, 0, 80, 0, 30};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(box[k], want[k]) << k;
  // Block minus shoulder, pockets (A with rounded corners) plus the boss,
  // within the facetting of the arcs.
  const double pi = 3.14159265358979;
  // Four corners rounded at radius 6 take (4 - pi) * 36, about 30.9, off the 50 by 50 pocket. The
  // whole comes to about 211031, so the allowance below is about 422.
  const double solid = 120.0 * 80 * 30 - 120.0 * 10 * 10 - (50.0 * 50 - (4 - pi) * 36) * 20 +
                       pi * 64 * 12 - 30.0 * 50 * 12;
  EXPECT_NEAR(volume, solid, 0.002 * solid);
}

}  // namespace
