#include <gtest/gtest.h>

#include <vector>

#include "kernel/midi/qzmidiports.h"
#include "kernel/vocabulary/results.h"
#include "midi/midiautothru.h"
#include "midi/midiengineobject.h"
#include "midi/midithru.h"

namespace {

// A MIDI output that keeps what it is sent. `answers` false: it does not
// offer IMIDIOut at all.
class RecordingOut final : public QzMidiOutBase {
 public:
  explicit RecordingOut(bool answers = true) : answers_(answers) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && !(answers_ && iid == IID_IMIDIOut)) return E_NOINTERFACE;
    *out = static_cast<IMIDIOut*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs)); }
  HRESULT STDMETHODCALLTYPE SendShortNow(DWORD message, DWORD) override {
    InterlockedIncrement(&received);
    if (!concurrent) messages.push_back(message);
    return S_OK;
  }
  int Count(DWORD message) const {
    int n = 0;
    for (DWORD m : messages) n += m == message;
    return n;
  }
  std::vector<DWORD> messages;
  volatile LONG refs = 1;
  volatile LONG received = 0;
  bool concurrent = false;  // sent from several threads: only counted

 private:
  bool answers_;
};

std::vector<DWORD> AllNotesOff() {
  std::vector<DWORD> out;
  for (uint32_t c = 0; c < 16; ++c) out.push_back(QzMidi_ShortMessage(0xB0 | c, 123, 0));
  return out;
}

class MidiThruTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MIDIEngine_Create(&engine), S_OK);
    MIDIEngine_SetGlobal(engine);
    sink = MIDIThru_GetSink();
    ASSERT_NE(sink, nullptr);
  }
  void TearDown() override {
    sink->Release();
    MIDIEngine_SetGlobal(nullptr);
    engine->Release();
  }
  int Targets() const { return engine->ThruTargets()->count; }

  CMIDIEngine* engine = nullptr;
  IMIDIOut* sink = nullptr;
};

TEST(MidiThruNoEngine, EveryCallDoesNothing) {
  ASSERT_EQ(MIDIEngine_Get(), nullptr);
  RecordingOut target;
  EXPECT_EQ(MIDIEngine_AddThruTarget(&target), S_FALSE);
  EXPECT_EQ(MIDIEngine_RemoveThruTarget(&target), S_FALSE);
  EXPECT_EQ(MIDIEngine_ReleaseThruTargets(), S_FALSE);
  EXPECT_EQ(MIDIEngine_RemoveThruPort(&target), S_FALSE);
  EXPECT_EQ(MIDIThru_SetActiveTrack(nullptr), S_FALSE);
  EXPECT_EQ(MIDIThru_GetFirstTarget(), nullptr);
  EXPECT_EQ(MIDIThru_GetSink(), nullptr);
  EXPECT_TRUE(target.messages.empty());
  EXPECT_EQ(target.refs, 1);
}

TEST_F(MidiThruTest, SameTargetTwiceKeepsOneEntryAndOneReference) {
  RecordingOut target;
  EXPECT_EQ(MIDIEngine_AddThruTarget(&target), S_OK);
  EXPECT_EQ(MIDIEngine_AddThruTarget(static_cast<IUnknown*>(&target)), S_FALSE);
  EXPECT_EQ(Targets(), 1);
  EXPECT_EQ(target.refs, 2);
  EXPECT_EQ(MIDIEngine_AddThruTarget(nullptr), E_POINTER);
  EXPECT_EQ(MIDIEngine_RemoveThruTarget(&target), S_FALSE);
  EXPECT_EQ(Targets(), 0);
  EXPECT_EQ(target.refs, 1);
  EXPECT_EQ(MIDIEngine_RemoveThruTarget(&target), S_FALSE);  // not there any more
}

TEST_F(MidiThruTest, ForwardingStopsAtTheFirstTargetWithoutTheInterface) {
  RecordingOut first, silent(false), last;
  for (IUnknown* t : {static_cast<IUnknown*>(&first), static_cast<IUnknown*>(&silent), static_cast<IUnknown*>(&last)})
    ASSERT_EQ(MIDIEngine_AddThruTarget(t), S_OK);
  const DWORD noteOn = QzMidi_ShortMessage(0x91, 60, 100);
  EXPECT_EQ(sink->SendShortNow(noteOn, 0), S_OK);
  EXPECT_EQ(first.messages, std::vector<DWORD>{noteOn});
  EXPECT_TRUE(last.messages.empty());
  EXPECT_EQ(MIDIEngine_ReleaseThruTargets(), S_OK);
  EXPECT_EQ(first.refs + silent.refs + last.refs, 3);
}

TEST_F(MidiThruTest, HeldKeysAreReleasedOnceWhenTargetsChange) {
  RecordingOut target, other;
  ASSERT_EQ(MIDIEngine_AddThruTarget(&target), S_OK);
  ASSERT_EQ(MIDIEngine_AddThruTarget(&other), S_OK);
  engine->SetPlaying(TRUE);  // no all-notes-off in the way
  struct Case {
    DWORD message;
    int channel, key;
    BOOL held;
  } cases[] = {
      {QzMidi_ShortMessage(0x90, 64, 90), 0, 64, TRUE},
      {QzMidi_ShortMessage(0x90, 64, 80), 0, 64, TRUE},   // a second note-on
      {QzMidi_ShortMessage(0x9F, 10, 0), 15, 10, TRUE},   // velocity 0 still marks
      {QzMidi_ShortMessage(0x92, 30, 1), 2, 30, TRUE},
      {QzMidi_ShortMessage(0x82, 30, 0), 2, 30, FALSE},   // note-off clears
      {QzMidi_ShortMessage(0xB0, 64, 127), 0, 64, TRUE},  // a controller leaves the table alone
  };
  auto* thru = engine->ThruSink();
  for (const Case& c : cases) {
    EXPECT_EQ(sink->SendShortNow(c.message, 7), S_OK);
    EXPECT_EQ(thru->IsKeyHeld(c.channel, c.key), c.held) << std::hex << c.message;
  }
  target.messages.clear();
  EXPECT_EQ(MIDIEngine_RemoveThruTarget(&other), S_FALSE);
  const std::vector<DWORD> released = {QzMidi_ShortMessage(0x80, 64, 0), QzMidi_ShortMessage(0x8F, 10, 0)};
  EXPECT_EQ(target.messages, released);
  EXPECT_EQ(other.messages.back(), released.back());  // it was still a target while keys were released
  EXPECT_FALSE(thru->IsKeyHeld(0, 64));
  EXPECT_FALSE(thru->IsKeyHeld(15, 10));
  target.messages.clear();
  EXPECT_EQ(MIDIEngine_ReleaseThruTargets(), S_OK);
  EXPECT_TRUE(target.messages.empty());  // nothing held, playing
  EXPECT_EQ(target.refs, 1);
}

TEST_F(MidiThruTest, ChoosingTheActiveTrackLeavesTheRoutingAlone) {
  RecordingOut target;
  ASSERT_EQ(MIDIEngine_AddThruTarget(&target), S_OK);
  const DWORD noteOn = QzMidi_ShortMessage(0x93, 40, 100);
  ASSERT_EQ(sink->SendShortNow(noteOn, 0), S_OK);
  int track = 0;
  for (void* active : {static_cast<void*>(&track), static_cast<void*>(nullptr)}) {
    EXPECT_EQ(MIDIThru_SetActiveTrack(active), S_FALSE);
    EXPECT_EQ(Targets(), 1);
    EXPECT_EQ(target.refs, 2);
    EXPECT_TRUE(engine->ThruSink()->IsKeyHeld(3, 40));  // no note-off, no all-notes-off
    EXPECT_EQ(target.messages, std::vector<DWORD>{noteOn});
  }
  engine->SetPlaying(TRUE);
  EXPECT_EQ(MIDIEngine_ReleaseThruTargets(), S_OK);
}

TEST_F(MidiThruTest, AllNotesOffOnlyWhileStopped) {
  RecordingOut a, b, c;
  for (RecordingOut* t : {&a, &b, &c}) ASSERT_EQ(MIDIEngine_AddThruTarget(t), S_OK);
  engine->SetPlaying(TRUE);
  EXPECT_EQ(MIDIEngine_RemoveThruTarget(&a), S_FALSE);
  EXPECT_TRUE(a.messages.empty());
  engine->SetPlaying(FALSE);
  EXPECT_EQ(MIDIEngine_RemoveThruPort(&b), S_FALSE);
  EXPECT_EQ(b.messages, AllNotesOff());
  EXPECT_TRUE(c.messages.empty());  // the notes off go to the removed target only
  EXPECT_EQ(MIDIEngine_ReleaseThruTargets(), S_OK);
  EXPECT_EQ(c.messages, AllNotesOff());
  EXPECT_EQ(Targets(), 0);
  EXPECT_EQ(a.refs + b.refs + c.refs, 3);
}

TEST_F(MidiThruTest, SinkSlots) {
  GUID identity{};
  EXPECT_EQ(sink->GetIdentity(&identity), S_OK);
  EXPECT_TRUE(IsEqualGUID(identity, MIDIAutoThru_Identity));
  EXPECT_EQ(sink->GetPortKind(), -2);
  EXPECT_EQ(sink->GetStatus(), QZ_S_MIDITHRU);
  int32_t model = 0;
  EXPECT_EQ(sink->GetDriverModel(&model), S_OK);
  EXPECT_EQ(model, -1);
  wchar_t name[4] = {L'x', L'x'};
  EXPECT_EQ(sink->GetName(name, 4), S_OK);
  EXPECT_EQ(name[0], L'\0');
  EXPECT_EQ(sink->SendLongNow(nullptr, 0), S_FALSE);
  IUnknown* other = nullptr;
  EXPECT_EQ(sink->QueryInterface(IID_IQzSoftSynthPort, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
  IUnknown* thru = nullptr;
  EXPECT_EQ(sink->GetThruSource(&thru), E_NOTIMPL);
  EXPECT_EQ(thru, nullptr);

  EXPECT_TRUE(sink->IsStateBit5Clear());
  EXPECT_EQ(sink->SetStateBit5(TRUE), S_OK);
  EXPECT_FALSE(sink->IsStateBit5Clear());
  EXPECT_TRUE(sink->IsStateBit6Clear());
  EXPECT_EQ(sink->SetStateBit6(TRUE), S_OK);
  EXPECT_EQ(sink->SetStateBit5(FALSE), S_OK);
  EXPECT_TRUE(sink->IsStateBit5Clear());
  EXPECT_FALSE(sink->IsStateBit6Clear());

  RecordingOut target;
  ASSERT_EQ(MIDIEngine_AddThruTarget(&target), S_OK);
  EXPECT_EQ(sink->SetDisabled(TRUE), S_FALSE);
  EXPECT_FALSE(sink->IsEnabled());
  EXPECT_EQ(sink->SendShortNow(QzMidi_ShortMessage(0x90, 1, 1), 0), S_FALSE);
  EXPECT_FALSE(engine->ThruSink()->IsKeyHeld(0, 1));
  EXPECT_TRUE(target.messages.empty());
  EXPECT_EQ(sink->SetDisabled(FALSE), S_FALSE);
  EXPECT_EQ(sink->SendShortNow(QzMidi_ShortMessage(0x90, 1, 1), 0), S_OK);
  EXPECT_EQ(target.messages.size(), 1u);
  engine->SetPlaying(TRUE);
  EXPECT_EQ(MIDIEngine_ReleaseThruTargets(), S_OK);
}

// An input port that is handed an output.
class Client final : public IQzMidiOutClient {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE AttachOutput(IMIDIOut* output) override {
    attached.push_back(output);
    return S_OK;
  }
  std::vector<IMIDIOut*> attached;
};

TEST_F(MidiThruTest, ClientsAreHandedTheSinkWhileItIsEnabled) {
  Client client;
  EXPECT_EQ(sink->AttachClient(&client), S_OK);
  EXPECT_EQ(sink->AttachClient(nullptr), S_OK);
  ASSERT_EQ(sink->SetDisabled(TRUE), S_FALSE);
  EXPECT_EQ(sink->AttachClient(&client), S_OK);
  EXPECT_EQ(client.attached, std::vector<IMIDIOut*>{sink});
}

// Input arrives on another thread while the GUI thread changes the targets.
TEST_F(MidiThruTest, ForwardingWhileTargetsChange) {
  RecordingOut a, b;
  a.concurrent = b.concurrent = true;
  engine->SetPlaying(TRUE);
  volatile LONG stop = 0;
  struct Feed {
    IMIDIOut* sink;
    volatile LONG* stop;
    LONG sent;
  } feed{sink, &stop, 0};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* context) -> DWORD {
        auto* f = static_cast<Feed*>(context);
        while (!InterlockedCompareExchange(f->stop, 0, 0) || f->sent < 1000) {
          const uint32_t key = static_cast<uint32_t>(f->sent % 128);
          f->sink->SendShortNow(QzMidi_ShortMessage(f->sent % 2 ? 0x80 : 0x90, key, 64), 0);
          ++f->sent;
          if (f->sent > 200000) break;
        }
        return 0;
      },
      &feed, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  for (int round = 0; round < 300; ++round) {
    MIDIEngine_AddThruTarget(&a);
    MIDIEngine_AddThruTarget(&b);
    MIDIEngine_RemoveThruTarget(&a);
    if (round % 3 == 0) MIDIEngine_ReleaseThruTargets();
  }
  InterlockedExchange(&stop, 1);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(MIDIEngine_ReleaseThruTargets(), S_OK);
  EXPECT_EQ(a.refs, 1);
  EXPECT_EQ(b.refs, 1);
  EXPECT_GE(feed.sent, 1000);
  EXPECT_GT(b.received, 0);
}

// A plug-in that plays the MIDI its soft synth is sent.
class PlayingPlugIn final : public IPersist {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IPersist) *out = static_cast<IPersist*>(this);
    else if (iid == IID_IMIDIOut) *out = static_cast<IMIDIOut*>(&played);
    else return E_NOINTERFACE;
    static_cast<IUnknown*>(*out)->AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    *id = GUID_NULL;
    return S_OK;
  }
  RecordingOut played;
};

TEST_F(MidiThruTest, SoftSynthsAreTargetsAndPlayThroughTheirPlugIn) {
  PlayingPlugIn plugIn;
  IQzSoftSynth* synth = nullptr;
  ASSERT_EQ(QzSoftSynth_Create(&plugIn, L"Synth", &synth), S_OK);
  IQzSoftSynthPort* port = nullptr;
  ASSERT_EQ(synth->QueryInterface(IID_IQzSoftSynthPort, reinterpret_cast<void**>(&port)), S_OK);
  ASSERT_EQ(MIDIEngine_AddThruTarget(port), S_OK);
  EXPECT_EQ(MIDIEngine_AddThruTarget(synth), S_FALSE);  // the same object
  IUnknown* first = MIDIThru_GetFirstTarget();
  EXPECT_EQ(first, static_cast<IUnknown*>(port));
  if (first) first->Release();
  const DWORD noteOn = QzMidi_ShortMessage(0x90, 72, 64);
  EXPECT_EQ(sink->SendShortNow(noteOn, 0), S_OK);
  EXPECT_EQ(plugIn.played.messages, std::vector<DWORD>{noteOn});
  EXPECT_EQ(MIDIEngine_RemoveThruTarget(synth), S_FALSE);
  EXPECT_EQ(plugIn.played.Count(QzMidi_ShortMessage(0x80, 72, 0)), 1);
  EXPECT_EQ(plugIn.played.messages.size(), 2u + 16u);  // note-off, then all notes off
  EXPECT_EQ(MIDIThru_GetFirstTarget(), nullptr);
  port->Release();
  synth->Release();
}

}  // namespace
