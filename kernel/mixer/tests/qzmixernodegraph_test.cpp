/*
 * Checks which messages the mixer's node graph sends to a program's callback, in what order and
 * with what values. A listener records each message together with what the graph interface answers
 * at that moment, and the tests compare the record with a list of wanted messages. The first tests
 * drive a graph by hand with Start, Cue, Pass and Stop; the later ones let the transport clock
 * pass its blocks through the playback graph. The callback and the active mixer are process-wide,
 * so tests that set them clear them again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/mixer/qzmixerengine.h"
#include "kernel/mixer/qzmixerhost.h"
#include "kernel/mixer/qzmixernodegraph.h"
#include "kernel/transport/qztransportclock.h"

namespace {

// One message as the program's callback received it.
struct Heard {
  // The fields up to channels are filled in order by a brace list in the callback, so their order
  // must not change without changing that list.
  int32_t message;
  LONG_PTR index;
  uint32_t mask;
  int32_t mixerType;
  bool buffered;
  ptrdiff_t offset;  // of the buffer from the block's start, in floats
  int32_t frames;
  int64_t position;
  int64_t stream;
  uint32_t countIn;
  double speed;
  uint16_t channels;
  // What the graph interface answered during the message.
  int64_t latency = 0;
  int32_t bufferCount = 0;
  QzTransportLoop loop = QZT_NO_LOOP;
  BOOL busOutputLive = FALSE;
};

struct Listener {
  // With the clock running, the callback writes the record on another thread while the test reads
  // it, so both sides take this lock.
  std::mutex lock;
  std::vector<Heard> heard;
  const float* block = nullptr;  // the block being passed, to place each buffer in it
  int32_t masterAnswer = 0;
  // The master's node writes its position into its frames, so the output shows what it played.
  bool writeMaster = false;

  static int32_t Callback(const QzMixNodeRequest* node, int32_t message, void* context, LONG_PTR index, void* buffer,
                          int32_t frames, void*, uint32_t) {
    auto* self = static_cast<Listener*>(context);
    std::lock_guard<std::mutex> hold(self->lock);
    auto* samples = static_cast<float*>(buffer);
    // Without a known block, as in the clock's tests, the offset stays -1 even when a buffer came;
    // buffered alone tells that one was passed.
    Heard h = {message, index, node->channelMask, node->mixerType, samples != nullptr,
               samples && self->block ? samples - self->block : -1, frames, node->position, node->stream,
               node->countIn, node->speed, node->format.nChannels};
    // Asked from inside the callback, because the answers may have changed by the time the test
    // looks. The graph must therefore allow these calls while it is sending a message.
    node->graph->GetLatency(&h.latency, &h.bufferCount);
    node->graph->GetLoopPoint(&h.loop);
    h.busOutputLive = node->graph->IsBusOutputLive();
    self->heard.push_back(h);
    if (self->writeMaster && samples && message == QZMIXNODE_MIX_BUS && index == 0)
      for (int32_t f = 0; f < frames; ++f)
        for (uint16_t c = 0; c < node->format.nChannels; ++c)
          samples[size_t(f) * node->format.nChannels + c] = float(node->position + f);
    // The master's node alone has an answer a test can choose; the other messages are answered
    // with QZMIXNODE_NOTHING.
    return message == QZMIXNODE_MIX_BUS && index == 0 ? self->masterAnswer : QZMIXNODE_NOTHING;
  }
  std::vector<Heard> Take() {
    std::lock_guard<std::mutex> hold(lock);
    // Moving the record out leaves an empty one behind, so each call returns just what was heard
    // since the last.
    return std::move(heard);
  }
};

std::string Describe(const Heard& h) {
  return "message " + std::to_string(h.message) + " index " + std::to_string(h.index) + " mask " +
         std::to_string(h.mask) + " at " + std::to_string(h.position);
}

TEST(MixerNodeGraphTest, EachBlockAsksTheMastersBusesFxSendsAndMetronomesNodes) {
  const struct Case {
    const char* name;
    int32_t mixerType, buses, fxSends;
    uint32_t countIn;  // of the first block
  } cases[] = {
      {"stereo master alone", QZMIXER_TYPE_STEREO, 0, 0, 0},
      {"stereo, two buses and an FX send", QZMIXER_TYPE_STEREO, 2, 1, 0},
      {"5.1 master, a bus, three FX sends", QZMIXER_TYPE_SURROUND, 1, 3, 0},
      {"count-in over part of the block", QZMIXER_TYPE_STEREO, 1, 1, 100},
      {"count-in over the whole block", QZMIXER_TYPE_SURROUND, 1, 0, 480},
  };
  constexpr uint32_t kFrames = 480, kChannels = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QzMixerNodeGraph graph;
    Listener listener;
    graph.SetNodeCallback(&Listener::Callback, &listener);
    std::vector<float> buffer(kFrames * kChannels);
    listener.block = buffer.data();
    QzMixerNodeBlock block;
    block.buffer = buffer.data();
    block.frames = kFrames;
    block.channels = kChannels;
    block.rate = 48000;
    // Places the count-in before the run's start at 1000. With 100 frames of it the block begins
    // at 900, and the mix begins at its frame 100, which is position 1000.
    block.timeline = 1000 - int64_t(c.countIn);
    block.countIn = c.countIn;
    // The graph has not been started, so the block must pass without a single message.
    graph.Pass(block);
    EXPECT_TRUE(listener.Take().empty()) << "a block before the start";

    QzMixerNodeLayout layout;
    layout.mixerType = c.mixerType;
    layout.buses = c.buses;
    layout.fxSends = c.fxSends;
    graph.Start(layout, 1000, 1.0);
    graph.Pass(block);
    const std::vector<Heard> heard = listener.Take();

    std::vector<Heard> wanted;
    // The two messages of the start come before any block's format is known, hence no buffer, no
    // frames and 0 channels.
    wanted.push_back({QZMIXNODE_LATENCY, 0, 0, c.mixerType, false, -1, 0, 1000, 0, 0, 1.0, 0});
    wanted.push_back({QZMIXNODE_START, 0, 0, c.mixerType, false, -1, 0, 1000, 0, 0, 1.0, 0});
    // The nodes mix just what is left after the count-in: 380 of 480 frames for a count-in of 100,
    // and none at all for one of 480.
    const int32_t mixed = int32_t(kFrames - c.countIn);
    if (mixed > 0) {
      // The offset is in floats, not frames: 100 frames of two channels put the mix 200 floats
      // into the block.
      const ptrdiff_t at = ptrdiff_t(c.countIn) * kChannels;
      wanted.push_back({QZMIXNODE_MIX_BUS, 0, QZMIXNODE_FRONT_PAIR, c.mixerType, true, at, mixed, 1000,
                        int64_t(c.countIn), 0, 1.0, kChannels});
      // A surround master is asked once for each speaker pair. The front pair gets the block's own
      // buffer, the other two are asked without one.
      if (c.mixerType == QZMIXER_TYPE_SURROUND)
        for (uint32_t pair : {QZMIXNODE_REAR_PAIR, QZMIXNODE_CENTRE_PAIR})
          wanted.push_back({QZMIXNODE_MIX_BUS, 0, pair, c.mixerType, false, -1, mixed, 1000, int64_t(c.countIn), 0,
                            1.0, kChannels});
      // Buses count from 1, since index 0 under the same message means the master. FX sends have a
      // message of their own and count from 0.
      for (int32_t bus = 1; bus <= c.buses; ++bus)
        wanted.push_back({QZMIXNODE_MIX_BUS, bus, 0, c.mixerType, false, -1, mixed, 1000, int64_t(c.countIn), 0,
                          1.0, kChannels});
      for (int32_t send = 0; send < c.fxSends; ++send)
        wanted.push_back({QZMIXNODE_MIX_FX_SEND, send, 0, c.mixerType, false, -1, mixed, 1000, int64_t(c.countIn),
                          0, 1.0, kChannels});
    }
    // The metronome comes last and covers the whole block, count-in included: it starts at float 0
    // and at the block's own position. It is still asked when the count-in leaves the other nodes
    // nothing to mix.
    wanted.push_back({QZMIXNODE_METRONOME, 0, QZMIXNODE_FRONT_PAIR, c.mixerType, true, 0, int32_t(kFrames),
                      1000 - int64_t(c.countIn), 0, c.countIn, 1.0, kChannels});
    ASSERT_EQ(wanted.size(), heard.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
      SCOPED_TRACE("message " + std::to_string(i) + ": " + Describe(heard[i]));
      const Heard &w = wanted[i], &h = heard[i];
      EXPECT_EQ(w.message, h.message);
      EXPECT_EQ(w.index, h.index);
      EXPECT_EQ(w.mask, h.mask);
      EXPECT_EQ(w.mixerType, h.mixerType);
      EXPECT_EQ(w.buffered, h.buffered);
      // Without a buffer the offset means nothing, so it is compared for buffered messages alone.
      if (w.buffered) EXPECT_EQ(w.offset, h.offset);
      EXPECT_EQ(w.frames, h.frames);
      EXPECT_EQ(w.position, h.position);
      EXPECT_EQ(w.stream, h.stream);
      EXPECT_EQ(w.countIn, h.countIn);
      EXPECT_EQ(w.channels, h.channels);
    }

    graph.Stop(1480);
    // The second stop and the block after it must both go unheard, as the run has already ended.
    graph.Stop(1480);
    graph.Pass(block);
    const std::vector<Heard> after = listener.Take();
    ASSERT_EQ(1u, after.size()) << "one stop, nothing after it";
    EXPECT_EQ(QZMIXNODE_STOP, after[0].message);
    EXPECT_EQ(1480, after[0].position);
  }
}

TEST(MixerNodeGraphTest, ABlockThatDoesNotContinueTheLastIsAReposition) {
  QzMixerNodeGraph graph;
  Listener listener;
  graph.SetNodeCallback(&Listener::Callback, &listener);
  std::vector<float> buffer(2 * 100);
  QzMixerNodeBlock block;
  block.buffer = buffer.data();
  block.frames = 100;
  block.channels = 2;
  block.rate = 48000;
  graph.Start(QzMixerNodeLayout{}, 0, 1.0);
  // Blocks at 0, 100, 200 continue; 50 (a loop wrap), 150 continues it, 1000 (a cue), 1100 continues.
  const int64_t starts[] = {0, 100, 200, 50, 150, 1000, 1100};
  // A block continues when it starts where the last one ended. After 200 plus 100 frames the graph
  // expects 300, so 50 is a jump; 150 is 50 plus 100 and continues; 1000 is not 250 and jumps
  // again.
  const bool jumps[] = {false, false, false, true, false, true, false};
  for (size_t i = 0; i < std::size(starts); ++i) {
    block.timeline = starts[i];
    graph.Pass(block);
    const std::vector<Heard> heard = listener.Take();
    ASSERT_FALSE(heard.empty());
    size_t first = 0;
    // The first block's record still holds the latency and start messages of the run. They are
    // skipped, so that a reposition has to be the first thing heard with its block, ahead of the
    // nodes' mix.
    while (first < heard.size() &&
           (heard[first].message == QZMIXNODE_LATENCY || heard[first].message == QZMIXNODE_START))
      ++first;
    ASSERT_LT(first, heard.size());
    const bool repositioned = heard[first].message == QZMIXNODE_REPOSITION;
    EXPECT_EQ(jumps[i], repositioned) << "block at " << starts[i];
    if (repositioned) EXPECT_EQ(starts[i], heard[first].position);
  }
}

TEST(MixerNodeGraphTest, WithoutACallbackNothingIsSentAndTheRunStillStops) {
  QzMixerNodeGraph graph;
  EXPECT_FALSE(graph.HasNodeCallback());
  // Filled with a value other than silence, so that clearing the block would show as much as
  // writing to it.
  std::vector<float> buffer(2 * 10, 0.25f);
  QzMixerNodeBlock block;
  block.buffer = buffer.data();
  block.frames = 10;
  block.channels = 2;
  graph.Start(QzMixerNodeLayout{}, 0, 1.0);
  graph.Pass(block);
  for (float v : buffer) EXPECT_EQ(0.25f, v) << "the block is left as it came";
  // Starting and stopping are tracked with no one listening, so code that waits on IsRunning works
  // without a callback too.
  EXPECT_TRUE(graph.IsRunning());
  graph.Stop(10);
  EXPECT_FALSE(graph.IsRunning());
}

TEST(MixerNodeGraphTest, TheActiveMixerGivesTheLayoutAndItsType) {
  // A null mixer stands for the active one. With none active the type is none, yet the layout just
  // below still falls back to a plain stereo master without buses or sends.
  EXPECT_EQ(QZMIXER_TYPE_NONE, Mixer_GetMixerType(nullptr));
  QzMixerNodeLayout none = QzMixerNodeLayout_OfActiveMixer();
  EXPECT_EQ(QZMIXER_TYPE_STEREO, none.mixerType);
  EXPECT_EQ(0, none.buses);
  EXPECT_EQ(0, none.fxSends);

  QzMixerEngine* engine = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 2));
  MixerChannel* made = nullptr;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(S_OK, engine->CreateBus(kMixerRouteToBus, &made));
    made->Release();
  }
  ASSERT_EQ(S_OK, engine->CreateFxSend(0, &made));
  made->Release();
  EXPECT_EQ(QZMIXER_TYPE_STEREO, Mixer_GetMixerType(engine));
  EXPECT_EQ(S_OK, Mixer_SetActive(engine));
  // Activating the mixer that is already active changes nothing and says so with S_FALSE.
  EXPECT_EQ(S_FALSE, Mixer_SetActive(engine));
  QzMixerNodeLayout stereo = QzMixerNodeLayout_OfActiveMixer();
  EXPECT_EQ(QZMIXER_TYPE_STEREO, stereo.mixerType);
  EXPECT_EQ(3, stereo.buses);
  EXPECT_EQ(1, stereo.fxSends);
  ASSERT_EQ(S_OK, engine->SetMasterMode(2, 6));
  // Nothing is activated again after the mode change: the type and the layout are read from the
  // engine at each call.
  EXPECT_EQ(QZMIXER_TYPE_SURROUND, Mixer_GetMixerType(nullptr));
  EXPECT_EQ(QZMIXER_TYPE_SURROUND, QzMixerNodeLayout_OfActiveMixer().mixerType);

  // The caller of Mixer_GetActive gets a reference of its own.
  QzMixerEngine* active = Mixer_GetActive();
  EXPECT_EQ(engine, active);
  // One holder is left, the test itself, so being active adds no reference to the mixer. That is
  // why it is made inactive before its last release below.
  EXPECT_EQ(1u, active->Release());
  EXPECT_EQ(S_OK, Mixer_SetActive(nullptr));
  EXPECT_EQ(nullptr, Mixer_GetActive());
  EXPECT_EQ(QZMIXER_TYPE_NONE, Mixer_GetMixerType(nullptr));
  engine->Release();
}

// The transport needs an event callback; this one accepts each event and does nothing, since the
// test listens at the graph.
HRESULT QuietEvents(void*, uint32_t, uint32_t*, void*, int64_t*, LONG_PTR) { return S_OK; }

// The clock plays each block through the graph: the master's node fills the
// output, a loop wrap is a reposition and the stop ends the run.
TEST(MixerNodeGraphTest, TheClocksBlocksGoThroughTheGraphAndALoopWrapIsAReposition) {
  QzMixerEngine* engine = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 2));
  MixerChannel* bus = nullptr;
  ASSERT_EQ(S_OK, engine->CreateBus(kMixerRouteToBus, &bus));
  bus->Release();
  ASSERT_EQ(S_OK, Mixer_SetActive(engine));
  Listener listener;
  listener.masterAnswer = int32_t(QZTRANSPORT_BLOCK);
  listener.writeMaster = true;
  // Set before the transport starts and cleared after its cleanup, so the clock's blocks do not
  // reach a callback whose listener is gone.
  Mixer_SetNodeCallback(&Listener::Callback, &listener);
  Transport_SetSilentOutputOnly(TRUE);
  ASSERT_EQ(S_OK, Transport_Init(&QuietEvents, &listener, 0, 0, nullptr, nullptr));
  IQzInternalTransport* transport = nullptr;
  ASSERT_EQ(S_OK, Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport)));
  // A loop of 0.05 s (2,400 samples) from 0.1 s (4,800).
  QzTransportLoop loop = {1000000, -1, 500000, -1, -1, 1, 1, 0, QZTF_TIME, 0};
  ASSERT_EQ(S_OK, transport->SetLoop(&loop));
  // The play starts at the loop's own start: 1000000 units of 100 ns are 0.1 s, or frame 4800, the
  // position expected of the start message.
  ASSERT_EQ(S_OK, transport->Start(QZTS_PLAYBACK | QZTS_AUDIO, 1000000, QZTF_TIME));
  // The block counter is not reset for a play, so the wait below is measured from its present
  // value.
  const int64_t first = Transport_GetClockBlocks();
  while (Transport_GetClockBlocks() < first + 20) Sleep(2);
  ASSERT_EQ(S_OK, transport->Stop(QZTS_PLAYBACK));
  while (Mixer_GetPlaybackGraph()->IsRunning()) Sleep(2);
  Transport_Cleanup();
  Mixer_SetNodeCallback(nullptr, nullptr);
  Mixer_SetActive(nullptr);
  engine->Release();

  const std::vector<Heard> heard = listener.Take();
  ASSERT_GE(heard.size(), 4u);
  EXPECT_EQ(QZMIXNODE_LATENCY, heard[0].message);
  EXPECT_EQ(QZMIXNODE_START, heard[1].message);
  EXPECT_EQ(4800, heard[1].position);
  EXPECT_EQ(QZMIXNODE_STOP, heard.back().message);
  // Follows where the next master block should begin. With blocks of 480 a lap of 2400 frames
  // takes five: 4800, 5280, 5760, 6240 and 6720, and then the play wraps at 7200.
  int64_t next = 4800;
  int repositions = 0, masters = 0, buses = 0;
  for (const Heard& h : heard) {
    if (h.message == QZMIXNODE_REPOSITION) {
      ++repositions;
      // Each wrap lands inside the loop, a block's overshoot after its start.
      EXPECT_GE(h.position, 4800);
      EXPECT_LT(h.position, 7200);
      // A reposition moves the expected place, so the next master block must begin exactly where
      // the reposition said.
      next = h.position;
    } else if (h.message == QZMIXNODE_MIX_BUS && h.index == 0) {
      ++masters;
      EXPECT_EQ(next, h.position) << "the master's blocks follow each other";
      EXPECT_TRUE(h.buffered);
      next += h.frames;
    } else if (h.message == QZMIXNODE_MIX_BUS) {
      ++buses;
      EXPECT_EQ(1, h.index);
      EXPECT_FALSE(h.buffered);
    }
  }
  EXPECT_GE(masters, 20);
  EXPECT_EQ(masters, buses) << "the bus's node is asked with every block";
  // 20 blocks of 480 cover 9,600 samples of a 2,400-sample loop: at least three wraps.
  EXPECT_GE(repositions, 3);
}


// The messages that are not a node's mix: latency, starts, cues, loop
// changes, repositions and stops.
std::vector<Heard> Controls(const std::vector<Heard>& heard) {
  // Keeps the messages in the order heard, so that order is part of what the callers compare.
  std::vector<Heard> controls;
  for (const Heard& h : heard)
    if (h.message != QZMIXNODE_MIX_BUS && h.message != QZMIXNODE_MIX_FX_SEND && h.message != QZMIXNODE_METRONOME)
      controls.push_back(h);
  return controls;
}

// A message and what the graph interface answered during it.
struct Control {
  int32_t message;
  int64_t position;
  int64_t latency;
  int64_t loopStart;  // of the loop point (-1: none)
  bool busOutputLive = false;
};

void ExpectControls(const std::vector<Control>& wanted, const std::vector<Heard>& heard) {
  const std::vector<Heard> controls = Controls(heard);
  std::string got;
  // Collects all the messages as text first, so a failure shows the whole sequence and not just
  // the first difference.
  for (const Heard& h : controls) got += std::to_string(h.message) + "@" + std::to_string(h.position) + " ";
  // Has to end the function on a mismatch, because the loop below indexes both lists by the size
  // of one.
  ASSERT_EQ(wanted.size(), controls.size()) << "heard " << got;
  for (size_t i = 0; i < wanted.size(); ++i) {
    SCOPED_TRACE("message " + std::to_string(i) + " of " + got);
    EXPECT_EQ(wanted[i].message, controls[i].message);
    EXPECT_EQ(wanted[i].position, controls[i].position);
    EXPECT_EQ(wanted[i].latency, controls[i].latency);
    // Brings a loop that is off to -1, whatever times it still carries, so "no loop" has a single
    // form in the tables.
    EXPECT_EQ(wanted[i].loopStart, QzTransportLoop_IsOn(controls[i].loop) ? controls[i].loop.loopStart : -1);
    EXPECT_EQ(wanted[i].busOutputLive, controls[i].busOutputLive != FALSE);
  }
}

// The first value is the start and the third the length, in 100 ns: loop A runs half a second from
// 1 s, loop B a tenth of a second from 2 s.
constexpr QzTransportLoop kLoopA = {10000000, -1, 5000000, -1, -1, 1, 1, 0, QZTF_TIME, 0};
constexpr QzTransportLoop kLoopB = {20000000, -1, 1000000, -1, -1, 1, 1, 0, QZTF_TIME, 0};
constexpr int64_t kTenMs = 100000, kThirtyMs = 300000;

TEST(MixerNodeGraphTest, StartsCuesAndLoopAndLatencyChangesSendTheirMessagesAndTheInterfaceAnswers) {
  using Script = void (*)(QzMixerNodeGraph& graph, const std::function<void(int64_t)>& pass);
  // Each row holds what to do and the messages it should cause. The stop that ends the run is left
  // out here, as the loop under the table adds it to both sides. Scripts are plain function
  // pointers, so their lambdas cannot capture and must get graph and pass as arguments.
  const struct Row {
    const char* name;
    Script script;
    std::vector<Control> wanted;
  } rows[] = {
      {"a start",
       [](QzMixerNodeGraph& g, const std::function<void(int64_t)>& pass) {
         g.Start(QzMixerNodeLayout{}, 1000, 1.0, kLoopA);
         pass(1000);
       },
       {{QZMIXNODE_LATENCY, 1000, kTenMs, kLoopA.loopStart}, {QZMIXNODE_START, 1000, kTenMs, kLoopA.loopStart}}},
      {"a cued start",
       [](QzMixerNodeGraph& g, const std::function<void(int64_t)>& pass) {
         // With no run playing, a cue begins one. It sends the latency, a reset of the readers and
         // a cued start, and no plain start message.
         g.Cue(QzMixerNodeLayout{}, 2000, 1.0, kLoopA);
         pass(2000);
         pass(2100);
       },
       {{QZMIXNODE_LATENCY, 2000, kTenMs, kLoopA.loopStart},
        {QZMIXNODE_RESET_READERS, 2000, kTenMs, kLoopA.loopStart},
        {QZMIXNODE_START_CUED, 2000, kTenMs, kLoopA.loopStart}}},
      {"a cue while the run plays is no reposition",
       [](QzMixerNodeGraph& g, const std::function<void(int64_t)>& pass) {
         g.Start(QzMixerNodeLayout{}, 0, 1.0);
         pass(0);
         // The jump from 100 to 5000 would count as a reposition in a plain sequence of blocks.
         // Here the cue announced it, so the block at 5000 is the one expected.
         g.Cue(QzMixerNodeLayout{}, 5000, 1.0, kLoopB);
         pass(5000);
         pass(5100);
       },
       {{QZMIXNODE_LATENCY, 0, kTenMs, -1},
        {QZMIXNODE_START, 0, kTenMs, -1},
        {QZMIXNODE_RESET_READERS, 5000, kTenMs, kLoopB.loopStart},
        {QZMIXNODE_START_CUED, 5000, kTenMs, kLoopB.loopStart}}},
      {"a restart while the run plays",
       [](QzMixerNodeGraph& g, const std::function<void(int64_t)>& pass) {
         g.Start(QzMixerNodeLayout{}, 0, 1.0);
         pass(0);
         // A start over a running play does not send a stop in between; the latency and start
         // messages simply come again with the new position.
         g.Start(QzMixerNodeLayout{}, 3000, 1.0);
         pass(3000);
       },
       {{QZMIXNODE_LATENCY, 0, kTenMs, -1},
        {QZMIXNODE_START, 0, kTenMs, -1},
        {QZMIXNODE_LATENCY, 3000, kTenMs, -1},
        {QZMIXNODE_START, 3000, kTenMs, -1}}},
      {"the loop set while the run plays, each change once",
       [](QzMixerNodeGraph& g, const std::function<void(int64_t)>& pass) {
         g.Start(QzMixerNodeLayout{}, 0, 1.0, kLoopA);
         pass(0);
         // The same loop the run was started with, so no message.
         g.SetLoop(kLoopA, 100);
         g.SetLoop(kLoopB, 100);
         // Differs from loop B just in the requested flag and the start in ticks. The span played
         // stays the same, so this is no change either.
         QzTransportLoop sameFrames = kLoopB;
         sameFrames.requested = 0;
         sameFrames.loopStartTicks = 7;
         g.SetLoop(sameFrames, 100);
         pass(100);
         g.SetLoop(QZT_NO_LOOP, 200);
         // An inactive loop equals no loop. The call before has already turned looping off, so
         // this one stays silent whatever times the loop holds.
         QzTransportLoop inactive = kLoopA;
         inactive.active = 0;
         g.SetLoop(inactive, 200);
         pass(200);
       },
       {{QZMIXNODE_LATENCY, 0, kTenMs, kLoopA.loopStart},
        {QZMIXNODE_START, 0, kTenMs, kLoopA.loopStart},
        {QZMIXNODE_LOOP_CHANGED, 100, kTenMs, kLoopB.loopStart},
        {QZMIXNODE_LOOP_CHANGED, 200, kTenMs, -1}}},
      {"the latency changed while the run plays, each change once",
       [](QzMixerNodeGraph& g, const std::function<void(int64_t)>& pass) {
         g.Start(QzMixerNodeLayout{}, 0, 1.0);
         pass(0);
         g.SetLatency(kTenMs, 1);
         // The one real change of the three calls. Its message carries position 100, where the
         // block passed before it ended: 0 plus 100 frames.
         g.SetLatency(kThirtyMs, 3);
         g.SetLatency(kThirtyMs, 3);
         pass(100);
       },
       {{QZMIXNODE_LATENCY, 0, kTenMs, -1},
        {QZMIXNODE_START, 0, kTenMs, -1},
        {QZMIXNODE_LATENCY_CHANGED, 100, kThirtyMs, -1}}},
      {"without a run a change is only kept for the next start",
       [](QzMixerNodeGraph& g, const std::function<void(int64_t)>& pass) {
         // Before a start both settings are kept silently. The start then brings a loop of its
         // own, which replaces this one, while the latency of 30 ms stands.
         g.SetLoop(kLoopB, 0);
         g.SetLatency(kThirtyMs, 3);
         pass(0);
         g.Start(QzMixerNodeLayout{}, 0, 1.0, kLoopA);
       },
       {{QZMIXNODE_LATENCY, 0, kThirtyMs, kLoopA.loopStart}, {QZMIXNODE_START, 0, kThirtyMs, kLoopA.loopStart}}},
      {"a monitoring mixer's run has live bus outputs",
       [](QzMixerNodeGraph& g, const std::function<void(int64_t)>&) {
         QzMixerNodeLayout layout;
         layout.monitoring = true;
         g.Start(layout, 0, 1.0);
       },
       {{QZMIXNODE_LATENCY, 0, kTenMs, -1, true}, {QZMIXNODE_START, 0, kTenMs, -1, true}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QzMixerNodeGraph graph;
    Listener listener;
    // Set before the callback and before any run, so the rows start from a known 10 ms without a
    // message for it.
    graph.SetLatency(kTenMs, 1);
    graph.SetNodeCallback(&Listener::Callback, &listener);
    std::vector<float> buffer(2 * 100);
    auto pass = [&](int64_t at) {
      QzMixerNodeBlock block;
      block.buffer = buffer.data();
      block.frames = 100;
      block.channels = 2;
      block.rate = 48000;
      block.timeline = at;
      graph.Pass(block);
    };
    row.script(graph, pass);
    std::vector<Control> wanted = row.wanted;
    if (graph.IsRunning()) {
      // The stop ends every run; after it no change is a message.
      graph.Stop(9999);
      int64_t latency = 0;
      QzTransportLoop loop;
      graph.GetLatency(&latency, nullptr);
      graph.GetLoopPoint(&loop);
      // The wanted stop takes its latency and loop from the graph after the stop, so these must be
      // the same as during the message; stopping clears neither.
      wanted.push_back({QZMIXNODE_STOP, 9999, latency, QzTransportLoop_IsOn(loop) ? loop.loopStart : -1,
                        graph.IsBusOutputLive() != FALSE});
      // Two changes and a second stop after the run's end. Any message from them would make the
      // record longer than the wanted list.
      graph.SetLoop(kLoopB, 9999);
      graph.SetLatency(kTenMs * 7, 2);
      graph.Stop(9999);
    }
    ExpectControls(wanted, listener.Take());
  }
}

constexpr int64_t kSecondTime = 10000000;
constexpr DWORD kGuardMs = 60000;  // a guard against a hang, not a measure of pace

// The clock's own runs through the graph: each row drives the transport and
// lists the messages that are not a node's mix, in the order they came, with
// what the graph interface answered (the output's latency: its blocks of 480
// frames times the blocks it holds).
TEST(MixerNodeGraphTest, TheClocksStartsCuesLoopChangesAndOutputChangesAreTheGraphsMessages) {
  struct Run {
    Listener* listener;
    IQzInternalTransport* transport;
    // Waits until the condition holds over what was heard so far.
    void Until(const std::function<bool(const std::vector<Heard>&)>& done) const {
      const DWORD start = GetTickCount();
      for (;;) {
        {
          // Held just while the condition looks at the record. The braces free it before the
          // sleep, so the clock's thread can go on adding messages.
          std::lock_guard<std::mutex> hold(listener->lock);
          if (done(listener->heard)) return;
        }
        // The unsigned difference stays right when the tick count wraps to 0. A failure leaves
        // this wait alone, not the script that called it.
        ASSERT_LT(GetTickCount() - start, kGuardMs) << "never came";
        Sleep(2);
      }
    }
    // Waits for `n` more master blocks.
    void Blocks(int n) const {
      // Read in a lock scope of its own: Until takes the same mutex again, and a std::mutex cannot
      // be locked twice by one thread.
      size_t seen = 0;
      {
        std::lock_guard<std::mutex> hold(listener->lock);
        seen = Masters(listener->heard);
      }
      Until([&](const std::vector<Heard>& h) { return Masters(h) >= seen + size_t(n); });
    }
    void Saw(int32_t message) const {
      Until([&](const std::vector<Heard>& h) {
        return std::any_of(h.begin(), h.end(), [&](const Heard& x) { return x.message == message; });
      });
    }
    void Stop() const {
      // The call can return before the clock has ended the run, so the stop message is waited for
      // as well.
      ASSERT_EQ(S_OK, transport->Stop(QZTS_PLAYBACK));
      Saw(QZMIXNODE_STOP);
    }
    static size_t Masters(const std::vector<Heard>& h) {
      // No mixer is active in this test, so the layout is plain stereo and a block brings one
      // master message. A surround layout would bring three, and Blocks would count too fast.
      return size_t(std::count_if(h.begin(), h.end(), [](const Heard& x) {
        return x.message == QZMIXNODE_MIX_BUS && x.index == 0;
      }));
    }
  };
  using Script = void (*)(const Run& run);
  const struct Row {
    const char* name;
    Script script;
    std::vector<Control> wanted;  // a position of -1: any (where the play stood)
  } rows[] = {
      {"start",
       [](const Run& r) {
         ASSERT_EQ(S_OK, r.transport->Start(QZTS_PLAYBACK | QZTS_AUDIO, kSecondTime, QZTF_TIME));
         r.Blocks(3);
         r.Stop();
       },
       {{QZMIXNODE_LATENCY, 48000, kTenMs, -1}, {QZMIXNODE_START, 48000, kTenMs, -1},
        {QZMIXNODE_STOP, -1, kTenMs, -1}}},
      {"cue while stopped",
       [](const Run& r) {
         // A cue given while nothing plays starts the play by itself, with no call to Start, and
         // brings its loop along.
         ASSERT_EQ(S_OK, r.transport->Cue(QZTS_PLAYBACK, kSecondTime, -1, QZTF_TIME, &kLoopB));
         r.Blocks(3);
         r.Stop();
       },
       {{QZMIXNODE_LATENCY, 48000, kTenMs, kLoopB.loopStart},
        {QZMIXNODE_RESET_READERS, 48000, kTenMs, kLoopB.loopStart},
        {QZMIXNODE_START_CUED, 48000, kTenMs, kLoopB.loopStart},
        {QZMIXNODE_STOP, -1, kTenMs, kLoopB.loopStart}}},
      {"cue while playing",
       [](const Run& r) {
         ASSERT_EQ(S_OK, r.transport->Start(QZTS_PLAYBACK | QZTS_AUDIO, 0, QZTF_TIME));
         r.Blocks(3);
         ASSERT_EQ(S_OK, r.transport->Cue(QZTS_PLAYBACK, 2 * kSecondTime, -1, QZTF_TIME, nullptr));
         // Waits for the cue itself before counting blocks. Blocks played before it took effect
         // would satisfy the count too, and the stop could then come before the cue.
         r.Saw(QZMIXNODE_START_CUED);
         r.Blocks(3);
         r.Stop();
       },
       {{QZMIXNODE_LATENCY, 0, kTenMs, -1}, {QZMIXNODE_START, 0, kTenMs, -1},
        {QZMIXNODE_RESET_READERS, 96000, kTenMs, -1}, {QZMIXNODE_START_CUED, 96000, kTenMs, -1},
        {QZMIXNODE_STOP, -1, kTenMs, -1}}},
      {"loop change while playing",
       [](const Run& r) {
         ASSERT_EQ(S_OK, r.transport->Start(QZTS_PLAYBACK | QZTS_AUDIO, 0, QZTF_TIME));
         r.Blocks(3);
         ASSERT_EQ(S_OK, r.transport->SetLoop(&kLoopA));
         r.Saw(QZMIXNODE_LOOP_CHANGED);
         // Sent after the first change was heard, so it repeats the loop in force. The three
         // blocks that follow give a wrong second message time to appear.
         ASSERT_EQ(S_OK, r.transport->SetLoop(&kLoopA));
         r.Blocks(3);
         r.Stop();
       },
       {{QZMIXNODE_LATENCY, 0, kTenMs, -1}, {QZMIXNODE_START, 0, kTenMs, -1},
        {QZMIXNODE_LOOP_CHANGED, -1, kTenMs, kLoopA.loopStart}, {QZMIXNODE_STOP, -1, kTenMs, kLoopA.loopStart}}},
      {"latency change: the output opened again holding three blocks",
       [](const Run& r) {
         ASSERT_EQ(S_OK, r.transport->Start(QZTS_PLAYBACK | QZTS_AUDIO, 0, QZTF_TIME));
         r.Blocks(3);
         // Takes effect when the output is opened again. A block of 480 frames lasts 10 ms at
         // 48000, so three of them make the 30 ms expected.
         Transport_SetSilentOutputQueue(3);
         ASSERT_EQ(S_OK, Transport_ReopenOutput());
         r.Saw(QZMIXNODE_LATENCY_CHANGED);
         r.Blocks(3);
         r.Stop();
       },
       {{QZMIXNODE_LATENCY, 0, kTenMs, -1}, {QZMIXNODE_START, 0, kTenMs, -1},
        {QZMIXNODE_LATENCY_CHANGED, -1, kThirtyMs, -1}, {QZMIXNODE_STOP, -1, kThirtyMs, -1}}},
      {"pause and resume: a stop and a start",
       [](const Run& r) {
         ASSERT_EQ(S_OK, r.transport->Start(QZTS_PLAYBACK | QZTS_AUDIO, 0, QZTF_TIME));
         r.Blocks(3);
         r.Stop();
         // Half a second is 24000 frames, the position at which the second start must be heard.
         ASSERT_EQ(S_OK, r.transport->Start(QZTS_PLAYBACK | QZTS_AUDIO, kSecondTime / 2, QZTF_TIME));
         r.Blocks(3);
         ASSERT_EQ(S_OK, r.transport->Stop(QZTS_PLAYBACK));
         // Stop() would return at once here, since the record already holds the first run's stop.
         // This waits until there are two.
         r.Until([](const std::vector<Heard>& h) {
           return std::count_if(h.begin(), h.end(), [](const Heard& x) { return x.message == QZMIXNODE_STOP; }) == 2;
         });
       },
       {{QZMIXNODE_LATENCY, 0, kTenMs, -1}, {QZMIXNODE_START, 0, kTenMs, -1}, {QZMIXNODE_STOP, -1, kTenMs, -1},
        {QZMIXNODE_LATENCY, 24000, kTenMs, -1}, {QZMIXNODE_START, 24000, kTenMs, -1},
        {QZMIXNODE_STOP, -1, kTenMs, -1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Listener listener;
    listener.masterAnswer = int32_t(QZTRANSPORT_BLOCK);
    Mixer_SetNodeCallback(&Listener::Callback, &listener);
    Transport_SetSilentOutputOnly(TRUE);
    // One block held gives each row the same 10 ms to begin with; the latency row raises it, and
    // it is set back after the cleanup.
    Transport_SetSilentOutputQueue(1);
    ASSERT_EQ(S_OK, Transport_Init(&QuietEvents, &listener, 0, 0, nullptr, nullptr));
    IQzInternalTransport* transport = nullptr;
    ASSERT_EQ(S_OK, Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport)));
    row.script(Run{&listener, transport});
    // Ends the clock before the callback is taken away and the record is read, so the record is
    // complete and the listener outlives its last message.
    Transport_Cleanup();
    Transport_SetSilentOutputQueue(1);
    Mixer_SetNodeCallback(nullptr, nullptr);
    const std::vector<Heard> heard = listener.Take();
    // The positions the play stood at are the rows' own; the rest must match.
    std::vector<Control> wanted = row.wanted;
    const std::vector<Heard> controls = Controls(heard);
    // Where the play stood depends on timing, so those places are copied from the record and
    // always match. The loop stops at the shorter list and leaves a difference in length for
    // ExpectControls to report.
    for (size_t i = 0; i < wanted.size() && i < controls.size(); ++i)
      if (wanted[i].position < 0) wanted[i].position = controls[i].position;
    ExpectControls(wanted, heard);
    // A cue while playing plays on from the cue's place: the next master block is there.
    for (size_t i = 0; i + 1 < heard.size(); ++i)
      if (heard[i].message == QZMIXNODE_START_CUED) {
        // Finds the first master block after the cued start. It must begin at the cue's position:
        // a block left over from the old place would show up here.
        const auto master = std::find_if(heard.begin() + ptrdiff_t(i), heard.end(), [](const Heard& h) {
          return h.message == QZMIXNODE_MIX_BUS && h.index == 0;
        });
        ASSERT_NE(heard.end(), master);
        EXPECT_EQ(heard[i].position, master->position);
      }
  }
}

}  // namespace
