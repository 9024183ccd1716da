/*
 * Keeps one Z-map behind a file-level pointer and forwards plain function calls to it, turning a
 * missing map into a fixed answer. zb_create fills the pointer and zb_delete empties it, while
 * tools live on the heap apart from it until zb_delete_tool. Direct cutting calls use the tool
 * already bound by zb_set_tool; the by-reference ones that cut or measure with a tool bind the one
 * given through bind() first. The remaining by-reference calls unpack their pointers and reach the
 * same engine methods.
 */
#include "zmap/zbuf3.h"

#include <new>
#include <string>

#include "foundation/textfield.h"
#include "zmap/zmap.h"

using zmap::kNothing;
using zmap::Tool;
using zmap::ZMap;

namespace {

// Owned here. It may point to a map that has no grid, so a non-null pointer alone does not prove
// there are cells; with_grid() tests both.
ZMap* current = nullptr;

bool with_grid() { return current && current->has_grid(); }

// The field needs no terminator: exactly length characters are viewed, trimmed and copied into a
// string of their own. A null field or a length of 0 or less gives an empty name.
std::string field_name(const char* name, int length) {
  if (!name || length <= 0) return {};
  return std::string(textfield::trim_controls(std::string_view(name, static_cast<size_t>(length))));
}

// Binds the tool of a by-reference call; false when there is none to use.
bool bind(ZbTool* const* tool) {
  // Both levels are tested: the address of the handle and the handle itself.
  if (!current || !tool || !*tool) return false;
  // Repeating this on each call is cheap: for a tool already bound to this map, attach_tool skips
  // bind_step and just refreshes the reach and the tool window.
  return current->attach_tool(*tool) == zmap::ZB_OK;
}

}  // namespace

int zb_create(float x1, float y1, float x2, float y2, float step, float z0) {
  if (current) return zmap::ZB_OK;
  current = new (std::nothrow) ZMap();
  if (!current) return zmap::ZB_NO_MEMORY;
  // The map stays in place even when this fails, so a second zb_create answers 0 without trying
  // again. Call zb_delete first to retry with other sizes.
  return current->create(x1, y1, x2, y2, step, z0, 0);
}

int zb_set_level(float z) { return current ? current->set_level(z) : zmap::ZB_NO_GRID; }

int zb_raise_line(float x1, float y1, float z1, float x2, float y2, float z2) {
  return current ? current->raise_along(x1, y1, z1, x2, y2, z2) : 0;
}

// On success the caller owns the tool and must release it with zb_delete_tool. The reason for a
// failure is lost, since each one comes back as null.
ZbTool* zb_new_tool(float a, float b, float precision) {
  Tool* t = new (std::nothrow) Tool();
  if (!t) return nullptr;
  if (t->create(a, b, precision, 0.f) != zmap::ZB_OK) {
    delete t;
    return nullptr;
  }
  return t;
}

// Reads the tool alone, so it works before any Z-map exists. Null output pointers are skipped.
void zb_tool_sizes(const ZbTool* tool, float* a, float* b, float* precision) {
  if (a) *a = tool ? tool->a() : kNothing;
  if (b) *b = tool ? tool->b() : kNothing;
  if (precision) *precision = tool ? tool->precision() : kNothing;
}

// The grid is checked before the tool, so a null tool without a grid answers 1, not 10.
int zb_set_tool(ZbTool* tool) { return current ? current->attach_tool(tool) : zmap::ZB_NO_GRID; }

int zb_stamp(float x, float y, float z) { return current ? current->stamp(x, y, z) : 0; }

// A single move sets the same facet marks that a chain carries from line to line. Keep it out of
// an open chain, or the next zb_line_to may skip facets it should scan.
int zb_move(float x1, float y1, float z1, float x2, float y2, float z2) {
  return current ? current->move(x1, y1, z1, x2, y2, z2) : 0;
}

int zb_move_to(float x, float y, float z) { return current ? current->move_to(x, y, z) : 0; }
int zb_line_to(float x, float y, float z) { return current ? current->line_to(x, y, z) : 0; }
// Needed to finish a chain: zb_line_to leaves the facets facing the move unscanned at its end
// point, and this stamp fills them in.
int zb_end_line() { return current ? current->end_line() : 0; }

int zb_polyline(int n, const float* x, const float* y, const float* z) {
  if (!current || !current->tool() || n < 1 || !x || !y || !z) return 0;
  // The start clears the changed flag and sets the marks, so the result covers this polyline
  // alone. With n = 3 the calls are one start, two lines and one end; with n = 1 the tool is
  // simply stamped at the point.
  current->move_to(x[0], y[0], z[0]);
  for (int k = 1; k < n; ++k) current->line_to(x[k], y[k], z[k]);
  return current->end_line();
}

float zb_zmax(float x, float y, float r) { return current ? current->zmax(x, y, r) : kNothing; }
float zb_zmax_tool(float x, float y) { return current ? current->zmax_tool(x, y) : kNothing; }
float zb_zmax_segment(float x1, float y1, float x2, float y2, float r) {
  return current ? current->zmax_segment(x1, y1, x2, y2, r) : kNothing;
}
float zb_zmax_segment_tool(float x1, float y1, float x2, float y2) {
  return current ? current->zmax_segment_tool(x1, y1, x2, y2) : kNothing;
}
float zb_tool_z(float x, float y) { return current ? current->tool_z(x, y) : kNothing; }

int zb_save(const char* name) {
  if (!current) return zmap::ZB_NO_GRID;
  // A null name is replaced because a std::string cannot be built from a null pointer.
  return current->save(name ? name : "");
}

int zb_load(const char* name) {
  if (!current) return zmap::ZB_NO_GRID;
  return current->load(name ? name : "");
}

float zb_step() { return with_grid() ? current->step() : 0.f; }

void zb_window(float* xmin, float* ymin, float* xmax, float* ymax) {
  const bool g = with_grid();
  if (xmin) *xmin = g ? current->xmin() : 0.f;
  if (ymin) *ymin = g ? current->ymin() : 0.f;
  if (xmax) *xmax = g ? current->xmax() : 0.f;
  if (ymax) *ymax = g ? current->ymax() : 0.f;
}

int zb_write_mesh(const char* name) {
  // Checked before asking for the window, which without a grid would come back as zeros and look
  // like a real rectangle.
  if (!with_grid()) return zmap::ZB_NO_GRID;
  float x1, y1, x2, y2;
  zb_window(&x1, &y1, &x2, &y2);
  return current->write_mesh(name ? name : "", x1, y1, x2, y2);
}

int zb_write_mesh_window(const char* name, float x1, float y1, float x2, float y2) {
  if (!current) return zmap::ZB_NO_GRID;
  return current->write_mesh(name ? name : "", x1, y1, x2, y2);
}

int zb_write_res(const char* name) {
  if (!with_grid()) return zmap::ZB_NO_GRID;
  float x1, y1, x2, y2;
  zb_window(&x1, &y1, &x2, &y2);
  return current->write_res(name ? name : "", x1, y1, x2, y2);
}

int zb_write_res_window(const char* name, float x1, float y1, float x2, float y2) {
  if (!current) return zmap::ZB_NO_GRID;
  return current->write_res(name ? name : "", x1, y1, x2, y2);
}

void zb_delete_tool(ZbTool* tool) { delete tool; }

void zb_delete() {
  delete current;
  // Cleared so that later calls see no map and zb_create can build a new one.
  current = nullptr;
}

// ---- by-reference form ----------------------------------------------------------

void zb_create_f(const float* x1, const float* y1, const float* x2, const float* y2,
                 const float* step, const float* z0, int* status) {
  // The inputs are read before any check, so they must be valid even when a map exists already;
  // status alone may be null.
  const int st = zb_create(*x1, *y1, *x2, *y2, *step, *z0);
  if (status) *status = st;
}

int zb_set_level_f(const float* z, int* status) {
  const int st = zb_set_level(*z);
  if (status) *status = st;
  return st;
}

void zb_window_f(float* xmin, float* ymin, float* xmax, float* ymax) {
  zb_window(xmin, ymin, xmax, ymax);
}

void zb_step_f(float* step) {
  if (step) *step = zb_step();
}

int zb_raise_line_f(const float* x1, const float* y1, const float* z1, const float* x2,
                    const float* y2, const float* z2) {
  return zb_raise_line(*x1, *y1, *z1, *x2, *y2, *z2);
}

ZbTool* zb_new_tool_f(const float* a, const float* b, const float* precision, ZbTool** tool) {
  ZbTool* t = zb_new_tool(*a, *b, *precision);
  if (tool) *tool = t;
  return t;
}

void zb_tool_sizes_f(ZbTool* const* tool, float* a, float* b, float* precision) {
  zb_tool_sizes(tool ? *tool : nullptr, a, b, precision);
}

int zb_stamp_f(const float* x, const float* y, const float* z, ZbTool* const* tool) {
  // The coordinates are read after a successful bind, so with no usable tool they are not touched.
  return bind(tool) ? current->stamp(*x, *y, *z) : 0;
}

int zb_move_f(const float* x1, const float* y1, const float* z1, const float* x2,
              const float* y2, const float* z2, ZbTool* const* tool) {
  return bind(tool) ? current->move(*x1, *y1, *z1, *x2, *y2, *z2) : 0;
}

int zb_move_to_f(const float* x, const float* y, const float* z, ZbTool* const* tool) {
  return bind(tool) ? current->move_to(*x, *y, *z) : 0;
}

// Pass the same tool from start to end of a chain: the marks belong to the tool, but the last
// chain point belongs to the map.
int zb_line_to_f(const float* x, const float* y, const float* z, ZbTool* const* tool) {
  return bind(tool) ? current->line_to(*x, *y, *z) : 0;
}

int zb_end_line_f(ZbTool* const* tool) { return bind(tool) ? current->end_line() : 0; }

int zb_polyline_f(const int* n, const float* x, const float* y, const float* z,
                  ZbTool* const* tool) {
  // The tool is bound even when n is null, and stays bound for later direct calls.
  return bind(tool) && n ? zb_polyline(*n, x, y, z) : 0;
}

void zb_tool_z_f(const float* x, const float* y, float* z, ZbTool* const* tool) {
  // This also leaves the given tool bound, although it only measures.
  const float v = bind(tool) ? current->tool_z(*x, *y) : kNothing;
  if (z) *z = v;
}

void zb_zmax_f(const float* x, const float* y, const float* r, float* z) {
  const float v = zb_zmax(*x, *y, *r);
  if (z) *z = v;
}

void zb_zmax_segment_f(const float* x1, const float* y1, const float* x2, const float* y2,
                       const float* r, float* z) {
  const float v = zb_zmax_segment(*x1, *y1, *x2, *y2, *r);
  if (z) *z = v;
}

int zb_save_f(const char* name, int length, int* status) {
  const int st = current ? current->save(field_name(name, length)) : zmap::ZB_NO_GRID;
  if (status) *status = st;
  return st;
}

int zb_load_f(const char* name, int length, int* status) {
  const int st = current ? current->load(field_name(name, length)) : zmap::ZB_NO_GRID;
  if (status) *status = st;
  return st;
}

int zb_write_mesh_window_f(const char* name, int length, const float* x1, const float* y1,
                           const float* x2, const float* y2) {
  if (!current) return zmap::ZB_NO_GRID;
  return current->write_mesh(field_name(name, length), *x1, *y1, *x2, *y2);
}

int zb_write_res_window_f(const char* name, int length, const float* x1, const float* y1,
                          const float* x2, const float* y2) {
  if (!current) return zmap::ZB_NO_GRID;
  return current->write_res(field_name(name, length), *x1, *y1, *x2, *y2);
}

void zb_delete_tool_f(ZbTool* const* tool) {
  // The caller's handle keeps its old value after the release and must not be used again.
  if (tool) zb_delete_tool(*tool);
}

void zb_delete_f() { zb_delete(); }
