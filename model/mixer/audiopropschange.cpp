/*
 * Copies a property change from one block into another and checks which blocks qualify. The copy
 * limits the counts first and then uses them as lengths for the routing words, so entries past a
 * count keep the target's old values. The target's input bus words, render option, channel list
 * and port lists also stay as they are.
 */
#include "model/mixer/audiopropschange.h"

#include <algorithm>
#include <cstring>

#include "model/mixer/audioproperties.h"

namespace {

int32_t Clamp(int32_t n, int32_t lo, int32_t hi) { return n < lo ? lo : n > hi ? hi : n; }

// Two channels give (2 + 1) / 2 = 1 pair and six give 3; the cap matches the size of
// masterOutputs.
int32_t PairsOf(const QZAUDIOPROPS* block) {
  return static_cast<int32_t>(std::min<uint32_t>((block->outputChannelCount + 1) / 2, 3));
}

}  // namespace

void AudioProps_CopyChange(QZAUDIOPROPS* to, QZAUDIOPROPS* from) {
  to->masterBusMode = from->masterBusMode;
  to->outputChannelCount = from->outputChannelCount;
  to->mixerDriverModel = from->mixerDriverModel;
  std::memcpy(to->mixerDriverModelName, from->mixerDriverModelName, sizeof to->mixerDriverModelName);
  to->mixerDriverModelName[259] = 0;
  to->midiDriverType = from->midiDriverType;
  to->reserved = from->reserved;
  // A count of 40 becomes 26 here, which keeps the busOutputs copy inside its 32 words.
  to->busCount = Clamp(from->busCount, 0, kMaxBuses);
  to->fxSendCount = Clamp(from->fxSendCount, 0, kMaxFxSends);
  to->softSynthCount = Clamp(from->softSynthCount, 0, 128);
  for (int32_t i = 0; i < PairsOf(from); ++i) to->masterOutputs[i] = from->masterOutputs[i];
  std::copy_n(from->busOutputs, to->busCount, to->busOutputs);
  std::copy_n(from->fxSendOutputs, to->fxSendCount, to->fxSendOutputs);
  std::copy_n(from->softSynthOutputs, to->softSynthCount, to->softSynthOutputs);
  to->videoBusOutput = from->videoBusOutput;
  to->formatTag = from->formatTag;
  to->sampleRate = from->sampleRate;
  to->bitDepth = from->bitDepth;
  to->engineHooks = from->engineHooks;
  // The reference moves without an AddRef, so the source must be cleared to leave one owner.
  // Without a stream in the source, the target keeps its own.
  if (from->savedMixerStream) {
    if (to->savedMixerStream) to->savedMixerStream->Release();
    to->savedMixerStream = from->savedMixerStream;
    from->savedMixerStream = nullptr;
  }
}

bool AudioProps_IsValidChange(const QZAUDIOPROPS* block) {
  return (block->masterBusMode == kMasterModeStereo || block->masterBusMode == kMasterModeSurround) &&
         block->outputChannelCount >= 1 && block->outputChannelCount <= 6 && block->busCount >= 0 &&
         block->busCount <= kMaxBuses && block->fxSendCount >= 0 && block->fxSendCount <= kMaxFxSends &&
         block->softSynthCount >= 0 && block->softSynthCount <= 128 && block->inputBusCount >= 0 &&
         block->inputBusCount <= kMaxInputBuses;
}
