// The scanline renderer of 3-D scenes: for each output row it reads the span
// records of the scene graph's scanline query, keeps per column the spans
// that touch it, shades each once per pixel through its surface-shader
// chain (only when the pixel's compositing reaches it) and composites the
// spans front to back inside an anti-aliasing mask of 16 x 16 samples per
// pixel. It writes 8-bit BGRA (28, 29) or float BGRA (32) rows, replacing
// the destination or compositing over it.
//
// Rows are split in bands among the OpenMP threads (each band reads the
// scene through its own cursor); omp_set_num_threads(1) renders on the
// calling thread alone.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

struct IQzSceneGraph;

extern const IID IID_IQzSceneRenderer;

// Flag bits.
enum : uint32_t {
  kSceneRenderDepthOrder = 0x1,      // order a pixel's spans by depth (else by layer order)
  kSceneRenderNoCoverage = 0x2,      // every coverage mask is empty (nothing is drawn)
  kSceneRenderDepthTolerance = 0x4,  // with depth order: depths within 1e-6 count as equal
  kSceneRenderOver = 0x8,            // composite over the destination
};
constexpr uint32_t kSceneRenderDefaultFlags = 7;
constexpr int32_t kSceneGammaLinear = 4;

struct IQzSceneRenderer : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetScene(IQzSceneGraph* scene) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFlags(uint32_t mask, uint32_t value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetGammaMode(int32_t mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE Prepare() = 0;
  // Row 0 of the destination at `pixels`, rows `stride` bytes apart
  // (negative allowed). The rectangle, when given, is what is rendered;
  // rows top, top + rowStep, ... E_NOTIMPL for pixel types other than 28,
  // 29 and 32; 0 without a scene (nothing drawn).
  virtual HRESULT STDMETHODCALLTYPE Render(void* pixels, int32_t width, int32_t height, int32_t stride,
                                           int32_t pixelType, double time, const RECT* rect, int32_t rowStep,
                                           int64_t frame) = 0;
};

// A new renderer with one reference, flags 7, gamma mode 4.
HRESULT ScanlineRenderer_Create(IQzSceneRenderer** out);
