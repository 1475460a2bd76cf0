// The playback side of the kernel mixer graph. For every output block of a
// running play the graph asks the program, through the node callback the
// program registered, to fill each node of the active mixer's layout: the
// master (on a 5.1 mixer each of its three pairs), each bus, each FX send,
// then the metronome node. It tells the program when a run starts, when the
// play jumps (a loop wrap, a wind's blocks) and when the run stops, and keeps
// what the program may ask of it during any message (its graph interface):
// the output's latency and buffer count, the loop the run goes round and
// whether the run's bus outputs carry monitored input.
//
// The messages of a run, in the order they come:
// - a start: LATENCY (the output's latency), then START;
// - a cued start (the transport's cue while it stands): LATENCY,
//   RESET_READERS at the start (the program stops what streams and resets
//   the tracks' readers there), then START_CUED (the run starts without
//   stopping first);
// - a cue while the run plays (a relocate): RESET_READERS and START_CUED at
//   the new place, in place of a reposition; the run goes on from there;
// - a start while the run plays (a restart): LATENCY, START;
// - the loop set while the run plays: LOOP_CHANGED before the next block;
// - the output opened again with another latency while the run plays:
//   LATENCY_CHANGED before the next block;
// - a block that does not continue the last (a loop's wrap, a wind's
//   blocks): REPOSITION before it;
// - the stop: STOP.
// The transport has no pause of its own: a pause is a stop and a start.
//
// The program mixes buses and FX sends into the master in its own pass, so
// the graph plays the master node: the bus and FX-send nodes (and the rear
// and centre pairs of a 5.1 master on a stereo device) are asked without a
// buffer, which keeps each destination's count of frames played in step.
// The metronome node adds its clicks onto the output block it is given.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "kernel/mixer/qzplayformat.h"

// Mixer types (Mixer_GetMixerType).
constexpr int32_t QZMIXER_TYPE_NONE = 0;
constexpr int32_t QZMIXER_TYPE_STEREO = 1;
constexpr int32_t QZMIXER_TYPE_SURROUND = 2;  // a 5.1 master of three pairs

// The messages the graph sends.
enum QzMixNodeMessage : int32_t {
  QZMIXNODE_LATENCY = 0,          // a run starts: ask GetLatency
  QZMIXNODE_STOP = 1,
  QZMIXNODE_LATENCY_CHANGED = 3,  // the output's latency changed while the run plays: ask GetLatency
  QZMIXNODE_START = 6,
  QZMIXNODE_LOOP_CHANGED = 7,     // the loop was set while the run plays: ask GetLoopPoint
  QZMIXNODE_START_CUED = 8,       // the run starts (again) without stopping first, after RESET_READERS
  QZMIXNODE_RESET_READERS = 10,   // a cue: stop streaming, the tracks' readers reset at the position
  QZMIXNODE_REPOSITION = 11,
  QZMIXNODE_MIX_BUS = 25,      // index 0 the master, n bus n
  QZMIXNODE_MIX_FX_SEND = 28,  // index j the FX send j
  QZMIXNODE_METRONOME = 52,
};
// A node answer: nothing produced, the buffer plays as silence.
constexpr int32_t QZMIXNODE_NOTHING = -2;

// Speaker bits of the master's pairs.
constexpr uint32_t QZMIXNODE_FRONT_PAIR = 0x03;
constexpr uint32_t QZMIXNODE_CENTRE_PAIR = 0x0C;
constexpr uint32_t QZMIXNODE_REAR_PAIR = 0x30;

class QzMixerNodeGraph;

// What every message carries about its node; the callback only reads it.
struct QzMixNodeRequest {
  uint32_t size;             // sizeof(QzMixNodeRequest)
  QzMixerNodeGraph* graph;   // the graph sending it: its interface answers the queries below
  int32_t mixerType;         // QZMIXER_TYPE_*
  uint32_t channelMask;      // speaker bits of the node's buffer (0 for a bus or FX send)
  uint32_t flags;
  WAVEFORMATEX format;       // of the node's buffer (also given for a node without one)
  double speed;              // 1 normal, negative backwards
  int64_t position;          // timeline sample of the buffer's first frame (of a start, cue or loop change: where the play stands)
  int64_t stream;            // frames the run played before this block, its count-in included
  uint32_t countIn;          // frames at the buffer's start that belong to the count-in
};

// (node, message, context, index, buffer, frames, out, flags): frames
// produced, 0, or QZMIXNODE_NOTHING. `index` addresses the bus (0 the
// master) or the FX send of a mixing message; `buffer` is null for a node
// that only counts its frames.
typedef int32_t (*QzMixNodeCallback)(const QzMixNodeRequest* node, int32_t message, void* context, LONG_PTR index,
                                     void* buffer, int32_t frames, void* out, uint32_t flags);

// The nodes of a run.
struct QzMixerNodeLayout {
  int32_t mixerType = QZMIXER_TYPE_STEREO;
  int32_t buses = 0;    // besides the master
  int32_t fxSends = 0;
  bool monitoring = false;  // the mixer monitored its record inputs when the run was asked for
};
// The active mixer's layout (Mixer_SetActive); a stereo master alone without one.
QzMixerNodeLayout QzMixerNodeLayout_OfActiveMixer();

// One output block of a run, as the clock hands it over.
struct QzMixerNodeBlock {
  float* buffer = nullptr;  // interleaved float frames, silent on entry
  uint32_t frames = 0;
  uint32_t channels = 0;
  uint32_t rate = 0;
  int64_t timeline = 0;     // timeline sample of the first frame (before the start while counting in)
  int64_t stream = 0;       // frames the run played before this block
  uint32_t countIn = 0;     // frames at the start that belong to the count-in
  double speed = 1.0;
};

class QzMixerNodeGraph {
 public:
  QzMixerNodeGraph();
  ~QzMixerNodeGraph();
  QzMixerNodeGraph(const QzMixerNodeGraph&) = delete;
  QzMixerNodeGraph& operator=(const QzMixerNodeGraph&) = delete;

  // The program's node callback and its context; null sends nothing.
  // Waits for a pass in hand to end.
  void SetNodeCallback(QzMixNodeCallback callback, void* context);
  BOOL HasNodeCallback();
  // A run starts at the timeline sample with the layout, going round `loop`:
  // LATENCY, then START.
  void Start(const QzMixerNodeLayout& layout, int64_t position, double speed, const QzTransportLoop& loop = QZT_NO_LOOP);
  // A cued start at the timeline sample: LATENCY (unless a run plays), then
  // RESET_READERS and START_CUED there. A run that plays goes on from there:
  // the next block is not a reposition.
  void Cue(const QzMixerNodeLayout& layout, int64_t position, double speed, const QzTransportLoop& loop = QZT_NO_LOOP);
  // The loop the clock goes round, the play standing at `position`: while a
  // run plays a different loop is LOOP_CHANGED (nothing without a run).
  void SetLoop(const QzTransportLoop& loop, int64_t position);
  // The output's latency (100-ns) and its buffer count, whenever the clock's
  // output was opened: while a run plays a different one is LATENCY_CHANGED.
  void SetLatency(int64_t latency, int32_t bufferCount);
  // A block of the run: REPOSITION first when it does not continue the last
  // block, then the master's nodes, the buses', the FX sends' and the
  // metronome's. Nothing before a start.
  void Pass(const QzMixerNodeBlock& block);
  // The run stopped at the timeline sample: message STOP; nothing without a run.
  void Stop(int64_t position);
  BOOL IsRunning();
  // Returns once no message of this graph is in hand.
  void WaitForPass();

  // The graph interface: what the callback may ask during any message (and
  // anyone at any time; the answers never wait for a pass).
  // The output's latency and buffer count as last set (0 and 0 before).
  void GetLatency(int64_t* latency, int32_t* bufferCount);
  // The loop of the run (the last started, cued or set).
  void GetLoopPoint(QzTransportLoop* loop);
  // Whether the run's bus outputs carry monitored input: the run's mixer
  // monitored its record inputs when it was asked for.
  BOOL IsBusOutputLive();

 private:
  int32_t Send(const QzMixNodeRequest& node, int32_t message, LONG_PTR index, float* buffer, int32_t frames);
  QzMixNodeRequest Node(uint32_t channels, uint32_t rate, uint32_t mask, double speed, int64_t position) const;
  // A run begins (or begins again) with the layout and loop at `position`.
  void Begin(const QzMixerNodeLayout& layout, int64_t position, double speed, const QzTransportLoop& loop);

  CRITICAL_SECTION lock_;  // the messages, one at a time
  QzMixNodeCallback callback_ = nullptr;
  void* context_ = nullptr;
  QzMixerNodeLayout layout_;
  bool running_ = false;
  bool fresh_ = false;    // no block played since the start
  int64_t next_ = 0;      // the timeline sample the next block continues at
  double speed_ = 1.0;
  // What the graph interface answers: set under both locks, read under this
  // one alone, which is never held while anything else is taken.
  SRWLOCK stateLock_ = SRWLOCK_INIT;
  int64_t latency_ = 0;
  int32_t bufferCount_ = 0;
  QzTransportLoop loop_ = QZT_NO_LOOP;
  bool busOutputLive_ = false;
};

// The graph the transport's clock plays through.
QzMixerNodeGraph* Mixer_GetPlaybackGraph();
// Registers the program's node callback with the playback graph (null: none).
void Mixer_SetNodeCallback(QzMixNodeCallback callback, void* context);
