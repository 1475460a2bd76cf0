#include "video/scene3d/trackshader.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <new>

#include "kernel/base/qzrefcounted.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/kernels/kernels.h"

const IID IID_IQzSurfaceShader = {0x657161BE, 0x2372, 0x4E3D, {0x81, 0x11, 0xC7, 0x7A, 0x32, 0x75, 0x67, 0xEF}};
const IID IID_IQzShaderSupportProvider = {0x9161B2DB, 0x9819, 0x46B7, {0x9D, 0x9A, 0xB4, 0xD6, 0xF7, 0x40, 0x5D, 0x77}};

namespace {

constexpr double kFixedOne = 16384.0;
// Texels a pixel's footprint must exceed (in width or height) to be area sampled.
constexpr double kAreaLeast = 1.0;

class CQzTrackShader : public QzComObject<IQzSurfaceShader, IID_IQzSurfaceShader> {
 public:
  CQzTrackShader() = default;

  uint32_t STDMETHODCALLTYPE GetRequirements() override {
    return area_ ? (kShaderNeedsCoordinates | kShaderNeedsFootprints) : kShaderNeedsCoordinates;
  }

  HRESULT STDMETHODCALLTYPE Shade(float colour[4], const SurfaceSample* sample) override {
    if (!pixels_) {
      colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
      return S_FALSE;
    }
    const double u = sample->coordinates[0][0], v = sample->coordinates[0][1];
    const double w = std::fabs(sample->footprints[0][0] * width_), h = std::fabs(sample->footprints[0][1] * height_);
    // A pixel that covers more than a texel (a shrunk layer) is averaged
    // over its footprint; one within a texel is sampled bilinearly, which a
    // box of one texel would only blur.
    if (area_ && (sample->inputs & kShaderNeedsFootprints) && (w > kAreaLeast || h > kAreaLeast)) {
      tQZDIBPIXEL p{};
      const auto fixed = [](double value) { return static_cast<int32_t>(value * kFixedOne); };
      // The footprint centred on the pixel's centre (u, v): a rectangle
      // anchored there would show the layer half a pixel down and to the right.
      GetIntegratedTexelDirect(&p, pixels_, pixelType_, width_, height_, stride_, fixed(u * width_ - 0.5 * w),
                               fixed(v * height_ - 0.5 * h), fixed(w), fixed(h));
      for (int i = 0; i < 4; ++i) colour[i] = p.c[i];
      return S_OK;
    }
    Bilinear(colour, u, v);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetNext(IQzSurfaceShader* next) override {
    next_ = next;
    return S_OK;
  }
  IQzSurfaceShader* STDMETHODCALLTYPE GetNext() override { return next_; }

  void Clear() {
    if (image_ && pool_) pool_->Release(image_);
    image_ = nullptr;
    pool_ = nullptr;
    pixels_ = nullptr;
    if (support_) support_->Release();
    support_ = nullptr;
    area_ = false;
  }

  void Set(const BYTE* pixels, int32_t stride, int32_t type, int32_t width, int32_t height) {
    pixels_ = pixels;
    stride_ = stride;
    pixelType_ = type;
    width_ = width;
    height_ = height;
    widthLess1_ = width - 1;
    heightLess1_ = height - 1;
  }

  void Keep(CImageBuffer* image, CImageBufferPool* pool) {
    image_ = image;
    pool_ = pool;
  }

  void Support(IUnknown* provider, BOOL area) {
    if (provider) {
      IQzShaderSupportProvider* p = nullptr;
      if (SUCCEEDED(provider->QueryInterface(IID_IQzShaderSupportProvider, reinterpret_cast<void**>(&p))) && p) {
        IUnknown* support = nullptr;
        if (SUCCEEDED(p->GetAreaSampling(&support))) support_ = support;
        p->Release();
      }
    }
    area_ = area && support_ != nullptr;
  }

 protected:
  ~CQzTrackShader() override { Clear(); }

 private:
  void Bilinear(float colour[4], double u, double v) const {
    const bool bytes = QzPixelType_IsBgra32(pixelType_);
    if (!bytes && pixelType_ != QZPIXEL_RGBAFLOAT) {
      colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
      return;
    }
    const float x = static_cast<float>(widthLess1_ * u), y = static_cast<float>(heightLess1_ * v);
    int32_t xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
    if (xi < 0) xi = 0;
    if (yi < 0) yi = 0;
    if (xi > widthLess1_) xi = widthLess1_;
    if (yi > heightLess1_) yi = heightLess1_;
    const float fx = x - xi, fy = y - yi;
    const int32_t xr = xi < widthLess1_ ? xi + 1 : xi;
    const int32_t yb = yi < heightLess1_ ? yi + 1 : yi;
    const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    const BYTE* row0 = pixels_ + static_cast<ptrdiff_t>(yi) * stride_;
    const BYTE* row1 = pixels_ + static_cast<ptrdiff_t>(yb) * stride_;
    if (bytes) {
      const BYTE* a = row0 + 4 * xi;
      const BYTE* b = row0 + 4 * xr;
      const BYTE* c = row1 + 4 * xi;
      const BYTE* d = row1 + 4 * xr;
      // The four texels' channels as floats, weighted and summed in one register.
      const __m128i zero = _mm_setzero_si128();
      auto load = [&](const BYTE* p) {
        int32_t word;
        std::memcpy(&word, p, 4);
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero));
      };
      __m128 sum = _mm_mul_ps(load(a), _mm_set1_ps(w00 * (1.0f / 255.0f)));
      sum = _mm_add_ps(sum, _mm_mul_ps(load(b), _mm_set1_ps(w10 * (1.0f / 255.0f))));
      sum = _mm_add_ps(sum, _mm_mul_ps(load(c), _mm_set1_ps(w01 * (1.0f / 255.0f))));
      sum = _mm_add_ps(sum, _mm_mul_ps(load(d), _mm_set1_ps(w11 * (1.0f / 255.0f))));
      _mm_storeu_ps(colour, sum);
    } else {
      const float* a = reinterpret_cast<const float*>(row0) + 4 * xi;
      const float* b = reinterpret_cast<const float*>(row0) + 4 * xr;
      const float* c = reinterpret_cast<const float*>(row1) + 4 * xi;
      const float* d = reinterpret_cast<const float*>(row1) + 4 * xr;
      for (int i = 0; i < 4; ++i) colour[i] = w00 * a[i] + w10 * b[i] + w01 * c[i] + w11 * d[i];
    }
  }

  IQzSurfaceShader* next_ = nullptr;
  const BYTE* pixels_ = nullptr;
  int32_t stride_ = 0;
  int32_t pixelType_ = 0;
  int32_t width_ = 0, height_ = 0;
  int32_t widthLess1_ = 0, heightLess1_ = 0;
  CImageBuffer* image_ = nullptr;
  CImageBufferPool* pool_ = nullptr;
  bool area_ = false;
  IUnknown* support_ = nullptr;
};

}  // namespace

HRESULT TrackShader_Create(IQzSurfaceShader** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CQzTrackShader();
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT TrackShader_SetImage(IQzSurfaceShader* shader, CImageBuffer* image, CImageBufferPool* pool,
                             IUnknown* provider, BOOL area) {
  if (!shader) return E_POINTER;
  auto* s = static_cast<CQzTrackShader*>(shader);
  s->Clear();
  if (image) {
    const BYTE* pixels = image->GetData(1);
    if (pixels) {
      s->Set(pixels, image->GetStride(1), image->GetPixelType(), image->GetWidth(), image->GetHeight());
      s->Keep(image, pool);
    } else if (pool) {
      pool->Release(image);
    }
  }
  s->Support(provider, area);
  return S_OK;
}

HRESULT TrackShader_SetPixels(IQzSurfaceShader* shader, const void* pixels, int32_t stride, int32_t pixelType,
                              int32_t width, int32_t height, IUnknown* provider, BOOL area) {
  if (!shader) return E_POINTER;
  auto* s = static_cast<CQzTrackShader*>(shader);
  s->Clear();
  if (pixels) s->Set(static_cast<const BYTE*>(pixels), stride, pixelType, width, height);
  s->Support(provider, area);
  return S_OK;
}
