// Effect chains over frame sets: a cooked effect list applied to one frame,
// with the pixel type negotiated per effect, tiles when every effect works in
// place, and for each effect a frame set through which it reads its input at
// other times: effect n sees effect n - 1 applied at any time it asks for.
//
// CFrameSetRelative re-times and converts another frame set; it lives on the
// stack for one call (its count never frees it: the identity with N = 0).
// CFrameSet applies one effect to the frames of the set before it; it is
// counted and freed by its last Release (N = 1), giving the buffers it made
// back to the pool. Both share the program's object identity (kernel/base/vpiunknown.h).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/base/vpiunknown.h"
#include "video/cookedeffect.h"

class CImageBuffer;
class CImageBufferPool;

struct FrameSetRelativeSettings {
  IQzFrameSetRead* inner;   // or null: every frame answers E_NOINTERFACE
  int32_t pixelType;        // wanted: 28 or 32
  double gamma;             // wanted
  double callerGamma;       // the gamma float frames of the inner set carry
  int32_t quality;
  IQzSurfaceFactory* surfaces;
  CImageBufferPool* pool;
  int32_t indexOffset;
  int64_t timeOffset;
};

class CFrameSetRelative final : public VPIUnknownComMapImpl<0>, public IQzFrameSetRead {
 public:
  explicit CFrameSetRelative(const FrameSetRelativeSettings& settings) : settings_(settings) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  VPI_UNKNOWN_FORWARD()
  // The inner frame at (index + offset, time + offset), in the wanted type.
  HRESULT STDMETHODCALLTYPE GetFrame(int32_t index, int64_t time, IQzFrameSurface** surface) override;

 private:
  FrameSetRelativeSettings settings_;
};

struct FrameSetSettings {
  IQzFrameSetRead* inner;        // referenced by the set
  const CookedEffectEntry* entry;
  IQzSurfaceFactory* surfaces;
  CImageBufferPool* pool;
  BITMAPINFOHEADER outputHeader;
  int32_t outputStride;
  tQZVIDEOEXTENSION extension;
  int32_t quality;
  double gamma;                  // the chain's requested gamma
  int32_t pixelType;             // the chain's requested pixel type
  EffectPassValues pass;
};

// A new frame set applying the entry's effect to the inner set's frames.
// E_OUTOFMEMORY when it cannot be made.
HRESULT CFrameSet_Create(const FrameSetSettings& settings, REFIID iid, void** out);

// Tiles of in-place chains (the preferences "Tile Width" and "Tile Height";
// 0 and 0: one tile, the default).
void EffectChain_SetTileSize(int32_t width, int32_t height);

// Applies the entries in order to the buffer (the caller's use passes on to
// the result): each effect reads its further frames through a frame set over
// `source` (the event's frame server, or null). A failing effect ends the
// chain with the buffer made so far, and its result goes to `failure` (when
// given and still a success): the frame lacks that effect. A float request
// comes back float.
CImageBuffer* EffectChain_ApplyCooked(IQzSurfaceFactory* surfaces, CImageBuffer* buffer, CImageBufferPool* pool,
                                      IQzFrameSetRead* source, int32_t pixelType, double gamma,
                                      const tQZVIDEOEXTENSION* extension, const EffectPassValues& pass,
                                      const CookedEffectEntry* entries, int32_t count, int32_t quality,
                                      HRESULT* failure = nullptr);
CImageBuffer* EffectChain_ApplyCookedNoSource(IQzSurfaceFactory* surfaces, CImageBuffer* buffer,
                                              CImageBufferPool* pool, int32_t pixelType, double gamma,
                                              const tQZVIDEOEXTENSION* extension, const EffectPassValues& pass,
                                              const CookedEffectEntry* entries, int32_t count, int32_t quality,
                                              HRESULT* failure = nullptr);
