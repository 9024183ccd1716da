// Access by index to the two message databases a windowed program may hold,
// the text database (txtdb, filled by load_txtdb) and the configuration
// database (cfgdb, which no program loads, so its lookups find nothing),
// and the substitution of named placeholders in messages from a table of
// formats.
//
// Placeholders: in a message, "$name$" (optionally "$" followed by up to 3
// digits before the name, which are skipped: "$12unit$" is "$unit$") is
// replaced by the value of row "name" in the current column of the formats
// table, "?" when there is none; "$$" gives "$"; a placeholder without its
// closing '$' ends the text. The table is built on first need from the
// group "formats" of the text database, two columns: each line holds a row
// name and one value per column ("unit mm inch"); a column without a value
// repeats the line's last value ("" when there is none).
//
//   int g = txt_section("launcher");
//   std::string line;
//   set_format(1);                       // the second column: "inch"
//   format_message(line, g, 3);          // "size $unit$" -> "size inch"
//
// Texts returned as const char* point into the database (or the table) and
// are valid until it next changes.
#pragma once

#include <string>

struct msgdb;
struct FormatTable;

// Index of the group in the text (configuration) database, -1 when missing.
int txt_section(const char* group);
int cfg_section(const char* group);

// A group of the text database: its name and entry count.
struct TxtSectionData {
  const char* name = "";
  int count = 0;
};
// The group at index (an empty record, name "" and count 0, when the index
// is not that of a group).
TxtSectionData txt_section_data(int index);

// Message n (from 0) of the group at index; null when there is none.
const char* txt_message_i(int group, int n);
const char* cfg_message_i(int group, int n);

// Value of the key in the group at index; null when there is none.
const char* txt_value_i(int group, const char* key);
const char* cfg_value_i(int group, const char* key);

// Sets the current column (in any case) and returns 0 when a formats table
// exists and the column is below its column count, else -1. 0 at start.
int set_format(int column);
int get_format();

// buffer := message n of the group (or "message not found\n") with its
// placeholders replaced from the formats table in the current column; the
// text as it stands while no table can be built (the next call tries to
// build it again). Returns buffer.
std::string& format_message(std::string& buffer, int group, int n);

// Builds (table null) or extends (table given: its column count must be at
// least columns) a formats table from the group of db. Null when the group
// is missing, the table has too few columns or memory runs out (a table
// given is then left as it was, a new one freed).
FormatTable* load_formats(FormatTable* table, const msgdb* db, const char* group, int columns);

// Frees a table made by load_formats.
void free_formats(FormatTable* table);

// The row's value in the column (names compared with case); null when the
// column is not below the column count or no row has that name.
const char* format_value(const FormatTable* table, const char* row, int column);

// buffer := text with its placeholders replaced from the table in the
// column (a null table replaces every placeholder by "?"). Returns buffer.
std::string& expand_formats(std::string& buffer, const char* text, const FormatTable* table,
                            int column);

// Forgets the module's formats table and column, for tests that change the
// text database.
void txtaccess_reset_for_tests();
