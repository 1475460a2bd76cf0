/*
 * Drives automatic MIDI thru routing with soft synths built on fake plug-ins, and checks which
 * ports end up as targets and which code comes back. The fixture installs one MIDI engine and the
 * current project as globals, because MidiTrack_RouteThru takes just a port and a flag. Port()
 * supplies candidate targets, AddChannel() puts plug-in classes into the project, and IsTarget()
 * and Targets() read the engine's thru list afterwards. S_FALSE comes back both from calls that
 * remove a target and from calls that change nothing, so the tests look at the list as well as the
 * code.
 */
#include <vector>

#include "midi/midiautothru.h"
#include "midi/midiengineobject.h"
#include "midi/midithru.h"
#include "model/mixer/midiroute.h"
#include "model/tests/mixer_fixture.h"
#include "model/tests/softsynthfakes.h"
#include "framework/appprefs.h"

namespace {

const GUID kRoutedClass = {0x6b6b0001, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kClosedClass = {0x6b6b0002, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kMidiRoutePortClass = {0x6b6b0003, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

class MidiRouteTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    ASSERT_EQ(MIDIEngine_Create(&midi), S_OK);
    MIDIEngine_SetGlobal(midi);
    midi->SetPlaying(TRUE);  // keeps all-notes-off out of the way
    g_appPrefs.routeMidiInputAutomatically = 1;
    g_appPrefs.allowMultipleAutoRoutes = 0;
    App_CurrentProject = project;
  }
  void TearDown() override {
    // Both globals are cleared before the releases, so nothing can reach the engine through them
    // once it is let go.
    App_CurrentProject = nullptr;
    MIDIEngine_SetGlobal(nullptr);
    midi->Release();
    for (IQzSoftSynth* synth : synths) synth->Release();
    MixerTest::TearDown();
  }
  // A soft synth (its own port) whose plug-in names the class, or none.
  IQzMidiPort* Port(const GUID* named = nullptr) {
    auto* plugIn = new FakeSynthPlugIn(kMidiRoutePortClass, -1);
    if (named) plugIn->NameClass(*named);
    IQzSoftSynth* synth = nullptr;
    EXPECT_EQ(QzSoftSynth_Create(static_cast<IPersist*>(plugIn), L"Synth", &synth), S_OK);
    plugIn->Release();
    // Keeps the reference that TearDown releases. The port returned below is borrowed from it, and
    // synths.back() is the synth of the latest Port() call, which two tests rely on.
    synths.push_back(synth);
    IQzMidiPort* port = nullptr;
    EXPECT_EQ(synth->QueryInterface(IID_IQzMidiPort, reinterpret_cast<void**>(&port)), S_OK);
    port->Release();  // the synth keeps it
    return port;
  }
  // A soft synth channel of the class in the project.
  void AddChannel(REFGUID classId, bool routable) {
    auto* plugIn = new FakeSynthPlugIn(classId, -1);
    if (!routable) plugIn->MarkNotRoutable();
    MixerChannel* channel = nullptr;
    ASSERT_EQ(engine->CreateSoftSynth(static_cast<IPersist*>(plugIn), 0, 0, &channel), S_OK);
    channel->Release();
    plugIn->Release();
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  }
  bool IsTarget(IQzMidiPort* port) {
    tQZLIST* targets = midi->ThruTargets();
    for (int i = 0; i < targets->count; ++i)
      if (*QzList_Item<IUnknown*>(targets, i) == static_cast<IUnknown*>(port)) return true;
    return false;
  }
  int Targets() const { return midi->ThruTargets()->count; }

  CMIDIEngine* midi = nullptr;
  std::vector<IQzSoftSynth*> synths;
};

TEST_F(MidiRouteTest, TakingReplacesTheThruUnlessMultipleRoutesAreAllowed) {
  IQzMidiPort* a = Port();
  IQzMidiPort* b = Port();
  EXPECT_EQ(MidiTrack_RouteThru(a, TRUE), S_OK);
  EXPECT_EQ(MidiTrack_RouteThru(b, TRUE), S_OK);
  // Taking b drops a while multiple routes are off, so the count stays at one.
  EXPECT_EQ(Targets(), 1);
  EXPECT_TRUE(IsTarget(b));
  g_appPrefs.allowMultipleAutoRoutes = 1;
  EXPECT_EQ(MidiTrack_RouteThru(a, TRUE), S_OK);
  EXPECT_EQ(Targets(), 2);
  EXPECT_EQ(MidiTrack_RouteThru(a, TRUE), S_FALSE);  // already there
  // Giving up b does remove it, two targets down to one, although the answer is S_FALSE.
  EXPECT_EQ(MidiTrack_RouteThru(b, FALSE), S_FALSE);
  EXPECT_EQ(Targets(), 1);
  EXPECT_TRUE(IsTarget(a));
  // A null port that takes the thru empties the list, even while multiple routes are allowed.
  EXPECT_EQ(MidiTrack_RouteThru(nullptr, TRUE), S_OK);
  EXPECT_EQ(Targets(), 0);
}

TEST_F(MidiRouteTest, NotRoutableSynthsAndPortsWithoutSynthInterface) {
  AddChannel(kClosedClass, false);
  AddChannel(kRoutedClass, true);
  IQzMidiPort* keep = Port();
  ASSERT_EQ(MidiTrack_RouteThru(keep, TRUE), S_OK);
  // Port() builds its plug-ins from one class, so the refusal follows the class given to
  // NameClass, which is that of the channel marked not routable.
  EXPECT_EQ(MidiTrack_RouteThru(Port(&kClosedClass), TRUE), S_FALSE);
  EXPECT_TRUE(IsTarget(keep));  // nothing released
  IQzMidiPort* routed = Port(&kRoutedClass);
  EXPECT_EQ(MidiTrack_RouteThru(routed, TRUE), S_OK);
  EXPECT_TRUE(IsTarget(routed));
  IQzMidiPort* sub = nullptr;
  ASSERT_EQ(QzSoftSynth_CreateSubPort(synths.back(), 0, &sub), S_OK);
  EXPECT_EQ(MidiTrack_RouteThru(sub, TRUE), S_OK);  // no soft synth port interface: thru released
  EXPECT_EQ(Targets(), 0);
  sub->Release();
}

TEST_F(MidiRouteTest, RemovingAPortFromTheThru) {
  IQzMidiPort* a = Port();
  ASSERT_EQ(MidiTrack_RouteThru(a, TRUE), S_OK);
  // Removal accepts the synth itself in place of the port pointer that was routed.
  EXPECT_EQ(Project_RemoveMidiPortFromThru(project, synths.back()), S_FALSE);
  EXPECT_EQ(Targets(), 0);
  MIDIEngine_SetGlobal(nullptr);
  EXPECT_EQ(Project_RemoveMidiPortFromThru(project, a), S_FALSE);
  EXPECT_EQ(MidiTrack_RouteThru(a, TRUE), S_FALSE);
  EXPECT_EQ(MidiTrack_RouteThru(nullptr, TRUE), S_FALSE);
}

TEST_F(MidiRouteTest, WithAutomaticRoutingOffNothingChanges) {
  IQzMidiPort* a = Port();
  IQzMidiPort* b = Port();
  ASSERT_EQ(MidiTrack_RouteThru(a, TRUE), S_OK);
  // The packed message reads from the low byte up: 0x90 is note-on for channel 0, 0x3C is key 60
  // and 0x40 is velocity 64.
  ASSERT_EQ(midi->ThruSink()->SendShortNow(0x00403C90, 0), S_OK);  // a held key
  g_appPrefs.routeMidiInputAutomatically = 0;
  EXPECT_EQ(MidiTrack_RouteThru(b, TRUE), S_FALSE);
  EXPECT_EQ(MidiTrack_RouteThru(a, FALSE), S_FALSE);
  EXPECT_EQ(MidiTrack_RouteThru(nullptr, TRUE), S_FALSE);
  EXPECT_EQ(Project_RemoveMidiPortFromThru(project, a), S_FALSE);
  EXPECT_EQ(Targets(), 1);
  EXPECT_TRUE(IsTarget(a));
  // Key 60 still being held shows that the refused calls did not flush the thru on their way.
  EXPECT_TRUE(midi->ThruSink()->IsKeyHeld(0, 60));
}

}  // namespace
