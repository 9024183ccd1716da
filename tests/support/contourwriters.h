// Writers of the inputs of the contour programs, the way their writers lay
// them out: the control files opt01 and opt02 in every record form that the
// preparation steps write, the scale files limprj.tmp and compt.tmp, and the
// closed contours of c0 as raw point and separator records (no header, as
// the section writers of the numerical library write them), plus
// a byte-level reader of section files to check what the programs wrote.
//
//   contourwriters::write_opt01(env.tmp_file("opt01"), contourwriters::Opt01Form::Fixed2, 5.0f);
//   contourwriters::write_opt02(env.tmp_file("opt02"), contourwriters::Opt02Form::Fixed3, {1, 0, 0, 1, 1});
//   contourwriters::write_c0(env.tmp_file("c0"), {contourwriters::square(0, 0, 10)});
//   auto recs = contourwriters::read_section_file(env.tmp_file("diff1.res"));
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace contourwriters {

struct Rec3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Rec3&) const = default;
};

// The separator record of the section files.
constexpr float SEP = 99999.0f;
inline Rec3 sep() { return Rec3{SEP, SEP, SEP}; }

// ---- control files (formatted text, CR LF) ----------------------------------

enum class Opt01Form {
  List1,    // list-directed: step
  List4,    // list-directed: step, 0.01, 1, 0
  Fixed2,   // "(2f10.2,2i4)": step, height, 1, 0
  Fixed3,   // "(2f10.3,2i4)": step, height, 0, 0
};

// Writes opt01 (replacing it). height is used by the formatted forms.
void write_opt01(const std::string& path, Opt01Form form, float step, float height = 0.05f);

enum class Opt02Form {
  Fixed2,   // "(f10.2,2i4,2f10.2)"
  Fixed3,   // "(f10.3,2i4,2f10.3)"
};

// The values of opt02: a real, two integers and two reals. The band
// half-width of the sweep is the fourth value (a).
struct Opt02 {
  float r = 0;
  int i1 = 0, i2 = 0;
  float a = 0, b = 0;
};

void write_opt02(const std::string& path, Opt02Form form, const Opt02& v);

// compt.tmp: one list-directed integer. limprj.tmp: an empty file (only its
// presence counts).
void write_compt(const std::string& path, int count);
void write_limprj(const std::string& path);

// Writes a text file of records as given (each record ends with CR LF), for
// control files in hand-made forms.
void write_text_records(const std::string& path, const std::vector<std::string>& records);

// ---- contours ------------------------------------------------------------------

using Contour = std::vector<Rec3>;

// A closed square (first point repeated), counter-clockwise unless cw.
Contour square(float x0, float y0, float side, bool cw = false);

// Writes c0 as an unformatted sequential file without header: each contour's
// points, then a separator record.
void write_c0(const std::string& path, const std::vector<Contour>& contours);
// Writes the records as given, without adding separators.
void write_c0_records(const std::string& path, const std::vector<Rec3>& records);

// ---- section files ---------------------------------------------------------------

// The bytes of an unformatted sequential file of 12-byte records, built
// from the record layout itself: 4B, then per record 0C, the three reals
// little-endian, 0C; then 82.
std::string section_bytes(const std::vector<Rec3>& records);

// The records of an unformatted sequential file of three-real records; none
// when the file is missing, malformed, or holds a record of another length.
std::optional<std::vector<Rec3>> read_section_file(const std::string& path);

// A run of a section-run file: the line coordinate and the run's two ends
// along the line.
struct SectionRun {
  float line = 0, from = 0, to = 0;
  bool operator==(const SectionRun&) const = default;
};

// Splits the records after the header into runs of the given direction
// (true: lines of constant X, records (X, y, 0); false: (x, Y, 0)). Every
// run must be separator, start, end, separator; none otherwise.
std::optional<std::vector<SectionRun>> runs_of(const std::vector<Rec3>& records, bool constant_x);

}  // namespace contourwriters
