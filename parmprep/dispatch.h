// parmprep's main program and keyword dispatch.
//
// A run performs one preparation step, named by the first command-line
// argument (the keyword: its first KEYWORD_LEN characters, letters compared
// without case). The steps are given to the dispatcher as a table of rows;
// each family of steps adds its own rows (steptable.h lists the families),
// and tests build tables of their own:
//
//   void rows_drill(KeywordTable& t) {
//     t.add({55, "spiral", [](const StepArgs&) { par_spiral(); }});
//     t.add({51, "change_mode", step_change_mode, ArgUse::Arg2});
//     t.add({23, "tvrpar.con", step_confs, ArgUse::Mode, 3});
//   }
//
// The run (parmprep_run):
//   1. the program identity becomes PARMPREP_VERSION;
//   2. the error protocol starts (trtdeb mode 0): a leftover marker stops
//      the run here;
//   3. argument 1 into a KEYWORD_LEN field, upper-cased;
//   4. the rows are compared in their order; the first equal keyword runs
//      its step: with argument 2 in a KEYWORD_LEN field (its case kept, all
//      blank when there is none) for ArgUse::Arg2 rows, with the row's mode
//      for ArgUse::Mode rows;
//   5. no match (no argument included): the console record
//      " erreur dans parmprep:extansion pas trouve";
//   6. normal end of the protocol (trtfin), step or not; returns 0.
// A step that stops ends the process there (exit code 0, the marker stays).
#pragma once

#include <span>
#include <vector>

// Width of the keyword and argument-2 fields.
constexpr int KEYWORD_LEN = 20;

// parmprep's version line, the program identity of its runs.
extern const char PARMPREP_VERSION[];

// What a step receives.
struct StepArgs {
  const char* arg2 = nullptr;  // argument 2, a KEYWORD_LEN blank-padded field (Arg2 rows)
  int arg2len = 0;
  int mode = 0;                // the row's fixed mode (Mode rows)
};

using StepFn = void (*)(const StepArgs&);

enum class ArgUse {
  None,  // the step takes nothing
  Arg2,  // the step reads argument 2
  Mode,  // the step runs with the row's fixed mode or type
};

struct KeywordRow {
  int order;            // position in the order of comparison (1 to 70)
  const char* keyword;  // as typed, e.g. "tvrpar.cr" (any case)
  StepFn step;
  ArgUse use = ArgUse::None;
  int mode = 0;
};

class KeywordTable {
 public:
  // Adds a row; rows are compared by increasing order, rows of equal order
  // in the order they were added.
  void add(const KeywordRow& row);
  // The rows in the order of comparison.
  std::span<const KeywordRow> rows() const { return rows_; }

 private:
  std::vector<KeywordRow> rows_;
};

// True when the argument field (its first KEYWORD_LEN characters,
// blank-padded) equals the keyword literal cut to kwlen characters,
// upper-cased (a to z) and blank-padded to KEYWORD_LEN. The argument field
// is compared as it stands (the main program upper-cases it first).
bool motcle(const char* arg, int arglen, const char* keyword, int kwlen);

// The main program over a table (steps 1 to 6 above). Command-line
// arguments come from recio::init_args.
int parmprep_run(const KeywordTable& table);
