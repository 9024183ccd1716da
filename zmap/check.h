// Consistency checks of the Z-map engine. They stay active in every build
// type (unlike assert): a failed check prints the condition, the source file
// and the line on standard error and aborts.
#pragma once

namespace zmap {

[[noreturn]] void check_failed(const char* text, const char* file, int line);

}  // namespace zmap

#define ZMAP_CHECK(cond) \
  ((cond) ? static_cast<void>(0) : ::zmap::check_failed(#cond, __FILE__, __LINE__))
