/*
 * Drives parameter automation and tempo hosts for the plug-ins of a playing effect graph. Start
 * sends the added and start events and then builds the tempo hosts; Block sends one block event
 * and moves those hosts on by the block's length; Stop takes the hosts down before it sends the
 * stop event. The hosts live in one locked map keyed by owner and graph, so Block and Stop must
 * pass the same pair as Start to reach them.
 */
#include "audio/trackfxautomation.h"

#include <medparam.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "audio/fxautomation.h"
#include "audio/fxtempo.h"
#include "model/core/track.h"

namespace {

// The tempo host of each plug-in with a tempo client, per playing graph.
struct TempoHosts {
  // Held through whole calls into the hosts, so one thread can't release a host while another
  // advances it.
  std::mutex lock;
  std::map<std::pair<void*, CQzAudioGraph*>, std::vector<IFxHostTempo*>> hosts;
};
TempoHosts& Tempo() {
  static TempoHosts tempo;
  return tempo;
}

// Gives back the list's reference to each host; the caller must hold the lock.
void EndTempo(std::vector<IFxHostTempo*>& hosts) {
  for (IFxHostTempo* host : hosts) {
    host->Shutdown();
    host->Release();
  }
  hosts.clear();
}

// Connects every plug-in that has a tempo client to a tempo host of its own,
// placed at `time`.
void StartTempo(void* owner, CQzAudioGraph* graph, int64_t time) {
  TempoHosts& tempo = Tempo();
  std::lock_guard<std::mutex> guard(tempo.lock);
  std::vector<IFxHostTempo*>& hosts = tempo.hosts[{owner, graph}];
  // A second start for the same pair replaces the old hosts; otherwise they would stay in the list
  // and be advanced beside the new ones.
  EndTempo(hosts);
  IFxHostFactory* factory = FxHost_GetFactory();
  CQzAudioFilterEnum* filters = nullptr;
  // Leaving here keeps an empty list in the map, which AdvanceTempo walks without effect and
  // StopTempo erases.
  if (!factory || FAILED(graph->EnumFilters(&filters)) || !filters) return;
  IQzAudioFilter* filter = nullptr;
  ULONG fetched = 0;
  while (filters->Next(1, &filter, &fetched) == S_OK && fetched == 1) {
    IFxHostTempo* host = nullptr;
    if (SUCCEEDED(factory->CreateInstance(kIidFxHostTempo, reinterpret_cast<void**>(&host), nullptr)) && host) {
      // Init answers S_OK only for a plug-in whose tempo client it connected.
      if (host->Init(filter) == S_OK) {
        try {
          hosts.push_back(host);
          host->SetPosition(time);
          // The list owns the reference now, so clearing the pointer keeps the cleanup below off a
          // host in use. If push_back throws, the pointer is still set and the cleanup releases
          // the host.
          host = nullptr;
        } catch (const std::bad_alloc&) {
        }
      }
      if (host) {
        host->Shutdown();
        host->Release();
      }
    }
    filter->Release();
  }
  filters->Release();
}

void AdvanceTempo(void* owner, CQzAudioGraph* graph, int64_t time, int64_t length) {
  TempoHosts& tempo = Tempo();
  std::lock_guard<std::mutex> guard(tempo.lock);
  auto it = tempo.hosts.find({owner, graph});
  if (it == tempo.hosts.end()) return;
  for (IFxHostTempo* host : it->second) {
    host->Advance(time, length);
    host->FlushPosition();
  }
}

void StopTempo(void* owner, CQzAudioGraph* graph) {
  TempoHosts& tempo = Tempo();
  std::lock_guard<std::mutex> guard(tempo.lock);
  auto it = tempo.hosts.find({owner, graph});
  if (it == tempo.hosts.end()) return;
  EndTempo(it->second);
  tempo.hosts.erase(it);
}

const IID kIidMediaParams = {0x6d6cbb61, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6e}};
const IID kIidMediaParamInfo = {0x6d6cbb60, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6d}};

// Calls `event` for each plug-in of the graph with its parameter interfaces.
// A track's own automation interface; a bus channel is never read as a track.
CAutomationInterface* TrackAutomation(void* owner, int32_t kind) {
  return owner && kind == TRACKFX_OWNER_TRACK ? static_cast<QZTRACK*>(owner)->automation : nullptr;
}

void ForEachPlugIn(void* owner, int32_t kind, EnvelopeList* envelopes, CQzAudioGraph* graph, double rate,
                   int64_t time, int32_t frames, const int32_t* events, int eventCount, bool rendered) {
  CQzAudioFilterEnum* filters = nullptr;
  if (!graph || FAILED(graph->EnumFilters(&filters)) || !filters) return;
  FxAutomationMixer mixer;
  mixer.sampleRate = rate;
  mixer.rendered = rendered;
  FxAutomationOwner who;
  who.kind = kind == TRACKFX_OWNER_BUS ? kFxAutomationOwnerBus : kFxAutomationOwnerTrack;
  who.identity = owner;
  who.envelopes = envelopes;
  who.automation = TrackAutomation(owner, kind);
  IQzAudioFilter* filter = nullptr;
  ULONG fetched = 0;
  // The release sits in the loop header so that the continue below runs it too.
  for (int32_t key = 0; filters->Next(1, &filter, &fetched) == S_OK && fetched == 1; filter->Release()) {
    // Skipped before the key is raised: for a plug-in, a position filter and another plug-in, the
    // two plug-ins get keys 0 and 1.
    if (filter->IsPositionFilter()) continue;
    IMediaParams* params = nullptr;
    IMediaParamInfo* info = nullptr;
    filter->QueryInterface(kIidMediaParams, reinterpret_cast<void**>(&params));
    filter->QueryInterface(kIidMediaParamInfo, reinterpret_cast<void**>(&info));
    // A plug-in lacking either interface gets no events but still uses up a key, so the keys of
    // those after it don't shift.
    if (params && info)
      for (int i = 0; i < eventCount; ++i)
        FxAutomation_Callback(&mixer, &who, events[i], key, params, info, time, frames, frames, 0);
    if (info) info->Release();
    if (params) params->Release();
    ++key;
  }
  filters->Release();
}

void Start(void* owner, int32_t kind, EnvelopeList* envelopes, CQzAudioGraph* graph, double rate, int64_t time,
           bool rendered) {
  const int32_t events[] = {kFxAutomationAdded, kFxAutomationStart};
  ForEachPlugIn(owner, kind, envelopes, graph, rate, time, 0, events, 2, rendered);
  StartTempo(owner, graph, time);
}

void Block(void* owner, int32_t kind, EnvelopeList* envelopes, CQzAudioGraph* graph, double rate, int64_t time,
           int32_t frames, bool rendered) {
  const int32_t events[] = {kFxAutomationBlock};
  ForEachPlugIn(owner, kind, envelopes, graph, rate, time, frames, events, 1, rendered);
  // Frames become 100 ns units, rounded to nearest: 1024 frames at 44100 Hz give 232200. A rate of
  // zero or less gives length 0 instead of a division by zero.
  AdvanceTempo(owner, graph, time, rate > 0 ? int64_t(double(frames) * 1e7 / rate + 0.5) : 0);
}

void Stop(void* owner, int32_t kind, CQzAudioGraph* graph, bool rendered) {
  StopTempo(owner, graph);
  const int32_t events[] = {kFxAutomationStop};
  // Stop is handed no envelopes, so a track's are taken from the track itself; a bus gets null.
  EnvelopeList* envelopes = owner && kind == TRACKFX_OWNER_TRACK ? &static_cast<QZTRACK*>(owner)->envelopes : nullptr;
  ForEachPlugIn(owner, kind, envelopes, graph, 48000.0, 0, 0, events, 1, rendered);
}

// The automation the engine's track effects report to.
struct PlugInAutomation final : ITrackFxAutomation {
  // The leading :: selects the free function; unqualified, the name would find this member and
  // call itself without end.
  void Start(void* owner, int32_t kind, EnvelopeList* envelopes, CQzAudioGraph* graph, double rate, int64_t time,
             bool rendered) override {
    ::Start(owner, kind, envelopes, graph, rate, time, rendered);
  }
  void Block(void* owner, int32_t kind, EnvelopeList* envelopes, CQzAudioGraph* graph, double rate, int64_t time,
             int32_t frames, bool rendered) override {
    ::Block(owner, kind, envelopes, graph, rate, time, frames, rendered);
  }
  void Stop(void* owner, int32_t kind, CQzAudioGraph* graph, bool rendered) override {
    ::Stop(owner, kind, graph, rendered);
  }
} g_automation;

}  // namespace

ITrackFxAutomation* TrackFxAutomation_Service() { return &g_automation; }
