#include "audio/trackfxautomation.h"

#include <medparam.h>

#include "audio/fxautomation.h"
#include "model/core/track.h"

namespace {

const IID kIidMediaParams = {0x6d6cbb61, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6e}};
const IID kIidMediaParamInfo = {0x6d6cbb60, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6d}};

// Calls `event` for each plug-in of the graph with its parameter interfaces.
void ForEachPlugIn(void* owner, EnvelopeList* envelopes, CQzAudioGraph* graph, double rate, int64_t time,
                   int32_t frames, const int32_t* events, int eventCount) {
  CQzAudioFilterEnum* filters = nullptr;
  if (!graph || FAILED(graph->EnumFilters(&filters)) || !filters) return;
  FxAutomationMixer mixer;
  mixer.sampleRate = rate;
  FxAutomationOwner who;
  who.kind = kFxAutomationOwnerTrack;
  who.identity = owner;
  who.envelopes = envelopes;
  who.automation = owner ? static_cast<QZTRACK*>(owner)->automation : nullptr;
  IQzAudioFilter* filter = nullptr;
  ULONG fetched = 0;
  for (int32_t key = 0; filters->Next(1, &filter, &fetched) == S_OK && fetched == 1; filter->Release()) {
    if (filter->IsPositionFilter()) continue;
    IMediaParams* params = nullptr;
    IMediaParamInfo* info = nullptr;
    filter->QueryInterface(kIidMediaParams, reinterpret_cast<void**>(&params));
    filter->QueryInterface(kIidMediaParamInfo, reinterpret_cast<void**>(&info));
    if (params && info)
      for (int i = 0; i < eventCount; ++i)
        FxAutomation_Callback(&mixer, &who, events[i], key, params, info, time, frames, frames, 0);
    if (info) info->Release();
    if (params) params->Release();
    ++key;
  }
  filters->Release();
}

void Start(void* owner, EnvelopeList* envelopes, CQzAudioGraph* graph, double rate, int64_t time) {
  const int32_t events[] = {kFxAutomationAdded, kFxAutomationStart};
  ForEachPlugIn(owner, envelopes, graph, rate, time, 0, events, 2);
}

void Block(void* owner, EnvelopeList* envelopes, CQzAudioGraph* graph, double rate, int64_t time, int32_t frames) {
  const int32_t events[] = {kFxAutomationBlock};
  ForEachPlugIn(owner, envelopes, graph, rate, time, frames, events, 1);
}

void Stop(void* owner, CQzAudioGraph* graph) {
  const int32_t events[] = {kFxAutomationStop};
  ForEachPlugIn(owner, owner ? &static_cast<QZTRACK*>(owner)->envelopes : nullptr, graph, 48000.0, 0, 0, events, 1);
}

const TrackFxAutomationHook kHook = {&Start, &Block, &Stop};

}  // namespace

const TrackFxAutomationHook* TrackFxAutomation_Hook() { return &kHook; }
