// Files of the pocket sweep, laid out byte by byte as the record layer
// writes unformatted sequential files: the outlines of $TMP/pk.tmp (x, y, z
// reals, a separator record after each outline), hand-made passes of
// $TMP/intsec.tmp (x, y reals and an int32 outline number) and a byte-level
// reader of $TMP/pm.tmp (x, y, z reals and an int32 outline number).
//
//   pocketwriter::write_pk(env.tmp_file("pk.tmp"), {pocketwriter::rect(0, 0, 10, 6)}, 2.5f);
//   auto pm = pocketwriter::read_pm(env.tmp_file("pm.tmp"));
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pocketwriter {

struct Pt {
  float x = 0, y = 0;
};
using Outline = std::vector<Pt>;

// A closed axis-aligned rectangle listed counter-clockwise from (x0, y0).
Outline rect(float x0, float y0, float x1, float y1);

// The bytes of pk.tmp: each outline's points (x, y, z), then the record
// (99999, 99999, 99999).
std::string pk_bytes(const std::vector<Outline>& outlines, float z);
void write_pk(const std::string& path, const std::vector<Outline>& outlines, float z);

struct IntsecRec {
  float x = 0, y = 0;
  int n = 0;
  bool operator==(const IntsecRec&) const = default;
};
// The bytes of intsec.tmp holding the records as given.
std::string intsec_bytes(const std::vector<IntsecRec>& recs);
void write_intsec(const std::string& path, const std::vector<IntsecRec>& recs);

struct PmRec {
  float x = 0, y = 0, z = 0;
  int n = 0;
  bool operator==(const PmRec&) const = default;
};
// The records of pm.tmp; none when the file is missing or malformed.
std::optional<std::vector<PmRec>> read_pm(const std::string& path);

// The passes of pm.tmp records: the points between end records.
std::vector<std::vector<PmRec>> passes_of(const std::vector<PmRec>& recs);

}  // namespace pocketwriter
