// Colour mixing the skinned controls draw with: a weighted blend of two
// colours, and a colour similar to a base one (a face a little off a
// background, or a text colour kept readable on it).
#pragma once

#include <windows.h>

// weight / 256 of `first` and the rest of `second`, per channel; the weight is
// held to 0..256.
COLORREF QzSkin_BlendColor(COLORREF first, COLORREF second, int weight);

enum QZSIMILARCOLOR : int {
  QZSIMILAR_TEXT = 2,  // `reference` pushed to black or white until it differs enough from `base`
  QZSIMILAR_FACE = 3,  // `base` moved a little towards `reference`, by at most the channel limits
};

// mode QZSIMILAR_FACE: base + (1 - keep) × (reference − base) per channel,
// each change held to the channel's limit. mode QZSIMILAR_TEXT: the
// reference unchanged when its brightness differs from the base's by at
// least the red limit, else black or white, whichever lies farther from the
// base. Any other mode gives the base. `reserved` is 0.
COLORREF QzSkin_CreateSimilarColor(COLORREF base, int limitRed, int limitGreen, int limitBlue, int reserved,
                                   int mode, COLORREF reference, double keep);
