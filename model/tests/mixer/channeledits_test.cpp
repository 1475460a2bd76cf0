/*
 * Drives the channel edit functions against a small mixer and checks what each edit leaves behind:
 * the channel's values, the project's undo steps, the codes sent to view contexts and the events
 * sent to control surfaces. The fixture builds the mixer, lists its channels in the project so
 * that undo can find them, and installs a fake surface manager that copies events into a vector.
 * Tests then edit, compare step counts and reports, and undo back to a snapshot. Listing has to
 * come before any undo, and teardown detaches manager, contexts and chain before the mixer goes.
 */
#include "model/services/hostmixer.h"
#include "model/tests/fakecontrolsurface.h"
#include "model/tests/mixerlists.h"
#include "model/tests/model_fixture.h"

#include <cmath>
#include <string>
#include <vector>

#include "audio/mixerhold.h"
#include "controlsurface/controlsurface.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/transport/qztransportsuspend.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channeledits.h"
#include "model/mixer/channelviews.h"
#include "persistence/undobuffer.h"
#include "persistence/undochannel.h"
#include "framework/appprefs.h"

namespace {

const CLSID kEcho = {0x5e5e5e5e, 0x1111, 0x2222, {9, 8, 7, 6, 5, 4, 3, 2}};
const CLSID kGate = {0x5e5e5e5f, 0x1111, 0x2222, {9, 8, 7, 6, 5, 4, 3, 2}};
// SetUp registers the two classes above but not this one, so an insert by this id has no class to
// create.
const CLSID kUnknown = {0x5e5e5e60, 0x1111, 0x2222, {9, 8, 7, 6, 5, 4, 3, 2}};

// One surface event, flattened by the fixture's manager callback so that a test can look at it
// after the edit has returned.
struct Report {
  int32_t type;
  uint32_t scope;
  uint32_t mask;
  void* object;
  // Holds the event's words 1 and 2, so indices here are one lower than in the event: words[0] is
  // the channel mask and words[1] the per-channel flag.
  uint32_t words[2];
};

// Compares with exact equality, because an undo must put back the stored values themselves and not
// close ones. A NaN in either side therefore counts as a difference.
bool SameParams(const QzMixerChannelParams& a, const QzMixerChannelParams& b) {
  for (int32_t i = 0; i < kMixerStripChannels; ++i)
    if (a.level[i] != b.level[i] || a.inputLevel[i] != b.inputLevel[i]) return false;
  if (a.pan.x != b.pan.x || a.pan.y != b.pan.y || a.pan.depth != b.pan.depth || a.pan.center != b.pan.center ||
      a.pan.w != b.pan.w || a.pan.mode != b.pan.mode || a.pan.extra != b.pan.extra)
    return false;
  // The counts are compared before the loop below, which runs to a.sendCount and may index b.sends
  // only because both counts are equal by then. A send that an undo failed to take away shows up
  // here as well.
  if (a.sendCount != b.sendCount || a.solo != b.solo || a.mute != b.mute) return false;
  for (int32_t i = 0; i < a.sendCount; ++i)
    if (a.sends[i].targetKind != b.sends[i].targetKind || a.sends[i].targetIndex != b.sends[i].targetIndex ||
        a.sends[i].level != b.sends[i].level || a.sends[i].value != b.sends[i].value ||
        a.sends[i].preVolume != b.sends[i].preVolume)
      return false;
  return true;
}

// Gives each test two buses, an FX send, two soft synths, the master and the video bus. The
// channel pointers are borrowed from the mixer, while graph holds a reference of its own.
class ChannelEditTest : public ModelTest {
 protected:
  // The base setup comes first because it supplies the project that the next lines point at. The
  // master and the video bus are looked up and not added, since the mixer already has them once
  // created.
  void SetUp() override {
    ModelTest::SetUp();
    App_CurrentProject = project;
    project->changeWordPtr = &changeWord;
    ASSERT_EQ(QzMixer::Create(&mixer, 2, 0), S_OK);
    busA = Add(kMixerBus, 1);
    busB = Add(kMixerBus, 2);
    send = Add(kMixerFxSend, 1);
    synth1 = Add(kMixerSoftSynth, 1);
    synth2 = Add(kMixerSoftSynth, 2);
    master = mixer->FindChannel(kMixerMaster, 0);
    video = mixer->FindChannel(kMixerVideoBus, 0);
    // The project's channel list holds the mixer's channels: undo finds them there.
    ASSERT_NO_FATAL_FAILURE(ListMixerObjects(&project->audioProps->channels, mixer));
    ControlSurface_InstallManager(&manager);
    QzPlugIn_RegisterClass(kEcho, L"Echo", 2);
    QzPlugIn_RegisterClass(kGate, L"Gate", 2);
  }
  // Undoes the setup in dependency order. The manager is a member of this object, so it is
  // uninstalled before the object can go away, and the mixer is destroyed last because the
  // project's list still refers to its channels until the base teardown has run.
  void TearDown() override {
    ControlSurface_InstallManager(nullptr);
    for (MixerChannel* channel : {busA, busB, master}) Channel_DestroyComponents(channel);
    if (graph) {
      // The bus lets go of the chain before the fixture drops its own reference, so the channel is
      // not left pointing at the graph when that reference ends.
      busA->SetFxChain(nullptr);
      graph->Release();
    }
    App_CurrentProject = nullptr;
    project->changeWordPtr = nullptr;
    ModelTest::TearDown();  // releases the project's channel references first
    QzMixer::Destroy(mixer);
  }
  // AddChannel hands back a reference, which is released at once. The mixer keeps the channel
  // alive, so the returned pointer is valid until the mixer is destroyed and callers must not
  // release it.
  MixerChannel* Add(int32_t kind, int32_t index) {
    MixerChannel* channel = nullptr;
    EXPECT_EQ(mixer->AddChannel(kind, index, &channel), S_OK);
    channel->Release();
    return channel;
  }
  // Counts the steps of the whole project, not of one channel. Tests that start with earlier steps
  // compare the difference.
  int32_t Steps() const { return project->undoBuffer->stepCount; }
  // Moves only x and passes zero for the other pan values, by default as a recorded edit coming
  // from the mixer strip.
  void Pan(MixerChannel* channel, float x, int32_t caller = kContextMixerStrip, BOOL undo = TRUE) {
    ChannelPanArgs args{channel, x, 0.0f, 0.0f, 0.0f, 0, caller, undo};
    Channel_SetPan(&args);
  }
  // Attaches a mixer strip context to the channel and returns it for inspection. Callers do not
  // delete it; teardown destroys the channel's components. Because the context is of the mixer
  // strip kind, edits made with kContextMixerStrip do not reach it.
  SNotifiedBusContext* Strip(MixerChannel* channel) {
    auto* context = new SMixViewBusContext();
    ChannelComponentAddArgs args{channel, context};
    EXPECT_EQ(Channel_AddComponent(&args), S_OK);
    return context;
  }
  // Fills a new graph in the order given, -1 meaning append, and makes it the chain of bus A. Call
  // it once per test: a second call would overwrite the pointer that teardown releases.
  CQzAudioGraph* Chain(std::initializer_list<const CLSID*> ids) {
    EXPECT_EQ(QzAudio_CreateGraphObject(&graph), S_OK);
    for (const CLSID* id : ids) EXPECT_EQ(graph->AddByClassId(*id, L"fx", -1), S_OK);
    busA->SetFxChain(graph);
    return graph;
  }
  // Reads the chain back in order as class ids, which lets tests compare whole chains without
  // holding filters. It needs Chain first, since it walks the fixture's graph. Each filter that
  // Next delivers carries a reference and is released inside the loop.
  std::vector<CLSID> ChainIds() {
    std::vector<CLSID> ids;
    CQzAudioFilterEnum* walk = nullptr;
    EXPECT_EQ(graph->EnumFilters(&walk), S_OK);
    IQzAudioFilter* filter = nullptr;
    while (walk->Next(1, &filter, nullptr) == S_OK) {
      CLSID id{};
      filter->GetClassId(&id);
      ids.push_back(id);
      filter->Release();
    }
    walk->Release();
    return ids;
  }

  QzMixer* mixer = nullptr;
  MixerChannel *busA, *busB, *send, *synth1, *synth2, *master, *video;
  CQzAudioGraph* graph = nullptr;
  std::vector<Report> reports;
  // The callback writes into reports, which is declared above it and so is constructed earlier and
  // destroyed later than the manager.
  FakeControlSurfaceManager manager{[this](const ControlSurfaceChangeEvent& change, void* object) {
    reports.push_back({change.type, change.scope, change.mask, object, {change.words[1], change.words[2]}});
  }};
  // The project's changeWordPtr points here, so a test can see whether an edit marked the project
  // as changed. It starts at 0 for every test.
  volatile LONG changeWord = 0;
};

// The codes run on from the master by bus number: the master's level is 172 and bus B, index 2,
// gives 172 + 2 = 174. A result of 0 means there is no code, as for a soft synth's level or a null
// channel. Chain codes are not unique across kinds, because soft synth 2 gives 284 and so does bus
// B in the next test.
TEST_F(ChannelEditTest, OpCodesFollowTheChannel) {
  EXPECT_EQ(Channel_LevelOpCode(master), 172);
  EXPECT_EQ(Channel_LevelOpCode(busB), 174);
  EXPECT_EQ(Channel_LevelOpCode(send), 602);
  EXPECT_EQ(Channel_LevelOpCode(synth1), 0);
  EXPECT_EQ(Channel_SendLevelOpCode(busA), 227);
  EXPECT_EQ(Channel_SendLevelOpCode(synth1), 0);
  EXPECT_EQ(Channel_FxChainOpCode(master), 282);
  EXPECT_EQ(Channel_FxChainOpCode(synth2), 284);
  EXPECT_EQ(Channel_FxChainOpCode(send), 698);
  EXPECT_EQ(Channel_LevelOpCode(nullptr), 0);
}

// Each FX step of a channel names that channel: the master, bus B, the second
// assignable FX, with the chain, parameter, preset and bypass steps apart.
TEST_F(ChannelEditTest, FxOpCodesNameTheChannelAndTheStep) {
  // For the master and buses the four steps lie 27 apart (282, 309, 336, 363) and the bus number
  // is added, so bypass on bus B is 363 + 2 = 365. For the FX send they lie 32 apart (698, 730,
  // 762, 794). The last row passes the op count, one past the valid ops, and must give 0.
  const struct {
    MixerChannel* channel;
    ChannelFxOp op;
    int32_t code;
  } cases[] = {
      {master, kChannelFxChain, 282}, {master, kChannelFxChange, 309}, {master, kChannelFxPreset, 336},
      {master, kChannelFxBypass, 363}, {busB, kChannelFxChain, 284},   {busB, kChannelFxChange, 311},
      {busB, kChannelFxPreset, 338},   {busB, kChannelFxBypass, 365},  {send, kChannelFxChain, 698},
      {send, kChannelFxChange, 730},   {send, kChannelFxPreset, 762},  {send, kChannelFxBypass, 794},
      {nullptr, kChannelFxChange, 0},  {master, kChannelFxOpCount, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Channel_FxOpCode(c.channel, c.op), c.code) << "op " << c.op << " code " << c.code;
}

// Each sequence starts from fresh channels (levels 1.0, pan centre) and names
// the steps it leaves and the values after undoing them all.
TEST_F(ChannelEditTest, EditSequencesMergeIntoSteps) {
  // One call of an edit function, or one undo in the middle of a sequence. The undo flag is passed
  // on as it stands, and for 'u' only the letter matters.
  struct Edit {
    char what;  // l level, i input level, s send level, p pan, c surround centre, u undo
    int channel;  // 0 bus A, 1 bus B, 2 video bus, 3 soft synth 1, 4 soft synth 2
    double value;
    BOOL undo;
  };
  // An edit joins the newest step only if kind and channel both match. A, B, A therefore gives
  // three steps, since the last edit of A finds B's step on top. Two soft synths both have op code
  // 0, yet they give two steps because the channels differ. After an undo the next edit opens a
  // new step: two merged levels make 1, the undo makes 0, and the level 0.7 makes 1 again.
  struct Sequence {
    const char* name;
    std::vector<Edit> edits;
    int32_t steps;
  } sequences[] = {
      {"fifty drags of A", {}, 1},
      {"A, B, A", {{'l', 0, 0.5, 1}, {'l', 1, 0.4, 1}, {'l', 0, 0.3, 1}}, 3},
      {"level then pan of A", {{'l', 0, 0.5, 1}, {'l', 0, 0.6, 1}, {'p', 0, 0.2, 1}, {'p', 0, 0.3, 1}}, 2},
      {"no undo flag", {{'l', 0, 0.5, 0}, {'p', 0, 0.5, 0}}, 0},
      {"refused values", {{'l', 0, NAN, 1}, {'p', 0, NAN, 1}, {'i', 1, NAN, 1}}, 0},
      {"video bus", {{'l', 2, 0.5, 1}}, 0},
      {"input level drag", {{'i', 0, 0.2, 1}, {'i', 0, 0.3, 1}, {'i', 0, 0.4, 1}}, 1},
      {"synth sends share op 0", {{'s', 3, 0.5, 1}, {'s', 3, 0.6, 1}, {'s', 4, 0.7, 1}}, 2},
      {"undo ends the merge", {{'l', 0, 0.5, 1}, {'l', 0, 0.6, 1}, {'u', 0, 0, 0}, {'l', 0, 0.7, 1}}, 1},
      {"centre drag", {{'c', 0, 0.2, 1}, {'c', 0, 0.9, 1}}, 1},
  };
  // Fills the first sequence, which is left empty in the table, with levels from 0.0 to 0.98. All
  // fifty have to end up in one step.
  for (int i = 0; i < 50; ++i) sequences[0].edits.push_back({'l', 0, 0.02 * i, 1});
  MixerChannel* channels[] = {busA, busB, video, synth1, synth2};
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    // The snapshot is taken for each sequence and holds the four channels that are compared
    // afterwards. The video bus is not among them.
    const QzMixerChannelParams before[] = {busA->GetParams(), busB->GetParams(), synth1->GetParams(),
                                           synth2->GetParams()};
    const int32_t start = Steps();
    for (const Edit& e : sequence.edits) {
      MixerChannel* channel = channels[e.channel];
      switch (e.what) {
        case 'l': Channel_SetLevel(channel, e.value, 0, kContextMixerStrip, e.undo); break;
        case 'i': Channel_SetInputLevel(channel, e.value, 0, kContextMixerStrip, e.undo); break;
        case 's': Channel_SetSendLevel(channel, kMixerFxSend, 1, e.value, kContextMixerStrip, e.undo); break;
        case 'p': Pan(channel, static_cast<float>(e.value), kContextMixerStrip, e.undo); break;
        case 'c': {
          ChannelCenterArgs args{channel, static_cast<float>(e.value), kContextMixerStrip, e.undo};
          Channel_SetSurroundCenter(&args);
          break;
        }
        case 'u': EXPECT_EQ(UndoBuffer_UndoChannelStep(project), S_OK); break;
      }
    }
    EXPECT_EQ(Steps() - start, sequence.steps);
    for (int32_t k = 0; k < sequence.steps; ++k) EXPECT_EQ(UndoBuffer_UndoChannelStep(project), S_OK);
    // Undoing every step restores each channel from before the sequence.
    MixerChannel* restored[] = {busA, busB, synth1, synth2};
    for (int k = 0; k < 4; ++k) {
      // Applies to the sequence without the undo flag, whose values really change and have no step
      // to bring them back. The refused values and the video bus also leave 0 steps but pass the
      // flag, so their channels are still compared and must be unchanged.
      if (sequence.steps == 0 && sequence.edits[0].undo == 0) continue;  // unrecorded edits stay
      EXPECT_TRUE(SameParams(restored[k]->GetParams(), before[k])) << "channel " << k;
    }
    // Puts the channels back by hand, because edits without a step would otherwise leak into the
    // next sequence.
    for (int k = 0; k < 4; ++k) restored[k]->RestoreParams(before[k]);
  }
}

// The level goes from 1.0 to 0.8 in a first recorded edit, then through 0.01 to 0.50. All of it is
// one step, so a single undo has to return 1.0 and not 0.8, the level just before the fifty drags.
TEST_F(ChannelEditTest, FiftyDragsUndoToTheLevelBeforeTheFirst) {
  Channel_SetLevel(busA, 0.8, 0, kContextMixerStrip, TRUE);
  const int32_t start = Steps();
  for (int i = 1; i <= 50; ++i) Channel_SetLevel(busA, 0.01 * i, 0, kContextMixerStrip, TRUE);
  EXPECT_DOUBLE_EQ(busA->GetLevel(), 0.5);
  EXPECT_EQ(Steps(), start);  // merged into the step of the first change
  EXPECT_EQ(UndoBuffer_UndoChannelStep(project), S_OK);
  EXPECT_DOUBLE_EQ(busA->GetLevel(), 1.0);
  EXPECT_EQ(UndoBuffer_UndoChannelStep(project), S_FALSE);  // nothing older of the channels
}

// A change is not echoed to where it came from. A caller of the control surface kind reaches the
// strip but not the surfaces, and a caller of the mixer strip kind reaches the surfaces but not
// the strip.
TEST_F(ChannelEditTest, ContextsAndSurfacesHearOtherCallers) {
  SNotifiedBusContext* strip = Strip(busA);
  Channel_SetLevel(busA, 0.5, 0, kContextControlSurface, TRUE);
  EXPECT_EQ(strip->changes, 1);
  EXPECT_EQ(strip->lastCode, kChannelChangeLevel);
  EXPECT_TRUE(reports.empty());  // not reported back to the surfaces

  Channel_SetLevel(busA, 0.6, 0, kContextMixerStrip, TRUE);
  EXPECT_EQ(strip->changes, 1);  // the strip made it
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 2056u);
  EXPECT_EQ(reports[0].scope, 0x10000u);
  EXPECT_EQ(reports[0].object, busA);

  // Surfaces get a mask and contexts get a code, and the two do not split changes the same way.
  // Level and input level share mask 2056 but have different codes, while a send's level and pan
  // share mask 2080 and reach the contexts as a level change.
  struct Case {
    std::string name;
    uint32_t mask;
    int32_t code;
  } cases[] = {{"input", 2056, kChannelChangeInputLevel}, {"send", 2080, kChannelChangeLevel},
               {"send pan", 2080, kChannelChangeLevel},   {"pan", 2064, kChannelChangePan},
               {"solo", 1, kChannelChangeSolo},           {"mute", 2049, kChannelChangeMute}};
  // The bus track is neither the strip nor a surface, so both sides must hear every one of these
  // edits, with exactly one report each.
  for (const Case& c : cases) {
    reports.clear();
    if (c.name == "input") {
      EXPECT_EQ(Channel_SetInputLevel(busA, 0.5, 0, kContextBusTrack, FALSE), S_OK);
    }
    if (c.name == "send") Channel_SetSendLevel(busA, kMixerFxSend, 1, 0.5, kContextBusTrack, FALSE);
    if (c.name == "send pan") Channel_SetSendPan(busA, kMixerFxSend, 1, -0.5f, 0, 0, kContextBusTrack);
    if (c.name == "pan") Pan(busA, 0.4f, kContextBusTrack, FALSE);
    if (c.name == "solo") Channel_SetSolo(busA, TRUE, kContextBusTrack);
    if (c.name == "mute") Channel_SetMute(busA, TRUE, kContextBusTrack);
    ASSERT_EQ(reports.size(), 1u) << c.name;
    EXPECT_EQ(reports[0].mask, c.mask) << c.name;
    EXPECT_EQ(strip->lastCode, c.code) << c.name;
  }
  EXPECT_TRUE(busA->GetMute());
  EXPECT_TRUE(busA->GetSolo());
  // The send's pan is kept in the field named value, apart from the level that the "send" case set
  // before it.
  QzMixerSend sent{};
  ASSERT_TRUE(busA->GetSend(kMixerFxSend, 1, &sent));
  EXPECT_FLOAT_EQ(sent.value, -0.5f);
}

// Each change of a send's placement is one undo step (op 102 towards a bus,
// 101 towards an FX send) that gives the channel back; placing a send where
// it is already opens no step and tells nobody.
TEST_F(ChannelEditTest, SendPlacementsAreOneStepEachAndUndoToTheChannel) {
  SNotifiedBusContext* strip = Strip(busA);
  // Sets the send on the channel itself and not through an edit function, so it adds no step and
  // belongs to the state that the undos must return to.
  ASSERT_EQ(busA->SetSendLevel(kMixerFxSend, 1, 0.5), S_OK);
  const QzMixerChannelParams before = busA->GetParams();
  // The rows build on each other: "pre again" gives S_FALSE only because the row before it
  // switched the send, and 7 counts as on like any nonzero value. Asking for post on a send that
  // does not exist changes nothing and gives S_FALSE, even for index 42, where there is no bus.
  // Asking for pre needs a real target, so FX send 9 and bus A itself are refused.
  const struct {
    const char* name;
    int32_t kind, index;
    BOOL pre;
    HRESULT hr;
    int32_t op;  // the step's op code, 0 none
  } cases[] = {
      {"post to post", kMixerFxSend, 1, FALSE, S_FALSE, 0},
      {"to pre, FX send", kMixerFxSend, 1, TRUE, S_OK, kUndoOpSendPrePostFx},
      {"pre again", kMixerFxSend, 1, 7, S_FALSE, 0},
      {"a bus's send not set yet, to pre", kMixerBus, 2, TRUE, S_OK, kUndoOpSendPrePostBus},
      {"a send not set yet stays post", kMixerBus, 2 + 40, FALSE, S_FALSE, 0},
      {"no such target", kMixerFxSend, 9, TRUE, E_INVALIDARG, 0},
      {"itself", kMixerBus, 1, TRUE, E_INVALIDARG, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reports.clear();
    // Taken anew for each row, because the steps and notifications of earlier rows stay in place.
    const int32_t steps = Steps(), changes = strip->changes;
    EXPECT_EQ(Channel_SetSendPrePost(busA, c.kind, c.index, c.pre, kContextBusTrack, TRUE), c.hr);
    EXPECT_EQ(Steps() - steps, c.op ? 1 : 0);
    if (c.op) {
      int op = 0;
      EXPECT_EQ(UndoBuffer_GetLastOpCode(project->undoBuffer->store, &op), S_OK);
      EXPECT_EQ(op, c.op);
      EXPECT_EQ(Channel_GetSendPrePost(busA, c.kind, c.index), TRUE);
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].mask, 2080u);
      EXPECT_EQ(reports[0].object, busA);
      EXPECT_EQ(strip->changes, changes + 1);
      EXPECT_EQ(strip->lastCode, kChannelChangeSend);
    } else {
      EXPECT_TRUE(reports.empty());
      EXPECT_EQ(strip->changes, changes);
    }
  }
  EXPECT_EQ(Channel_SetSendPrePost(nullptr, kMixerFxSend, 1, TRUE, kContextBusTrack, TRUE), E_POINTER);
  EXPECT_FALSE(Channel_GetSendPrePost(nullptr, kMixerFxSend, 1));
  // Two rows opened a step, and their op codes differ, so they did not merge and two undos are
  // needed. The first one must also remove the send to bus B that its row created, or the send
  // counts would differ in the comparison.
  EXPECT_EQ(UndoBuffer_UndoChannelStep(project), S_OK);
  EXPECT_EQ(UndoBuffer_UndoChannelStep(project), S_OK);
  EXPECT_TRUE(SameParams(busA->GetParams(), before)) << "both steps undone";
  EXPECT_FALSE(Channel_GetSendPrePost(busA, kMixerFxSend, 1));
  // Without undo the placement changes and no step is kept.
  const int32_t steps = Steps();
  EXPECT_EQ(Channel_SetSendPrePost(busA, kMixerFxSend, 1, TRUE, kContextMixerStrip, FALSE), S_OK);
  EXPECT_EQ(Steps(), steps);
  EXPECT_TRUE(Channel_GetSendPrePost(busA, kMixerFxSend, 1));
}

// The new state is compared with the old one as on or off, not as a number. Passing 5 to a channel
// that is already muted must therefore count as no change, and only the middle call notifies.
TEST_F(ChannelEditTest, MuteToTheSameStateChangesNothing) {
  SNotifiedBusContext* strip = Strip(busA);
  Channel_SetMute(busA, FALSE, kContextBusTrack);
  EXPECT_EQ(strip->changes, 0);
  EXPECT_TRUE(reports.empty());
  Channel_SetMute(busA, TRUE, kContextBusTrack);
  Channel_SetMute(busA, 5, kContextBusTrack);  // any nonzero is on
  EXPECT_EQ(strip->changes, 1);
  EXPECT_EQ(reports.size(), 1u);
}

// Unlike a level change, a surround centre change is reported even when a surface made it. The
// centre shares the pan structure with x, so the edit must write its own field and leave x at
// -0.5.
TEST_F(ChannelEditTest, SurroundCentreIsReportedEvenForSurfacesAndKeepsThePan) {
  Pan(busA, -0.5f);
  reports.clear();
  ChannelCenterArgs args{busA, 0.7f, kContextControlSurface, TRUE};
  Channel_SetSurroundCenter(&args);
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_FLOAT_EQ(busA->GetPan().center, 0.7f);
  EXPECT_FLOAT_EQ(busA->GetPan().x, -0.5f);
}

TEST_F(ChannelEditTest, SurroundMasterReportsPerChannel) {
  project->audioProps->masterBusMode = 2;
  // Mask 0x4 is bit 2, so only channel 2 moves to 0.5 and channel 0 stays at 1.0.
  Channel_SetLevel(master, 0.5, 0x4, kContextMixerStrip, TRUE);
  EXPECT_EQ(project->undoBuffer->opCode, 172);
  EXPECT_DOUBLE_EQ(master->GetLevel(2), 0.5);
  EXPECT_DOUBLE_EQ(master->GetLevel(0), 1.0);
  Pan(master, 0.5f);
  EXPECT_EQ(project->undoBuffer->opCode, 1089);  // surround pan
  Channel_SetLevel(busA, 0.5, 0, kContextMixerStrip, TRUE);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].words[0], 0x4u);  // the channel mask
  EXPECT_EQ(reports[0].words[1], 1u);    // per channel
  EXPECT_EQ(reports[1].words[0], 0xFFFFFFFFu);
  EXPECT_EQ(reports[2].words[1], 0u);  // a bus reports as a whole
  // The same pan now records under 1088 where mode 2 gave 1089. That leaves four steps in all: the
  // master's level, its first pan, the level of bus A and this pan.
  project->audioProps->masterBusMode = 1;
  Pan(master, 0.2f);
  EXPECT_EQ(project->undoBuffer->opCode, 1088);
  EXPECT_EQ(Steps(), 4);
}

// Calls that return a result answer E_POINTER for a null channel, and the others just return. Bus
// B exists but was given no chain, so an insert fails with E_NOINTERFACE, while clearing has
// nothing to do and gives S_FALSE. None of these may leave a step or a report.
TEST_F(ChannelEditTest, NullChannelsAreIgnored) {
  Channel_SetLevel(nullptr, 0.5, 0, kContextMixerStrip, TRUE);
  EXPECT_EQ(Channel_SetInputLevel(nullptr, 0.5, 0, kContextMixerStrip, TRUE), E_POINTER);
  Channel_SetSendLevel(nullptr, kMixerFxSend, 1, 0.5, 2, TRUE);
  Channel_SetSendPan(nullptr, kMixerFxSend, 1, 0.5f, 0, 0, 2);
  Channel_SetPan(nullptr);
  Channel_SetSurroundCenter(nullptr);
  Channel_SetSolo(nullptr, TRUE, 2);
  Channel_SetMute(nullptr, TRUE, 2);
  EXPECT_EQ(Channel_InsertPlugIn(project, nullptr, kEcho, -1, TRUE, TRUE), E_POINTER);
  EXPECT_EQ(Channel_InsertPlugIn(project, busB, kEcho, -1, TRUE, TRUE), E_NOINTERFACE);  // no chain
  EXPECT_EQ(Channel_RemovePlugIn(project, busB, nullptr, 0, TRUE, TRUE), E_POINTER);
  EXPECT_EQ(Channel_ClearFxChain(project, busB, TRUE), S_FALSE);
  EXPECT_FALSE(Channel_ChainHasFlaggedPlugIn(nullptr));
  EXPECT_EQ(Steps(), 0);
  EXPECT_TRUE(reports.empty());
}

// Position -1 appends and 0 puts the plug-in in front. Two inserts on the same channel stay
// separate steps, so the undos lead from gate, echo, gate through echo, gate to echo alone.
TEST_F(ChannelEditTest, InsertAppendsAndUndoRestoresTheChain) {
  Chain({&kEcho});
  EXPECT_EQ(Channel_InsertPlugIn(project, busA, kGate, -1, TRUE, TRUE), S_OK);
  EXPECT_EQ(ChainIds(), (std::vector<CLSID>{kEcho, kGate}));
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(changeWord & QZCHANGE_BUS_SETTING, QZCHANGE_BUS_SETTING);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].type, 5);
  EXPECT_EQ(reports[0].scope, 0x20000u);
  EXPECT_EQ(Channel_InsertPlugIn(project, busA, kGate, 0, TRUE, FALSE), S_OK);
  EXPECT_EQ(ChainIds(), (std::vector<CLSID>{kGate, kEcho, kGate}));
  EXPECT_EQ(UndoBuffer_UndoChannelStep(project), S_OK);
  EXPECT_EQ(UndoBuffer_UndoChannelStep(project), S_OK);
  EXPECT_EQ(ChainIds(), (std::vector<CLSID>{kEcho}));
}

TEST_F(ChannelEditTest, RefusedInsertLeavesChainAndHistory) {
  Chain({&kEcho});
  // The chain already holds one filter, so a limit of 1 leaves no room for another.
  graph->SetProperty(QZAUDIOGRAPH_PROP_MAXFILTERS, 1);
  EXPECT_HRESULT_FAILED(Channel_InsertPlugIn(project, busA, kGate, -1, TRUE, TRUE));
  EXPECT_HRESULT_FAILED(Channel_InsertPlugIn(project, busA, kUnknown, -1, TRUE, TRUE));
  EXPECT_EQ(ChainIds(), (std::vector<CLSID>{kEcho}));
  EXPECT_EQ(Steps(), 0);
  EXPECT_EQ(changeWord, 0);
  EXPECT_TRUE(reports.empty());
  // The failing path has to let go of the engine as well, or the mixer would stay held after the
  // call.
  EXPECT_FALSE(HostMixer_IsHeld());
}

TEST_F(ChannelEditTest, RemoveAndClearThePlugIns) {
  Chain({&kEcho, &kGate});
  CQzAudioFilterEnum* walk = nullptr;
  ASSERT_EQ(graph->EnumFilters(&walk), S_OK);
  // Echo was added first, so the first filter of the walk is echo. Its reference is kept across
  // the removal so that the second call can pass a live pointer to a filter that is no longer in
  // the chain.
  IQzAudioFilter* echo = nullptr;
  ASSERT_EQ(walk->Next(1, &echo, nullptr), S_OK);
  walk->Release();
  EXPECT_EQ(Channel_RemovePlugIn(project, busA, echo, 0, TRUE, TRUE), S_OK);
  EXPECT_EQ(ChainIds(), (std::vector<CLSID>{kGate}));
  EXPECT_EQ(Channel_RemovePlugIn(project, busA, echo, 0, TRUE, TRUE), S_FALSE);  // gone already
  EXPECT_EQ(Steps(), 1);
  echo->Release();

  EXPECT_FALSE(Channel_ChainHasFlaggedPlugIn(busA));
  IQzAudioFilter* gate = nullptr;
  ASSERT_EQ(graph->EnumFilters(&walk), S_OK);
  ASSERT_EQ(walk->Next(1, &gate, nullptr), S_OK);
  walk->Release();
  // Bypass is set on the filter itself, which opens no step but is enough for the chain to count
  // as flagged. The step count after the clear is therefore 2: the removal and the clear.
  gate->SetBypass(TRUE);
  gate->Release();
  EXPECT_TRUE(Channel_ChainHasFlaggedPlugIn(busA));

  reports.clear();
  EXPECT_EQ(Channel_ClearFxChain(project, busA, TRUE), S_OK);
  EXPECT_TRUE(ChainIds().empty());
  EXPECT_EQ(Steps(), 2);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].scope, 0x200000u);
  // The clear is undone first and brings back gate alone. Undoing the removal then has to put echo
  // back in front of it, at its old place, and not at the end.
  EXPECT_EQ(UndoBuffer_UndoChannelStep(project), S_OK);
  EXPECT_EQ(ChainIds(), (std::vector<CLSID>{kGate}));
  EXPECT_EQ(UndoBuffer_UndoChannelStep(project), S_OK);
  EXPECT_EQ(ChainIds(), (std::vector<CLSID>{kEcho, kGate}));
}

}  // namespace

namespace {

// The suspend count goes up by one for each chain edit and does not come down, so it is compared
// with its value at the start. The depth shows what is suspended now and must be 0 again after the
// edits, just as the engine must no longer be held.
TEST_F(ChannelEditTest, ChainEditsSuspendTheTransportAndHoldTheEngineForTheirLength) {
  Chain({&kEcho});
  const LONG before = Transport_GetSuspendCount();
  ASSERT_EQ(Channel_InsertPlugIn(project, busA, kGate, -1, TRUE, TRUE), S_OK);
  EXPECT_EQ(Transport_GetSuspendCount(), before + 1);
  ASSERT_EQ(Channel_ClearFxChain(project, busA, TRUE), S_OK);
  EXPECT_EQ(Transport_GetSuspendCount(), before + 2);
  EXPECT_EQ(Transport_GetSuspendDepth(), 0);
  EXPECT_FALSE(HostMixer_IsHeld());
}

}  // namespace
