// zone.inf and the tool path journals, through file accesses, keep mode and
// the in-memory modes: the input holds zone.inf, then the journal of tool
// path 1 (outil1.inf); every kind is walked, records are written, deleted
// and reused, and the in-memory tables are loaded, changed and flushed.
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/journal.h"
#include "foundation/zone.h"
#include "fuzz/fuzzkit.h"

namespace {

// Walks each kind from 1 to ZONE_NUM, bound included, for at most steps reads. The getter must
// match the value type of the kind. n goes back in as each getter left it, and a negative n ends
// the walk of that kind.
void walk_zone(int steps) {
  char text[300];
  for (int kind = 1; kind <= ZONE_NUM; ++kind) {
    int n = 0;
    for (int k = 0; k < steps && n >= 0; ++k) {
      int i = 0, j = 0;
      float r = 0;
      switch (kind) {
        case ZONE_CN: case ZONE_TB: case ZONE_DS: case ZONE_CH: zone_get_int(kind, &n, &i); break;
        case ZONE_EC: zone_get_real(kind, &n, &r); break;
        case ZONE_CB: case ZONE_RE: zone_get_2int(kind, &n, &i, &j); break;
        default: zone_get_str(kind, &n, text, static_cast<int>(sizeof text)); break;
      }
      if (n > 0) {
        // The length is asked through the copy m, so that the call cannot move the cursor n of the
        // walk.
        int m = n, len = 0;
        zone_length(&m, &len);
      }
    }
  }
  for (int code : {101, 105, 113, 7, 250}) {
    int n = 0;
    zone_get(&n, code, text, 80);
    n = 0;
    zone_next_code(&n, code);
  }
  int room = 0, n = 0;
  zone_find_free(ZONE_PJ, &room, &n, 0);
}

// n goes in and out by pointer, so it is set anew before each call. The delete comes before the
// last put, which with n = -1 is meant to find room to reuse.
void change_zone() {
  int n = 0;
  zone_put_str(ZONE_PJ, &n, "project", 7);
  n = 0;
  zone_put_int(ZONE_CN, &n, 42);
  n = 0;
  zone_put_real(ZONE_EC, &n, 2.5f);
  n = 0;
  zone_put_2int(ZONE_CB, &n, 3, 4);
  n = 1;
  zone_put_str(ZONE_PG, &n, "rewritten", 9);  // rewrite of record 1
  n = 2;
  zone_delete(&n, ZONE_CN);
  n = -1;
  zone_put_str(ZONE_SU, &n, "reuse", 5);  // into deleted room
}

// Takes the steps in nested order: keep, on, load, then the changes, then flush, off, free and
// unkeep. The flush must come while the tables are still loaded, or there would be nothing left to
// write.
void memory_zone() {
  int st = 0;
  zone_keep(&st);
  memzone_on(&st);
  memzone_load(&st);
  char text[300];
  for (int code : {101, 102, 105, 106, 109, 113, 120}) {
    int n = 0;
    for (int k = 0; k < 10 && n >= 0; ++k) memzone_get(&n, code, text, 80);
  }
  int n = 0;
  memzone_put(&n, 101, "memory", 6);
  n = 1;
  // The length 4 is passed explicitly because the value holds zero bytes; strlen would count only
  // 1.
  memzone_put(&n, 105, "\x07\0\0\0", 4);
  n = 0;
  memzone_delete(&n, 106);
  memzone_flush(&st);
  memzone_off(&st);
  memzone_free(&st);
  zone_unkeep(&st);
}

// Also serves the seeds: its puts leave the outil1.inf that FUZZ_SEEDS collects. The file calls
// run first, then the same tool path is used through the in-memory tables.
void journal() {
  const int t = 1;
  char text[300];
  for (int code : {101, 102, 103, 104, 105, 106, 5}) {
    int n = 0;
    for (int k = 0; k < 20 && n >= 0; ++k) journal_get(t, &n, code, text, 80);
  }
  float x = 0, y = 0, zmax = 0, zmin = 0;
  int type = 0, n = 0;
  journal_get_pp(t, &n, &x, &y, &zmax, &zmin, &type);
  n = 0;
  const float a = 1, b = 2, c = 3, d = -1;
  const int ty = 2;
  journal_put_pp(t, &n, &a, &b, &c, &d, &ty);
  n = 0;
  journal_put_ip(t, &n, "line");
  int len = 0;
  n = 1;
  journal_length(t, &n, &len);
  n = 2;
  journal_delete_after(t, &n);
  int st = 0;
  journal_keep(t, &st);
  memjournal_on(t, &st);
  memjournal_load(&st);
  n = 0;
  memjournal_get(t, &n, 101, text, 80);
  n = 0;
  memjournal_put(t, &n, 102, "mem", 3);
  memjournal_flush(&st);
  memjournal_off(&st);
  memjournal_free(&st);
  journal_unkeep(&st);
}

}  // namespace

// The writers must run before get, which reads the finished files back. The second seed has an
// empty journal part, for which FUZZ_INPUT writes no outil1.inf at all.
FUZZ_SEEDS(out) {
  change_zone();
  int n = 0;
  zone_put_str(ZONE_GE, &n, "geometry", 8);
  n = 0;
  zone_put_str(ZONE_NUM, &n, "numbered", 8);
  journal();
  out.add(fuzzkit::join({fuzzkit::get("zone.inf"), fuzzkit::get("outil1.inf")}));
  out.add(fuzzkit::join({fuzzkit::get("zone.inf"), ""}));
}

// zone.inf is written even when its part is empty. One guard spans the whole sequence, so an exit
// in an early step skips all later ones.
FUZZ_INPUT(data, size) {
  const auto parts = fuzzkit::split(data, size, 2);
  fuzzkit::put("zone.inf", parts[0]);
  if (!parts[1].empty()) fuzzkit::put("outil1.inf", parts[1]);
  FUZZ_GUARDED({
    walk_zone(2);  // one access per call
    int st = 0;
    zone_keep(&st);  // one access for the rest
    walk_zone(8);
    change_zone();
    walk_zone(8);
    zone_unkeep(&st);
    memory_zone();
    journal();
  });
}
