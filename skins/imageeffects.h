// The effects a skin gives its pictures ("IMAGE-FX"): "Hot" lightens,
// "Disabled" greys and fades towards light grey, "ShiftHue" turns every
// hue by the effect's hue and scales saturation and lightness, "SetHue"
// gives every pixel the colour's hue (turned by the effect's hue, with the
// same scales) and "Colorize" the colour's hue and saturation, keeping each
// pixel's lightness. Pixels are 32-bit premultiplied; alpha is kept.
#pragma once

#include <windows.h>

#include <cstdint>

#include "skins/imagerefs.h"

enum WSKYN_IMAGE_FX_PRESET : int32_t {
  WSKYN_FX_NONE = 0,
  WSKYN_FX_HOT = 1,
  WSKYN_FX_DISABLED = 2,
  WSKYN_FX_SHIFTHUE = 3,
  WSKYN_FX_SETHUE = 4,
  WSKYN_FX_COLORIZE = 5,
};

// The premultiplied BGRA pixel (alpha high) the effect makes of one.
uint32_t WSkyn_ImageFxPixel(const WSKYN_IMAGE_FX& fx, uint32_t pixel);
// Every pixel of a 32-bit image in place; E_INVALIDARG for another image.
HRESULT WSkyn_ApplyImageFx(const WSKYN_IMAGE_FX& fx, CQzDib* image);
