// Bitmaps built from 16-colour pixel arrays.
//
// One byte per pixel, row by row from the top: 0 to 15 pick a colour of the
// classic 16-colour palette (0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, 8 dark grey, 9 light blue, 10 light
// green, 11 light cyan, 12 light red, 13 light magenta, 14 yellow, 15 white),
// 255 is transparent. Any other value is taken as transparent too.
#pragma once

#include <cstdint>
#include <vector>

namespace kit {

class Bitmap {
 public:
  // Copies width x height pixels; no pixels (or a size of 0) gives an empty,
  // fully transparent bitmap.
  Bitmap(int width, int height, const unsigned char* pixels);

  int width() const { return w_; }
  int height() const { return h_; }
  unsigned char pixel(int x, int y) const;
  // Red, green, blue and alpha bytes per pixel (alpha 0 where transparent).
  std::vector<std::uint8_t> rgba() const;
  // The palette colour as 0xRRGGBB; 0 for a value outside 0..15.
  static std::uint32_t colour(unsigned char index);

 private:
  int w_, h_;
  std::vector<unsigned char> px_;
};

}  // namespace kit
