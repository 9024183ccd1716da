// Conventions shared by every parmprep step: the step's own copy of the
// tool parameter set, the view window, the side-file names, the control
// files the step writes, integer conversions that can never be undefined,
// and the stop of a step.
//
// A typical step:
//
//   void par_example() {
//     StepSet set;
//     set.read();                                  // lipar
//     const Window w = step_window(set);           // items 13..16, then outil<N>.mul
//     const int passes = step_int(set.item(38) / set.item(7));
//     ctl_list(10, "$TMP/nb_c.tmp", Open::Wopen, {passes});
//     static const recio::Format f("(2f10.2,2i4)");
//     ctl_formatted(10, "$TMP/opt01", Open::Wopen, f, {set.item(7), 0.01f, 1, 0});
//     ctl_records(10, "$TMP/fenetre", Open::Direct, {w.xmin, w.xmax, w.ymin, w.ymax});
//     ctl_flag_if(11, "$TMP/level.tmp", Open::Direct, step_int(set.item(46)) == 2);
//     set.item(13) = w.xmin;
//     set.write();                                 // ecrpar
//   }
//
// Values with no real result stop the step (step_stop: "Stop - Program
// terminated.", exit code 0, the error marker stays, the set is not
// written): a non-finite real about to be written to a control file or the
// set, int() of a non-finite real, an integer division by zero.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "parmprep/dispatch.h"
#include "recio/format.h"

constexpr int PAR_ITEMS = 140;
constexpr int PAR_LABEL_LEN = 80;

// ---- stop and numbers -------------------------------------------------------

// The stop of a step: no stop text, exit code 0, marker kept.
[[noreturn]] void step_stop();

// int(x): truncation toward zero, saturated to the int range; stops the
// step when x is not finite.
int step_int(float x);
int step_int(double x);
// a / b truncated toward zero; stops the step when b is 0 (INT_MIN / -1
// saturates).
int step_div(int a, int b);
// A count computed in 64 bits, saturated to the int range.
int step_count(long long n);
// x itself; stops the step when x is not finite (for values about to be
// written).
float step_real(float x);

// ---- the parameter set ------------------------------------------------------

// The step's own copy of the tool parameter set, zeroed (values 0, labels
// blank) until read. Item k (1 to PAR_ITEMS) is values[k - 1]; item 1 = 0
// marks a set that could not be read (the copy then stays zeroed apart
// from what the step sets).
struct StepSet {
  float values[PAR_ITEMS];
  char labels[PAR_ITEMS * PAR_LABEL_LEN];

  StepSet();
  // Item k; k outside 1 to PAR_ITEMS stops the run through the table check.
  float& item(int k);
  float item(int k) const;
  bool loaded() const { return values[0] != 0.0f; }
  // The tool path number N = int(item 2).
  int number() const { return step_int(item(2)); }

  // Reads $TMP/outil.par (lipar: gap added to item 10, length items scaled).
  void read();
  // Writes $TMP/outil.par back (ecrpar); stops the step first when an item
  // is not finite.
  void write() const;
};

// Stops the step when the set could not be read (item 1 = 0), for the
// steps that need a loaded set.
void step_require_loaded(const StepSet& set);

// ---- view window and names ----------------------------------------------

struct Window {
  float xmin, xmax, ymin, ymax;
};

// The view window of the set's tool path: items 13 to 16, replaced by lines
// 10 and 11 of outil<N>.mul (scaled by the length factor) when it has them.
Window step_window(const StepSet& set);

// The resolved name of a side file of tool path n: "$TVRZONE/outil<n>" and
// the suffix (n = 0: "$TMP/outil" and the suffix); empty when the name
// cannot be built.
std::string step_file(int n, const char* suffix);
inline std::string step_file(const StepSet& set, const char* suffix) { return step_file(set.number(), suffix); }

// ---- argument 2 -------------------------------------------------------------

// Argument 2 read list-directed as a number; a field that holds no number
// (blank included) ends the run as a failed read ("run-time error ...",
// exit code 1, marker kept).
int step_arg_int(const StepArgs& args);
// The same for a real; a blank field gives if_blank.
float step_arg_real(const StepArgs& args, float if_blank);

// ---- control files ------------------------------------------------------

// How a control file is opened for writing (replacing an existing file):
// Wopen reports a failure on the console (WOPEN); Direct (opensq mode 2)
// ignores it. After a failed open the file's records are skipped and the
// step goes on.
enum class Open { Wopen, Direct };

// Opens the named file for writing on the unit (opensq mode 2). On failure
// prints the console records " erreur dans WOPEN de parmprep" and the name
// (its whole field) and returns false; the step goes on.
bool WOPEN(const int* unit, const char* name, int namelen);

// One value of a control-file record: an integer (11 columns list-directed)
// or a single real (15 columns).
struct CtlValue {
  bool real;
  int i;
  float r;
  CtlValue(int v) : real(false), i(v), r(0.0f) {}
  CtlValue(float v) : real(true), i(0), r(v) {}
  CtlValue(double v) : real(true), i(0), r(static_cast<float>(v)) {}
};

// A control file open for writing; closed (kept) when the object goes.
// Writes are skipped when the open failed; a non-finite real stops the step
// before its record is written.
class CtlFile {
 public:
  CtlFile(int unit, std::string_view name, Open how);
  ~CtlFile();
  CtlFile(const CtlFile&) = delete;
  CtlFile& operator=(const CtlFile&) = delete;

  bool is_open() const { return open_; }
  // One list-directed record holding the values.
  void list(std::initializer_list<CtlValue> values);
  // One record per value ("a / b / c").
  void records(std::initializer_list<CtlValue> values);
  // One formatted record.
  void formatted(const recio::Format& fmt, std::initializer_list<CtlValue> values);
  void close();

 private:
  int unit_;
  bool open_ = false;
};

// Whole files of one kind (the values are checked before the file is
// opened, so a stop leaves an older file as it was).
void ctl_list(int unit, std::string_view name, Open how, std::initializer_list<CtlValue> values);
void ctl_records(int unit, std::string_view name, Open how, std::initializer_list<CtlValue> values);
void ctl_formatted(int unit, std::string_view name, Open how, const recio::Format& fmt,
                   std::initializer_list<CtlValue> values);
// An empty flag file (opened for writing and closed at once).
void ctl_flag(int unit, std::string_view name, Open how);
// A flag deleted first (wfbdel) and made only when the test holds, so that
// it exists after the step exactly when the test held.
void ctl_flag_if(int unit, std::string_view name, Open how, bool test);
