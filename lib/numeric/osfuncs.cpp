/*
 * Answers small system questions: local time and date, both broken down by one helper from the
 * platform clock, a platform code with two ways of classing such codes, and the online processor
 * count, which is kept after the first success.
 */
#include "numeric/osfuncs.h"

#include <unistd.h>

#include <ctime>

#include "platform/platform.h"

namespace {

const char sccs_id[] = "@(#)osfuncs\t1.1 12/26/26 TALVOR";

// The local time of the clock seam; false when there is none.
bool local_now(std::tm* out) {
  (void)sccs_id;
  const std::time_t now = static_cast<std::time_t>(platform::now_seconds());
  // localtime_r is not required to read the TZ setting by itself, so tzset runs first.
  tzset();
  return localtime_r(&now, out) != nullptr;
}

// 0 means not known yet; a failed inquiry leaves it at 0.
int cached_nproc = 0;

}  // namespace

void ostime(int* hms) {
  std::tm t{};
  if (!local_now(&t)) {
    hms[0] = hms[1] = hms[2] = 99;
    return;
  }
  hms[0] = t.tm_hour;
  hms[1] = t.tm_min;
  hms[2] = t.tm_sec;
}

void osdate(int* dmy) {
  std::tm t{};
  if (!local_now(&t)) {
    dmy[0] = dmy[1] = 99;
    dmy[2] = 9999;
    return;
  }
  dmy[0] = t.tm_mday;
  // tm counts months from 0 and years from 1900, so 0 and 126 come out as 1 and 2026.
  dmy[1] = t.tm_mon + 1;
  dmy[2] = t.tm_year + 1900;
}

void osmachine(int* code) { *code = OS_PLATFORM_CODE; }

void osconst(int* value) { *value = 1; }

void osfamily(const int* code, int* family) {
  const int c = *code;
  if (c == 1 || c == 10) {
    *family = 1;
  } else if (c == 2) {
    *family = 2;
  } else if (c >= 3 && c <= 8) {
    *family = 3;
  } else {
    *family = 0;
  }
}

int ostest(const int* code) {
  switch (*code) {
    case 1: case 2: case 4: case 5: case 8: case 10:
      return 1;
    default:
      return 0;
  }
}

int osnproc() {
  if (cached_nproc > 0) return cached_nproc;
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  if (n <= 0) return -1;
  // Clamped while still a long, so the narrowing to int cannot overflow.
  cached_nproc = n > 1000000 ? 1000000 : static_cast<int>(n);
  return cached_nproc;
}

int osnone() { return -1; }
