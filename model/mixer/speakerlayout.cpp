#include "model/mixer/speakerlayout.h"

#include "framework/appprefs.h"

namespace {

struct SpeakerEntry {
  float x, y;
  uint32_t mask;
};

constexpr SpeakerEntry kSpeakers[kSpeakerCount] = {
    {-1.0f, 1.0f, 0x1},   // front left
    {1.0f, 1.0f, 0x2},    // front right
    {0.0f, 1.0f, 0x4},    // front centre
    {0.0f, 0.0f, 0x8},    // low frequency
    {-1.0f, -1.0f, 0x10}, // back left
    {1.0f, -1.0f, 0x20},  // back right
    {-0.5f, 1.0f, 0},     // front left of centre
    {0.5f, 1.0f, 0},      // front right of centre
    {0.0f, -1.0f, 0},     // back centre
    {-1.0f, 0.0f, 0},     // side left
    {1.0f, 0.0f, 0},      // side right
    {0.0f, 0.0f, 0},      // top centre
    {-1.0f, 1.0f, 0},     // top front left
    {0.0f, 1.0f, 0},      // top front centre
    {1.0f, 1.0f, 0},      // top front right
    {-1.0f, -1.0f, 0},    // top back left
    {0.0f, -1.0f, 0},     // top back centre
    {1.0f, -1.0f, 0},     // top back right
};

// The left speaker of a pair whose right speaker is the next bit.
bool IsLeftOfPair(int index) { return index == 0 || index == 4 || index == 6 || index == 9; }

}  // namespace

int SpeakerLayout_Init(SpeakerPosition* record, int index) {
  if (!record || index < 0 || index >= kSpeakerCount) return 1;
  const SpeakerEntry& entry = kSpeakers[index];
  record->x = entry.x;
  record->y = entry.y;
  record->mask = entry.mask ? entry.mask : static_cast<uint32_t>(g_appPrefs.defaultPanMode);
  return 1;
}

uint32_t SpeakerLayout_NextChannel(uint32_t* mask, int* index, SpeakerPosition* record) {
  if (!mask || !index || !record || *mask == 0) return 0;
  while (!(*mask & 1u)) {
    *mask >>= 1;
    ++*index;
  }
  SpeakerLayout_Init(record, *index);
  uint32_t count = 1;
  const bool pairs = g_appPrefs.editing.groupMultichannelStereoPairs && !g_appPrefs.editing.splitStereoIntoMono;
  if (pairs && (*mask & 2u) && IsLeftOfPair(*index)) {
    SpeakerPosition partner = *record;
    SpeakerLayout_Init(&partner, *index + 1);
    record->x = 0.0f;
    record->mask |= partner.mask;
    *mask &= ~2u;
    count = 2;
  }
  *mask &= ~1u;
  return count;
}
