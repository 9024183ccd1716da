// The part surface database: basepart.bas and its companion direct files
// (see basesurf.h), and the part's extent.
#include "partdata/basesurf.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/expand.h"
#include "foundation/fbcommon.h"
#include "foundation/fbget.h"
#include "foundation/fbput.h"
#include "foundation/fbread.h"
#include "foundation/fbwrite.h"
#include "foundation/fichfuns.h"
#include "foundation/textfield.h"
#include "foundation/tvrerr.h"
#include "foundation/wfbopend.h"
#include "foundation/zone.h"
#include "partdata/litran.h"
#include "partdata/reperef.h"
#include "partdata/saturate.h"
#include "recio/format.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

// One companion file (kinds 8 to 12).
struct ListFile {
  int unit = 0;
  bool open = false;
  int count = 0;   // records of a point list file, as far as this process knows
  int status = 0;  // status cell handed to the binary-file layer for this unit
};

// State shared by the routines below. The lists are indexed by kind - BS_VISU, and acc holds a
// minimum and a maximum for each axis in turn: x, then y, then z.
struct Gbpiece {
  // With 1 a missing file is an error; with other values bsopen and bslopen create it. A change
  // affects later opens only, since a unit already open keeps the mode it was opened with.
  int mode = 1;
  // basepart.bas
  bool part_open = false;
  int part_unit = 0;
  // Highest record number bsread and bswrite accept. It counts the nine leading records too, so it
  // is 9 in a file without entities.
  int part_count = 0;
  int part_status = 0;  // status cell of the basepart.bas unit
  ListFile lists[5];    // kinds 8..12
  int ntype1 = 0, ntype2 = 0;
  float acc[BS_NBOX] = {};
};

// The module state, one per process.
Gbpiece gbpiece;

// The order must follow the kind numbers, because bslopen picks name and field list with kind -
// BS_VISU.
const char* const kListName[5] = {"basevisu.bas", "baseusib.bas", "baseusis.bas", "baseface.bas",
                                  "basedim.bas"};
const char* const kListFields[5] = {"3R", "3R", "3R", "3R", "6R"};

// Field list of basepart.bas: 12 and "R" written with "(i2,1a)" into 4
// characters.
const char kPartFields[] = "12R ";

bool is_list_kind(int kind) { return kind >= BS_VISU && kind <= BS_DIM; }
bool is_point_kind(int kind) { return kind >= BS_VISU && kind <= BS_FACE; }
ListFile& list_of(int kind) { return gbpiece.lists[kind - BS_VISU]; }

// Reals from the files become integers only within the int range: NaN is 0,
// values beyond the range saturate.
int saturate(double d) { return saturate_int(d); }
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, where trunc_int gives 2 and -2.
int nearest_int(float r) { return saturate(std::round(static_cast<double>(r))); }
int trunc_int(float r) { return saturate(std::trunc(static_cast<double>(r))); }

// "$TVRZONE/<file>", expanded and normalised.
std::string zone_name(const char* file) {
  std::string text = std::string("$TVRZONE/") + file;
  std::vector<char> buf(8192, ' ');
  int st = 0;
  expfile_f(text.data(), static_cast<int>(text.size()), buf.data(), static_cast<int>(buf.size()), &st);
  return textfield::str(buf.data(), static_cast<int>(buf.size()));
}

// Records the binary-file layer holds for a unit (the file's real size),
// a record begun at the end and not yet written included.
int real_count(int unit) {
  // A unit unknown to the layer or not open counts as holding no records, so beyond() refuses
  // every positive record number on it.
  fbunit* u = fb_state(unit);
  if (!u || !u->open) return 0;
  const int n = u->header.count;
  // With 12 records in the header and record 13 begun, the result is 13; rewriting record 5 leaves
  // it at 12.
  return u->pending && u->pending_no > n ? u->pending_no : n;
}

// Reads of records the file does not hold are refused before they reach the
// layer, whose failures stay reported on the unit until it is closed: a
// walk that ran off the end of one list must not stop the next ones.
bool beyond(int unit, int rec) { return rec < 0 || rec > real_count(unit); }

int clamp_count(int n, int real) {
  if (n < 0) return 0;
  return n > real ? real : n;
}

// Reads n reals of record rec on an open unit, whose failures the layer
// reports in the unit's status cell; returns that status, or WF_EOF for a
// record the file does not hold.
int cell_read(int unit, int* cell, int rec, int n, float* values) {
  if (beyond(unit, rec)) return WF_EOF;
  fbreadr(&unit, &rec, cell);
  // values is filled only when the record was reached, so callers must test the status before
  // using it.
  if (*cell == 0) fbgetrn(&n, values);
  return *cell;
}

// Begins record rec on an open unit with n reals; returns the status cell.
int cell_write(int unit, int* cell, int rec, int n, const float* values) {
  fbrec(&unit, &rec, cell);
  if (*cell == 0) fbputrn(&n, values);
  return *cell;
}

// Reads 12 reals of record rec of basepart.bas, which is open.
int part_read(int rec, float* values) {
  return cell_read(gbpiece.part_unit, &gbpiece.part_status, rec, BS_NFIELDS, values);
}

// Begins record rec of basepart.bas with the 12 reals.
int part_write(int rec, const float* values) {
  return cell_write(gbpiece.part_unit, &gbpiece.part_status, rec, BS_NFIELDS, values);
}

// Counts the entities of type 1 and 2.
void recount_types() {
  // Both start from zero, so that reopening the file does not add to the counts of the previous
  // open.
  gbpiece.ntype1 = gbpiece.ntype2 = 0;
  float rec[BS_NFIELDS];
  for (int r = BS_FIRST_ENTITY; r <= gbpiece.part_count; ++r) {
    if (part_read(r, rec) != 0) break;
    const int t = nearest_int(rec[0]);
    if (t == 1) ++gbpiece.ntype1;
    if (t == 2) ++gbpiece.ntype2;
  }
}

// Opens basepart.bas when needed; returns the status.
int ensure_part() {
  if (gbpiece.part_open) return 0;
  // An implicit open uses the mode in force: after bsmode(1) a missing file makes the calling read
  // or write fail instead of creating it.
  int st = 0;
  bsopen(&st);
  return st;
}

// The pair of a header or entity record (fields 10 and 12).
int pair_of(const float* rec) {
  int n = 0;
  bsjoin(&rec[9], &rec[11], &n);
  return n;
}

// The accumulator of the list walks.
void acc_reset() {
  // The limits start inverted so that the first point replaces both. If no point arrives, the
  // minimum stays above the maximum, which is how an empty extent can be recognised.
  for (int i = 0; i < BS_NBOX; i += 2) {
    gbpiece.acc[i] = 9999999.0f;
    gbpiece.acc[i + 1] = -9999999.0f;
  }
}

void acc_extend(const float* p) {
  for (int i = 0; i < 3; ++i) {
    // Two separate tests, not an else: the first point has to become the minimum and the maximum
    // at once.
    if (p[i] < gbpiece.acc[2 * i]) gbpiece.acc[2 * i] = p[i];
    if (p[i] > gbpiece.acc[2 * i + 1]) gbpiece.acc[2 * i + 1] = p[i];
  }
}

bool undefined_point(float x, float z) { return x >= BS_UNDEFINED || z >= BS_UNDEFINED; }

// A point of frame `frame` into the calculation frame, then into the
// accumulator.
void acc_point(float x, float y, float z, int frame) {
  const float in[3] = {x, y, z};
  float p[3];
  int st = 0;
  rep_to_calc_f(&frame, in, p, &st);
  acc_extend(p);
}

// Display list from record p up to its separator. A failed read ends the
// walk.
void walk_visu(int p, int frame) {
  int st = 0;
  // The status needs no test here: on a list that is not open bslget8 gives WF_NOTOPEN and the
  // walk ends at its first read.
  bslopen8(&st);
  if (p == 0) return;
  for (int rec = p;; ++rec) {
    float x, y, z;
    bslget8(&rec, &x, &y, &z, &st);
    if (st != 0 || x == BS_SEPARATOR) return;
    if (!undefined_point(x, z)) acc_point(x, y, z, frame);
    // Stops before ++rec would overflow; the loop has no other upper bound than a failed read or
    // the separator.
    if (rec == INT_MAX) return;
  }
}

// Face list from record p up to its end record. A failed read ends the walk.
void walk_face(int p, int frame) {
  int st = 0;
  bslopen11(&st);
  if (p == 0) return;
  // 64 bits wide, so that stepping past INT_MAX is well defined and next() can refuse the record.
  std::int64_t rec = p;
  // Shared by next() and points(), which overwrite them with each record; sizes and counts must
  // therefore be copied out before points() runs.
  float x, y, z;
  auto next = [&]() {
    if (rec > INT_MAX) return false;
    int r = static_cast<int>(rec++);
    bslget11(&r, &x, &y, &z, &st);
    return st == 0;
  };
  // Consumes n point records, undefined ones included, so that the position stays in step with the
  // list; false when a read fails.
  auto points = [&](std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) {
      if (!next()) return false;
      if (!undefined_point(x, z)) acc_point(x, y, z, frame);
    }
    return true;
  };
  for (;;) {
    if (!next()) return;  // type record
    const int type = trunc_int(x);
    if (type == 99998) return;
    if (type == 1) {
      if (!next()) return;  // size record: points per row, rows
      // The product is taken in 64 bits: 50000 points in 50000 rows are 2500000000, beyond an int.
      // A size that is not positive consumes no points, and the next record is read as a type.
      const std::int64_t per_row = trunc_int(x), rows = trunc_int(y);
      if (per_row > 0 && rows > 0 && !points(per_row * rows)) return;
    } else {
      // Other types are runs of points, each with its own count, closed by a zero count. Type 2,
      // count 3, three points and count 0 use six records, and the seventh is the next type. A
      // negative count is passed over without points.
      for (;;) {
        if (!next()) return;  // count record
        const int n = trunc_int(x);
        if (n == 0) break;
        if (n > 0 && !points(n)) return;
      }
    }
  }
}

// Walks both lists of an entity record.
void walk_entity(const float* rec, int frame) {
  // Fields 8 and 11 hold the first records of the entity's display and face lists; zero means that
  // it has no such list.
  walk_visu(trunc_int(rec[7]), frame);
  walk_face(trunc_int(rec[10]), frame);
}

// Header field 1 (truncated), bounded by the records basepart.bas holds.
int entity_end(const float* header) { return clamp_count(trunc_int(header[0]), gbpiece.part_count); }

// The last entity record, from the header record of basepart.bas; false when
// the header cannot be read.
bool last_entity(int* end) {
  float head[BS_NFIELDS];
  const int one = 1;
  int st = 0;
  // This read also opens basepart.bas when it is closed, so the callers need no open of their own.
  bsread(&one, head, &st);
  if (st != 0) return false;
  *end = entity_end(head);
  return true;
}

// The unit of basepart.bas was opened for reading only.
bool part_read_only() {
  fbunit* u = gbpiece.part_open ? fb_state(gbpiece.part_unit) : nullptr;
  return u && u->mode == 1;
}

// Sets one field in all entities of a group. It leaves mode 3 in force and closes basepart.bas and
// the dimension file at the end, so the next access reopens them.
void group_change(int group, int field, float value) {
  gbpiece.mode = 3;
  // Opened for reading by an earlier access: reopen it for the update, which
  // would otherwise be lost without a word.
  if (part_read_only()) bsclose();
  int end = 0;
  if (!last_entity(&end)) return;
  int st = 0;
  for (int r = BS_FIRST_ENTITY; r <= end; ++r) {
    int code = 0, five = 5;
    float real = 0;
    bsgetf(&r, &five, &code, &real, &st);
    if (st != 0) break;
    // The group is the thousands part of field 5: code 12045 belongs to group 12. The division
    // drops the fraction towards zero, so codes from -999 to 999 all fall into group 0.
    if (code / 1000 == group) bsputf(&r, &field, &value, &st);
  }
  bsclose();
  bslclose12(&st);
}

void list_close(int kind, int* status) {
  ListFile& l = list_of(kind);
  *status = 0;
  if (!l.open) return;
  fbclose_f(&l.unit, status);
  // Cleared even when the close reports an error. The count is left alone, because bslopen works
  // it out again for point lists.
  l.open = false;
}

}  // namespace

// ---------------------------------------------------------------- core

void bsmode(const int* mode) { gbpiece.mode = *mode; }

void bsopen(int* status) {
  *status = 0;
  // An open file is kept as it is, even if bsmode has changed the mode since; bsclose must come
  // first for the new mode to take effect.
  if (gbpiece.part_open) return;
  const std::string name = zone_name("basepart.bas");
  const bool exists = recio::exists(name);
  int unit = 0, st = 0;
  fb_free_unit_f(&unit, &st);
  if (!exists) {
    gbpiece.part_count = 9;
    if (gbpiece.mode == 1) {
      *status = BS_NOTDONE;
      return;
    }
    const int create = 2;
    wfbopend(&unit, name.data(), static_cast<int>(name.size()), &create, kPartFields, 4,
             &gbpiece.part_status);
    if (gbpiece.part_status != 0) {
      *status = gbpiece.part_status;
      return;
    }
    gbpiece.part_open = true;
    gbpiece.part_unit = unit;
    float rec[BS_NFIELDS] = {};
    // The nine leading records are written as zeros, then record 1 again with 9 in field 1. Record
    // 1 is the header and record 2 belongs to bshdput; the first bsnew therefore gets record 10.
    for (int r = 1; r <= 9; ++r) part_write(r, rec);
    rec[0] = 9.0f;
    part_write(1, rec);
  } else {
    wfbopend(&unit, name.data(), static_cast<int>(name.size()), &gbpiece.mode, kPartFields, 4,
             &gbpiece.part_status);
    if (gbpiece.part_status != 0) {
      *status = gbpiece.part_status;
      return;
    }
    gbpiece.part_open = true;
    gbpiece.part_unit = unit;
    // The count of header field 1 may not exceed what the file holds.
    const int real = real_count(unit);
    // Stands as the fallback when the header cannot be read. Otherwise the header decides within
    // this bound: 60 in the header of a file of 50 records gives 50.
    gbpiece.part_count = real;
    float rec[BS_NFIELDS];
    if (real >= 1 && part_read(1, rec) == 0) gbpiece.part_count = clamp_count(nearest_int(rec[0]), real);
  }
  recount_types();
}

void bsnew(const int* type, int* entity, int* status) {
  *status = BS_NOTDONE;
  if (!gbpiece.part_open) {
    // A new entity needs a writable file, so the open asks for update. A file that is already open
    // keeps its mode, and a refused write is handled further down.
    gbpiece.mode = 3;
    int st = 0;
    bsopen(&st);
    if (st != 0) {
      *status = st;
      return;
    }
  }
  // Raised before the write, because bswrite refuses record numbers above part_count.
  ++gbpiece.part_count;
  float rec[BS_NFIELDS] = {};
  if (*type == 1) {
    ++gbpiece.ntype1;
  } else if (*type == 2) {
    ++gbpiece.ntype2;
  } else {
    recio::write(recio::CONSOLE) << "Unknown entity type";
    return;
  }
  rec[0] = static_cast<float>(*type);
  *entity = gbpiece.part_count;
  int st = 0;
  bswrite(entity, rec, &st);
  if (st != 0) {
    // Not written (a file opened for reading only): the record is not taken.
    --gbpiece.part_count;
    --(*type == 1 ? gbpiece.ntype1 : gbpiece.ntype2);
    *status = st;
    return;
  }
  // The header is read back and only its first three fields are replaced, since bslsave keeps the
  // list counts in later fields of the same record.
  float head[BS_NFIELDS];
  const int one = 1;
  bsread(&one, head, &st);
  if (st != 0) {
    *status = st;
    return;
  }
  head[0] = static_cast<float>(gbpiece.part_count);
  head[1] = static_cast<float>(gbpiece.ntype1);
  head[2] = static_cast<float>(gbpiece.ntype2);
  bswrite(&one, head, status);
}

void bsread(const int* rec, float* values, int* status) {
  *status = ensure_part();
  if (*status != 0) return;
  // The limit is the count in memory, not the size of the file; records beyond it are refused even
  // if the file holds them.
  if (*rec < 1 || *rec > gbpiece.part_count) {
    *status = BS_NOTDONE;
    return;
  }
  *status = part_read(*rec, values);
}

void bswrite(const int* rec, const float* values, int* status) {
  *status = ensure_part();
  if (*status != 0) return;
  if (*rec < 1 || *rec > gbpiece.part_count) {
    *status = BS_NOTDONE;
    return;
  }
  *status = part_write(*rec, values);
}

void bsgetf(const int* entity, const int* field, int* ivalue, float* rvalue, int* status) {
  if (*field < 1 || *field > BS_NFIELDS) {
    *status = BS_NOTDONE;
    return;
  }
  float rec[BS_NFIELDS];
  bsread(entity, rec, status);
  if (*status != 0) return;
  // Field 10 is one half of a pair with field 12, so it is given only as the joined integer, with
  // 0 as the real. Other fields come back both as stored and rounded.
  if (*field == 10) {
    *ivalue = pair_of(rec);
    *rvalue = 0.0f;
  } else {
    *rvalue = rec[*field - 1];
    *ivalue = nearest_int(*rvalue);
  }
}

void bsputf(const int* entity, const int* field, const float* value, int* status) {
  if (*field < 1 || *field > BS_NFIELDS) {
    *status = BS_NOTDONE;
    return;
  }
  float rec[BS_NFIELDS];
  // Records are written whole, so the other eleven fields have to be fetched first or they would
  // be lost.
  bsread(entity, rec, status);
  if (*status != 0) return;
  // Stores this one real even for field 10; a number that may need both halves goes through
  // bssplit and bsputl.
  rec[*field - 1] = *value;
  bswrite(entity, rec, status);
}

void bsputl(const int* entity, const float* a, const float* b, int* status) {
  float rec[BS_NFIELDS];
  bsread(entity, rec, status);
  if (*status != 0) return;
  rec[9] = *a;
  rec[11] = *b;
  bswrite(entity, rec, status);
}

// Appends one point after the last counted record. Calls for a list that is not open, or for a
// kind without points, are ignored, and a write error stays in the list's status cell because
// there is no status argument.
void bsladd(const int* kind, const float* x, const float* y, const float* z) {
  if (!is_point_kind(*kind)) return;
  ListFile& l = list_of(*kind);
  if (!l.open) return;
  // The new count is also the record number, so it must be raised before fbrec.
  ++l.count;
  fbrec(&l.unit, &l.count, &l.status);
  fbputr(x);
  fbputr(y);
  fbputr(z);
}

void bslnew(const int* entity, const int* kind, int* status) {
  if (!is_point_kind(*kind)) {
    *status = BS_NOTDONE;
    return;
  }
  const float sep = BS_SEPARATOR;
  // Ends the list before it, so that a walk of that list does not run on into the new one.
  bsladd(kind, &sep, &sep, &sep);
  // The record the next bsladd will fill: with 20 records the separator becomes 21 and the entity
  // is given 22.
  const int first = list_of(*kind).count + 1;
  if (*kind == BS_USIS) {
    float a, b;
    bssplit(&first, &a, &b);
    bsputl(entity, &a, &b, status);
  } else {
    // Apart from BS_USIS the kind number is also the number of the entity field that holds the
    // list start.
    const float v = static_cast<float>(first);
    bsputf(entity, kind, &v, status);
  }
}

// Stores the list's length in the header record. Call it after adding points and before closing:
// bslopen trusts the header, so if 30 records were written but 20 are recorded, the next point
// overwrites record 21.
void bslsave(const int* kind) {
  if (!is_point_kind(*kind)) return;
  float head[BS_NFIELDS];
  const int one = 1;
  int st = 0;
  bsread(&one, head, &st);
  if (st != 0) return;
  const int n = list_of(*kind).count;
  if (*kind == BS_USIS) {
    bssplit(&n, &head[9], &head[11]);
  } else {
    head[*kind - 1] = static_cast<float>(n);
  }
  bswrite(&one, head, &st);
}

void bslget(const int* kind, const int* rec, float* x, float* y, float* z, int* status) {
  if (!is_point_kind(*kind)) {
    *status = BS_NOTDONE;
    return;
  }
  ListFile& l = list_of(*kind);
  if (!l.open) {
    *status = WF_NOTOPEN;
    return;
  }
  // Bounded by what the file holds, not by the list's count.
  if (beyond(l.unit, *rec)) {
    *status = WF_EOF;
    return;
  }
  fbreadr(&l.unit, rec, &l.status);
  if (l.status == 0) {
    fbgetr(x);
    fbgetr(y);
    fbgetr(z);
  }
  *status = l.status;
}

void bslopen(const int* kind, int* status) {
  *status = 0;
  if (!is_list_kind(*kind)) {
    *status = BS_NOTDONE;
    return;
  }
  ListFile& l = list_of(*kind);
  if (l.open) return;
  const int k = *kind - BS_VISU;
  int unit = 0, st = 0;
  fb_free_unit_f(&unit, &st);
  const std::string name = zone_name(kListName[k]);
  const int fieldslen = static_cast<int>(std::strlen(kListFields[k]));
  if (!recio::exists(name)) {
    if (gbpiece.mode == 1) {
      *status = BS_NOTDONE;
      return;
    }
    const int create = 2;
    wfbopend(&unit, name.data(), static_cast<int>(name.size()), &create, kListFields[k], fieldslen,
             &l.status);
    if (l.status != 0) {
      *status = l.status;
      return;
    }
    l.unit = unit;
    // Must be set before the bsladd below, which ignores a closed list.
    l.open = true;
    // A new point list begins with a separator in record 1, so its first real list starts at
    // record 3, after the separator bslnew adds, and 0 stays free to mean no list. The dimension
    // file gets none, since its records are addressed by entity number.
    if (is_point_kind(*kind)) {
      l.count = 0;
      const float sep = BS_SEPARATOR;
      bsladd(kind, &sep, &sep, &sep);
      bslsave(kind);
    }
    return;
  }
  wfbopend(&unit, name.data(), static_cast<int>(name.size()), &gbpiece.mode, kListFields[k], fieldslen,
           &l.status);
  if (l.status != 0) {
    *status = l.status;
    return;
  }
  l.unit = unit;
  l.open = true;
  if (!is_point_kind(*kind)) return;
  // The header's count, bounded by the records the file holds.
  const int real = real_count(unit);
  int n = 0;
  bsgethd(kind, &n, &st);
  // Records past the header's count are treated as free and will be overwritten; without a
  // readable header all records are kept.
  l.count = st == 0 ? clamp_count(n, real) : real;
  bool separated = false;
  if (l.count >= 1) {
    float x = 0, y, z;
    bslget(kind, &l.count, &x, &y, &z, &st);
    separated = st == 0 && x == BS_SEPARATOR;
  }
  // The last counted record must be a separator, or a walk of the last list would find no end. An
  // empty list gets one too; with mode 1 nothing is added.
  if (!separated && gbpiece.mode != 1) {
    const float sep = BS_SEPARATOR;
    bsladd(kind, &sep, &sep, &sep);
    bslsave(kind);
  }
}

void bsdimget(const int* entity, float* box, int* status) {
  ListFile& l = list_of(BS_DIM);
  if (!l.open) {
    bslopen12(status);
    if (*status != 0) return;
  }
  if (*entity < 1) {
    *status = BS_NOTDONE;
    return;
  }
  *status = cell_read(l.unit, &l.status, *entity, BS_NBOX, box);
}

void bsdimput(const int* entity, const float* box, int* status) {
  if (*entity < 1) {
    *status = BS_NOTDONE;
    return;
  }
  // An undefined box also puts 2 into the entity's field 3. boxpiece, boxdim and bsrange7 take
  // only entities with 1 there, so this one drops out of the extents. The box itself is still
  // written.
  if (std::fabs(box[0]) > BS_UNDEFINED) {
    const int three = 3;
    const float two = 2.0f;
    int st = 0;
    bsputf(entity, &three, &two, &st);
  }
  ListFile& l = list_of(BS_DIM);
  if (!l.open) {
    bslopen12(status);
    if (*status != 0) return;
  }
  *status = cell_write(l.unit, &l.status, *entity, BS_NBOX, box);
}

void bsclose() {
  if (!gbpiece.part_open) return;
  int st = 0;
  fbclose_f(&gbpiece.part_unit, &st);
  gbpiece.part_open = false;
}

void bscloseall() {
  int st = 0;
  // The lists are closed without saving their counts; bslsave has to be called before.
  for (int kind = BS_VISU; kind <= BS_DIM; ++kind) list_close(kind, &st);
  bsclose();
}

void bsgrp7(const int* group, const float* value) { group_change(*group, 7, *value); }

void bsgrpst(const int* group, const int* state) { group_change(*group, 3, static_cast<float>(*state)); }

void bsgrpoff(const int* group) {
  // Any value other than 1 in field 3 keeps the group out of boxpiece, boxdim and bsrange7;
  // bsgrpon brings it back with 1.
  const int off = 3;
  bsgrpst(group, &off);
}

void bsgrpon(const int* group) {
  const int on = 1;
  bsgrpst(group, &on);
}

// A float holds every integer exactly only up to 16777216, so large record numbers are stored in
// two parts. If 20000123 is at or above the limit, it becomes a = -20000 and b = 123.
void bssplit(const int* n, float* a, float* b) {
  if (*n < BS_PAIR_LIMIT) {
    *a = static_cast<float>(*n);
    *b = 0.0f;
  } else {
    *a = -static_cast<float>(*n / 1000);
    *b = static_cast<float>(*n % 1000);
  }
}

void bsjoin(const float* a, const float* b, int* n) {
  // The negative sign marks the two-part form: -20000 and 123 give 20000 * 1000 + 123 = 20000123.
  // Otherwise b is not looked at. The sum is formed in double, so damaged values saturate instead
  // of overflowing.
  if (*a < 0.0f) {
    const double v = static_cast<double>(trunc_int(-*a)) * 1000.0 + static_cast<double>(trunc_int(*b));
    *n = saturate(v);
  } else {
    *n = trunc_int(*a);
  }
}

// Keeps the same four values in two places, as text in the zone and as reals in record 2 of
// basepart.bas; bshdget compares the two. A fifth value of 100 goes with them.
void bshdput(const int* values) {
  char text[80];
  static const recio::Format fmt("(5i10)");
  recio::write(recio::Internal(text, 80), fmt) << values[0] << values[1] << values[2] << values[3] << 100;
  int n = 0;
  const int code = BS_ZONE_HEADER;
  char found[80];
  // This lookup only supplies n for the zone_put_f below; the text found is not used.
  zone_get_f(&n, &code, found, 80);
  zone_put_f(&n, &code, text, 80);
  float rec[BS_NFIELDS] = {};
  for (int i = 0; i < 4; ++i) rec[i] = static_cast<float>(values[i]);
  rec[4] = 100.0f;
  const int two = 2;
  int st = 0;
  bswrite(&two, rec, &st);
}

void bshdget(int* values) {
  char text[80];
  int n = 0;
  const int code = BS_ZONE_HEADER;
  zone_get_f(&n, &code, text, 80);
  const char part[] = "$TVRZONE/basepart.bas";
  // Tested first because bsread opens the file on demand and, unless the mode is 1, would create a
  // missing one.
  const bool exists = fexist(part, static_cast<int>(sizeof part - 1));
  // Record 2 of basepart.bas, zeros when it cannot be read.
  float rec[BS_NFIELDS] = {};
  if (exists) {
    const int two = 2;
    int st = 0;
    bsread(&two, rec, &st);
    if (st != 0) std::memset(rec, 0, sizeof rec);
  }
  bool read = false;
  if (n > 0) {
    int v[5] = {};
    if ((recio::read(recio::Internal(text, 80)) >> v[0] >> v[1] >> v[2] >> v[3] >> v[4]).end() == 0) {
      read = true;
    } else {
      // A text with fewer than five readable numbers gets a second try with three, and the fourth
      // value is taken as 3000.
      v[3] = 3000;
      read = (recio::read(recio::Internal(text, 80)) >> v[0] >> v[1] >> v[2]).end() == 0;
    }
    if (read) {
      if (!exists) {
        values[0] = 0;
        values[1] = 0;
        values[2] = 200;
        values[3] = 3000;
        return;
      }
      for (int i = 0; i < 4; ++i) {
        // A value counts only when both copies agree. With 10, 20, 200, 3000 in the zone and 10,
        // 25, 200, 3000 in record 2 the result is 10, 100000, 200, 3000: a mismatch gives 100000
        // for the first two and 0 for the others.
        const bool same = static_cast<double>(v[i]) == static_cast<double>(rec[i]);
        values[i] = same ? v[i] : (i < 2 ? 100000 : 0);
      }
      return;
    }
  }
  // No record 32 (or one that holds no header).
  if (exists && rec[0] != 0.0f) {
    values[2] = 0;
    values[3] = 0;
  } else {
    values[0] = 0;
    values[1] = 0;
    values[2] = 200;
    values[3] = 3000;
  }
}

// ---------------------------------------------------------------- per kind

#define BS_PUTI(k)                                               \
  void bsput##k(const int* entity, const int* value, int* status) { \
    const int f = k;                                             \
    const float v = static_cast<float>(*value);                  \
    bsputf(entity, &f, &v, status);                              \
  }
// The real is dropped and the caller gets the rounded integer; for field 10 that is the joined
// pair.
#define BS_GETI(k)                                         \
  void bsget##k(const int* entity, int* value, int* status) { \
    const int f = k;                                       \
    float r = 0;                                           \
    bsgetf(entity, &f, value, &r, status);                 \
  }
BS_PUTI(3)
BS_PUTI(4)
BS_PUTI(5)
BS_PUTI(6)
BS_GETI(3)
BS_GETI(4)
BS_GETI(5)
BS_GETI(6)
BS_GETI(8)
BS_GETI(9)
BS_GETI(10)
BS_GETI(11)
#undef BS_PUTI
#undef BS_GETI

void bsput7(const int* entity, const float* value, int* status) {
  const int f = 7;
  bsputf(entity, &f, value, status);
}

void bsget7(const int* entity, float* value, int* status) {
  const int f = 7;
  // bsgetf delivers both forms; field 7 is passed on as the real, so its fraction is kept.
  int i = 0;
  bsgetf(entity, &f, &i, value, status);
}

void bsgethd(const int* field, int* value, int* status) {
  if (*field < 1 || *field > BS_NFIELDS) {
    *status = BS_NOTDONE;
    return;
  }
  float head[BS_NFIELDS];
  const int one = 1;
  bsread(&one, head, status);
  if (*status != 0) return;
  *value = *field == 10 ? pair_of(head) : nearest_int(head[*field - 1]);
}

// Entries with the kind fixed by the name. The local constant is needed because the general
// routines take the kind by address.
#define BS_LIST_FORMS(k)                                                          \
  void bsladd##k(const float* x, const float* y, const float* z) {                \
    const int kind = k;                                                           \
    bsladd(&kind, x, y, z);                                                       \
  }                                                                               \
  void bslnew##k(const int* entity, int* status) {                                \
    const int kind = k;                                                           \
    bslnew(entity, &kind, status);                                                \
  }                                                                               \
  void bslsave##k() {                                                             \
    const int kind = k;                                                           \
    bslsave(&kind);                                                               \
  }                                                                               \
  void bslget##k(const int* rec, float* x, float* y, float* z, int* status) {     \
    const int kind = k;                                                           \
    bslget(&kind, rec, x, y, z, status);                                          \
  }
BS_LIST_FORMS(8)
BS_LIST_FORMS(9)
BS_LIST_FORMS(10)
BS_LIST_FORMS(11)
#undef BS_LIST_FORMS

#define BS_OPEN_FORMS(k)             \
  void bslopen##k(int* status) {     \
    const int kind = k;              \
    bslopen(&kind, status);          \
  }                                  \
  void bslclose##k(int* status) { list_close(k, status); }
BS_OPEN_FORMS(8)
BS_OPEN_FORMS(9)
BS_OPEN_FORMS(10)
BS_OPEN_FORMS(11)
BS_OPEN_FORMS(12)
#undef BS_OPEN_FORMS

// ---------------------------------------------------------------- extent

void boxpiece(const int* mode, float* box) {
  int end = 0;
  // box is left untouched when the header cannot be read, whereas boxdim has already set inverted
  // limits by then.
  if (!last_entity(&end)) return;
  int st = 0;
  bslopen11(&st);
  acc_reset();
  const int frame = 1;
  for (int r = BS_FIRST_ENTITY; r <= end; ++r) {
    float rec[BS_NFIELDS];
    bsread(&r, rec, &st);
    if (st != 0) break;
    // Only entities with 1 in field 3 count; mode 1 also leaves out those with 3 in field 6.
    if (trunc_int(rec[2]) != 1) continue;
    if (*mode == 1 && rec[5] == 3.0f) continue;
    walk_entity(rec, frame);
  }
  std::memcpy(box, gbpiece.acc, sizeof gbpiece.acc);
  bscloseall();
}

// Extent of one entity, whatever its fields 3 and 6 say. A failed read gives the inverted limits,
// and the files stay open, unlike after boxpiece.
void boxent(const int* entity, float* box) {
  acc_reset();
  float rec[BS_NFIELDS];
  int st = 0;
  bsread(entity, rec, &st);
  if (st == 0) walk_entity(rec, 1);
  std::memcpy(box, gbpiece.acc, sizeof gbpiece.acc);
}

// Takes the extent from the stored boxes instead of walking the points, so it depends on what
// bsdimput has written.
void boxdim(const int* mode, float* box) {
  for (int i = 0; i < BS_NBOX; i += 2) {
    box[i] = 999999.0f;
    box[i + 1] = -999999.0f;
  }
  int end = 0;
  if (!last_entity(&end)) return;
  int st = 0;
  const int frame = 1;
  for (int r = BS_FIRST_ENTITY; r <= end; ++r) {
    float rec[BS_NFIELDS];
    bsread(&r, rec, &st);
    if (st != 0) break;
    if (rec[2] != 1.0f || rec[7] == 0.0f) continue;
    if (*mode == 1 && rec[5] == 3.0f) continue;
    float b[BS_NBOX], c[BS_NBOX];
    bsdimget(&r, b, &st);
    // One missing box does not end the loop as a failed entity read does; later entities may still
    // have theirs.
    if (st != 0) continue;
    if (std::fabs(b[0]) > BS_UNDEFINED) continue;
    boxrep(b, c, &frame);
    // Widens the result with the converted box c, not with b: x ranges 0 to 10 and 5 to 25 give 0
    // to 25.
    for (int i = 0; i < BS_NBOX; i += 2) {
      if (c[i] < box[i]) box[i] = c[i];
      if (c[i + 1] > box[i + 1]) box[i + 1] = c[i + 1];
    }
  }
  bsclose();
  bslclose12(&st);
}

// Smallest and largest field 7 among entities with 1 in field 3, a display list, and a field 6
// other than 3. If none qualifies, low stays 99999 and high -99999, so low > high means no result.
void bsrange7(float* low, float* high) {
  *low = 99999.0f;
  *high = -99999.0f;
  int end = 0;
  if (!last_entity(&end)) return;
  int st = 0;
  bslopen11(&st);
  for (int r = BS_FIRST_ENTITY; r <= end; ++r) {
    float rec[BS_NFIELDS];
    bsread(&r, rec, &st);
    if (st != 0) break;
    if (rec[2] != 1.0f || rec[5] == 3.0f || rec[7] == 0.0f) continue;
    if (rec[6] < *low) *low = rec[6];
    if (rec[6] > *high) *high = rec[6];
  }
}

void bs_reset() {
  // Must come before the state is replaced, because the unit numbers needed for closing are kept
  // in it.
  bscloseall();
  gbpiece = Gbpiece{};
}
