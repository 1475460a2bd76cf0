// The MIDI engine's input as its ports deliver it: the bytes a device
// receives, assembled into whole messages, pass through to the thru port in
// order and, while routed, to the thru targets; each port's thru route
// carries what its input port hears to its output.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "kernel/midi/qzmidiinputassembler.h"
#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidiports.h"
#include "midi/midiengineobject.h"
#include "midi/midiinput.h"
#include "midi/midithru.h"

namespace {

using Bytes = std::vector<BYTE>;

// A port that keeps every message it is sent now, as bytes (a short one as
// many as its status says). `answers` false: it offers no IMIDIOut.
class RecordingPort final : public QzMidiOutBase {
 public:
  explicit RecordingPort(bool answers = true) : answers_(answers) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && !(answers_ && iid == IID_IMIDIOut)) return E_NOINTERFACE;
    *out = static_cast<IMIDIOut*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs)); }
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(InterlockedDecrement(&refs)); }
  HRESULT STDMETHODCALLTYPE SendShortNow(DWORD message, DWORD) override {
    Bytes bytes;
    for (DWORD i = 0; i < QzMidi_ShortMessageLength(BYTE(message)); ++i) bytes.push_back(BYTE(message >> (8 * i)));
    got.push_back(bytes);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SendLongNow(const BYTE* data, DWORD size) override {
    got.emplace_back(data, data + size);
    return S_OK;
  }
  std::vector<Bytes> got;
  volatile LONG refs = 1;

 private:
  bool answers_;
};

// An input port's assembler feeding the engine's input, as a device's thread does.
struct Device {
  static void Heard(void* self, const BYTE* data, DWORD size) {
    static_cast<Device*>(self)->whole.emplace_back(data, data + size);
    QzMidiInput_Deliver(static_cast<Device*>(self)->identity, data, size);
  }
  GUID identity = {0x1234, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  std::vector<Bytes> whole;  // what the assembler made of the bytes
  QzMidiInputAssembler assembler{&Device::Heard, this};
};

class MidiInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MIDIEngine_Create(&engine), S_OK);
    MIDIEngine_SetGlobal(engine);
    ASSERT_TRUE(SUCCEEDED(MidiInput_Start()));
    MidiInput_SetThruOutput(&thru);
  }
  void TearDown() override {
    MidiInput_SetThruOutput(nullptr);
    MidiInput_RouteToThruTargets(TRUE);
    MidiInput_Stop();
    MIDIEngine_ReleaseThruTargets();
    MIDIEngine_SetGlobal(nullptr);
    engine->Release();
  }
  CMIDIEngine* engine = nullptr;
  RecordingPort thru;
};

TEST_F(MidiInputTest, ACablesBytesPassThroughAsTheWholeMessagesTheyMakeInOrder) {
  struct Case {
    const char* what;
    Bytes in;
    std::vector<Bytes> out;
  };
  const Case cases[] = {
      {"note on and off", {0x90, 60, 100, 0x80, 60, 0}, {{0x90, 60, 100}, {0x80, 60, 0}}},
      {"running status", {0x91, 62, 90, 64, 80, 64, 0}, {{0x91, 62, 90}, {0x91, 64, 80}, {0x91, 64, 0}}},
      {"a clock inside a note", {0x92, 0xF8, 65, 0xFE, 70}, {{0xF8}, {0xFE}, {0x92, 65, 70}}},
      {"program change on running status", {0xC3, 5, 6}, {{0xC3, 5}, {0xC3, 6}}},
      {"system exclusive with a clock in it", {0xF0, 0x7D, 1, 0xF8, 2, 0xF7, 0x93, 1, 2},
       {{0xF8}, {0xF0, 0x7D, 1, 2, 0xF7}, {0x93, 1, 2}}},
      {"system common ends running status", {0x94, 1, 2, 0xF1, 0x25, 3, 4}, {{0x94, 1, 2}, {0xF1, 0x25}}},
      {"an NRPN's controllers, each through", {0xB0, 99, 1, 98, 2, 6, 3, 38, 4},
       {{0xB0, 99, 1}, {0xB0, 98, 2}, {0xB0, 6, 3}, {0xB0, 38, 4}}},
  };
  for (const Case& c : cases) {
    thru.got.clear();
    Device device;
    device.assembler.Feed(c.in.data(), c.in.size());
    EXPECT_EQ(c.out, thru.got) << c.what;
  }
}

TEST_F(MidiInputTest, ShortMessagesReachTheThruTargetsWhileRoutedAndSystemExclusiveNever) {
  RecordingPort target, deaf(false), after;
  ASSERT_EQ(S_OK, MIDIEngine_AddThruTarget(&target));
  Device device;
  const Bytes bytes = {0x90, 60, 100, 0xF0, 1, 0xF7, 0x80, 60, 0};
  device.assembler.Feed(bytes.data(), bytes.size());
  EXPECT_EQ((std::vector<Bytes>{{0x90, 60, 100}, {0x80, 60, 0}}), target.got);
  EXPECT_EQ(3u, thru.got.size()) << "the thru port gets the system-exclusive message too";

  // A target that offers no IMIDIOut stops the ones after it.
  target.got.clear();
  ASSERT_EQ(S_OK, MIDIEngine_AddThruTarget(&deaf));
  ASSERT_EQ(S_OK, MIDIEngine_AddThruTarget(&after));
  device.assembler.Feed(bytes.data(), 3);
  EXPECT_EQ(1u, target.got.size());
  EXPECT_TRUE(after.got.empty());

  // Not routed: the thru port alone.
  MidiInput_RouteToThruTargets(FALSE);
  target.got.clear();
  thru.got.clear();
  device.assembler.Feed(bytes.data(), 3);
  EXPECT_TRUE(target.got.empty());
  EXPECT_EQ(1u, thru.got.size());
  MIDIEngine_ReleaseThruTargets();  // before the targets go
}

TEST_F(MidiInputTest, WithoutAThruPortOrOnceStoppedNothingPassesThrough) {
  Device device;
  const Bytes note = {0x90, 60, 100};
  MidiInput_SetThruOutput(nullptr);
  device.assembler.Feed(note.data(), note.size());
  EXPECT_TRUE(thru.got.empty());
  EXPECT_EQ(1, thru.refs) << "the port let go is not held";
  MidiInput_SetThruOutput(&thru);
  MidiInput_Stop();
  device.assembler.Feed(note.data(), note.size());
  EXPECT_TRUE(thru.got.empty());
  EXPECT_FALSE(MidiInput_IsStarted());
}

TEST_F(MidiInputTest, ALoopbackPortAsTheThruPortCarriesEachMessageOnce) {
  IMIDIOut* loopback = nullptr;
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Thru Loop", &loopback));
  MidiInput_SetThruOutput(loopback);
  RecordingPort target;
  ASSERT_EQ(S_OK, MIDIEngine_AddThruTarget(&target));
  Device device;
  const Bytes note = {0x90, 61, 99};
  device.assembler.Feed(note.data(), note.size());
  EXPECT_EQ(1u, target.got.size()) << "what came back at the port's own input went through no second time";
  MIDIEngine_ReleaseThruTargets();
  MidiInput_SetThruOutput(nullptr);
  QzMidiLoopback_Remove(loopback);
  loopback->Release();
}

// The keys held through the thru port are let go on it, once each, when
// another port (or none) takes its place; a key let go already, or a note-on
// of velocity 0, is not; the same port again changes nothing.
TEST_F(MidiInputTest, KeysHeldThroughThePortAreLetGoOnItWhenAnotherTakesItsPlace) {
  Device device;
  const Bytes played = {0x90, 60, 100, 0x90, 60, 110, 0x95, 62, 90, 64, 0, 0x80, 65, 0, 0x91, 67, 1, 0x81, 67, 0, 0x9F, 127, 5};
  device.assembler.Feed(played.data(), played.size());
  MidiInput_SetThruOutput(&thru);
  RecordingPort next;
  thru.got.clear();
  MidiInput_SetThruOutput(&next);
  EXPECT_EQ((std::vector<Bytes>{{0x80, 60, 0}, {0x85, 62, 0}, {0x8F, 127, 0}}), thru.got);
  EXPECT_TRUE(next.got.empty());
  const Bytes again = {0x92, 1, 2};
  device.assembler.Feed(again.data(), again.size());
  MidiInput_SetThruOutput(nullptr);
  EXPECT_EQ((std::vector<Bytes>{{0x92, 1, 2}, {0x82, 1, 0}}), next.got);
  EXPECT_EQ(1, next.refs);
}

// Random streams (channel and system messages, running status, real-time
// bytes anywhere, system-exclusive messages cut short, stray data bytes),
// cut into random pieces: the thru port gets every whole message the input
// made of them, once and in order, and nothing else.
TEST_F(MidiInputTest, RandomStreamsPassThroughEveryWholeMessageOnceInOrder) {
  for (uint32_t seed = 1; seed <= 500; ++seed) {
    std::mt19937 random(seed);
    Bytes bytes;
    const int count = int(random() % 60);
    for (int i = 0; i < count; ++i) {
      switch (random() % 6) {
        case 0: bytes.push_back(BYTE(0xF8 + random() % 8)); break;         // real time (and undefined 0xFD)
        case 1: bytes.push_back(BYTE(random() % 0x80)); break;             // a data byte
        case 2: bytes.push_back(BYTE(0x80 + random() % 0x70)); break;      // a channel status
        case 3: bytes.push_back(BYTE(0xF0 + random() % 8)); break;         // system common or exclusive
        default:
          for (int n = int(random() % 4); n > 0; --n) bytes.push_back(BYTE(random() % 0x80));
      }
    }
    thru.got.clear();
    Device device;
    for (size_t at = 0; at < bytes.size();) {
      const size_t piece = std::min(bytes.size() - at, size_t(1 + random() % 5));
      device.assembler.Feed(bytes.data() + at, piece);
      at += piece;
    }
    ASSERT_EQ(device.whole, thru.got) << "seed " << seed;
    for (const Bytes& m : thru.got) {
      ASSERT_FALSE(m.empty()) << "seed " << seed;
      ASSERT_GE(m[0], 0x80) << "seed " << seed << ": a message begins with its status";
    }
  }
}

// The ports' thru routes: what arrives at an input passes to each output
// whose source it is (short and system-exclusive alike), not to the others;
// new routes replace the old ones and let go of their outputs.
TEST_F(MidiInputTest, EachInputPassesThroughToTheOutputsItIsTheThruSourceOf) {
  MidiInput_SetThruOutput(nullptr);
  Device a, b;
  b.identity.Data1 = 0x5678;
  RecordingPort first, second, third;
  const GUID sources[] = {a.identity, b.identity, a.identity};
  IMIDIOut* outputs[] = {&first, &second, &third};
  ASSERT_EQ(MidiInput_SetThruRoutes(sources, outputs, 3), S_OK);
  EXPECT_EQ(first.refs, 2) << "held while routed";
  const BYTE note[] = {0x90, 0x3C, 0x64}, sysEx[] = {0xF0, 0x7D, 0x01, 0xF7}, clock[] = {0xF8};
  a.assembler.Feed(note, 3);
  a.assembler.Feed(sysEx, 4);
  b.assembler.Feed(clock, 1);
  const std::vector<Bytes> fromA = {{0x90, 0x3C, 0x64}, {0xF0, 0x7D, 0x01, 0xF7}}, fromB = {{0xF8}};
  EXPECT_EQ(first.got, fromA);
  EXPECT_EQ(third.got, fromA);
  EXPECT_EQ(second.got, fromB);
  EXPECT_TRUE(thru.got.empty()) << "no thru port chosen";

  ASSERT_EQ(MidiInput_SetThruRoutes(sources + 1, outputs + 1, 1), S_OK);
  EXPECT_EQ(first.refs, 1) << "let go with its route";
  EXPECT_EQ(third.refs, 1);
  const Bytes letGo = {0x80, 0x3C, 0};  // the key held through the route
  a.assembler.Feed(note, 3);
  EXPECT_EQ(first.got, (std::vector<Bytes>{fromA[0], fromA[1], letGo}));
  EXPECT_EQ(third.got, (std::vector<Bytes>{fromA[0], fromA[1], letGo}));
  EXPECT_EQ(MidiInput_SetThruRoutes(nullptr, nullptr, 1), E_POINTER);
  ASSERT_EQ(MidiInput_SetThruRoutes(nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(second.refs, 1);
}

// The keys held through a port's thru route are let go on its output, once
// each, when the route is let go: the output taking another input, or no
// route at all; a key let go already or a note-on of velocity 0 is not. A
// route kept (the same input to the same output) keeps its keys: a route of
// another input to that output does not release them, nor do the keys held
// through one route reach another's output.
TEST_F(MidiInputTest, KeysHeldThroughARouteAreLetGoOnItsOutputWhenTheRouteIsLetGo) {
  MidiInput_SetThruOutput(nullptr);
  Device a, b;
  b.identity.Data1 = 0x5678;
  RecordingPort first, second;
  const GUID both[] = {a.identity, b.identity};
  IMIDIOut* outputs[] = {&first, &second};
  ASSERT_EQ(MidiInput_SetThruRoutes(both, outputs, 2), S_OK);
  const Bytes fromA = {0x90, 60, 100, 0x95, 62, 90, 0x90, 64, 0, 0x91, 67, 1, 0x81, 67, 0};
  const Bytes fromB = {0x9F, 127, 5};
  a.assembler.Feed(fromA.data(), fromA.size());
  b.assembler.Feed(fromB.data(), fromB.size());
  first.got.clear();
  second.got.clear();

  // The first output kept on a, the second given a in place of b.
  const GUID onlyA[] = {a.identity, a.identity};
  ASSERT_EQ(MidiInput_SetThruRoutes(onlyA, outputs, 2), S_OK);
  EXPECT_TRUE(first.got.empty()) << "a route kept let go of its keys";
  EXPECT_EQ((std::vector<Bytes>{{0x8F, 127, 0}}), second.got) << "b's key on the output b no longer reaches";
  second.got.clear();
  ASSERT_EQ(MidiInput_SetThruRoutes(nullptr, nullptr, 0), S_OK);
  EXPECT_EQ((std::vector<Bytes>{{0x80, 60, 0}, {0x85, 62, 0}}), first.got);
  EXPECT_TRUE(second.got.empty()) << "a's keys were held before a reached the second output";
  EXPECT_EQ(first.refs, 1);
  EXPECT_EQ(second.refs, 1);
}

}  // namespace
