/*
 * Turns playback blocks and transport changes into messages to one installed callback. Start or
 * Cue begins a run, Pass sends the mix, bus, send and metronome requests of a block in that order,
 * and Stop ends the run. The critical section guards the run's fields and is held across the
 * callback. A second, reader-writer lock covers the loop, latency and bus-output values, so their
 * getters need not wait for a pass. Where both are needed, the critical section is taken first.
 */
#include "kernel/mixer/qzmixernodegraph.h"

#include "kernel/base/qzsectionlock.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/mixer/qzmixerhost.h"

namespace {

using Lock = QzSectionLock;

// Holds the graph interface's state lock, exclusive or shared, for a scope.
class StateLock {
 public:
  explicit StateLock(SRWLOCK& lock, bool exclusive = true) : lock_(lock), exclusive_(exclusive) {
    if (exclusive_) AcquireSRWLockExclusive(&lock_);
    else AcquireSRWLockShared(&lock_);
  }
  ~StateLock() {
    if (exclusive_) ReleaseSRWLockExclusive(&lock_);
    else ReleaseSRWLockShared(&lock_);
  }
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

 private:
  SRWLOCK& lock_;
  // Remembers the mode for the destructor, since an SRW lock must be released in the mode it was
  // acquired in.
  const bool exclusive_;
};

// Two loop records the play goes round alike: both off, or on over the same frames.
bool SameLoop(const QzTransportLoop& a, const QzTransportLoop& b) {
  const bool on = QzTransportLoop_IsOn(a);
  if (on != QzTransportLoop_IsOn(b)) return false;
  return !on || (a.loopStart == b.loopStart && a.loopLength == b.loopLength);
}

constexpr uint16_t kSampleBits = 32;

WAVEFORMATEX FloatFormat(uint32_t channels, uint32_t rate) {
  WAVEFORMATEX f = {};
  f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  f.nChannels = WORD(channels);
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = kSampleBits;
  // Two channels give 2 * 4 = 8 bytes a frame, and 384000 bytes a second at 48000. The transport
  // messages pass zero channels and rate, which makes both values zero.
  f.nBlockAlign = WORD(channels * sizeof(float));
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

}  // namespace

QzMixerNodeLayout QzMixerNodeLayout_OfActiveMixer() {
  QzMixerNodeLayout layout;
  QzMixerEngine* mixer = Mixer_GetActive();
  // With no active mixer the caller gets the layout's default values.
  if (!mixer) return layout;
  layout.mixerType = Mixer_GetMixerType(mixer);
  layout.buses = mixer->CountChannels(kMixerBus);
  layout.fxSends = mixer->CountChannels(kMixerFxSend);
  layout.monitoring = mixer->IsMonitoring() != FALSE;
  mixer->Release();
  return layout;
}

QzMixerNodeGraph::QzMixerNodeGraph() { InitializeCriticalSection(&lock_); }

QzMixerNodeGraph::~QzMixerNodeGraph() { DeleteCriticalSection(&lock_); }

// Waits for a pass running on another thread, so once this returns the old callback and context
// are no longer in use there.
void QzMixerNodeGraph::SetNodeCallback(QzMixNodeCallback callback, void* context) {
  Lock lock(lock_);
  callback_ = callback;
  context_ = context;
}

BOOL QzMixerNodeGraph::HasNodeCallback() {
  Lock lock(lock_);
  return callback_ ? TRUE : FALSE;
}

BOOL QzMixerNodeGraph::IsRunning() {
  Lock lock(lock_);
  return running_ ? TRUE : FALSE;
}

// Takes the lock and drops it at once, which returns only after a pass on another thread has
// finished. A critical section lets its owner in again, so a call from inside the callback does
// not wait.
void QzMixerNodeGraph::WaitForPass() { Lock lock(lock_); }

QzMixNodeRequest QzMixerNodeGraph::Node(uint32_t channels, uint32_t rate, uint32_t mask, double speed,
                                        int64_t position) const {
  // Pass adds the stream position and count-in itself where a message needs them; the other
  // messages keep the initial values.
  QzMixNodeRequest node = {};
  node.size = sizeof node;
  node.graph = const_cast<QzMixerNodeGraph*>(this);
  node.mixerType = layout_.mixerType;
  node.channelMask = mask;
  node.format = FloatFormat(channels, rate);
  node.speed = speed;
  node.position = position;
  return node;
}

int32_t QzMixerNodeGraph::Send(const QzMixNodeRequest& node, int32_t message, LONG_PTR index, float* buffer,
                               int32_t frames) {
  // With no callback installed, a message is simply answered with QZMIXNODE_NOTHING.
  return callback_ ? callback_(&node, message, context_, index, buffer, frames, nullptr, 0) : QZMIXNODE_NOTHING;
}

// The caller must hold the critical section. Marking the run fresh keeps its first pass from being
// reported as a reposition.
void QzMixerNodeGraph::Begin(const QzMixerNodeLayout& layout, int64_t position, double speed,
                             const QzTransportLoop& loop) {
  layout_ = layout;
  running_ = true;
  fresh_ = true;
  next_ = position;
  speed_ = speed;
  StateLock state(stateLock_);
  loop_ = loop;
  busOutputLive_ = layout.monitoring;
}

void QzMixerNodeGraph::Start(const QzMixerNodeLayout& layout, int64_t position, double speed,
                             const QzTransportLoop& loop) {
  Lock lock(lock_);
  Begin(layout, position, speed, loop);
  // A start while a run plays is a restart: the program stops and starts again.
  const QzMixNodeRequest node = Node(0, 0, 0, speed, position);
  Send(node, QZMIXNODE_LATENCY, 0, nullptr, 0);
  Send(node, QZMIXNODE_START, 0, nullptr, 0);
}

void QzMixerNodeGraph::Cue(const QzMixerNodeLayout& layout, int64_t position, double speed,
                           const QzTransportLoop& loop) {
  Lock lock(lock_);
  // Read before Begin, which sets the flag: afterwards a cue from standstill would look like one
  // during play and the latency message would be left out.
  const bool playing = running_;
  Begin(layout, position, speed, loop);
  const QzMixNodeRequest node = Node(0, 0, 0, speed, position);
  if (!playing) Send(node, QZMIXNODE_LATENCY, 0, nullptr, 0);
  Send(node, QZMIXNODE_RESET_READERS, 0, nullptr, 0);
  Send(node, QZMIXNODE_START_CUED, 0, nullptr, 0);
}

void QzMixerNodeGraph::SetLoop(const QzTransportLoop& loop, int64_t position) {
  Lock lock(lock_);
  bool changed;
  {
    // This scope ends before the message is sent. SRW locks are not recursive, so a callback
    // asking for the loop point would deadlock if the lock were still held.
    StateLock state(stateLock_);
    changed = !SameLoop(loop, loop_);
    loop_ = loop;
  }
  if (changed && running_) Send(Node(0, 0, 0, speed_, position), QZMIXNODE_LOOP_CHANGED, 0, nullptr, 0);
}

void QzMixerNodeGraph::SetLatency(int64_t latency, int32_t bufferCount) {
  Lock lock(lock_);
  bool changed;
  {
    StateLock state(stateLock_);
    changed = latency != latency_ || bufferCount != bufferCount_;
    latency_ = latency;
    bufferCount_ = bufferCount;
  }
  // No position comes with a latency change, so the message carries the frame where the next block
  // is expected.
  if (changed && running_) Send(Node(0, 0, 0, speed_, next_), QZMIXNODE_LATENCY_CHANGED, 0, nullptr, 0);
}

void QzMixerNodeGraph::GetLatency(int64_t* latency, int32_t* bufferCount) {
  // Shared mode lets several readers in together, and leaving the critical section alone lets the
  // callback's own threads read during a pass.
  StateLock state(stateLock_, false);
  if (latency) *latency = latency_;
  if (bufferCount) *bufferCount = bufferCount_;
}

void QzMixerNodeGraph::GetLoopPoint(QzTransportLoop* loop) {
  if (!loop) return;
  StateLock state(stateLock_, false);
  *loop = loop_;
}

BOOL QzMixerNodeGraph::IsBusOutputLive() {
  StateLock state(stateLock_, false);
  return busOutputLive_ ? TRUE : FALSE;
}

void QzMixerNodeGraph::Stop(int64_t position) {
  Lock lock(lock_);
  if (!running_) return;
  // Cleared before the message, so the callback already sees the graph as not running, and a
  // second Stop sends nothing.
  running_ = false;
  Send(Node(0, 0, 0, speed_, position), QZMIXNODE_STOP, 0, nullptr, 0);
}

void QzMixerNodeGraph::Pass(const QzMixerNodeBlock& block) {
  Lock lock(lock_);
  if (!running_ || !callback_ || !block.buffer || !block.frames) return;
  speed_ = block.speed;
  // After a block at 1000 with 512 frames, the next is expected at 1512. A block starting
  // elsewhere is announced as a jump before its mix is requested.
  if (!fresh_ && block.timeline != next_)
    Send(Node(block.channels, block.rate, 0, block.speed, block.timeline), QZMIXNODE_REPOSITION, 0, nullptr, 0);
  fresh_ = false;
  next_ = block.timeline + int64_t(block.frames);

  // The count-in's frames come first: the project is silent under them.
  const uint32_t counting = block.countIn < block.frames ? block.countIn : block.frames;
  const int32_t mixed = int32_t(block.frames - counting);
  const int64_t at = block.timeline + counting;
  if (mixed > 0) {
    QzMixNodeRequest master = Node(block.channels, block.rate, QZMIXNODE_FRONT_PAIR, block.speed, at);
    master.stream = block.stream + counting;
    Send(master, QZMIXNODE_MIX_BUS, 0, block.buffer + size_t(counting) * block.channels, mixed);
    if (layout_.mixerType == QZMIXER_TYPE_SURROUND)
      for (uint32_t pair : {QZMIXNODE_REAR_PAIR, QZMIXNODE_CENTRE_PAIR}) {
        // The extra surround pairs are the same request with another channel mask and no buffer;
        // only the front pair gets the block's buffer.
        QzMixNodeRequest node = master;
        node.channelMask = pair;
        Send(node, QZMIXNODE_MIX_BUS, 0, nullptr, mixed);
      }
    QzMixNodeRequest destination = master;
    destination.channelMask = 0;
    // Starts at 1 because index 0 was the master request above. Sends count from 0.
    for (int32_t bus = 1; bus <= layout_.buses; ++bus) Send(destination, QZMIXNODE_MIX_BUS, bus, nullptr, mixed);
    for (int32_t send = 0; send < layout_.fxSends; ++send)
      Send(destination, QZMIXNODE_MIX_FX_SEND, send, nullptr, mixed);
  }
  // Sent last and for the whole block, count-in included, so it works on a buffer that already
  // holds the mix. The count-in field tells how many leading frames belong to the count.
  QzMixNodeRequest clicks = Node(block.channels, block.rate, QZMIXNODE_FRONT_PAIR, block.speed, block.timeline);
  clicks.stream = block.stream;
  clicks.countIn = counting;
  Send(clicks, QZMIXNODE_METRONOME, 0, block.buffer, int32_t(block.frames));
}

QzMixerNodeGraph* Mixer_GetPlaybackGraph() {
  // Constructed on the first call and shared by the whole process, so callers must not delete the
  // pointer they get.
  static QzMixerNodeGraph graph;
  return &graph;
}

void Mixer_SetNodeCallback(QzMixNodeCallback callback, void* context) {
  Mixer_GetPlaybackGraph()->SetNodeCallback(callback, context);
}
