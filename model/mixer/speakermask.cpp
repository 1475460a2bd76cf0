/*
 * Translates masks bit by bit through two tables that mirror each other; bits without a
 * counterpart drop out, so 0x3F becomes 0x57, which comes back as 0x37.
 */
#include "model/mixer/speakermask.h"

namespace {

// The speaker bit of each channel bit, and back.
constexpr uint32_t kToSpeaker[11] = {0x1, 0x4, 0x2, 0x0, 0x40, 0x10, 0x0, 0x0, 0x20, 0x80, 0x8};
constexpr uint32_t kFromSpeaker[8] = {0x1, 0x4, 0x2, 0x400, 0x20, 0x100, 0x10, 0x200};
// Bits 0 to 10 are clear here, so ChannelMask_ToSpeakerMask turns this value into 0.
constexpr uint32_t kNoSpeakers = 0x4FFC0000u;

}  // namespace

uint32_t ChannelMask_ToSpeakerMask(uint32_t channelMask) {
  uint32_t speakers = 0;
  for (int bit = 0; bit < 11; ++bit)
    if (channelMask & (1u << bit)) speakers |= kToSpeaker[bit];
  return speakers;
}

uint32_t ChannelMask_FromSpeakerMask(uint32_t speakers) {
  uint32_t mask = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (speakers & (1u << bit)) mask |= kFromSpeaker[bit];
  return mask;
}

uint32_t ChannelMask_ForOutputCount(uint32_t outputChannels) {
  switch (outputChannels) {
    case 2: return 0x3;
    case 4: return 0x33;
    case 6: return 0x3F;
    default: return kNoSpeakers;
  }
}
