// The roughing run's set-up.

#include "zrough/roughpar.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>
#include <charconv>
#include <vector>

#include "foundation/crenom.h"
#include "foundation/fichfuns.h"
#include "foundation/forfile.h"
#include "foundation/tvrerr.h"
#include "partdata/basesurf.h"
#include "partdata/fort2c.h"
#include "partdata/libbase.h"
#include "partdata/liunite.h"
#include "partdata/outbase.h"
#include "partdata/outildat.h"
#include "partdata/reperes.h"
#include "zrough/planegeo.h"
#include "zrough/settings.h"

namespace {

// Fills the shared engine settings of a roughing run from the numbered parameter items, side files
// of the tool and the part's box, then resolves the working file names and prepares the tool
// query. The tool number is read first because it selects the side files. A side file that is
// missing or unreadable is no error: its values are replaced by a parameter or a fixed default.
// Reals become integers through truncate_int, which cuts towards zero, limits to the int range and
// turns NaN into 0.
int truncate_int(float v) {
  if (std::isnan(v)) return 0;
  const double t = std::trunc(static_cast<double>(v));
  if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(t);
}

// Reads three reals separated by white space (blanks, tabs, CR, LF) from the
// start of the text file; false when the file cannot be opened or holds
// fewer than three readable numbers. Numbers are read in the C locale.
bool read_three(const std::string& path, float out[3]) {
  // side_file returns an empty path when it has no name, which is treated like a file that cannot
  // be opened.
  if (path.empty()) return false;
  std::FILE* fp = std::fopen(path.c_str(), "r");
  if (fp == nullptr) return false;
  std::string text;
  char buf[4096];
  size_t got = 0;
  while (text.size() < 65536 && (got = std::fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, got);
  std::fclose(fp);
  const char* p = text.data();
  const char* end = p + text.size();
  for (int i = 0; i < 3; ++i) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' ||
                       *p == '\v'))
      ++p;
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    if (p < end && *p == '+') ++p;
    float v = 0.0f;
    const auto r = std::from_chars(p, end, v);
    // A number out of float range fails as well. Earlier values may already be in out, so it is to
    // be used only after a true result.
    if (r.ec != std::errc()) return false;
    out[i] = v;
    p = r.ptr;
  }
  return true;
}

std::string side_file(int numtool, const char* suffix) {
  int st = 0;
  const char* name = tool_path(numtool, suffix, &st);
  return st == 0 && name != nullptr ? std::string(name) : std::string();
}

// Resolves the name into the string, cut after its last character above
// blank; a name that does not fit is refused (empty) with its status.
int resolve_stream(const char* text, std::string& out) {
  std::vector<char> field(PATH_MAX, ' ');
  int st = 0;
  resolve_name_f(text, static_cast<int>(std::char_traits<char>::length(text)), field.data(),
                 static_cast<int>(field.size()), &st);
  // Just these two statuses refuse the name; with others the field is used and 0 returned.
  if (st == WF_TOOLONG || st == WF_TOOSMALL) {
    out.clear();
    return st;
  }
  // The cast keeps bytes above 127 from comparing as negative and being cut off like blanks.
  size_t n = field.size();
  while (n > 0 && static_cast<unsigned char>(field[n - 1]) <= ' ') --n;
  out.assign(field.data(), n);
  return 0;
}

}  // namespace

int read_parameters(RoughFiles& files, int& level_flag, int& tool_shape) {
  EngineSettings& s = engine_settings();
  // Unbuffered output shows each message at once. setvbuf has to come before other operations on
  // the stream.
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  int nitems = 0, lablen = 0;
  dimpar(&nitems, &lablen);
  std::vector<float> v(static_cast<size_t>(nitems), 0.0f);
  std::vector<char> labels(static_cast<size_t>(nitems) * static_cast<size_t>(lablen), ' ');
  lipar(v.data(), labels.data(), lablen);
  // Items are numbered from 1 and not range-checked; the highest one read is 113, so the list must
  // hold at least that many.
  auto item = [&v](int i) { return v[static_cast<size_t>(i - 1)]; };

  s.numtool = truncate_int(item(2));
  float factor = 1.0f;
  unifac(&factor);

  const std::string mul = side_file(s.numtool, ".mul");
  if (!mul.empty()) rep_load_scaled(REP_CALCUL, factor, mul.c_str());

  s.corner_radius = item(3);
  s.radius = item(4);
  // Corner 5 with radius 0 gives radius 5 and shape 2; corner 0 with radius 10 gives shape 1;
  // corner 2 with radius 10 gives shape 3.
  if (s.radius == 0.0f) {
    s.radius = s.corner_radius;
    tool_shape = 2;
  } else {
    tool_shape = s.corner_radius == 0.0f ? 1 : 3;
  }
  std::printf(" *** numtool : %d  *** \n", s.numtool);
  std::printf(" *** rayon : %10.3f  rayon de coin : %10.3f *** \n", static_cast<double>(s.radius),
              static_cast<double>(s.corner_radius));

  s.item18 = item(18);
  s.item20 = item(20);
  s.item34 = item(34);
  s.item7 = item(7);
  s.step_down = item(19);
  s.item79 = item(79);
  s.item9 = item(9);
  s.item10 = item(10);
  s.depth = item(11);
  s.item11 = item(11);
  s.item110 = item(110);
  s.item111 = item(111);
  s.item112 = item(112);
  s.item113 = item(113);

  float niv[3];
  if (read_three(side_file(s.numtool, ".niv"), niv)) {
    // Only the third number is used; it replaces item 19. This must happen before the clearance is
    // computed from step_down.
    s.step_down = niv[2];
    level_flag = 1;
  } else {
    level_flag = 0;
  }

  s.entry_angle = item(42);
  s.item105 = item(105);
  s.half_item7 = s.item7 / 2.0f;

  // Pre-set to the box of no point, which is also what a part database
  // that cannot be read leaves.
  float box[6] = {9999999.0f, -9999999.0f, 9999999.0f, -9999999.0f, 9999999.0f, -9999999.0f};
  const int box_mode = 2;
  boxpiece(&box_mode, box);
  s.part_xmin = box[0];
  s.part_xmax = box[1];
  s.part_ymin = box[2];
  s.part_ymax = box[3];
  s.part_zmin = box[4];
  s.part_zmax = box[5];
  // The pre-set box has its minimum above its maximum, which marks it as empty; the clearance
  // below is then a large negative number. For zmax 50, step_down 2 and item111 5 it is 57.
  s.part_box_empty = !(box[4] <= box[5]);
  s.clearance = s.part_zmax + s.step_down + s.item111;

  float per[3];
  if (read_three(side_file(s.numtool, ".per"), per)) {
    float x = 0, y = 0, z = 0;
    frame1_to_calc(per[0], per[1], per[2], x, y, z);
    s.drill_x = x;
    s.drill_y = y;
  } else {
    // The defaults are stored as they stand, without the frame conversion applied to values from
    // the file.
    s.drill_x = -722.0f;
    s.drill_y = 100.0f;
  }

  files.result = side_file(s.numtool, ".res");

  int status = 0;
  const int st1 = resolve_stream("$TMP/plans.bin", files.plans);
  const int st2 = resolve_stream("$TMP/contour.bin", files.contour);
  const int st3 = resolve_stream("$TMP/matiere.bin", files.stock);
  // Keeps the first failure, yet the rest of the set-up still runs. The returned status covers
  // these three names, not the part or tool set-up below.
  for (int st : {st1, st2, st3}) {
    if (status == 0) status = st;
  }

  const int dimunit = lunfre();
  if (dimunit >= 0) {
    const int resunit = dimunit + 1;
    // Preset to a failure, so the tool query is prepared only if lipiece reports 0.
    int st = -1;
    lipiece(&dimunit, &resunit, &st);
    if (st == 0) {
      // Uses the radius after the replacement above: 10 with an item11 of 0.5 gives 10.5.
      const float r = s.radius + s.item11;
      outbini(&s.corner_radius, &r, &s.numtool);
    }
  }

  s.item103 = item(103);
  s.item104 = item(104);
  return status;
}
