// The workzone's length unit: length factor, unit system and gap.

#include "partdata/liunite.h"

#include <cstring>

#include "foundation/expand.h"
#include "foundation/textfield.h"
#include "foundation/zone.h"
#include "recio/transfer.h"

namespace {

// Cache of the unit system code (0: not yet computed) and the factor.
int cached_code = 0;
float cached_factor = 1.0f;

// Numbered record of zone.inf holding the gap text.
constexpr int GAP_RECORD = 31;
constexpr int GAP_FIELD = 60;

}  // namespace

void liunit(int* code, float* factor) {
  if (cached_code == 0) {
    int c = UNIT_METRIC;
    float f = 0.0f;

    // The unit system: "$TVRUNITS" expanded, compared with "inch".
    static const char units[] = "$TVRUNITS";
    char buf[200];
    int st = 0;
    expfile_f(units, static_cast<int>(sizeof units - 1), buf, static_cast<int>(sizeof buf), &st);
    if (textfield::view(buf, static_cast<int>(sizeof buf)) == "inch") c = UNIT_INCH;

    // The length factor: real record EC, searched from the beginning.
    int n = 0;
    zone_get_ec(&n, &f);
    if (n < 0) f = 1.0f;
    if (!(f > 0.0f)) f = 1.0f;

    cached_code = c;
    cached_factor = f;
  }
  if (code) *code = cached_code;
  if (factor) *factor = cached_factor;
}

void unifac(float* factor) {
  int code = 0;
  liunit(&code, factor);
}

void unicod(int* code) {
  float factor = 1.0f;
  liunit(code, &factor);
}

void unicnv(float* value) {
  int code = 0;
  float factor = 1.0f;
  liunit(&code, &factor);
  *value = uninch(&code) / factor;
}

float uninch(const int* code) { return *code == UNIT_INCH ? UNIT_MM_TO_INCH : 1.0f; }

int unityp(const int* code) { return *code == UNIT_INCH ? UNIT_INCH : UNIT_METRIC; }

void ligap(float* gap) {
  char field[GAP_FIELD];
  int n = 0;
  const int code = GAP_RECORD;
  zone_get_f(&n, &code, field, GAP_FIELD);
  float g = 0.0f;
  if (n > 0) {
    // Only the leading number counts; the word behind it ends the read. A
    // record without a readable number is a read error of the record I/O
    // layer, which ends the program.
    recio::read(recio::Internal(static_cast<const char*>(field), GAP_FIELD)) >> g;
  }
  *gap = g;
}

void ecrgap(const float* gap) {
  char field[GAP_FIELD];
  const int code = GAP_RECORD;

  // Only the record number of an existing gap record is wanted.
  int n = 0;
  zone_get_f(&n, &code, field, GAP_FIELD);
  if (n < 1) n = 0;

  std::memset(field, ' ', GAP_FIELD);
  static const recio::Format fmt("(f10.3,a20)");
  static const char word[21] = "   gap              ";
  int st = (recio::write(recio::Internal(field, GAP_FIELD), fmt) << *gap
            << std::string_view(word, 20))
               .end();
  if (st != recio::IO_OK) return;  // not reported, as every outcome of the write
  zone_put_f(&n, &code, field, GAP_FIELD);
}

void liunit_reset_for_tests() {
  cached_code = 0;
  cached_factor = 1.0f;
}
