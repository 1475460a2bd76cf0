// Messages a port hands on at once while it does not record (codes 52 and
// 53 of the engine's input callback): through the port's processor, seen by
// the event sinks, a note-on followed through by its note-off, the
// processor's output gathered for the port; a system-exclusive message to
// the port's input target. A recording port hands nothing on at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/midi/qzmidirecordin.h"
#include "midi/midiengineinput.h"
#include "midi/midiengineobject.h"
#include "midi/midiimmediateinput.h"
#include "midi/miditempo.h"

namespace {

using ImmediateBytes = std::vector<BYTE>;

std::string ImmediateHex(uint32_t message) {
  char text[16];
  snprintf(text, sizeof text, "%06X", message & 0xFFFFFF);
  return text;
}

// Takes what it accepts as text and gives each accepted message back, a
// transposed copy (key + 12), as its output.
class ImmediateTransposer final : public IMidiInputProcessor {
 public:
  void Accept(const MIDIEventRecord& record) override {
    log.push_back("accept " + ImmediateHex(record.message) + (record.tick ? " late" : ""));
    pending.push_back(record.message);
  }
  bool Produce(uint32_t* count, BYTE* bytes, uint32_t* length) override {
    if (pending.empty()) return false;
    const uint32_t m = pending.front();
    pending.erase(pending.begin());
    bytes[0] = BYTE(m), bytes[1] = BYTE((m >> 8) + 12), bytes[2] = BYTE(m >> 16);
    *count = 1, *length = 3;
    return true;
  }
  void Reset() override {
    log.push_back("reset");
    pending.clear();
  }
  std::vector<std::string> log;
  std::vector<uint32_t> pending;
};

class ImmediateSink final : public IMidiEventSink, public IQzMidiProcessedSink {
 public:
  void OnInputBlock(IMidiInputTarget*, const MidiInputBlock&) override { ++blocks; }
  void OnImmediateInput(const MIDIEventRecord& record, const MidiInputBlock& block) override {
    EXPECT_EQ(kMidiInputBlockKind, block.kind);
    EXPECT_EQ(kMidiImmediateBlockFlags, block.flags);
    seen.push_back(ImmediateHex(record.message));
  }
  void Processed(const GUID&, const QzMidiProcessedOutput& output) override {
    answers.push_back(output.bytes);
    counts += output.count;
  }
  std::vector<std::string> seen;
  std::vector<ImmediateBytes> answers;
  uint32_t counts = 0;
  int blocks = 0;
};

class ImmediateTarget final : public IMidiInputTarget {
 public:
  void Commit() override { ++commits; }
  void AcceptNrpn(const MidiNrpnRecord&) override { ++nrpns; }
  void AcceptEvent(uint32_t, const MIDIEventRecord* r) override {
    ImmediateBytes bytes = {BYTE(r->message), BYTE(r->message >> 8), BYTE(r->message >> 16)};
    if (r->message & kMidiLongMessage) {
      const BYTE* data = reinterpret_cast<const BYTE*>(r) + kMidiLongDataOffset;
      bytes.assign(data, data + (r->message & kMidiLongLengthMask));
    }
    events.push_back(bytes);
  }
  std::vector<ImmediateBytes> events;
  int commits = 0, nrpns = 0;
};

class ImmediateInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MidiTempo_SetConstant(120.0));
    ASSERT_EQ(S_OK, MIDIEngine_Create(&engine));
    MIDIEngine_SetGlobal(engine);
    ASSERT_EQ(S_OK, engine->RecordInput().AddSink(&sink));
  }
  void TearDown() override {
    QzMidiRecordIn_SetProcessor(port, nullptr, nullptr);
    QzMidiRecordIn_SetTarget(port, nullptr);
    engine->RecordInput().RemoveSink(&sink);
    MIDIEngine_SetGlobal(nullptr);
    engine->Release();
    MidiTempo_TakeMap(nullptr);
  }
  void Send(const ImmediateBytes& m) { QzMidiRecordIn_Take(port, m.data(), DWORD(m.size())); }

  const GUID port = {0x52, 5, 3, {1}};
  CMIDIEngine* engine = nullptr;
  ImmediateTransposer processor;
  ImmediateSink sink;
};

// Through a port of the kernel: each short message once through the
// processor and the sinks, a note-on of some velocity followed by its
// note-off (same channel and key, velocity 0), the processor reset after
// each; the port's answer is the processor's output of both.
TEST_F(ImmediateInputTest, AShortMessageGoesThroughTheProcessorAndANoteOnAlsoEnds) {
  struct Case {
    const char* name;
    ImmediateBytes message;
    std::vector<std::string> log;
    std::vector<std::string> seen;
    ImmediateBytes answer;
  };
  const std::vector<Case> cases = {
      {"note-on", {0x93, 60, 100}, {"accept 643C93", "reset", "accept 003C83", "reset"}, {"643C93", "003C83"},
       {0x93, 72, 100, 0x83, 72, 0}},
      {"note-on of no velocity", {0x93, 60, 0}, {"accept 003C93", "reset"}, {"003C93"}, {0x93, 72, 0}},
      {"note-off", {0x83, 61, 64}, {"accept 403D83", "reset"}, {"403D83"}, {0x83, 73, 64}},
      {"controller", {0xB1, 7, 80}, {"accept 5007B1", "reset"}, {"5007B1"}, {0xB1, 19, 80}},
      {"program change", {0xC2, 5}, {"accept 0005C2", "reset"}, {"0005C2"}, {0xC2, 17, 0}},
  };
  ASSERT_EQ(S_OK, QzMidiRecordIn_SetProcessor(port, &processor, &sink));
  EXPECT_EQ(kQzMidiPortImmediate, QzMidiRecordIn_PortState(port));
  for (const Case& c : cases) {
    processor.log.clear();
    sink.seen.clear();
    sink.answers.clear();
    Send(c.message);
    EXPECT_EQ(c.log, processor.log) << c.name;
    EXPECT_EQ(c.seen, sink.seen) << c.name;
    ASSERT_EQ(1u, sink.answers.size()) << c.name;
    EXPECT_EQ(c.answer, sink.answers[0]) << c.name;
  }
  EXPECT_EQ(0, sink.blocks);
}

// The port's state word decides: only a port that hands on at once and does
// not record goes through its processor; without a processor nothing does.
TEST_F(ImmediateInputTest, OnlyAPortThatHandsOnAtOnceAndDoesNotRecordUsesItsProcessor) {
  const std::vector<MidiTimedMessage> note = {{0, {0x90, 64, 90}}};
  struct Case {
    uint32_t state;
    IMidiInputProcessor* processor;
    size_t accepted;
  };
  const std::vector<Case> cases = {{kQzMidiPortImmediate, &processor, 2},
                                   {kQzMidiPortImmediate | kQzMidiPortRecording, &processor, 0},
                                   {kQzMidiPortRecording, &processor, 0},
                                   {0, &processor, 0},
                                   {kQzMidiPortImmediate, nullptr, 0}};
  for (const Case& c : cases) {
    processor.log.clear();
    QzMidiProcessedOutput output;
    QzMidiInputBuffer buffer{&note, 0, MidiRecordLoop{}};
    buffer.state = c.state, buffer.processor = c.processor, buffer.output = &output;
    EXPECT_EQ(S_OK, MIDIEngine_OnInputEvent(engine, kQzMidiInputImmediate, 1, nullptr, &buffer, 0));
    size_t accepted = 0;
    for (const std::string& line : processor.log) accepted += line.rfind("accept", 0) == 0;
    EXPECT_EQ(c.accepted, accepted) << "state " << c.state;
    EXPECT_EQ(c.accepted ? 2u : 0u, output.count) << "state " << c.state;
  }
  EXPECT_EQ(S_OK, MIDIEngine_OnInputEvent(engine, kQzMidiInputImmediate, 1, nullptr, nullptr, 0));
  EXPECT_EQ(S_OK, MIDIEngine_OnInputEvent(nullptr, kQzMidiInputImmediateLong, 1, nullptr, nullptr, 0));
}

// While the port records its input goes to the recording, not at once; once
// the recording ends it is handed on at once again.
TEST_F(ImmediateInputTest, ARecordingPortRecordsInsteadAndHandsOnAtOnceAgainAfter) {
  ImmediateTarget target;
  ASSERT_EQ(S_OK, QzMidiRecordIn_SetProcessor(port, &processor, &sink));
  ASSERT_EQ(S_OK, QzMidiRecordIn_SetTarget(port, &target));
  ASSERT_EQ(S_OK, QzMidiRecordIn_Begin(0, MidiRecordLoop{}));
  EXPECT_EQ(kQzMidiPortImmediate | kQzMidiPortRecording, QzMidiRecordIn_PortState(port));
  Send({0x90, 60, 100});
  EXPECT_EQ(S_OK, QzMidiRecordIn_End());
  EXPECT_EQ((std::vector<ImmediateBytes>{{0x90, 60, 100}}), target.events);
  EXPECT_TRUE(processor.log.empty());
  EXPECT_TRUE(sink.answers.empty());
  EXPECT_EQ(kQzMidiPortImmediate, QzMidiRecordIn_PortState(port));
  Send({0x90, 62, 100});
  EXPECT_EQ((std::vector<std::string>{"643E90", "003E80"}), sink.seen);
  EXPECT_EQ(1u, target.events.size());
}

// A system-exclusive message handed on at once reaches the port's input
// target whole (F0 first) and never the processor; a port without a target,
// or without a processor, hands it nowhere.
TEST_F(ImmediateInputTest, ASystemExclusiveMessageGoesToThePortsTargetOnly) {
  ImmediateTarget target;
  const ImmediateBytes sysex = {0xF0, 0x7D, 1, 2, 3, 0xF7};
  ASSERT_EQ(S_OK, QzMidiRecordIn_SetProcessor(port, &processor, &sink));
  Send(sysex);
  EXPECT_TRUE(target.events.empty());
  ASSERT_EQ(S_OK, QzMidiRecordIn_SetTarget(port, &target));
  Send(sysex);
  EXPECT_EQ(std::vector<ImmediateBytes>{sysex}, target.events);
  EXPECT_TRUE(processor.log.empty());
  EXPECT_TRUE(sink.seen.empty());
  ASSERT_EQ(S_OK, QzMidiRecordIn_SetProcessor(port, nullptr, nullptr));
  EXPECT_EQ(0u, QzMidiRecordIn_PortState(port));
  Send(sysex);
  Send({0x90, 60, 100});
  EXPECT_EQ(1u, target.events.size());
  EXPECT_TRUE(processor.log.empty());
}

}  // namespace
