// The part surface database of the workzone: basepart.bas (a header record,
// the part header, reserved records and one record per entity) and its
// companion direct files, all of single-precision reals:
//
//   basepart.bas  12R  record 1 header, record 2 part header, 3..9 reserved,
//                      10.. one entity each (entity number = record number)
//   basevisu.bas  3R   display point lists           (list kind 8)
//   baseusib.bas  3R   point lists                   (list kind 9)
//   baseusis.bas  3R   point lists                   (list kind 10)
//   baseface.bas  3R   face lists                    (list kind 11)
//   basedim.bas   6R   record n = box of entity n    (kind 12)
//
// Every name is "$TVRZONE/" followed by the file name. The list kind is
// also the entity field that holds the first record of the entity's list
// and the header field that holds the list file's record count. Field 10
// (with field 12) holds a large-integer pair (bssplit / bsjoin).
//
// Entity fields: 1 type (1 or 2), 3 state (1 active, 2 without extent,
// 3 switched off), 4 attribute, 5 group code (group = value div 1000),
// 6 attribute (3: left out of the mode-1 part box and of the field-7
// range), 7 real attribute, 8..11 list starts (0 = no list), 12 second half
// of the field-10 pair.
//
// Point lists: each list is preceded and followed by a separator record
// (99998, 99998, 99998); a new list file begins with one. A coordinate of
// 90000 or more marks an undefined point.
//
// All routines take their arguments by address. Status 0 = done, 1 = not
// done (record beyond the record count, file missing in read mode, unknown
// entity type); other values are the binary-file layer's WF_* codes.
#pragma once

// Not done.
constexpr int BS_NOTDONE = 1;

// Reals per record of basepart.bas, per point, per box.
constexpr int BS_NFIELDS = 12;
constexpr int BS_NBOX = 6;

// First entity record of basepart.bas.
constexpr int BS_FIRST_ENTITY = 10;

// List kinds (also the entity and header fields that refer to them).
constexpr int BS_VISU = 8;
constexpr int BS_USIB = 9;
constexpr int BS_USIS = 10;
constexpr int BS_FACE = 11;
constexpr int BS_DIM = 12;

// x of a separator record, and of the end record of a face list.
constexpr float BS_SEPARATOR = 99998.0f;
// Coordinates from this value on mark an undefined point.
constexpr float BS_UNDEFINED = 90000.0f;
// Pair split threshold of bssplit.
constexpr int BS_PAIR_LIMIT = 5000000;

// Numbered zone.inf record that mirrors the part header.
constexpr int BS_ZONE_HEADER = 32;

// ---- Core routines.

// Open mode: 1 read (the initial mode), 3 update or create.
void bsmode(const int* mode);
// Opens basepart.bas, or creates it (records 1 to 9, header field 1 = 9)
// unless the mode is 1. Status 0, 1 (missing in read mode) or the layer's
// status of a failed create or open (the file then stays closed).
void bsopen(int* status);
// Creates an entity of type 1 or 2 at the end of basepart.bas; entity = its
// record number. Another type prints "Unknown entity type" and gives 1 (the
// record number stays used up).
void bsnew(const int* type, int* entity, int* status);
// Reads / rewrites record rec (12 reals). 1 when rec is beyond the record
// count; bswrite never appends.
void bsread(const int* rec, float* values, int* status);
void bswrite(const int* rec, const float* values, int* status);
// One field of an entity: field 10 gives the pair as an integer (real 0);
// any other field its real and the nearest integer.
void bsgetf(const int* entity, const int* field, int* ivalue, float* rvalue, int* status);
// Rewrites one field of an entity record.
void bsputf(const int* entity, const int* field, const float* value, int* status);
// Rewrites fields 10 and 12 with an already split pair.
void bsputl(const int* entity, const float* a, const float* b, int* status);

// Appends a point record to the list file of the kind (8 to 11), which must
// be open.
void bsladd(const int* kind, const float* x, const float* y, const float* z);
// Begins the entity's list in the kind's file: a separator is appended and
// the entity's field of that kind names the record after it.
void bslnew(const int* entity, const int* kind, int* status);
// Stores the list file's record count in the header (kind 10: as a pair).
void bslsave(const int* kind);
// Reads point record rec of the kind's list file.
void bslget(const int* kind, const int* rec, float* x, float* y, float* z, int* status);
// Opens the list file of the kind (8 to 12), or creates it unless the mode
// is 1 (kinds 8 to 11 then begin with a separator). Status 0, 1 (missing in
// read mode) or the layer's status of a failed create or open; a file that
// could not be opened stays closed.
void bslopen(const int* kind, int* status);
// Box of an entity in basedim.bas (x low, x high, y low, y high, z low,
// z high). bsdimput sets the entity's state to 2 when the first value's
// magnitude exceeds 90000. Both open basedim.bas when needed.
void bsdimget(const int* entity, float* box, int* status);
void bsdimput(const int* entity, const float* box, int* status);
// Closes basepart.bas when open.
void bsclose();
// Closes the five companion files and basepart.bas.
void bscloseall();
// Field 7 / field 3 of every entity whose group code div 1000 is the group;
// basepart.bas and basedim.bas are closed afterwards. Mode becomes 3.
void bsgrp7(const int* group, const float* value);
void bsgrpst(const int* group, const int* state);
void bsgrpoff(const int* group);  // state 3
void bsgrpon(const int* group);   // state 1
// Large integer and its pair of reals: n < 5000000 gives (n, 0), else
// (-(n div 1000), n mod 1000).
void bssplit(const int* n, float* a, float* b);
void bsjoin(const float* a, const float* b, int* n);
// The part header: four integers, kept in numbered zone.inf record 32
// ("(5i10)" with 100 as fifth value) and in record 2 of basepart.bas.
void bshdget(int* values);
void bshdput(const int* values);

// ---- Per-kind forms.
void bsput3(const int* entity, const int* value, int* status);
void bsput4(const int* entity, const int* value, int* status);
void bsput5(const int* entity, const int* value, int* status);
void bsput6(const int* entity, const int* value, int* status);
void bsget3(const int* entity, int* value, int* status);
void bsget4(const int* entity, int* value, int* status);
void bsget5(const int* entity, int* value, int* status);
void bsget6(const int* entity, int* value, int* status);
void bsput7(const int* entity, const float* value, int* status);
void bsget7(const int* entity, float* value, int* status);
void bsget8(const int* entity, int* value, int* status);
void bsget9(const int* entity, int* value, int* status);
void bsget10(const int* entity, int* value, int* status);  // the pair
void bsget11(const int* entity, int* value, int* status);
// Field of header record 1 (field 10: the pair).
void bsgethd(const int* field, int* value, int* status);

void bsladd8(const float* x, const float* y, const float* z);
void bsladd9(const float* x, const float* y, const float* z);
void bsladd10(const float* x, const float* y, const float* z);
void bsladd11(const float* x, const float* y, const float* z);
void bslnew8(const int* entity, int* status);
void bslnew9(const int* entity, int* status);
void bslnew10(const int* entity, int* status);
void bslnew11(const int* entity, int* status);
void bslsave8();
void bslsave9();
void bslsave10();
void bslsave11();
void bslget8(const int* rec, float* x, float* y, float* z, int* status);
void bslget9(const int* rec, float* x, float* y, float* z, int* status);
void bslget10(const int* rec, float* x, float* y, float* z, int* status);
void bslget11(const int* rec, float* x, float* y, float* z, int* status);
void bslopen8(int* status);
void bslopen9(int* status);
void bslopen10(int* status);
void bslopen11(int* status);
void bslopen12(int* status);
// Close the list file of the kind when open (status of the close, else 0).
void bslclose8(int* status);
void bslclose9(int* status);
void bslclose10(int* status);
void bslclose11(int* status);
void bslclose12(int* status);

// ---- The part's extent.

// Bounding box, in the calculation frame, of the points of the display and
// face lists of the active entities; mode 1 also leaves out entities whose
// field 6 is 3. No point found: lows 9999999, highs -9999999. When header
// record 1 cannot be read the box is left as it was. All files are closed
// afterwards.
void boxpiece(const int* mode, float* box);
// The same for one entity's lists, whatever its state, in frame 1 terms
// taken into the calculation frame; reads no header and closes nothing.
void boxent(const int* entity, float* box);
// Box from the basedim.bas boxes of the active entities that have a display
// list (mode 1: and field 6 not 3), each taken into the calculation frame.
// Starts at lows 999999, highs -999999.
void boxdim(const int* mode, float* box);
// Lowest and highest field 7 of the active entities with field 6 not 3 and
// a display list; 99999 / -99999 when there is none.
void bsrange7(float* low, float* high);

// Closes every file of the module and resets its state to that of a fresh
// process (mode 1, no counts). For tests.
void bs_reset();
