// Skin colours as a skin stores them: a pair of colour descriptors (a system
// colour, a literal BGRA value or another colour element, with an alpha
// factor and hue, saturation and lightness adjustments) blended by a weight,
// evaluated to one BGRA word (blue in the low byte) and cached until the
// system colours change. The program's own elements also name the look's
// colour of an index (the program's colour scheme, then the skin's or the
// system's colour, as every window of the program draws it), which is read
// at each evaluation and never cached.
#pragma once

#include <windows.h>

#include <cstdint>

class CQzWSkynManager;

enum WSKYN_COLOR_KIND : int32_t {
  WSKYN_COLOR_SYSTEM = 0,
  WSKYN_COLOR_LITERAL = 1,
  WSKYN_COLOR_ELEMENT = 2,
  WSKYN_COLOR_LOOK = 3,  // the toolkit look's colour of the index (ui/skinlook.h)
};

enum : uint32_t {
  WSKYN_ADJUST_RELATIVE = 0x1,  // hue offset, saturation and lightness factors
  WSKYN_ADJUST_SET_HUE = 0x2,
  WSKYN_ADJUST_SET_SATURATION = 0x4,
  WSKYN_ADJUST_SET_LIGHTNESS = 0x8,
};

struct WSKYN_COLOR_DESC {
  int32_t kind;
  uint32_t value;  // the system index, the BGRA word or the element id
  uint32_t adjustFlags;
  float hueOffset, saturationFactor, lightnessFactor;
  float hue, saturation, lightness;
  float alphaFactor;
};

struct WSKYN_COLOR_PAIR {
  WSKYN_COLOR_DESC first, second;
  float weight;  // of the first, 0 to 1
  int32_t cached;
  uint32_t cachedValue;
};

// A descriptor of one literal colour and no adjustment.
WSKYN_COLOR_DESC WSkyn_LiteralColour(uint32_t bgra);
WSKYN_COLOR_DESC WSkyn_SystemColour(int index);
// A descriptor of the toolkit look's colour of that index.
WSKYN_COLOR_DESC WSkyn_LookColour(int index);
// A descriptor naming the colour element of that id.
WSKYN_COLOR_DESC WSkyn_ElementColour(int32_t id);
// A pair whose first descriptor is the colour (weight 1).
WSKYN_COLOR_PAIR WSkyn_ColourPair(const WSKYN_COLOR_DESC& colour);

// The BGRA word of a descriptor; 0 for a kind it does not know.
uint32_t WSkyn_ResolveColour(const WSKYN_COLOR_DESC& colour, CQzWSkynManager* manager);
// The pair's BGRA word, from the cache when it is filled (a pair with a look colour is never cached).
uint32_t WSkyn_EvaluateColourPair(WSKYN_COLOR_PAIR* pair, CQzWSkynManager* manager);
// The 8-bit blend of two BGRA words with the weight of the first.
uint32_t WSkyn_BlendColours(uint32_t first, uint32_t second, float weight);
