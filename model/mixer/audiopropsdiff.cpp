/*
 * Turns the differences between the project's block and another one into a mask of kSync flags. A
 * changed output channel, bus or FX send count also raises the flag of its routing words, which
 * are compared one by one only while the counts agree. The last flag depends on the running mixer,
 * so the mask can be nonzero even for equal blocks.
 */
#include "model/mixer/audiopropsdiff.h"

#include <algorithm>

#include "kernel/mixer/qzmixerengine.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/services/hostmixer.h"
#include "model/services/toolwindows.h"

namespace {

// Channel pairs of a block: the output channel count halved, rounded up (at most three words).
int32_t PairsOf(const QZAUDIOPROPS& block) {
  return static_cast<int32_t>(std::min<uint32_t>((block.outputChannelCount + 1) / 2, 3));
}

int32_t Clamp(int32_t n, int32_t limit) { return n < 0 ? 0 : n > limit ? limit : n; }

HWND MainWindow() { return ToolWindows_GetMainFrame(); }

}  // namespace

uint32_t Project_DiffAudioProperties(const QZPROJECT* project, const QZAUDIOPROPS* other) {
  const QZAUDIOPROPS* p = project ? project->audioProps : nullptr;
  // A missing block gives 0, the same result as no difference.
  if (!p || !other) return 0;
  const QZAUDIOPROPS& o = *other;
  uint32_t flags = 0;
  if (p->masterBusMode != o.masterBusMode) flags |= kSyncMasterMode;
  if (p->outputChannelCount != o.outputChannelCount) flags |= kSyncOutputChannels;
  if (p->mixerDriverModel != o.mixerDriverModel || lstrcmpW(p->mixerDriverModelName, o.mixerDriverModelName) != 0)
    flags |= kSyncDriver;
  if (p->midiDriverType != o.midiDriverType || p->reserved != o.reserved) flags |= kSyncMidiDriver;
  if (p->formatTag != o.formatTag || p->sampleRate != o.sampleRate || p->bitDepth != o.bitDepth) flags |= kSyncFormats;
  if (p->busCount != o.busCount || p->inputBusCount != o.inputBusCount) flags |= kSyncBusCounts;
  if (p->fxSendCount != o.fxSendCount) flags |= kSyncFxSendCount;
  if (p->softSynthCount != o.softSynthCount) flags |= kSyncSoftSynthCount;
  if (p->videoBusOutput != o.videoBusOutput) flags |= kSyncVideoBusOutput;

  // Going from 2 to 6 channels marks the outputs at once and skips the loop. If the loop runs,
  // both channel counts are equal, so one block's pairs serve for both.
  bool masters = (flags & kSyncOutputChannels) != 0;
  for (int32_t pair = 0; !masters && pair < PairsOf(*p); ++pair) masters = p->masterOutputs[pair] != o.masterOutputs[pair];
  if (masters) flags |= kSyncMasterOutputs;
  bool buses = (flags & kSyncBusCounts) != 0;
  // The limit of 32 is the array size; words past the count are ignored.
  for (int32_t i = 0; !buses && i < Clamp(p->busCount, 32); ++i) buses = p->busOutputs[i] != o.busOutputs[i];
  for (int32_t j = 0; !buses && j < Clamp(p->inputBusCount, 32); ++j)
    buses = p->inputBusOutputs[j] != o.inputBusOutputs[j] || p->inputBusInputPorts[j] != o.inputBusInputPorts[j];
  if (buses) flags |= kSyncBusOutputs;
  bool sends = (flags & kSyncFxSendCount) != 0;
  for (int32_t i = 0; !sends && i < Clamp(p->fxSendCount, 128); ++i) sends = p->fxSendOutputs[i] != o.fxSendOutputs[i];
  if (sends) flags |= kSyncFxSendOutputs;
  // Presence alone raises this flag; the streams are not compared.
  if (o.savedMixerStream) flags |= kSyncSavedMixer;

  // A successful query hands out a reference, released below; a failed one leaves the flag clear.
  QzMixerEngine* mixer = nullptr;
  if (SUCCEEDED(HostMixer_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(&mixer)))) {
    if (mixer->GetNotifyWindow() != MainWindow()) flags |= kSyncNotifyWindow;
    mixer->Release();
  }
  return flags;
}
