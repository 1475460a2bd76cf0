// The controls of one kernel mixer channel: two level controls per speaker,
// pan, mute, the FX-chain position and two further switches.
#pragma once

#include <windows.h>

#include <cstdint>

// Level codes: the top bits select the control, the low six bits are speakers
// (0x1 front left, 0x2 front right, 0x4 centre, 0x8 LFE, 0x10 and 0x20 rear).
constexpr uint32_t kMixerLevelMain = 0x80000000u;
constexpr uint32_t kMixerLevelSecond = 0x40000000u;
constexpr uint32_t kMixerLevelSpeakers = 0x3Fu;
constexpr double kMixerLevelMax = 16.0;  // +24 dB

struct MixerChannelControls {
  double levels[2][6] = {{1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}};  // [main, second][speaker]
  float pan[4] = {0, 0, 0, 0};
  int32_t panMode = 0;
  int32_t panType = 0;
  BOOL muted = FALSE;
  int32_t fxChainPosition = 0;
  int32_t switches[2] = {0, 0};

  // Sets the level of every speaker of the code; levels are kept within 0 and
  // kMixerLevelMax. E_INVALIDARG for a code without speakers or control, or NaN.
  HRESULT SetLevel(double level, uint32_t code) {
    const int control = (code & kMixerLevelMain) ? 0 : (code & kMixerLevelSecond) ? 1 : -1;
    if (control < 0 || !(code & kMixerLevelSpeakers) || level != level) return E_INVALIDARG;
    const double kept = level < 0 ? 0 : level > kMixerLevelMax ? kMixerLevelMax : level;
    for (int speaker = 0; speaker < 6; ++speaker)
      if (code & (1u << speaker)) levels[control][speaker] = kept;
    return S_OK;
  }
  // The level of the first speaker of the code; -1 for an invalid code.
  double GetLevel(uint32_t code) const {
    const int control = (code & kMixerLevelMain) ? 0 : (code & kMixerLevelSecond) ? 1 : -1;
    if (control < 0) return -1;
    for (int speaker = 0; speaker < 6; ++speaker)
      if (code & (1u << speaker)) return levels[control][speaker];
    return -1;
  }
};
