// The driver of the offsetloops program: the mode chosen by the markers of
// $TMP, the per-level step of the loop mode and the replacement of the
// section runs between levels.
//
// Mode markers (tested for existence only, all five before the choice; the
// first that exists in this order wins; none: the default mode):
//   boucle.tmp    loop: while $TMP/nbp exists, incniv, the centre step, the
//                 boundary tracing, the chaining, then outil803.res and
//                 outil804.res are replaced by diff1.res and diff2.res
//   centre.tmp    one centre step
//   courbe90.tmp  the segment-centre tracing, then the chaining
//   courbe70.tmp  the Z-level tracing (it chains each level itself with
//                 $TMP/courbe80.tmp)
//   tvrsel2.tmp   the curve selection alone
//   (none)        the boundary tracing, then the chaining
//
// The level step and the selection mode run outside the error protocol;
// each processing step starts and ends it itself.
//
// The loop continues a sequence: the counter n of indice.dat names the
// level being made (the tracing writes c<n-1>, the centre step reads the
// curves of c<n-2>). After a default-mode run on counter n, the loop reads
// c<n-1>; with n = 1 and m in nb_c.tmp it writes c1 to c<m-1>.
#pragma once

#include <functional>

enum class LoopMode { Loop, Centre, SegmentCentre, ZLevel, Selection, Default };

// The mode of the markers present in $TMP.
LoopMode choose_mode();

// The processing steps the modes call, so that a test can watch the order.
struct LoopSteps {
  std::function<void()> incniv, centre, courbe9, chainage, courbe90, courbe70, tvrsel1;
};

// The steps of the program itself.
LoopSteps program_steps();

// Runs one mode with the given steps.
void run_mode(LoopMode mode, const LoopSteps& steps);

// The per-level step of the loop: the counter of $TMP/indice.dat goes from
// n to n + 1 (a missing counter: n := 1, written as 1); then, when
// $TMP/nb_c.tmp holds m and n >= m - 1 (n as read), $TMP/nbp is deleted and
// the loop ends after this level. Unit 10, list-directed records, CR LF.
void incniv();

// Deletes a, renames c to a, deletes b, renames d to b. Each name is a
// blank-padded field of its length. A missing c (or d) leaves a (or b)
// removed; nothing is reported.
void tvrcop(const char* a, int alen, const char* b, int blen, const char* c, int clen, const char* d,
            int dlen);

// The program: puts its version line into the identity, chooses the mode
// and runs it with the program's steps. Returns the exit code (always 0).
int offsetloops_main();
