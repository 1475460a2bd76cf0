// The engine's answers to the mixer graph's node messages. The graph asks
// for each destination it plays (the master or one of its 5.1 pairs, a bus,
// an FX send) to be filled, and tells the engine of starts, stops,
// repositions, latency and loop changes; each message type gets the answer
// of the table in audiomixer.cpp. The work behind a message (mixing the
// tracks, starting the stream workers, the metronome, the previews) is done
// by the services the engine installs; a service not installed answers as
// if nothing was produced.
//
// The mixer counts, for every destination, the frames mixed into it since
// playback started; the smallest count over the destinations still being
// fed is the consumed position that bounds what the tracks' render buffers
// must keep. Mixing asked at a playback speed outside "Audio playback speed
// lower bound" .. "Audio playback speed upper bound" produces nothing: the
// destination's count moves on and the tracks are told once that they are
// silenced.
//
// What a message needs to know of the kernel's side it asks the node's graph
// interface: the output's latency and buffer count (messages 0 and 3), the
// loop point (6, 7, 8 and 10: the loop the play goes round, switched off when
// the message's position lies at or past the loop's end) and whether the bus
// outputs are live (38, 40, 42 and 44 process the bus output when "Trk based
// Record Input Monitoring" is on or the graph says so). The envelopes whose
// freeing was put off while the engine might read them are freed at
// messages 1, 6, 10, 13 and 14, after the streaming stopped.
//
// The kernel's playback graph (kernel/mixer/qzmixernodegraph.h) sends these
// messages through AudioMixer_NodeCallback to the engine's mixer, which the
// engine makes at start-up with the services of live playback
// (enginetransport.h).
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>
#include <vector>

#include "kernel/mixer/qzmixernodegraph.h"

struct QZPROJECT;

// Message types.
enum AudioMixerMessage : int32_t {
  AUDIOMIXER_MSG_LATENCY = 0,
  AUDIOMIXER_MSG_STOP = 1,
  AUDIOMIXER_MSG_LATENCY_CHANGED = 3,
  AUDIOMIXER_MSG_IDLE = 4,
  AUDIOMIXER_MSG_START = 6,
  AUDIOMIXER_MSG_LOOP_CHANGED = 7,
  AUDIOMIXER_MSG_START_DRAINED = 8,
  AUDIOMIXER_MSG_RESET_READERS = 10,
  AUDIOMIXER_MSG_REPOSITION = 11,
  AUDIOMIXER_MSG_START_MONITORING = 13,
  AUDIOMIXER_MSG_STOP_MONITORING = 14,
  AUDIOMIXER_MSG_REPOSITION_CONSUMED = 15,
  AUDIOMIXER_MSG_PREVIEW_CLOSE = 16,
  AUDIOMIXER_MSG_PREVIEW_CLOSE2 = 17,
  AUDIOMIXER_MSG_PREVIEW_OPEN = 18,
  AUDIOMIXER_MSG_PREVIEW_OPEN2 = 21,
  AUDIOMIXER_MSG_MIX_BUS = 25,
  AUDIOMIXER_MSG_NONE_26 = 26,
  AUDIOMIXER_MSG_NONE_27 = 27,
  AUDIOMIXER_MSG_MIX_FX_SEND = 28,
  AUDIOMIXER_MSG_PREVIEW_READ = 29,
  AUDIOMIXER_MSG_MONITOR_BUS = 30,
  AUDIOMIXER_MSG_MONITOR_FX_SEND = 31,
  AUDIOMIXER_MSG_EVENT_STREAM_READ = 36,
  AUDIOMIXER_MSG_PASS_37 = 37,
  AUDIOMIXER_MSG_BUS_OUTPUT_38 = 38,
  AUDIOMIXER_MSG_STATIC_GAIN = 39,
  AUDIOMIXER_MSG_BUS_OUTPUT_40 = 40,
  AUDIOMIXER_MSG_PASS_41 = 41,
  AUDIOMIXER_MSG_BUS_OUTPUT_42 = 42,
  AUDIOMIXER_MSG_BUS_OUTPUT_44 = 44,
  AUDIOMIXER_MSG_EVENT_STREAM_CLOSE = 45,
  AUDIOMIXER_MSG_EVENT_STREAM_CLOSE2 = 46,
  AUDIOMIXER_MSG_EVENT_STREAM_OPEN = 48,
  AUDIOMIXER_MSG_EVENT_STREAM_OPEN2 = 50,
  AUDIOMIXER_MSG_METRONOME = 52,
  AUDIOMIXER_MSG_PROJECT_CHANGED = 53,
};

// Answers besides frame counts.
constexpr int32_t AUDIOMIXER_NOTHING = -2;      // nothing produced: the buffer plays as silence
constexpr int32_t AUDIOMIXER_STATIC_GAIN = -4;  // the bus's static gain applies
constexpr int32_t AUDIOMIXER_TYPE_SURROUND = 2; // a 5.1 mixer
constexpr uint32_t AUDIOMIXER_PAIR_BITS = 0x3f; // the six speaker bits
// The project's change word bit set by message 53.
constexpr uint32_t AUDIOMIXER_CHANGE_MIXER = 0x2000;

// What a message carries about its node.
struct AudioMixerNode {
  int32_t mixerType = 0;     // AUDIOMIXER_TYPE_SURROUND for 5.1
  uint32_t channelMask = 0;  // speaker bits of the node's buffer
  uint32_t flags = 0;
  WAVEFORMATEX format = {};
  double speed = 1.0;        // negative plays backwards
  int64_t position = 0;      // of the buffer's first frame
  int32_t index = 0;         // the bus or FX send addressed
  QzMixerNodeGraph* graph = nullptr;  // the node's graph interface (null: none, nothing to ask)
  int64_t stream = 0;        // frames the run played before the buffer, its count-in included
  int32_t countIn = 0;       // frames at the buffer's start that belong to the count-in
};

// The context the node callback is registered with: the project playing
// (null: every message produces nothing) and the media stream of a preview
// or event-stream message.
struct AudioMixerContext {
  QZPROJECT* volatile project = nullptr;
  void* mediaStream = nullptr;
};

// How many destinations a project plays into.
struct AudioMixerDestinations {
  int32_t buses = 0;        // the master bus first
  int32_t fxSends = 0;
  int32_t masterPairs = 0;  // 1 stereo, 3 on 5.1
};

// The work behind the messages; any entry may be null.
struct AudioMixerServices {
  void* context = nullptr;
  AudioMixerDestinations (*destinations)(void* context, QZPROJECT* project) = nullptr;
  void (*setLatency)(void* context, int64_t latency, int32_t bufferCount) = nullptr;
  HRESULT (*startPlayback)(void* context, QZPROJECT* project, int64_t position, bool drain) = nullptr;
  void (*stopPlayback)(void* context, QZPROJECT* project) = nullptr;
  void (*startMonitoring)(void* context, QZPROJECT* project, int64_t position) = nullptr;
  void (*stopMonitoring)(void* context, QZPROJECT* project) = nullptr;
  // The loop point read at messages 6, 7, 8 and 10 (QZT_NO_LOOP without a graph).
  void (*setLoop)(void* context, QZPROJECT* project, const QzTransportLoop& loop) = nullptr;
  void (*resetReaders)(void* context, QZPROJECT* project, int64_t position) = nullptr;
  // Frees the envelopes whose freeing was put off, unless an engine thread may still read them.
  void (*freeDeferredEnvelopes)(void* context) = nullptr;
  // Mixing into the node's buffer (messages 25, 28, 30, 31): frames, or AUDIOMIXER_NOTHING.
  int32_t (*mix)(void* context, QZPROJECT* project, int32_t message, const AudioMixerNode& node, float* buffer,
                 int32_t frames) = nullptr;
  // The tracks are silenced (a speed out of bounds) or heard again.
  void (*silenceTracks)(void* context, QZPROJECT* project, bool silenced) = nullptr;
  // The metronome, previews, event streams and bus outputs: their answers.
  int32_t (*other)(void* context, QZPROJECT* project, int32_t message, const AudioMixerNode& node, float* buffer,
                   int32_t frames) = nullptr;
};

struct AudioMixer;

HRESULT AudioMixer_Create(const AudioMixerServices& services, AudioMixer** out);
void AudioMixer_Destroy(AudioMixer** mixer);
// Answers message `type` for `project` (null: AUDIOMIXER_NOTHING for every message).
int32_t AudioMixer_Dispatch(AudioMixer* mixer, QZPROJECT* project, int32_t type, const AudioMixerNode& node,
                            float* buffer, int32_t frames);
// The frames mixed into the destination a message of `type` addresses (0 for
// other types or no such destination).
int64_t AudioMixer_GetDestinationTotal(const AudioMixer* mixer, int32_t type, const AudioMixerNode& node);
// The smallest count over the destinations still fed (INT64_MAX with none).
int64_t AudioMixer_GetConsumedPosition(const AudioMixer* mixer);
// The frames mixed for message 25 at index 0 (the master) since the start;
// frames asked at a speed out of bounds are not mixed and not counted.
int64_t AudioMixer_GetPlayedTotal(const AudioMixer* mixer);
// Repositions since the last start.
int32_t AudioMixer_GetGeneration(const AudioMixer* mixer);
// Whether the tracks are mixed at `speed` ("Audio playback speed lower
// bound" .. "Audio playback speed upper bound", both included).
bool AudioMixer_SpeedInBounds(double speed);

// Pan parameters the mixer keeps a default envelope for.
enum AudioMixerPanKey : int32_t {
  AUDIOMIXER_PAN_LEFT_RIGHT = 1,  // runs opposite to the pan parameter
  AUDIOMIXER_PAN_FRONT_BACK = 96,
  AUDIOMIXER_PAN_SURROUND_97 = 97,
  AUDIOMIXER_PAN_CENTRE = 101,
};
struct Envelope;
// The envelope a pan routine gets for a track's or bus's pan parameter that
// has no active envelope: one point at time 0 carrying the parameter's static
// `value` (negated for AUDIOMIXER_PAN_LEFT_RIGHT), range -1 to 1. The four
// are shared and rewritten by every call (one mixing pass at a time). Null
// for another key, or when the envelope could not be made.
Envelope* AudioMixer_DefaultPanEnvelope(AudioMixer* mixer, int32_t key, float value);
// A work buffer of `frames` frames of the format, its start on a 64-byte
// boundary; it grows to frames x block align + 64 bytes and never shrinks.
// Null when it cannot grow (or without a mixer or format).
void* AudioMixer_EnsureScratch(AudioMixer* mixer, const WAVEFORMATEX* format, int32_t frames);
// The scratch allocation's size in bytes (0 before the first use).
size_t AudioMixer_GetScratchSize(const AudioMixer* mixer);

// The engine's mixer, which the node callback answers with (null: none, and
// every message produces nothing). The engine sets it at start-up and clears
// it at shutdown.
void AudioMixer_SetCurrent(AudioMixer* mixer);
AudioMixer* AudioMixer_Current();
// The callback the kernel's playback graph is given: the node's record spelled
// out for AudioMixer_Dispatch of the current mixer. `context` is an
// AudioMixerContext; `index` the bus or FX send a mixing message addresses.
int32_t AudioMixer_NodeCallback(const QzMixNodeRequest* node, int32_t type, void* context, LONG_PTR index,
                                void* buffer, int32_t frames, void* out, uint32_t flags);
