// The records an event's frame is assembled from, for one sub-frame: the
// source layer record of each event source (its media readers, formats,
// resampling, geometry, overlays and cooked effect lists), the event frame
// record that holds one or two of them with the transition between them, the
// output format and pass values of the sub-frame, and the render context the
// frame is made in (buffer pool, reader service, accumulators, pending
// error). The layer preparation fills these records under the project's
// read lock; the event frame assembly then reads nothing else of the project.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/dib/qzdibalpha.h"
#include "kernel/dib/qzvideoextension.h"
#include "video/cookedeffect.h"
#include "video/buffers/clippolygon.h"
#include "video/sources/frameaccumulator.h"
#include "video/sources/mediareadstate.h"

class CImageBufferPool;
class CReaderService;
struct IQzSurfaceFactory;

// Source layer flags.
enum : uint32_t {
  kLayerForceFit = 0x1,         // fit into the frame even when the sizes agree
  kLayerPolygon = 0x2,          // fit as a textured polygon
  kLayerResample = 0x4,         // blend frames between media frames
  kLayerPlacement = 0x8,        // the shown part keeps its place in the media (the pan/crop does not stretch it)
  kLayerEntering = 0x10,        // the source that enters (one-source transitions)
  kLayerNoMedia = 0x20,         // the source has no usable media
  kLayerInterlaceFilter = 0x40,
  kLayerForceFields = 0x80,
};

// Resampling modes chosen by the plan.
enum : int32_t {
  kResampleSingle = 0,
  kResampleFieldInterpolate = 1,
  kResampleTwoFrames = 2,
  kResampleWindow = 3,
};

// Stereoscopic layouts of a source frame.
enum : int32_t {
  kStereoNone = 0,
  kStereoSideBySideHalf = 2,
  kStereoSideBySideFull = 3,
  kStereoOverUnderHalf = 4,
  kStereoOverUnderFull = 5,
  kStereoAlternateLines = 6,
};

// The pan/crop mask of an event as the pipeline applies it: it draws its
// coverage into the frame at an event-relative time (32-bit and 128-bit
// pixels; E_NOTIMPL for others, 1 when no path of the mask is active).
// The layer holding it owns it: releasing the layer destroys the mask.
struct IPanCropMask {
  virtual HRESULT Render(const BITMAPINFOHEADER* header, void* pixels, int32_t stride, int64_t time) = 0;
  // Feeds what the mask draws (its paths and their settings) to a frame key,
  // so that an edited mask is a new frame.
  virtual void AppendToDigest(void (*update)(void* context, const void* bytes, size_t count), void* context) const = 0;
  // The layer that held the mask is released.
  virtual void Destroy() = 0;

 protected:
  ~IPanCropMask() = default;
};

struct EventLayerRecord {
  uint32_t flags;
  int32_t deferredPlacement;  // placement (mask and fitting) is left to the compositor
  // Media readers: [0] the first view (or the only one), [1] the second view
  // of a stereoscopic pair of media. The layer has media when [0] has a stream.
  MediaReadState readers[2];
  MediaReadParams readParams;  // the parameters every request of the layer reads with
  // Resampling (the plan fills mode and filter length).
  int32_t filterKind;
  int64_t sourceFrame;          // k of the source position k + f
  double sourceFraction;        // f, 0 up to below 1
  double rateFactor;            // playback rate of the event
  int64_t lastFrame;            // the media's last frame index
  int32_t resampleMode;
  double filterLength;          // seconds
  double mediaFrameRate;
  int32_t mediaFieldOrder;      // 0 progressive, 1 upper first, 2 lower first
  // Media format.
  int32_t mediaPixelType;
  double mediaPixelAspect;      // of the picture after the stream's turn
  SIZE mediaSize;               // the picture after the stream's turn (a quarter turn swaps the sides)
  QZALPHAPREP alpha;            // alpha type, companion value and matte colour
  // Geometry and overlays.
  int32_t stereoLayout;
  int32_t stereoSwap;
  int32_t cropOn;
  RECT crop;                    // pixels, top counted from the top row shown
  int32_t lineShift;            // rows; the sign gives the direction
  int32_t rowsAbove, rowsBelow;
  int32_t rotation;             // 1 or 3 a quarter turn, 2 a half turn
  int32_t labelEnabled;
  const wchar_t* labelText;     // or null
  wchar_t* labelCopy;           // the take's name the label shows, the layer's own (freed with it), or null
  int32_t labelNumber;          // 0 none
  const tQZLIST* redEyeRects;   // RECTs in media pixels, or null
  IPanCropMask* mask;           // or null; the layer's own
  int64_t maskTime;
  // Cooked effect lists: the media's effects, the event's early and late effects.
  const CookedEffectEntry* mediaEffects;
  int32_t mediaEffectCount;
  const CookedEffectEntry* earlyEffects;
  int32_t earlyEffectCount;
  const CookedEffectEntry* lateEffects;
  int32_t lateEffectCount;
  RECT lateEffectRect;          // 18.14
  int64_t mediaTimeOffset;      // 100 ns
  // Opacity without and with a transition (1 opaque).
  float opacity;
  float transitionOpacity;
  // Fitting into the output frame.
  ClipPolygon polygon;          // x, y, z, w, u, v, q per vertex
  double polygonValues[2];
  RECT destination;             // 18.14, top counted from the top row shown
  RECT source;                  // 18.14, in media pixels (in the picture's, read reduced)
  RECT fullSource;              // the source rectangle in media pixels while `source` is reduced
  int32_t sourceHalvings;       // the halvings the picture read came reduced by (0 full size)
  double panCropScale;          // output pixels one media pixel spans as the pan/crop shows it (0 not given)
  RECT mediaRegion;             // the part of the media the source frame holds, pixels
  SIZE fullMediaSize;
};

// The transition of an event with two sources (or one and nothing).
struct EventTransitionRecord {
  IVideoCookedEffect* cooked;
  int64_t progress;             // handed on to the transition's render
  uint32_t flags;               // kTransitionMakesAlpha, kTransitionTakesFloat
  int64_t effectTime;           // the time the transition is applied at, in its own time base
};
enum : uint32_t {
  kTransitionMakesAlpha = 1u,
  kTransitionTakesFloat = 2u,  // the transition renders float pixels (else it is handed 8-bit ones)
};

struct EventFrameRecord {
  int32_t sourceCount;          // above 2 counts as 2
  EventLayerRecord* sources[2];
  EventTransitionRecord* transition;  // null: the sources are crossfaded
  int64_t time;                 // handed to the transition
};

// The format of the frame being made.
struct FrameOutputFormat {
  int32_t width, height;
  int32_t pixelType;
  double gamma;
  tQZVIDEOEXTENSION extension;  // frame rate, pixel aspect, field order
};

// The render context an event frame is made in.
struct FrameRenderContext {
  CImageBufferPool* pool;
  CReaderService* readers;      // or null
  IQzSurfaceFactory* surfaces;  // wraps buffers as surfaces for the effects
  int32_t pixelType;            // of the pass
  double gamma;
  int32_t fieldMode;            // 0 progressive output
  FrameAccumulator accumulators[3];
  HRESULT pendingError;
};

// The quality's flags of the fitting copy.
DWORD Quality_FitCopyFlags(int32_t quality);
