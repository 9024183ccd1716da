// The relinker's run: reading the tool path into contours, classifying
// them, and writing them again with their approach and link moves.

#include "relinker/program.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "contour/gcompt.h"
#include "contour/maths.h"
#include "contour/mathf.h"
#include "foundation/charfuns.h"
#include "foundation/fichfuns.h"
#include "numeric/trterror.h"
#include "partdata/chtexg.h"
#include "partdata/libbase.h"
#include "partdata/outbase.h"
#include "partdata/outildat.h"
#include "partdata/outilres.h"
#include "partdata/zsecu.h"
#include "platform/replace.h"
#include "recio/recio.h"
#include "relinker/moves.h"

namespace {

// Loads the cutting points into one table divided into contours, classifies the contours, and
// writes them back in a chosen order with new approach and link moves. The stages share the
// file-level tables and rely on their initial zeros; nothing clears them, so the run is meant for
// once per process. Reading ends before the output is opened, and the result goes to a temporary
// file that replaces the path at the end. The part queries made while writing need the earlier
// outbini call.
constexpr const char kIdentity[] = "@(#)relinker\t1.15 5/31/99 TALVOR VERSION\"";
constexpr int kItems = 140;
constexpr int kLabel = 80;
constexpr int kNameField = 256;

// Point table (point i at index i - 1) and contour table (contour k at
// index k; index 0 stands for "no contour").
float g_x[RL_MAX_POINTS + 1];
float g_y[RL_MAX_POINTS + 1];
float g_z[RL_MAX_POINTS + 1];
// Index of the contour's last point; 0 means that it has no point yet.
int g_end[RL_MAX_CONTOURS + 1];
// Set for contours already written and also for those dropped as too small, so neither is chosen.
int g_done[RL_MAX_CONTOURS + 1];
int g_mark[RL_MAX_CONTOURS + 1];
int g_closed[RL_MAX_CONTOURS + 1];
int g_partner[RL_MAX_CONTOURS + 1];
// Point on the partner contour, its height and its distance; they count only where g_partner is
// not 0.
float g_px[RL_MAX_CONTOURS + 1];
float g_py[RL_MAX_CONTOURS + 1];
float g_pz[RL_MAX_CONTOURS + 1];
float g_pd[RL_MAX_CONTOURS + 1];

float X(int i) { return g_x[i - 1]; }
float Y(int i) { return g_y[i - 1]; }
float Z(int i) { return g_z[i - 1]; }

// Contours lie back to back in the table: when contour 1 ends at 5, contour 2 starts at 6.
int first_of(int k) { return k == 1 ? 1 : g_end[k - 1] + 1; }

std::span<const float> xs() { return {g_x, RL_MAX_POINTS + 1}; }
std::span<const float> ys() { return {g_y, RL_MAX_POINTS + 1}; }
std::span<const float> zs() { return {g_z, RL_MAX_POINTS + 1}; }

// Strips the padding of a fixed-length name field; an all-blank field becomes an empty string,
// which the run takes as no path.
std::string trimmed(const char* field, int len) {
  int n = len;
  while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0')) --n;
  return std::string(field, static_cast<std::size_t>(n));
}

void put(int unit, float x, float y, float z, int code) { ecores(&unit, &x, &y, &z, &code); }

struct Values {
  float c = 0;         // clearance
  float h = 0;         // safety height
  float lead = 0;      // lead-in radius
  float limit = 0;     // partner search limit
  float ramp_len = 0;  // ramp length
};

// Previous position: x above 99990 means none.
struct Pen {
  float x = 99999.0f, y = 99999.0f, z = 99999.0f;
};

// Writes the approach and the cuts of closed contour s..e; the pen moves
// to its highest point.
void write_closed(int unit, int k, int s, int e, const Values& v, Pen& pen) {
  int top = s;
  for (int i = s; i <= e; ++i) {
    // With equal heights the later point wins.
    if (Z(i) >= Z(top)) top = i;
  }
  const float zmax = Z(top);
  const float ztop = zmax + v.c;
  const int dir = 1;
  const float angle = 5.0f;
  const int count = RL_MAX_POINTS;
  const float ex = X(top), ey = Y(top), ez = Z(top);
  // Must come before ramp_approach, which reads the ramp file this call leaves.
  ramp_entry(&dir, &angle, &count, xs(), ys(), &s, &e, &ex, &ey, &ztop, &ez);
  ramp_approach(pen.x, pen.y, pen.z, ex, ey, ez, v.h, v.c, unit, g_mark[k] != 0);
  // Cuts the loop from its highest point round to the same point. With s = 1, e = 6 and top = 4
  // the order is 4, 5, 6, 1, 2, 3, 4; points 6 and 1 coincide because classifying copied the start
  // over the end.
  for (int i = top; i <= e; ++i) put(unit, X(i), Y(i), Z(i), MOVE_CUT);
  for (int i = s; i <= top; ++i) put(unit, X(i), Y(i), Z(i), MOVE_CUT);
  pen = {X(top), Y(top), Z(top)};
}

// Partner approach of open contour k and its cuts.
void write_partnered(int unit, int k, int s, int e, const Values& v, Pen& pen) {
  // The higher of the two heights is the target, so the descent ends no lower than either contour
  // at this place.
  link_moves(pen.x, pen.y, pen.z, g_px[k], g_py[k], std::max(Z(s), g_pz[k]), v.h, v.c, unit,
             g_mark[k] != 0);
  // Within 0.05 the first cut record bridges the gap. Otherwise the tool crosses to the start, at
  // the partner's height first when the start lies lower, and then goes down.
  if (g_pd[k] > 0.05f) {
    if (Z(s) < g_pz[k]) put(unit, X(s), Y(s), g_pz[k], MOVE_APPROACH);
    put(unit, X(s), Y(s), Z(s), MOVE_APPROACH);
  }
  for (int i = s; i <= e; ++i) put(unit, X(i), Y(i), Z(i), MOVE_CUT);
  pen = {X(e), Y(e), Z(e)};
}

// Lead-in approach of open contour k and its cuts.
void write_open(int unit, int k, int s, int e, const Values& v, Pen& pen) {
  const bool mark = g_mark[k] != 0;
  const float x0 = X(s), y0 = Y(s), z0 = Z(s);
  float x = 0, y = 0, z = 0;
  // Point s + 1 exists, since a contour of one point has been marked done and never gets here.
  leadin_line(x0, y0, X(s + 1), Y(s + 1), v.lead, x, y, z);
  // Catches both the undefined height of an empty profile and the no-candidate height.
  bool straight = !(z > -99990.0f) || z >= 99990.0f;
  float slope = 0;
  if (!straight) {
    slope = profile_slope(x0, y0, z0, x, y);
    // The factor turns radians into degrees. A slope of 0.3 is about 16.7 degrees, so the circle
    // is tried; its point is accepted up to 45 degrees.
    if (std::atan(slope) * 57.296f > 15.0f) {
      leadin_circle(x0, y0, v.lead, x, y, z);
      if (x >= 99990.0f) {
        straight = true;  // no circle point either
      } else {
        slope = profile_slope(x0, y0, z0, x, y);
        if (std::atan(slope) * 57.296f > 45.0f) straight = true;
      }
    }
  }
  int from = s;
  if (straight) {
    link_moves(pen.x, pen.y, pen.z, x0, y0, z0, v.h, v.c, unit, mark);
  } else {
    float d = 0;
    pdist(x0, y0, 0.0f, x, y, 0.0f, d);
    // Raises the lead-in point with the steepest slope so that the line to the start stays above
    // the sampled part: z0 = 5, slope 0.2 and d = 10 give 7.
    const float bz = z0 + slope * d;
    float ax[11], ay[11], az[11];
    int n = 0, error = 0;
    float rho = 0;
    arcpts(x0, y0, z0, x, y, bz, x, y, bz + d, n, ax, ay, az, rho, error);
    // Without a usable arc the link goes straight to the lead-in point, and the approach to the
    // start is the same in both cases.
    if (rho > 0 && error == 0 && n > 0) {
      link_moves(pen.x, pen.y, pen.z, ax[0], ay[0], az[0], v.h, v.c, unit, mark);
      for (int i = 0; i < n; ++i) put(unit, ax[i], ay[i], az[i], MOVE_APPROACH);
    } else {
      link_moves(pen.x, pen.y, pen.z, x, y, bz, v.h, v.c, unit, mark);
    }
    put(unit, x0, y0, z0, MOVE_APPROACH);
    // The start has just been written as an approach record, so the cuts begin one point later.
    from = s + 1;
  }
  for (int i = from; i <= e; ++i) put(unit, X(i), Y(i), Z(i), MOVE_CUT);
  pen = {X(e), Y(e), Z(e)};
}

}  // namespace

int relinker_run() {
  set_tvrsccs(kIdentity);
  std::vector<float> items(kItems, 0.0f);
  std::vector<char> labels(static_cast<std::size_t>(kItems) * kLabel, ' ');
  lipar(items.data(), labels.data(), kLabel);
  auto item = [&](int i) { return items[static_cast<std::size_t>(i - 1)]; };
  // Every early return from here to the reading leaves the tool path untouched and still reports
  // 0.
  if (item(1) == 0.0f || item(47) != 3.0f) return 0;

  const int zero = 0;
  trtdeb(&zero);
  recio::write(recio::CONSOLE) << "   ";

  const int n_path = static_cast<int>(item(2));
  float r_corner = item(3) + item(10);
  const float big = std::max(item(3), item(4));
  // With item 3 = 2 and item 4 = 10 this is 8; it stays 0 when item 4 is the smaller.
  float r_flat = std::max(0.0f, big - item(3));
  Values v;
  v.limit = std::min(3.0f, big);
  v.c = item(20);
  v.lead = std::max(item(20), item(36));
  // Plane length of a 5 degree ramp that descends by the clearance, the same angle as in
  // write_closed: a clearance of 2 gives about 22.8.
  v.ramp_len = item(20) / std::tan(5.0f * 0.0175f);

  {
    const int line = 38;
    char text[CHT_WIDTH];
    int used = 0;
    chtxtg(&line, text, CHT_WIDTH, &used);
    recio::write(recio::CONSOLE) << "      " << std::string_view(text, static_cast<std::size_t>(used))
                                 << "      ";
  }

  {
    const int u = lunfre();
    const int u2 = u + 1;
    int status = 0;
    lipiece(&u, &u2, &status);
    if (status != 0) return 0;
  }
  {
    const int u = lunfre();
    float zsec = 0;
    int found = 0;
    lizsec(&u, &n_path, &zsec, &found);
    if (found == 0) return 0;
    v.h = item(18) + zsec;
  }
  outbini(&r_corner, &r_flat, &n_path);
  static const char kMarker[] = "$TMP/newc3d.tmp";
  // When this file exists, the contours keep their table order and the choice by closed contours
  // and partners is skipped.
  const bool in_order = fexist(kMarker, static_cast<int>(std::strlen(kMarker)));

  char name[kNameField];
  static const char kSuffix[] = ".res";
  outfil(&n_path, name, kNameField, kSuffix, 4);
  const std::string path = trimmed(name, kNameField);
  if (path.empty() || !fexist(name, kNameField)) return 0;

  // Reading.
  int n = 0;
  int k = 1;
  {
    const int unit = lunfre();
    const int mode = 1;
    int status = 0;
    opensf(&unit, name, kNameField, &mode, &status);
    float hd = 0;
    int h1 = 0, h2 = 0, h3 = 0;
    recio::read(unit) >> hd >> h1 >> h2 >> h3;
    // The header counts as record 1, so the first point is reported as record 2.
    int line = 1;
    for (;;) {
      float x = 0, y = 0, z = 0;
      int code = 0;
      ++line;
      const int st = (recio::read(unit) >> x >> y >> z >> code).end();
      if (st == recio::IO_END) break;
      if (st != 0) {
        recio::close(unit);
        const std::string text = "relinker: record " + std::to_string(line) + " of " + path +
                                 " cannot be read; the tool path is left as it is";
        recio::write(recio::CONSOLE) << text;
        return 0;
      }
      const int s = first_of(k);
      if (code == MOVE_MARKER) g_mark[k] = 1;
      // An approach record is stored only as the first point of a contour. Other records that are
      // not cuts are dropped and separate contours.
      if (code != MOVE_CUT && !(code == MOVE_APPROACH && g_end[k] == 0)) {
        // The end index is 0 until a point is stored, so a run of rapid moves does not leave empty
        // contours behind.
        if (g_end[k] > 1) ++k;
        continue;
      }
      // Reading goes on without storing; the check after the loop then stops the run before
      // anything is written.
      if (n == RL_MAX_POINTS || k == RL_MAX_CONTOURS) continue;
      ++n;
      g_x[n - 1] = x;
      g_y[n - 1] = y;
      g_z[n - 1] = z;
      g_end[k] = n;
      // Splits loops that follow each other without a rapid move. From the seventh point on, a
      // return to within 0.1 of the start ends the contour, and a copy of the start closes it
      // exactly.
      if (g_end[k] - s > 5) {
        float d = 0;
        pdist(X(s), Y(s), Z(s), x, y, z, d);
        if (d < 0.1f) {
          if (n < RL_MAX_POINTS) {
            ++n;
            g_x[n - 1] = X(s);
            g_y[n - 1] = Y(s);
            g_z[n - 1] = Z(s);
            g_end[k] = n;
          }
          ++k;
        }
      }
    }
    recio::close(unit);
  }
  // A table filled exactly to its limit is refused too, since it cannot be told from one that
  // overflowed.
  if (n == RL_MAX_POINTS || k == RL_MAX_CONTOURS) {
    static const char kText[] = "nb=50000";
    trtlog(kText, static_cast<int>(std::strlen(kText)));
    recio::stop();
  }
  // A closing rapid move or a finished loop leaves k on an empty contour, which must not be
  // counted.
  const int nc = g_end[k] == 0 ? k - 1 : k;
  gcompt(&nc, &zero);

  // Classifying.
  for (int i = 1; i <= nc; ++i) {
    const int s = first_of(i), e = g_end[i];
    // Contours of at most three points whose ends nearly coincide are marked done in advance, so
    // they are neither written nor used as partners.
    if (e - s <= 2 && std::fabs(X(e) - X(s)) < 0.2f && std::fabs(Y(e) - Y(s)) < 0.2f) g_done[i] = 1;
  }
  for (int i = 1; i <= nc; ++i) {
    if (g_done[i]) continue;
    const int s = first_of(i), e = g_end[i];
    g_closed[i] = closed_test(xs(), ys(), zs(), s, e, v.ramp_len);
    if (g_closed[i]) {
      // Moves the last point onto the first so that the loop can be cut from any point without a
      // jump. This comes before the partner search, which then sees the joined contour.
      g_x[e - 1] = X(s);
      g_y[e - 1] = Y(s);
      g_z[e - 1] = Z(s);
    }
  }
  for (int i = 1; i <= nc; ++i) {
    if (g_done[i]) continue;
    g_partner[i] = 0;
    if (g_closed[i]) continue;
    for (int j = 1; j <= nc; ++j) {
      if (j == i || g_done[j]) continue;
      // The first contour that qualifies is taken, not the nearest of all. A failed try may leave
      // values in the tables, but the next success overwrites them.
      if (partner_search(xs(), ys(), zs(), first_of(i), first_of(j), g_end[j], v.limit, g_px[i],
                         g_py[i], g_pz[i], g_pd[i])) {
        g_partner[i] = j;
        break;
      }
    }
  }

  // Writing: a new file beside the old one, renamed over it at the end.
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  platform::Replacement repl;
  repl.target = path;
  // The same directory allows a plain rename, and the process number separates parallel runs:
  // /a/p.res in process 12 uses /a/.p.res.12.tmp.
  repl.temp = dir + "." + base + "." + std::to_string(static_cast<long>(getpid())) + ".tmp";
  const int unit = lunfre();
  crfres(&unit, repl.temp.c_str(), static_cast<int>(repl.temp.size()), &zero, &r_corner);

  Pen pen;
  auto next_choice = [&](bool first) {
    if (!in_order) {
      if (first) {
        // The first choice is a closed contour that is another's partner, so that contour can
        // follow from it; failing that, the last closed one.
        for (int i = 1; i <= nc; ++i) {
          if (!g_closed[i] || g_done[i]) continue;
          for (int j = 1; j <= nc; ++j) {
            if (j != i && g_partner[j] == i) return i;
          }
        }
        for (int i = nc; i >= 1; --i) {
          if (g_closed[i] && !g_done[i]) return i;
        }
      } else {
        for (int i = 1; i <= nc; ++i) {
          if (g_closed[i] && !g_done[i]) return i;
        }
        // Open contours wait until their partner has been written, because their approach goes
        // down beside it.
        for (int i = 1; i <= nc; ++i) {
          if (!g_closed[i] && !g_done[i] && g_partner[i] != 0 && g_done[g_partner[i]]) return i;
        }
      }
    }
    // Takes what is left in table order, such as open contours without a partner; 0 ends the
    // writing loop.
    for (int i = 1; i <= nc; ++i) {
      if (!g_done[i]) return i;
    }
    return 0;
  };
  int written = 0;
  for (int c = next_choice(true); c != 0; c = next_choice(false)) {
    // Marks one contour per turn, so the loop ends after at most nc turns.
    g_done[c] = 1;
    const int s = first_of(c), e = g_end[c];
    bool from_partner = false;
    if (g_closed[c]) {
      write_closed(unit, c, s, e, v, pen);
    } else if (g_partner[c] != 0 && g_done[g_partner[c]]) {
      write_partnered(unit, c, s, e, v, pen);
      from_partner = true;
    } else {
      write_open(unit, c, s, e, v, pen);
    }
    // Contours entered from a partner do not advance the progress count; the last gcompt call
    // brings it to nc.
    if (!from_partner) {
      ++written;
      gcompt(&nc, &written);
    }
  }
  // Ends the path with a rise to the safety height above the last cut.
  put(unit, pen.x, pen.y, v.h, MOVE_RAPID);
  if (nc >= 1 && g_mark[nc]) put(unit, 99999.0f, 99999.0f, 99999.0f, MOVE_MARKER);
  // A failed close may mean lost records, so the temporary file is dropped before it can replace
  // the old path.
  if (recio::close(unit) != 0) {
    platform::discard_replacement(repl);
    recio::stop("relinker: the new tool path could not be written; the old one is kept");
  }
  if (platform::commit_replacement(repl) != 0) {
    recio::stop("relinker: the new tool path could not take the place of the old one");
  }
  gcompt(&nc, &nc);
  trtfin(&zero);
  return 0;
}
