// Number editing and number field reading of the record I/O layer.
#include "recio/numedit.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace recio::numedit {

namespace {

// True when ax * 10^s lies exactly half-way between two integers, so that
// rounding at that position is a tie (ax > 0, finite).
bool is_tie(double ax, int s) {
  if (ax == 0) return false;
  if (s >= 0) {
    // ax * 10^s = odd * 5^s * 2^(p + s) with 2^p the lowest bit of ax: a
    // half exactly when p + s = -1.
    int e;
    // frexp and the scaling by 2^53 give the significand as an exact integer, whose trailing zero
    // bits locate the lowest set bit. For 0.125 and s = 2, e is -2 and p is -3, which equals -(2 +
    // 1): 12.5 is a tie.
    double m = std::frexp(ax, &e);
    std::uint64_t mant = (std::uint64_t)std::ldexp(m, 53);
    int p = e - 53 + __builtin_ctzll(mant);
    return p == -(s + 1);
  }
  // A tie here would need an odd multiple of 5^-s, and from 5^23 on that exceeds the 53 bits of a
  // double.
  if (-s > 22) return false;
  double pw = 1.0;
  for (int k = 0; k < -s; ++k) pw *= 10.0;  // exact up to 10^22
  return std::fmod(ax, pw) == pw / 2;
}

// ax rounded to d decimals, digits with a point (for d > 0).
int fixed_text(double ax, int d, char* buf) {
  // to_chars rounds a tie to even. Moving to the next double above makes it round up instead:
  // 0.125 with two decimals gives 0.13, not 0.12.
  if (is_tie(ax, d)) ax = std::nextafter(ax, INFINITY);
  auto r = std::to_chars(buf, buf + BUF - 2, ax, std::chars_format::fixed, d);
  if (r.ec != std::errc()) return -1;
  return (int)(r.ptr - buf);
}

// ax (> 0) rounded to n significant digits: the digits and the exponent x
// such that ax ~ 0.d1d2...dn * 10^x.
void sci_digits(double ax, int n, char* digits, int* x) {
  char tmp[BUF];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, ax, std::chars_format::scientific, 20);
  *r.ptr = '\0';
  // The tie test needs the decimal exponent before rounding, so a first conversion with ample
  // digits supplies it.
  int e0 = std::atoi(std::strchr(tmp, 'e') + 1);
  if (is_tie(ax, n - 1 - e0)) ax = std::nextafter(ax, INFINITY);
  // The exponent is read again from this text because rounding can carry: 9.96 to two digits
  // becomes 1.0e+01, giving digits "10" and x = 2.
  r = std::to_chars(tmp, tmp + sizeof tmp, ax, std::chars_format::scientific, n - 1);
  *r.ptr = '\0';
  int k = 0;
  const char* p = tmp;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits[k++] = *p;
  digits[k] = '\0';
  *x = std::atoi(p + 1) + 1;
}

int special(double x, bool plus, char* buf) {
  if (std::isnan(x)) {
    std::memcpy(buf, "NaN", 3);
    return 3;
  }
  int k = 0;
  if (std::signbit(x)) buf[k++] = '-';
  else if (plus) buf[k++] = '+';
  std::memcpy(buf + k, "Infinity", 8);
  return k + 8;
}

int fit_special(double x, int w, bool plus, char* buf) {
  int n = special(x, plus, buf);
  if (n <= w) return n;
  // "Inf" when "Infinity" is too wide.
  if (!std::isnan(x) && n - 5 <= w) return n - 5;
  return -1;
}

}  // namespace

int edit_int(long long v, int w, int m, bool plus, char* buf) {
  char digits[32];
  // Negating in unsigned arithmetic also gives the magnitude of the lowest long long, which has no
  // positive counterpart.
  unsigned long long av = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
  auto r = std::to_chars(digits, digits + sizeof digits, av);
  int nd = (int)(r.ptr - digits);
  if (m == 0 && v == 0) nd = 0;  // Iw.0 shows a zero as blanks
  // For v = -7, m = 3 and w = 4 two zeros are added and "-007" just fits; w = 3 returns -1.
  int zeros = m > nd ? m - nd : 0;
  int k = 0;
  bool sign = v < 0 || plus;
  if (sign + zeros + nd > w) return -1;
  if (sign) buf[k++] = v < 0 ? '-' : '+';
  for (int i = 0; i < zeros; ++i) buf[k++] = '0';
  std::memcpy(buf + k, digits, nd);
  return k + nd;
}

int edit_f(double x, int w, int d, bool plus, char* buf) {
  if (!std::isfinite(x)) return fit_special(x, w, plus, buf);
  double ax = std::fabs(x);
  // A value of 10^w or more has over w integer digits and cannot fit. The 1e300 limit holds the
  // integer part to 300 digits, so even 200 decimals stay within BUF.
  if (ax >= 1e300 || std::log10(ax > 0 ? ax : 1) >= w) return -1;
  char digits[BUF];
  int n = fixed_text(ax, d, digits);
  if (n < 0) return -1;
  // to_chars writes no point for zero decimals, but an F field shows one: 12 becomes "12.".
  if (d == 0) digits[n++] = '.';
  const char* p = digits;
  bool sign = std::signbit(x) || plus;
  // The zero before the point is given up only when space is short: 0.5 with w = 2 and d = 1
  // becomes ".5".
  if (sign + n > w && n >= 2 && digits[0] == '0' && digits[1] == '.') {
    ++p;
    --n;
  }
  if (sign + n > w) return -1;
  int k = 0;
  // The sign comes from x, not from the rounded digits, so -0.001 with one decimal shows as
  // "-0.0".
  if (sign) buf[k++] = std::signbit(x) ? '-' : '+';
  std::memcpy(buf + k, p, n);
  return k + n;
}

int edit_e(double x, int w, int d, int e, char letter, bool plus, char* buf) {
  if (!std::isfinite(x)) return fit_special(x, w, plus, buf);
  int n = d < 1 ? 1 : d;
  char digits[BUF];
  int xp = 0;
  double ax = std::fabs(x);
  // sci_digits needs a positive value; a zero gets n zero digits and exponent 0.
  if (ax == 0) {
    std::memset(digits, '0', n);
    digits[n] = '\0';
  } else {
    sci_digits(ax, n, digits, &xp);
  }
  char ex[16];
  int ne = 0;
  int axp = xp < 0 ? -xp : xp;
  // Without a given exponent width the exponent takes four columns: "E+12", or "+123" with the
  // letter dropped to make room for a third digit.
  if (e < 0) {
    if (axp <= 99) {
      ex[ne++] = letter;
      ex[ne++] = xp < 0 ? '-' : '+';
      ex[ne++] = (char)('0' + axp / 10);
      ex[ne++] = (char)('0' + axp % 10);
    } else if (axp <= 999) {
      ex[ne++] = xp < 0 ? '-' : '+';
      ex[ne++] = (char)('0' + axp / 100);
      ex[ne++] = (char)('0' + axp / 10 % 10);
      ex[ne++] = (char)('0' + axp % 10);
    } else {
      return -1;
    }
  } else {
    // 10^9 is the largest power of ten that an int holds, so lim would overflow for a larger e.
    if (e > 9) return -1;
    int lim = 1;
    for (int i = 0; i < e; ++i) lim *= 10;
    if (axp >= lim) return -1;
    ex[ne++] = letter;
    ex[ne++] = xp < 0 ? '-' : '+';
    for (int i = e - 1, v = axp; i >= 0; --i, v /= 10) ex[ne + i] = (char)('0' + v % 10);
    ne += e;
  }
  bool sign = std::signbit(x) || plus;
  // The zero before the point is optional. 12.5 with d = 3 gives "0.125E+02" in nine or more
  // columns and ".125E+02" in eight.
  bool lead_zero = sign + 2 + n + ne <= w;
  int len = sign + lead_zero + 1 + n + ne;
  if (len > w) return -1;
  int k = 0;
  if (sign) buf[k++] = std::signbit(x) ? '-' : '+';
  if (lead_zero) buf[k++] = '0';
  buf[k++] = '.';
  std::memcpy(buf + k, digits, n);
  k += n;
  std::memcpy(buf + k, ex, ne);
  return k + ne;
}

int edit_g(double x, int w, int d, int e, bool plus, char* buf) {
  if (!std::isfinite(x)) return fit_special(x, w, plus, buf);
  // Columns an exponent would occupy; the F form leaves them blank so that both forms line up.
  int tail = e < 0 ? 4 : e + 2;
  double ax = std::fabs(x);
  int k;  // integer digits of the rounded value
  if (ax == 0) {
    k = 1;
  } else {
    char digits[BUF];
    // k is taken after rounding, so 9.996 with d = 3 counts as 10.0 with two integer digits.
    sci_digits(ax, d < 1 ? 1 : d, digits, &k);
  }
  // The F form keeps d significant digits: 12.5 with w = 10 and d = 3 has k = 2 and is edited in
  // six columns with one decimal, then four blanks. Values outside this range go to edit_e.
  if (d >= 1 && k >= 0 && k <= d && w - tail >= 1) {
    int n = edit_f(x, w - tail, d - (ax == 0 ? 1 : k), plus, buf);
    if (n < 0) return -1;
    std::memset(buf + n, ' ', tail);
    return n + tail;
  }
  return edit_e(x, w, d, e, 'E', plus, buf);
}

int list_int(int v, char* buf) {
  char digits[16];
  auto r = std::to_chars(digits, digits + sizeof digits, v);
  int n = (int)(r.ptr - digits);
  int pad = n < 11 ? 11 - n : 0;
  std::memset(buf, ' ', pad);
  std::memcpy(buf + pad, digits, n);
  return pad + n;
}

int list_real(double x, int nd, int width, char* buf) {
  // The longest text is nd digits plus eight other characters, so nd must not exceed 56.
  char t[64];
  int n = 0;
  if (!std::isfinite(x)) {
    n = special(x, false, t);
  } else if (x == 0) {
    t[n++] = '0';
    t[n++] = '.';
    for (int i = 0; i < nd; ++i) t[n++] = '0';
  } else {
    char digits[BUF];
    int k;
    sci_digits(std::fabs(x), nd, digits, &k);
    if (x < 0) t[n++] = '-';
    // With nd = 6, 1234.5 has k = 4 and gives "1234.50", while 1234567 has k = 7 and gives
    // "0.123457E+07".
    if (k >= 0 && k <= nd) {
      if (k == 0) t[n++] = '0';
      for (int i = 0; i < k; ++i) t[n++] = digits[i];
      t[n++] = '.';
      for (int i = k; i < nd; ++i) t[n++] = digits[i];
    } else {
      t[n++] = '0';
      t[n++] = '.';
      for (int i = 0; i < nd; ++i) t[n++] = digits[i];
      t[n++] = 'E';
      t[n++] = k < 0 ? '-' : '+';
      int ak = k < 0 ? -k : k;
      if (ak >= 100) t[n++] = (char)('0' + ak / 100);
      t[n++] = (char)('0' + ak / 10 % 10);
      t[n++] = (char)('0' + ak % 10);
    }
  }
  int pad = n < width ? width - n : 0;
  std::memset(buf, ' ', pad);
  std::memcpy(buf + pad, t, n);
  return pad + n;
}

namespace {

// A number field with its blanks removed (or turned into zeros after the
// first non-blank) and its sign taken off: the text is f[i] to f[len - 1].
struct NumberText {
  char f[BUF];
  int len = 0;
  int i = 0;
  bool neg = false;
};

// False when the field holds more characters than there is room for. An
// all-blank field gives len 0 (the value 0).
bool squeeze(const char* s, int n, bool blank_zero, NumberText* t) {
  int k = 0;
  bool seen = false;
  for (int i = 0; i < n; ++i) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      // Leading blanks are dropped in both modes. The field " 1 2 " becomes "12", or "1020" with
      // blank_zero.
      if (!(blank_zero && seen)) continue;
      c = '0';
    }
    seen = true;
    if (k >= BUF - 1) return false;
    t->f[k++] = c;
  }
  t->len = k;
  if (k > 0 && (t->f[0] == '+' || t->f[0] == '-')) {
    t->neg = t->f[0] == '-';
    t->i = 1;
  }
  return true;
}

// Reduces the field to an integer digit string and a power of ten, then lets from_chars round
// once, directly to T.
template <class T>
bool read_real_t(const char* s, int n, int d, bool blank_zero, T* out) {
  NumberText t;
  if (!squeeze(s, n, blank_zero, &t)) return false;
  if (t.len == 0) {
    *out = 0;
    return true;
  }
  const char* f = t.f;
  const int len = t.len;
  const bool neg = t.neg;
  int i = t.i;
  // Significant digits, the count of digits after the point, the point.
  char digs[BUF];
  int nd = 0, frac = 0;
  bool point = false, any = false;
  for (; i < len; ++i) {
    char c = f[i];
    if (c >= '0' && c <= '9') {
      any = true;
      // Leading zeros are not stored, but those after the point still shift the value: 0.0012
      // gives digits "12" and frac 4.
      if (nd == 0 && c == '0') {  // leading zeros
        if (point) ++frac;
        continue;
      }
      if (nd < 400) {
        digs[nd++] = c;
        if (point) ++frac;
      } else if (!point) {
        --frac;  // a dropped integer digit still scales the value
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any) return false;
  long exp = 0;
  if (i < len) {
    char c = f[i];
    // A bare sign also starts an exponent and is left for the sign test below: 1.5+3 is 1500.
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') ++i;
    else if (c != '+' && c != '-') return false;
    bool eneg = false;
    if (i < len && (f[i] == '+' || f[i] == '-')) eneg = f[i++] == '-';
    if (i >= len) return false;
    for (; i < len; ++i) {
      if (f[i] < '0' || f[i] > '9') return false;
      // Stops accumulating well before overflow, while the remaining characters are still checked.
      if (exp < 100000) exp = exp * 10 + (f[i] - '0');
    }
    if (eneg) exp = -exp;
  }
  // Implied decimals apply even with an exponent: with d = 2, "1234" is 12.34 and "12E3" is 120.
  if (!point) exp -= d;
  if (nd == 0) {
    *out = neg ? -T(0) : T(0);
    return true;
  }
  long e10 = exp - frac;
  // Magnitude: value = 0.digs * 10^(nd + e10).
  long mag = nd + e10;
  // Too small even for a double; the result is a zero that keeps the sign.
  if (mag < -400) {
    *out = neg ? -T(0) : T(0);
    return true;
  }
  if (mag > 400) return false;
  char num[BUF + 16];
  int k = 0;
  std::memcpy(num, digs, nd);
  k = nd;
  num[k++] = 'e';
  auto r = std::to_chars(num + k, num + sizeof num, e10);
  k = (int)(r.ptr - num);
  T v;
  auto res = std::from_chars(num, num + k, v, std::chars_format::scientific);
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars reports overflow and underflow alike and leaves v unset, so the magnitude
    // decides: for a float 1E60 fails and 1E-60 becomes 0.
    if (mag > 0) return false;
    v = 0;
  } else if (res.ec != std::errc()) {
    return false;
  }
  *out = neg ? -v : v;
  return true;
}

}  // namespace

bool read_int(const char* s, int n, bool blank_zero, int* out) {
  NumberText t;
  if (!squeeze(s, n, blank_zero, &t)) return false;
  if (t.len == 0) {
    *out = 0;
    return true;
  }
  if (t.i >= t.len) return false;  // a sign alone
  long long v = 0;
  for (int i = t.i; i < t.len; ++i) {
    if (t.f[i] < '0' || t.f[i] > '9') return false;
    v = v * 10 + (t.f[i] - '0');
    // Checked per digit so that v cannot overflow. 2147483648 passes here because it is valid
    // after a minus sign; the test below rejects it as a positive value.
    if (v > 2147483648LL) return false;
  }
  if (t.neg) v = -v;
  if (v > 2147483647LL) return false;
  *out = (int)v;
  return true;
}

bool read_real(const char* s, int n, int d, bool blank_zero, float* out) {
  return read_real_t(s, n, d, blank_zero, out);
}

bool read_real(const char* s, int n, int d, bool blank_zero, double* out) {
  return read_real_t(s, n, d, blank_zero, out);
}

}  // namespace recio::numedit
