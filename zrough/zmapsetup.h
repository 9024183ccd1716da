// The Z-map of the stock for the roughing engine: a height grid over the
// part box, the engine's faceted tool bound to it, the stock outline of
// stock.res raised into it, and the tests that drop chain ends whose
// sub-level the Z-map shows already cleared.
//
// Nothing in a roughing run calls these: the engine's Z-map use flag
// (settings.h, use_zmap) is 0 in every run, and the main program only
// releases the grid and the tool at its end.
#pragma once

#include "zmap/zbuf3.h"
#include "zrough/geomlist.h"

// The engine's tool (null until zmap_setup made one).
ZbTool* zmap_engine_tool();
// Destroys the engine's tool (zb_delete_tool; nothing for none) and
// forgets it.
void zmap_delete_engine_tool();

// Makes standard output unbuffered; creates the grid over the part box
// (settings.h) with the given step and the box's zmin as initial height;
// creates the tool of the corner radius and the radius (0 for tool kind 2,
// a ball) at precision 0.1 and binds it. A failure prints its message
//   " Pb lors de la creation de la grille, Err = %d \n "
//   " Pb lors de la creation de l'outil , Err = %d \n "   (code 0)
//   " Pb lors de la selection de l'outil , Err = %d \n "
// and ends the run with exit code -1. Then reads "stock.res" (a tool path
// file: a header line, then "x y z code" lines): every segment between two
// consecutive points of which neither is a marker (x >= 99999), taken from
// frame 3 into the calculation frame, raises the grid. Returns 1, or 0 when
// there is no stock.res.
int zmap_setup(float step, int tool_kind);

// 1 when the chord lengths (first to last control point) of the contour's
// curves, added in order, stay below length up to the last curve (an empty
// contour included), else 0.
int contour_shorter(const Contour& ct, float length);

// Sweeps the tool through the Z-map along the first contour at height z
// (its first point, then the last control point of every curve; in batches
// of at most 9999 points) and then tests every curve of the second: 0 when
// the highest grid height within radius of the curve's chord, plus the
// corner radius, differs from z by more than 0.1; else 1.
int contour_clear_above(const Contour& first, const Contour& second, float z, float radius,
                        float corner);

// Rebuilds the level: a contour ending a chain (tolerance -9999.0) is
// dropped when contour_clear_above holds for the contour before it and
// itself (at the level's Z, with the engine's radius and corner radius); it
// passes its chain-end mark on to the last contour kept before it, count
// (the entries of order) goes down by one and the entries behind its place
// move up by one. Every other contour stays.
void merge_clear_contours(Level& lv, int& count, int* order);
