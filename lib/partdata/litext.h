// Item labels of the tool parameter file: the table of label lines loaded
// once per process from the language text file "?TXT/texte.$TVRLANG".
// Each line of that file is read as "(A70,I2)": the label text in columns
// 1-70 and its length in columns 71-72 (0 or blank: the text's length
// without trailing blanks).
#pragma once

constexpr int LABEL_LINES = 400;
constexpr int LABEL_WIDTH = 70;

struct LabelTable {
  bool loaded = false;            // set by the first load, never cleared
  char text[LABEL_LINES][LABEL_WIDTH];  // blank-padded
  int len[LABEL_LINES];           // stored length, 0 for a line not loaded
};

// The parameter-label table (tbtext). Lines not loaded are empty.
const LabelTable& tbtext();

// Loads tbtext once per process (a missing file is not retried).
void lilabel();

// Loads the label file whose (unresolved) name is given into table t when t
// is not loaded yet: up to 400 lines; reading stops at the first line that
// cannot be read or parsed. Marks t loaded whatever happened.
void label_table_load(LabelTable& t, const char* name);

// Forgets tbtext, so that a test can load another file.
void lilabel_reset_for_tests();
