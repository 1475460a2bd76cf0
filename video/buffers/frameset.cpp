/*
 * Runs a chain of video effects over one frame and lets an effect ask for other frames as they
 * look after the effects before it. EffectChain_ApplyCooked hands each effect a CFrameSetRelative
 * over the current source; once the effect succeeds, a CFrameSet holding that effect and the old
 * source becomes the source for the next one. A request for another frame therefore runs down the
 * nested sets to the first source, and each set applies its effect on the way back. Pixel type and
 * gamma are adapted between steps, because an effect may not accept float pixels.
 */
#include "video/buffers/frameset.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kernel/dib/qzpixeltype.h"
#include "video/buffers/framesurface.h"
#include "video/buffers/imagebufferpool.h"

namespace {

constexpr DWORD kPlainCopy = 3;
constexpr int kListGrowth = 8;

std::atomic<int32_t> g_tileWidth{0};
std::atomic<int32_t> g_tileHeight{0};

bool AcceptsFloat(const CookedEffectEntry& e) { return (e.flags & kCookedEffectFloat) != 0; }

// The input an effect reads from a surface: its rows bottom-up from the last.
struct SurfaceImage {
  BITMAPINFOHEADER header{};
  BYTE* pixels = nullptr;
  int32_t stride = 0;
};

HRESULT ReadSurface(IQzFrameSurface* surface, int32_t pixelType, SurfaceImage* image) {
  BYTE* top = nullptr;
  int32_t step = 0, rows = 0;
  HRESULT hr = DXSurface_LockRead(surface, &top, &step, &rows);
  if (SUCCEEDED(hr)) hr = DXSurface_GetHeader(surface, pixelType, &image->header);
  if (FAILED(hr)) return hr;
  image->header.biCompression = BI_RGB;
  // With 4 rows and a step of 100, pixels is top + 300 and stride is -100, so adding the stride
  // walks from the last row back to the first.
  image->pixels = top + static_cast<ptrdiff_t>(rows - 1) * step;
  image->stride = -step;
  return S_OK;
}

// Applies one effect to an inner source's frames on request. The inner source is the one thing it
// holds a reference to; the effect entry and the pool are bare pointers and must outlive the set.
// Output buffers collect in buffers_ until the set is destroyed, so a long-lived set holds one for
// each frame it produced.
class CFrameSet final : public VPIUnknownComMapImpl<1>, public IQzFrameSetRead {
 public:
  explicit CFrameSet(const FrameSetSettings& s) : settings_(s) {
    if (settings_.inner) settings_.inner->AddRef();
  }
  // Kept out of the constructor so that a failed allocation can be reported. The destructor allows
  // for the null list this leaves.
  bool Init() { return SUCCEEDED(QzList_CreateEx(&buffers_, sizeof(CImageBuffer*), kListGrowth, kListGrowth, 0)); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IQzFrameSetRead) {
      *out = static_cast<IQzFrameSetRead*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  VPI_UNKNOWN_FORWARD()

  HRESULT STDMETHODCALLTYPE GetFrame(int32_t index, int64_t time, IQzFrameSurface** surface) override {
    if (!surface) return E_POINTER;
    *surface = nullptr;
    if (!settings_.inner) return E_FAIL;
    const CookedEffectEntry& entry = *settings_.entry;
    int32_t type = settings_.pixelType;
    double gamma = settings_.gamma;
    // An effect without float support works in BGRA32 with gamma 0. The original gamma still
    // travels in r as the caller's gamma, because converting a float input frame down needs it.
    if (type == QZPIXEL_RGBAFLOAT && !AcceptsFloat(entry)) {
      type = QZPIXEL_BGRA32;
      gamma = 0.0;
    }
    FrameSetRelativeSettings r{settings_.inner, type, gamma, settings_.gamma, settings_.quality,
                               settings_.surfaces, settings_.pool, index, time};
    CFrameSetRelative relative(r);
    IQzFrameSurface* input = nullptr;
    // The requested index and time are already the offsets in r, so zeros here fetch exactly that
    // frame, in the type the effect needs.
    HRESULT hr = relative.GetFrame(0, 0, &input);
    if (FAILED(hr) || !input) return FAILED(hr) ? hr : E_FAIL;
    SurfaceImage in;
    hr = ReadSurface(input, type, &in);
    CImageBuffer* out = SUCCEEDED(hr) ? settings_.pool->Acquire(settings_.outputHeader.biWidth,
                                                                std::abs(settings_.outputHeader.biHeight), type, gamma, 1)
                                      : nullptr;
    if (SUCCEEDED(hr) && !out) hr = E_OUTOFMEMORY;
    // An in-place effect gets an empty source image, so the input pixels must be in the output
    // before it runs. The copy is limited to the smaller width and height of the two images.
    if (SUCCEEDED(hr) && entry.inPlace) {
      const int32_t bytes = type == QZPIXEL_RGBAFLOAT ? 16 : 4;
      const int32_t rows = std::min<int32_t>(std::abs(in.header.biHeight), std::abs(out->GetHeight()));
      const size_t rowBytes = static_cast<size_t>(std::min<int32_t>(in.header.biWidth, out->GetWidth())) * bytes;
      for (int32_t y = 0; y < rows; ++y)
        std::memcpy(out->GetData(0) + static_cast<ptrdiff_t>(y) * out->GetStride(0),
                    in.pixels + static_cast<ptrdiff_t>(y) * in.stride, rowBytes);
    }
    IQzFrameSurface* wrapped =
        SUCCEEDED(hr) ? FrameSurface_Create(out->GetHeader(), out->GetData(0), out->GetStride(0),
                                            type == QZPIXEL_RGBAFLOAT, nullptr, nullptr)
                      : nullptr;
    if (SUCCEEDED(hr) && !wrapped) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) {
      // The effect's time never goes below zero: a request at -250 with an effect time of 100
      // gives 0, not -150.
      const int64_t at = std::max<int64_t>(0, time + entry.effectTime);
      const VideoEffectImage output{out->GetHeader(), out->GetData(0), nullptr, out->GetStride(0),
                                    &settings_.extension, at};
      const VideoEffectImage source = entry.inPlace
                                          ? VideoEffectImage{}
                                          : VideoEffectImage{&in.header, in.pixels, nullptr, in.stride,
                                                             &settings_.extension, at};
      hr = entry.cooked->ApplyFilter(output, source, entry.inPlace ? 1 : 0, this, settings_.pass.viewIndex,
                                     settings_.pass.viewCount, settings_.pass.passKind, entry.gamma, 0,
                                     settings_.quality);
    }
    // Released only after the effect has run, because source points straight at this surface's
    // pixels.
    input->Release();
    // The buffer is listed even when the effect failed, so that the destructor returns it to the
    // pool in that case too. If listing fails it has no owner, so it goes back at once and the
    // request fails.
    if (out && FAILED(QzList_InsertList(buffers_, -1, &out, 1))) {
      settings_.pool->Release(out);
      out = nullptr;
      if (SUCCEEDED(hr)) hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
      if (wrapped) wrapped->Release();
      return hr;
    }
    *surface = wrapped;
    return S_OK;
  }

 private:
  ~CFrameSet() override {
    if (buffers_) {
      for (int i = 0; i < buffers_->count; ++i) settings_.pool->Release(*QzList_Item<CImageBuffer*>(buffers_, i));
      QzList_Destroy(buffers_);
    }
    if (settings_.inner) settings_.inner->Release();
  }

  FrameSetSettings settings_;
  tQZLIST* buffers_ = nullptr;
};

}  // namespace

HRESULT STDMETHODCALLTYPE CFrameSetRelative::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IQzFrameSetRead) {
    *out = static_cast<IQzFrameSetRead*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE CFrameSetRelative::GetFrame(int32_t index, int64_t time, IQzFrameSurface** surface) {
  if (!surface) return E_POINTER;
  *surface = nullptr;
  if (!settings_.inner) return E_NOINTERFACE;
  IQzFrameSurface* frame = nullptr;
  // Requests are relative to the offsets: with a time offset of 1000, asking for -200 reads the
  // inner source at 800. EffectChain_ApplyCooked passes zero offsets, so there the request goes
  // through unchanged.
  HRESULT hr = settings_.inner->GetFrame(index + settings_.indexOffset, time + settings_.timeOffset, &frame);
  if (FAILED(hr) || !frame) return FAILED(hr) ? hr : E_FAIL;
  int32_t type = 0;
  hr = DXSurface_GetPixelType(frame, &type);
  if (FAILED(hr)) {
    frame->Release();
    return hr;
  }
  // Converts only between BGRA32 and float; a frame already on the wanted side passes as it is.
  // The way down uses callerGamma, because settings_.gamma is 0 when the effect works in BGRA32.
  if (type == QZPIXEL_BGRA32 && settings_.pixelType == QZPIXEL_RGBAFLOAT)
    frame = DXSurface_Convert(frame, settings_.pool, QZPIXEL_RGBAFLOAT, settings_.gamma, 0.0, settings_.quality);
  else if (type == QZPIXEL_RGBAFLOAT && settings_.pixelType != QZPIXEL_RGBAFLOAT)
    frame = DXSurface_Convert(frame, settings_.pool, QZPIXEL_BGRA32, 0.0, settings_.callerGamma, settings_.quality);
  if (!frame) return E_OUTOFMEMORY;
  *surface = frame;
  return S_OK;
}

HRESULT CFrameSet_Create(const FrameSetSettings& settings, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* set = VPIUnknown_New<CFrameSet>(settings);
  if (!set) return E_OUTOFMEMORY;
  if (!set->Init()) {
    set->Release();
    return E_OUTOFMEMORY;
  }
  // QueryInterface takes the caller's reference and Release drops the one from creation, so an
  // unsupported iid destroys the set and returns the error.
  const HRESULT hr = set->QueryInterface(iid, out);
  set->Release();
  return hr;
}

void EffectChain_SetTileSize(int32_t width, int32_t height) {
  // Zero in either size turns tiling off, and a negative size counts as zero.
  g_tileWidth = std::max(0, width);
  g_tileHeight = std::max(0, height);
}

CImageBuffer* EffectChain_ApplyCooked(IQzSurfaceFactory* surfaces, CImageBuffer* buffer, CImageBufferPool* pool,
                                      IQzFrameSetRead* source, int32_t pixelType, double gamma,
                                      const tQZVIDEOEXTENSION* extension, const EffectPassValues& pass,
                                      const CookedEffectEntry* entries, int32_t count, int32_t quality,
                                      HRESULT* failure) {
  // With no effects the buffer comes back as it was, not even converted to pixelType.
  if (!buffer || !pool || count <= 0) return buffer;
  if (source) source->AddRef();
  const tQZVIDEOEXTENSION noExtension{};
  const tQZVIDEOEXTENSION* ext = extension ? extension : &noExtension;
  bool allInPlace = true;
  // Tiling needs all effects to be in place. One with a separate output gets a new full-size
  // buffer that replaces the old one, so after several tiles it would hold the result of the last
  // tile alone.
  for (int32_t i = 0; i < count; ++i) allInPlace = allInPlace && entries[i].inPlace;
  const int32_t width = buffer->GetWidth(), height = std::abs(buffer->GetHeight());
  int32_t tileW = g_tileWidth, tileH = g_tileHeight;
  if (!allInPlace || tileW <= 0 || tileH <= 0) {
    tileW = width;
    tileH = height;
  }
  bool stop = false;
  for (int32_t top = 0; top < height && !stop; top += tileH)
    for (int32_t left = 0; left < width && !stop; left += tileW) {
      // A width of 1920 with tiles of 512 gives starts at 0, 512, 1024 and 1536; the last tile is
      // cut at 1920 and is 384 wide.
      const RECT tile{left, top, std::min(width, left + tileW), std::min(height, top + tileH)};
      // Type, gamma and source start over for each tile because a tile runs through the whole
      // chain. The buffer carries on, with the earlier tiles finished in it.
      int32_t v = pixelType;
      double g = gamma;
      IQzFrameSetRead* current = source;
      if (current) current->AddRef();
      for (int32_t i = 0; i < count && !stop; ++i) {
        const CookedEffectEntry& entry = entries[i];
        // In a float chain whose second of three effects lacks float support, v goes from float to
        // BGRA32 and back to float for the third. A chain that starts in BGRA32 stays there.
        if (v == QZPIXEL_RGBAFLOAT && !AcceptsFloat(entry)) {
          v = QZPIXEL_BGRA32;
          g = 0.0;
        } else if (pixelType == QZPIXEL_RGBAFLOAT && v != QZPIXEL_RGBAFLOAT && AcceptsFloat(entry)) {
          v = QZPIXEL_RGBAFLOAT;
          g = gamma;
        }
        CImageBuffer* converted = pool->ConvertFormat(buffer, v, g, kPlainCopy, 1);
        if (!converted) {
          buffer = nullptr;
          stop = true;
          break;
        }
        buffer = converted;
        CImageBuffer* output = entry.inPlace ? pool->MakeWritable(buffer, v, g, kPlainCopy, 1)
                                             : pool->Acquire(width, height, v, g, 1);
        // A failed MakeWritable leaves no buffer, and the function returns null. A failed Acquire
        // does not touch the current buffer, which is returned with the effects applied so far.
        if (!output) {
          if (entry.inPlace) buffer = nullptr;
          stop = true;
          break;
        }
        if (entry.inPlace) buffer = output;
        FrameSetRelativeSettings r{current, v, g, gamma, quality, surfaces, pool, 0, 0};
        // Lives on the stack for this one call, so an effect must not keep the pointer after
        // ApplyFilter returns.
        CFrameSetRelative relative(r);
        const VideoEffectImage out{output->GetHeader(), output->GetData(0), &tile, output->GetStride(0), ext,
                                   entry.effectTime};
        const VideoEffectImage in = entry.inPlace ? VideoEffectImage{}
                                                  : VideoEffectImage{buffer->GetHeader(), buffer->GetData(0), &tile,
                                                                     buffer->GetStride(0), ext, entry.effectTime};
        const HRESULT hr = entry.cooked->ApplyFilter(out, in, entry.inPlace ? 1 : buffer->IsTagged(), &relative,
                                                     pass.viewIndex, pass.viewCount, pass.passKind, entry.gamma, 0,
                                                     quality);
        if (FAILED(hr)) {
          if (!entry.inPlace) pool->Release(output);
          // The first error is kept, so *failure must hold a success code on entry. The buffer
          // still goes back to the caller.
          if (failure && SUCCEEDED(*failure)) *failure = hr;
          stop = true;
          break;
        }
        if (!entry.inPlace) buffer = pool->ReplaceBuffer(buffer, output);
        // Set after the swap, so that the flag lands on the effect's output and not on its input.
        if (entry.flags & kCookedEffectAlpha) buffer->SetAlpha(1);
        // The next effect reads this one applied to the frames before it.
        FrameSetSettings s{};
        s.inner = current;
        s.entry = &entry;
        s.surfaces = surfaces;
        s.pool = pool;
        s.outputHeader = *buffer->GetHeader();
        s.outputStride = buffer->GetStride(0);
        s.extension = *ext;
        s.quality = quality;
        // The chain's own gamma and type go in, not g and v: CFrameSet::GetFrame decides for
        // itself whether its effect has to drop to BGRA32.
        s.gamma = gamma;
        s.pixelType = pixelType;
        s.pass = pass;
        IQzFrameSetRead* next = nullptr;
        if (FAILED(CFrameSet_Create(s, IID_IQzFrameSetRead, reinterpret_cast<void**>(&next)))) stop = true;
        // The new set has taken its own reference to current, so this one can go. If creation
        // failed, next is null and the loop ends.
        if (current) current->Release();
        current = next;
      }
      if (current) current->Release();
    }
  // Needed when the last effect that ran worked in BGRA32, so that a float caller gets float back.
  if (buffer && pixelType == QZPIXEL_RGBAFLOAT && buffer->GetPixelType() != QZPIXEL_RGBAFLOAT)
    buffer = pool->ConvertFormat(buffer, QZPIXEL_RGBAFLOAT, gamma, kPlainCopy, 1);
  if (source) source->Release();
  return buffer;
}

CImageBuffer* EffectChain_ApplyCookedNoSource(IQzSurfaceFactory* surfaces, CImageBuffer* buffer,
                                              CImageBufferPool* pool, int32_t pixelType, double gamma,
                                              const tQZVIDEOEXTENSION* extension, const EffectPassValues& pass,
                                              const CookedEffectEntry* entries, int32_t count, int32_t quality,
                                              HRESULT* failure) {
  // Without a source, a request for another frame fails: the first effect gets E_NOINTERFACE from
  // CFrameSetRelative, later ones E_FAIL from the CFrameSet below it.
  return EffectChain_ApplyCooked(surfaces, buffer, pool, nullptr, pixelType, gamma, extension, pass, entries, count,
                                 quality, failure);
}
