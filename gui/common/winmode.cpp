/*
 * Sets four foundation switches on every call; a false argument leaves the fifth,
 * mem_short_messages, untouched rather than clearing it.
 */
#include "gui/common/winmode.h"

#include "foundation/dirfuns.h"
#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/malloc.h"
#include "foundation/messages.h"

void windowed_library_mode(bool short_memory_text) {
  wildmatch_digit_runs(1);
  msg_sentence_errors(1);
  env_windowed_texts(1);
  expand_windowed_reports(1);
  if (short_memory_text) mem_short_messages(1);
}
