#include "audio/engine/graph/enginepreroll.h"

#include <mmsystem.h>

#include "audio/engine/graph/liveloop.h"
#include "kernel/mixer/qzmixerloop.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr uint32_t kPrerollUse = 1;  // the read-ahead's use bit of the reader's blocks
// The read-ahead never holds more than this share of the reader's pool, so
// that the mix's own reads always find a free block.
constexpr int32_t kPoolShareDivisor = 2;
// The stretch of the window a pass asks for across all tracks before it goes further.
constexpr int32_t kSliceMs = 500;
// How far past the media it plays a stretched event's window reaches.
constexpr int64_t kStretchReadAhead = 65536;

DWORD SystemClock() { return timeGetTime(); }

struct MediaMap {
  double ratio;   // media frames per timeline frame
  double origin;  // media frame at the event's start
};

bool MapOf(const MixPlanEvent& e, uint32_t outRate, MediaMap* map) {
  _QZFILESTREAMFORMATINFOv2 info = {};
  info.size = sizeof info;
  if (FAILED(e.stream->GetFormat(&info)) || !info.format.wave.sampleRate || !outRate) return false;
  // The event's rate moves it through its media faster or slower, whatever its pitch.
  map->ratio = double(info.format.wave.sampleRate) / outRate * EventChain_MediaSpeed(e.chain);
  if (!(map->ratio > 0)) return false;
  map->origin = std::floor(double(e.mediaOffset) * 1e-7 * info.format.wave.sampleRate + 0.5);
  return true;
}

bool Covers(const ReadBuffer* b, const IQzReadAudioStream* stream, int64_t at) {
  return b->stream == stream && !b->stale && at >= b->firstSample && at < b->firstSample + std::max(1, b->samples);
}

uint32_t Priority(double distance) {
  const double d = std::fabs(distance);
  return d >= double(std::numeric_limits<uint32_t>::max()) ? std::numeric_limits<uint32_t>::max() : uint32_t(d);
}

}  // namespace

EnginePreroll::EnginePreroll(const MixPlan* plan, DiskReader* reader, bool render,
                             const EnginePrerollSettings& settings)
    : plan_(plan), reader_(reader), render_(render), settings_(settings), clock_(&SystemClock),
      loopSource_(render ? nullptr : &LiveLoop_Get) {
  held_.resize(plan ? plan->tracks.size() : 0);
  // Without its thread the passes run on the caller's.
  if (settings_.threaded && FAILED(PrerollThread::Create(this, settings_.strobeMs, &thread_))) thread_ = nullptr;
}

EnginePreroll::~EnginePreroll() {
  delete thread_;  // handles what was sent, then ends
  LetGo(-1, nullptr);
}

void EnginePreroll::SetThreaded(bool threaded) {
  if (threaded == settings_.threaded) return;
  settings_.threaded = threaded;
  if (threaded) {
    PrerollThread* thread = nullptr;
    if (SUCCEEDED(PrerollThread::Create(this, settings_.strobeMs, &thread))) thread_ = thread;
  } else {
    delete thread_;  // what is queued is still handled, on the thread
    thread_ = nullptr;
  }
}

void EnginePreroll::Dispatch(PrerollMessage& message, bool wait) {
  if (!thread_) return Handle(message);
  // A message that cannot be queued is not sent.
  if (wait) thread_->Send(message);
  else thread_->PostUnwaited(message);
}

void EnginePreroll::Handle(PrerollMessage& m) {
  switch (m.type) {
    case PrerollMessageType::Run:
      Pass(*static_cast<const std::vector<int32_t>*>(m.pass.what), m.pass.position, m.pass.speed);
      break;
    case PrerollMessageType::ResetAndRun:
      LetGo(-1, nullptr);
      Pass(*static_cast<const std::vector<int32_t>*>(m.pass.what), m.pass.position, 1.0);
      break;
    case PrerollMessageType::ClearList: LetGo(m.track, nullptr); break;
    case PrerollMessageType::ClearStream: LetGo(m.track, m.stream); break;
    case PrerollMessageType::ResetLists: LetGo(-1, nullptr); break;
    case PrerollMessageType::RequestBlock: HandleRequest(m.request); break;
    case PrerollMessageType::DrainReads: DiskReader_Drain(reader_); break;
    case PrerollMessageType::FlushReads: DiskReader_Flush(reader_); break;
    case PrerollMessageType::PurgeStream: DiskReader_Purge(reader_, m.stream); break;
    case PrerollMessageType::Sync:
    case PrerollMessageType::Quit: break;
  }
}

bool EnginePreroll::Revisit(const PrerollPass& pass) {
  // Blocks the reader had none free for may be free by now.
  if (starved_) Pass(*static_cast<const std::vector<int32_t>*>(pass.what), pass.position, pass.speed);
  return starved_ || DiskReader_GetOutstanding(reader_) > 0;
}

void EnginePreroll::LetGo(int32_t track, IQzReadAudioStream* stream) {
  for (size_t t = 0; t < held_.size(); ++t) {
    if (track >= 0 && size_t(track) != t) continue;
    std::vector<Held>& list = held_[t];
    auto keep = std::stable_partition(list.begin(), list.end(),
                                      [&](const Held& h) { return stream && h.block->stream != stream; });
    for (auto it = keep; it != list.end(); ++it) DiskReader_ReleaseBlock(it->block);
    list.erase(keep, list.end());
  }
}

void EnginePreroll::HandleRequest(PrerollBlockRequest& q) {
  HRESULT result = S_OK;
  const DiskReadRequest request = {q.useBits,  reader_,    q.stream, q.stamp,  q.loadMode,
                                   q.position, q.priority, &result};
  ReadBuffer* block = DiskReader_GetBlock(&request);
  if (block && q.release) {
    DiskReader_ReleaseBlock(block);
    block = nullptr;
  }
  q.block = block;
  q.result = result;
}

ReadBuffer* EnginePreroll::RequestBlock(uint32_t useBits, IQzReadAudioStream* stream, uint32_t stamp,
                                        int32_t loadMode, int64_t position, uint32_t priority, int32_t kind,
                                        HRESULT* result) {
  HRESULT scratch;
  if (!result) result = &scratch;
  if (!thread_)
    return DiskReader_RequestBlock(useBits, reader_, stream, stamp, loadMode, position, priority, kind, result);
  *result = S_OK;
  if (kind < DISKREADER_QUEUE_ONLY || kind > DISKREADER_WAIT_LOADED || !stream) return nullptr;
  PrerollMessage m = {};
  m.type = PrerollMessageType::RequestBlock;
  m.request = {useBits, stream, stamp, loadMode, position, priority, false, nullptr, S_OK};
  if (ReadBuffer* cached = DiskReader_FindBlock(useBits, reader_, stream, stamp, position, priority)) {
    if (kind == DISKREADER_QUEUE_ONLY) {
      DiskReader_ReleaseBlock(cached);
      return nullptr;
    }
    const bool loaded = DiskReader_IsLoaded(cached) != 0;
    if (kind == DISKREADER_WAIT_ISSUED || loaded) {
      *result = loaded ? S_OK : S_FALSE;
      return cached;
    }
    // Still loading: issued already, it is waited for here while the
    // reader's threads load it.
    *result = DiskReader_AwaitBlock(cached);
    return cached;
  }
  if (kind == DISKREADER_QUEUE_ONLY) {
    m.request.release = true;  // the thread only starts the load
    thread_->PostUnwaited(m);
    return nullptr;
  }
  // The thread issues it, in order with its passes, flushes and purges; a
  // load the caller waits for is waited for on the caller's own thread, so
  // that the waits of several stream workers overlap rather than queue up
  // on the thread one after another (the reader's threads make the loads).
  if (!thread_->Send(m)) {
    *result = E_OUTOFMEMORY;
    return nullptr;
  }
  *result = m.request.result;
  ReadBuffer* block = m.request.block;
  if (!block || FAILED(*result)) return block;
  if (kind == DISKREADER_WAIT_LOADED) *result = DiskReader_AwaitBlock(block);
  else *result = DiskReader_IsLoaded(block) ? S_OK : S_FALSE;
  return block;
}

namespace {

PrerollMessage MessageOf(PrerollMessageType type, int32_t track = -1, IQzReadAudioStream* stream = nullptr) {
  PrerollMessage m = {};
  m.type = type;
  m.track = track;
  m.stream = stream;
  return m;
}

}  // namespace

void EnginePreroll::ResetAndRun(const std::vector<int32_t>& tracks, int64_t position, bool wait) {
  PrerollMessage m = MessageOf(PrerollMessageType::ResetAndRun);
  m.pass = {&tracks, position, 1.0};
  Dispatch(m, wait);
}

void EnginePreroll::ResetLists() {
  PrerollMessage m = MessageOf(PrerollMessageType::ResetLists);
  Dispatch(m);
}

void EnginePreroll::ClearTrack(int32_t track) {
  PrerollMessage m = MessageOf(PrerollMessageType::ClearList, track);
  Dispatch(m);
}

void EnginePreroll::ClearStream(int32_t track, IQzReadAudioStream* stream) {
  PrerollMessage m = MessageOf(PrerollMessageType::ClearStream, track, stream);
  Dispatch(m);
}

void EnginePreroll::DrainReads() {
  PrerollMessage m = MessageOf(PrerollMessageType::DrainReads);
  Dispatch(m);
}

void EnginePreroll::FlushReads() {
  PrerollMessage m = MessageOf(PrerollMessageType::FlushReads);
  Dispatch(m);
}

void EnginePreroll::PurgeStream(IQzReadAudioStream* stream) {
  PrerollMessage m = MessageOf(PrerollMessageType::PurgeStream, -1, stream);
  Dispatch(m);
}

void EnginePreroll::ReleaseMediaStream(IQzReadAudioStream* stream) {
  if (stream) ClearStream(-1, stream);
  else ResetLists();
  PurgeStream(stream);
}

void EnginePreroll::Sync() {
  if (thread_) thread_->Sync();
}

size_t EnginePreroll::HeldBlocks(int32_t track) {
  Sync();
  return track >= 0 && size_t(track) < held_.size() ? held_[size_t(track)].size() : 0;
}

int32_t EnginePreroll::Schedule(const std::vector<int32_t>& tracks, int64_t position, double speed) {
  if (!render_) {
    const DWORD now = clock_();
    if (ran_ && now - lastRun_ < DWORD(settings_.strobeMs)) return 0;
    lastRun_ = now;
    ran_ = true;
  } else {
    // A render runs faster than real time: its strobe is the mix it made. A
    // pass within a strobe's frames of the last one would ask for nothing the
    // 4 s window does not hold already; one that goes back (a new range) runs.
    const int64_t strobe = int64_t(settings_.strobeMs) * plan_->format.nSamplesPerSec / 1000;
    if (ran_ && position >= lastPosition_ && position - lastPosition_ < strobe) return 0;
    lastPosition_ = position;
    ran_ = true;
  }
  if (!thread_) return Pass(tracks, position, speed);
  thread_->Post({&tracks, position, speed});
  return 0;
}

int32_t EnginePreroll::Run(const std::vector<int32_t>& tracks, int64_t position, double speed) {
  Sync();
  return Pass(tracks, position, speed);
}

bool EnginePreroll::PrerollEvent(std::vector<Held>& held, const MixPlanEvent& e, int64_t from, int64_t to,
                                 int64_t position, int32_t* issued, size_t* budget) {
  MediaMap map;
  if (!MapOf(e, plan_->format.nSamplesPerSec, &map)) return true;
  int32_t align = 0;
  if (FAILED(e.stream->GetBlockAlign(&align)) || align <= 0) return true;
  // A looped event wraps its reads at the media's length.
  int64_t length = 0;
  const bool looped = (e.chain.flags & EVENTCHAIN_F_LOOP) && SUCCEEDED(e.stream->GetSampleCount(&length)) && length > 0;
  // Blocks start at multiples of their length, so passes from different
  // positions ask for the same blocks.
  const int64_t blockFrames = std::max(1, DiskReader_GetBlockSize(reader_) / align);
  // The media the frames read: forwards from the origin, or backwards from it.
  const bool backwards = EventChain_PlaysBackwards(e.chain);
  const double nearest = double(from - e.start) * map.ratio, farthest = double(to - e.start) * map.ratio;
  const double lo = backwards ? map.origin - std::ceil(farthest) - 1 : map.origin + std::floor(nearest);
  const double hi = backwards ? map.origin - std::floor(nearest) + 1 : map.origin + std::ceil(farthest) + 1;
  int64_t at = std::max<int64_t>(0, int64_t(lo));
  at -= at % blockFrames;
  int64_t last = int64_t(hi);
  // A stretched event's stretcher reads a little beyond the media it plays.
  if (EventChain_Stretches(e.chain)) last += kStretchReadAhead;
  // Once round a looped media covers all of it.
  if (looped) last = std::min(last, at + length + blockFrames);
  while (at < last) {
    // Its distance from the play position, in timeline frames.
    const double fromOrigin = backwards ? map.origin - double(at) : double(at) - map.origin;
    const uint32_t priority = Priority(double(e.start) + fromOrigin / map.ratio - double(position));
    // Where it lies in the media (a looped event's unwrapped place goes on past its end).
    const int64_t wrapped = looped ? at % length : at;
    const int64_t unwrap = at - wrapped;
    auto found =
        std::find_if(held.begin(), held.end(), [&](const Held& h) { return Covers(h.block, e.stream, wrapped); });
    ReadBuffer* block = nullptr;
    if (found != held.end()) {
      found->touched = true;
      block = found->block;
    } else {
      if (*budget == 0) return false;
      HRESULT result = S_OK;
      const DiskReadRequest request = {kPrerollUse, reader_, e.stream, 0, DISKREADER_LOAD_DIRECT, wrapped, priority,
                                       &result};
      block = DiskReader_GetBlock(&request);
      if (!block) {
        starved_ = starved_ || SUCCEEDED(result);  // no block free, rather than a failing stream
        return false;
      }
      auto again = std::find_if(held.begin(), held.end(), [&](const Held& h) { return h.block == block; });
      if (again != held.end()) {
        again->touched = true;
        DiskReader_ReleaseBlock(block);  // held already: one reference is enough
      } else {
        try {
          held.insert(held.begin(), Held{block, true});
        } catch (const std::bad_alloc&) {
          DiskReader_ReleaseBlock(block);
          return false;
        }
        --*budget;
        ++*issued;
      }
    }
    const int64_t next = unwrap + block->firstSample + std::max(1, block->samples);
    if (next <= at) break;
    at = next;
  }
  return true;
}

int32_t EnginePreroll::Pass(const std::vector<int32_t>& tracks, int64_t position, double speed) {
  if (!plan_ || !reader_) return 0;
  starved_ = false;
  for (std::vector<Held>& list : held_)
    for (Held& h : list) h.touched = false;
  size_t heldNow = 0;
  for (const std::vector<Held>& list : held_) heldNow += list.size();
  const size_t limit = size_t(std::max(0, DiskReader_GetMaxBlocks(reader_) / kPoolShareDivisor));
  size_t budget = limit > heldNow ? limit - heldNow : 0;
  const double perMs = std::max(std::fabs(speed), 1.0) * plan_->format.nSamplesPerSec * 0.001;
  const int32_t ahead = render_ ? settings_.renderAheadMs : settings_.aheadMs;
  const int32_t behind = speed >= 0 ? settings_.behindMs : ahead;
  const int64_t start = position - int64_t(perMs * behind);
  const int64_t end = start + int64_t(perMs * (settings_.behindMs + ahead));
  // Each track's window ends past `end` by its share of the output's latency.
  const int64_t latency = std::max<int64_t>(0, settings_.latencyFrames);
  const int64_t trackCount = int64_t(plan_->tracks.size());
  const int64_t walkEnd = end + latency;
  int32_t issued = 0;
  // A looping play reads on from the loop's start once its window reaches
  // the loop's end: the window is walked in pieces mapped into the loop.
  QzTransportLoop loop = {};
  const bool looping = loopSource_ && loopSource_(&loop);
  const uint32_t rate = plan_->format.nSamplesPerSec;
  // The pass's requests are all queued before the reader takes any, so that
  // it loads them nearest first.
  DiskReader_SetBusy(reader_, 1);
  // The window is walked in slices, each across every track, so that a pass
  // whose blocks do not all fit in its share of the reader's pool asks for
  // the nearest of every track first rather than for all of the first tracks'.
  const int64_t slice = std::max<int64_t>(1, int64_t(perMs * kSliceMs));
  for (int64_t at = start; at < walkEnd;) {
    int64_t from = at, length = std::min(walkEnd - at, slice);
    if (looping) {
      QZMixer_AdjustforLoop(&loop, rate, playStart_, &from, 0);
      QZMixer_BoundbyLoop(&loop, rate, playStart_, from, &length, 0);
    }
    if (length <= 0) break;
    // The piece's distance from the play position is its unwrapped one.
    const int64_t shiftedPosition = position - (at - from);
    for (int32_t index : tracks) {
      if (index < 0 || size_t(index) >= plan_->tracks.size()) continue;
      // What of this stretch of the walk lies inside the track's own window.
      const int64_t trackEnd = end + latency * (trackCount - index) / trackCount;
      const int64_t reach = std::min(length, trackEnd - at);
      if (reach <= 0) continue;
      std::vector<Held>& held = held_[size_t(index)];
      for (const MixPlanEvent& e : plan_->tracks[size_t(index)].events) {
        const int64_t first = std::max(from, e.start), last = std::min(from + reach, e.start + e.length);
        // Loop media played at a tempo are read from their copy in memory.
        if (e.muted || !e.stream || first >= last || EventChain_IsLoopTempo(e.chain)) continue;
        if (!PrerollEvent(held, e, first, last, shiftedPosition, &issued, &budget)) continue;
      }
    }
    at += length;
  }
  DiskReader_SetBusy(reader_, 0);
  // What this pass did not touch is no longer kept.
  for (std::vector<Held>& list : held_) {
    auto keep = std::stable_partition(list.begin(), list.end(), [](const Held& h) { return h.touched; });
    for (auto it = keep; it != list.end(); ++it) DiskReader_ReleaseBlock(it->block);
    list.erase(keep, list.end());
  }
  return issued;
}
