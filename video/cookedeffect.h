// What the render engine asks of a cooked effect (the render state an effect
// instance made for one time, which the effect host supplies): apply it as a
// filter to an image, or as a transition between two. The engine hands
// frames between effects, and to effects that read other times, as frame
// sets (IQzFrameSetRead) serving surfaces (IQzFrameSurface); a surface
// factory (IQzSurfaceFactory) wraps frame buffers as surfaces.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "kernel/dib/qzvideoextension.h"
#include "plumeengine/fxframesource.h"

// {D2E5112C-8DC1-48DA-BBED-604577442A3C}: wraps pixels as a surface (the
// caller keeps the pixels alive as long as the surface).
extern const IID IID_IQzSurfaceFactory;
struct IQzSurfaceFactory : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateSurface(const BITMAPINFOHEADER* header, void* pixels, int32_t stride,
                                                  BOOL floatPixels, IQzFrameSurface** surface) = 0;
};

// An image handed to an effect: header, pixels (the first row in memory),
// the rectangle to work on (null: all), the stride, the frame's video
// extension and its time. An in-place effect gets an input of all nulls.
struct VideoEffectImage {
  const BITMAPINFOHEADER* header;
  void* pixels;
  const RECT* rect;
  int32_t stride;
  const tQZVIDEOEXTENSION* extension;
  int64_t time;
};

// The cooked render state of one effect instance at one time. Its owner (the
// effect host) makes and destroys it; the engine only renders through it.
class IVideoCookedEffect {
 public:
  // Renders the effect into `output` from `input`. `inputTagged` tells
  // whether the input buffer is a cached frame of the pool; `frameSource` is
  // where the effect reads further frames during this call; view index and
  // count name the stereoscopic view; `fieldMode` is the sub-frame's pass
  // kind (1 whole frame, 2 and 3 the output's fields).
  virtual HRESULT ApplyFilter(const VideoEffectImage& output, const VideoEffectImage& input, int32_t inputTagged,
                              IQzFrameSetRead* frameSource, int32_t viewIndex, int32_t viewCount, int32_t fieldMode,
                              double gamma, int32_t reserved, int32_t quality) = 0;
  // Renders the transition from `from` to `to` into `output` at the
  // progress (the transition's own progress value, as the layer preparation
  // gave it).
  virtual HRESULT ApplyTransition(const VideoEffectImage& output, const VideoEffectImage& from, int32_t fromTagged,
                                  const VideoEffectImage& to, int32_t toTagged, IQzFrameSetRead* frameSource,
                                  int32_t viewIndex, int32_t viewCount, int32_t fieldMode, int64_t progress,
                                  int32_t quality) = 0;

 protected:
  ~IVideoCookedEffect() = default;
};

// Flags of a cooked effect entry.
enum : uint32_t {
  kCookedEffectAlpha = 0x1,   // the effect's output carries alpha
  kCookedEffectThreadSafe = 0x8,  // the effect may render on any render thread
  kCookedEffectFloat = 0x10,  // the effect accepts float pixels (type 32)
};

// One effect of a cooked list, in chain order.
struct CookedEffectEntry {
  IVideoCookedEffect* cooked;
  double gamma;        // handed to the render call
  int32_t inPlace;     // the effect writes over (a writable copy of) its input; it gets no input image
  int64_t effectTime;  // the time the effect is applied at, in its own time base
  uint32_t flags;      // kCookedEffectAlpha, kCookedEffectFloat
};

// The values of the sub-frame being rendered that pass through to effects.
struct EffectPassValues {
  int32_t passKind;   // 1 whole frame, 2 and 3 the fields; the effects' field mode
  int32_t viewIndex;  // 0 the first stereoscopic view
  int32_t viewCount;  // 1 mono, 2 stereoscopic
  int32_t passValue;  // the sub-frame's further value, carried for the effect host
};
