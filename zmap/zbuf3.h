// Flat interface of the Z-map engine: one current Z-map per process (absent
// at start) and tool handles owned by the caller.
//
// Direct form: reals by value, NUL-terminated file names, results as
// function values. By-reference form (suffix _f): every argument by address,
// file names as blank-padded fields with their length (trailing characters
// of code 32 or less are not part of the name; the field is not changed).
//
// Status codes: 0 success; 1 no Z-map or no grid; 2 a grid exists; 3 no
// memory (or a grid or tool too large); 4 the file cannot be opened; 5 the
// file is short or its header cannot describe a grid; 6 a write failed;
// 10 no tool, too few columns or rows, or precision not below the radius.
// Operations that lack a Z-map, a grid or a bound tool change nothing and
// answer status 1, changed flag 0, height -99999, step 0 or a window of zeros.
//
// Stamps, moves and chains return the changed flag: 1 once a cell was
// lowered since the Z-map was made or cleared or the last chain start.
// A chain is zb_move_to, any number of zb_line_to, then zb_end_line.
//
// Not thread-safe and not re-entrant.
#pragma once

namespace zmap {
class Tool;
}

// An opaque tool handle; null means no tool.
using ZbTool = zmap::Tool;

// Creates the current Z-map over the window spanned by (x1, y1), (x2, y2)
// with cell step `step` (at least 0.1), every cell at z0: 0; 3 when the grid
// cannot be had (the Z-map then exists without grid). 0 without doing
// anything when a Z-map exists already, with or without grid.
int zb_create(float x1, float y1, float x2, float y2, float step, float z0);
// Every cell of the window to z: 0, or 1 without grid.
int zb_set_level(float z);
// Raises the cells along the 3-D segment to its height, sampled at half the
// step: the number of sampling intervals, 0 when it misses the window.
int zb_raise_line(float x1, float y1, float z1, float x2, float y2, float z2);
// A tool of corner radius a and radius b (a = 0 flat, b = 0 ball, else
// bull-nose) with the chordal precision (at least 0.1); null on failure.
ZbTool* zb_new_tool(float a, float b, float precision);
// The tool's a, b and precision; -99999 for all three for a null tool.
void zb_tool_sizes(const ZbTool* tool, float* a, float* b, float* precision);
// Binds the tool to the Z-map: 0; 1 without grid; 10 for a null tool.
int zb_set_tool(ZbTool* tool);
int zb_stamp(float x, float y, float z);
int zb_move(float x1, float y1, float z1, float x2, float y2, float z2);
int zb_move_to(float x, float y, float z);
int zb_line_to(float x, float y, float z);
int zb_end_line();
// Move to the first point, lines to the others, end: the changed flag
// (0 for n < 1).
int zb_polyline(int n, const float* x, const float* y, const float* z);
// Highest cell within step + r of the point or of the segment, within the
// tool's reach, and the height at which the tool at (x, y) rests on the
// stock plus one step; -99999 when there is nothing to measure.
float zb_zmax(float x, float y, float r);
float zb_zmax_tool(float x, float y);
float zb_zmax_segment(float x1, float y1, float x2, float y2, float r);
float zb_zmax_segment_tool(float x1, float y1, float x2, float y2);
float zb_tool_z(float x, float y);
// Save file: 0, 1, 4, 6. Load into a Z-map without grid: 0, 2, 3, 4, 5.
int zb_save(const char* name);
int zb_load(const char* name);
float zb_step();
// Note the order: both minima first.
void zb_window(float* xmin, float* ymin, float* xmax, float* ymax);
// Text exports of the whole window or of a rectangle: 0, 1, 4, 6, 10.
int zb_write_mesh(const char* name);
int zb_write_mesh_window(const char* name, float x1, float y1, float x2, float y2);
int zb_write_res(const char* name);
int zb_write_res_window(const char* name, float x1, float y1, float x2, float y2);
// Releases the tool (nothing for null), unbinding it from its Z-map.
void zb_delete_tool(ZbTool* tool);
// Destroys the current Z-map (its tool is unbound, not released).
void zb_delete();

// ---- by-reference form --------------------------------------------------------
// The tool operations bind the tool given (status not reported) before
// acting; a null tool does nothing and answers 0 (-99999 for zb_tool_z_f).
void zb_create_f(const float* x1, const float* y1, const float* x2, const float* y2,
                 const float* step, const float* z0, int* status);
int zb_set_level_f(const float* z, int* status);
void zb_window_f(float* xmin, float* ymin, float* xmax, float* ymax);
void zb_step_f(float* step);
int zb_raise_line_f(const float* x1, const float* y1, const float* z1, const float* x2,
                    const float* y2, const float* z2);
ZbTool* zb_new_tool_f(const float* a, const float* b, const float* precision, ZbTool** tool);
void zb_tool_sizes_f(ZbTool* const* tool, float* a, float* b, float* precision);
int zb_stamp_f(const float* x, const float* y, const float* z, ZbTool* const* tool);
int zb_move_f(const float* x1, const float* y1, const float* z1, const float* x2,
              const float* y2, const float* z2, ZbTool* const* tool);
int zb_move_to_f(const float* x, const float* y, const float* z, ZbTool* const* tool);
int zb_line_to_f(const float* x, const float* y, const float* z, ZbTool* const* tool);
int zb_end_line_f(ZbTool* const* tool);
int zb_polyline_f(const int* n, const float* x, const float* y, const float* z,
                  ZbTool* const* tool);
void zb_tool_z_f(const float* x, const float* y, float* z, ZbTool* const* tool);
void zb_zmax_f(const float* x, const float* y, const float* r, float* z);
void zb_zmax_segment_f(const float* x1, const float* y1, const float* x2, const float* y2,
                       const float* r, float* z);
int zb_save_f(const char* name, int length, int* status);
int zb_load_f(const char* name, int length, int* status);
int zb_write_mesh_window_f(const char* name, int length, const float* x1, const float* y1,
                           const float* x2, const float* y2);
int zb_write_res_window_f(const char* name, int length, const float* x1, const float* y1,
                          const float* x2, const float* y2);
void zb_delete_tool_f(ZbTool* const* tool);
void zb_delete_f();
