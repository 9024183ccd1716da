// Opening a direct binary data file by an expanded (and searched) name.
#include "foundation/wfbopend.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/expand.h"
#include "foundation/fbcommon.h"
#include "foundation/fbopend.h"
#include "foundation/forfile.h"
#include "foundation/tvrerr.h"

// Names are as long as the system allows, not a fixed work area.
static constexpr int NAME_FIELD = PATH_MAX + 1;

// Expands a name and, when the result holds a comma (a path list), searches
// it. 0 or WF_UNDEF (passed over) with the name in out; else the failure.
int fb_expand_name(const char* name, int namelen, std::string& out) {
  std::vector<char> field(NAME_FIELD, ' ');
  int st = 0;
  expfile_f(name, namelen, field.data(), NAME_FIELD, &st);
  if (st && st != WF_UNDEF) return st;
  out = fb_field_text(field.data(), NAME_FIELD);
  if (out.find(',') == std::string::npos) return st;
  // A comma means that a path list was inserted. The search is given the
  // name as written, so that it splits at the list reference and tries each
  // directory; the expanded text itself names no file.
  std::vector<char> found(NAME_FIELD, ' ');
  int sst = 0;
  resolve_name_f(name, namelen, found.data(), NAME_FIELD, &sst);
  std::string r = fb_field_text(found.data(), NAME_FIELD);
  if (sst == WF_UNDEF && r.find(',') == std::string::npos) sst = 0;
  if (sst) return sst;
  out = r;
  return 0;
}

void wfbopend(int* unit, const char* name, int namelen, const int* mode, const char* fields,
              int fieldslen, int* status) {
  std::string path;
  int st = fb_expand_name(name, namelen, path);
  if (st && st != WF_UNDEF) {
    *status = st;
    return;
  }
  fbopend(unit, path.c_str(), static_cast<int>(path.size()), mode, fields, fieldslen, status);
}

int wfbopend_c(int* unit, const char* name, int mode, const char* fields) {
  std::string path;
  int st = fb_expand_name(name, name ? static_cast<int>(std::strlen(name)) : 0, path);
  if (st && st != WF_UNDEF) return st;
  return fbopend_c(unit, path.c_str(), mode, fields);
}
