// What the engine mixer plays: the project's audio tracks, their events and
// mix settings, the buses and the master, in sample frames of the mix format.
// Built from a project by ProjectMixPlan_Build; tests build one directly.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>
#include <vector>

#include "audio/engine/graph/eventchain.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "model/core/envelope.h"

struct QZTRACK;

// The master is destination -1; buses are numbered from 0.
constexpr int32_t MIXPLAN_MASTER = -1;

struct MixPlanEvent {
  IQzReadAudioStream* stream;  // not owned; the plan's owner keeps it alive
  int64_t start;               // timeline frame of the event's first frame
  int64_t length;              // frames
  int64_t mediaOffset;         // 100 ns into the media at the event's start
  float gain;                  // linear
  int64_t fadeIn;              // frames
  int64_t fadeOut;             // frames
  int32_t fadeInCurve;         // envelope curve codes
  int32_t fadeOutCurve;
  bool muted;
  // What its chain is built from beside the stream: rate, stretch, channels,
  // effect graph and loop (not owned; the plan's owner keeps them).
  EventChainState chain = {};
};

struct MixPlanSend {
  int32_t bus;
  float gain;  // linear; a track's after its volume and volume envelope
  float pan;   // -1 left .. +1 right, by the sender's pan law
  // A bus's send level envelope (read in place of `gain`), or null; not owned.
  Envelope* levelEnvelope = nullptr;
  bool unpanned = false;  // a bus's send that ignores its pan (pan and law 0)
  // A track's send: before its fader (its level alone, heard while the track
  // is muted unless the plan says pre-fader sends listen to mute) or after it
  // (its volume and volume envelope times the level, silent while muted);
  // panned by the track's pan and pan envelope when it follows the pan, else
  // at `pan` by the track's law after the fader and not panned at all before.
  // A bus's send: before its fader (its level alone) or after it (the bus's
  // gains and volume envelope times the level); either way panned at `pan`
  // by the bus's law and silent while the bus is muted.
  bool preFader = false;
  bool followsPan = false;
};

// Input monitoring of an armed track: its live input is added to the events.
constexpr int32_t MIXPLAN_MONITOR_ALWAYS = 1;          // monitor mode 1
constexpr int32_t MIXPLAN_MONITOR_WHILE_RECORDING = 2; // monitor mode 2
struct MixPlanMonitor {
  bool active = false;           // the preference, the track's monitoring and its arm all on
  int32_t inputDevice = -1;
  int32_t inputKind = 0;
  int32_t recordChannelMode = 0; // 1 left, 2 right, 3 mono mix, else both
  int32_t mode = 0;              // MIXPLAN_MONITOR_*; other modes never add the input
  bool phaseInvert = false;
};

struct MixPlanTrack {
  // The project's track (null for plans built without one): a held track is
  // silent, and the mixer marks it busy while it renders it.
  QZTRACK* owner = nullptr;
  std::vector<MixPlanEvent> events;  // in start order
  float volume;                      // linear
  float pan;                         // -1 left .. +1 right
  int32_t panLaw;                    // PanLaw
  Envelope* volumeEnvelope;          // or null; not owned
  Envelope* panEnvelope;             // or null; not owned
  // On a 5.1 master: front/back (-1 rear .. +1 front), the centre's share
  // (0 .. 4) and the speakers it may reach (PANLAW_CH_* bits).
  float panY = 0.0f;
  float centre = 0.0f;
  uint32_t speakerMask = 0x37;
  // The surround pan path's front/back, smoothness and centre envelopes (or
  // null; not owned): on a 5.1 master the track moves along the path when it
  // has pan and front/back envelopes or a centre envelope.
  Envelope* frontBackEnvelope = nullptr;
  Envelope* smoothnessEnvelope = nullptr;
  Envelope* centreEnvelope = nullptr;
  bool mute;
  bool solo;
  // Its mute envelope (0 mutes, any other value plays), or null; not owned.
  // A muted run plays as a muted track: its pre-fader sends only.
  Envelope* muteEnvelope = nullptr;
  int32_t output;                    // MIXPLAN_MASTER or a bus
  // The send entry of the bus it plays into (switched on, level above 0), or
  // gain 0: after the fader its level multiplies the volume (with its level
  // envelope beside the volume envelope); before it the level adds to the
  // volume, and a muted track still plays into the bus at the level alone.
  MixPlanSend outputSend = {MIXPLAN_MASTER, 0.0f, 0.0f};
  std::vector<MixPlanSend> sends;
  MixPlanMonitor monitor;
  // The track's effect chain, run over its render (null: none); not owned.
  CQzAudioGraph* fxGraph = nullptr;
  void* fxOwner = nullptr;              // the track, as the effect automation knows it
  EnvelopeList* fxEnvelopes = nullptr;  // where its effect envelopes are
};

// A bus: its tracks' sum runs through its effect chain, then its gains, pan
// and mute into its output; its sends take the chain's output at their level.
struct MixPlanBus {
  float volume;                      // the left gain of its pair, linear
  float pan;                         // -1 left .. +1 right
  int32_t panLaw;                    // PanLaw
  bool mute;                         // its own mute button
  float rightVolume = volume;        // the right gain of its pair
  // The 5.1 master's other speakers: the gains of its centre, LFE, rear left
  // and rear right channels (its front pair takes volume and rightVolume).
  float centreVolume = volume;
  float lfeVolume = volume;
  float rearLeftVolume = volume;
  float rearRightVolume = volume;
  bool active = true;                // an inactive bus is silent everywhere
  // An FX send's input fader: the gains of the left and right channels of
  // what its feeds add up to, before its chain, its fader and its own sends.
  float inputLeft = 1.0f;
  float inputRight = 1.0f;
  // Assigned to an output port (the master always is): never panned, dimmed
  // by "Dim Mixer Output" in playback, and played beside the master rather
  // than through it.
  bool hardware = false;
  int32_t output = MIXPLAN_MASTER;   // the master or another bus
  // On a 5.1 master, a bus that plays into it is panned over its three
  // pairs: front/back (-1 rear .. +1 front), the centre's share (0 .. 4) and
  // the speakers it may reach (PANLAW_CH_* bits).
  float panY = 0.0f;
  float centre = 0.0f;
  uint32_t speakerMask = 0x37;
  Envelope* volumeEnvelope = nullptr;  // or null; not owned
  Envelope* panEnvelope = nullptr;
  // Its surround pan path's other envelopes, as a track's.
  Envelope* frontBackEnvelope = nullptr;
  Envelope* smoothnessEnvelope = nullptr;
  Envelope* centreEnvelope = nullptr;
  Envelope* muteEnvelope = nullptr;    // 0 silences, any other value plays
  std::vector<MixPlanSend> sends;      // towards other buses
  CQzAudioGraph* fxGraph = nullptr;    // its effect chain, or null; not owned
  // The chain runs after the bus's gains, pan and mute (post-volume), else
  // before them. Its sends take the bus's signal where the chain has not yet
  // run after its gains: after the chain when that runs first, before it
  // otherwise (a send after the fader applies the gains itself). A bus panned
  // over a 5.1 master runs a post-volume chain between its gains and mute
  // and its surround pan (the chain has the bus's two channels); the master's
  // chain runs over its six.
  bool fxPostVolume = false;
  void* fxOwner = nullptr;             // the bus channel, as the effect automation knows it
  EnvelopeList* fxEnvelopes = nullptr;
};

// A track and a bus at unity, centred, on the master, by the constant-power law.
MixPlanTrack MixPlanTrack_Default();
MixPlanBus MixPlanBus_Default();
// The gains of the bus's pair `pair` of a 5.1 master (0 front, 1 centre and
// LFE, 2 rear); any other pair (and a stereo mix) takes the front pair's.
void MixPlanBus_PairGains(const MixPlanBus& bus, int32_t pair, float gains[2]);

struct MixPlan {
  WAVEFORMATEX format;  // 32-bit float stereo at the project's rate
  std::vector<MixPlanTrack> tracks;
  std::vector<MixPlanBus> buses;
  // The master's own fader, mute and envelopes; it is always a hardware bus
  // (its hardware flag, output and sends are not read).
  MixPlanBus master = MixPlanBus_Default();
  // What a hardware bus's gains are multiplied by: 1, or the dim attenuation
  // while the mix is played live with "Dim Mixer Output" on.
  float dimGain = 1.0f;
  bool live = false;       // played (read ahead by the strobe), not rendered to a file
  bool recording = false;  // the transport records (monitor mode 2 adds the input then)
  // A 5.1 master: tracks and buses (FX sends too) on the master are panned
  // over its three pairs (front, centre and LFE, rear); hardware buses play
  // on its front pair. Its LFE channel runs through the low-pass when `lfeCutoff` is above 0.
  bool surround = false;
  double lfeCutoff = 0;   // Hz; 0 leaves the LFE unfiltered
  int32_t lfeQuality = 0; // 0 .. 2
  // "Pre-Fader sends listen to mute": a muted track's pre-fader sends are
  // silent too.
  bool preFaderSendsListenToMute = false;
  // Metric 10996: a track's post-fader send that does not follow the track's
  // pan is not panned at all (its own pan value is passed over).
  bool postFaderSendsSkipPan = false;
  // Cursor-time mixing (the host's cursor-time mode): 0 or more is the
  // timeline frame at which every track's envelopes and mute are read, once
  // for each chunk, whatever the chunk's own frames; -1 mixes each frame at
  // its own place.
  int64_t cursorFrame = -1;
  // The FX sends follow the buses in `buses`: plan bus `fxSendBase + j` is FX
  // send j (tracks and buses reach it through their sends; it plays into the
  // master or the bus its output names).
  int32_t fxSendBase = 0;
};

// An event of the whole stream from `start` on, at unity without fades.
MixPlanEvent MixPlanEvent_Make(IQzReadAudioStream* stream, int64_t start, int64_t length);
// Float stereo at the rate.
WAVEFORMATEX MixPlan_Format(uint32_t rate);
// S_OK when every destination, event and law is in range; E_INVALIDARG otherwise.
// A bus feeding itself, another's output or send that loops back, and a
// destination out of range are all E_INVALIDARG.
HRESULT MixPlan_Validate(const MixPlan& plan);
// The buses in an order where each comes after every bus that feeds it;
// empty when the routing loops (and there are buses).
std::vector<int32_t> MixPlan_BusOrder(const MixPlan& plan);
