/*
 * Adds, removes and toggles the mixer channels fed by the outputs of a multi-output soft synth,
 * starting from the MIDI port whose plug-in names the synth's class. The fixture builds one synth
 * with four outputs in different states, and the tests compare result codes, the project's soft
 * synth count and the output flags after each call. A malloc spy checks that port descriptions
 * leave no task memory behind. The last test covers how an input bus object gets its GUID.
 */
#include <objidl.h>

#include <vector>

#include "model/mixer/audioproperties.h"
#include "model/edit/softsynthbuses.h"
#include "model/tests/mixer_fixture.h"
#include "model/tests/servicefakes.h"
#include "model/tests/softsynthfakes.h"

namespace {

const GUID kSynthClass = {0x5a5a0001, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kPortClass = {0x5a5a0002, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kOtherClass = {0x5a5a0003, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

// Counts task-memory allocations and frees while registered.
class CountingSpy final : public IMallocSpy {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IMallocSpy) return E_NOINTERFACE;
    *out = static_cast<IMallocSpy*>(this);
    return S_OK;
  }
  // The spy is a local of the test, so the counts are fixed numbers and Release never destroys it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
  void* STDMETHODCALLTYPE PostAlloc(void* actual) override {
    // A failed allocation passes null through and is not counted, as no free will follow it.
    if (actual) ++live;
    return actual;
  }
  void* STDMETHODCALLTYPE PreFree(void* request, BOOL spied) override {
    // COM sets spied when the block was allocated under this spy. Blocks from before the
    // registration are skipped, or live could fall below zero.
    if (request && spied) --live;
    return request;
  }
  void STDMETHODCALLTYPE PostFree(BOOL) override {}
  // A reallocation swaps one block for another, so live stays as it is; the request is handed on
  // unchanged.
  SIZE_T STDMETHODCALLTYPE PreRealloc(void* request, SIZE_T size, void** newRequest, BOOL) override {
    *newRequest = request;
    return size;
  }
  void* STDMETHODCALLTYPE PostRealloc(void* actual, BOOL) override { return actual; }
  void* STDMETHODCALLTYPE PreGetSize(void* request, BOOL) override { return request; }
  SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T actual, BOOL) override { return actual; }
  void* STDMETHODCALLTYPE PreDidAlloc(void* request, BOOL) override { return request; }
  int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int actual) override { return actual; }
  void STDMETHODCALLTYPE PreHeapMinimize() override {}
  void STDMETHODCALLTYPE PostHeapMinimize() override {}
  long live = 0;
};

// A soft synth channel of kSynthClass with four outputs (1 and 3 routed to
// soft synth channels of their own, 2 disabled, 0 enabled and free) and the
// MIDI port that names it.
class SoftSynthBusesTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    synthObject = NewObject(kSynthClass, GUID_NULL);
    ASSERT_EQ(synthObject->QueryInterface(IID_IQzSoftSynthOutputs, reinterpret_cast<void**>(&outputs)), S_OK);
    ASSERT_EQ(outputs->SetOutputCount(4), S_OK);
    ASSERT_EQ(outputs->EnableOutput(2, FALSE), S_OK);
    AddSynthChannel(synthObject);
    for (int32_t n : {1, 3}) ASSERT_EQ(outputs->RouteOutput(n, AddSynthChannel(NewObject(kOtherClass, GUID_NULL))), S_OK);
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
    // The synth's own channel plus those behind outputs 1 and 3 make three.
    ASSERT_EQ(project->audioProps->softSynthCount, 3);
    port = PortNaming(kSynthClass);
  }
  void TearDown() override {
    for (IUnknown* object : objects) object->Release();
    // The pointer came from QueryInterface and holds a reference apart from those in objects.
    outputs->Release();
    for (IQzMidiPort* p : ports) p->Release();
    MixerTest::TearDown();
  }
  IUnknown* NewObject(REFGUID classId, REFGUID guid) {
    QZINPUTDESCRIPTION d{};
    d.channelId = kMixerPortSoftSynths;
    d.classId = classId;
    IUnknown* object = nullptr;
    EXPECT_EQ(Mixer_CreateInputBusObject(&d, &object, guid), S_OK);
    // The list owns the reference and TearDown releases it; callers just borrow the returned
    // pointer.
    if (object) objects.push_back(object);
    return object;
  }
  MixerChannel* AddSynthChannel(IUnknown* object) {
    MixerChannel* channel = nullptr;
    EXPECT_EQ(engine->CreateSoftSynth(object, 0, 0, &channel), S_OK);
    if (channel) channel->Release();  // the engine keeps it
    return channel;
  }
  // A soft synth port whose plug-in names the class.
  IQzMidiPort* PortNaming(REFGUID classId) {
    // The plug-in's own class is kPortClass. The class it names is a separate value, and that is
    // what leads from the port to a synth channel.
    auto* plugIn = new FakeSynthPlugIn(kPortClass, -1);
    plugIn->NameClass(classId);
    IQzSoftSynth* synth = nullptr;
    EXPECT_EQ(QzSoftSynth_Create(static_cast<IPersist*>(plugIn), L"Port", &synth), S_OK);
    plugIn->Release();
    IQzMidiPort* midiPort = nullptr;
    EXPECT_EQ(synth->QueryInterface(IID_IQzMidiPort, reinterpret_cast<void**>(&midiPort)), S_OK);
    // The port interface obtained above keeps the synth alive after this Release; ports holds that
    // reference until TearDown.
    synth->Release();
    ports.push_back(midiPort);
    return midiPort;
  }
  uint32_t Flags(int32_t n) {
    QZPORTDESCRIPTION d{};
    EXPECT_EQ(outputs->GetOutputDescription(n, &d), S_OK);
    // The description comes with allocated texts that the caller has to free, even when just the
    // flags are wanted.
    PortDescription_Free(&d);
    return d.flags;
  }
  int32_t Synths() const { return project->audioProps->softSynthCount; }

  IUnknown* synthObject = nullptr;
  IQzSoftSynthOutputs* outputs = nullptr;
  IQzMidiPort* port = nullptr;
  std::vector<IUnknown*> objects;
  std::vector<IQzMidiPort*> ports;
};

TEST_F(SoftSynthBusesTest, AddingAsksForTheFreeEnabledOutputsOnly) {
  EXPECT_EQ(SoftSynth_AddOutputBusses(project, port), S_FALSE);  // output 0; the mixer makes synth channels itself
  EXPECT_EQ(Synths(), 3);
  // With output 0 disabled as well, 1 and 3 are routed and 0 and 2 are off, so no output is left
  // to ask for.
  ASSERT_EQ(outputs->EnableOutput(0, FALSE), S_OK);
  EXPECT_EQ(SoftSynth_AddOutputBusses(project, port), QZ_S_NOTAPPLICABLE);
}

TEST_F(SoftSynthBusesTest, RemovingTakesEveryRoutedChannel) {
  EXPECT_EQ(SoftSynth_RemoveOutputBusses(project, port), S_OK);
  EXPECT_EQ(Synths(), 1);
  // The one channel left is the synth's own; removal takes the channels behind its outputs, not
  // the synth.
  EXPECT_EQ(Project_GetSoftSynthBus(project, 0)->GetSoftSynthPlugin(), synthObject);
  // Comparing for equality also shows that no other flag, such as one for a route, remains set.
  EXPECT_EQ(Flags(1), kPortDescEnabled);
  EXPECT_EQ(Flags(3), kPortDescEnabled);
  EXPECT_EQ(SoftSynth_RemoveOutputBusses(project, port), QZ_S_NOTAPPLICABLE);
}

TEST_F(SoftSynthBusesTest, ToggleRemovesOrAddsOneOutput) {
  MixerChannel* bus = Create(kMixerBus);
  ASSERT_EQ(outputs->RouteOutput(0, bus), S_OK);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  struct Case {
    int32_t output;
    HRESULT expected;
    int32_t synthsAfter;
  } cases[] = {
      {0, S_FALSE, 3},             // a bus is routed from it: not ours to remove
      {2, QZ_S_NOTAPPLICABLE, 3},  // disabled
      {3, S_OK, 2},                // routed soft synth channel removed
      {3, S_FALSE, 2},             // now free: asks for a channel again
      {1, S_OK, 1},
      {4, E_INVALIDARG, 1},
      {-1, E_INVALIDARG, 1},
  };
  // The cases run in order on the same mixer, each starting from what the previous one left.
  // Removing output 3 takes the count from 3 to 2, toggling it again finds it free, and removing
  // output 1 leaves 1. Outputs run from 0 to 3, so 4 and -1 are out of range.
  for (const Case& c : cases) {
    EXPECT_EQ(SoftSynth_ToggleOutputBus(project, port, c.output), c.expected) << c.output;
    EXPECT_EQ(Synths(), c.synthsAfter) << c.output;
  }
  // The plain bus fed by output 0 is still there after all the toggling.
  EXPECT_EQ(project->audioProps->busCount, 1);
}

TEST_F(SoftSynthBusesTest, WithoutItsSoftSynthNothingChanges) {
  IQzMidiPort* stray = PortNaming(kPortClass);  // no channel of that class
  EXPECT_EQ(SoftSynth_AddOutputBusses(project, stray), E_UNEXPECTED);
  EXPECT_EQ(SoftSynth_RemoveOutputBusses(project, stray), E_UNEXPECTED);
  EXPECT_EQ(SoftSynth_ToggleOutputBus(project, stray, 1), E_UNEXPECTED);
  EXPECT_EQ(SoftSynth_RemoveOutputBusses(project, nullptr), E_UNEXPECTED);
  EXPECT_EQ(Synths(), 3);
}

TEST_F(SoftSynthBusesTest, EveryDescriptionTextIsFreed) {
  CountingSpy spy;
  // Registered after the fixture's set-up, so the count covers just the calls below. They meet
  // free, disabled and routed outputs; their results are checked in other tests, here the balance
  // matters.
  ASSERT_EQ(CoRegisterMallocSpy(&spy), S_OK);
  SoftSynth_AddOutputBusses(project, port);
  SoftSynth_ToggleOutputBus(project, port, 0);
  SoftSynth_ToggleOutputBus(project, port, 2);
  SoftSynth_RemoveOutputBusses(project, port);
  const long afterOps = spy.live;
  QZPORTDESCRIPTION d{};
  // A control measurement: one description held open must raise the count by its 4 texts. Without
  // it, a balance of 0 could also mean that the spy saw nothing.
  ASSERT_EQ(outputs->GetOutputDescription(0, &d), S_OK);
  const long oneDescription = spy.live - afterOps;
  PortDescription_Free(&d);
  // The revocation succeeds only when no spied block is outstanding, hence the free just before.
  // It must also happen before spy goes out of scope.
  ASSERT_EQ(CoRevokeMallocSpy(), S_OK);
  EXPECT_EQ(oneDescription, 4);  // the spy sees the texts
  EXPECT_EQ(afterOps, 0);
}

TEST_F(SoftSynthBusesTest, InputBusObjectGuids) {
  FakeWaitCursor cursor;  // every object is made under the wait cursor
  const GUID given = {0x77, 0x1, 0x2, {9}};
  const GUID own = {0x88, 0x1, 0x2, {9}};
  QZINPUTDESCRIPTION d{};
  d.channelId = kMixerPortAudioInputs;
  // Takes over the caller's reference: the object is released here and must not be used after the
  // call.
  auto guidOf = [](IUnknown* object) {
    GUID guid{};
    IQzInputBusObject* input = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IQzInputBusObject, reinterpret_cast<void**>(&input)), S_OK);
    if (input) {
      input->GetGuid(&guid);
      input->Release();
    }
    object->Release();
    return guid;
  };
  IUnknown* object = nullptr;
  ASSERT_EQ(Mixer_CreateInputBusObject(&d, &object, GUID_NULL), S_OK);
  const GUID fresh = guidOf(object);
  EXPECT_FALSE(IsEqualGUID(fresh, GUID_NULL));
  ASSERT_EQ(Mixer_CreateInputBusObject(&d, &object, GUID_NULL), S_OK);
  EXPECT_FALSE(IsEqualGUID(guidOf(object), fresh));
  d.instance = own;
  ASSERT_EQ(Mixer_CreateInputBusObject(&d, &object, GUID_NULL), S_OK);
  EXPECT_TRUE(IsEqualGUID(guidOf(object), own));
  // The description still holds own from the step before, so this shows that the GUID argument
  // wins over the instance. The instance in turn wins over a newly made GUID, which is the last
  // resort.
  ASSERT_EQ(Mixer_CreateInputBusObject(&d, &object, given), S_OK);
  EXPECT_TRUE(IsEqualGUID(guidOf(object), given));

  d.channelId = 99;
  // Starting from a non-null value shows that the failing call itself clears the pointer.
  object = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(Mixer_CreateInputBusObject(&d, &object, given), E_FAIL);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(Mixer_CreateInputBusObject(nullptr, &object, given), E_POINTER);
  // Two objects with new GUIDs, one with own, one with given and the failed channel 99 make five.
  // The cursor is restored after the failure too.
  EXPECT_EQ(cursor.shown, 5);  // not for the missing description
  EXPECT_EQ(cursor.restored, 5);
  EXPECT_TRUE(cursor.restoredToken);
}

}  // namespace
