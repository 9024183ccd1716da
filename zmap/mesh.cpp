// Text exports of the grid (mesh of points, polylines in the tool path
// record layout) and of a tool's triangles (at rest, placed, swept). Lines
// end with CR LF. A file that cannot be opened is not created; a write
// failure (also at the final flush or close) gives 6 and leaves the file.
#include <cstdarg>
#include <cstdio>

#include "zmap/zmap.h"

namespace zmap {

namespace {

class TextFile {
 public:
  explicit TextFile(const std::string& name) : f_(std::fopen(name.c_str(), "wb")) {}
  ~TextFile() {
    if (f_) std::fclose(f_);
  }
  bool open() const { return f_ != nullptr; }

  __attribute__((format(printf, 2, 3))) void line(const char* fmt, ...) {
    if (!ok_) return;
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf - 2, fmt, ap);
    va_end(ap);
    if (n < 0 || n >= static_cast<int>(sizeof buf) - 2) {
      ok_ = false;
      return;
    }
    buf[n] = '\r';
    buf[n + 1] = '\n';
    if (std::fwrite(buf, 1, static_cast<size_t>(n) + 2, f_) != static_cast<size_t>(n) + 2)
      ok_ = false;
  }

  // Flushes and closes: 0, or 6 when any write failed.
  int finish() {
    if (std::fflush(f_) != 0) ok_ = false;
    if (std::fclose(f_) != 0) ok_ = false;
    f_ = nullptr;
    return ok_ ? ZB_OK : ZB_WRITE_FAILED;
  }

 private:
  std::FILE* f_;
  bool ok_ = true;
};

struct Span {
  int32_t lo, hi;
};

// Columns (or rows) of the rectangle [a, b] cut to [wmin, wmax].
template <class Nearest>
Span select(float a, float b, float wmin, float wmax, Nearest nearest) {
  float lo = a < b ? a : b, hi = a < b ? b : a;
  if (!(lo >= wmin)) lo = wmin;
  if (!(hi <= wmax)) hi = wmax;
  return {nearest(lo), nearest(hi)};
}

void facet_lines(TextFile& out, const ZPoint& a, const ZPoint& b, const ZPoint& c) {
  out.line("4");
  for (const ZPoint* p : {&a, &b, &c, &a}) out.line("%10.3f%10.3f%10.3f", p->x, p->y, p->z);
}

// A facets file of the corners taken in threes.
int facets_file(const std::string& name, const std::vector<ZPoint>& tri) {
  TextFile out(name);
  if (!out.open()) return ZB_OPEN_FAILED;
  out.line("3 0 * facets");
  for (size_t k = 0; k + 2 < tri.size(); k += 3) facet_lines(out, tri[k], tri[k + 1], tri[k + 2]);
  out.line("0");
  return out.finish();
}

void res_lines(TextFile& out, const ZPoint& a, const ZPoint& b, const ZPoint& c) {
  for (const ZPoint* p : {&a, &b, &c, &a})
    out.line("%10.3f%10.3f%10.3f%6d", p->x, p->y, p->z, -1003);
  out.line("%10.3f%10.3f%10.3f%6d", 99999.0, 99999.0, 99999.0, 9999);
}

// The grid's columns and rows inside [x1, x2] x [y1, y2]; false when that
// leaves fewer than two of either or reaches past the grid.
bool grid_window(const ZMap& m, float x1, float y1, float x2, float y2, Span& ci, Span& rj) {
  ci = select(x1, x2, m.xmin(), m.xmax(), [&m](float v) { return m.nearest_i(v); });
  rj = select(y1, y2, m.ymin(), m.ymax(), [&m](float v) { return m.nearest_j(v); });
  if (!(ci.lo < ci.hi) || !(rj.lo < rj.hi)) return false;
  return ci.lo >= 0 && ci.hi < m.nx() && rj.lo >= 0 && rj.hi < m.ny();
}

}  // namespace

int ZMap::write_mesh(const std::string& name, float x1, float y1, float x2, float y2) const {
  if (!has_grid()) return ZB_NO_GRID;
  Span ci, rj;
  if (!grid_window(*this, x1, y1, x2, y2, ci, rj)) return ZB_REFUSED;
  TextFile out(name);
  if (!out.open()) return ZB_OPEN_FAILED;
  out.line("1 0 * mesh");
  out.line("%d %d", ci.hi - ci.lo + 1, rj.hi - rj.lo + 1);
  for (int32_t i = ci.lo; i <= ci.hi; ++i)
    for (int32_t j = rj.lo; j <= rj.hi; ++j)
      out.line("%f %f %f", xl_[static_cast<size_t>(i)], yl_[static_cast<size_t>(j)],
               cell(i, j).z);
  out.line("0");
  return out.finish();
}

int ZMap::write_res(const std::string& name, float x1, float y1, float x2, float y2) const {
  if (!has_grid()) return ZB_NO_GRID;
  Span ci, rj;
  if (!grid_window(*this, x1, y1, x2, y2, ci, rj)) return ZB_REFUSED;
  TextFile out(name);
  if (!out.open()) return ZB_OPEN_FAILED;
  out.line("%10.3f%10d%10d%6d", 99999.0, 0, 0, 0);
  auto point = [&](int32_t i, int32_t j) {
    out.line("%10.3f%10.3f%10.3f%6d", xl_[static_cast<size_t>(i)], yl_[static_cast<size_t>(j)],
             cell(i, j).z, -1003);
  };
  auto separator = [&] { out.line("%10.3f%10.3f%10.3f%6d", 99999.0, 99999.0, 99999.0, 9999); };
  for (int32_t i = ci.lo; i <= ci.hi; ++i) {
    for (int32_t j = rj.lo; j <= rj.hi; ++j) point(i, j);
    separator();
  }
  for (int32_t j = rj.lo; j <= rj.hi; ++j) {
    for (int32_t i = ci.lo; i <= ci.hi; ++i) point(i, j);
    separator();
  }
  return out.finish();
}

// ---- tool writers -------------------------------------------------------------

int Tool::write_facets(const std::string& name) const {
  if (nfacets_ <= 0) return ZB_NO_FACETS;
  TextFile out(name);
  if (!out.open()) return ZB_OPEN_FAILED;
  out.line("3 0 * facets");
  for (const ToolFacet& f : facets_)
    facet_lines(out, pts_[static_cast<size_t>(f.v[0])], pts_[static_cast<size_t>(f.v[1])],
                pts_[static_cast<size_t>(f.v[2])]);
  out.line("0");
  return out.finish();
}

int Tool::write_facets_res(const std::string& name, const ZPoint& p) const {
  if (nfacets_ <= 0) return ZB_NO_FACETS;
  TextFile out(name);
  if (!out.open()) return ZB_OPEN_FAILED;
  out.line("%10.3f%10d%10d%6d", 10.0, 0, 0, 0);
  for (const ToolFacet& f : facets_)
    res_lines(out, pts_[static_cast<size_t>(f.v[0])] + p, pts_[static_cast<size_t>(f.v[1])] + p,
              pts_[static_cast<size_t>(f.v[2])] + p);
  return out.finish();
}

// Triangles of a sweep from p1 to p2 (p1 absent: from the untranslated tool),
// three corners each; sets the facet marks as a full sweep does.
void Tool::swept_triangles(const ZPoint* p1, const ZPoint& p2, std::vector<ZPoint>& tri) {
  const ZPoint d = p1 ? p2 - *p1 : p2;
  auto at1 = [&](const ZPoint& v) { return p1 ? v + *p1 : v; };
  for (ToolFacet& f : facets_) {
    const bool forward = f.normal.dot(d) > 0.f;
    f.mark = forward ? 1 : 0;
    for (int k = 0; k < 3; ++k) {
      const ZPoint& v = pts_[static_cast<size_t>(f.v[k])];
      tri.push_back(forward ? v + p2 : at1(v));
    }
  }
  for (const ToolEdge& e : edges_) {
    if (e.fa < 0 || e.fb < 0) continue;
    if (facets_[static_cast<size_t>(e.fa)].mark == facets_[static_cast<size_t>(e.fb)].mark)
      continue;
    const ZPoint& va = pts_[static_cast<size_t>(e.v0)];
    const ZPoint& vb = pts_[static_cast<size_t>(e.v1)];
    tri.insert(tri.end(), {at1(va), at1(vb), vb + p2, at1(va), vb + p2, va + p2});
  }
}

int Tool::write_swept_from_origin(const std::string& name, float dx, float dy, float dz) {
  if (nfacets_ <= 0) return ZB_NO_FACETS;
  std::vector<ZPoint> tri;
  swept_triangles(nullptr, ZPoint(dx, dy, dz), tri);
  return facets_file(name, tri);
}

int Tool::write_swept(const std::string& name, const ZPoint& p1, const ZPoint& p2) {
  if (nfacets_ <= 0) return ZB_NO_FACETS;
  std::vector<ZPoint> tri;
  swept_triangles(&p1, p2, tri);
  return facets_file(name, tri);
}

int Tool::write_swept(const std::string& name, float x1, float y1, float z1, float x2, float y2,
                      float z2) {
  return write_swept(name, ZPoint(x1, y1, z1), ZPoint(x2, y2, z2));
}

int Tool::write_swept_res(const std::string& name, const ZPoint& p1, const ZPoint& p2) {
  if (nfacets_ <= 0) return ZB_NO_FACETS;
  std::vector<ZPoint> tri;
  swept_triangles(&p1, p2, tri);
  TextFile out(name);
  if (!out.open()) return ZB_OPEN_FAILED;
  out.line("%10.3f%10d%10d%6d", 10.0, 0, 0, 0);
  for (size_t k = 0; k + 2 < tri.size(); k += 3) res_lines(out, tri[k], tri[k + 1], tri[k + 2]);
  return out.finish();
}

int Tool::write_swept_res(const std::string& name, float x1, float y1, float z1, float x2,
                          float y2, float z2) {
  return write_swept_res(name, ZPoint(x1, y1, z1), ZPoint(x2, y2, z2));
}

}  // namespace zmap
