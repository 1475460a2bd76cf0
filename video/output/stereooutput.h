// Stereoscopic 3-D output: the output modes of a video context, the frame
// sizes and view counts they give, and the combination of the left and
// right view into the one frame the preview shows and a render writes: side
// by side or top/bottom (half or full size), anaglyphs, blend and
// difference through a 3 x 6 colour matrix, line alternation and
// checkerboard, with optional crosstalk cancellation. The kernels split
// rows over the OpenMP team and handle 24-bit, 32-bit and float pixels.
//
// Rows of the kernels are counted in memory order. For the top/bottom
// modes the left view (view 0, unless swapped) goes into the upper half as
// shown.
#pragma once

#include <windows.h>

#include <cstdint>

class CImageBuffer;
class CImageBufferPool;

enum : int32_t {
  kStereoOff = 0,
  kStereoSideBySideHalf = 1,
  kStereoSideBySideFull = 2,
  kStereoTopBottomHalf = 3,
  kStereoTopBottomFull = 4,
  kStereoAnaglyphRedCyan = 5,
  kStereoAnaglyphAmberBlue = 6,
  kStereoAnaglyphGreenMagenta = 7,
  kStereoLineAlternate = 8,
  kStereoCheckerboard = 9,
  kStereoLeftOnly = 10,
  kStereoRightOnly = 11,
  kStereoBlend = 12,
  kStereoDifference = 13,
  kStereoBothOutputs = 14,
};

// Media layout codes whose pixel aspect the views change.
enum : int32_t {
  kStereoMediaSideBySideFull = 3,
  kStereoMediaTopBottomFull = 5,
};

// The quality from which crosstalk is cancelled.
constexpr int32_t kStereoCrosstalkQuality = 3;

struct StereoParams {
  int32_t swap;      // exchanges the roles of left and right
  float crosstalk;   // 0: none
};

// Three rows (red, green, blue), each (left R, G, B, right R, G, B), then an offset.
struct StereoMatrix {
  double m[19];
};

// One picture the kernels read or write.
struct StereoImage {
  const BITMAPINFOHEADER* header;
  void* pixels;
  int32_t stride;  // 0: the DWORD-aligned default
};

int32_t Stereo3D_GetViewCount(int32_t mode);
bool Stereo3D_NeedsView(int32_t mode, int32_t view);
// Width doubled for mode 2, height for mode 4; 1 when changed.
int Stereo3D_AdjustFrameSize(int32_t mode, SIZE* size);
int Stereo3D_ReduceFrameSize(int32_t mode, SIZE* size);
int Stereo3D_AdjustPixelAspect(int32_t layout, double* pixelAspect);
bool Stereo3D_SameSettings(int32_t modeA, const StereoParams& a, int32_t modeB, const StereoParams& b);

void Stereo3D_BuildMatrix(int32_t mode, StereoMatrix* out, const StereoParams& params);
void Stereo3D_CancelCrosstalk(const StereoImage& left, const StereoImage& right, float amount);
HRESULT Stereo3D_LineAlternate(const StereoImage& left, const StereoImage& right, const StereoImage& dst,
                               int32_t parity);
HRESULT Stereo3D_Checkerboard(const StereoImage& left, const StereoImage& right, const StereoImage& dst,
                              int32_t parity);
HRESULT Stereo3D_ApplyMatrix(const StereoImage& left, const StereoImage& right, const StereoImage& dst,
                             const StereoMatrix& matrix);

// Whether combining the views in `mode` cancels their crosstalk on the
// views first: the side-by-side, top/bottom, line and checkerboard modes
// with an amount above 0 at quality 3 or more. The anaglyph, blend and
// difference modes take the amount into their matrix instead.
bool Stereo3D_CancelsOnViews(int32_t mode, float crosstalk, int32_t quality);

// The combined frame of the two views (a use for the caller, also stored in
// *slot; modes 10 and 11 hand back the view itself with one more use, mode
// 14 and 0 give null). E_OUTOFMEMORY, or the kernel's failure.
HRESULT Stereo3D_CombineViews(int32_t mode, const StereoParams& params, CImageBuffer* const views[2],
                              CImageBufferPool* pool, CImageBuffer** slot, int32_t quality);
// The combination of two views into `dst` (sized for the mode, as
// Stereo3D_AdjustFrameSize gives it from a view's size) for the modes that
// combine (1 to 9, 12, 13); E_INVALIDARG for the others. No crosstalk
// cancellation (Stereo3D_CancelCrosstalk works on the views before).
HRESULT Stereo3D_CombineImages(int32_t mode, const StereoParams& params, const StereoImage& left,
                               const StereoImage& right, const StereoImage& dst, int32_t quality, double leftGamma,
                               double rightGamma, double dstGamma);
