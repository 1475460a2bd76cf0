#include "audio/engine/audiomixer.h"

#include <algorithm>
#include <new>

#include "framework/appprefs.h"
#include "model/core/project.h"

namespace {

// Repositions after a start before the destinations not fed are let go.
constexpr int32_t kActivityCheckAfter = 2;
// The pairs of a 5.1 master that count towards the consumed position.
constexpr int32_t kCountedMasterPairs = 3;
constexpr uint32_t kFrontPair = 0x03, kRearPair = 0x30;

struct DestinationState {
  int64_t total = 0;         // frames mixed into it since the start
  int32_t seen = 0;          // activity checks that found it fed
  bool mixedSinceCheck = false;
  bool inactive = false;     // never fed before an activity check: left out of the consumed position
};

bool IsMixMessage(int32_t type) {
  return type == AUDIOMIXER_MSG_MIX_BUS || type == AUDIOMIXER_MSG_MIX_FX_SEND || type == AUDIOMIXER_MSG_MONITOR_BUS ||
         type == AUDIOMIXER_MSG_MONITOR_FX_SEND;
}

}  // namespace

struct AudioMixer {
  AudioMixerServices services;
  int64_t highest = 0;   // the largest destination total since the destinations were made
  int32_t generation = 0;
  bool reschedule = false;
  bool silenced = false;
  bool playing = false;
  bool monitoring = false;
  int64_t played = 0;    // frames mixed into the master (message 25, index 0)
  std::vector<DestinationState> masterPairs, buses, fxSends;

  // The destination a message addresses, or null.
  DestinationState* Find(int32_t type, const AudioMixerNode& node) {
    std::vector<DestinationState>* list = nullptr;
    size_t index = size_t(node.index);
    if (node.index < 0) return nullptr;
    if (type == AUDIOMIXER_MSG_MIX_BUS || type == AUDIOMIXER_MSG_MONITOR_BUS) {
      if (node.index == 0 && node.mixerType == AUDIOMIXER_TYPE_SURROUND && (node.channelMask & AUDIOMIXER_PAIR_BITS)) {
        list = &masterPairs;
        index = node.channelMask & kFrontPair ? 0 : node.channelMask & kRearPair ? 1 : 2;
      } else {
        list = &buses;
      }
    } else if (type == AUDIOMIXER_MSG_MIX_FX_SEND || type == AUDIOMIXER_MSG_MONITOR_FX_SEND) {
      list = &fxSends;
    }
    return list && index < list->size() ? &(*list)[index] : nullptr;
  }
  void Advance(DestinationState& d, int32_t frames) {
    d.total += frames;
    d.seen = 0;
    d.mixedSinceCheck = true;
    highest = std::max(highest, d.total);
  }
  void Allocate(QZPROJECT* project) {
    const AudioMixerDestinations counts =
        services.destinations ? services.destinations(services.context, project) : AudioMixerDestinations{};
    masterPairs.assign(size_t(std::max(counts.masterPairs, 0)), DestinationState{});
    buses.assign(size_t(std::max(counts.buses, 0)), DestinationState{});
    fxSends.assign(size_t(std::max(counts.fxSends, 0)), DestinationState{});
    highest = 0;
  }
  void Free() {
    masterPairs.clear();
    buses.clear();
    fxSends.clear();
  }
  void Reposition() {
    ++generation;
    reschedule = true;
    if (generation <= kActivityCheckAfter) return;
    for (std::vector<DestinationState>* list : {&masterPairs, &buses, &fxSends})
      for (DestinationState& d : *list) {
        if (d.mixedSinceCheck) {
          ++d.seen;
          d.mixedSinceCheck = false;
        }
        if (d.seen == 0) d.inactive = true;
      }
  }
  void StopPlayback(QZPROJECT* project) {
    if (services.stopPlayback) services.stopPlayback(services.context, project);
    if (playing) Free();
    playing = false;
  }
  HRESULT StartPlayback(QZPROJECT* project, int64_t position, bool drain) {
    Allocate(project);
    played = 0;
    playing = true;
    silenced = false;
    return services.startPlayback ? services.startPlayback(services.context, project, position, drain) : S_OK;
  }
  int32_t Mix(QZPROJECT* project, int32_t type, const AudioMixerNode& node, float* buffer, int32_t frames) {
    DestinationState* d = Find(type, node);
    if (!d || frames < 0) return AUDIOMIXER_NOTHING;
    if (!AudioMixer_SpeedInBounds(node.speed)) {
      // Nothing is mixed, but the destination's count moves on.
      Advance(*d, frames);
      if (!silenced && services.silenceTracks) services.silenceTracks(services.context, project, true);
      silenced = true;
      return AUDIOMIXER_NOTHING;
    }
    if (silenced && services.silenceTracks) services.silenceTracks(services.context, project, false);
    silenced = false;
    const int32_t made = services.mix ? services.mix(services.context, project, type, node, buffer, frames)
                                      : AUDIOMIXER_NOTHING;
    Advance(*d, frames);
    if (type == AUDIOMIXER_MSG_MIX_BUS && node.index == 0) played += frames;
    return made;
  }
};

bool AudioMixer_SpeedInBounds(double speed) {
  return speed >= double(g_appPrefs.audioSpeedLowerBound) && speed <= double(g_appPrefs.audioSpeedUpperBound);
}

HRESULT AudioMixer_Create(const AudioMixerServices& services, AudioMixer** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) AudioMixer;
  if (!*out) return E_OUTOFMEMORY;
  (*out)->services = services;
  return S_OK;
}

void AudioMixer_Destroy(AudioMixer** mixer) {
  if (!mixer) return;
  delete *mixer;
  *mixer = nullptr;
}

// The table: every message of a project-less context produces nothing.
int32_t AudioMixer_Dispatch(AudioMixer* m, QZPROJECT* project, int32_t type, const AudioMixerNode& node,
                            float* buffer, int32_t frames) {
  if (!m || !project) return AUDIOMIXER_NOTHING;
  const AudioMixerServices& s = m->services;
  auto other = [&] { return s.other ? s.other(s.context, project, type, node, buffer, frames) : 0; };
  switch (type) {
    case AUDIOMIXER_MSG_LATENCY:
    case AUDIOMIXER_MSG_LATENCY_CHANGED:
      if (s.setLatency) s.setLatency(s.context, node.latency, node.bufferCount);
      return 0;
    case AUDIOMIXER_MSG_STOP:
      m->StopPlayback(project);
      return 0;
    case AUDIOMIXER_MSG_START:
      m->StopPlayback(project);
      m->generation = 0;
      if (s.loopChanged) s.loopChanged(s.context, project);
      m->StartPlayback(project, node.position, false);
      return 0;
    case AUDIOMIXER_MSG_LOOP_CHANGED:
      if (s.loopChanged) s.loopChanged(s.context, project);
      return 0;
    case AUDIOMIXER_MSG_START_DRAINED:
      if (s.loopChanged) s.loopChanged(s.context, project);
      m->generation = 0;
      m->StartPlayback(project, node.position, true);
      return 0;
    case AUDIOMIXER_MSG_RESET_READERS:
      m->StopPlayback(project);
      m->generation = 0;
      if (s.loopChanged) s.loopChanged(s.context, project);
      if (s.resetReaders) s.resetReaders(s.context, project, node.position);
      return 0;
    case AUDIOMIXER_MSG_REPOSITION:
    case AUDIOMIXER_MSG_REPOSITION_CONSUMED:
      m->Reposition();
      return 0;
    case AUDIOMIXER_MSG_START_MONITORING:
      m->StopPlayback(project);
      m->generation = 0;
      m->Allocate(project);
      m->monitoring = true;
      if (s.startMonitoring) s.startMonitoring(s.context, project, node.position);
      return 0;
    case AUDIOMIXER_MSG_STOP_MONITORING:
      if (s.stopMonitoring) s.stopMonitoring(s.context, project);
      if (m->monitoring) m->Free();
      m->monitoring = false;
      return 0;
    case AUDIOMIXER_MSG_MIX_BUS:
    case AUDIOMIXER_MSG_MIX_FX_SEND:
    case AUDIOMIXER_MSG_MONITOR_BUS:
    case AUDIOMIXER_MSG_MONITOR_FX_SEND:
      return m->Mix(project, type, node, buffer, frames);
    case AUDIOMIXER_MSG_NONE_26:
    case AUDIOMIXER_MSG_NONE_27:
      return AUDIOMIXER_NOTHING;
    case AUDIOMIXER_MSG_PASS_37:
    case AUDIOMIXER_MSG_PASS_41:
      return frames;
    case AUDIOMIXER_MSG_BUS_OUTPUT_38:
    case AUDIOMIXER_MSG_BUS_OUTPUT_40:
    case AUDIOMIXER_MSG_BUS_OUTPUT_42:
    case AUDIOMIXER_MSG_BUS_OUTPUT_44:
      return s.other ? other() : frames;
    case AUDIOMIXER_MSG_STATIC_GAIN:
      if (s.other) other();
      return AUDIOMIXER_STATIC_GAIN;
    case AUDIOMIXER_MSG_PREVIEW_READ:
    case AUDIOMIXER_MSG_METRONOME:
      return s.other ? other() : AUDIOMIXER_NOTHING;
    case AUDIOMIXER_MSG_EVENT_STREAM_READ:
    case AUDIOMIXER_MSG_PREVIEW_CLOSE:
    case AUDIOMIXER_MSG_PREVIEW_CLOSE2:
    case AUDIOMIXER_MSG_PREVIEW_OPEN:
    case AUDIOMIXER_MSG_PREVIEW_OPEN2:
    case AUDIOMIXER_MSG_EVENT_STREAM_CLOSE:
    case AUDIOMIXER_MSG_EVENT_STREAM_CLOSE2:
    case AUDIOMIXER_MSG_EVENT_STREAM_OPEN:
    case AUDIOMIXER_MSG_EVENT_STREAM_OPEN2: {
      const int32_t answer = other();
      return type == AUDIOMIXER_MSG_EVENT_STREAM_READ ? answer : 0;
    }
    case AUDIOMIXER_MSG_PROJECT_CHANGED:
      Project_SetChanged(project, AUDIOMIXER_CHANGE_MIXER);
      return 0;
    default:
      return 0;
  }
}

int64_t AudioMixer_GetDestinationTotal(const AudioMixer* mixer, int32_t type, const AudioMixerNode& node) {
  if (!mixer || !IsMixMessage(type)) return 0;
  const DestinationState* d = const_cast<AudioMixer*>(mixer)->Find(type, node);
  return d ? d->total : 0;
}

int64_t AudioMixer_GetConsumedPosition(const AudioMixer* m) {
  int64_t consumed = INT64_MAX;
  if (!m) return consumed;
  auto take = [&](const DestinationState& d) {
    if (!d.inactive) consumed = std::min(consumed, d.total);
  };
  for (const DestinationState& d : m->fxSends) take(d);
  for (size_t i = 1; i < m->buses.size(); ++i) take(m->buses[i]);
  if (m->masterPairs.size() > 1) {
    for (size_t i = 0; i < m->masterPairs.size() && i < size_t(kCountedMasterPairs); ++i) take(m->masterPairs[i]);
  } else if (!m->buses.empty()) {
    take(m->buses[0]);
  }
  return consumed;
}

int64_t AudioMixer_GetPlayedTotal(const AudioMixer* m) { return m ? m->played : 0; }

int32_t AudioMixer_GetGeneration(const AudioMixer* m) { return m ? m->generation : 0; }
