/*
 * Mixes colours channel by channel in whole numbers: a blend in 256ths, a bounded step from a base
 * towards a reference, or a choice of text colour by brightness.
 */
#include "kernel/ui/qzskincolour.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kFullWeight = 256;
constexpr int kMaxChannel = 255;

int Brightness(COLORREF c) {
  // Rec. 601 weights in 1/1000.
  return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000;
}

// The rounded step is held to the limit in either direction: from 200 to 100 with share 0.5 and
// limit 20, the step -50 becomes -20 and the result is 180.
int MoveChannel(int from, int to, double share, int limit) {
  const int step = static_cast<int>(std::lround((to - from) * share));
  const int held = std::clamp(step, -std::abs(limit), std::abs(limit));
  return std::clamp(from + held, 0, kMaxChannel);
}

}  // namespace

COLORREF QzSkin_BlendColor(COLORREF first, COLORREF second, int weight) {
  const int w = std::clamp(weight, 0, kFullWeight);
  // The division drops the fraction: 255 and 0 at weight 128 give 127.
  auto mix = [w](int a, int b) { return (a * w + b * (kFullWeight - w)) / kFullWeight; };
  return RGB(mix(GetRValue(first), GetRValue(second)), mix(GetGValue(first), GetGValue(second)),
             mix(GetBValue(first), GetBValue(second)));
}

COLORREF QzSkin_CreateSimilarColor(COLORREF base, int limitRed, int limitGreen, int limitBlue, int, int mode,
                                   COLORREF reference, double keep) {
  if (mode == QZSIMILAR_FACE) {
    const double share = 1.0 - std::clamp(keep, 0.0, 1.0);
    return RGB(MoveChannel(GetRValue(base), GetRValue(reference), share, limitRed),
               MoveChannel(GetGValue(base), GetGValue(reference), share, limitGreen),
               MoveChannel(GetBValue(base), GetBValue(reference), share, limitBlue));
  }
  if (mode == QZSIMILAR_TEXT) {
    const int b = Brightness(base);
    if (std::abs(Brightness(reference) - b) >= std::abs(limitRed)) return reference;
    // A base of brightness 127 or more gets black, a darker one white.
    return b >= kMaxChannel / 2 ? RGB(0, 0, 0) : RGB(kMaxChannel, kMaxChannel, kMaxChannel);
  }
  return base;
}
