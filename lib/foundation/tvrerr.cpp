// Message sinks: one text line each, routed by the quiet and verbose switches.
#include "foundation/tvrerr.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

// Formats messages into one line of text and routes them to stdout, stderr or nowhere. The
// printf-style front ends build the text with vformat and pass it to a replaceable slot; the
// default sinks behind the slots then choose the stream from two shared switches. Verbose wins
// over quiet, and quiet silences only warnings.
static const char sccs_id[] = "@(#) tvrerr 1.1 TALVOR";

namespace {
bool quiet_on = false;
bool verbose_on = false;

std::string vformat(const char* fmt, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  // The first pass only measures, on a copy because formatting uses up the list. The second needs
  // one byte more for the NUL, which the resize drops.
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n < 0) return std::string(fmt);
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), fmt, ap);
  out.resize(static_cast<size_t>(n));
  return out;
}
}  // namespace

err_sink err_warning_slot = err_warning;
err_fatal_sink err_fatal_slot = err_fatal;
err_sink err_trace_slot = err_trace;

int err_quiet(int flag) {
  (void)sccs_id;
  int old = quiet_on ? 1 : 0;
  quiet_on = flag != 0;
  return old;
}

int err_verbose(int flag) {
  int old = verbose_on ? 1 : 0;
  verbose_on = flag != 0;
  return old;
}

bool err_is_verbose() { return verbose_on; }
bool err_is_quiet() { return quiet_on; }

void err_warning(const char* text) {
  if (verbose_on) {
    std::fprintf(stdout, "%s\n", text);
    std::fflush(stdout);
  } else if (!quiet_on) {
    std::fprintf(stderr, "%s\n", text);
  }
}

void err_fatal(const char* text) {
  // Earlier stdout text is flushed first so that it appears before the final message.
  std::fflush(stdout);
  std::fprintf(verbose_on ? stdout : stderr, "%s\n", text);
  std::fflush(verbose_on ? stdout : stderr);
  std::exit(-1);
}

void err_trace(const char* text) {
  if (verbose_on) {
    std::fprintf(stdout, "%s\n", text);
    std::fflush(stdout);
  }
}

void err_warnf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  err_warning_slot(s.c_str());
}

void err_fatalf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  err_fatal_slot(s.c_str());
  // Reached when a replaced sink returns.
  std::exit(-1);
}

void err_tracef(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  err_trace_slot(s.c_str());
}
