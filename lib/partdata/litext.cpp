// Item labels of the tool parameter file (the label table tbtext).

#include "partdata/litext.h"

#include <cstring>

#include "foundation/forfile.h"
#include "foundation/openc2.h"
#include "foundation/textfield.h"
#include "recio/transfer.h"

namespace {

LabelTable label_table;

constexpr int NAME_FIELD = 4096;
constexpr int LINE_FIELD = 128;

void clear(LabelTable& t) {
  t.loaded = false;
  std::memset(t.text, ' ', sizeof t.text);
  for (int& l : t.len) l = 0;
}

// Runs during static initialization, after label_table because that is declared first. Without it
// a table read before lilabel would hold zero bytes instead of blanks.
struct Cleared {
  Cleared() { clear(label_table); }
} cleared_at_start;

}  // namespace

const LabelTable& tbtext() { return label_table; }

void label_table_load(LabelTable& t, const char* name) {
  // A second call returns here even when it names another file; only clear() lets a table be
  // filled again.
  if (t.loaded) return;
  clear(t);

  char resolved[NAME_FIELD];
  int st = 0;
  resolve_name_f(name, static_cast<int>(std::strlen(name)), resolved, NAME_FIELD, &st);

  int slot = -1;
  const int mode = 1;
  cfopen(&slot, resolved, NAME_FIELD, &mode, &st);
  if (st == 0 && slot >= 0) {
    static const recio::Format fmt("(A70,I2)");
    for (int k = 0; k < LABEL_LINES; ++k) {
      // The format takes the first 72 of these 128 columns; the rest of a line is ignored.
      char line[LINE_FIELD];
      cfgets(&slot, line, LINE_FIELD, &st);
      // Lines from k on keep the blanks and zero length that clear() gave them.
      if (st != 0) break;
      char text[LABEL_WIDTH];
      int len = 0;
      int rs = (recio::read(recio::Internal(static_cast<const char*>(line), LINE_FIELD), fmt)
                >> recio::field(text, LABEL_WIDTH) >> len)
                   .end();
      if (rs != recio::IO_OK) break;
      // A stored length beyond the text's 70 columns is held to them; a
      // negative one counts as none.
      if (len > LABEL_WIDTH) len = LABEL_WIDTH;
      if (len < 0) len = 0;
      // A text of "Speed" with a blank length field reads as length 0 and gets 5 here; a wholly
      // blank line stays at 0.
      if (len == 0) len = static_cast<int>(textfield::view(text, LABEL_WIDTH).size());
      std::memcpy(t.text[k], text, LABEL_WIDTH);
      t.len[k] = len;
    }
    int cs = 0;
    cfclose(&slot, &cs);
  }
  t.loaded = true;
}

void lilabel() { label_table_load(label_table, "?TXT/texte.$TVRLANG"); }

void lilabel_reset_for_tests() { clear(label_table); }
