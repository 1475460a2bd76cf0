// A track's effect graph run live over the track's render: each block goes
// through the plug-ins of the track's chain in place, after the effect
// automation has handed them their parameter segments for the block.
//
// The automation itself lives above the engine: what the engine needs of it
// is the hook below, installed at start-up (without one, plug-ins play with
// the parameter values they hold).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/audio/qzaudiofx.h"

struct EnvelopeList;

// Who owns a graph, as the effect automation tells them apart: a track (the
// owner is its QZTRACK) or a bus, FX send or the master (its mixer channel).
constexpr int32_t TRACKFX_OWNER_TRACK = 1;
constexpr int32_t TRACKFX_OWNER_BUS = 2;

// What a track's effect graph tells the effect automation (on the render
// threads: never blocks). `rendered`: the graph plays in a render to a file
// (a mixdown), not in what the devices play.
struct ITrackFxAutomation {
  // The graph starts playing at `time` (100-ns), or the play jumped there.
  virtual void Start(void* owner, int32_t ownerKind, EnvelopeList* envelopes, CQzAudioGraph* graph, double rate,
                     int64_t time, bool rendered) = 0;
  // The block of `frames` at `time` comes next.
  virtual void Block(void* owner, int32_t ownerKind, EnvelopeList* envelopes, CQzAudioGraph* graph, double rate,
                     int64_t time, int32_t frames, bool rendered) = 0;
  // The graph stopped playing.
  virtual void Stop(void* owner, int32_t ownerKind, CQzAudioGraph* graph, bool rendered) = 0;

 protected:
  ~ITrackFxAutomation() = default;
};
// Installs the automation (null takes it back) and returns the one it
// replaces; without one the graphs play unautomated.
ITrackFxAutomation* TrackFx_InstallAutomation(ITrackFxAutomation* automation);

// The mix-wide bypass of every effect graph (tracks, buses, the master):
// while it is on each graph is heard dry from its next block on, says it
// delays nothing and its automation stops; switching it off plays the graph
// again from the block it meets, its automation restarted there. A track's
// chunks rendered ahead keep the switch as it stood then. Any thread.
void TrackFx_SetGlobalBypass(bool on);
bool TrackFx_IsGloballyBypassed();

// One track's graph while the track renders.
class TrackFx {
 public:
  // `graph` may be null (nothing to run); it is referenced while this lives,
  // and readied for blocks of `channels` channels at `rate`.
  TrackFx(CQzAudioGraph* graph, void* owner, EnvelopeList* envelopes, uint32_t rate,
          int32_t ownerKind = TRACKFX_OWNER_TRACK, uint32_t channels = 2);
  ~TrackFx();
  TrackFx(const TrackFx&) = delete;
  TrackFx& operator=(const TrackFx&) = delete;

  // Runs `frames` frames of `channels` interleaved channels (stereo, or the
  // six of a 5.1 master) from timeline frame `position` through the graph in
  // place. A block that does not follow the last one restarts the
  // automation at its position. The plug-ins' time, as the automation's
  // segments give it, counts from that restart. S_FALSE (the block left dry)
  // without a graph or while the global bypass is on.
  HRESULT Process(float* data, int64_t position, int32_t frames, uint32_t channels = 2);
  // Takes the global bypass as it stands now for everything until the next
  // call: a track renders a chunk with one reading of the switch, so a switch
  // during the chunk cannot leave its input read ahead by a latency the graph
  // is then not run with (or run without the latency read ahead). Before the
  // first call every block reads the switch afresh.
  void LatchBypass();
  // A graph that plays: there is one and the bypass, as it is read, is off.
  bool Active() const { return graph_ != nullptr && !Bypassed(); }
  // The frames the graph delays the sound by (0 when it does not play).
  int32_t LatencyFrames() const;
  // The graph stops playing here: its automation hears the stop now (not
  // when this goes), so that another run of the same graph may start it
  // afresh. The next block restarts it.
  void Stop() { StopAutomation(); }
  // The graph plays in a render to a file (its automation is told so).
  void SetRendered(bool rendered) { rendered_ = rendered; }

 private:
  CQzAudioGraph* graph_;
  void* owner_;
  int32_t ownerKind_;
  EnvelopeList* envelopes_;
  uint32_t rate_;
  int64_t next_ = -1;    // the frame the next block continues from; -1 before the first
  int64_t runStart_ = 0; // 100-ns: where the automation last (re)started; the plug-ins' time 0
  bool latched_ = false;  // the bypass is read from bypassed_, not the switch
  bool bypassed_ = false;
  bool rendered_ = false;

  bool Bypassed() const { return latched_ ? bypassed_ : TrackFx_IsGloballyBypassed(); }

  void StopAutomation();
};
