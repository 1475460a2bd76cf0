// What the engine mixer plays: the project's audio tracks, their events and
// mix settings, the buses and the master, in sample frames of the mix format.
// Built from a project by ProjectMixPlan_Build; tests build one directly.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>
#include <vector>

#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/qzaudiofx.h"
#include "model/automation/envelope.h"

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
};

struct MixPlanSend {
  int32_t bus;
  float gain;  // linear, after the track's volume and volume envelope
  float pan;   // -1 left .. +1 right, by the track's pan law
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
  std::vector<MixPlanEvent> events;  // in start order
  float volume;                      // linear
  float pan;                         // -1 left .. +1 right
  int32_t panLaw;                    // PanLaw
  Envelope* volumeEnvelope;          // or null; not owned
  Envelope* panEnvelope;             // or null; not owned
  bool mute;
  bool solo;
  int32_t output;                    // MIXPLAN_MASTER or a bus
  std::vector<MixPlanSend> sends;
  MixPlanMonitor monitor;
  // The track's effect chain, run over its render (null: none); not owned.
  CQzAudioGraph* fxGraph = nullptr;
  void* fxOwner = nullptr;              // the track, as the effect automation knows it
  EnvelopeList* fxEnvelopes = nullptr;  // where its effect envelopes are
};

struct MixPlanBus {
  float volume;
  float pan;
  int32_t panLaw;
  bool mute;
};

struct MixPlan {
  WAVEFORMATEX format;  // 32-bit float stereo at the project's rate
  std::vector<MixPlanTrack> tracks;
  std::vector<MixPlanBus> buses;
  bool recording = false;  // the transport records (monitor mode 2 adds the input then)
};

// A track and a bus at unity, centred, on the master, by the constant-power law.
MixPlanTrack MixPlanTrack_Default();
MixPlanBus MixPlanBus_Default();
// An event of the whole stream from `start` on, at unity without fades.
MixPlanEvent MixPlanEvent_Make(IQzReadAudioStream* stream, int64_t start, int64_t length);
// Float stereo at the rate.
WAVEFORMATEX MixPlan_Format(uint32_t rate);
// S_OK when every destination, event and law is in range; E_INVALIDARG otherwise.
HRESULT MixPlan_Validate(const MixPlan& plan);
