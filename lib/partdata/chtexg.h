// Numbered language texts: text files loaded on first use into one table
// shared by every file of the process (at most 10 files and 1000 lines of 70
// characters together); line n of a file is text n.
//
// By-reference routines: texts are blank-padded fields with their lengths.
#pragma once

#include "partdata/litext.h"

constexpr int CHT_MAX_FILES = 10;
constexpr int CHT_MAX_LINES = 1000;
constexpr int CHT_WIDTH = 70;

// Line n of the file (loaded on first use), cut or blank-padded to the
// field; used receives the line's length without trailing blanks (of the
// whole 70-character line). A line the file does not have yields
//   No text in file "<name>" at line <n>
// (n left-justified in 10 columns of a 30-column field, followed by
// "(file not found)" when this call tried to load the file and could not
// read it), cut at 70 characters. An 11th file, or a file whose lines do not
// fit the shared table, stops the program.
void chtext(const char* name, int namelen, const int* n, char* text, int textlen, int* used);

// chtext on the general texts "?TXT/textg.$TVRLANG" (resolved on the first
// call only).
void chtxtg(const int* n, char* text, int textlen, int* used);

// chtext on "?TXT/texte.$TVRLANG" (resolved on the first call only).
void chtxte(const int* n, char* text, int textlen, int* used);

// Reads a text file into maxlines fields of linelen characters (each record
// of up to 128 characters, cut or blank-padded). count receives the number
// of lines stored. Status: 0 loaded (a read error ends the loading quietly);
// 1 the file does not exist or no record unit is free; the open status when
// it cannot be opened; -1 when it has more than maxlines lines.
void chload(const char* name, int namelen, char* lines, int linelen, const int* maxlines,
            int* count, int* status);

// chload on "CFG?" followed by the name.
void chcfg(const char* name, int namelen, char* lines, int linelen, const int* maxlines,
           int* count, int* status);

// Loads "?TXT/textg.$TVRLANG" once into its own label table (layout of
// lilabel).
void lilabg();
const LabelTable& tbtexg();

// Empties the file table and the shared text table and forgets the resolved
// standard names, so that a test can start afresh.
void chtext_reset_for_tests();
