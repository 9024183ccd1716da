// Previous-path, stock and fresh-set steps: what exists already (the points
// of a previous tool path, the part and stock dimensions, the stock record
// of the workzone, the first curve of the curve file) turned into the
// working volume, the limits of the next pass, the stock files or a fresh
// parameter set.
#pragma once

class KeywordTable;

// The point extent (xmin, xmax, ymin, ymax) of outil<N>.bin, starting at
// (99999, -99999, 99999, -99999); records for which separator(x) holds are
// not points. A missing file gives no points.
struct PointExtent {
  float xmin = 99999.0f, xmax = -99999.0f, ymin = 99999.0f, ymax = -99999.0f;
};
PointExtent bin_extent(int n, bool (*separator)(float x));

// The dimension rectangle of piece.dim, then matiere.dim (current
// directory; the later file overrides): three records (x1, x2), (y1, y2),
// (z1, z2). A file that exists but does not hold the numbers ends the run
// as a failed read.
struct DimBox {
  float x1 = 10000000.0f, x2 = -10000000.0f, y1 = 10000000.0f, y2 = -10000000.0f, z1 = 0.0f, z2 = 0.0f;
  bool stock = false;  // matiere.dim was read
};
DimBox read_dimensions();

void par_rpebc();
void par_maj();
void par_dopt08();
void par_dbl_clip();
void par_stock();
void par_dim();

// Rows: 30 rpebc.tmp, 31 maj.tmp, 33 dopt08.tmp, 40 tvrpar.dim,
// 41 stock.123, 62 dbl_clip.
void rows_prevpath(KeywordTable& table);
