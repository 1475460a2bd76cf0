/*
 * Renders a filter or a transition into a destination picture with one saved state, or with two
 * whose pictures are then blended. The filter entry that takes a cache fetches copies of the
 * states around the time, hands them to the cooked call and frees them afterwards; the transition
 * entry passes no states. Both cooked calls end in RenderBlocks, which checks the pictures, loads
 * the first state and executes, then repeats this into a scratch picture for a differing second
 * state. The filter's earlier state is not put back, so it keeps whichever block was loaded last.
 */
#include "kernel/videofx/qzvideoapply.h"

#include <objbase.h>
#include <ocidl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/dib/qzpixeltype.h"

namespace {

constexpr int kBgraBytes = 4;
constexpr int kFloatBytes = 16;
constexpr uint32_t kNoBlock = 0;

// Rows of an image's rectangle.
struct Plane {
  int width = 0;
  int height = 0;
  int stride = 0;
  int bytes = 0;  // per pixel
  int type = 0;
  // First pixel of the rectangle, not of the image; row y starts y × stride bytes further on.
  BYTE* first = nullptr;
};

// Fails for a missing header, an unsupported pixel type, an empty or inverted rectangle, or
// missing pixels. Some fields may be filled in by then, so the plane is valid only after true.
bool PlaneOf(const QZVIDEOFXIMAGE& image, Plane* plane) {
  if (!image.header) return false;
  plane->type = QzGetPixelType(image.header);
  if (QzPixelType_IsBgra32(plane->type))
    plane->bytes = kBgraBytes;
  else if (plane->type == QZPIXEL_RGBAFLOAT)
    plane->bytes = kFloatBytes;
  else
    return false;
  // A top-down DIB has a negative biHeight, so the row count is its absolute value.
  const RECT whole = {0, 0, image.header->biWidth, std::abs(image.header->biHeight)};
  const RECT rect = image.rect ? *image.rect : whole;
  plane->width = rect.right - rect.left;
  plane->height = rect.bottom - rect.top;
  if (plane->width <= 0 || plane->height <= 0) return false;
  plane->stride = QzDib_DefaultStride(image.header, image.stride);
  BYTE* base = static_cast<BYTE*>(image.pixels ? image.pixels : QzDib_PackedBits(image.header));
  if (!base) return false;
  // The row offset is computed as ptrdiff_t, so large pictures do not overflow int on 64-bit
  // builds. For BGRA with a stride of 400, a rectangle at left 3, top 2 starts 2 × 400 + 3 × 4 =
  // 812 bytes in.
  plane->first = base + static_cast<ptrdiff_t>(rect.top) * plane->stride + rect.left * plane->bytes;
  return true;
}

// A private picture of a plane's size and type.
struct Scratch {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info = {};
  std::vector<BYTE> pixels;
  // Points into this object's own info and pixels, so a Scratch must stay where it was made and
  // outlive every use of the image.
  QZVIDEOFXIMAGE image = {};

  HRESULT Make(const Plane& like, const QZVIDEOFXIMAGE& from) {
    DWORD headerBytes = 0, pixelBytes = 0;
    HRESULT hr = QzDibInfo(like.type, like.width, like.height, nullptr, 0, &info.header, &headerBytes, &pixelBytes);
    if (FAILED(hr)) return hr;
    try {
      pixels.assign(static_cast<size_t>(like.width) * like.height * like.bytes, 0);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // Rows are packed without padding, which CopyFrom relies on. The null rectangle makes the
    // scratch stand for the whole area, even where the destination is only a part of its image.
    image = {&info.header, pixels.data(), nullptr, like.width * like.bytes, from.extension, from.time};
    return S_OK;
  }
  // Copies row by row because the source's stride may differ from the packed one here. Make must
  // have run for a plane of the same size and type.
  void CopyFrom(const Plane& source) {
    const size_t row = static_cast<size_t>(source.width) * source.bytes;
    for (int y = 0; y < source.height; ++y)
      std::memcpy(pixels.data() + y * row, source.first + static_cast<ptrdiff_t>(y) * source.stride, row);
  }
};

HRESULT LoadBlock(IUnknown* state, uint32_t size, const void* block) {
  // An empty block means "leave the state as it is", so a null state object is no error here.
  if (size == kNoBlock || !block) return S_OK;
  if (!state) return E_POINTER;
  IPersistStreamInit* persist = nullptr;
  HRESULT hr = state->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist));
  if (FAILED(hr)) return hr;
  IStream* stream = nullptr;
  // TRUE ties the memory to the stream, so Release below frees it as well.
  hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (SUCCEEDED(hr)) {
    const LARGE_INTEGER zero = {};
    hr = stream->Write(block, size, nullptr);
    // Writing leaves the position at the end; without the rewind Load would find nothing to read.
    if (SUCCEEDED(hr)) hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(hr)) hr = persist->Load(stream);
    stream->Release();
  }
  persist->Release();
  return hr;
}

HRESULT Execute(IUnknown* transform, const QZVIDEOFXIMAGE& output, const QZVIDEOFXIMAGE* inputs, ULONG count,
                DWORD quality) {
  if (!transform) return E_POINTER;
  IQzVideoTransform* render = nullptr;
  HRESULT hr = transform->QueryInterface(IID_IQzVideoTransform, reinterpret_cast<void**>(&render));
  if (FAILED(hr)) return hr;
  hr = render->Execute(&output, inputs, count, quality);
  render->Release();
  return hr;
}

// True only when a second pass could change the picture: an empty block 2 never counts, while a
// filled block 2 against an empty block 1 does. The sizes are compared first, so memcmp stays
// within both blocks.
bool BlocksDiffer(uint32_t size1, const void* block1, uint32_t size2, const void* block2) {
  if (size2 == kNoBlock || !block2) return false;
  return size1 != size2 || !block1 || std::memcmp(block1, block2, size1) != 0;
}

// destination := destination × (1 − p) + other × p.
void Mix(const Plane& destination, const Plane& other, double p) {
  for (int y = 0; y < destination.height; ++y) {
    BYTE* d = destination.first + static_cast<ptrdiff_t>(y) * destination.stride;
    const BYTE* o = other.first + static_cast<ptrdiff_t>(y) * other.stride;
    if (destination.bytes == kBgraBytes) {
      // Alpha is blended like the colours, which suits premultiplied pixels. Bytes 100 and 200 at
      // p = 0.25 give 100 × 0.75 + 200 × 0.25 = 125; the result always lies between the two
      // inputs, so it fits a byte.
      for (int i = 0; i < destination.width * kBgraBytes; ++i)
        d[i] = static_cast<BYTE>(std::lround(d[i] * (1.0 - p) + o[i] * p));
    } else {
      auto* df = reinterpret_cast<float*>(d);
      const auto* of = reinterpret_cast<const float*>(o);
      for (int i = 0; i < destination.width * 4; ++i)
        df[i] = static_cast<float>(df[i] * (1.0 - p) + of[i] * p);
    }
  }
}

// Renders `inputs` with block 1 and, when needed, block 2, mixing the two.
HRESULT RenderBlocks(const QZVIDEOFXIMAGE& destination, QZVIDEOFXIMAGE* inputs, ULONG count, bool inPlace,
                     IUnknown* transform, IUnknown* state, uint32_t size1, const void* block1, uint32_t size2,
                     const void* block2, double position, DWORD quality) {
  Plane out;
  if (!PlaneOf(destination, &out)) return E_INVALIDARG;
  // Only the sizes have to agree; an input may have another supported pixel type than the output.
  for (ULONG i = 0; i < count; ++i) {
    Plane in;
    if (!PlaneOf(inputs[i], &in)) return E_INVALIDARG;
    if (in.width != out.width || in.height != out.height) return E_INVALIDARG;
  }
  position = std::clamp(position, 0.0, 1.0);
  // At position 0 the second picture would have no weight, so its pass is skipped.
  const bool mix = position > 0.0 && BlocksDiffer(size1, block1, size2, block2);
  if (!state) state = transform;
  // An in-place render that mixes needs the input kept for the second pass.
  Scratch original;
  // The first pass overwrites the destination, which is also the input. The copy has to be taken
  // before it, or the second pass would filter an already filtered picture.
  if (mix && inPlace) {
    HRESULT hr = original.Make(out, destination);
    if (FAILED(hr)) return hr;
    original.CopyFrom(out);
    inputs[0] = original.image;
  }
  HRESULT hr = LoadBlock(state, size1, block1);
  if (SUCCEEDED(hr)) hr = Execute(transform, destination, inputs, count, quality);
  // S_FALSE, no picture made, also ends here, since there would be nothing to mix.
  if (hr != S_OK || !mix) return hr;
  Scratch second;
  hr = second.Make(out, destination);
  if (SUCCEEDED(hr)) hr = LoadBlock(state, size2, block2);
  // The second pass renders into the scratch, so the first picture survives in the destination
  // until Mix.
  if (SUCCEEDED(hr)) hr = Execute(transform, second.image, inputs, count, quality);
  if (hr != S_OK) return hr;
  Plane other;
  PlaneOf(second.image, &other);
  Mix(out, other, position);
  return S_OK;
}

HRESULT SetProgress(IUnknown* transform, double progress) {
  if (!transform) return E_POINTER;
  IQzVideoTransformEffect* effect = nullptr;
  HRESULT hr = transform->QueryInterface(IID_IQzVideoTransformEffect, reinterpret_cast<void**>(&effect));
  if (FAILED(hr)) return hr;
  hr = effect->SetProgress(static_cast<float>(std::clamp(progress, 0.0, 1.0)));
  effect->Release();
  return hr;
}

}  // namespace

// Maps 0 to 0 and 1 to 1 for every moving curve. At p = 0.25, fast gives 0.4375, slow 0.0625,
// smooth 0.15625 and sharp 0.0625. An unlisted curve stays at 0, the first keyframe's state.
double QzVideoPlugin_ShapePosition(int32_t curve, double p) {
  p = std::clamp(p, 0.0, 1.0);
  switch (curve) {
    case kQzKeyCurveLinear: return p;
    case kQzKeyCurveFast: return 1.0 - (1.0 - p) * (1.0 - p);
    case kQzKeyCurveSlow: return p * p;
    case kQzKeyCurveSmooth: return p * p * (3.0 - 2.0 * p);
    case kQzKeyCurveSharp: return p < 0.5 ? 4.0 * p * p * p : 1.0 - 4.0 * (1.0 - p) * (1.0 - p) * (1.0 - p);
    default: return 0.0;  // hold
  }
}

void QzVideoPlugin_FreeAutomationParams(void* block) {
  if (block) GlobalFree(block);
}

// Expects the keyframes in ascending time order, because the search stops at the first later one.
// With linear keys at 0, 100 and 200 and t = 150, block 1 comes from 100, block 2 from 200, and
// the position is 0.5.
HRESULT QzVideoPlugin_GetAutomationParamsAt(void** block1, uint32_t* size1, void** block2, uint32_t* size2,
                                            double* position, const tQZVIDEOFILTERCACHE* cache, int64_t time,
                                            int64_t start, int64_t, double) {
  if (!block1 || !size1 || !block2 || !size2 || !position || !cache) return E_POINTER;
  *block1 = *block2 = nullptr;
  *size1 = *size2 = 0;
  *position = 0.0;
  const tQZLIST* list = cache->keyframes;
  if (!list || list->count == 0) return S_OK;
  const int64_t t = time - start;
  int first = 0;
  while (first + 1 < list->count && QzList_Item<QZVIDEOKEYFRAME>(list, first + 1)->time <= t) ++first;
  const QZVIDEOKEYFRAME* k1 = QzList_Item<QZVIDEOKEYFRAME>(list, first);
  const QZVIDEOKEYFRAME* k2 = first + 1 < list->count ? QzList_Item<QZVIDEOKEYFRAME>(list, first + 1) : nullptr;
  const bool holds = k1->curve < kQzKeyCurveLinear || k1->curve == kQzKeyCurveHold || k1->curve > kQzKeyCurveSharp;
  if (k1->stateLength) {
    *block1 = QzVideoKeyframe_CopyState(k1);
    if (!*block1) return E_OUTOFMEMORY;
    *size1 = k1->stateLength;
  }
  // Before the first keyframe, or exactly on one, there is nothing to blend, so block 2 stays
  // empty and the position 0.
  if (k2 && !holds && t > k1->time && k2->stateLength) {
    *block2 = QzVideoKeyframe_CopyState(k2);
    if (!*block2) {
      QzVideoPlugin_FreeAutomationParams(*block1);
      *block1 = nullptr;
      *size1 = 0;
      return E_OUTOFMEMORY;
    }
    *size2 = k2->stateLength;
    // The search left k2 later than t, and t is later than k1, so the share lies between 0 and 1.
    const double span = static_cast<double>(k2->time - k1->time);
    *position = QzVideoPlugin_ShapePosition(k1->curve, span > 0 ? static_cast<double>(t - k1->time) / span : 0.0);
  }
  return S_OK;
}

HRESULT QzVideoPlugin_ApplyFilterAutoCookedEx(const QZVIDEOFXIMAGE& destination, const QZVIDEOFXIMAGE& source,
                                              IQzVideoTransformFactory*, IUnknown* transform, IUnknown* state, int,
                                              uint32_t size1, const void* block1, uint32_t size2,
                                              const void* block2, double position, double, DWORD, BOOL,
                                              DWORD quality) {
  const bool inPlace = source.header == nullptr;
  QZVIDEOFXIMAGE input = inPlace ? destination : source;
  return RenderBlocks(destination, &input, 1, inPlace, transform, state, size1, block1, size2, block2, position,
                      quality);
}

HRESULT QzVideoPlugin_ApplyTransitionCooked(const QZVIDEOFXIMAGE& destination, const QZVIDEOFXIMAGE& from,
                                            const QZVIDEOFXIMAGE& to, IQzVideoTransformFactory*,
                                            IUnknown* transform, IUnknown* state, uint32_t size1,
                                            const void* block1, uint32_t size2, const void* block2,
                                            double position, double progress, double, BOOL, DWORD quality) {
  // Progress is set once, ahead of rendering, so both passes of a mix show the same moment of the
  // transition.
  HRESULT hr = SetProgress(transform, progress);
  if (FAILED(hr)) return hr;
  QZVIDEOFXIMAGE inputs[2] = {from, to};
  return RenderBlocks(destination, inputs, 2, false, transform, state, size1, block1, size2, block2, position,
                      quality);
}

HRESULT QzVideoPlugin_ApplyFilterAuto(const QZVIDEOFXIMAGE& destination, const QZVIDEOFXIMAGE& source,
                                      tQZVIDEOFILTERCACHE* cache, IQzVideoTransformFactory* factory, double time,
                                      const DWORD* further) {
  if (!cache) return E_POINTER;
  void* block1 = nullptr;
  void* block2 = nullptr;
  uint32_t size1 = 0, size2 = 0;
  double position = 0.0;
  HRESULT hr = QzVideoPlugin_GetAutomationParamsAt(&block1, &size1, &block2, &size2, &position, cache,
                                                   static_cast<int64_t>(time), 0, -1, 0.0);
  if (FAILED(hr)) return hr;
  // The quality is the last of the further words.
  const DWORD quality = further ? further[kQzFilterApplyWords - 1] : 0;
  hr = QzVideoPlugin_ApplyFilterAutoCookedEx(destination, source, factory, cache->filter, cache->state, 0, size1,
                                             block1, size2, block2, position, 0.0, 0, FALSE, quality);
  // Freed whether or not the render succeeded; an empty block is null, which the free accepts.
  QzVideoPlugin_FreeAutomationParams(block1);
  QzVideoPlugin_FreeAutomationParams(block2);
  return hr;
}

HRESULT QzVideoPlugin_ApplyTransition(const QZVIDEOFXIMAGE& destination, const QZVIDEOFXIMAGE& from,
                                      const QZVIDEOFXIMAGE& to, tQZVIDEOFILTERCACHE* cache,
                                      IQzVideoTransformFactory* factory, double progress, const DWORD* further) {
  if (!cache) return E_POINTER;
  const DWORD quality = further ? further[kQzTransitionApplyWords - 1] : 0;
  // With no state object and empty blocks nothing is loaded: the filter renders with the state it
  // has now.
  return QzVideoPlugin_ApplyTransitionCooked(destination, from, to, factory, cache->filter, nullptr, 0, nullptr, 0,
                                             nullptr, 0.0, progress, 0.0, FALSE, quality);
}
