// The program's whole keyword table: every step family's rows together.

#include "parmprep/steptable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "parmprep/dispatch.h"

namespace {

TEST(StepTable, SeventyKeywordsInTheirOrder) {
  const char* const keywords[70] = {
      "tvrpar.cr",   "tvrpar.cp",   "tvrpar.cs",   "tvrpar.cs1",  "tvrpar.cr1",  "tvrpar.cr2",  "tvrpar.fid",
      "tvrpar.fim",  "tvrpar.97",   "tvrpar.99",   "tvrpar.v19",  "tvrpar.prj",  "tvrpar.fiz",  "tvrpar.giz",
      "tvrpar.pla",  "tvrpar.dv9",  "tvrpar.dv8",  "tvrpar.of1",  "tvrpar.of2",  "tvrpar.of3",  "tvrpar.of4",
      "tvrpar.cty",  "tvrpar.con",  "tvrpar.fsx",  "tvrpar.fsy",  "tvrpar.ebv",  "tvrpar.eba",  "tvrpar.poc",
      "tvrpar.tor",  "rpebc.tmp",   "maj.tmp",     "project.tmp", "dopt08.tmp",  "ch_opt.tmp",  "is_tor.tmp",
      "ch_rpz.tmp",  "ch_rpz2.tmp", "ch_fim.tmp",  "is_3d.tmp",   "tvrpar.dim",  "stock.123",   "tvrpar.951",
      "tvrpar.mod",  "tvrpar.nrp",  "tvrpar.ttt",  "tvrpar.col",  "tvrpar.rst",  "tvrpar.lmp",  "tvrpar.c3d",
      "tvrpar.cs2",  "change_mode", "opti_rep",    "newcol",      "tvrpar.of5",  "spiral",      "radial",
      "percage",     "lim_ext",     "inversion",   "ccentre",     "chainezniv",  "dbl_clip",    "newfiz2",
      "optfzcont",   "aj_angle",    "chainezniv2", "fermcont",    "ebfim",       "test_boule",  "proj3d"};
  const std::map<int, ArgUse> uses = {{23, ArgUse::Mode}, {24, ArgUse::Mode}, {25, ArgUse::Mode}, {29, ArgUse::Mode},
                                      {51, ArgUse::Arg2}, {53, ArgUse::Arg2}, {65, ArgUse::Arg2}};
  const std::map<int, int> modes = {{23, 3}, {24, 1}, {25, 2}, {29, 505}};
  KeywordTable t;
  parmprep_rows(t);
  ASSERT_EQ(t.rows().size(), 70u);
  for (int i = 0; i < 70; ++i) {
    const KeywordRow& row = t.rows()[static_cast<size_t>(i)];
    EXPECT_EQ(row.order, i + 1);
    EXPECT_STREQ(row.keyword, keywords[i]) << i + 1;
    EXPECT_NE(row.step, nullptr) << i + 1;
    const auto u = uses.find(i + 1);
    EXPECT_EQ(row.use, u == uses.end() ? ArgUse::None : u->second) << i + 1;
    const auto m = modes.find(i + 1);
    if (m != modes.end()) {
      EXPECT_EQ(row.mode, m->second) << i + 1;
    }
  }
}

}  // namespace
