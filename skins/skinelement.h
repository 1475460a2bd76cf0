// What every skin element shares: its kind, the refresh flags that make its
// cached state stale, the paint context a painting element receives and the
// optional parameter records of fill and text painting.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/dib/qzdib.h"
#include "skins/paint/paintflags.h"

class CQzWSkynManager;

enum WSKYN_ELEMENT_KIND : int32_t {
  WSKYN_KIND_FILL = 0,
  WSKYN_KIND_TEXT = 1,
  WSKYN_KIND_IMAGE = 2,
  WSKYN_KIND_IMAGESET = 3,
  WSKYN_KIND_COLOR = 4,
  WSKYN_KIND_FONT = 5,
  WSKYN_KIND_CONTROL = 6,
  WSKYN_KIND_METRIC = 7,
  WSKYN_KIND_ANIMATION = 8,
  WSKYN_KIND_BITMAPSTYLE = 9,
};

// What a refresh was caused by; elements drop what the change made stale.
enum : DWORD {
  WSKYN_REFRESH_SYSCOLORS = 0x01,
  WSKYN_REFRESH_SETTINGS = 0x02,
  WSKYN_REFRESH_DISPLAY = 0x04,
  WSKYN_REFRESH_METRICS = 0x10,
  WSKYN_REFRESH_FONTS = 0x20,
  WSKYN_REFRESH_ALL = 0xFFFFFFFF,
};

struct WSKYN_DRAW_OPTIONS {
  float opacity;  // 0..1
  DWORD flags;
};

struct CQzWSkynPaintContext {
  CQzWSkynManager* manager;
  HWND window;
  HDC dc;
  QZDIB* target;
};

class CQzWSkynElement {
 public:
  explicit CQzWSkynElement(int32_t kind) : kind_(kind) {}
  virtual ~CQzWSkynElement() = default;
  int32_t Kind() const { return kind_; }
  // Called when the element is registered, with the resource module.
  virtual HRESULT OnRegister(HINSTANCE) { return S_OK; }
  // Drops what the refresh flags make stale.
  virtual void Invalidate(DWORD) {}

 private:
  int32_t kind_;
};

// Optional parameters of a fill or control paint (null: opacity 1, no clip).
struct WSKYN_FILL_PAINT_PARAMS {
  float opacity;  // 0..1
  int32_t hasClip;
  RECT clip;
  DWORD flags;     // bit 0: draw an image through its per-pixel alpha
  POINT origin;    // pattern and image origin
  float scaleX, scaleY;
};

// Optional parameters of a text paint (null: opacity 1, no clip, the element's font).
struct WSKYN_TEXT_PAINT_PARAMS {
  float opacity;
  int32_t hasClip;
  RECT clip;
  HFONT fontOverride;
};

// The fill's alpha byte for a parameter record: trunc(opacity * 255 + 0.5).
inline int WSkyn_OpacityByte(const WSKYN_FILL_PAINT_PARAMS* params) {
  const float opacity = params ? params->opacity : 1.0f;
  if (opacity <= 0) return 0;
  if (opacity >= 1) return 255;
  return static_cast<int>(opacity * 255.0f + 0.5f);
}
