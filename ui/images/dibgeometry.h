// Geometry pixel routines on 32-bit BGRA images: radial blur around an
// ellipse, a soft rectangular drop shadow, zoomed drawing, the bounding box of
// visible pixels and the fitting of one frame into another. Rectangles are
// top-down unless said otherwise; pixel types 28 and 29 only.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "ui/images/dibblend.h"

// Progress of a long pixel routine; CheckCancel fails when the user cancelled.
class IQzPixelProgress : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE SetRange(LONG low, LONG high) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPosition(LONG position) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetText(const wchar_t* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE Step() = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckCancel() = 0;
};

HRESULT QzDibRadialBlur(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect, int dstStride,
                        const BITMAPINFOHEADER* srcHeader, const void* srcPixels, const RECT* srcRect, int srcStride,
                        const RECT* ellipse, double strength, IQzPixelProgress* progress);
HRESULT QzDibRectShadowFast(const BITMAPINFOHEADER* header, void* pixels, const RECT* rect, int stride, int size,
                            const tQZDIBPIXEL* colour, BOOL additive);
HRESULT QzDibDrawZoomed(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride, int dstX, int dstY,
                        const RECT* view, int zoomWidth, int zoomHeight, const BITMAPINFOHEADER* srcHeader,
                        const void* srcPixels, int srcStride, BOOL nearest);
// rect and result count rows in memory order.
HRESULT QzDibGetDataRect(RECT* result, const BITMAPINFOHEADER* header, const void* pixels, const RECT* rect,
                         int stride, int channel, int threshold);

// How a source frame is fitted into a destination frame.
struct tQZDIBCSRPROPS {
  int32_t mode;  // 1 fit ... 11 fit without enlarging
  float horizontalAlign;
  float verticalAlign;
};
enum : int32_t {
  QZFIT_FIT = 1, QZFIT_FILL = 2, QZFIT_CENTRE = 3, QZFIT_CROP = 4, QZFIT_CROP_WIDTH = 5, QZFIT_CROP_HEIGHT = 6,
  QZFIT_STRETCH = 7, QZFIT_CENTRE_OR_FIT = 8, QZFIT_CROP_TALLER = 9, QZFIT_SCALE = 10, QZFIT_SCALE_DOWN = 11,
};
void ScalingProps_Init(tQZDIBCSRPROPS* props, int32_t mode);
HRESULT QzDibCalculateScalingRectangles(RECT* dstRect, double dstPixelAspect, RECT* srcRect, double srcPixelAspect,
                                        const tQZDIBCSRPROPS* props);

// The bilinear zoom's row kernel in its portable and SSE2 forms, exposed so
// that both can be checked against each other: samples `count` output pixels
// between two source rows at 32.32 x positions x0 + i·step, with the row
// fraction fy (14 bits).
void ZoomRow_Bilinear_Portable(BYTE* out, const BYTE* row0, const BYTE* row1, int srcWidth, uint64_t x0, uint64_t step,
                               int count, int fy);
void ZoomRow_Bilinear_Sse2(BYTE* out, const BYTE* row0, const BYTE* row1, int srcWidth, uint64_t x0, uint64_t step,
                           int count, int fy);
bool DibZoom_UseSimd(bool use);

// The radial blur's sample loop in its portable and SSE2 forms (the same
// result to the bit): adds to sum (blue, green, red, alpha) `count` bilinear
// samples of the width × height window at 14-bit positions (px − k·stepX,
// py − k·stepY) for k = count down to 1, fetched as QzGetSubPixel32Safe does.
void RadialBlur_AddSamples_Portable(uint32_t sum[4], const BYTE* rows, int width, int height, int stride, int px,
                                    int py, int stepX, int stepY, int count);
void RadialBlur_AddSamples_Sse2(uint32_t sum[4], const BYTE* rows, int width, int height, int stride, int px, int py,
                                int stepX, int stepY, int count);
// Chooses the form QzDibRadialBlur uses; returns the previous choice.
bool DibRadialBlur_UseSimd(bool use);
