/*
 * Moves a file by cutting both name fields to plain strings and handing them to rename, whose
 * outcome becomes 0 or -1.
 */
#include "numeric/mrmove.h"

#include <cstdio>
#include <string>

#include "foundation/textfield.h"

namespace {
const char sccs_id[] = "@(#)mrmove\t1.1 12/26/26 TALVOR";
}  // namespace

int mrmove(const char* source, int sourcelen, const char* target, int targetlen) {
  (void)sccs_id;
  const std::string from = textfield::str(source, sourcelen);
  const std::string to = textfield::str(target, targetlen);
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}
