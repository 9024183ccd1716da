#include "foundation/fichfuns.h"

#include <climits>
#include <string>
#include <vector>

#include "foundation/charfuns.h"
#include "foundation/errfuns.h"
#include "foundation/forfile.h"
#include "foundation/tvrerr.h"
#include "recio/format.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

// Room for any resolved name the system accepts.
constexpr int NAME_ROOM = PATH_MAX + 1;

// Resolves a name field into a text without trailing blanks; status is the
// resolution's (a name that does not fit counts as blank).
std::string resolved_name(const char* name, int namelen, int* status) {
  if (lenstr(name, namelen) == 0) {
    *status = WF_NOFILE;  // a blank name names no file
    return std::string();
  }
  std::vector<char> buf(NAME_ROOM, ' ');
  resolve_name_f(name, namelen, buf.data(), NAME_ROOM, status);
  if (*status == WF_TOOSMALL || *status == WF_TOOLONG) return std::string();
  return std::string(buf.data(), static_cast<size_t>(lenstr(buf.data(), NAME_ROOM)));
}

// The name as fatal messages show it: its first 64 characters.
std::string shown(const std::string& name) {
  std::string s = name.substr(0, 64);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Connects and positions; returns the opensq error number (0 to 5).
int open_sequential(int unit, const std::string& name, int m) {
  if (name.empty()) return m == 1 ? 3 : 1;
  bool existed = recio::exists(name);
  if (m == 1 && !existed) return 3;
  // Written from the start: the new file replaces the old one whole at its
  // close, so a failed or killed writer leaves the old file.
  const recio::FileStatus how = m == 2 ? recio::FileStatus::Replace : recio::FileStatus::Unknown;
  if (recio::open(unit, name, how) != recio::IO_OK) return 1;
  if (m == 3) {
    // Read to the end, then step back so that the next write appends.
    static const recio::Format skip("(A1)");
    char c;
    int st;
    do {
      st = (recio::read(unit, skip) >> recio::field(&c, 1)).end();
    } while (st == recio::IO_OK);
    if (recio::backspace(unit) != recio::IO_OK) return 4;
    return 0;
  }
  if (recio::rewind(unit) != recio::IO_OK) return 5;
  return 0;
}

void open_formatted(const int* unit, const char* name, int namelen, const int* mode, int* status) {
  int rst;
  std::string path = resolved_name(name, namelen, &rst);
  int m = *mode == INT_MIN ? INT_MAX : (*mode < 0 ? -*mode : *mode);
  if (m < 1 || m > 3) {
    std::string routine = "opensq(" + shown(path) + ")";
    errfa1(routine.data(), static_cast<int>(routine.size()), "mode=%", 6, &m);
  }
  int err = open_sequential(*unit, path, m);
  if (*mode < 0) {
    if (err == 0) {
      *status = 0;
      return;
    }
    std::string message = "Fichier " + shown(path) + " iomode= %, err= %";
    const int values[2] = {m, err};
    errfat("opensq", 6, message.data(), static_cast<int>(message.size()), values);
  }
  *status = err;
  if (err != 0 && recio::connected(*unit)) recio::close(*unit, recio::Disposition::Keep);
}

}  // namespace

void opensq(const int* unit, const char* name, int namelen, const int* mode, int* status) {
  open_formatted(unit, name, namelen, mode, status);
}

void opensf(const int* unit, const char* name, int namelen, const int* mode, int* status) {
  open_formatted(unit, name, namelen, mode, status);
}

int lunfre() {
  for (int u = 3; u <= recio::MAX_UNIT; ++u) {
    bool conn = true;
    if (recio::inquire_unit(u, &conn) != recio::IO_OK) return -1;
    if (!conn) return u;
  }
  return -1;
}

bool fexist(const char* name, int namelen) {
  int st;
  resolved_name(name, namelen, &st);
  return st == WF_OK;
}

void openuf(const int* unit, const char* name, int namelen, const int* mode, int* status) {
  std::string path = resolved_name(name, namelen, status);
  if (*mode == 2) {
    // The new file replaces the old one whole at its close.
    recio::open(*unit, path, recio::FileStatus::Replace, recio::Access::Sequential,
                recio::Form::Unformatted, 0, recio::OnFail::Stop);
    return;
  }
  if (*status != WF_OK) return;
  recio::open(*unit, path, recio::FileStatus::Old, recio::Access::Sequential, recio::Form::Unformatted, 0,
              recio::OnFail::Stop);
  recio::rewind(*unit, recio::OnFail::Stop);
}
