// Record routines of the tool path file outil<N>.res.

#include "partdata/outilres.h"

#include <string>
#include <vector>

#include "foundation/charfuns.h"
#include "foundation/errfuns.h"
#include "foundation/fichfuns.h"
#include "foundation/textfield.h"
#include "recio/transfer.h"

namespace {

// Writes and reads a sequential file of records on a unit number given by the caller: one header
// with a float and an integer, then points of x, y, z and a code. crfres and ouvres open the unit
// and handle the header; ecores and lires then move one point per call and rely on the unit being
// open already. Write failures end the run through errfat, while read failures come back in the
// arguments.
constexpr int NAME_FIELD = 4096;

// Stops through errfat with a message that may hold text from outside (a
// file name): every "%" of it gets a value, so that none is read beyond the
// list given.
[[noreturn]] void fatal(const char* routine, const std::string& message, int value) {
  size_t marks = 0;
  for (char c : message) marks += c == '%';
  // At least one element, so that values[0] exists for a message without "%". A file name holding
  // two "%" gives {0, 0}.
  std::vector<int> values(marks > 0 ? marks : 1, 0);
  values[0] = value;
  errfat(routine, static_cast<int>(std::string(routine).size()), message.data(),
         static_cast<int>(message.size()), values.data());
}

int res_name(const int* n, char* name) {
  static const char suffix[] = ".res";
  return outfil(n, name, NAME_FIELD, suffix, static_cast<int>(sizeof suffix - 1));
}

}  // namespace

void crfres(const int* unit, const char* name, int namelen, const int* ival, const float* dim) {
  const int mode = -2;
  int st = 0;
  opensq(unit, name, namelen, &mode, &st);
  if (st == 0) {
    static const recio::Format header("(F10.2,I10,I10,I6)");
    st = (recio::write(*unit, header) << *dim << *ival << 0 << 0).end();
  }
  if (st != 0) {
    std::string shown(textfield::view(name, namelen).substr(0, 80));
    fatal("crfres", "Unable to write to file " + shown, 0);
  }
}

void crfresn(const int* unit, const int* n, const int* ival, const float* dim) {
  char name[NAME_FIELD];
  res_name(n, name);
  crfres(unit, name, NAME_FIELD, ival, dim);
}

void ecores(const int* unit, const float* x, const float* y, const float* z, const int* code) {
  static const recio::Format three("(3F10.3,I6)");
  static const recio::Format two("(3F10.2,I6)");
  // F10.3 has room for -9999.500 but not for -10000.000, which takes 11 characters; such points,
  // and those with z from 90000 up, get two decimals.
  const bool fine = *z < 90000.0f && *z > -10000.0f && *y > -10000.0f && *x > -10000.0f;
  int st = (recio::write(*unit, fine ? three : two) << *x << *y << *z << *code).end();
  if (st != 0) fatal("ecores", "Error writing to file on unit %", *unit);
}

void ouvres(const int* unit, const int* n, int* ival, float* dim) {
  char name[NAME_FIELD];
  const int mode = 1;
  int st = res_name(n, name);
  if (st == 0) opensq(unit, name, NAME_FIELD, &mode, &st);
  if (st == 0) {
    // Read into locals first: a failed name, open or header read leaves -1 in both results, never
    // a half-read header.
    float d = 0.0f;
    int i = 0;
    st = (recio::read(*unit) >> d >> i).end();
    if (st == 0) {
      *dim = d;
      *ival = i;
      return;
    }
  }
  *ival = -1;
  *dim = -1.0f;
}

void lires(const int* unit, float* x, float* y, float* z, int* code, int* end) {
  float a = 0.0f, b = 0.0f, c = 0.0f;
  int k = 0;
  int st = (recio::read(*unit) >> a >> b >> c >> k).end();
  // End of file and a bad record both give end = 1, and the caller's point keeps its previous
  // values.
  if (st != 0) {
    *end = 1;
    return;
  }
  *x = a;
  *y = b;
  *z = c;
  *code = k;
  *end = 0;
}
