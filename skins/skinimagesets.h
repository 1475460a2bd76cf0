// Image sets (a horizontal strip of equally wide items: glyphs, button states,
// animation frames) and the animations that step through a set's items, with
// the image painter both share: a picture's part drawn into a rectangle at an
// opacity, through a clip, with its per-pixel alpha.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/dib/qzdib.h"
#include "skins/imagerefs.h"
#include "skins/skinelement.h"

// Optional parameters of an image, image-set, animation or bitmap-style
// paint (null: opacity 1, no clip); flags bit 0 asks for smooth scaling.
struct WSKYN_IMAGE_PAINT_PARAMS {
  float opacity;  // 0..1
  int32_t hasClip;
  RECT clip;
  DWORD flags;
};

// What GetAnimationInfo reports: the frames, the time they take (100 ns
// units), one frame's size and the frames per second.
struct WSKYN_ANIMATION_INFO {
  int32_t frameCount;
  int32_t reserved;
  int64_t duration;
  int32_t frameWidth;
  int32_t frameHeight;
  double frameRate;
};
static_assert(sizeof(WSKYN_ANIMATION_INFO) == 32, "the animation info record is 32 bytes");

// A skin's image set: its file and sub-rectangle (with the effect), the item
// width in pixels and whether scaled items are resampled smoothly.
struct WSKYN_IMAGESET_DEF {
  WSKYN_IMAGE_REF_DEF image;
  int32_t itemWidth;
  int32_t bicubic;
};

// Flags bit 0 of the paint parameters: a scaled picture is resampled smoothly
// (the skin's "BICUBIC").
constexpr DWORD WSKYN_IMAGE_PAINT_SMOOTH = 0x1;

// Draws the source rectangle of the (premultiplied 32-bit) picture into rect:
// alpha byte trunc(opacity x 255 + 0.5), nothing at 0; the clip of the
// parameters limits it; with WSKYN_IMAGE_PAINT_SMOOTH a scaled picture is
// first resampled smoothly to the rectangle's size. QZSKYN_E_BADIMAGE
// without a picture.
HRESULT WSkyn_PaintDibWithParams(HDC dc, const CQzDib* picture, const RECT& source, const RECT& rect,
                                 const WSKYN_IMAGE_PAINT_PARAMS* params);

class CQzWSkynElementImageSet : public CQzWSkynElement {
 public:
  // A skin's strip: items itemWidth wide across the reference's sub-rectangle
  // (the reference may be empty: an element without a picture).
  CQzWSkynElementImageSet(CQzWSkynImageRef* image, int32_t itemWidth, bool smooth,
                          int32_t kind = WSKYN_KIND_IMAGESET);
  // A strip of the element's own picture (it owns it), cells frameWidth wide.
  CQzWSkynElementImageSet(QZDIB* image, int32_t frameWidth, int32_t kind = WSKYN_KIND_IMAGESET);
  ~CQzWSkynElementImageSet() override;
  CQzWSkynElementImageSet(const CQzWSkynElementImageSet&) = delete;
  CQzWSkynElementImageSet& operator=(const CQzWSkynElementImageSet&) = delete;

  CQzWSkynImageRef* ImageRef() const { return ref_.Get(); }
  bool HasPicture() const;
  int32_t ItemWidth() const { return itemWidth_; }
  bool IsSmooth() const { return smooth_; }
  // Item n (0-based) of the strip: the source x from left + n x w, w = min(item width, strip width).
  HRESULT PaintItem(HDC dc, int item, const RECT& rect, const WSKYN_IMAGE_PAINT_PARAMS* params) const;
  // The whole strip into rect.
  HRESULT PaintStrip(HDC dc, const RECT& rect, const WSKYN_IMAGE_PAINT_PARAMS* params) const;
  // (min(item width, strip width), strip height).
  void GetItemSize(SIZE* out) const;
  // {item width, item height, count = ceil(strip width / item width)}; count 0 for width 0.
  void GetStripInfo(int32_t out[3]) const;
  virtual HRESULT DrawFrame(const CQzWSkynPaintContext& context, int frame, const RECT* rect,
                            const WSKYN_DRAW_OPTIONS* options);
  int FrameCount() const;

 private:
  // The picture and the strip's area of it.
  const CQzDib* Strip(RECT* area) const;
  CQzPtr<CQzWSkynImageRef> ref_;
  QZDIB* image_ = nullptr;
  int32_t itemWidth_;
  bool smooth_ = false;
};

// Shows item first + trunc(time x rate) mod count of its strip; a count of 0
// or less steps through every item.
class CQzWSkynElementImageSetAnimation : public CQzWSkynElementImageSet {
 public:
  CQzWSkynElementImageSetAnimation(CQzWSkynImageRef* image, int32_t itemWidth, bool smooth, double frameRate)
      : CQzWSkynElementImageSet(image, itemWidth, smooth, WSKYN_KIND_ANIMATION),
        frameRate_(frameRate), firstFrame_(0), frameCount_(-1) {}
  CQzWSkynElementImageSetAnimation(QZDIB* image, int32_t frameWidth, double frameRate, int firstFrame, int frameCount)
      : CQzWSkynElementImageSet(image, frameWidth, WSKYN_KIND_ANIMATION),
        frameRate_(frameRate), firstFrame_(firstFrame), frameCount_(frameCount) {}
  int FrameAt(int64_t time100ns) const;
  double FrameRate() const { return frameRate_; }
  // The frames (count), their time at the rate, a frame's size, the rate.
  void GetInfo(WSKYN_ANIMATION_INFO* out) const;
  HRESULT Paint(const CQzWSkynPaintContext& context, int64_t time100ns, const RECT* rect);
  HRESULT PaintFrame(HDC dc, int64_t time100ns, const RECT& rect, const WSKYN_IMAGE_PAINT_PARAMS* params) const;

 private:
  int Frames() const;
  double frameRate_;
  int firstFrame_;
  int frameCount_;
};
