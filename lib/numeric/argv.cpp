/*
 * Forwards to the record layer's argument store; a negative result from the fetch turns into an
 * all-blank field.
 */
#include "numeric/argv.h"

#include <cstring>

#include "recio/rtl.h"

namespace {
const char sccs_id[] = "@(#)argv\t1.1 12/26/26 TALVOR";
}  // namespace

int argcount() {
  (void)sccs_id;
  return recio::arg_count();
}

void argval(const int* n, char* field, int len) {
  if (!field || len <= 0) return;
  if (recio::get_arg(*n, field, len) < 0) std::memset(field, ' ', static_cast<size_t>(len));
}
