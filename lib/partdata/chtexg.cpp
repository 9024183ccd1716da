// Numbered language texts, loaded on first use into one shared table.

#include "partdata/chtexg.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/charfuns.h"
#include "foundation/errfuns.h"
#include "foundation/fichfuns.h"
#include "foundation/forfile.h"
#include "foundation/textfield.h"
#include "foundation/tvrerr.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

constexpr int NAME_FIELD = 4096;
constexpr int RECORD = 128;

struct TextFile {
  std::string name;  // as passed, trailing blanks cut
  int first = 0;     // index of its first line in the shared table
  int count = 0;     // its number of lines
};

struct TextTables {
  // The shared lines, plus one extra line for the missing-line text.
  char lines[CHT_MAX_LINES + 1][CHT_WIDTH];
  int used = 0;
  TextFile files[CHT_MAX_FILES];
  int nfiles = 0;
  std::string general;  // resolved "?TXT/textg.$TVRLANG", empty until first use
  std::string texte;    // resolved "?TXT/texte.$TVRLANG"
  LabelTable labels;    // lilabg's table
};

TextTables& tables() {
  static TextTables t;
  return t;
}

// Stops through errfat; every "%" of the message (a file name may hold some)
// gets the value, so that none is read beyond the list.
[[noreturn]] void fatal(const std::string& message, int value) {
  static const char routine[] = "chtext (chtexg)";
  size_t marks = 0;
  for (char c : message) marks += c == '%';
  std::vector<int> values(marks > 0 ? marks : 1, value);
  errfat(routine, static_cast<int>(sizeof routine - 1), message.data(),
         static_cast<int>(message.size()), values.data());
}

const std::string& resolved(std::string& cache, const char* name) {
  if (cache.empty()) {
    char buf[NAME_FIELD];
    int st = 0;
    resolve_name_f(name, static_cast<int>(std::strlen(name)), buf, NAME_FIELD, &st);
    cache = textfield::str(buf, NAME_FIELD);
    if (cache.empty()) cache = name;
  }
  return cache;
}

}  // namespace

void chload(const char* name, int namelen, char* lines, int linelen, const int* maxlines,
            int* count, int* status) {
  *count = 0;
  *status = 1;

  char path[NAME_FIELD];
  int st = 0;
  resolve_name_f(name, namelen, path, NAME_FIELD, &st);
  if (st == WF_NOFILE) return;

  const int unit = lunfre();
  if (unit == -1) return;

  const int mode = 1;
  opensq(&unit, path, NAME_FIELD, &mode, &st);
  if (st != 0) {
    *status = st;
    return;
  }

  *status = 0;
  static const recio::Format record("(A)");
  for (;;) {
    char buf[RECORD];
    std::memset(buf, ' ', RECORD);
    int rs = (recio::read(unit, record) >> recio::field(buf, RECORD)).end();
    if (rs != recio::IO_OK) break;  // end of file or a read error: what was read stays
    if (*count >= *maxlines) {
      *status = -1;
      break;
    }
    if (linelen > 0)
      textfield::store_cut(lines + static_cast<size_t>(*count) * static_cast<size_t>(linelen), linelen,
                           std::string_view(buf, RECORD));
    ++*count;
  }
  recio::close(unit);
}

void chcfg(const char* name, int namelen, char* lines, int linelen, const int* maxlines,
           int* count, int* status) {
  std::string full = "CFG?" + textfield::str(name, namelen);
  chload(full.data(), static_cast<int>(full.size()), lines, linelen, maxlines, count, status);
}

void chtext(const char* name, int namelen, const int* n, char* text, int textlen, int* used) {
  TextTables& t = tables();
  const std::string key = textfield::str(name, namelen);

  TextFile* file = nullptr;
  for (int i = 0; i < t.nfiles; ++i)
    if (t.files[i].name == key) file = &t.files[i];

  bool not_found = false;
  if (!file) {
    if (t.nfiles >= CHT_MAX_FILES)
      fatal("Cannot load \"" + key + " - maximum of % files only.", CHT_MAX_FILES);
    file = &t.files[t.nfiles++];
    file->name = key;
    file->first = t.used;
    const int room = CHT_MAX_LINES - t.used;
    int count = 0, status = 0;
    chload(key.data(), static_cast<int>(key.size()), &t.lines[t.used][0], CHT_WIDTH, &room, &count,
           &status);
    if (status == -1)
      fatal("Internal array \"texte\" too small (%) to load file \"" + key + "\".", CHT_MAX_LINES);
    file->count = count;
    t.used += count;
    not_found = status != 0;
  }

  const char* line;
  if (*n >= 1 && *n <= file->count) {
    line = t.lines[file->first + *n - 1];
  } else {
    // The line number, left-justified in 10 columns of a 30-column field.
    char number[30];
    std::memset(number, ' ', sizeof number);
    itoch(n, number, 10);
    if (not_found) std::memcpy(number + 10, "(file not found)", 16);

    static const recio::Format fmt("('No text in file \"',A,'\" at line ',A)");
    // Room for the whole text; the shared line takes its first 70 characters.
    const int room = static_cast<int>(key.size()) + 64 + CHT_WIDTH;
    std::vector<char> buf(static_cast<size_t>(room), ' ');
    (recio::write(recio::Internal(buf.data(), room), fmt) << key << std::string_view(number, 30)).end();
    std::memcpy(t.lines[CHT_MAX_LINES], buf.data(), CHT_WIDTH);
    line = t.lines[CHT_MAX_LINES];
  }

  textfield::store_cut(text, textlen, std::string_view(line, CHT_WIDTH));
  *used = static_cast<int>(textfield::view(line, CHT_WIDTH).size());
}

void chtxtg(const int* n, char* text, int textlen, int* used) {
  const std::string& name = resolved(tables().general, "?TXT/textg.$TVRLANG");
  chtext(name.data(), static_cast<int>(name.size()), n, text, textlen, used);
}

void chtxte(const int* n, char* text, int textlen, int* used) {
  const std::string& name = resolved(tables().texte, "?TXT/texte.$TVRLANG");
  chtext(name.data(), static_cast<int>(name.size()), n, text, textlen, used);
}

void lilabg() { label_table_load(tables().labels, "?TXT/textg.$TVRLANG"); }

const LabelTable& tbtexg() { return tables().labels; }

void chtext_reset_for_tests() {
  TextTables& t = tables();
  t.used = 0;
  t.nfiles = 0;
  for (TextFile& f : t.files) f = TextFile{};
  t.general.clear();
  t.texte.clear();
  t.labels.loaded = false;
}
