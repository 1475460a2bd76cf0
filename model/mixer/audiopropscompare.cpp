/*
 * Decides whether two property blocks hold the same settings, comparing single values directly,
 * the driver name as a string and the routing arrays as raw memory. The chain stops at the first
 * mismatch.
 */
#include "model/mixer/audiopropscompare.h"

#include <cstring>

#include "model/mixer/audioproperties.h"

namespace {

// T is deduced as the whole array, so sizeof covers every word, used or not: a different
// busOutputs[5] counts as a difference even when both blocks have a busCount of 2.
template <typename T>
bool Same(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

BOOL AudioProps_Differ(const QZAUDIOPROPS* a, const QZAUDIOPROPS* b) {
  if (!a || !b) return a != b ? TRUE : FALSE;
  bool same = a->masterBusMode == b->masterBusMode && a->outputChannelCount == b->outputChannelCount &&
              a->mixerDriverModel == b->mixerDriverModel &&
              lstrcmpW(a->mixerDriverModelName, b->mixerDriverModelName) == 0 &&
              a->midiDriverType == b->midiDriverType && a->busCount == b->busCount &&
              a->fxSendCount == b->fxSendCount && a->softSynthCount == b->softSynthCount &&
              a->inputBusCount == b->inputBusCount && a->formatTag == b->formatTag &&
              a->sampleRate == b->sampleRate && a->bitDepth == b->bitDepth &&
              Same(a->masterOutputs, b->masterOutputs) && Same(a->busOutputs, b->busOutputs) &&
              Same(a->fxSendOutputs, b->fxSendOutputs) && Same(a->softSynthOutputs, b->softSynthOutputs) &&
              Same(a->inputBusOutputs, b->inputBusOutputs) && Same(a->inputBusInputPorts, b->inputBusInputPorts) &&
              a->videoBusOutput == b->videoBusOutput && a->renderOption == b->renderOption;
  return same ? FALSE : TRUE;
}
