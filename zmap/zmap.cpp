/*
 * Builds the height grid over an XY window, sets or raises cells in that window or along 3-D
 * segments, and moves the whole grid to and from a binary file. The counts nx_ and ny_ mark that a
 * grid exists: create and load allocate everything first and set them last, so a failure part-way
 * leaves no grid. Memory is row-major and the file column-major, so save and load step through
 * for_chunks and transpose each chunk.
 */
#include "zmap/zmap.h"

#include "zmap/index.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace zmap {

using detail::nearest_index;

namespace {

void put_u32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}
uint32_t get_u32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint32_t float_bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
float bits_float(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// The save file's cells are moved a chunk at a time, in file order: blocks
// of up to 64 whole columns, or parts of one column when a column alone
// holds more than a chunk.
constexpr int64_t kChunkCells = int64_t{1} << 20;

struct Chunk {
  int32_t i0, i1, j0, j1;
  size_t cells() const { return static_cast<size_t>(i1 - i0) * static_cast<size_t>(j1 - j0); }
};

// Calls f on the chunks in file order and stops at the first false. ny must be positive, since it
// divides; no chunk exceeds kChunkCells, so callers can use one fixed buffer.
template <class F>
bool for_chunks(int32_t nx, int32_t ny, F f) {
  if (ny <= kChunkCells) {
    // For ny = 100000 this gives 10 columns a chunk; for ny = 1000 it gives 1048, cut to 64. The
    // test above keeps it at 1 or more, so the loop advances.
    int64_t cols = kChunkCells / ny;
    if (cols > 64) cols = 64;
    for (int64_t i0 = 0; i0 < nx; i0 += cols) {
      const int64_t i1 = i0 + cols < nx ? i0 + cols : nx;
      if (!f(Chunk{static_cast<int32_t>(i0), static_cast<int32_t>(i1), 0, ny})) return false;
    }
    return true;
  }
  for (int32_t i = 0; i < nx; ++i)
    for (int64_t j0 = 0; j0 < ny; j0 += kChunkCells) {
      const int64_t j1 = j0 + kChunkCells < ny ? j0 + kChunkCells : ny;
      if (!f(Chunk{i, i + 1, static_cast<int32_t>(j0), static_cast<int32_t>(j1)})) return false;
    }
  return true;
}

}  // namespace

ZMap::ZMap() : span_(&ZMap::lower_span) {}

// Clearing also resets the bound tool's pointer to this map, which would otherwise dangle.
ZMap::~ZMap() { clear(); }

void ZMap::release() {
  std::vector<float>().swap(z_);
  std::vector<uint8_t>().swap(tag_);
  std::vector<float>().swap(xl_);
  std::vector<float>().swap(yl_);
  nx_ = ny_ = 0;
}

void ZMap::unbind() {
  if (tool_ && tool_->zmap_ == this) tool_->zmap_ = nullptr;
  tool_ = nullptr;
}

void ZMap::clear() {
  release();
  unbind();
  changed_ = 0;
  span_ = &ZMap::lower_span;
}


int ZMap::create(float x1, float y1, float x2, float y2, float step, float z0, uint8_t tag) {
  if (has_grid()) return ZB_HAS_GRID;
  // Written as a negation so that a NaN step also becomes 0.1.
  if (!(step >= 0.1f)) step = 0.1f;
  step_ = step;
  half_ = step / 2.f;
  if (x2 >= x1) {
    xmin_ = x1;
    xmax_ = x2;
  } else {
    xmin_ = x2;
    xmax_ = x1;
  }
  if (y2 >= y1) {
    ymin_ = y1;
    ymax_ = y2;
  } else {
    ymin_ = y2;
    ymax_ = y1;
  }
  z0_ = z0;
  tag0_ = tag;
  clip_.set(xmin_ - step_, ymin_ - step_, xmax_ + step_, ymax_ + step_);

  // With a window of 0 to 100 and step 1, m is 202, the origin -202, the span 504 steps and nx
  // 505.
  const float m = 2.f * step_ + 200.f;
  ox_ = xmin_ - m;
  oy_ = ymin_ - m;
  const float xe = xmax_ + m, ye = ymax_ + m;
  const float qx = (xe - ox_) / step_, qy = (ye - oy_) / step_;
  // Tested as floats because converting NaN or an out-of-range value to an integer is undefined.
  // The bound also keeps nx * ny, at most about 4e18, within 64 bits.
  if (!(qx >= 0.f && qx < 2.0e9f && qy >= 0.f && qy < 2.0e9f)) {
    clear();
    return ZB_NO_MEMORY;
  }
  const int64_t nx = static_cast<int64_t>(qx) + 1, ny = static_cast<int64_t>(qy) + 1;
  if (nx * ny > kMaxCells) {
    clear();
    return ZB_NO_MEMORY;
  }
  // has_grid() stays false throughout, and on failure clear() frees whichever vectors were already
  // filled.
  try {
    const size_t n = static_cast<size_t>(nx * ny);
    z_.assign(n, z0);
    tag_.assign(n, tag);
    xl_.resize(static_cast<size_t>(nx));
    yl_.resize(static_cast<size_t>(ny));
  } catch (const std::bad_alloc&) {
    clear();
    return ZB_NO_MEMORY;
  }
  nx_ = static_cast<int32_t>(nx);
  ny_ = static_cast<int32_t>(ny);
  // Each line is computed from its index, not by adding steps, so rounding does not build up; load
  // uses the same formula.
  for (int32_t i = 0; i < nx_; ++i) xl_[i] = step_ * static_cast<float>(i) + ox_;
  for (int32_t j = 0; j < ny_; ++j) yl_[j] = step_ * static_cast<float>(j) + oy_;
  changed_ = 0;
  return ZB_OK;
}

int ZMap::create_box(float x1, float y1, float za, float x2, float y2, float zb, float step,
                     uint8_t tag) {
  int st = create(x1, y1, x2, y2, step, za < zb ? za : zb, tag);
  if (st != ZB_OK) return st;
  return set_level(za < zb ? zb : za);
}

namespace {
// Column or row range of the window, cut to the grid.
struct Range {
  int32_t lo, hi;
};
// Ends are inclusive. A range wholly off the grid comes back with lo > hi, so loops over it do
// nothing.
Range cut(int32_t lo, int32_t hi, int32_t n) {
  if (lo < 0) lo = 0;
  if (hi > n - 1) hi = n - 1;
  return {lo, hi};
}
}  // namespace

// Window 0 to 100 at step 1 with origin -202 gives columns 202 to 302. Tags are left alone; level_
// is recorded here but not by raise_to_level.
int ZMap::set_level(float z) {
  if (!has_grid()) return ZB_NO_GRID;
  level_ = z;
  Range ri = cut(nearest_i(xmin_), nearest_i(xmax_), nx_);
  Range rj = cut(nearest_j(ymin_), nearest_j(ymax_), ny_);
  for (int32_t j = rj.lo; j <= rj.hi; ++j) {
    float* row = &z_[static_cast<size_t>(j) * nx_];
    for (int32_t i = ri.lo; i <= ri.hi; ++i) row[i] = z;
  }
  return ZB_OK;
}

int ZMap::raise_to_level(float z) {
  if (!has_grid()) return ZB_NO_GRID;
  Range ri = cut(nearest_i(xmin_), nearest_i(xmax_), nx_);
  Range rj = cut(nearest_j(ymin_), nearest_j(ymax_), ny_);
  for (int32_t j = rj.lo; j <= rj.hi; ++j) {
    float* row = &z_[static_cast<size_t>(j) * nx_];
    for (int32_t i = ri.lo; i <= ri.hi; ++i)
      if (row[i] < z) row[i] = z;
  }
  return ZB_OK;
}

int ZMap::along(float x1, float y1, float z1, float x2, float y2, float z2, bool raise) {
  if (!has_grid()) return 0;
  bool o1, o2;
  if (!clip_.clip_segment_z(x1, y1, z1, x2, y2, z2, o1, o2)) return 0;
  const float dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
  // Height counts towards the length, so steep segments get more samples: (3, 4, 12) is 13 long,
  // and at half step 0.5 that makes q = 26 and n = 27.
  const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float q = len / half_;
  if (!(q >= 0.f && q < 2.0e9f)) return 0;
  // Adding 1 keeps n above zero for a zero-length segment, so the divisions below hold, and keeps
  // the spacing within the half step.
  const int32_t n = static_cast<int32_t>(q) + 1;
  const float nf = static_cast<float>(n);
  const float ix = dx / nf, iy = dy / nf, iz = dz / nf;
  float x = x1, y = y1, z = z1;
  for (int32_t k = 0; k <= n; ++k) {
    const int32_t i = nearest_i(x), j = nearest_j(y);
    if (i >= 0 && i < nx_ && j >= 0 && j < ny_) {
      float& c = z_[static_cast<size_t>(j) * nx_ + i];
      if (raise ? c < z : c > z) c = z;
    }
    x += ix;
    y += iy;
    z += iz;
  }
  return n;
}

int ZMap::raise_along(float x1, float y1, float z1, float x2, float y2, float z2) {
  return along(x1, y1, z1, x2, y2, z2, true);
}
int ZMap::lower_along(float x1, float y1, float z1, float x2, float y2, float z2) {
  return along(x1, y1, z1, x2, y2, z2, false);
}

// ---- save file ------------------------------------------------------------------

int ZMap::save(const std::string& name) const {
  if (!has_grid()) return ZB_NO_GRID;
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return ZB_OPEN_FAILED;
  bool ok = true;
  // The first failed write clears ok, and every later put does nothing.
  auto put = [&](const void* p, size_t n) {
    if (ok && std::fwrite(p, 1, n, f) != n) ok = false;
  };
  auto put_f = [&](float v) {
    unsigned char b[4];
    put_u32(b, float_bits(v));
    put(b, 4);
  };
  auto put_i = [&](int32_t v) {
    unsigned char b[4];
    put_u32(b, static_cast<uint32_t>(v));
    put(b, 4);
  };
  // The header is 49 bytes: the tag, ten floats and two counts. load reads the fields in this same
  // order, so both must change together.
  put(&tag0_, 1);
  put_f(xmin_);
  put_f(xmax_);
  put_f(ymin_);
  put_f(ymax_);
  put_f(z0_);
  put_f(level_);
  put_f(ox_);
  put_f(oy_);
  put_f(step_);
  put_f(half_);
  put_i(nx_);
  put_i(ny_);
  if (ok) {
    // Cells column by column (i ny + j), a chunk at a time.
    std::vector<unsigned char> buf;
    try {
      // Eight bytes a cell: height in 0 to 3, tag in 4. Bytes 5 to 7 are not set below, so this
      // zero fill is what reaches the file.
      buf.assign(static_cast<size_t>(kChunkCells) * 8, 0);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    if (ok)
      ok = for_chunks(nx_, ny_, [&](const Chunk& pc) {
        const float* zp = z_.data();
        const uint8_t* tp = tag_.data();
        unsigned char* b = buf.data();
        const size_t rows = static_cast<size_t>(pc.j1 - pc.j0), nx = static_cast<size_t>(nx_);
        for (int32_t j = pc.j0; j < pc.j1; ++j) {
          const size_t row = static_cast<size_t>(j) * nx;
          unsigned char* p = b + static_cast<size_t>(j - pc.j0) * 8;
          // Memory is read along a row while p jumps a whole column of the chunk. In a first chunk
          // with 3 rows, cell (1, 2) lands at (1 * 3 + 2) * 8 = 40.
          for (int32_t i = pc.i0; i < pc.i1; ++i, p += rows * 8) {
            put_u32(p, float_bits(zp[row + static_cast<size_t>(i)]));
            p[4] = tp[row + static_cast<size_t>(i)];
          }
        }
        put(buf.data(), pc.cells() * 8);
        return ok;
      });
  }
  // Buffered data may fail to reach the disk only now, so both results count; fclose runs even
  // after an earlier failure.
  if (std::fflush(f) != 0) ok = false;
  if (std::fclose(f) != 0) ok = false;
  return ok ? ZB_OK : ZB_WRITE_FAILED;
}

int ZMap::load(const std::string& name) {
  if (has_grid()) return ZB_HAS_GRID;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return ZB_OPEN_FAILED;
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};

  unsigned char h[49];
  if (std::fread(h, 1, sizeof h, f) != sizeof h) {
    // Keep the whole fields that could be read, as a field-by-field read does.
    return ZB_SHORT_FILE;
  }
  tag0_ = h[0];
  float* fields[] = {&xmin_, &xmax_, &ymin_, &ymax_, &z0_, &level_, &ox_, &oy_, &step_, &half_};
  for (int k = 0; k < 10; ++k) *fields[k] = bits_float(get_u32(h + 1 + 4 * k));
  // Kept local until the cells are in: nx_ and ny_ stay 0, so a refused file leaves no grid,
  // though the fields above have been overwritten.
  const int32_t nx = static_cast<int32_t>(get_u32(h + 41));
  const int32_t ny = static_cast<int32_t>(get_u32(h + 45));

  // A header that cannot describe a grid of ours, or a file too short for
  // its cells, is refused before any memory is taken.
  if (nx <= 0 || ny <= 0) return ZB_SHORT_FILE;
  const int64_t cells = int64_t{nx} * ny;
  if (cells > kMaxCells) return ZB_SHORT_FILE;
  if (!(std::isfinite(step_) && step_ >= 0.1f)) return ZB_SHORT_FILE;
  // The half step is the sampling spacing of segments and bands; anything
  // but half the step would let those loops run away.
  if (half_ != step_ / 2.f) return ZB_SHORT_FILE;
  if (std::fseek(f, 0, SEEK_END) != 0) return ZB_SHORT_FILE;
  const long size = std::ftell(f);
  // A grid of 505 by 505 needs 49 + 8 * 255025 = 2040249 bytes. Bytes beyond the cells are
  // ignored.
  if (size < 0 || static_cast<int64_t>(size) < 49 + 8 * cells) return ZB_SHORT_FILE;
  if (std::fseek(f, 49, SEEK_SET) != 0) return ZB_SHORT_FILE;

  try {
    z_.assign(static_cast<size_t>(cells), 0.f);
    tag_.assign(static_cast<size_t>(cells), 0);
  } catch (const std::bad_alloc&) {
    release();
    return ZB_NO_MEMORY;
  }
  std::vector<unsigned char> buf;
  try {
    buf.resize(static_cast<size_t>(kChunkCells) * 8);
  } catch (const std::bad_alloc&) {
    release();
    return ZB_NO_MEMORY;
  }
  // Reverses save's transposition, with the local nx since nx_ is not set yet.
  const bool whole = for_chunks(nx, ny, [&](const Chunk& pc) {
    const size_t n = pc.cells() * 8;
    if (std::fread(buf.data(), 1, n, f) != n) return false;
    float* zp = z_.data();
    uint8_t* tp = tag_.data();
    const unsigned char* b = buf.data();
    const size_t rows = static_cast<size_t>(pc.j1 - pc.j0);
    for (int32_t j = pc.j0; j < pc.j1; ++j) {
      const size_t row = static_cast<size_t>(j) * static_cast<size_t>(nx);
      const unsigned char* p = b + static_cast<size_t>(j - pc.j0) * 8;
      for (int32_t i = pc.i0; i < pc.i1; ++i, p += rows * 8) {
        zp[row + static_cast<size_t>(i)] = bits_float(get_u32(p));
        tp[row + static_cast<size_t>(i)] = p[4];
      }
    }
    return true;
  });
  if (!whole) {
    release();
    return ZB_SHORT_FILE;
  }
  try {
    xl_.resize(static_cast<size_t>(nx));
    yl_.resize(static_cast<size_t>(ny));
  } catch (const std::bad_alloc&) {
    release();
    return ZB_NO_MEMORY;
  }
  // From here has_grid() is true, so this comes after the last step that can fail.
  nx_ = nx;
  ny_ = ny;
  for (int32_t i = 0; i < nx_; ++i) xl_[i] = step_ * static_cast<float>(i) + ox_;
  for (int32_t j = 0; j < ny_; ++j) yl_[j] = step_ * static_cast<float>(j) + oy_;
  clip_.set(xmin_ - step_, ymin_ - step_, xmax_ + step_, ymax_ + step_);
  return ZB_OK;
}

}  // namespace zmap
