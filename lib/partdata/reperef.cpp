// By-reference forms of the frame routines.

#include "partdata/reperef.h"

#include <cstring>
#include <string>

#include "partdata/reperes.h"

namespace {

// The name without trailing blanks and control characters (codes 0 to 32).
std::string frame_name(const char* name, int len) {
  // A null or empty name yields an empty string, so the loaders below pass on a valid C string and
  // the null-name branch behind rep_load is not reached through them.
  if (!name || len <= 0) return {};
  // The bytes are compared unsigned, so that characters with codes above 127 are not taken for
  // control characters where char is signed. "MACHINE" padded to 10 columns gives n = 7, which the
  // exact name tests behind rep_load need.
  int n = len;
  while (n > 0 && static_cast<unsigned char>(name[n - 1]) <= 32) --n;
  return std::string(name, static_cast<size_t>(n));
}

// Frame 1 is never reloaded; frame 0 becomes the first free user frame.
// False when nothing is to be loaded (status set where it must be).
bool pick_frame(int* frame, int* status) {
  if (*frame == REP_CAD) return false;
  if (*frame == 0) {
    for (int n = REP_FIRST_USER; n <= REP_COUNT; ++n) {
      // A load sets REP_DEFINED only after it has read its data, so a failed load leaves the
      // number free for the next search. With 4 and 5 defined, frame becomes 6.
      if (!(rep_entry(n)->flags & REP_DEFINED)) {
        *frame = n;
        return true;
      }
    }
    *status = -1;
    return false;
  }
  // Other numbers pass unchecked; rep_load and rep_load_scaled return -1 for one outside 1 to 8.
  return true;
}

bool good_count(const int* count) { return *count >= 0 && *count <= REP_MAX_POINTS; }

void copy3(const float* in, float* out, int count) {
  // memmove, since in and out may partly overlap.
  if (count > 0 && in != out) std::memmove(out, in, static_cast<size_t>(count) * 3 * sizeof(float));
}

// The by-reference transforms: the input copied to the output, which is
// then transformed in place by fn.
void one_f(int (*fn)(int, float*), const int* frame, const float* in, float* out, int* status) {
  // The copy comes before fn checks the frame, so out holds the untransformed input when fn
  // returns -1.
  copy3(in, out, 1);
  *status = fn(*frame, out);
}

void many_f(int (*fn)(int, int, float*), const int* frame, const int* count, const float* in,
            float* out, int* status) {
  // fn tests the count as well, but only after copy3 would have written that many entries to out.
  if (!good_count(count)) {
    *status = -1;
    return;
  }
  copy3(in, out, *count);
  *status = fn(*frame, *count, out);
}

}  // namespace

void rep_load_f(int* frame, const char* name, int namelen, int* status) {
  if (!pick_frame(frame, status)) return;
  *status = rep_load(*frame, frame_name(name, namelen).c_str());
}

void rep_load_scaled_f(int* frame, const float* factor, const char* name, int namelen,
                       int* status) {
  if (!pick_frame(frame, status)) return;
  *status = rep_load_scaled(*frame, static_cast<double>(*factor), frame_name(name, namelen).c_str());
}

void rep_get_to_calc_f(const int* frame, float* m, int* status) {
  *status = rep_get_to_calc(*frame, m);
}

void rep_get_from_calc_f(const int* frame, float* m, int* status) {
  *status = rep_get_from_calc(*frame, m);
}

void rep_to_calc_f(const int* frame, const float* in, float* out, int* status) {
  one_f(rep_to_calc, frame, in, out, status);
}

void rep_from_calc_f(const int* frame, const float* in, float* out, int* status) {
  one_f(rep_from_calc, frame, in, out, status);
}

void rep_vec_to_calc_f(const int* frame, const float* in, float* out, int* status) {
  one_f(rep_vec_to_calc, frame, in, out, status);
}

void rep_vec_from_calc_f(const int* frame, const float* in, float* out, int* status) {
  one_f(rep_vec_from_calc, frame, in, out, status);
}

// An entry with X exactly 90000 stays as copied here, while rep_to_calc_f transforms it.
void rep_pts_to_calc_f(const int* frame, const int* count, const float* in, float* out,
                       int* status) {
  many_f(rep_pts_to_calc, frame, count, in, out, status);
}

void rep_pts_from_calc_f(const int* frame, const int* count, const float* in, float* out,
                         int* status) {
  many_f(rep_pts_from_calc, frame, count, in, out, status);
}

void rep_vecs_to_calc_f(const int* frame, const int* count, const float* in, float* out,
                        int* status) {
  many_f(rep_vecs_to_calc, frame, count, in, out, status);
}

void rep_vecs_from_calc_f(const int* frame, const int* count, const float* in, float* out,
                          int* status) {
  many_f(rep_vecs_from_calc, frame, count, in, out, status);
}
