// Text and configuration database access by index, and the formats table.
#include "gui/common/txtaccess.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "foundation/dynamic.h"
#include "foundation/environ.h"
#include "foundation/messages.h"

// The table: per row the offsets (in texts) of its name and of one value per
// column, kept in cells; the texts are copies, so that the table does not
// depend on how long the database keeps its own.
struct FormatTable {
  const msgdb* db = nullptr;
  int rows = 0;
  int columns = 0;
  // Holds columns + 1 values per row: slot 0 is the offset of the name, slot c + 1 that of the
  // value for column c.
  Dynamic* cells = nullptr;
  Dynamic* texts = nullptr;
};

namespace {

constexpr long kGrowth = 512;
constexpr int kPlaceholderDigits = 3;

// Null until format_message first manages to build it; from then on it keeps its copies, even if
// the text database changes, until txtaccess_reset_for_tests.
FormatTable* g_table = nullptr;
int g_column = 0;

// With 2 columns a row takes 3 slots, so row 1, slot 2 lies at (1 * 3 + 2) * 8 = 40 bytes.
long cell_offset(const FormatTable* t, int row, int slot) {
  return (static_cast<long>(row) * (t->columns + 1) + slot) * static_cast<long>(sizeof(std::int64_t));
}

std::int64_t cell(const FormatTable* t, int row, int slot) {
  std::int64_t v;
  std::memcpy(&v, dyn_ptr(t->cells, cell_offset(t, row, slot)), sizeof v);
  return v;
}

const char* text_at(const FormatTable* t, std::int64_t off) {
  return static_cast<const char*>(dyn_ptr(t->texts, static_cast<long>(off)));
}

// The words of a line, split at white space.
std::vector<std::string_view> words_of(std::string_view line) {
  // The views point into the text behind line and must not outlive it.
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Appends one row; false when storage runs out.
bool add_row(FormatTable* t, const std::vector<std::string_view>& words) {
  // With 2 columns, "unit mm" is stored as "unit", "mm", "mm". The name in slot 0 does not become
  // last, so a line "unit" alone gets two empty values; words beyond the last column are ignored.
  std::vector<std::int64_t> offs(static_cast<size_t>(t->columns) + 1);
  std::string_view last;
  for (int slot = 0; slot <= t->columns; ++slot) {
    std::string_view w = slot < static_cast<int>(words.size()) ? words[static_cast<size_t>(slot)] : last;
    if (slot > 0) last = w;
    // A view has no closing NUL, which dyn_strdup needs.
    std::string copy(w);
    long off = dyn_strdup(t->texts, copy.c_str());
    if (off < 0) return false;
    offs[static_cast<size_t>(slot)] = off;
  }
  long at = dyn_alloc(t->cells, static_cast<long>(offs.size() * sizeof(std::int64_t)));
  // cell_offset calculates positions instead of looking them up, so the new row must begin exactly
  // where the previous one ended; a gap would make later reads hit the wrong cells.
  if (at < 0 || at != cell_offset(t, t->rows, 0)) return false;
  std::memcpy(dyn_ptr(t->cells, at), offs.data(), offs.size() * sizeof(std::int64_t));
  ++t->rows;
  return true;
}

}  // namespace

int txt_section(const char* group) { return msg_section(txtdb(), group); }
int cfg_section(const char* group) { return msg_section(cfgdb(), group); }

TxtSectionData txt_section_data(int index) {
  TxtSectionData d;
  const msgdb* db = txtdb();
  if (!db || index < 0 || index >= msg_section_count(db)) return d;
  const char* name = msg_section_name(db, index);
  d.name = name ? name : "";
  d.count = msg_entry_count(db, index);
  return d;
}

const char* txt_message_i(int group, int n) { return msg_text(txtdb(), group, n); }
const char* cfg_message_i(int group, int n) { return msg_text(cfgdb(), group, n); }
const char* txt_value_i(int group, const char* key) { return msg_value(txtdb(), group, key); }
const char* cfg_value_i(int group, const char* key) { return msg_value(cfgdb(), group, key); }

int set_format(int column) {
  // Stored even when the answer is -1: a column chosen before the table exists takes effect with
  // the first format_message, and one out of range makes placeholders come out as "?".
  g_column = column;
  return g_table && column >= 0 && column < g_table->columns ? 0 : -1;
}

int get_format() { return g_column; }

FormatTable* load_formats(FormatTable* table, const msgdb* db, const char* group, int columns) {
  int index = msg_section(db, group);
  if (index < 0) return nullptr;
  FormatTable* t = table;
  if (t) {
    // An extended table keeps its own width: one with 3 columns accepts columns = 2, and its new
    // lines still fill 3.
    if (t->columns < columns) return nullptr;
  } else {
    if (columns < 0) return nullptr;
    t = new (std::nothrow) FormatTable;
    if (!t) return nullptr;
    t->db = db;
    t->columns = columns;
    t->cells = dyn_new(kGrowth);
    t->texts = dyn_new(kGrowth);
    // free_formats copes with either part being null, so one check serves both allocations.
    if (!t->cells || !t->texts) {
      free_formats(t);
      return nullptr;
    }
  }
  const int rows_before = t->rows;
  const int n = msg_entry_count(db, index);
  for (int i = 0; i < n; ++i) {
    const char* line = msg_text(db, index, i);
    if (!line) continue;
    std::vector<std::string_view> words = words_of(line);
    if (words.empty()) continue;  // an empty line
    if (!add_row(t, words)) {
      if (table) {
        t->rows = rows_before;  // the rows added so far are dropped
      } else {
        free_formats(t);
      }
      return nullptr;
    }
  }
  dyn_shrink(t->cells);
  dyn_shrink(t->texts);
  return t;
}

void free_formats(FormatTable* table) {
  if (!table) return;
  if (table->cells) dyn_free(table->cells);
  if (table->texts) dyn_free(table->texts);
  delete table;
}

const char* format_value(const FormatTable* table, const char* row, int column) {
  if (!table || !row || column < 0 || column >= table->columns) return nullptr;
  // The first match wins, so a duplicate name, even one added by extending the table, does not
  // replace the earlier row.
  for (int r = 0; r < table->rows; ++r)
    if (std::strcmp(text_at(table, cell(table, r, 0)), row) == 0)
      return text_at(table, cell(table, r, column + 1));
  return nullptr;
}

std::string& expand_formats(std::string& buffer, const char* text, const FormatTable* table,
                            int column) {
  // text must not point into buffer, which is emptied before text is read.
  buffer.clear();
  if (!text) return buffer;
  const char* p = text;
  while (*p) {
    if (*p != '$') {
      buffer.push_back(*p++);
      continue;
    }
    if (p[1] == '$') {
      buffer.push_back('$');
      p += 2;
      continue;
    }
    const char* q = p + 1;
    // "$1234x$" looks up "4x", as only three digits are skipped; "$12$" leaves an empty name,
    // which no row can have, and gives "?".
    for (int d = 0; d < kPlaceholderDigits && *q >= '0' && *q <= '9'; ++d) ++q;
    // Everything up to the next '$' is the name, spaces included: "costs $5 or $6" becomes "costs
    // ?6".
    const char* close = std::strchr(q, '$');
    if (!close) break;  // a placeholder without its closing '$' ends the text
    std::string name(q, static_cast<size_t>(close - q));
    const char* value = format_value(table, name.c_str(), column);
    // The value goes straight to buffer and is not scanned again, so a '$' inside it stays.
    buffer.append(value ? value : "?");
    p = close + 1;
  }
  return buffer;
}

std::string& format_message(std::string& buffer, int group, int n) {
  if (!g_table) g_table = load_formats(nullptr, txtdb(), "formats", 2);
  const char* text = txt_message_i(group, n);
  if (!text) text = "message not found\n";
  if (g_table) return expand_formats(buffer, text, g_table, g_column);
  buffer.assign(text);
  return buffer;
}

void txtaccess_reset_for_tests() {
  free_formats(g_table);
  g_table = nullptr;
  g_column = 0;
}
