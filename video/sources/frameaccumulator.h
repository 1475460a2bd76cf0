// The frame accumulator: a weighted average of the media frames inside a
// filter window around a time, accumulated in floats. Event layers use it to
// blend every frame a fast-playing event passes over; the frame renderer to
// add motion-blur and supersampling sub-frames.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr int32_t kAccumulatorTaps = 480;

// Filter kinds: centred windows 0 to 2, trailing windows 3 to 5; any other
// value counts as a centred Gaussian.
enum : int32_t {
  kFilterGaussian = 0,
  kFilterPyramid = 1,
  kFilterBox = 2,
  kFilterTrailingGaussian = 3,
  kFilterTrailingPyramid = 4,
  kFilterTrailingBox = 5,
};

struct FrameTap {
  double weight;        // normalised; 0 for an empty tap
  int64_t frameIndex;   // -1 for an empty tap
  int32_t timesAdded;
};

struct FrameAccumulator {
  float* image;         // width x height x 4 floats, rows as shown (top first); owned
  int32_t width, height;
  FrameTap taps[kAccumulatorTaps];
  double frameRate;
  double filterLength;  // seconds
  int32_t filterKind;
  int32_t clearBeforeAdd;
};

// Stores rate, kind and length (raised to one frame when shorter).
void FrameAccumulator_SetFilter(FrameAccumulator* acc, int32_t kind, double length, double rate);
// The media frames [first, end) the window around `time` (100 ns) touches.
void FrameAccumulator_GetFrameRange(const FrameAccumulator* acc, int64_t time, int64_t* first, int64_t* end);
// The taps of the frames first..end-1 (at most 480) with normalised weights.
void FrameAccumulator_BuildTaps(FrameAccumulator* acc, int64_t time, int64_t first, int64_t end);
// (Re)allocates the float image for the size, builds range and taps and sets
// the clear flag. E_OUTOFMEMORY when the image cannot be had.
HRESULT FrameAccumulator_Prepare(FrameAccumulator* acc, const SIZE* size, int64_t time);
// Adds weight x pixel of the frame's tap: 0 (also for weight 0), 1 when the
// frame has no tap, E_UNEXPECTED for another size. Types 27, 28, 29 (their
// 0..255 values) and 32.
HRESULT FrameAccumulator_Add(FrameAccumulator* acc, const BITMAPINFOHEADER* header, const void* pixels,
                             int32_t stride, int32_t pixelType, int64_t frameIndex);
// Writes the average: 0, or E_UNEXPECTED (no image, another size, nothing added).
HRESULT FrameAccumulator_Finish(FrameAccumulator* acc, const BITMAPINFOHEADER* header, void* pixels, int32_t stride,
                                int32_t pixelType);
// Zeroes the record (the image is not freed); Free frees the image and zeroes.
void FrameAccumulator_Clear(FrameAccumulator* acc);
void FrameAccumulator_Free(FrameAccumulator* acc);

// The integral of the kernel of a kind over [a, b] of a window of length k.
double FilterKernel_Integral(int32_t kind, double a, double b, double k);
