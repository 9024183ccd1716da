/*
 * Turns a frame name into what the frame loader takes and loads it, with or without a scale
 * factor. The by-reference forms first let pick settle the frame number, then trim the name field
 * and go through the direct forms. Those call the loader only when frame_file returns 0.
 */
#include "numeric/repenv.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/forfile.h"
#include "foundation/textfield.h"
#include "partdata/reperes.h"

namespace {

const char sccs_id[] = "@(#)repenv\t1.1 12/26/26 TALVOR";

// The name to give the frame loader, or the resolution's failure status.
int frame_file(const char* name, std::string* file) {
  (void)sccs_id;
  // A null name counts as empty; a string_view must not be built from a null pointer.
  const std::string_view n = name ? std::string_view(name) : std::string_view();
  // The match is exact: "cad" in lower case goes on to be resolved as a file name.
  if (n == "CAD" || n == "CAO") {
    *file = "CAD";
    return 0;
  }
  if (n == "MACHINE") {
    *file = "MACHINE";
    return 0;
  }
  constexpr int kRoom = PATH_MAX + 1;
  std::vector<char> buf(kRoom, ' ');
  int st = 0;
  resolve_name_f(n.data(), static_cast<int>(n.size()), buf.data(), kRoom, &st);
  if (st != 0) return st;
  *file = std::string(textfield::trim_controls(std::string_view(buf.data(), kRoom)));
  return 0;
}

// Steps 1 and 2 of the by-reference forms; false when nothing is to load.
bool pick(int* frame, int* status) {
  if (*frame == REP_CAD) return false;
  if (*frame == 0) {
    for (int k = REP_FIRST_USER; k <= REP_COUNT; ++k) {
      const Repere* r = rep_entry(k);
      // A number without an entry is passed over, not taken as free.
      if (r && !(r->flags & REP_DEFINED)) {
        *frame = k;
        // The number is stored before the load, so the caller's frame stays changed even when
        // loading then fails.
        return true;
      }
    }
    *frame = REP_COUNT + 1;
    *status = -1;
    return false;
  }
  return true;
}

std::string plain_name(const char* name, int namelen) {
  // Checked before the length is cast, since a negative one would become a huge size_t.
  if (!name || namelen <= 0) return std::string();
  return std::string(textfield::trim_controls(std::string_view(name, static_cast<size_t>(namelen))));
}

}  // namespace

int repenv_load(int frame, const char* name) {
  std::string file;
  const int st = frame_file(name, &file);
  if (st != 0) return st;
  return rep_load(frame, file.c_str());
}

int repenv_load_scaled(int frame, double factor, const char* name) {
  std::string file;
  const int st = frame_file(name, &file);
  if (st != 0) return st;
  return rep_load_scaled(frame, factor, file.c_str());
}

void repenv_load_f(int* frame, const char* name, int namelen, int* status) {
  if (!pick(frame, status)) return;
  *status = repenv_load(*frame, plain_name(name, namelen).c_str());
}

void repenv_load_scaled_f(int* frame, const float* factor, const char* name, int namelen, int* status) {
  if (!pick(frame, status)) return;
  *status = repenv_load_scaled(*frame, static_cast<double>(*factor), plain_name(name, namelen).c_str());
}
