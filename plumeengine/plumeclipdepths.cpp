/*
 * Converts an image's pixels between 8-bit and float channels and keeps in the image what is
 * needed to undo it. Presenting puts a tightly packed copy in place of the image's header, data,
 * stride and order, and saves the old ones in its depth fields; releasing converts an output back
 * and restores them. The copy is made from the image's current rows, so a field has to be chosen
 * first.
 */
#include "plumeengine/plumeclipdepths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kByteBits = 32;
constexpr int32_t kFloatBits = 128;
constexpr float kByteMax = 255.0f;
constexpr int kChannels = 4;

// One row of `width` pixels from `from` (bits, blue first when `bgra`) into
// `to` (the other depth), red first when `red_first`.
void ConvertRow(const unsigned char* from, int32_t from_bits, bool from_bgra, unsigned char* to, bool to_bgra,
                int32_t width) {
  // The target depth is implied: floats for a byte source, bytes for any other. Byte 51 becomes
  // 0.2 and rounds back to 51; a float of 1.5 is clamped and ends as 255, so range outside 0 to 1
  // is lost in bytes.
  for (int32_t x = 0; x < width; ++x) {
    float rgba[kChannels];
    if (from_bits == kByteBits) {
      const unsigned char* p = from + static_cast<ptrdiff_t>(x) * kChannels;
      for (int c = 0; c < kChannels; ++c) rgba[c] = p[c] / kByteMax;
    } else {
      const float* p = reinterpret_cast<const float*>(from) + static_cast<ptrdiff_t>(x) * kChannels;
      for (int c = 0; c < kChannels; ++c) rgba[c] = p[c];
    }
    if (from_bgra != to_bgra) std::swap(rgba[0], rgba[2]);
    if (from_bits == kByteBits) {
      float* q = reinterpret_cast<float*>(to) + static_cast<ptrdiff_t>(x) * kChannels;
      for (int c = 0; c < kChannels; ++c) q[c] = rgba[c];
    } else {
      unsigned char* q = to + static_cast<ptrdiff_t>(x) * kChannels;
      for (int c = 0; c < kChannels; ++c)
        q[c] = static_cast<unsigned char>(std::lround(std::clamp(rgba[c], 0.0f, 1.0f) * kByteMax));
    }
  }
}

}  // namespace

bool PlumeClipImage_PresentDepth(PlumeClipImage* image, int32_t bits, bool blue_first, bool input) {
  if (image == nullptr || image->header == nullptr) return false;
  const int32_t from_bits = image->header->biBitCount;
  // True does not prove that a copy exists: with an equal or unsupported depth `blue_first` is
  // ignored too, and the caller has to reorder the channels itself.
  if (from_bits == bits || (bits != kByteBits && bits != kFloatBits)) return true;
  const size_t row = static_cast<size_t>(image->width) * static_cast<size_t>(bits / 8);
  auto* copy = new (std::nothrow) unsigned char[row * static_cast<size_t>(image->height)];
  if (copy == nullptr) return false;
  auto* from = static_cast<unsigned char*>(image->data);
  for (int32_t y = 0; y < image->height; ++y) {
    ConvertRow(from + static_cast<ptrdiff_t>(y) * image->row_bytes, from_bits, image->bgra_order,
               copy + row * static_cast<size_t>(y), blue_first, image->width);
  }
  image->depth_source = image->header;
  image->depth_header = *image->header;
  image->depth_header.biBitCount = static_cast<WORD>(bits);
  image->depth_copy = copy;
  image->depth_rows = from;
  image->depth_row_bytes = image->row_bytes;
  image->depth_bgra = image->bgra_order;
  image->write_back_depth = !input;
  // The header now points into the image itself, so the record can't be copied by value without
  // the duplicate referring to this one.
  image->header = &image->depth_header;
  image->data = copy;
  image->row_bytes = static_cast<int32_t>(row);
  image->bgra_order = blue_first;
  return true;
}

void PlumeClipImage_ReleaseDepth(PlumeClipImage* image) {
  if (image == nullptr || image->depth_copy == nullptr) return;
  // Runs before the restore below, while bgra_order still describes the copy and depth_bgra the
  // rows it goes back to.
  if (image->write_back_depth) {
    const int32_t bits = image->depth_header.biBitCount;
    const size_t row = static_cast<size_t>(image->width) * static_cast<size_t>(bits / 8);
    for (int32_t y = 0; y < image->height; ++y) {
      ConvertRow(image->depth_copy + row * static_cast<size_t>(y), bits, image->bgra_order,
                 image->depth_rows + static_cast<ptrdiff_t>(y) * image->depth_row_bytes, image->depth_bgra,
                 image->width);
    }
  }
  // The image is the rows it was made from again.
  image->header = image->depth_source;
  image->data = image->depth_rows;
  image->row_bytes = image->depth_row_bytes;
  image->bgra_order = image->depth_bgra;
  delete[] image->depth_copy;
  // Null marks the image as having no depth copy, so a second call does nothing.
  image->depth_copy = nullptr;
}
