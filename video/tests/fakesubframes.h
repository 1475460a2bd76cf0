// Sub-frame records for the renderer's tests and a plain reference compositor:
// each record composites to a frame of one colour (optionally with a
// different colour in every odd row), so that every step of the renderer
// (accumulation, field merge, split, conversion) can be checked pixel by pixel.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "kernel/dib/qzpixeltype.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/compositing/renderer.h"
#include "video/sha1hash.h"

namespace video_test {

struct FakeSubFrame {
  uint32_t flags;
  int32_t skip;
  int32_t rotation;
  double weights[2];
  int32_t compositorValue;
  uint8_t colour[4];       // B, G, R, A of the composite
  HRESULT result;          // what the compositor answers (0: a frame)
  HRESULT pending;         // reported through SetPendingError while compositing
  DWORD sleepMs;           // compositing time
  IHash* key;
};

struct FakeCompositor {
  static inline int composites = 0;
  static inline int prefetches = 0;
  static inline int threadUnsafe = 0;  // records with this colour's red value are not thread-safe
};

inline uint32_t FakeFlags(const void* r) { return static_cast<const FakeSubFrame*>(r)->flags; }
inline int32_t FakeSkip(const void* r) { return static_cast<const FakeSubFrame*>(r)->skip; }
inline int32_t FakeRotation(const void* r) { return static_cast<const FakeSubFrame*>(r)->rotation; }
inline void FakeWeights(const void* r, double* a, double* b) {
  *a = static_cast<const FakeSubFrame*>(r)->weights[0];
  *b = static_cast<const FakeSubFrame*>(r)->weights[1];
}
inline int32_t FakeValue(const void* r) { return static_cast<const FakeSubFrame*>(r)->compositorValue; }
inline IHash* FakeKey(void* r) {
  auto* s = static_cast<FakeSubFrame*>(r);
  if (!s->key) {
    s->key = IHash_CreateSHA1();
    s->key->AddBytes(&s->flags, sizeof(s->flags));
    s->key->AddBytes(s->colour, sizeof(s->colour));
    s->key->AddBytes(&s->rotation, sizeof(s->rotation));
    s->key->GetDigest(nullptr);
  }
  return s->key;
}
inline void FakeRelease(void* r) {
  auto* s = static_cast<FakeSubFrame*>(r);
  if (s->key) s->key->Release();
  std::memset(s, 0, sizeof(*s));
}
inline HRESULT FakeComposite(CRenderer* renderer, void* r, int32_t, int32_t, VideoFrameContextRef*, int32_t,
                             const tQZVIDEOEXTENSION*, CImageBuffer** out) {
  auto* s = static_cast<FakeSubFrame*>(r);
  ++FakeCompositor::composites;
  if (s->sleepMs) Sleep(s->sleepMs);
  if (s->pending) renderer->SetPendingError(s->pending);
  if (s->result != S_OK) return s->result;
  const RendererSettings& settings = renderer->GetSettings();
  const float colour[4] = {s->colour[0] / 255.0f, s->colour[1] / 255.0f, s->colour[2] / 255.0f, s->colour[3] / 255.0f};
  *out = renderer->GetImagePool()->AcquireFilled(settings.width, settings.height, QZPIXEL_BGRA32, 0.0, colour, 1);
  return *out ? S_OK : E_OUTOFMEMORY;
}
inline void FakePrefetch(CRenderer*, void*) { ++FakeCompositor::prefetches; }
inline int32_t FakeThreadSafe(void* r) {
  return static_cast<FakeSubFrame*>(r)->colour[2] != FakeCompositor::threadUnsafe ? 1 : 0;
}

inline const RendererSubFrameOps* FakeOps() {
  static const RendererSubFrameOps ops = {sizeof(FakeSubFrame), FakeFlags,     FakeSkip,      FakeRotation,
                                          FakeWeights,          FakeValue,     FakeKey,       FakeRelease,
                                          FakeComposite,        FakePrefetch,  FakeThreadSafe, nullptr};
  return &ops;
}

// A record of one colour with weights 1, 1.
inline FakeSubFrame Solid(uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255) {
  FakeSubFrame s{};
  s.weights[0] = s.weights[1] = 1.0;
  s.colour[0] = b;
  s.colour[1] = g;
  s.colour[2] = r;
  s.colour[3] = a;
  return s;
}

}  // namespace video_test
