/*
 * Turns colour descriptors into BGRA words. The maker functions fill neutral descriptors,
 * WSkyn_ResolveColour fetches the source colour and applies its adjustments, and
 * WSkyn_EvaluateColourPair resolves both halves of a pair, blends them and stores the result in
 * the pair. The code here only fills that cache, so the pair's owner must clear the cached flag
 * before a changed colour is seen.
 */
#include "skins/skincolourpair.h"

#include <cmath>

#include "kernel/dib/qzdibops.h"
#include "skins/wskynmanager.h"
#include "ui/skinlook.h"

namespace {

double SkinColourPairClamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

}  // namespace

WSKYN_COLOR_DESC WSkyn_LiteralColour(uint32_t bgra) {
  WSKYN_COLOR_DESC d{};
  d.kind = WSKYN_COLOR_LITERAL;
  d.value = bgra;
  // Factors of 1 leave a colour alone; left at zero, the alpha factor would make every colour
  // transparent.
  d.saturationFactor = d.lightnessFactor = d.alphaFactor = 1.0f;
  return d;
}

WSKYN_COLOR_DESC WSkyn_SystemColour(int index) {
  WSKYN_COLOR_DESC d = WSkyn_LiteralColour(0);
  d.kind = WSKYN_COLOR_SYSTEM;
  d.value = static_cast<uint32_t>(index);
  return d;
}

WSKYN_COLOR_DESC WSkyn_LookColour(int index) {
  WSKYN_COLOR_DESC d = WSkyn_LiteralColour(0);
  d.kind = WSKYN_COLOR_LOOK;
  d.value = static_cast<uint32_t>(index);
  return d;
}

WSKYN_COLOR_DESC WSkyn_ElementColour(int32_t id) {
  WSKYN_COLOR_DESC d = WSkyn_LiteralColour(0);
  d.kind = WSKYN_COLOR_ELEMENT;
  d.value = static_cast<uint32_t>(id);
  return d;
}

WSKYN_COLOR_PAIR WSkyn_ColourPair(const WSKYN_COLOR_DESC& colour) {
  WSKYN_COLOR_PAIR pair{};
  pair.first = colour;
  pair.second = colour;
  pair.weight = 1.0f;
  return pair;
}

uint32_t WSkyn_ResolveColour(const WSKYN_COLOR_DESC& colour, CQzWSkynManager* manager) {
  uint32_t c = 0;
  switch (colour.kind) {
    case WSKYN_COLOR_SYSTEM:
    case WSKYN_COLOR_LOOK: {
      const int index = static_cast<int>(colour.value);
      const COLORREF s = colour.kind == WSKYN_COLOR_LOOK ? Skin_GetColor(index) : GetSysColor(index);
      // A COLORREF has red in its low byte and no alpha, so red and blue change places and alpha
      // is set opaque: 0x000000FF becomes 0xFFFF0000.
      c = 0xFF000000u | (static_cast<uint32_t>(GetRValue(s)) << 16) | (static_cast<uint32_t>(GetGValue(s)) << 8) |
          GetBValue(s);
      break;
    }
    case WSKYN_COLOR_LITERAL: c = colour.value; break;
    case WSKYN_COLOR_ELEMENT:
      // Without a manager the colour stays 0 but still passes through the adjustments below.
      if (manager) {
        const WSKYN_COLORVALUE v = manager->GetColorValue(static_cast<int32_t>(colour.value));
        c = (static_cast<uint32_t>(v.alpha) << 24) | (static_cast<uint32_t>(v.red) << 16) |
            (static_cast<uint32_t>(v.green) << 8) | v.blue;
      }
      break;
    default: return 0;
  }
  if (colour.alphaFactor != 1.0f) {
    // Rounds to nearest, so 255 at a factor of 0.5 gives 128. Only the low 8 bits are kept, which
    // suits factors from 0 to 1.
    const auto alpha = static_cast<int64_t>(static_cast<double>(c >> 24) * colour.alphaFactor + 0.5);
    c = (c & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha & 0xFF) << 24);
  }
  // Any one flag runs the relative step too, so a descriptor that only sets the hue still needs
  // neutral factors. The set values come last and win.
  if (colour.adjustFlags & 0xF) {
    QZBGRA8 bgra{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16),
                 static_cast<BYTE>(c >> 24)};
    QZHSL hsl{};
    QZRGBA_To_QZHSL(bgra, &hsl);
    // The hue turns by the offset and is kept in whole degrees.
    const auto degrees = static_cast<int64_t>(-360.0 * (hsl.hue + static_cast<double>(colour.hueOffset)));
    // A hue of 0.9 with an offset of 0.2 gives degrees of -396, then 756 % 360 = 36, a hue of 0.1.
    hsl.hue = static_cast<double>((360 - degrees) % 360) / 360.0;
    hsl.saturation = SkinColourPairClamp01(hsl.saturation * colour.saturationFactor);
    hsl.lightness = SkinColourPairClamp01(hsl.lightness * colour.lightnessFactor);
    if (colour.adjustFlags & WSKYN_ADJUST_SET_HUE) hsl.hue = colour.hue;
    if (colour.adjustFlags & WSKYN_ADJUST_SET_SATURATION) hsl.saturation = colour.saturation;
    if (colour.adjustFlags & WSKYN_ADJUST_SET_LIGHTNESS) hsl.lightness = colour.lightness;
    QZHSL_To_QZRGBA(hsl, bgra.a, &bgra);
    c = (static_cast<uint32_t>(bgra.a) << 24) | (static_cast<uint32_t>(bgra.r) << 16) |
        (static_cast<uint32_t>(bgra.g) << 8) | bgra.b;
  }
  return c;
}

// Each channel, alpha included, moves from first towards second by u/255, with a shift in place of
// the division. Weight 1 gives u = 0 and returns first exactly; weight 0.5 gives w = 128 and u =
// 127, so 0 and 255 blend to 127.
uint32_t WSkyn_BlendColours(uint32_t first, uint32_t second, float weight) {
  const int w = static_cast<int>(static_cast<int64_t>(weight * 255.0f + 0.5f) & 0xFF);
  const int u = 255 - w;
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int c1 = static_cast<int>((first >> shift) & 0xFF);
    const int c2 = static_cast<int>((second >> shift) & 0xFF);
    const int d = (c2 - c1) * u + 128;
    int v = c1 + ((d + (d >> 8)) >> 8);
    v = v < 0 ? 0 : v > 255 ? 255 : v;
    result |= static_cast<uint32_t>(v) << shift;
  }
  return result;
}

uint32_t WSkyn_EvaluateColourPair(WSKYN_COLOR_PAIR* pair, CQzWSkynManager* manager) {
  if (!pair) return 0;
  if (pair->cached) return pair->cachedValue;
  const uint32_t c1 = WSkyn_ResolveColour(pair->first, manager);
  const uint32_t c2 = WSkyn_ResolveColour(pair->second, manager);
  pair->cachedValue = WSkyn_BlendColours(c1, c2, pair->weight);
  // The look's colours follow the scheme and the skin switch, which tell the elements nothing.
  pair->cached = pair->first.kind != WSKYN_COLOR_LOOK && pair->second.kind != WSKYN_COLOR_LOOK;
  return pair->cachedValue;
}
