// Helpers of the parmprep step tests.

#include "tests/support/stepcase.h"

#include <cmath>
#include <cstdio>

#include "partdata/outildat.h"
#include "partdata/outilres.h"
#include "recio/unit.h"

namespace tvrtest {

// Formats the record text that tests compare files with, and passes parameter sets and tool path
// points through the library's own routines. lr and li pad single fields, rec frames them as one
// record and recs stacks several. A text longer than its field is kept whole, not cut.
std::string lr(const std::string& text) {
  return text.size() >= 15 ? text : std::string(15 - text.size(), ' ') + text;
}

std::string li(int v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%11d", v);
  return buf;
}

std::string rec(const std::string& fields) { return " " + fields + "\r\n"; }

std::string recs(std::initializer_list<const char*> reals) {
  std::string out;
  for (const char* r : reals) out += rec(lr(r));
  return out;
}

ParValues read_par() {
  ParValues p;
  std::string labels(140 * 80, ' ');
  const int n = 0;
  // A fresh ParValues has item 1 at 1, so without this a failed read would look like a loaded set.
  if (liparn(&n, p.v.data(), labels.data(), 80) != 0) p[1] = 0.0f;
  return p;
}

void write_res(int n, int header_int, float dim, const std::vector<std::array<float, 4>>& records) {
  const int unit = 96;
  crfresn(&unit, &n, &header_int, &dim);
  for (const auto& r : records) {
    // The code travels as the fourth float of a record and is truncated to an integer here.
    const int code = static_cast<int>(r[3]);
    ecores(&unit, &r[0], &r[1], &r[2], &code);
  }
  recio::close(unit);
}

void expect_items(const ParValues& par, std::initializer_list<std::pair<int, float>> items, const std::string& where) {
  for (const auto& [k, v] : items)
    EXPECT_NEAR(par[k], v, 1e-5 + 1e-6 * std::fabs(v)) << "item " << k << " " << where;
}

}  // namespace tvrtest
