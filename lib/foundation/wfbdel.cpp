// Removing a file by an expanded (and searched) name.
#include "foundation/wfbdel.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "foundation/tvrerr.h"

#include "foundation/wfbopend.h"

void wfbdel(const char* name, int namelen, int* status) {
  *status = 0;
  std::string path;
  int st = fb_expand_name(name, namelen, path);
  if (st && st != WF_UNDEF) {
    *status = st;
    return;
  }
  // Only files are removed, never a directory.
  if (path.empty() || ::unlink(path.c_str()) != 0) {
    *status = WF_NOFILE;
    return;
  }
  *status = st;
}

int wfbdel_c(const char* name) {
  int st = 0;
  wfbdel(name, name ? static_cast<int>(std::strlen(name)) : 0, &st);
  return st;
}
