/*
 * Stores a 16-colour image as one byte per pixel and converts it to RGBA bytes through a fixed
 * palette.
 */
#include "gui/kit/bitmap.h"

namespace kit {

namespace {

constexpr std::uint32_t kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace

// A size that is not positive in either direction sets both to 0, so 8 x 0 gives no pixels at all.
Bitmap::Bitmap(int width, int height, const unsigned char* pixels)
    : w_(width > 0 && height > 0 ? width : 0), h_(width > 0 && height > 0 ? height : 0) {
  px_.assign(static_cast<std::size_t>(w_) * h_, 255);
  if (pixels) px_.assign(pixels, pixels + px_.size());
}

unsigned char Bitmap::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return 255;
  return px_[static_cast<std::size_t>(y) * w_ + x];
}

std::uint32_t Bitmap::colour(unsigned char index) { return index < 16 ? kPalette[index] : 0; }

std::vector<std::uint8_t> Bitmap::rgba() const {
  std::vector<std::uint8_t> out;
  out.reserve(px_.size() * 4);
  for (unsigned char p : px_) {
    // Index 4 gives the bytes AA 00 00 FF; index 255 gives 00 00 00 00, since colour() returns 0
    // for it.
    const std::uint32_t c = colour(p);
    out.push_back(static_cast<std::uint8_t>(c >> 16));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(p < 16 ? 255 : 0);
  }
  return out;
}

}  // namespace kit
