/*
 * Computes grey ramps for the keyframe curve types and paints slices of them. Build fills the ten
 * images of a set from kRules, which pairs one of four level tables with a direction; Draw picks
 * an image by curve type and direction through kCurveImages and stretches the wanted part. One
 * program-wide set is reached by other code through the SetPictures adapter, which is installed
 * only after a successful build and taken out before the images are freed.
 */
#include "effectsui/videofx/keyframecurves.h"

#include <cmath>
#include <cstring>

#include "kernel/dib/qzpixeltype.h"
#include "timeline/edit/keyframestrip/keyframecurvepaint.h"

namespace {

constexpr int kLevels = 256;
constexpr double kSpan = 189.0;
constexpr int kDarkest = 51;
constexpr double kPower = 3.4;

// The four grey tables: linear, slow (x^3.4), fast (1 - (1 - x)^3.4), smooth.
int Table(int table, int i) {
  const double x = (i + 0.5) / kLevels;
  double f = x;
  switch (table) {
    case 1: f = std::pow(x, kPower); break;
    case 2: f = 1.0 - std::pow(1.0 - x, kPower); break;
    case 3: f = 3 * x * x - 2 * x * x * x; break;
    default: break;
  }
  return static_cast<int>(std::floor(kSpan * f + 0.5)) + kDarkest;
}

struct ImageRule {
  int table;
  int kind;  // 0 flat dark, 1 flat bright, 2 rising, 3 falling
};
// The falling slow image reads the fast table backwards, and the falling fast image the slow one.
// That makes a falling curve the rising one turned upside down, not mirrored in time: at k = 128
// slow shows 69 rising and 222 falling, which add up to 51 + 240.
constexpr ImageRule kRules[kCurveSwatchImages] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 2},
                                                  {2, 3}, {2, 2}, {1, 3}, {3, 2}, {3, 3}};

int Entry(const ImageRule& rule, int k) {
  switch (rule.kind) {
    case 0: return Table(rule.table, 0);
    case 1: return Table(rule.table, kLevels - 1);
    case 2: return Table(rule.table, k);
    default: return Table(rule.table, kLevels - 1 - k);
  }
}

// Rising and falling images of each curve type.
constexpr int kCurveImages[5][2] = {{2, 3}, {0, 1}, {4, 5}, {6, 7}, {8, 9}};

KeyframeCurveSet g_program;

class SetPictures final : public IKeyframeCurvePictures {
 public:
  // The set is borrowed and must outlive this object.
  explicit SetPictures(KeyframeCurveSet* set) : set_(set) {}
  void Draw(HDC dc, const RECT& rect, double from, double to, int curve, int set) override {
    KeyframeCurves_Draw(set_, dc, rect, from, to, curve, set != 0 ? TRUE : FALSE);
  }
  KeyframeCurveSet* set_;
};
SetPictures g_programPictures(&g_program);

}  // namespace

HRESULT KeyframeCurves_Build(KeyframeCurveSet* set) {
  if (!set) return E_POINTER;
  // Rebuilding is allowed, but the pointers must be null or valid images on entry, because they
  // are freed first.
  KeyframeCurves_Free(set);
  for (int i = 0; i < kCurveSwatchImages; ++i) {
    const HRESULT hr = QzDibAlloc(QZPIXEL_BGRA32, kCurveSwatchWidth, kCurveSwatchHeight, nullptr, 0, &set->images[i]);
    if (FAILED(hr) || !set->images[i]) {
      set->images[i] = nullptr;
      KeyframeCurves_Free(set);
      return FAILED(hr) ? hr : E_OUTOFMEMORY;
    }
    BYTE* pixels = QzDib_PackedBits(set->images[i]);
    const int stride = QzDib_DefaultStride(set->images[i], 0);
    for (int y = 0; y < kCurveSwatchHeight; ++y)
      for (int k = 0; k < kCurveSwatchWidth; ++k)
        memset(pixels + static_cast<size_t>(y) * stride + k * 4, Entry(kRules[i], k), 4);
  }
  return S_OK;
}

void KeyframeCurves_Free(KeyframeCurveSet* set) {
  if (!set) return;
  for (BITMAPINFOHEADER*& image : set->images) {
    if (image) QzDibFree(image, 0);
    image = nullptr;
  }
}

int KeyframeCurves_Level(const KeyframeCurveSet* set, int image, int k) {
  // -1 cannot be mistaken for a level, as the darkest is 51.
  if (!set || image < 0 || image >= kCurveSwatchImages || !set->images[image] || k < 0 || k >= kCurveSwatchWidth) return -1;
  return QzDib_PackedBits(set->images[image])[k * 4];
}

void KeyframeCurves_Draw(const KeyframeCurveSet* set, HDC dc, const RECT& rect, double from, double to, int curve,
                         BOOL falling) {
  if (!set || !dc || curve < 0 || curve > kRampSmooth) return;
  const BITMAPINFOHEADER* image = set->images[kCurveImages[curve][falling ? 1 : 0]];
  if (!image) return;
  const int w = kCurveSwatchWidth;
  // From 0.25 to 0.5 takes the columns 64 up to 128.
  int x0 = static_cast<int>(w * from);
  int x1 = static_cast<int>(w * to);
  // A very short part still needs one source column: 0.5 to 0.5 becomes 128 to 129, while 1.0 to
  // 1.0 has no room on the right and becomes 255 to 256.
  if (x1 - x0 < 1) {
    if (x1 + 1 <= w) ++x1;
    else --x0;
  }
  // Shrinking drops columns instead of combining their bits, which would spoil the greys. The mode
  // stays set on the caller's device context.
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, x0, 0, x1 - x0,
                kCurveSwatchHeight, QzDib_PackedBits(image), reinterpret_cast<const BITMAPINFO*>(image), DIB_RGB_COLORS,
                SRCCOPY);
}

KeyframeCurveSet* KeyframeCurves_Program() { return &g_program; }

HRESULT KeyframeCurves_InstallProgram() {
  const HRESULT hr = KeyframeCurves_Build(&g_program);
  if (FAILED(hr)) return hr;
  KeyframeCurvePictures_Install(&g_programPictures);
  return S_OK;
}

void KeyframeCurves_UninstallProgram() {
  // Leaves pictures alone that someone else has installed since.
  if (KeyframeCurvePictures_Installed() == &g_programPictures) KeyframeCurvePictures_Install(nullptr);
  KeyframeCurves_Free(&g_program);
}
