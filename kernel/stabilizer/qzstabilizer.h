// Our own stabilisation layer: motion analysis of a video stream frame by
// frame into a result block, and rendering of stabilized frames from that
// block. The analysis measures the global motion between neighbouring frames
// on a reduced luma picture (a coarse-to-fine search for the shift, then block
// matches on a grid fitted to a rotation and zoom), adds the motions up into
// the camera path, smooths that path with a Gaussian window and keeps, per
// frame, the transform from the stabilized picture into the source frame.
//
// The parameter block of eleven 32-bit words is the one the program's
// stabilization settings convert to (model/video/stabilization.h): word 1 the
// motion to follow (0 shift, 1 shift and roll, 2 shift, roll and zoom), word 2
// flags (0x8 fast motion: a wider search; 0x10 rolling-shutter correction,
// which this layer does not do), word 3 accuracy 0..5 (the size of the
// reduced picture), words 5 and 6 the shift and roll smoothing as 16.16
// fractions of the widest window.
#pragma once

#include <windows.h>

#include <cstdint>

// Pixel codes of a frame description.
enum : int32_t {
  kQzStabPixelBGRA32 = 1,
  kQzStabPixelBGR24 = 2,
};
// Field codes: which rows a render writes and in which order fields follow.
enum : int32_t {
  kQzStabFieldLowerFirst = 5,
  kQzStabFieldUpperFirst = 6,
  kQzStabProgressive = 8,
};
constexpr int kQzStabParamWords = 11;
enum : int32_t {
  kQzStabParamMotion = 1,
  kQzStabParamFlags = 2,
  kQzStabParamAccuracy = 3,
  kQzStabParamShiftSmoothing = 5,
  kQzStabParamRollSmoothing = 6,
};
constexpr int32_t kQzStabFlagFastMotion = 0x8;

// One frame: `pixels` is row 0 of the picture as the transforms count rows
// and each further row lies `stride` bytes on (negative walks a picture that
// is stored bottom row first from its top); width and height as 16.16 values.
struct QzStabFrameDesc {
  int32_t width16;
  int32_t height16;
  int32_t stride;
  int32_t pixelCode;
  int32_t fieldCode;
  int32_t params[kQzStabParamWords];
  void* pixels;
};

// The result block: the program's header of 884 bytes (it writes its own
// fields there before the block is filled), then the layer's part.
constexpr uint32_t kQzStabHeaderBytes = 884;
constexpr uint32_t kQzStabBlockMagic = 0x42545351;  // "QSTB"
constexpr uint32_t kQzStabBlockVersion = 1;

// Once per process; a second Init does nothing. 0 always (the layer needs no
// outside library).
HRESULT QzStabilizer_Init();
void QzStabilizer_Shutdown();
BOOL QzStabilizer_IsInitialized();

struct QzStabAnalysis;
// An analysis of `frameCount` frames from `first`; null without memory or
// for a count below 1.
QzStabAnalysis* QzStabilizer_CreateAnalysis(int64_t first, int64_t frameCount, BOOL interlaced);
void QzStabilizer_DestroyAnalysis(QzStabAnalysis* analysis);
// Adds the frame at `index` (frames may come in any order; the motion is
// measured against the frame before it when that one came just before).
// E_INVALIDARG for a bad description or index, E_NOTIMPL for another pixel
// code, E_FAIL for a frame of another size than the first.
HRESULT QzStabilizer_AddFrame(QzStabAnalysis* analysis, const QzStabFrameDesc* frame, int64_t index);
// Ends the analysis: `finish` is {3, -1, shift smoothing, roll smoothing, 0}
// with both smoothings as 16.16 fractions. E_FAIL when no frame came.
HRESULT QzStabilizer_Complete(QzStabAnalysis* analysis, const int32_t finish[5]);
// The bytes of the result block (0 before Complete).
uint32_t QzStabilizer_GetResultSize(const QzStabAnalysis* analysis);
// Writes the layer's part of the block (from byte 884 on); the program's
// header is left as it is. E_INVALIDARG when the block is smaller than the size.
HRESULT QzStabilizer_FillResult(const QzStabAnalysis* analysis, uint8_t* block, uint32_t size);

// The motion the analysis measured from the frame before `index` to it and
// the correction it keeps for the frame, in full-frame pixels (tests and
// diagnostics). E_FAIL before Complete or outside the range.
struct QzStabMotion {
  double a, b;    // rotation and zoom: (a, b) = zoom x (cos, sin)
  double tx, ty;  // shift about the frame's centre
};
HRESULT QzStabilizer_GetMotion(const QzStabAnalysis* analysis, int64_t index, QzStabMotion* motion,
                               QzStabMotion* correction);

// Renders frame `frameIndex` of the block: `target` (same width, height and
// pixel code as `source`) gets the source seen through the frame's
// correction. Progressive frames write every row; field codes 6 and 5 write
// the even or the odd rows with the correction of field `field` (0 the first
// in time, 1 the second). E_INVALIDARG for a block that is not the layer's.
HRESULT QzStabilizer_RenderFrame(const QzStabFrameDesc* source, const QzStabFrameDesc* target,
                                 const uint8_t* block, uint32_t blockSize, int32_t field, int32_t frameIndex,
                                 int32_t width, int32_t height);

// The global shift from picture `from` to picture `to` (where content of
// `from` at p shows at p + shift in `to`), measured as the analysis measures
// it, in full-frame pixels. Both pictures of one size and pixel code.
HRESULT QzStabilizer_MeasureShift(const QzStabFrameDesc* from, const QzStabFrameDesc* to, int32_t accuracy,
                                  double* dx, double* dy);
