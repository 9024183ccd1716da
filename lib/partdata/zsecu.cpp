// The safety height of a tool path: journal record 41, or the legacy
// outil<N>.zma file.

#include "partdata/zsecu.h"

#include <cstring>
#include <string_view>

#include "foundation/charfuns.h"
#include "foundation/fichfuns.h"
#include "foundation/journal.h"
#include "foundation/textfield.h"
#include "foundation/tvrerr.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

constexpr int NAME_FIELD = 4096;
constexpr int RECORD_FIELD = 40;

int zma_name(const int* n, char* name) {
  static const char suffix[] = ".zma";
  return outfil(n, name, NAME_FIELD, suffix, static_cast<int>(sizeof suffix - 1));
}

}  // namespace

void lizsec(const int* unit, const int* n, float* zsec, int* found) {
  // A sub-numbered tool path uses the files of its main number.
  int t = *n;
  if (t > 1000) t = t % 10000;

  *found = 0;
  char field[RECORD_FIELD];
  int rec = 0;
  const int code = ZSEC_RECORD;
  journal_get_f(&t, &rec, &code, field, RECORD_FIELD);
  if (rec > 0) {
    // The record's leading number; a record without one is a read error of
    // the record I/O layer, which ends the program.
    recio::read(recio::Internal(static_cast<const char*>(field), RECORD_FIELD)) >> *zsec;
    *found = 1;
    return;
  }

  char name[NAME_FIELD];
  if (zma_name(&t, name) != 0) return;
  const int mode = 1;
  int st = 0;
  opensq(unit, name, NAME_FIELD, &mode, &st);
  if (st != 0) return;

  recio::write(recio::CONSOLE).end();
  recio::write(recio::CONSOLE) << "!!! attention vous utilisez outil.zma !!!"
                               << textfield::view(name, NAME_FIELD);
  recio::write(recio::CONSOLE).end();

  float z = 0.0f;
  recio::read(*unit) >> z;  // unreadable contents end the program
  recio::close(*unit);
  *zsec = z;
  ecrzma(&t, &z, found);
}

int ecrzma(const int* n, const float* z, int* found) {
  *found = 0;

  // The legacy file first. It cannot stop the run: a file that cannot be
  // written is reported to the caller, and the journal still gets the value.
  int result = 0;
  char name[NAME_FIELD];
  result = zma_name(n, name);
  const int unit = lunfre();
  if (result == 0 && unit < 0) result = WF_FAIL;
  if (result == 0) {
    const int mode = 2;
    int st = 0;
    opensq(&unit, name, NAME_FIELD, &mode, &st);
    if (st != 0) {
      result = WF_NOCREATE;
    } else {
      if ((recio::write(unit) << *z).end() != recio::IO_OK) result = WF_WRITE;
      if (recio::close(unit) != recio::IO_OK && result == 0) result = WF_WRITE;
    }
  }

  // Record 41: rewritten when there is one. Otherwise the lookup's status is
  // handed on, so that the journal reuses deleted room or appends.
  char field[RECORD_FIELD];
  int rec = 0;
  const int code = ZSEC_RECORD;
  journal_get_f(n, &rec, &code, field, RECORD_FIELD);
  std::memset(field, ' ', RECORD_FIELD);
  (recio::write(recio::Internal(field, RECORD_FIELD)) << *z << "   outil.zma").end();
  journal_put_f(n, &rec, &code, field, RECORD_FIELD);
  if (rec > 0) *found = 1;
  return result;
}
