// The tool parameter set: reading and writing outil.par files, and the
// conversion of its lengths between file and working units.

#include "partdata/outildat.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/charfuns.h"
#include "foundation/forfile.h"
#include "foundation/openc2.h"
#include "foundation/textfield.h"
#include "foundation/tvrerr.h"
#include "partdata/litext.h"
#include "partdata/liunite.h"
#include "recio/transfer.h"

namespace {

// Lines of a parameter file are read into this many characters; the rest of
// a longer line is not looked at.
constexpr int LINE_FIELD = 100;
// Room for a resolved file name.
constexpr int NAME_FIELD = 4096;
// Item written as 3.0 by every writer.
constexpr int ITEM_VERSION = 44;
constexpr float VERSION_VALUE = 3.0f;

struct Tables {
  int kind[TB_NITEMS];
  int label[TB_NITEMS];

  Tables() {
    for (int i = 0; i < TB_NITEMS; ++i) {
      kind[i] = TB_PLAIN;
      label[i] = 0;
    }
    auto set_kind = [this](int from, int to, int k) {
      for (int i = from; i <= to; ++i) kind[i - 1] = k;
    };
    set_kind(3, 7, TB_LENGTH);
    set_kind(9, 20, TB_LENGTH);
    for (int i : {36, 37, 38, 41, 43, 48, 49, 56, 58, 59, 71, 72, 75, 79}) set_kind(i, i, TB_LENGTH);
    set_kind(91, 95, TB_LENGTH);
    set_kind(102, 105, TB_LENGTH);
    set_kind(108, 111, TB_LENGTH);
    set_kind(61, 69, TB_TEXT);
    set_kind(81, 90, TB_TEXT);
    set_kind(131, 140, TB_TEXT);

    // Label lines of the number items 1 to 60 and 70 to 79.
    static const int first[60] = {
        197, 198, 70,  199, 87,  203, 85,  339, 72,  84,  153, 126, 63,  64,  65,
        66,  68,  181, 102, 108, 82,  136, 96,  98,  94,  100, 106, 201, 202, 204,
        205, 206, 207, 200, 228, 229, 230, 231, 176, 252, 253, 254, 255, 258, 266,
        307, 308, 311, 312, 321, 324, 340, 341, 342, 343, 344, 345, 346, 347, 358};
    for (int i = 1; i <= 60; ++i) label[i - 1] = first[i - 1];
    static const int seventies[10] = {350, 351, 352, 353, 354, 355, 356, 357, 359, 360};
    for (int i = 70; i <= 79; ++i) label[i - 1] = seventies[i - 70];
    for (int i = 91; i <= 113; ++i) label[i - 1] = i + 270;
    for (int i = 1; i <= TB_NITEMS; ++i)
      if (kind[i - 1] == TB_TEXT) label[i - 1] = -1;
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// The label text written behind a number item: label line L cut at the first
// dot of its first ". ." group, else its stored length.
std::string_view label_text(int line) {
  const LabelTable& t = tbtext();
  if (line < 1 || line > LABEL_LINES) return {};
  std::string_view text(t.text[line - 1], LABEL_WIDTH);
  size_t dots = text.find(". .");
  if (dots != std::string_view::npos) return text.substr(0, dots + 1);
  return text.substr(0, static_cast<size_t>(t.len[line - 1]));
}

// Opens a file on a text-file slot; returns the cfopen status.
int open_slot(const char* name, int namelen, int mode, int* slot) {
  int st = 0;
  cfopen(slot, name, namelen, &mode, &st);
  if (st == 0 && *slot < 0) st = WF_FAIL;
  return st;
}

int close_slot(int slot) {
  int st = 0;
  cfclose(&slot, &st);
  return st;
}

// Runs io(slot) on a named file opened in the mode (1 read, 2 write) and
// closes it. A file that cannot be opened gives values[0] = 0 and the open
// status; opened tells whether the file was opened. A written file whose
// lines or close failed gives values[0] = 0 and the first failure status
// (the old file is then kept: mode 2 replaces it only at a clean close).
template <class Io>
int on_named(const char* name, int namelen, int mode, float* values, bool* opened, Io io) {
  int slot = -1;
  int st = open_slot(name, namelen, mode, &slot);
  *opened = st == 0;
  if (st != 0) {
    values[0] = 0.0f;
    return st;
  }
  st = io(&slot);
  int closed = close_slot(slot);
  if (mode == 2) {
    if (st == 0) st = closed;
    if (st != 0) values[0] = 0.0f;
  }
  return st;
}

// Reads a set from a named file. opened tells whether the file was opened.
int read_named(const char* name, int namelen, float* values, char* labels, int lablen,
               bool* opened) {
  return on_named(name, namelen, 1, values, opened,
                  [&](const int* slot) { return tbread(slot, values, labels, lablen); });
}

int write_named(const char* name, int namelen, float* values, const char* labels, int lablen) {
  bool opened = false;
  return on_named(name, namelen, 2, values, &opened,
                  [&](const int* slot) { return tbwrit(slot, values, labels, lablen); });
}

// The parameter file name of tool path n.
int par_name(const int* n, char* name) {
  static const char suffix[] = ".par";
  return outfil(n, name, NAME_FIELD, suffix, static_cast<int>(sizeof suffix - 1));
}

// A caller's file name ("$TMP/outil.par", a path list reference...) made
// into the name to open. A file that does not exist yet is no failure here;
// a name that cannot be expanded into the field is.
int named_path(const char* name, int namelen, char* path) {
  int st = 0;
  resolve_name_f(name, namelen, path, NAME_FIELD, &st);
  if (st == WF_TOOSMALL || st == WF_TOOLONG || st == WF_NOPATH) return st;
  return 0;
}

int read_tool_path(const int* n, float* values, char* labels, int lablen, bool* opened) {
  char name[NAME_FIELD];
  int st = par_name(n, name);
  if (st != 0) {
    *opened = false;
    values[0] = 0.0f;
    return st;
  }
  return read_named(name, NAME_FIELD, values, labels, lablen, opened);
}

}  // namespace

int tbkind(int item) {
  if (item < 1 || item > TB_NITEMS) return TB_PLAIN;
  return tables().kind[item - 1];
}

int tblabel_line(int item) {
  if (item < 1 || item > TB_NITEMS) return 0;
  return tables().label[item - 1];
}

void tbclr(float* values, char* labels, int lablen) {
  for (int i = 0; i < TB_NITEMS; ++i) values[i] = 0.0f;
  if (lablen > 0) std::memset(labels, ' ', static_cast<size_t>(TB_NITEMS) * static_cast<size_t>(lablen));
}

void tbline(int item, float value, const char* label, int lablen, char* line, int size) {
  // Room for the longest line: a number line with a 70-character label, or a
  // text line with the whole label field.
  const int room = LINE_FIELD > lablen + 8 ? LINE_FIELD : lablen + 8;
  std::vector<char> buf(static_cast<size_t>(room), ' ');
  recio::Internal rec(buf.data(), room);

  if (tbkind(item) == TB_TEXT) {
    static const recio::Format fmt("(I3,' :',A)");
    std::string_view text = textfield::view(label, lablen);
    if (text.empty()) text = " ";
    (recio::write(rec, fmt) << item << text).end();
  } else {
    std::string_view text = label_text(tblabel_line(item));
    if (text.empty()) {
      static const recio::Format fmt("(F14.5,A,I3,A)");
      (recio::write(rec, fmt) << value << "   : " << item << " ").end();
    } else {
      static const recio::Format fmt("(F14.5,A,I3,A,A)");
      (recio::write(rec, fmt) << value << "   : " << item << " " << text).end();
    }
  }
  std::string_view out = textfield::view(buf.data(), room);
  if (size <= 0) return;
  size_t n = out.size() < static_cast<size_t>(size - 1) ? out.size() : static_cast<size_t>(size - 1);
  std::memcpy(line, out.data(), n);
  line[n] = '\0';
}

int tbwrit(const int* slot, float* values, const char* labels, int lablen) {
  lilabel();
  values[ITEM_VERSION - 1] = VERSION_VALUE;
  const int room = LINE_FIELD > lablen + 8 ? LINE_FIELD : lablen + 8;
  std::vector<char> line(static_cast<size_t>(room) + 1);
  int first_failure = 0;
  for (int i = 1; i <= TB_NITEMS; ++i) {
    const char* label = lablen > 0 ? labels + static_cast<size_t>(i - 1) * static_cast<size_t>(lablen) : "";
    tbline(i, values[i - 1], label, lablen > 0 ? lablen : 0, line.data(), room + 1);
    int st = 0;
    cfputs(slot, line.data(), static_cast<int>(std::strlen(line.data())), &st);
    if (st != 0 && first_failure == 0) first_failure = st;
  }
  return first_failure;
}

int tbread(const int* slot, float* values, char* labels, int lablen) {
  tbclr(values, labels, lablen);
  static const recio::Format number("(f14.0)");
  static const std::string_view zero_number_line = "0.00000   :  ";
  for (int i = 1; i <= TB_NITEMS; ++i) {
    char line[LINE_FIELD];
    int st = 0;
    cfgets(slot, line, LINE_FIELD, &st);
    if (st == WF_EOF) return 0;
    if (st != 0) {
      values[0] = 0.0f;
      return st;
    }
    if (tbkind(i) == TB_TEXT) {
      char* label = labels + static_cast<size_t>(i - 1) * static_cast<size_t>(lablen);
      std::string_view text(line, LINE_FIELD);
      if (text.find(zero_number_line) != std::string_view::npos) continue;  // stays blank
      size_t colon = text.find(':');
      std::string_view value = colon == std::string_view::npos ? text : text.substr(colon + 1);
      textfield::store_cut(label, lablen, value);
    } else {
      float v = 0.0f;
      int rs = (recio::read(recio::Internal(static_cast<const char*>(line), LINE_FIELD), number) >> v)
                   .end();
      if (rs != recio::IO_OK) {
        values[0] = 0.0f;
        return WF_READ;
      }
      values[i - 1] = v;
    }
  }
  return 0;
}

void tbscal(float* values) {
  float f = 1.0f, g = 0.0f;
  unifac(&f);
  ligap(&g);
  values[9] = values[9] + g;
  if (f != 1.0f) {
    for (int i = 1; i <= TB_NITEMS; ++i)
      if (tbkind(i) == TB_LENGTH) values[i - 1] = values[i - 1] * f;
  }
}

void tbunsc(float* values) {
  float f = 1.0f, g = 0.0f;
  unifac(&f);
  ligap(&g);
  values[9] = values[9] - g * f;
  if (f != 1.0f) {
    for (int i = 1; i <= TB_NITEMS; ++i)
      if (tbkind(i) == TB_LENGTH) values[i - 1] = values[i - 1] / f;
  }
}

int liparn(const int* n, float* values, char* labels, int lablen) {
  bool opened = false;
  return read_tool_path(n, values, labels, lablen, &opened);
}

int liparu(const int* n, float* values, char* labels, int lablen) {
  bool opened = false;
  int st = read_tool_path(n, values, labels, lablen, &opened);
  // A set whose file could not be opened is the caller's old set: it is
  // already in working units and must not be converted again.
  if (opened) tbscal(values);
  return st;
}

void lipar(float* values, char* labels, int lablen) {
  const int n = 0;
  liparu(&n, values, labels, lablen);
}

int ecrparn(const int* n, float* values, const char* labels, int lablen) {
  lilabel();
  char name[NAME_FIELD];
  int st = par_name(n, name);
  if (st != 0) {
    values[0] = 0.0f;
    return st;
  }
  return write_named(name, NAME_FIELD, values, labels, lablen);
}

int ecrparu(const int* n, float* values, const char* labels, int lablen) {
  tbunsc(values);
  return ecrparn(n, values, labels, lablen);
}

int liparf(const char* name, int namelen, float* values, char* labels, int lablen) {
  char path[NAME_FIELD];
  int st = named_path(name, namelen, path);
  if (st != 0) {
    values[0] = 0.0f;
    return st;
  }
  bool opened = false;
  return read_named(path, NAME_FIELD, values, labels, lablen, &opened);
}

int ecrparf(const char* name, int namelen, float* values, const char* labels, int lablen) {
  char path[NAME_FIELD];
  int st = named_path(name, namelen, path);
  if (st != 0) {
    values[0] = 0.0f;
    return st;
  }
  return write_named(path, NAME_FIELD, values, labels, lablen);
}

int ecrpar(float* values, const char* labels, int lablen) {
  // The module's own copy, with labels of the standard length.
  static float copy_values[TB_NITEMS];
  static char copy_labels[TB_NITEMS][TB_LABLEN];
  for (int i = 0; i < TB_NITEMS; ++i) {
    copy_values[i] = values[i];
    std::string_view label =
        lablen > 0 ? std::string_view(labels + static_cast<size_t>(i) * static_cast<size_t>(lablen),
                                      static_cast<size_t>(lablen))
                   : std::string_view();
    textfield::store_cut(copy_labels[i], TB_LABLEN, label);
  }
  tbunsc(copy_values);
  const int n = 0;
  int st = ecrparn(&n, copy_values, &copy_labels[0][0], TB_LABLEN);
  if (st != 0) values[0] = 0.0f;  // the caller learns of the failure
  return st;
}
