// The MIDI engine's recording input as a recording port meets it: messages
// in tick time, parameter numbers gathered into one record each, system-
// exclusive records with their bytes, blocks shown to the event sinks, and
// a looping recording cut at the loop's end.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel/midi/qzmidiinputassembler.h"
#include "midi/midirecordinput.h"
#include "midi/miditempo.h"

namespace {

using Bytes = std::vector<BYTE>;
constexpr uint32_t kRecPort = 7;
constexpr int64_t kRecSecond = 10000000;
constexpr int64_t kTicksPerSecondAt120 = 2 * kMidiTicksPerQuarter;

// Keeps what the recording port hands on, as text a case can name.
class Target final : public IMidiInputTarget, public IMidiEventSink {
 public:
  void Commit() override { ++commits; }
  void AcceptNrpn(const MidiNrpnRecord& r) override {
    char text[64];
    snprintf(text, sizeof text, "NRPN ch%u %u/%u=%u/%u", r.channel, r.parameterMsb, r.parameterLsb, r.valueMsb,
             r.valueLsb);
    got.push_back(text);
    nrpnTicks.push_back(r.tick);
  }
  void AcceptEvent(uint32_t port, const MIDIEventRecord* r) override {
    EXPECT_EQ(kRecPort, port);
    ticks.push_back(r->tick);
    Bytes bytes;
    if (r->message & kMidiLongMessage) {
      const BYTE* data = reinterpret_cast<const BYTE*>(r) + 28;
      bytes.assign(data, data + (r->message & kMidiLongLengthMask));
    } else {
      for (int i = 0; i < 3; ++i) bytes.push_back(BYTE(r->message >> (8 * i)));
    }
    events.push_back(bytes);
    char text[16];
    std::string line = "EV";
    for (BYTE b : bytes) snprintf(text, sizeof text, " %02X", b), line += text;
    got.push_back(line);
  }
  void OnInputBlock(IMidiInputTarget* to, const MidiInputBlock& block) override {
    EXPECT_EQ(static_cast<IMidiInputTarget*>(this), to);
    blocks.push_back(block);
  }
  std::vector<std::string> got;
  std::vector<Bytes> events;
  std::vector<uint32_t> ticks;
  std::vector<int64_t> nrpnTicks;
  std::vector<MidiInputBlock> blocks;
  int commits = 0;
};

class MidiRecordInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MidiTempo_SetConstant(120.0));
    ASSERT_EQ(S_OK, input.SetTarget(kRecPort, &target));
    ASSERT_EQ(S_OK, input.AddSink(&target));
    ASSERT_EQ(S_OK, input.BeginRecording(kRecPort, 0));
  }
  void TearDown() override { MidiTempo_TakeMap(nullptr); }
  // Each message a millisecond after the one before, from `from`.
  static std::vector<MidiTimedMessage> Timed(const std::vector<Bytes>& messages, int64_t from = 0) {
    std::vector<MidiTimedMessage> timed;
    for (const Bytes& m : messages) timed.push_back({from + int64_t(timed.size()) * 10000, m});
    return timed;
  }
  MidiRecordInput input;
  Target target;
};

struct ParameterCase {
  const char* name;
  std::vector<Bytes> messages;
  std::vector<std::string> expected;
};

TEST_F(MidiRecordInputTest, ParameterNumbersAreGatheredAndEverythingElseIsAnEvent) {
  const ParameterCase cases[] = {
      {"NRPN 99 98 6 38: one record with both bytes",
       {{0xB2, 99, 1}, {0xB2, 98, 7}, {0xB2, 6, 64}, {0xB2, 38, 3}},
       {"NRPN ch2 1/7=64/3"}},
      {"99 98 6, then a new 99: the value goes on with LSB 0 first",
       {{0xB2, 99, 1}, {0xB2, 98, 7}, {0xB2, 6, 64}, {0xB2, 99, 2}, {0xB2, 98, 0}, {0xB2, 6, 5}, {0xB2, 38, 6}},
       {"NRPN ch2 1/7=64/0", "NRPN ch2 2/0=5/6"}},
      {"38 without 6: MSB 0", {{0xB0, 99, 0}, {0xB0, 98, 9}, {0xB0, 38, 11}}, {"NRPN ch0 0/9=0/11"}},
      {"6 6: the first goes on with LSB 0 when the second comes",
       {{0xB0, 99, 0}, {0xB0, 98, 9}, {0xB0, 6, 1}, {0xB0, 6, 2}, {0xB0, 38, 4}},
       {"NRPN ch0 0/9=1/0", "NRPN ch0 0/9=2/4"}},
      {"a second value for the same parameter is one record, nothing from the first again",
       {{0xB0, 99, 0}, {0xB0, 98, 9}, {0xB0, 6, 1}, {0xB0, 38, 2}, {0xB0, 6, 3}, {0xB0, 38, 4}},
       {"NRPN ch0 0/9=1/2", "NRPN ch0 0/9=3/4"}},
      {"6 and 38 on a channel that never had 99 or 98 are control changes",
       {{0xB0, 99, 0}, {0xB0, 98, 9}, {0xB1, 6, 1}, {0xB1, 38, 2}},
       {"EV B1 06 01", "EV B1 26 02"}},
      {"RPN 101 100 6 38 are control changes",
       {{0xB3, 101, 0}, {0xB3, 100, 0}, {0xB3, 6, 2}, {0xB3, 38, 0}},
       {"EV B3 65 00", "EV B3 64 00", "EV B3 06 02", "EV B3 26 00"}},
      {"other messages in between are events in order",
       {{0x92, 60, 100}, {0xB2, 99, 1}, {0xB2, 7, 90}, {0xB2, 98, 2}, {0xE2, 0, 64}, {0xB2, 6, 3}, {0xB2, 38, 4}, {0xF8}},
       {"EV 92 3C 64", "EV B2 07 5A", "EV E2 00 40", "NRPN ch2 1/2=3/4", "EV F8 00 00"}},
  };
  for (const ParameterCase& c : cases) {
    MidiRecordInput fresh;
    Target seen;
    ASSERT_EQ(S_OK, fresh.SetTarget(kRecPort, &seen));
    ASSERT_EQ(S_OK, fresh.InputBuffer(kRecPort, Timed(c.messages), 0));
    EXPECT_EQ(c.expected, seen.got) << c.name;
    EXPECT_EQ(1, seen.commits) << c.name;
  }
}

// The records carry the tick of the message that completed them (120 bpm:
// 49,152 ticks a second); one block runs from the earliest to the last.
TEST_F(MidiRecordInputTest, EventsAndBlocksAreInTicksOfTheTempo) {
  const std::vector<MidiTimedMessage> events = {{kRecSecond / 2, {0x90, 60, 100}},
                                                {kRecSecond, {0xB0, 99, 1}},
                                                {kRecSecond, {0xB0, 98, 2}},
                                                {2 * kRecSecond, {0xB0, 6, 3}},
                                                {3 * kRecSecond, {0xB0, 38, 4}},
                                                {4 * kRecSecond, {0x80, 60, 0}}};
  ASSERT_EQ(S_OK, input.InputBuffer(kRecPort, events, 4 * kRecSecond));
  EXPECT_EQ((std::vector<uint32_t>{kTicksPerSecondAt120 / 2, 4 * kTicksPerSecondAt120}), target.ticks);
  EXPECT_EQ((std::vector<int64_t>{3 * kTicksPerSecondAt120}), target.nrpnTicks);
  ASSERT_EQ(1u, target.blocks.size());
  EXPECT_EQ(kTicksPerSecondAt120 / 2, target.blocks[0].startTick);
  EXPECT_EQ(4 * kTicksPerSecondAt120, target.blocks[0].endTick);
  EXPECT_EQ(kMidiInputBlockKind, target.blocks[0].kind);
  EXPECT_EQ(kMidiInputBlockFlags, target.blocks[0].flags);
  // Without events the block runs from the last input to the position.
  ASSERT_EQ(S_OK, input.InputBuffer(kRecPort, {}, 5 * kRecSecond));
  ASSERT_EQ(2u, target.blocks.size());
  EXPECT_EQ(4 * kTicksPerSecondAt120, target.blocks[1].startTick);
  EXPECT_EQ(5 * kTicksPerSecondAt120, target.blocks[1].endTick);
  EXPECT_EQ(2, target.commits);
}

// A system-exclusive message: a 32-byte record whose message word has bit 31
// and the length + 1, with 0xF0 and the bytes from offset 28.
TEST_F(MidiRecordInputTest, SystemExclusiveRecordsCarryTheirBytes) {
  ASSERT_EQ(S_OK, input.InputBuffer(kRecPort, {{kRecSecond, {0xF0, 0x7D, 0x01, 0x02, 0xF7}}}, kRecSecond));
  ASSERT_EQ(1u, target.events.size());
  EXPECT_EQ((Bytes{0xF0, 0x7D, 0x01, 0x02, 0xF7}), target.events[0]);
  EXPECT_EQ(uint32_t(kTicksPerSecondAt120), target.ticks[0]);
}

TEST_F(MidiRecordInputTest, APortWithoutTargetTakesNothing) {
  EXPECT_EQ(S_FALSE, input.InputBuffer(kRecPort + 1, Timed({{0x90, 1, 1}}), 0));
  EXPECT_EQ(S_FALSE, input.BeginRecording(kRecPort + 1, 0));
  ASSERT_EQ(S_OK, input.SetTarget(kRecPort, nullptr));
  EXPECT_EQ(S_FALSE, input.InputLooped(kRecPort, Timed({{0x90, 1, 1}}), 0, kRecSecond, {}));
  EXPECT_TRUE(target.got.empty());
  EXPECT_EQ(S_FALSE, input.AddSink(&target));
  EXPECT_EQ(E_POINTER, input.AddSink(nullptr));
}

// A recording from 0.5 s round a loop of 1 s to 3 s, fed in buffers of
// random spans (seeds 1-50) with a note every 125 ms of recording time: no
// block crosses the loop's end, exactly the blocks that begin after the
// recording went back to the loop's start carry 0x40000, the blocks cover
// the recording without gaps, and each note lands in the loop where the
// recording time folds to.
TEST_F(MidiRecordInputTest, ALoopingRecordingIsCutAtTheLoopEndAndFlaggedAfterEachWrap) {
  const MidiRecordLoop loop{true, kRecSecond, 2 * kRecSecond};
  const int64_t loopStart = kTicksPerSecondAt120, loopEnd = 3 * kTicksPerSecondAt120;
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    std::mt19937 random(seed);
    MidiRecordInput looped;
    Target seen;
    ASSERT_EQ(S_OK, looped.SetTarget(kRecPort, &seen));
    ASSERT_EQ(S_OK, looped.AddSink(&seen));
    const int64_t begin = kRecSecond / 2;
    ASSERT_EQ(S_OK, looped.BeginRecording(kRecPort, begin));
    int64_t at = begin, note = begin;
    std::vector<uint32_t> expectedTicks;
    while (at < begin + 9 * kRecSecond) {
      const int64_t span = int64_t(1 + random() % 700) * 10000;  // up to 0.7 s
      std::vector<MidiTimedMessage> events;
      for (; note < at + span; note += kRecSecond / 8) {
        events.push_back({note, {0x90, BYTE(expectedTicks.size() % 128), 100}});
        const int64_t folded = note < 3 * kRecSecond ? note : kRecSecond + (note - kRecSecond) % (2 * kRecSecond);
        expectedTicks.push_back(uint32_t(folded * kTicksPerSecondAt120 / kRecSecond));
      }
      ASSERT_EQ(S_OK, looped.InputLooped(kRecPort, events, 0, span, loop)) << "seed " << seed;
      at += span;
    }
    EXPECT_EQ(expectedTicks, seen.ticks) << "seed " << seed;
    int64_t covered = 0, previousEnd = MidiTempo_TimeToTicks(begin);
    int wraps = 0;
    for (const MidiInputBlock& b : seen.blocks) {
      ASSERT_LE(b.startTick, b.endTick) << "seed " << seed;
      if (b.startTick < loopEnd) {
        ASSERT_LE(b.endTick, loopEnd) << "seed " << seed << ": a block across the loop end";
      }
      const bool wrapped = b.startTick == loopStart && previousEnd == loopEnd;
      EXPECT_EQ(wrapped ? kMidiInputBlockFlags | kMidiInputBlockLoopWrap : kMidiInputBlockFlags, b.flags)
          << "seed " << seed << " block at " << b.startTick;
      if (!wrapped) {
        EXPECT_EQ(previousEnd, b.startTick) << "seed " << seed << ": a gap";
      }
      wraps += wrapped;
      covered += b.endTick - b.startTick;
      previousEnd = b.endTick;
    }
    EXPECT_EQ(4, wraps) << "seed " << seed;  // 0.5 s + 9 s: at 3, 5, 7 and 9 s
    EXPECT_NEAR(double(MidiTempo_TimeToTicks(at) - MidiTempo_TimeToTicks(begin)), double(covered), 2.0)
        << "seed " << seed;
    EXPECT_EQ(int(seen.blocks.size()), seen.commits) << "seed " << seed;
  }
}

// Without a buffer the recording position drives the blocks: a position
// that went back while looping brings the rest of the loop, cut at its end,
// and a flagged block from the loop's start.
TEST_F(MidiRecordInputTest, APositionThatWentBackWhileLoopingBringsTheLoopsRest) {
  const MidiRecordLoop loop{true, kRecSecond, 2 * kRecSecond};
  ASSERT_EQ(S_OK, input.BeginRecording(kRecPort, 2 * kRecSecond));
  ASSERT_EQ(S_OK, input.InputLooped(kRecPort, {}, 2 * kRecSecond + kRecSecond / 2, -1, loop));
  ASSERT_EQ(S_OK, input.InputLooped(kRecPort, {}, kRecSecond + kRecSecond / 4, -1, loop));
  ASSERT_EQ(3u, target.blocks.size());
  const int64_t tick = kTicksPerSecondAt120;
  EXPECT_EQ(2 * tick, target.blocks[0].startTick);
  EXPECT_EQ(2 * tick + tick / 2, target.blocks[0].endTick);
  EXPECT_EQ(3 * tick, target.blocks[1].endTick);
  EXPECT_EQ(kMidiInputBlockFlags, target.blocks[1].flags);
  EXPECT_EQ(tick, target.blocks[2].startTick);
  EXPECT_EQ(tick + tick / 4, target.blocks[2].endTick);
  EXPECT_EQ(kMidiInputBlockFlags | kMidiInputBlockLoopWrap, target.blocks[2].flags);
}

// Bytes as a cable carries them into the input's assembler, then recorded.
struct Cable {
  static void Heard(void* self, const BYTE* data, DWORD size) {
    auto* cable = static_cast<Cable*>(self);
    cable->whole.emplace_back(data, data + size);
  }
  std::vector<Bytes> whole;
  QzMidiInputAssembler assembler{&Cable::Heard, this};
};

// What mido made (NRPN 1/7 = 64/3 on channel 3, RPN 0/0, a note, a system-
// exclusive message) as a cable carries it: running status, a clock byte in
// the middle of a message. One NRPN record with both bytes; the RPN's
// controllers plain; the clock, the note and the system-exclusive message.
TEST_F(MidiRecordInputTest, MidoInputWithRunningStatusAndRealTimeBytesRecordsOneNrpn) {
  const Bytes wire = {0xB2, 0x63, 0xF8, 0x01, 0x62, 0x07, 0x06, 0x40, 0x26, 0x03, 0x65, 0x00,
                      0x64, 0x00, 0x92, 0x3C, 0x64, 0xF0, 0x7D, 0x01, 0x02, 0xF7};
  Cable cable;
  cable.assembler.Feed(wire.data(), wire.size());
  ASSERT_EQ(S_OK, input.InputBuffer(kRecPort, Timed(cable.whole), 0));
  EXPECT_EQ((std::vector<std::string>{"EV F8 00 00", "NRPN ch2 1/7=64/3", "EV B2 65 00", "EV B2 64 00",
                                      "EV 92 3C 64", "EV F0 7D 01 02 F7"}),
            target.got);
}

// Random byte streams (seeds 1-500) through the assembler into the recording
// input: nothing breaks, and every whole message is recorded once and in
// order, as an event, or, for 99 and 98 and the 6 and 38 on a channel that
// had one of them, inside a parameter-number record.
TEST_F(MidiRecordInputTest, RandomStreamsRecordEveryWholeMessageOnceInOrder) {
  for (uint32_t seed = 1; seed <= 500; ++seed) {
    std::mt19937 random(seed);
    Bytes bytes;
    const int count = int(random() % 80);
    for (int i = 0; i < count; ++i) {
      switch (random() % 7) {
        case 0: bytes.push_back(BYTE(0xF8 + random() % 8)); break;
        case 1: bytes.push_back(BYTE(random() % 0x80)); break;
        case 2: bytes.push_back(BYTE(0x80 + random() % 0x70)); break;
        case 3: bytes.push_back(BYTE(0xF0 + random() % 8)); break;
        case 4: {  // a parameter-number controller on a few channels
          const BYTE controllers[] = {99, 98, 6, 38, 100, 101};
          bytes.push_back(BYTE(0xB0 + random() % 3));
          bytes.push_back(controllers[random() % 6]);
          bytes.push_back(BYTE(random() % 0x80));
          break;
        }
        default:
          for (int n = int(random() % 4); n > 0; --n) bytes.push_back(BYTE(random() % 0x80));
      }
    }
    Cable cable;
    for (size_t at = 0; at < bytes.size();) {
      const size_t chunk = std::min(bytes.size() - at, size_t(1 + random() % 5));
      cable.assembler.Feed(bytes.data() + at, chunk);
      at += chunk;
    }
    MidiRecordInput recording;
    Target seen;
    ASSERT_EQ(S_OK, recording.SetTarget(kRecPort, &seen));
    ASSERT_EQ(S_OK, recording.InputBuffer(kRecPort, Timed(cable.whole), 0));
    std::vector<Bytes> expected;
    bool hadParameter[16] = {};
    for (const Bytes& m : cable.whole) {
      if (m[0] == 0xF0 || m.size() > 3) {
        expected.push_back(m);
        continue;
      }
      Bytes padded = m;
      padded.resize(3, 0);
      if ((m[0] & 0xF0) == 0xB0 && m.size() == 3) {
        const int channel = m[0] & 0x0F;
        if (m[1] == 99 || m[1] == 98) {
          hadParameter[channel] = true;
          continue;
        }
        if ((m[1] == 6 || m[1] == 38) && hadParameter[channel]) continue;
      }
      expected.push_back(padded);
    }
    ASSERT_EQ(expected, seen.events) << "seed " << seed;
    EXPECT_EQ(1, seen.commits) << "seed " << seed;
  }
}

}  // namespace
