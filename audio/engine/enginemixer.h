// The engine mixer: renders the plan's tracks a chunk at a time on the stream
// workers ahead of the mix; as each chunk is mixed, the workers apply each
// track's gains, envelopes and pans to its render (trackshares.h), then, in
// track order, each audible track is added into its output and sends;
// on the caller's thread the bus stage (busstage.h) runs each bus (after
// those that feed it) through its effect chain and fader into its output and
// its sends, and the master through its chain and fader (on a 5.1 master the
// chain over its six channels, each pair at its speakers' gains), with the
// buses on output ports beside it. Then its read-ahead asks the
// disk reader for the media around the next chunk. The same plan gives the same samples with any
// worker count. Every chunk posts its meter readings without waiting on a
// reader (audio/engine/mixing/mixmeters.h): each metered track's share of its output,
// each bus's output after its fader, and the master output.
// Played live, a track that hears its live input (input monitoring, by its
// monitor mode) is not rendered ahead: its chunk is rendered as the mixer
// takes it, and every chunk of that play follows the clock's blocks, so that
// each block's input (which the clock hands monitoring before the block is
// mixed) is heard in that block.
// Played live, the mix takes new settings (faders, pans, mutes, solos and
// send levels: audio/engine/mixing/mixsettings.h) from its exchange at every chunk:
// the workers render the tracks ahead without their gains, and each chunk's
// shares are made from the settings in force as the chunk is mixed, so a
// change is heard in the next chunk, ramped in over its first frames
// (audio/engine/signal/mixramp.h); every track is rendered then, heard or not, as
// its mute or solo may change. Settings of another shape are not taken: the
// mix says so (Reshaped) for its owner to start it again where it stands.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/engine/mixing/busstage.h"
#include "audio/engine/graph/diskreader.h"
#include "audio/engine/graph/enginepreroll.h"
#include "audio/engine/graph/mixplan.h"
#include "audio/engine/mixing/mixsettingsexchange.h"
#include "audio/engine/graph/renderahead.h"
#include "audio/engine/graph/streamworkers.h"
#include "audio/engine/graph/trackrender.h"
#include "audio/engine/mixing/trackshares.h"
#include "audio/engine/signal/windfilter.h"
#include "kernel/maths/qzxspline.h"

class EngineMixer {
 public:
  // The plan and the reader must outlive the mixer. `workers` as for
  // StreamWorkerPool_Create. E_INVALIDARG for a plan that fails validation.
  static HRESULT Create(const MixPlan* plan, DiskReader* reader, int32_t workers, EngineMixer** out);
  ~EngineMixer();
  EngineMixer(const EngineMixer&) = delete;
  EngineMixer& operator=(const EngineMixer&) = delete;

  // Writes `frames` frames of the destination (MIXPLAN_MASTER, the played
  // output; or a bus, what was fed into it after its effect chain) from
  // timeline frame `position` over `out`, `channels` interleaved: one channel
  // gets the mean of left and right, two the pair, more the pair and silence.
  // The master of a 5.1 plan is six channels (front left, front right,
  // centre, LFE, rear left, rear right): six or more get them, one or two the
  // downmix.
  // Reading on from where the last call ended continues the chunk in hand.
  // Played live, the play goes round the transport's loop (when it started
  // before the loop's end): the frames asked for from `position` on follow
  // it through the wrap, and a call that goes on where the play stands
  // continues it; the workers render on through the wrap.
  HRESULT Render(int32_t destination, int64_t position, float* out, int32_t frames, int32_t channels);
  // `frames` frames heard at `speed` timeline frames per frame (a wind or a
  // scrub; negative: backwards) from `position`: the mix at normal rate
  // rendered on demand on the caller's thread (the workers do not render
  // ahead while the speed is not 1) and read at the play's fractional places
  // by linear interpolation up to normal speed, faster as the mean of the
  // frames each step passes over; before the timeline's start is silence. The
  // next call at normal rate starts the workers again where the play stands.
  HRESULT RenderAtSpeed(int32_t destination, int64_t position, double speed, float* out, int32_t frames,
                        int32_t channels);
  // The timeline frame the play goes on at after the last frame rendered (-1 before any).
  int64_t PlayPosition() const { return playNext_; }
  // Whether the mix renders every track on demand (since a speed other than 1).
  bool Direct() const { return direct_; }
  // The output's latency (100-ns) changed while the mix plays: the workers
  // stay the track render buffering and the new latency ahead (within the
  // slots the mix was made with). At its start a played mix takes the
  // latency the engine was last told (CQZAudio5Engine::GetOutputLatency).
  void SetOutputLatency(int64_t latency);
  // Where the loop the play goes round comes from (live: live playback's,
  // audio/engine/graph/liveloop.h; a render to a file has none); for the mixer and its read-ahead.
  void SetLoopSource(EnginePreroll::LoopSource source);
  int32_t GetWorkerCount() const { return StreamWorkerPool_GetWorkerCount(workers_); }
  // Where new settings come from while the mix plays (null: none), and the
  // play they must have been read for.
  void SetSettingsExchange(MixSettingsExchange* exchange, uint64_t session);
  // Settings of another shape than the plan's came: the mix goes on with
  // the settings in force, and wants making again.
  bool Reshaped() const { return reshaped_; }
  // The stream workers' loop record (what the chunks laid out from now on go round).
  bool GetLoopRecord(QzTransportLoop* loop) const { return StreamWorkerPool_GetLoopRecord(workers_, loop); }
  // The read-ahead, for tests that look at what it holds.
  EnginePreroll* GetPreroll() { return preroll_.get(); }
  // The chunks the workers render ahead of the one being mixed.
  int32_t LookAheadChunks() const { return ahead_ && ahead_->Slots() > 1 ? ahead_->SteadyChunks() : 0; }
  // The chunks rendered at a start (the look-ahead, or more when the
  // prebuffer asks for more), which a play waits for before it is heard.
  int32_t PrebufferChunks() const { return ahead_ ? ahead_->Slots() - 1 : 0; }
  // Frames of the plan's track rendered beyond the chunk in hand (0 for a
  // track not rendered, or before the first chunk).
  int64_t FramesRenderedAhead(size_t track) const;

 private:
  EngineMixer(const MixPlan* plan) : plan_(plan) {}
  HRESULT Init(DiskReader* reader, int32_t workers);
  HRESULT RenderFrames(int32_t destination, int64_t position, float* out, int32_t frames, int32_t channels);
  // The next chunk of the play (`continues`), or a start at `position`;
  // `frames`: what the caller asks for from there.
  HRESULT RenderChunk(int64_t position, bool continues, int32_t frames);
  QzTransportLoop CurrentLoop() const;
  // Renders the track's chunk at `place` into its slot `slot`.
  static HRESULT RenderTrack(void* context, int32_t item, const RenderAheadPlace& place, int32_t slot,
                             bool waitForDisk, ConverterPool* pool);
  static HRESULT SumSlice(void* context, int32_t item, ConverterPool* pool);
  // The track's shares of the chunk in hand from its render, by the settings
  // in force (ramped in from those before when they changed).
  static HRESULT ShareTrack(void* context, int32_t item, ConverterPool* pool);
  // New settings from the exchange, if any, at a chunk's start.
  void TakeSettings();
  // Each audible track's chunk in hand, ready or left out.
  HRESULT TakeTrackChunks(int64_t chunk);
  void FollowPunch();
  void PostTrackMeter(size_t track, int64_t position, const float* share);
  bool PreparePaths();

  const MixPlan* plan_;
  DiskReader* reader_ = nullptr;
  StreamWorkerPool* workers_ = nullptr;
  std::vector<TrackRenderer*> renderers_;
  // Per track and render-ahead slot: what the track's render made (stereo).
  std::vector<std::vector<std::vector<float>>> renders_;
  // Per track: its share of its output and of each send in the chunk in
  // hand, and what the settings before a change made of them.
  std::vector<std::vector<float>> trackOut_;
  std::vector<std::vector<std::vector<float>>> trackSends_;
  std::vector<std::vector<float>> trackOutBefore_;
  std::vector<std::vector<std::vector<float>>> trackSendsBefore_;
  // The settings in force (the bus stage mixes by them too) and, for the
  // chunk after a change, those before it; only the mixer's thread changes
  // them, between chunks.
  MixPlan mix_ = {};
  MixPlan before_ = {};
  std::vector<TrackHearing> hearingBefore_;
  bool ramping_ = false;      // the chunk mixed next ramps from `before_`
  std::vector<char> ramps_;   // per track: its values changed
  MixSettingsExchange* exchange_ = nullptr;
  uint64_t session_ = 0;
  bool reshaped_ = false;
  std::unique_ptr<RenderAhead> ahead_;  // over the audible tracks
  int32_t slot_ = 0;                    // the slot of the chunk in hand
  std::vector<char> available_;         // per audible track: its chunk in hand is there
  // Indices of the tracks rendered, in order: those heard and the muted ones
  // whose pre-fader sends still sound.
  std::vector<int32_t> audible_;
  std::vector<int32_t> unrendered_;  // the others
  std::vector<TrackHearing> hearing_;  // per track, by the settings in force
  // The buses and the master the tracks' shares are summed into.
  BusStage buses_;
  std::unique_ptr<EnginePreroll> preroll_;
  // The surround pan path objects: one per track that follows a path (used
  // only by the worker rendering the track).
  std::vector<std::unique_ptr<CQzXSpline>> trackPaths_;
  // The chunk in hand: its number since the start and where it lies.
  int64_t chunk_ = 0;
  RenderAheadPlace place_;
  int64_t chunkStart_ = 0;
  int32_t chunkFrames_ = STREAMWORKERS_CHUNK;
  // The chunks' length: the clock's block while a track hears live input
  // (played live), else the workers' chunk.
  int32_t chunkLength_ = STREAMWORKERS_CHUNK;
  std::vector<char> inStep_;  // per audible track: rendered as its chunk is taken (it hears live input)
  // The loop the play goes round (as last read from the source).
  EnginePreroll::LoopSource loopSource_ = nullptr;
  QzTransportLoop loop_ = {};
  bool haveChunk_ = false;
  bool direct_ = false;           // every track rendered on demand (a speed other than 1)
  int64_t playNext_ = -1;
  WindFilter windFilter_;         // the low-pass a block faster than normal reads through
  std::vector<float> varispeed_;  // the normal-rate mix a block at another speed reads
  bool rendered_ = false;  // a chunk was rendered before (the next one may continue it)
  // The chunk in hand is mixed as recorded (FollowPunch); the tracks' renders read it.
  std::atomic<bool> recordingNow_{false};
  bool punchHeard_ = false;  // the running punch-in was reached
};
