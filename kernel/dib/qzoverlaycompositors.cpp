/*
 * Defines the blend formulas and the constant table that ties each to an id and a menu name, then
 * feeds that table to the overlay service. The formulas take b from the picture beneath and s from
 * the layer, both from 0 to 1. Dodge and burn test the layer's end value first, which keeps their
 * divisor from being zero.
 */
#include "kernel/dib/qzoverlaycompositors.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Both branches of overlay and hard light meet here: at b = 0.5 overlay gives s either way, so
// there is no jump.
constexpr double kOverlayHalf = 0.5;

// Multiplies the inverses, so the result is never darker than either input: 0.5 on 0.5 gives 0.75.
double BlendScreen(double b, double s) { return 1.0 - (1.0 - b) * (1.0 - s); }
// Multiplies the darker halves and screens the lighter ones, by the picture beneath.
double BlendOverlay(double b, double s) { return b < kOverlayHalf ? 2.0 * b * s : 1.0 - 2.0 * (1.0 - b) * (1.0 - s); }
// The same, by the layer.
double BlendHardLight(double b, double s) { return s < kOverlayHalf ? 2.0 * b * s : 1.0 - 2.0 * (1.0 - b) * (1.0 - s); }
double BlendDarken(double b, double s) { return std::min(b, s); }
double BlendLighten(double b, double s) { return std::max(b, s); }
// A black layer changes nothing and a white one inverts the picture.
double BlendDifference(double b, double s) { return std::fabs(b - s); }
// Like difference at the ends, but softer between: b = 0.5 stays 0.5 under any layer.
double BlendExclusion(double b, double s) { return b + s - 2.0 * b * s; }
// Brightens the picture beneath by the layer: white stays white.
double BlendColorDodge(double b, double s) { return s >= 1.0 ? 1.0 : std::min(1.0, b / (1.0 - s)); }
// Darkens the picture beneath by the layer: black stays black.
double BlendColorBurn(double b, double s) { return s <= 0.0 ? 0.0 : std::max(0.0, 1.0 - (1.0 - b) / s); }

// The order here is the menu's and the registration order. Tracks refer to the ids, so changing
// one cuts them off from their compositor.
constexpr QzOverlayCompositor kCompositors[] = {
    {{0x0b00fd0f, 0x64c3, 0x47f3, {0xa9, 0x80, 0x6d, 0x66, 0x12, 0x9d, 0x23, 0x38}}, L"Screen", &BlendScreen},
    {{0xb0ee78b7, 0x91a8, 0x4d36, {0x8a, 0x20, 0xed, 0xb3, 0x2e, 0xfa, 0x5e, 0x94}}, L"Overlay", &BlendOverlay},
    {{0xd7902ebd, 0xd355, 0x46ef, {0xb8, 0xde, 0x74, 0x25, 0xd8, 0x0d, 0x4a, 0xb1}}, L"Hard Light", &BlendHardLight},
    {{0xb9e61d45, 0x4cea, 0x46e3, {0x9c, 0xe0, 0x09, 0x6a, 0x68, 0xa9, 0x60, 0x17}}, L"Darken", &BlendDarken},
    {{0x99939d4b, 0x1eb2, 0x41a7, {0x8f, 0x9f, 0x2d, 0xc0, 0x76, 0x25, 0xcf, 0xa1}}, L"Lighten", &BlendLighten},
    {{0x8a8d02b2, 0xd15d, 0x44cb, {0xb2, 0x1c, 0x9a, 0x02, 0x6c, 0x55, 0x72, 0xa9}}, L"Difference", &BlendDifference},
    {{0x01b5d6d0, 0x427e, 0x44fc, {0xb5, 0xbe, 0x3b, 0x5a, 0x2e, 0xdf, 0x4a, 0x2e}}, L"Exclusion", &BlendExclusion},
    {{0xcc56ef00, 0x67bf, 0x419c, {0x99, 0xc7, 0xf4, 0x0f, 0x4b, 0x97, 0xdf, 0x6d}}, L"Color Dodge", &BlendColorDodge},
    {{0x68f8a2be, 0x6833, 0x4b2c, {0xad, 0xd6, 0x83, 0xb1, 0xd8, 0x75, 0x90, 0xe6}}, L"Color Burn", &BlendColorBurn},
};

}  // namespace

const QzOverlayCompositor* QzOverlayCompositors_Table(int* count) {
  if (count) *count = static_cast<int>(std::size(kCompositors));
  return kCompositors;
}

// Repeating the call is harmless, since S_FALSE for a known id does not count as failure. After a
// failure the earlier entries stay registered.
HRESULT QzOverlayCompositors_Register() {
  for (const QzOverlayCompositor& c : kCompositors) {
    const HRESULT hr = QzOverlay_RegisterBlend(c.id, c.name, c.blend);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
