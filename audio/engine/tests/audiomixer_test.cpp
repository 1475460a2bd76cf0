// The node messages' answers: the table, the addressing of the 5.1 master's
// pairs, buses and FX sends, the destination totals and the consumed
// position with the activity check, and the playback-speed bounds.
#include "audio/engine/audiomixer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "framework/engineprefs.h"
#include "model/core/envelope.h"
#include "model/core/envelopeeval.h"
#include "model/core/project.h"

namespace {

constexpr int32_t kAudioMixerFrames = 512;

struct Calls {
  std::vector<int32_t> mixed;       // message types mixed
  std::vector<bool> silenced;       // silenceTracks calls
  int32_t starts = 0, stops = 0, drainedStarts = 0;
  std::vector<QzTransportLoop> loops;  // setLoop calls
  std::vector<int64_t> latencies;      // setLatency calls
  int32_t frees = 0;                   // freeDeferredEnvelopes calls
  int32_t others = 0;                  // other calls
};

AudioMixerServices Services(Calls* calls) {
  AudioMixerServices s;
  s.context = calls;
  s.destinations = [](void*, QZPROJECT*) { return AudioMixerDestinations{3, 2, 3}; };
  s.startPlayback = [](void* c, QZPROJECT*, int64_t, bool drain) {
    ++static_cast<Calls*>(c)->starts;
    if (drain) ++static_cast<Calls*>(c)->drainedStarts;
    return S_OK;
  };
  s.stopPlayback = [](void* c, QZPROJECT*) { ++static_cast<Calls*>(c)->stops; };
  s.mix = [](void* c, QZPROJECT*, int32_t type, const AudioMixerNode&, float*, int32_t frames) {
    static_cast<Calls*>(c)->mixed.push_back(type);
    return frames;
  };
  s.silenceTracks = [](void* c, QZPROJECT*, bool silenced) { static_cast<Calls*>(c)->silenced.push_back(silenced); };
  s.setLoop = [](void* c, QZPROJECT*, const QzTransportLoop& loop) { static_cast<Calls*>(c)->loops.push_back(loop); };
  s.setLatency = [](void* c, int64_t latency, int32_t) { static_cast<Calls*>(c)->latencies.push_back(latency); };
  s.freeDeferredEnvelopes = [](void* c) { ++static_cast<Calls*>(c)->frees; };
  return s;
}

AudioMixerNode Node(int32_t index, uint32_t mask = 0, double speed = 1.0) {
  AudioMixerNode n;
  n.mixerType = AUDIOMIXER_TYPE_SURROUND;
  n.channelMask = mask;
  n.index = index;
  n.speed = speed;
  return n;
}

class AudioMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project.changeWordPtr = &project.changeWord;
    ASSERT_EQ(S_OK, AudioMixer_Create(Services(&calls), &mixer));
  }
  void TearDown() override { AudioMixer_Destroy(&mixer); }
  int32_t Send(int32_t type, const AudioMixerNode& node = AudioMixerNode{}) {
    return AudioMixer_Dispatch(mixer, &project, type, node, buffer.data(), kAudioMixerFrames);
  }
  QZPROJECT project = {};
  Calls calls;
  AudioMixer* mixer = nullptr;
  std::vector<float> buffer = std::vector<float>(kAudioMixerFrames * 2);
};

TEST_F(AudioMixerTest, EachMessageGetsItsAnswer) {
  // Without a project nothing is produced and nothing is done.
  for (int32_t type = 0; type <= 60; ++type)
    ASSERT_EQ(AUDIOMIXER_NOTHING, AudioMixer_Dispatch(mixer, nullptr, type, Node(0), buffer.data(), kAudioMixerFrames)) << type;
  EXPECT_EQ(0, calls.starts + calls.stops);
  const struct {
    int32_t type;
    int32_t answer;
  } table[] = {
      {AUDIOMIXER_MSG_NONE_26, AUDIOMIXER_NOTHING}, {AUDIOMIXER_MSG_NONE_27, AUDIOMIXER_NOTHING},
      {AUDIOMIXER_MSG_PASS_37, kAudioMixerFrames},           {AUDIOMIXER_MSG_PASS_41, kAudioMixerFrames},
      {AUDIOMIXER_MSG_BUS_OUTPUT_38, kAudioMixerFrames},     {AUDIOMIXER_MSG_BUS_OUTPUT_44, kAudioMixerFrames},
      {AUDIOMIXER_MSG_STATIC_GAIN, AUDIOMIXER_STATIC_GAIN},
      {AUDIOMIXER_MSG_METRONOME, AUDIOMIXER_NOTHING}, {AUDIOMIXER_MSG_IDLE, 0},
      {2, 0}, {5, 0}, {60, 0},
      // Before a start no destination exists.
      {AUDIOMIXER_MSG_MIX_BUS, AUDIOMIXER_NOTHING}, {AUDIOMIXER_MSG_MIX_FX_SEND, AUDIOMIXER_NOTHING},
  };
  for (const auto& row : table) EXPECT_EQ(row.answer, Send(row.type, Node(0))) << "message " << row.type;
  EXPECT_TRUE(calls.mixed.empty());
  EXPECT_EQ(0, Send(AUDIOMIXER_MSG_PROJECT_CHANGED));
  EXPECT_EQ(LONG(AUDIOMIXER_CHANGE_MIXER), project.changeWord & LONG(AUDIOMIXER_CHANGE_MIXER));
  // Starts stop first (6) or not (8, which drains); a stop stops.
  EXPECT_EQ(0, Send(AUDIOMIXER_MSG_START));
  EXPECT_EQ(0, Send(AUDIOMIXER_MSG_START_DRAINED));
  EXPECT_EQ(0, Send(AUDIOMIXER_MSG_STOP));
  EXPECT_EQ(2, calls.starts);
  EXPECT_EQ(1, calls.drainedStarts);
  EXPECT_EQ(2, calls.stops);
}

TEST_F(AudioMixerTest, MessagesAddressThePairsBusesAndFxSendsAndCountTheirFrames) {
  ASSERT_EQ(0, Send(AUDIOMIXER_MSG_START));
  const struct {
    int32_t type;
    AudioMixerNode node;
    int32_t answer;
  } rows[] = {
      {AUDIOMIXER_MSG_MIX_BUS, Node(0, 0x03), kAudioMixerFrames},    // front pair
      {AUDIOMIXER_MSG_MIX_BUS, Node(0, 0x30), kAudioMixerFrames},    // rear pair
      {AUDIOMIXER_MSG_MIX_BUS, Node(0, 0x0c), kAudioMixerFrames},    // centre and LFE
      {AUDIOMIXER_MSG_MIX_BUS, Node(0, 0), kAudioMixerFrames},       // no speakers: bus 0
      {AUDIOMIXER_MSG_MIX_BUS, Node(2), kAudioMixerFrames},
      {AUDIOMIXER_MSG_MIX_FX_SEND, Node(1), kAudioMixerFrames},
      {AUDIOMIXER_MSG_MIX_BUS, Node(3), AUDIOMIXER_NOTHING},      // no such bus
      {AUDIOMIXER_MSG_MIX_FX_SEND, Node(2), AUDIOMIXER_NOTHING},  // no such send
  };
  int32_t n = 0;
  for (const auto& row : rows) {
    for (int32_t k = 0; k <= n; ++k) EXPECT_EQ(row.answer, Send(row.type, row.node)) << "row " << n;
    ++n;
  }
  EXPECT_EQ(6u * 7u / 2u, calls.mixed.size()) << "a destination that does not exist is not mixed";
  // Each destination counted the frames of its own messages (row r sent r + 1 times).
  for (int32_t r = 0; r < 6; ++r)
    EXPECT_EQ(int64_t(r + 1) * kAudioMixerFrames, AudioMixer_GetDestinationTotal(mixer, rows[r].type, rows[r].node)) << r;
  // Only index 0 adds to the played total; the 5.1 pairs are index 0 too.
  EXPECT_EQ(int64_t(1 + 2 + 3 + 4) * kAudioMixerFrames, AudioMixer_GetPlayedTotal(mixer));
}

TEST_F(AudioMixerTest, ADestinationNeverFedStopsHoldingBackTheConsumedPositionAtTheThirdReposition) {
  ASSERT_EQ(0, Send(AUDIOMIXER_MSG_START));
  auto feed = [&] {
    for (uint32_t mask : {0x03u, 0x30u, 0x0cu}) Send(AUDIOMIXER_MSG_MIX_BUS, Node(0, mask));
    Send(AUDIOMIXER_MSG_MIX_BUS, Node(1));
    Send(AUDIOMIXER_MSG_MIX_FX_SEND, Node(0));
    Send(AUDIOMIXER_MSG_MIX_FX_SEND, Node(1));
  };
  feed();
  feed();
  // Bus 2 is never fed: it holds the consumed position at 0 ...
  EXPECT_EQ(0, AudioMixer_GetConsumedPosition(mixer));
  for (int32_t r = 1; r <= 3; ++r) {
    EXPECT_EQ(0, Send(r == 2 ? AUDIOMIXER_MSG_REPOSITION_CONSUMED : AUDIOMIXER_MSG_REPOSITION));
    EXPECT_EQ(r, AudioMixer_GetGeneration(mixer));
    feed();
    // ... until the third reposition's check finds it never fed.
    EXPECT_EQ(r < 3 ? 0 : int64_t(2 + r) * kAudioMixerFrames, AudioMixer_GetConsumedPosition(mixer)) << "reposition " << r;
  }
  // A new start makes the destinations afresh and the generation 0.
  ASSERT_EQ(0, Send(AUDIOMIXER_MSG_START));
  EXPECT_EQ(0, AudioMixer_GetGeneration(mixer));
  EXPECT_EQ(0, AudioMixer_GetConsumedPosition(mixer));
}

TEST_F(AudioMixerTest, OutsideTheSpeedBoundsNothingIsMixedTheTotalsMoveOnAndTheTracksAreSilencedOnce) {
  ASSERT_EQ(0, Send(AUDIOMIXER_MSG_START));
  const struct {
    double speed;
    bool mixed;
  } speeds[] = {{1.0, true}, {4.0, true}, {-4.0, true}, {4.5, false}, {-4.01, false},
                {1e9, false}, {0.0, true}, {-1.0, true}, {4.0001, false}};
  int64_t total = 0;
  size_t mixes = 0;
  for (const auto& s : speeds) {
    for (int32_t k = 0; k < 2; ++k) {
      EXPECT_EQ(s.mixed ? kAudioMixerFrames : AUDIOMIXER_NOTHING, Send(AUDIOMIXER_MSG_MIX_BUS, Node(1, 0, s.speed)))
          << "speed " << s.speed;
      total += kAudioMixerFrames;
      if (s.mixed) ++mixes;
    }
    EXPECT_EQ(total, AudioMixer_GetDestinationTotal(mixer, AUDIOMIXER_MSG_MIX_BUS, Node(1))) << "speed " << s.speed;
  }
  EXPECT_EQ(mixes, calls.mixed.size());
  // The tracks hear of each change once: silenced, heard again, silenced.
  EXPECT_EQ((std::vector<bool>{true, false, true}), calls.silenced);
  // The bounds are the preferences'.
  const float saved = g_appPrefs.audioSpeedUpperBound;
  g_appPrefs.audioSpeedUpperBound = 2.0f;
  EXPECT_FALSE(AudioMixer_SpeedInBounds(2.5));
  EXPECT_TRUE(AudioMixer_SpeedInBounds(2.0));
  g_appPrefs.audioSpeedUpperBound = saved;
}

}  // namespace

namespace {

// The kernel graph's record reaches the table as its node: the 5.1 pair by
// its mask, the bus by the index, the position and speed as sent.
TEST_F(AudioMixerTest, TheNodeCallbackSpellsOutTheGraphsRecordForTheCurrentMixer) {
  ASSERT_EQ(nullptr, AudioMixer_Current());
  AudioMixerContext context;
  context.project = &project;
  QzMixNodeRequest request = {};
  request.size = sizeof request;
  request.mixerType = QZMIXER_TYPE_SURROUND;
  request.speed = 1.0;
  request.position = 4800;
  EXPECT_EQ(AUDIOMIXER_NOTHING,
            AudioMixer_NodeCallback(&request, AUDIOMIXER_MSG_START, &context, 0, nullptr, 0, nullptr, 0))
      << "no mixer installed";
  AudioMixer_SetCurrent(mixer);
  EXPECT_EQ(0, AudioMixer_NodeCallback(&request, AUDIOMIXER_MSG_START, &context, 0, nullptr, 0, nullptr, 0));
  EXPECT_EQ(1, calls.starts);
  const struct {
    int32_t type;
    uint32_t mask;
    LONG_PTR index;
    int32_t frames;
  } sent[] = {
      {AUDIOMIXER_MSG_MIX_BUS, QZMIXNODE_FRONT_PAIR, 0, 100},  {AUDIOMIXER_MSG_MIX_BUS, QZMIXNODE_REAR_PAIR, 0, 200},
      {AUDIOMIXER_MSG_MIX_BUS, QZMIXNODE_CENTRE_PAIR, 0, 300}, {AUDIOMIXER_MSG_MIX_BUS, 0, 2, 400},
      {AUDIOMIXER_MSG_MIX_FX_SEND, 0, 1, 500},
  };
  for (const auto& s : sent) {
    request.channelMask = s.mask;
    EXPECT_EQ(s.frames,
              AudioMixer_NodeCallback(&request, s.type, &context, s.index, buffer.data(), s.frames, nullptr, 0));
  }
  for (const auto& s : sent) {
    EXPECT_EQ(s.frames, AudioMixer_GetDestinationTotal(mixer, s.type, Node(int32_t(s.index), s.mask)))
        << "message " << s.type << " mask " << s.mask << " index " << s.index;
  }
  request.speed = 9.0;  // out of bounds: nothing mixed, the count moves on
  request.channelMask = QZMIXNODE_FRONT_PAIR;
  EXPECT_EQ(AUDIOMIXER_NOTHING,
            AudioMixer_NodeCallback(&request, AUDIOMIXER_MSG_MIX_BUS, &context, 0, buffer.data(), 50, nullptr, 0));
  EXPECT_EQ(150, AudioMixer_GetDestinationTotal(mixer, AUDIOMIXER_MSG_MIX_BUS, Node(0, QZMIXNODE_FRONT_PAIR)));
  // A short record, or no project in the context, produces nothing.
  request.size = 8;
  request.speed = 1.0;
  EXPECT_EQ(AUDIOMIXER_NOTHING,
            AudioMixer_NodeCallback(&request, AUDIOMIXER_MSG_MIX_BUS, &context, 0, buffer.data(), 50, nullptr, 0));
  request.size = sizeof request;
  context.project = nullptr;
  EXPECT_EQ(AUDIOMIXER_NOTHING,
            AudioMixer_NodeCallback(&request, AUDIOMIXER_MSG_MIX_BUS, &context, 0, buffer.data(), 50, nullptr, 0));
  EXPECT_EQ(150, AudioMixer_GetDestinationTotal(mixer, AUDIOMIXER_MSG_MIX_BUS, Node(0, QZMIXNODE_FRONT_PAIR)));
  AudioMixer_SetCurrent(nullptr);
}

TEST_F(AudioMixerTest, ThePanDefaultsCarryTheStaticValueTheLeftRightOneNegated) {
  const struct {
    int32_t key;
    float value, heard;
  } cases[] = {
      {AUDIOMIXER_PAN_LEFT_RIGHT, 0.25f, -0.25f}, {AUDIOMIXER_PAN_LEFT_RIGHT, -1.0f, 1.0f},
      {AUDIOMIXER_PAN_FRONT_BACK, 0.5f, 0.5f},    {AUDIOMIXER_PAN_CENTRE, 0.75f, 0.75f},
      {AUDIOMIXER_PAN_SURROUND_97, -0.3f, -0.3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("key " + std::to_string(c.key) + " value " + std::to_string(c.value));
    Envelope* e = AudioMixer_DefaultPanEnvelope(mixer, c.key, c.value);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(c.key, e->typeKey);
    EXPECT_EQ(1, Envelope_PointCount(e));
    for (int64_t time : {int64_t(0), int64_t(12345678), int64_t(1) << 40})
      EXPECT_EQ(c.heard, Envelope_ValueAtTime(e, time)) << "at " << time;
    EXPECT_EQ(-1.0f, e->minimum);
    EXPECT_EQ(1.0f, e->maximum);
  }
  EXPECT_EQ(nullptr, AudioMixer_DefaultPanEnvelope(mixer, 2, 0.0f)) << "not a pan key";
  EXPECT_EQ(nullptr, AudioMixer_DefaultPanEnvelope(nullptr, AUDIOMIXER_PAN_CENTRE, 0.0f));
  // A new mixer's centre default starts at 1, the others at 0.
  AudioMixer* fresh = nullptr;
  ASSERT_EQ(S_OK, AudioMixer_Create(AudioMixerServices{}, &fresh));
  EXPECT_EQ(1, Envelope_PointCount(AudioMixer_DefaultPanEnvelope(fresh, AUDIOMIXER_PAN_CENTRE, 1.0f)));
  AudioMixer_Destroy(&fresh);
}

TEST_F(AudioMixerTest, TheScratchIsAlignedGrowsToTheLargestAskAndNeverShrinks) {
  EXPECT_EQ(0u, AudioMixer_GetScratchSize(mixer));
  WAVEFORMATEX stereo = {WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 48000 * 8, 8, 32, 0};
  WAVEFORMATEX six = {WAVE_FORMAT_IEEE_FLOAT, 6, 48000, 48000 * 24, 24, 32, 0};
  const struct {
    const WAVEFORMATEX* format;
    int32_t frames;
    size_t size;  // after the call
  } steps[] = {{&stereo, 512, 512 * 8 + 64}, {&stereo, 100, 512 * 8 + 64}, {&six, 512, 512 * 24 + 64},
               {&stereo, 2048, 2048 * 8 + 64}, {&six, 1, 2048 * 8 + 64}};
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.frames) + " frames of " + std::to_string(step.format->nChannels));
    auto* at = static_cast<uint8_t*>(AudioMixer_EnsureScratch(mixer, step.format, step.frames));
    ASSERT_NE(nullptr, at);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(at) % 64);
    EXPECT_EQ(step.size, AudioMixer_GetScratchSize(mixer));
    // The whole asked length is writable.
    memset(at, 0x5A, size_t(step.frames) * step.format->nBlockAlign);
  }
  WAVEFORMATEX empty = {};
  EXPECT_EQ(nullptr, AudioMixer_EnsureScratch(mixer, &empty, 10));
  EXPECT_EQ(nullptr, AudioMixer_EnsureScratch(mixer, nullptr, 10));
  EXPECT_EQ(nullptr, AudioMixer_EnsureScratch(mixer, &stereo, -1));
}

// What a message asks of the node's graph interface: the latency (0, 3),
// the loop point (6, 7, 8, 10; off when the play stands at or past the
// loop's end), the bus outputs' activity (38 to 44); and the messages that
// free the envelopes put off (1, 6, 10, 13, 14), each after its stop.
TEST_F(AudioMixerTest, MessagesAskTheGraphInterfaceAndFreeTheDeferredEnvelopesWhereTheTableSays) {
  // A loop over timeline samples 48,000 .. 52,799.
  const QzTransportLoop loop = {10000000, -1, 1000000, -1, -1, 1, 1, 0, QZTF_TIME, 0};
  QzMixerNodeGraph graph;  // no callback: it only answers
  graph.SetLatency(300000, 3);
  graph.Start(QzMixerNodeLayout{}, 0, 1.0, loop);
  const struct Row {
    int32_t type;
    int64_t position;
    bool readsLoop, loops;  // reads the loop point; the record it hands on is on
    bool readsLatency, frees;
  } rows[] = {
      {AUDIOMIXER_MSG_LATENCY, 0, false, false, true, false},
      {AUDIOMIXER_MSG_LATENCY_CHANGED, 0, false, false, true, false},
      {AUDIOMIXER_MSG_START, 0, true, true, false, true},
      {AUDIOMIXER_MSG_START, 52799, true, true, false, true},  // the loop's last frame
      {AUDIOMIXER_MSG_START, 52800, true, false, false, true},  // just past its end: not gone round
      {AUDIOMIXER_MSG_LOOP_CHANGED, 50000, true, true, false, false},
      {AUDIOMIXER_MSG_LOOP_CHANGED, 90000, true, false, false, false},
      {AUDIOMIXER_MSG_RESET_READERS, 1000, true, true, false, true},
      {AUDIOMIXER_MSG_START_DRAINED, 1000, true, true, false, false},
      {AUDIOMIXER_MSG_REPOSITION, 1000, false, false, false, false},
      {AUDIOMIXER_MSG_REPOSITION_CONSUMED, 1000, false, false, false, false},
      {AUDIOMIXER_MSG_STOP, 1000, false, false, false, true},
      {AUDIOMIXER_MSG_START_MONITORING, 1000, false, false, false, true},
      {AUDIOMIXER_MSG_STOP_MONITORING, 1000, false, false, false, true},
      {AUDIOMIXER_MSG_IDLE, 1000, false, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("message " + std::to_string(row.type) + " at " + std::to_string(row.position));
    calls.loops.clear();
    calls.latencies.clear();
    calls.frees = 0;
    AudioMixerNode node;
    node.graph = &graph;
    node.position = row.position;
    EXPECT_EQ(0, Send(row.type, node));
    ASSERT_EQ(row.readsLoop ? 1u : 0u, calls.loops.size());
    if (row.readsLoop) {
      EXPECT_EQ(row.loops, QzTransportLoop_IsOn(calls.loops[0]));
      EXPECT_EQ(loop.loopStart, calls.loops[0].loopStart);
      EXPECT_EQ(loop.loopLength, calls.loops[0].loopLength);
    }
    EXPECT_EQ(row.readsLatency ? std::vector<int64_t>{300000} : std::vector<int64_t>{}, calls.latencies);
    EXPECT_EQ(row.frees ? 1 : 0, calls.frees);
  }
  // Without a graph there is nothing to ask: no loop, and the latency is not touched.
  calls.loops.clear();
  calls.latencies.clear();
  EXPECT_EQ(0, Send(AUDIOMIXER_MSG_START));
  EXPECT_EQ(0, Send(AUDIOMIXER_MSG_LATENCY));
  ASSERT_EQ(1u, calls.loops.size());
  EXPECT_FALSE(QzTransportLoop_IsOn(calls.loops[0]));
  EXPECT_TRUE(calls.latencies.empty());

  // The bus outputs are processed while monitoring goes by the tracks, or when the graph says they are live.
  AudioMixerServices withOther = Services(&calls);
  withOther.other = [](void* c, QZPROJECT*, int32_t, const AudioMixerNode&, float*, int32_t) {
    ++static_cast<Calls*>(c)->others;
    return AUDIOMIXER_STATIC_GAIN;  // told apart from the frames passed on
  };
  AudioMixer* processing = nullptr;
  ASSERT_EQ(S_OK, AudioMixer_Create(withOther, &processing));
  const int32_t saved = g_enginePrefs.trackBasedInputMonitoring;
  QzMixerNodeGraph live;
  QzMixerNodeLayout monitoring;
  monitoring.monitoring = true;
  live.Start(monitoring, 0, 1.0);
  const struct {
    int32_t trackBased;
    QzMixerNodeGraph* graph;
    bool processed;
  } cases[] = {{1, &graph, true}, {1, nullptr, true}, {0, &graph, false}, {0, nullptr, false}, {0, &live, true}};
  for (const auto& c : cases) {
    g_enginePrefs.trackBasedInputMonitoring = c.trackBased;
    for (int32_t type : {AUDIOMIXER_MSG_BUS_OUTPUT_38, AUDIOMIXER_MSG_BUS_OUTPUT_40, AUDIOMIXER_MSG_BUS_OUTPUT_42,
                         AUDIOMIXER_MSG_BUS_OUTPUT_44}) {
      calls.others = 0;
      AudioMixerNode node;
      node.graph = c.graph;
      EXPECT_EQ(c.processed ? AUDIOMIXER_STATIC_GAIN : kAudioMixerFrames,
                AudioMixer_Dispatch(processing, &project, type, node, buffer.data(), kAudioMixerFrames))
          << "message " << type << " track based " << c.trackBased << " live " << (c.graph == &live);
      EXPECT_EQ(c.processed ? 1 : 0, calls.others);
    }
  }
  g_enginePrefs.trackBasedInputMonitoring = saved;
  AudioMixer_Destroy(&processing);
}

}  // namespace
