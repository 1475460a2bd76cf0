/*
 * Turns the messages of the mix graph into calls on a set of services and counts the frames mixed
 * into each destination. AudioMixer_NodeCallback copies a request into a node and gives it to
 * AudioMixer_Dispatch with the current mixer. Starting playback or monitoring makes the
 * destination counters, mixing advances them, and stopping frees them.
 * AudioMixer_GetConsumedPosition takes the smallest active counter as the point that everything
 * fed has reached.
 */
#include "audio/engine/audiomixer.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "framework/appprefs.h"
#include "framework/engineprefs.h"
#include "model/core/envelope.h"
#include "model/core/project.h"

// AudioMixer_NodeCallback hands the graph's message number on unconverted, so both sets of numbers
// have to agree; a mismatch stops the build here.
static_assert(int32_t(AUDIOMIXER_MSG_STOP) == QZMIXNODE_STOP && int32_t(AUDIOMIXER_MSG_START) == QZMIXNODE_START &&
                  int32_t(AUDIOMIXER_MSG_LATENCY) == QZMIXNODE_LATENCY &&
                  int32_t(AUDIOMIXER_MSG_LATENCY_CHANGED) == QZMIXNODE_LATENCY_CHANGED &&
                  int32_t(AUDIOMIXER_MSG_LOOP_CHANGED) == QZMIXNODE_LOOP_CHANGED &&
                  int32_t(AUDIOMIXER_MSG_START_DRAINED) == QZMIXNODE_START_CUED &&
                  int32_t(AUDIOMIXER_MSG_RESET_READERS) == QZMIXNODE_RESET_READERS &&
                  int32_t(AUDIOMIXER_MSG_REPOSITION) == QZMIXNODE_REPOSITION &&
                  int32_t(AUDIOMIXER_MSG_MIX_BUS) == QZMIXNODE_MIX_BUS &&
                  int32_t(AUDIOMIXER_MSG_MIX_FX_SEND) == QZMIXNODE_MIX_FX_SEND &&
                  int32_t(AUDIOMIXER_MSG_METRONOME) == QZMIXNODE_METRONOME,
              "the kernel graph's messages are the mixer's");
static_assert(AUDIOMIXER_NOTHING == QZMIXNODE_NOTHING && AUDIOMIXER_TYPE_SURROUND == QZMIXER_TYPE_SURROUND,
              "the kernel graph's answers are the mixer's");

namespace {

// Not owned. AudioMixer_Destroy leaves it alone, so it has to be replaced through
// AudioMixer_SetCurrent before its mixer is destroyed.
std::atomic<AudioMixer*> g_current{nullptr};

// Repositions after a start before the destinations not fed are let go.
constexpr int32_t kActivityCheckAfter = 2;
// The pairs of a 5.1 master that count towards the consumed position.
constexpr int32_t kCountedMasterPairs = 3;
// Bits of the Windows speaker mask: front left and right, then back left and right.
constexpr uint32_t kFrontPair = 0x03, kRearPair = 0x30;

struct DestinationState {
  int64_t total = 0;         // frames mixed into it since the start
  int32_t seen = 0;          // activity checks that found it fed
  bool mixedSinceCheck = false;
  // Stays set until Allocate makes the counters anew, even if the destination is fed later.
  bool inactive = false;     // never fed before an activity check: left out of the consumed position
};

constexpr uintptr_t kScratchAlignment = 64;
constexpr float kPanRange = 1.0f;

// The default pan envelopes: key, and the value of the point a new one starts with.
struct PanDefault {
  int32_t key;
  float value;
};
// The order matters: entry i describes the envelope in AudioMixer::panDefaults[i].
constexpr PanDefault kPanDefaults[] = {
    {AUDIOMIXER_PAN_LEFT_RIGHT, 0.0f},
    {AUDIOMIXER_PAN_FRONT_BACK, 0.0f},
    {AUDIOMIXER_PAN_CENTRE, 1.0f},
    {AUDIOMIXER_PAN_SURROUND_97, 0.0f},
};
constexpr size_t kPanDefaultCount = sizeof(kPanDefaults) / sizeof(kPanDefaults[0]);

// The loop point of a start, cue or loop change: the graph's loop, switched
// off when the play stands at or past its end (it is not gone round then).
QzTransportLoop LoopPoint(const AudioMixerNode& node) {
  QzTransportLoop loop = QZT_NO_LOOP;
  if (node.graph) node.graph->GetLoopPoint(&loop);
  if (QzTransportLoop_IsOn(loop) && node.position >= Transport_TimeToSamples(loop.loopStart + loop.loopLength))
    loop.active = 0;
  return loop;
}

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
  // Remembers that the tracks were told to fall silent, so the service is called on the change and
  // not again for each buffer.
  bool silenced = false;
  // Tells StopPlayback whether the counters belong to a playback.
  bool playing = false;
  bool monitoring = false;
  int64_t played = 0;    // frames mixed into the master (message 25, index 0)
  std::vector<DestinationState> masterPairs, buses, fxSends;
  Envelope* panDefaults[kPanDefaultCount] = {};
  void* scratch = nullptr;  // the allocation; its use starts on the next 64-byte boundary
  size_t scratchSize = 0;

  ~AudioMixer() {
    for (Envelope*& e : panDefaults) {
      if (e) Envelope_Destroy(e);
      e = nullptr;
    }
    free(scratch);
  }
  void CreatePanDefaults() {
    for (size_t i = 0; i < kPanDefaultCount; ++i) {
      tQZENVELOPE_PT point = {};
      point.value = kPanDefaults[i].value;
      // A failure leaves that default missing; its pan routine falls back to the static.
      if (FAILED(Envelope_Create(&panDefaults[i], -kPanRange, kPanRange, 0.0f, kPanDefaults[i].key, 1, &point)))
        panDefaults[i] = nullptr;
    }
  }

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
    // Goes back to 0 only together with the flag below, so the next check raises it to 1 again. A
    // destination fed once is therefore never taken for an unfed one.
    d.seen = 0;
    d.mixedSinceCheck = true;
    highest = std::max(highest, d.total);
  }
  void Allocate(QZPROJECT* project) {
    const AudioMixerDestinations counts =
        services.destinations ? services.destinations(services.context, project) : AudioMixerDestinations{};
    // Assigning clears the totals even when the counts are the same as before; a negative count is
    // taken as none.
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
  // The first two calls after a start only count. From the third on, a destination that has never
  // been mixed into is marked inactive, so its total of 0 no longer holds the consumed position
  // back.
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
    // The service stops before the counters go. With no playback running they are left alone, as
    // they may be those of monitoring.
    if (playing) Free();
    playing = false;
  }
  HRESULT StartPlayback(QZPROJECT* project, int64_t position, bool drain) {
    // The counters must exist before the service starts, because Mix drops a buffer whose
    // destination it cannot find.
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
    // The tracks are let sound again before the first buffer back in bounds is mixed.
    if (silenced && services.silenceTracks) services.silenceTracks(services.context, project, false);
    silenced = false;
    const int32_t made = services.mix ? services.mix(services.context, project, type, node, buffer, frames)
                                      : AUDIOMIXER_NOTHING;
    // Advances by the frames asked for, whatever the mix service answered.
    Advance(*d, frames);
    // Frames of the monitoring messages do not count as played.
    if (type == AUDIOMIXER_MSG_MIX_BUS && node.index == 0) played += frames;
    return made;
  }
};

// Both bounds are included. A speed that is not a number fails the comparisons and counts as out
// of bounds.
bool AudioMixer_SpeedInBounds(double speed) {
  return speed >= double(g_appPrefs.audioSpeedLowerBound) && speed <= double(g_appPrefs.audioSpeedUpperBound);
}

// The mixer keeps its own copy of the services and passes their context to each callback, so what
// the context refers to must stay valid while the mixer is in use.
HRESULT AudioMixer_Create(const AudioMixerServices& services, AudioMixer** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) AudioMixer;
  if (!*out) return E_OUTOFMEMORY;
  (*out)->services = services;
  (*out)->CreatePanDefaults();
  return S_OK;
}

// Sends no stop to the services; playback and monitoring have to be ended by their messages first.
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
  // Answers 0 when no handler is set. Messages that need another answer in that case test s.other
  // themselves.
  auto other = [&] { return s.other ? s.other(s.context, project, type, node, buffer, frames) : 0; };
  auto readLoop = [&] {
    if (s.setLoop) s.setLoop(s.context, project, LoopPoint(node));
  };
  // After the streaming stopped: no worker of this mixer reads an envelope any more.
  auto freeDeferred = [&] {
    if (s.freeDeferredEnvelopes) s.freeDeferredEnvelopes(s.context);
  };
  switch (type) {
    case AUDIOMIXER_MSG_LATENCY:
    case AUDIOMIXER_MSG_LATENCY_CHANGED:
      // Without a graph there is nothing to ask, and the service keeps the latency it was last
      // given.
      if (node.graph && s.setLatency) {
        int64_t latency = 0;
        int32_t bufferCount = 0;
        node.graph->GetLatency(&latency, &bufferCount);
        s.setLatency(s.context, latency, bufferCount);
      }
      return 0;
    case AUDIOMIXER_MSG_STOP:
      m->StopPlayback(project);
      freeDeferred();
      return 0;
    case AUDIOMIXER_MSG_START:
      // A start while playing is a stop first. The envelopes are freed only once the stop is done,
      // and the loop is read before the new playback begins, so it starts with the right loop
      // point.
      m->StopPlayback(project);
      freeDeferred();
      m->generation = 0;
      readLoop();
      m->StartPlayback(project, node.position, false);
      return 0;
    case AUDIOMIXER_MSG_LOOP_CHANGED:
      readLoop();
      return 0;
    // Unlike a plain start, this neither stops the playback nor frees deferred envelopes; it
    // replaces the counters and tells the service to drain.
    case AUDIOMIXER_MSG_START_DRAINED:
      readLoop();
      m->generation = 0;
      m->StartPlayback(project, node.position, true);
      return 0;
    // Stops as a stop message does, then resets the readers at the node's position. No counters
    // are made, so after a playback the mix messages yield nothing until the next start.
    case AUDIOMIXER_MSG_RESET_READERS:
      m->StopPlayback(project);
      freeDeferred();
      m->generation = 0;
      readLoop();
      if (s.resetReaders) s.resetReaders(s.context, project, node.position);
      return 0;
    case AUDIOMIXER_MSG_REPOSITION:
    case AUDIOMIXER_MSG_REPOSITION_CONSUMED:
      m->Reposition();
      return 0;
    case AUDIOMIXER_MSG_START_MONITORING:
      m->StopPlayback(project);
      freeDeferred();
      m->generation = 0;
      // Has to follow StopPlayback, which would free the new counters if a playback were still
      // marked as running.
      m->Allocate(project);
      m->monitoring = true;
      if (s.startMonitoring) s.startMonitoring(s.context, project, node.position);
      return 0;
    case AUDIOMIXER_MSG_STOP_MONITORING:
      // The order is service, counters, envelopes, so that nothing is taken away while monitoring
      // still uses it.
      if (s.stopMonitoring) s.stopMonitoring(s.context, project);
      if (m->monitoring) m->Free();
      m->monitoring = false;
      freeDeferred();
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
      // Reports the frames as done and leaves the buffer as it came.
      return frames;
    case AUDIOMIXER_MSG_BUS_OUTPUT_38:
    case AUDIOMIXER_MSG_BUS_OUTPUT_40:
    case AUDIOMIXER_MSG_BUS_OUTPUT_42:
    case AUDIOMIXER_MSG_BUS_OUTPUT_44:
      // Processed while monitoring goes by the tracks, or when the graph's bus outputs carry live input.
      if (s.other && (g_enginePrefs.trackBasedInputMonitoring || (node.graph && node.graph->IsBusOutputLive())))
        return other();
      return frames;
    case AUDIOMIXER_MSG_STATIC_GAIN:
      // The handler is called for its effect only; its own answer is dropped for the fixed one.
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
      // Only a read returns the handler's answer; opening and closing report 0 whatever it says.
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
  // The cast is needed because Find hands out a counter that can be changed; here it is only read.
  const DestinationState* d = const_cast<AudioMixer*>(mixer)->Find(type, node);
  return d ? d->total : 0;
}

// Example: totals of 4800 and 9600 plus an inactive 0 give 4800. With no destination to count the
// answer is INT64_MAX, so a caller must not take it for a real position.
int64_t AudioMixer_GetConsumedPosition(const AudioMixer* m) {
  int64_t consumed = INT64_MAX;
  if (!m) return consumed;
  auto take = [&](const DestinationState& d) {
    if (!d.inactive) consumed = std::min(consumed, d.total);
  };
  for (const DestinationState& d : m->fxSends) take(d);
  for (size_t i = 1; i < m->buses.size(); ++i) take(m->buses[i]);
  // Find sends the frames of a surround master's pairs to masterPairs, so counting bus 0 as well
  // could pin the result to its unfed 0.
  if (m->masterPairs.size() > 1) {
    for (size_t i = 0; i < m->masterPairs.size() && i < size_t(kCountedMasterPairs); ++i) take(m->masterPairs[i]);
  } else if (!m->buses.empty()) {
    take(m->buses[0]);
  }
  return consumed;
}

int64_t AudioMixer_GetPlayedTotal(const AudioMixer* m) { return m ? m->played : 0; }

int32_t AudioMixer_GetGeneration(const AudioMixer* m) { return m ? m->generation : 0; }

void AudioMixer_SetCurrent(AudioMixer* mixer) { g_current.store(mixer); }

AudioMixer* AudioMixer_Current() { return g_current.load(); }

int32_t AudioMixer_NodeCallback(const QzMixNodeRequest* request, int32_t type, void* context, LONG_PTR index,
                                void* buffer, int32_t frames, void* /*out*/, uint32_t /*flags*/) {
  const auto* record = static_cast<const AudioMixerContext*>(context);
  QZPROJECT* project = record ? record->project : nullptr;
  // The caller states the size of its request; one smaller than the structure known here is
  // refused before its fields are read. A missing context passes a null project on, which
  // AudioMixer_Dispatch answers with nothing.
  if (!request || request->size < sizeof(QzMixNodeRequest)) return AUDIOMIXER_NOTHING;
  AudioMixerNode node;
  node.mixerType = request->mixerType;
  node.channelMask = request->channelMask;
  node.flags = request->flags;
  node.format = request->format;
  node.speed = request->speed;
  node.position = request->position;
  node.index = int32_t(index);
  node.graph = request->graph;
  node.stream = request->stream;
  node.countIn = int32_t(request->countIn);
  return AudioMixer_Dispatch(AudioMixer_Current(), project, type, node, static_cast<float*>(buffer), frames);
}

Envelope* AudioMixer_DefaultPanEnvelope(AudioMixer* mixer, int32_t key, float value) {
  if (!mixer) return nullptr;
  for (size_t i = 0; i < kPanDefaultCount; ++i) {
    if (kPanDefaults[i].key != key) continue;
    Envelope* e = mixer->panDefaults[i];
    if (!e || Envelope_PointCount(e) < 1) return nullptr;
    // Rewritten in place: these envelopes are the mixer's own and nothing edits them.
    auto* point = const_cast<tQZENVELOPE_PT*>(Envelope_Points(e));
    point->value = key == AUDIOMIXER_PAN_LEFT_RIGHT ? -value : value;
    return e;
  }
  return nullptr;
}

void* AudioMixer_EnsureScratch(AudioMixer* mixer, const WAVEFORMATEX* format, int32_t frames) {
  if (!mixer || !format || !format->nBlockAlign || frames < 0) return nullptr;
  // 512 frames of 8 bytes need 4096 + 64 = 4160. The extra 64 bytes leave room to move the start
  // up to a boundary.
  const size_t wanted = size_t(frames) * format->nBlockAlign + kScratchAlignment;
  if (wanted > mixer->scratchSize) {
    // The old block is freed only after the new one is there, so a failure leaves it usable.
    // Contents are not carried over, and pointers from earlier calls end when the buffer grows.
    void* grown = malloc(wanted);
    if (!grown) return nullptr;
    free(mixer->scratch);
    mixer->scratch = grown;
    mixer->scratchSize = wanted;
  }
  // Rounds up to the next multiple of 64: a block at 0x1010 is used from 0x1040, one already on a
  // boundary from its start.
  const uintptr_t at = (reinterpret_cast<uintptr_t>(mixer->scratch) + kScratchAlignment - 1) & ~(kScratchAlignment - 1);
  return reinterpret_cast<void*>(at);
}

// The size of the whole allocation, including the bytes spent on alignment.
size_t AudioMixer_GetScratchSize(const AudioMixer* mixer) { return mixer ? mixer->scratchSize : 0; }
