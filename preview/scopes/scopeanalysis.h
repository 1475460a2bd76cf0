// What the video scopes compute from a frame: the vectorscope, the luminance
// and composite waveforms, the RGB parade and the histogram, each marked into
// its plot rectangle of the shared scope image. Byte 3 of every plotted pixel
// is its level, the accumulated intensity 0..220; the colour bytes follow from
// it. The graticule overlay keeps a scope's graticule as runs and adds it back
// over the plotted data after each frame.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// The scope palette (COLORREF, red in the low byte).
constexpr COLORREF kScopeBackground = 0x000000;
constexpr COLORREF kScopeMinorLine = 0x004B6E;
constexpr COLORREF kScopeMediumLine = 0x0070A5;
constexpr COLORREF kScopeText = 0x0098DC;
constexpr COLORREF kScopeTarget = 0x0FB05B;
constexpr COLORREF kScopeCursor = 0x00FFFF;
constexpr COLORREF kScopeReadoutBox = 0x000000;

// Scope modes, by their menu command ids.
constexpr int32_t kScopeModeVectorNormal = 350;
constexpr int32_t kScopeModeVectorZoomed = 351;
constexpr int32_t kScopeModeWaveLuma = 353;
constexpr int32_t kScopeModeWaveComposite = 354;
constexpr int32_t kScopeModeHistRed = 356;
constexpr int32_t kScopeModeHistGreen = 357;
constexpr int32_t kScopeModeHistBlue = 358;
constexpr int32_t kScopeModeHistLuma = 359;
constexpr int32_t kScopeModeHistAll = 360;
constexpr int32_t kScopeModeHistAlpha = 364;

// The highest level any mark reaches.
constexpr int32_t kScopeLevelMax = 220;

// Black level and range of the measured picture.
struct ScopeSettings {
  double setup = 0.0;        // IRE of black: 0 or 7.5
  double blackCode = 16.0;   // code value of black: 0 or 16
  double codeRange = 219.0;  // code values from black to white: 255 or 219
};
ScopeSettings ScopeSettings_Studio(bool studio, bool setup75);

// A 32-bit BGRA image addressed from its top row (stride negative for a bottom-up DIB).
struct ScopeImage {
  uint8_t* top = nullptr;
  int32_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* Pixel(int32_t x, int32_t y) const { return top + static_cast<intptr_t>(y) * stride + x * 4; }
};

// Inclusive pixel rectangle.
struct ScopeRect {
  int32_t left = 0, top = 0, right = -1, bottom = -1;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

// One frame to measure: BGRA rows in memory order.
struct ScopeFrame {
  const uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
};

// Histogram counts: luminance, red, green, blue, alpha.
enum ScopeChannel { kScopeLuma = 0, kScopeRed, kScopeGreen, kScopeBlue, kScopeAlpha, kScopeChannels };
struct ScopeHistogram {
  uint32_t counts[kScopeChannels][256];
};

// The graticule of one panel as runs of equal pixels, to add back over the plot.
struct GraticuleOverlay {
  struct Run {
    uint32_t count;
    uint32_t value;  // the pixel with byte 3 zero
  };
  std::vector<Run> runs;
  ScopeRect rect;
};

// Level steps: by a half, a quarter and the composite waveform's slower sequence.
inline int32_t ScopeLevel_StepHalf(int32_t v) { return v + ((kScopeLevelMax - v) >> 1); }
inline int32_t ScopeLevel_StepQuarter(int32_t v) { return v + ((kScopeLevelMax - v) >> 2); }
inline int32_t ScopeLevel_StepComposite(int32_t v) { return v == 0 ? 24 : v + ((kScopeLevelMax - v) >> 4); }

// Rounds to the nearest integer, exact halves up.
int32_t Scope_Round(double v);

// Luma of one pixel in code values, rounded (the histogram's bin).
inline int32_t Scope_LumaBin(int32_t r, int32_t g, int32_t b) { return (299 * r + 587 * g + 114 * b + 500) / 1000; }

// The plots. Each marks `plot` of `image` from `frame`; the caller has cleared
// the plot rectangle and the row below it.
void Scope_PlotVectorscope(const ScopeImage& image, const ScopeRect& plot, const ScopeSettings& settings,
                           int32_t mode, const ScopeFrame& frame);
void Scope_PlotWaveform(const ScopeImage& image, const ScopeRect& plot, const ScopeSettings& settings, int32_t mode,
                        const ScopeFrame& frame);
void Scope_PlotParade(const ScopeImage& image, const ScopeRect& plot, const ScopeFrame& frame);

// Counts every pixel of the frame into the arrays the mode uses (cleared first).
void Scope_CountHistogram(ScopeHistogram* histogram, int32_t mode, const ScopeFrame& frame);
// Draws the bars of the counted histogram (strips of the mode).
void Scope_DrawHistogram(const ScopeImage& image, const ScopeRect& plot, int32_t mode,
                         const ScopeHistogram& histogram, int64_t pixelCount);
// Mean and standard deviation of one array over `pixelCount` pixels.
void Scope_HistogramStats(const uint32_t counts[256], int64_t pixelCount, double* mean, double* deviation);
// The array a single-histogram mode shows (kScopeLuma for the combined mode).
ScopeChannel Scope_HistogramChannel(int32_t mode);

// Graticule overlay: capture the rectangle as it stands (clearing the level
// byte of every captured pixel); apply adds it over plotted data.
HRESULT GraticuleOverlay_Capture(GraticuleOverlay* overlay, const ScopeImage& image, const ScopeRect& rect);
void GraticuleOverlay_Apply(const GraticuleOverlay& overlay, const ScopeImage& image);
