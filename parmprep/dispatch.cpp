/*
 * Runs a single preparation step chosen by the command line. The table is filled first and keeps
 * its rows sorted as they are added; the run then walks it, and motcle decides on each row until
 * one matches. The error protocol is opened before the arguments are read and closed after the
 * step, whether or not a row matched.
 */
#include "parmprep/dispatch.h"

#include <algorithm>
#include <cstring>

#include "foundation/charfuns.h"
#include "numeric/argv.h"
#include "numeric/trterror.h"
#include "recio/transfer.h"
#include "recio/unit.h"

const char PARMPREP_VERSION[] = "@(#)parmprep\t1.149 01/10/00 TALVOR VERSION \"";

void KeywordTable::add(const KeywordRow& row) {
  // upper_bound places a row after those of equal order: adding 51 to 51, 55 puts it in the
  // middle.
  auto at = std::upper_bound(rows_.begin(), rows_.end(), row,
                             [](const KeywordRow& a, const KeywordRow& b) { return a.order < b.order; });
  rows_.insert(at, row);
}

bool motcle(const char* arg, int arglen, const char* keyword, int kwlen) {
  char a[KEYWORD_LEN], k[KEYWORD_LEN];
  // Blank filling makes short texts comparable over the full width. Keywords that differ only
  // after character 20 count as equal.
  std::memset(a, ' ', sizeof a);
  std::memset(k, ' ', sizeof k);
  if (arg && arglen > 0) std::memcpy(a, arg, static_cast<size_t>(std::min(arglen, KEYWORD_LEN)));
  if (keyword && kwlen > 0) std::memcpy(k, keyword, static_cast<size_t>(std::min(kwlen, KEYWORD_LEN)));
  upcase(k, KEYWORD_LEN);
  return std::memcmp(a, k, KEYWORD_LEN) == 0;
}

int parmprep_run(const KeywordTable& table) {
  set_tvrsccs(PARMPREP_VERSION);
  const int zero = 0;
  trtdeb(&zero);

  char key[KEYWORD_LEN];
  const int one = 1;
  argval(&one, key, KEYWORD_LEN);
  upcase(key, KEYWORD_LEN);

  bool matched = false;
  for (const KeywordRow& row : table.rows()) {
    if (!motcle(key, KEYWORD_LEN, row.keyword, static_cast<int>(std::strlen(row.keyword)))) continue;
    matched = true;
    StepArgs args;
    char arg2[KEYWORD_LEN];
    if (row.use == ArgUse::Arg2) {
      const int two = 2;
      argval(&two, arg2, KEYWORD_LEN);
      // The buffer lives only for this pass of the loop, so a step must not keep the pointer.
      args.arg2 = arg2;
      args.arg2len = KEYWORD_LEN;
    } else if (row.use == ArgUse::Mode) {
      args.mode = row.mode;
    }
    if (row.step) row.step(args);
    break;
  }
  if (!matched) recio::write(recio::CONSOLE) << "erreur dans parmprep:extansion pas trouve";

  trtfin(&zero);
  return 0;
}
