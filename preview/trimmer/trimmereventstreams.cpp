/*
 * Collects stream and channel choices from the members of the event's group, then lets the opened
 * take overrule them for its own kind. Audio members also build a bit mask of the channels they
 * use, which decides whether two mono takes are shown as one pair.
 */
#include "preview/trimmer/trimmereventstreams.h"

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/take.h"
#include "model/core/track.h"

namespace {

constexpr uint32_t kNeighbourPair = 0x3;
constexpr uint16_t kDefaultChannels = 2;

uint32_t ChannelMask(uint16_t first, uint16_t count) {
  // A count of 32 or more takes the full mask, since shifting a 32-bit value by 32 is undefined.
  // First 2 and count 2 give 0x3 << 2 = 0xC.
  if (count == 0 || first >= 32) return 0;
  const uint32_t bits = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
  return bits << first;
}

// The mask must not be zero, or the loop would never end; the caller has already found two bits
// set in it.
int LowestBit(uint32_t mask) {
  int bit = 0;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++bit;
  }
  return bit;
}

}  // namespace

TrimmerStreamChoice Trimmer_EventStreamChoice(QZPROJECT* project, const QZEVENT* event, const QZTAKE* take) {
  TrimmerStreamChoice choice;
  choice.channelCount = 0;
  QZEVENTGROUP* group = project && event ? Project_FindGroupOfEvent(project, nullptr, event) : nullptr;
  if (group && group->members) {
    uint32_t mask = 0;
    // Walking from the end makes the member nearest the list's start win, as later assignments
    // overwrite earlier ones.
    for (int i = group->members->count - 1; i >= 0; --i) {
      const int64_t identity = *QzList_Item<int64_t>(group->members, i);
      const QZEVENT* member =
          Project_FindEventById(project, nullptr, EventIdentity_Low(identity), EventIdentity_High(identity));
      const QZTAKE* its = member ? member->activeTake : nullptr;
      if (!its) continue;
      if (member->type == QZTRACK_AUDIO) {
        choice.audioStream = its->streamIndex;
        choice.firstChannel = its->firstChannel;
        choice.channelCount = its->channelCount;
        mask |= ChannelMask(its->firstChannel, its->channelCount);
      } else if (member->type == QZTRACK_VIDEO) {
        choice.videoStream = its->streamIndex;
      }
    }
    // mask & (mask - 1) clears the lowest bit, so a non-zero result means at least two channels
    // are in use.
    if (g_appPrefs.editing.splitStereoIntoMono && choice.channelCount == 1 && (mask & (mask - 1))) {
      const int lowest = LowestBit(mask);
      // Mono members on channels 2 and 3 give mask 0xC and lowest 2; 0xC >> 2 is 0x3, so the pair
      // starts at channel 2. Channels 0 and 2 give 0x5 and stay mono.
      if ((mask >> lowest) == kNeighbourPair) {
        choice.firstChannel = static_cast<uint16_t>(lowest);
        choice.channelCount = 2;
      }
    }
  }
  if (choice.channelCount == 0) choice.channelCount = kDefaultChannels;
  if (event && take && event->type == QZTRACK_AUDIO) {
    choice.audioStream = take->streamIndex;
    choice.firstChannel = take->firstChannel;
    choice.channelCount = take->channelCount ? take->channelCount : kDefaultChannels;
  } else if (event && take && event->type == QZTRACK_VIDEO) {
    choice.videoStream = take->streamIndex;
  }
  return choice;
}
