/*
 * Converts drilling points to the calculation frame and derives the parameters of a spiral around
 * the first of them. The two steps are linked by $TMP/outilper.cal: percage writes it and spiral
 * takes its centre from it, so the file must exist before spiral runs. Both start from the stored
 * set, and rows_drill makes them available to the dispatcher.
 */
#include "parmprep/drill.h"

#include <cmath>
#include <string>

#include "foundation/fichfuns.h"
#include "numeric/repenv.h"
#include "parmprep/dispatch.h"
#include "parmprep/stepio.h"
#include "partdata/liunite.h"
#include "partdata/reperef.h"
#include "partdata/reperes.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

const char sccs_id[] = "@(#)drill\t1.1 12/26/26 TALVOR";

const char kCal[] = "$TMP/outilper.cal";

float sq(float v) { return v * v; }

}  // namespace

void par_percage() {
  (void)sccs_id;
  StepSet set;
  set.read();
  const int n = set.number();

  int frame = REP_CALCUL;
  float factor = 1.0f;
  unifac(&factor);
  const std::string mul = step_file(n, ".mul");
  int st = 0;
  // The calculation frame must be loaded before the loop, where rep_to_calc_f converts each point.
  repenv_load_scaled_f(&frame, &factor, mul.data(), static_cast<int>(mul.size()), &st);

  const std::string per = step_file(n, ".per");
  const int in = 11;
  const int read_mode = 1;
  opensq(&in, per.data(), static_cast<int>(per.size()), &read_mode, &st);
  if (st != 0) return;

  // Opened only once the input is known to exist, so that an earlier result survives a missing
  // one.
  CtlFile out(10, kCal, Open::Wopen);
  const int cad = REP_CAD;
  for (;;) {
    float p[3] = {0, 0, 0};
    if ((recio::read(in) >> p[0] >> p[1] >> p[2]).end(recio::Catch::All) != 0) break;
    float q[3];
    rep_to_calc_f(&cad, p, q, &st);
    out.list({q[0], q[1], q[2]});
  }
  out.close();
  recio::close(in);
}

void par_spiral() {
  StepSet set;
  set.read();
  const Window w = step_window(set);

  // The centre: the first drilling point. A missing or empty file is a
  // failed read of the record layer.
  const int in = 11;
  const int read_mode = 1;
  int st = 0;
  opensq(&in, kCal, sizeof kCal - 1, &read_mode, &st);
  float x0 = 0, y0 = 0;
  recio::read(in) >> x0 >> y0;
  recio::close(in);

  const float step = set.item(7);
  float d2 = sq(w.xmin - x0) + sq(w.ymin - y0);
  const float corners[3][2] = {{w.xmin, w.ymax}, {w.xmax, w.ymax}, {w.xmax, w.ymin}};
  // Squared distances are enough to find the farthest corner; one root is taken at the end.
  for (const auto& c : corners) {
    const float e = sq(c[0] - x0) + sq(c[1] - y0);
    if (e > d2) d2 = e;
  }
  const float d = std::sqrt(d2);
  // The 1 is added in long long, so the largest int can't overflow. D = 10 with step 3 gives 3 + 1
  // = 4 turns.
  const int turns = step_count(static_cast<long long>(step_int(d / step)) + 1);

  // Each condition flips the sign independently: items 34 = 2, 32 = 4 and 77 = 1 give 1, then -1,
  // then 1 again.
  int direction = step_int(set.item(34)) == 2 ? 1 : -1;
  if (step_int(set.item(32)) == 4) direction = -direction;
  const int i77 = step_int(set.item(77));
  if (i77 == 1) direction = -direction;

  ctl_records(10, "$TMP/spiral.dat", Open::Wopen, {step, turns, direction, i77, set.item(9)});
}

void rows_drill(KeywordTable& table) {
  table.add({55, "spiral", [](const StepArgs&) { par_spiral(); }});
  table.add({57, "percage", [](const StepArgs&) { par_percage(); }});
}
