// Colour analysis and correction of 32-bit images: automatic levels for the
// whole picture and per channel, levels curves with tint, opacity and a
// quarter-turn orientation while converting from any source pixel type, and
// hue, saturation and lightness changes.
#pragma once

#include <windows.h>

#include <cstdint>

struct tQZDIBADJUST {
  int8_t m00, m01, m10, m11;  // orientation, each -1, 0 or 1
  // Overall, red, green, blue.
  double brightness[4];
  double contrast[4];
  double midtone[4];
  float tintBlue, tintGreen, tintRed, tintAmount;
  double opacity;
  uint32_t flags;  // QZADJUST_*
};
enum : uint32_t { QZADJUST_GREY = 0x1, QZADJUST_INVERT = 0x2 };

void DibAdjust_Init(tQZDIBADJUST* adjust);
bool DibAdjust_NeedsCurves(const tQZDIBADJUST& adjust);
bool DibAdjust_IsIdentityOrientation(const tQZDIBADJUST& adjust);
bool DibAdjust_IsTransposed(const tQZDIBADJUST& adjust);
bool DibAdjust_HasTint(const tQZDIBADJUST& adjust);
bool DibAdjust_HasOpacity(const tQZDIBADJUST& adjust);

// An adjustment of hue (added shift), saturation and lightness (factors), or a colour.
struct tQZHSL {
  double hue, saturation, lightness;
};

HRESULT QzDibAutoLevels(const BITMAPINFOHEADER* header, const void* pixels, const RECT* rect, int stride,
                        float* brightness, float* contrast, float* midtone);
// Outputs 1, 2, 4, 5, 7, 8, 10, 11 receive overall, red, green and blue
// brightness and contrast; 3, 6, 9 and 12 are neither checked nor written.
HRESULT QzDibAutoLevelChannels(const BITMAPINFOHEADER* header, const void* pixels, const RECT* rect, int stride,
                               float* overallBrightness, float* overallContrast, float* unused3, float* redBrightness,
                               float* redContrast, float* unused6, float* greenBrightness, float* greenContrast,
                               float* unused9, float* blueBrightness, float* blueContrast, float* unused12);
HRESULT QzDibAdjust(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect, int dstStride,
                    const BITMAPINFOHEADER* srcHeader, const void* srcPixels, const RECT* srcRect, int srcStride,
                    const tQZDIBADJUST* adjust);
HRESULT QzDibHSLAdjust(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect, int dstStride,
                       const BITMAPINFOHEADER* srcHeader, const void* srcPixels, const RECT* srcRect, int srcStride,
                       const tQZHSL* hsl);

void LevelsCurve_Build(BYTE curve[256], double brightness, double contrast, double midtone, bool invert);
void TintTables_Build(BYTE red[256], BYTE green[256], BYTE blue[256], float tintBlue, float tintGreen, float tintRed);
void Hsl_Apply(tQZHSL* colour, const tQZHSL& adjustment);
