// One run of record monitoring while the transport stands: the project's mix
// settings as they are when it is made (a plan without events), one renderer
// per monitored track (armed, input monitoring on), the buses and master of
// the plan (busstage.h) and a stream worker pool in its monitoring-only
// state. It is made on the GUI thread and mixed on the clock's thread, block
// by block: each monitored track hears the input of its own device through
// its record-monitor chain and effect graph and is mixed into its
// destinations as live playback mixes it (its output bus and its sends,
// before or after its fader), the buses run their chains and faders into the
// master, and the master its chain and fader, every other track silent. The
// tracks' shares, the buses, the output and the armed tracks' inputs are
// posted for the meters as the playback mix posts them. Envelopes are read
// where the transport stands.
//
// A run never changes once made: when the project's monitoring settings
// change, a new run takes over (enginemonitor.cpp), and Differs tells whether
// one is needed.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "audio/engine/mixing/busstage.h"
#include "audio/engine/graph/diskreader.h"
#include "audio/engine/projectmixplan.h"
#include "audio/engine/graph/streamworkers.h"
#include "audio/engine/graph/trackrender.h"
#include "audio/engine/mixing/trackshares.h"
#include "kernel/transport/qztransportclock.h"

struct QZPROJECT;
struct QZTRACK;

class MonitorRun {
 public:
  using InputKey = std::pair<int32_t, int32_t>;  // (device, kind)

  MonitorRun() = default;
  ~MonitorRun();
  MonitorRun(const MonitorRun&) = delete;
  MonitorRun& operator=(const MonitorRun&) = delete;

  // Reads the project's mix settings and which tracks are monitored, with
  // their envelopes read at timeline frame `cursor` (where the transport
  // stands). E_POINTER without a project, or the plan's failure.
  HRESULT Plan(QZPROJECT* project, int64_t cursor);
  // Whether this run would sound (or meter) otherwise than `other` (null:
  // none runs): another set of monitored tracks, devices read, fader, pan,
  // mute, solo, input, channel mode, sends, effect graph, a bus's or the
  // master's fader, pan, mute, routing, sends or effect chain, or a cursor
  // that moved under an envelope.
  bool Differs(const MonitorRun* other) const;
  // Makes the renderers over `reader` and starts the pool's monitoring. The
  // reader must outlive the run.
  HRESULT Prepare(DiskReader* reader);

  // The clock's thread: mixes the monitored tracks into `buffer` (`frames`
  // stereo frames at the clock's count `sample`) from the block's inputs and
  // posts the meter readings.
  void MixBlock(float* buffer, uint32_t frames, int64_t sample, const QzTransportMonitorInput* inputs,
                uint32_t inputCount);
  // The clock's thread, while the timeline runs: the block's inputs (`frames`
  // frames, the `stream`th frame of the play on) go to the monitored tracks'
  // record-monitor buffers before the block is mixed, where the play's
  // monitored tracks read them (audio/engine/enginemixer.h). A block that
  // does not follow the last starts the buffers again at its own input.
  void FeedPlayBlock(uint32_t frames, int64_t stream, const QzTransportMonitorInput* inputs, uint32_t inputCount);
  // The clock's thread, as `next` (null: none) takes over: the effect
  // graphs' automation hears the stop, and the meters of the tracks, buses
  // and devices the next run no longer covers are cleared.
  void Leave(const MonitorRun* next);

  // What the run covers (fixed once planned).
  const std::vector<InputKey>& Inputs() const { return inputs_; }  // the monitored tracks' inputs
  const std::vector<int32_t>& Devices() const { return devices_; }  // the armed tracks' devices, read each block
  int32_t TrackCount() const { return int32_t(tracks_.size()); }
  StreamWorkerPool* Pool() const { return pool_; }
  QZPROJECT* Project() const { return project_; }

  // Runs waiting to be freed, linked by the clock's thread.
  MonitorRun* retiredNext = nullptr;

 private:
  bool Monitors(const QZTRACK* track) const;
  bool Meters(int32_t bus) const;
  bool Reads(int32_t device) const;
  bool ReadsEnvelopes() const;
  // Mixes `frames` (at most a stage's chunk) at the clock's count `sample` into `buffer`.
  void MixPiece(float* buffer, uint32_t frames, int64_t sample);

  QZPROJECT* project_ = nullptr;
  ProjectMixPlan plan_;
  std::vector<const MixPlanTrack*> tracks_;  // the monitored ones, in the plan's order
  std::vector<TrackHearing> hearing_;        // theirs
  std::vector<InputKey> inputs_;
  std::vector<int32_t> devices_;
  bool anySolo_ = false;
  int64_t cursor_ = 0;
  StreamWorkerPool* pool_ = nullptr;
  std::vector<std::unique_ptr<TrackRenderer>> renderers_;
  std::vector<std::unique_ptr<CQzXSpline>> paths_;  // per monitored track following a 5.1 pan path, else null
  BusStage buses_;
  // One chunk each: a track's input, its share of its output (the master's
  // pairs on 5.1), its share of each send, and the output folded to stereo.
  std::vector<float> track_, share_, scratch_, out_;
  std::vector<std::vector<float>> sends_;
  // Feeds the inputs' buffers; false when a device of this run was not read
  // (a hand-over: the buffers start again with the next block).
  bool Feed(uint32_t frames, const QzTransportMonitorInput* inputs, uint32_t inputCount, bool meter, int64_t sample);

  int64_t next_ = -1;      // the clock's count the next monitoring block should start at
  int64_t playNext_ = -1;  // the play's frame the next played block should start at
};
