/*
 * Adapts the foundation routines, which take a name as pointer and length and return a status
 * through a pointer, to callers that hold string views. The open and delete helpers drop that
 * status, so a failed open shows only at the next transfer on the unit. On top of this it writes
 * the unused points of a point table and reads the trace step, ending the process when the step is
 * not positive. No state is kept between calls, and the unit numbers come from the caller.
 */
#include "offsetloops/olfiles.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/fichfuns.h"
#include "foundation/forfile.h"
#include "foundation/wfbdel.h"
#include "numeric/trterror.h"
#include "offsetloops/courbe.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace olfiles {

int len_of(std::string_view s) { return static_cast<int>(s.size()); }

bool exists(std::string_view name) { return fexist(name.data(), len_of(name)); }

void report(std::string_view text) {
  const int number = 100;
  trterr(&number, text.data(), len_of(text));
}

std::string resolved(std::string_view name) {
  // The resolver fills a fixed field, so trailing blanks are cut afterwards; a field left all
  // blank gives an empty name.
  std::string field(4096, ' ');
  int st = 0;
  resolve_name_f(name.data(), len_of(name), field.data(), static_cast<int>(field.size()), &st);
  const size_t end = field.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : field.substr(0, end + 1);
}

void open_text(int unit, std::string_view name) {
  const int mode = 1;
  int st = 0;
  opensf(&unit, name.data(), len_of(name), &mode, &st);
}

void open_unf(int unit, std::string_view name, int mode) {
  int st = 0;
  openuf(&unit, name.data(), len_of(name), &mode, &st);
}

void remove_file(std::string_view name) {
  int st = 0;
  wfbdel(name.data(), len_of(name), &st);
}

void write_sep3(int unit) { recio::write_unf(unit) << CURVE_SEP << CURVE_SEP << CURVE_SEP; }

void write_free_points(const Seg& s, int unit, bool dbug) {
  int written = 0, total = 0;
  for (int l = 1; l <= 4; ++l) {
    // Counts all loaded points, free or not, whereas written counts only those put out.
    total += s.count[l - 1];
    for (int i = 1; i <= s.count[l - 1]; ++i) {
      if (!s.is_free(l, i)) continue;
      write_curve_point(unit, s.at(l, i));
      write_curve_point(unit, s.at(l, i));
      write_sep3(unit);
      ++written;
    }
  }
  if (dbug) recio::write(recio::CONSOLE) << "nombre de points non utilises: " << written << total;
}

float read_step(int unit) {
  const std::string_view name = "$TMP/opt01";
  const int mode = 1;
  int st = 0;
  opensf(&unit, name.data(), len_of(name), &mode, &st);
  float d = 0;
  recio::read(unit) >> d;  // a missing file: the run-time error of an unconnected unit
  // Written as a negated test so that a NaN is refused along with zero and negative steps.
  if (!(d > 0.0f)) {
    std::fflush(stdout);
    std::fprintf(stderr, "run-time error %d: %s on unit %d, file %s (trace step %g is not positive)\n",
                 recio::IO_READ, recio::io_message(recio::IO_READ), unit, recio::unit_name(unit),
                 static_cast<double>(d));
    std::fflush(stderr);
    std::exit(1);
  }
  recio::close(unit);
  return d;
}

}  // namespace olfiles
