// A Gaussian blur of one channel of an image, in place, inside a working
// rectangle: the image services' channel blur as the render engine uses it
// for the alpha of shadows and glows. The blur of each axis reaches
// round(size) pixels either side with a standard deviation of size / 2;
// pixels outside the rectangle count as 0. 8-bit channels blur with 16-bit
// integer weights (summing to 65,536) and round to nearest after each axis;
// float channels with the same weights as floats, summed in kernel order.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// Fixed-point unit of the 8-bit weights.
constexpr int32_t kChannelBlurOne = 1 << 16;

// The normalised weights of one axis (2 * radius + 1 of them; radius 0: one weight of 1).
std::vector<double> ChannelBlur_Weights(double size, int32_t radius);
// The same as integers summing to kChannelBlurOne (the rounding error goes to the centre).
std::vector<int32_t> ChannelBlur_IntegerWeights(const std::vector<double>& weights);

// Blurs channel `channel` (0 to 3) of the pixels inside `rect` (null: the
// whole image; clipped to it), sizes in pixels per axis (0 or less: that axis
// stays). 32-bit BGRA (8 bits a channel) and 128-bit float BGRA. Rows are in
// the order shown from the top; a stride of 0 is the natural row; a positive
// height with a positive stride runs bottom-up. E_POINTER, E_INVALIDARG for
// another pixel size, E_OUTOFMEMORY.
HRESULT QzDibGaussianChannelBlur(void* pixels, const BITMAPINFOHEADER* header, int32_t stride, const RECT* rect,
                                 int32_t channel, double sizeX, double sizeY);

// The first byte of shown row `y` of an image (top first).
BYTE* Dib_ShownRow(void* pixels, const BITMAPINFOHEADER* header, int32_t stride, int32_t y);
// Bytes from one stored row to the next (the natural row when stride is 0).
int32_t Dib_RowBytes(const BITMAPINFOHEADER* header, int32_t stride);
