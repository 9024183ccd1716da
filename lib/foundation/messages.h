// Message databases: named sections of numbered entries (message lines and
// "KEY = value" parameters) loaded from message files and configuration
// layers, layered so that a later definition replaces an earlier one and
// may include it with a single "+".
//
// Message file format: "[name]" starts a section, "#" starts a comment
// ("##" is one "#"), "/if NAME [== or != VALUE]", "/else", "/endif" select
// lines by the value of a variable, every other line is an entry of the
// current section.
#pragma once

struct msgdb;

// An empty database, or NULL when memory is short.
msgdb* msgdb_new();

// Loads the file into db (a new database when db is NULL) and returns the
// database. Into a new database every section line adds a section and every
// line an entry; on top of an existing one a section line selects the
// section of that name and a parameter replaces the one with the same key.
// A missing file gives db back unchanged (NULL when none); an existing file
// that cannot be read and every syntax error are fatal. When db is NULL and
// no new database can be made (memory), the result is NULL.
msgdb* load_messages(msgdb* db, const char* file);

// The variable lookup of the "/if" lines. NULL selects the library's own
// (getvar: process environment, then the environment database). Returns the
// previous lookup.
using msg_lookup_fn = const char* (*)(const char* name);
msg_lookup_fn msg_set_lookup(msg_lookup_fn fn);

// Index of the first section of that name (case-sensitive), -1 when missing
// or db is NULL.
int msg_section(const msgdb* db, const char* name);
// Number of sections (0 for NULL) and of entries of a section (-1 when the
// index is out of range).
int msg_section_count(const msgdb* db);
int msg_entry_count(const msgdb* db, int section);
// The section's name, NULL when out of range.
const char* msg_section_name(const msgdb* db, int section);

// The whole text of entry n (from 0) of the section; "" for a hidden entry;
// NULL when out of range.
const char* msg_text(const msgdb* db, int section, int n);

// The value of the first visible parameter with that key, its "+"
// references resolved (the result then lives in a buffer that the next such
// call overwrites); NULL when none.
const char* msg_value(const msgdb* db, int section, const char* key);

// Writes "set by program" or "from '%s' line %d" for the entry whose text
// text points into (out: size characters, terminated, cut to fit) and
// returns 0; -1 and "" when no entry holds it.
int msg_origin(char* out, int size, const msgdb* db, const char* text);

// Stores a parameter line "KEY = value" (set by the program): 0, or -1 for
// a bad section, a line without "=" or short memory.
int set_parameter(msgdb* db, int section, const char* line);
// Sets entry n of the section (appending "undefined message" entries up to
// n when needed): 0, or -1.
int set_message(msgdb* db, int section, int n, const char* text);
// Hides the first entry with the key of line, and its older versions: 0,
// -2 when no entry has that key, -1 for a bad section.
int hide_parameter(msgdb* db, int section, const char* line);

// Entries created while the switch is on may be written by store_changes.
// Sets it to (flag != 0) and returns the previous setting; on at start.
int msg_storable(int flag);

// The loader's fatal errors worded as whole sentences, the choice of the
// windowed programs (for the whole process): "load_messages: Error opening
// file '<file>', currently used ?", "load_messages: file '<file>', line
// <n>: <text>\n" and "fatal error loading file <file>\n" instead of
// "load_messages: file '<file>', line <n> : <text>". Sets the switch to
// (flag != 0) and returns the previous setting; off at start.
int msg_sentence_errors(int flag);

// Appends a section of that name: its index, or -1 when memory is short.
int msg_add_section(msgdb* db, const char* name);

// Write the database to file, through "messages.tmp" in the file's
// directory renamed over it: every entry (store_messages), or the storable
// entries set by the program and the newest versions that came from this
// file (store_changes). 0, or -1.
int store_messages(msgdb* db, const char* file);
int store_changes(msgdb* db, const char* file);

// Releases every storage of the database: 0.
int msgdb_free(msgdb* db);

// Replaces, in place, every backslash followed by "n" by a line end.
void msg_unescape(char* text);
// The same for every entry text of every section.
void msgdb_unescape(msgdb* db);
