/*
 * Drives a client callback through a playback run: a start message, then a set of requests for
 * each rendered block, then a stop message. Start copies the layout and the expected position,
 * Pass checks each block against that position and passes on the buses, effect sends and clicks,
 * and Stop ends the run. This state sits behind one lock that stays held while the callback runs,
 * so a slow callback holds up Stop, SetNodeCallback and the next Pass on other threads.
 */
#include "kernel/qzmixernodegraph.h"

#include "kernel/qzmixerengine.h"
#include "kernel/qzmixerhost.h"
#include "kernel/qzsectionlock.h"

namespace {

using Lock = QzSectionLock;

constexpr uint16_t kSampleBits = 32;

WAVEFORMATEX FloatFormat(uint32_t channels, uint32_t rate) {
  WAVEFORMATEX f = {};
  f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  f.nChannels = WORD(channels);
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = kSampleBits;
  // Two channels make a block of 8 bytes, which at 48000 frames a second gives 384000 bytes a
  // second.
  f.nBlockAlign = WORD(channels * sizeof(float));
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

}  // namespace

QzMixerNodeLayout QzMixerNodeLayout_OfActiveMixer() {
  QzMixerNodeLayout layout;
  QzMixerEngine* mixer = Mixer_GetActive();
  if (!mixer) return layout;
  layout.mixerType = Mixer_GetMixerType(mixer);
  layout.buses = mixer->CountChannels(kMixerBus);
  layout.fxSends = mixer->CountChannels(kMixerFxSend);
  // The layout holds copies by now, so it stays usable after the mixer reference is given back.
  mixer->Release();
  return layout;
}

QzMixerNodeGraph::QzMixerNodeGraph() { InitializeCriticalSection(&lock_); }

QzMixerNodeGraph::~QzMixerNodeGraph() { DeleteCriticalSection(&lock_); }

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

// Taking the lock is the whole job: Pass holds it from start to end, so a pass running on another
// thread has finished once this returns. A new pass may begin right after.
void QzMixerNodeGraph::WaitForPass() { Lock lock(lock_); }

QzMixNodeRequest QzMixerNodeGraph::Node(uint32_t channels, uint32_t rate, uint32_t mask, double speed,
                                        int64_t position) const {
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

// Callers hold the lock, which keeps callback_ and context_ a matching pair during the call.
int32_t QzMixerNodeGraph::Send(const QzMixNodeRequest& node, int32_t message, LONG_PTR index, float* buffer,
                               int32_t frames) {
  return callback_ ? callback_(&node, message, context_, index, buffer, frames, nullptr, 0) : QZMIXNODE_NOTHING;
}

void QzMixerNodeGraph::Start(const QzMixerNodeLayout& layout, int64_t position, double speed) {
  Lock lock(lock_);
  layout_ = layout;
  running_ = true;
  // Keeps the first pass from sending a reposition, even when its block begins somewhere other
  // than `position`.
  fresh_ = true;
  next_ = position;
  speed_ = speed;
  // A start while a run plays is a restart: the program stops and starts again.
  Send(Node(0, 0, 0, speed, position), QZMIXNODE_START, 0, nullptr, 0);
}

void QzMixerNodeGraph::Stop(int64_t position) {
  Lock lock(lock_);
  if (!running_) return;
  // Cleared before the message goes out, so a callback asking IsRunning on this thread already
  // gets FALSE.
  running_ = false;
  Send(Node(0, 0, 0, speed_, position), QZMIXNODE_STOP, 0, nullptr, 0);
}

void QzMixerNodeGraph::Pass(const QzMixerNodeBlock& block) {
  Lock lock(lock_);
  // A block skipped here leaves next_ and fresh_ as they were.
  if (!running_ || !callback_ || !block.buffer || !block.frames) return;
  speed_ = block.speed;
  // After a block of 512 frames at 48000 the next is expected at 48512; one at 50000 sends a
  // reposition first.
  if (!fresh_ && block.timeline != next_)
    Send(Node(block.channels, block.rate, 0, block.speed, block.timeline), QZMIXNODE_REPOSITION, 0, nullptr, 0);
  fresh_ = false;
  next_ = block.timeline + int64_t(block.frames);

  // The count-in's frames come first: the project is silent under them.
  const uint32_t counting = block.countIn < block.frames ? block.countIn : block.frames;
  // With 1024 frames and a count-in of 256, 768 frames are mixed from timeline + 256 on. A
  // count-in that covers the block leaves 0, and only the metronome request goes out.
  const int32_t mixed = int32_t(block.frames - counting);
  const int64_t at = block.timeline + counting;
  if (mixed > 0) {
    QzMixNodeRequest master = Node(block.channels, block.rate, QZMIXNODE_FRONT_PAIR, block.speed, at);
    master.stream = block.stream + counting;
    Send(master, QZMIXNODE_MIX_BUS, 0, block.buffer + size_t(counting) * block.channels, mixed);
    if (layout_.mixerType == QZMIXER_TYPE_SURROUND)
      for (uint32_t pair : {QZMIXNODE_REAR_PAIR, QZMIXNODE_CENTRE_PAIR}) {
        QzMixNodeRequest node = master;
        node.channelMask = pair;
        Send(node, QZMIXNODE_MIX_BUS, 0, nullptr, mixed);
      }
    QzMixNodeRequest destination = master;
    destination.channelMask = 0;
    // Buses count from 1 because index 0 is the master; effect sends count from 0.
    for (int32_t bus = 1; bus <= layout_.buses; ++bus) Send(destination, QZMIXNODE_MIX_BUS, bus, nullptr, mixed);
    for (int32_t send = 0; send < layout_.fxSends; ++send)
      Send(destination, QZMIXNODE_MIX_FX_SEND, send, nullptr, mixed);
  }
  QzMixNodeRequest clicks = Node(block.channels, block.rate, QZMIXNODE_FRONT_PAIR, block.speed, block.timeline);
  clicks.stream = block.stream;
  clicks.countIn = counting;
  // Sent last and over the whole block, count-in included, so the callback gets the buffer after
  // the master request has had its turn.
  Send(clicks, QZMIXNODE_METRONOME, 0, block.buffer, int32_t(block.frames));
}

QzMixerNodeGraph* Mixer_GetPlaybackGraph() {
  static QzMixerNodeGraph graph;
  return &graph;
}

void Mixer_SetNodeCallback(QzMixNodeCallback callback, void* context) {
  Mixer_GetPlaybackGraph()->SetNodeCallback(callback, context);
}
