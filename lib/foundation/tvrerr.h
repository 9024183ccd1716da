// Status codes and message sinks of the foundation library.
#pragma once

// Status codes shared by every library module: 0 is success.
constexpr int WF_OK = 0;
constexpr int WF_FAIL = -1;
constexpr int WF_BADUNIT = -11;
constexpr int WF_NOTOPEN = -12;
constexpr int WF_BADMODE = -13;
constexpr int WF_ISOPEN = -14;
constexpr int WF_NOFILE = -21;
constexpr int WF_NOCREATE = -22;
constexpr int WF_EOF = -23;
constexpr int WF_READ = -25;
constexpr int WF_WRITE = -26;
constexpr int WF_BADMAGIC = -27;
constexpr int WF_SYNTAX = -31;
constexpr int WF_TOOSMALL = -32;
constexpr int WF_BADTYPE = -33;
constexpr int WF_ENDREC = -34;
constexpr int WF_NOMEM = -41;
constexpr int WF_TOOLONG = -42;
constexpr int WF_UNDEF = -43;
constexpr int WF_NOPATH = -44;

using err_sink = void (*)(const char* text);
using err_fatal_sink = void (*)(const char* text);

// Switches: each returns its previous setting (0 or 1).
int err_quiet(int flag);
int err_verbose(int flag);

// Default sinks. err_fatal prints and ends the process with exit code -1.
void err_warning(const char* text);
[[noreturn]] void err_fatal(const char* text);
void err_trace(const char* text);

// The three slots library code calls through. A program may replace them.
// A replaced fatal sink that returns is followed by exit(-1) all the same.
extern err_sink err_warning_slot;
extern err_fatal_sink err_fatal_slot;
extern err_sink err_trace_slot;

// Formatting front ends used by library code: printf-style text, then the
// slot. err_fatalf never returns.
void err_warnf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void err_fatalf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void err_tracef(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Current switch settings, for modules that need to test them (traces).
bool err_is_verbose();
bool err_is_quiet();
