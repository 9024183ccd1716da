// Sizes of the tool parameter set shared by every caller that allocates one.
#pragma once

constexpr int TB_NITEMS = 140;  // values (and labels) of a set
constexpr int TB_LABLEN = 80;   // label length used by every program

// nitems = 140, lablen = 80.
void dimpar(int* nitems, int* lablen);
