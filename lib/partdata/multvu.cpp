// The view window of a tool path, read from its view file.

#include "partdata/multvu.h"

#include "foundation/charfuns.h"
#include "foundation/fichfuns.h"
#include "partdata/liunite.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

constexpr int NAME_FIELD = 4096;
// Records before the window: the flag line and the two transforms.
constexpr int FRAME_RECORDS = 9;

}  // namespace

void limul(const int* n, float* w1, float* w2, float* w3, float* w4) {
  const int unit = lunfre();
  float factor = 1.0f;
  unifac(&factor);
  if (unit < 0) return;

  char name[NAME_FIELD];
  static const char suffix[] = ".mul";
  if (outfil(n, name, NAME_FIELD, suffix, static_cast<int>(sizeof suffix - 1)) != 0) return;
  const int mode = 1;
  int st = 0;
  opensq(&unit, name, NAME_FIELD, &mode, &st);
  if (st != 0) return;

  static const recio::Format skip("(A)");
  bool ok = true;
  for (int i = 0; i < FRAME_RECORDS && ok; ++i) {
    char dummy[1];
    ok = (recio::read(unit, skip) >> recio::field(dummy, 1)).end() == recio::IO_OK;
  }
  // The values are read in place: a read that fails part way keeps what it
  // has read, unscaled.
  if (ok) ok = (recio::read(unit) >> *w1 >> *w2).end() == recio::IO_OK;
  if (ok) ok = (recio::read(unit) >> *w3 >> *w4).end() == recio::IO_OK;
  if (ok) {
    *w1 *= factor;
    *w2 *= factor;
    *w3 *= factor;
    *w4 *= factor;
  }
  recio::close(unit);
}
