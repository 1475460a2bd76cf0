// An audio event's own chain and the chain contexts: attaching, copying,
// clearing, the badge menu's commands with their undo, and what a context
// answers once its owner is gone.
#include "effectsui/chains/audioeventfx.h"
#include "effectsui/chainwindow/eventfxmenu.h"
#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/tests/fxchainfixture.h"
#include "effectsui/videofx/videofxchainmenu.h"
#include "kernel/tests/menuletters.h"

namespace fx_test {
namespace {

// Gives each test one event without a chain on the base fixture's track.
class AudioEventFxTest : public FxChainTest {
 protected:
  void SetUp() override {
    // The base comes first, because the event is added to its project and track.
    FxChainTest::SetUp();
    ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 10000000), S_OK);
  }
  // Takes no reference, so the result must not be released; null while the event has no chain.
  CQzAudioGraph* GraphOf(QZEVENT* e) { return static_cast<CQzAudioGraph*>(e->audio.fxGraph); }
  // Alternates the two plug-ins, starting with the gain: a count of 3 gives Ulvo Gain, Echo, Ulvo
  // Gain. The graph comes back with a reference for the caller, which the last line gives up.
  void Fill(QZEVENT* e, int count) {
    CQzAudioGraph* graph = AudioEvent_GetOrCreateFxGraph(&e->audio);
    ASSERT_NE(graph, nullptr);
    for (int i = 0; i < count; ++i) ASSERT_EQ(graph->AddByClassId(i % 2 ? kEcho : kGain, i % 2 ? L"Echo" : L"Ulvo Gain", -1), S_OK);
    graph->Commit();
    graph->Release();
  }
  QZEVENT* event = nullptr;
};

TEST_F(AudioEventFxTest, AttachingAGraphKeepsOneReferenceAndLimitsTheChain) {
  CQzAudioGraph* graph = nullptr;
  ASSERT_EQ(QzAudio_CreateGraphObject(&graph), S_OK);
  graph->Init();
  ASSERT_EQ(AudioEvent_SetFxGraph(&event->audio, graph), S_OK);
  EXPECT_EQ(graph->GetProperty(QZAUDIOGRAPH_PROP_MAXFILTERS), static_cast<DWORD>(kAudioEventFxMaxPlugIns));
  EXPECT_EQ(graph->AddRef(), 3u);  // ours, the event's and this one
  graph->Release();
  // An event that has a graph returns that one, with a reference added, instead of making another.
  CQzAudioGraph* same = AudioEvent_GetOrCreateFxGraph(&event->audio);
  EXPECT_EQ(same, graph);
  same->Release();
  for (int i = 0; i < kAudioEventFxMaxPlugIns; ++i) graph->AddByClassId(kGain, L"x", -1);
  EXPECT_EQ(graph->Count(), kAudioEventFxMaxPlugIns);
  // The chain is exactly full here, so this is the first plug-in over the limit.
  EXPECT_TRUE(FAILED(graph->AddByClassId(kGain, L"x", -1)));
  ASSERT_EQ(AudioEvent_SetFxGraph(&event->audio, nullptr), S_OK);
  EXPECT_EQ(event->audio.fxGraph, nullptr);
  // Zero shows that detaching gave up the event's reference and that the test held the last one.
  EXPECT_EQ(graph->Release(), 0u);
}

TEST_F(AudioEventFxTest, CopyingGivesTheSameBytesAndAnEmptySourceLeavesNoChain) {
  QZEVENT* other = nullptr;
  ASSERT_EQ(Track_AddEvent(&other, project, track, 20000000, 10000000), S_OK);
  Fill(other, 1);
  // The destination comes first. Its one plug-in is dropped because the source has no chain, so
  // S_FALSE doesn't mean that nothing was changed.
  EXPECT_EQ(AudioEvent_CopyFx(&other->audio, &event->audio), S_FALSE);  // nothing to copy
  EXPECT_EQ(other->audio.fxGraph, nullptr);

  Fill(event, 3);
  IQzAudioFilter* second = nullptr;
  ASSERT_EQ(AudioEvent_GetPlugIn(&event->audio, 1, &second), S_OK);
  // One bypassed plug-in in the middle makes the byte comparison below cover a state other than
  // the default.
  second->SetBypass(TRUE);
  second->Release();
  ASSERT_EQ(AudioEvent_CopyFx(&other->audio, &event->audio), S_OK);
  ASSERT_NE(GraphOf(other), nullptr);
  // The copy has to be a graph of its own; with a shared one the equal bytes would prove nothing.
  EXPECT_NE(GraphOf(other), GraphOf(event));
  EXPECT_EQ(ChainBytes(GraphOf(other)), ChainBytes(GraphOf(event)));
  // The limit belongs to the graph object, so the copy needs it as well.
  EXPECT_EQ(GraphOf(other)->GetProperty(QZAUDIOGRAPH_PROP_MAXFILTERS), static_cast<DWORD>(kAudioEventFxMaxPlugIns));

  IQzAudioFilter* none = nullptr;
  // Three plug-ins have the indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(AudioEvent_GetPlugIn(&event->audio, 3, &none), E_NOINTERFACE);
  EXPECT_EQ(AudioEvent_GetPlugIn(&other->audio, -1, &none), E_NOINTERFACE);
}

TEST_F(AudioEventFxTest, TheBadgeMenuGreysTheChainCommandsOfAnEmptyChain) {
  // The first round runs on an event that has no graph at all; the chain is filled only for the
  // second.
  for (int count : {0, 2}) {
    SCOPED_TRACE(count);
    if (count) Fill(event, count);
    HMENU menu = AudioEvent_BuildFxMenu(event);
    ASSERT_NE(menu, nullptr);
    for (UINT id : {kCmdEventFxBypassAll, kCmdEventFxEnableAll, kCmdEventFxRemoveAll})
      EXPECT_EQ((GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0, count == 0) << id;
    // GetMenuState returns all bits set for an id that is not in the menu, so a missing item fails
    // here too.
    EXPECT_EQ(GetMenuState(menu, kCmdEventFxChooser, MF_BYCOMMAND) & MF_GRAYED, 0u);
    DestroyMenu(menu);
  }
}

// The chain menus, the event badge's and the Video FX chain button's (the
// same items), reach every item by a letter of its own.
TEST_F(AudioEventFxTest, TheChainMenusGiveEveryItemALetterOfItsOwn) {
  Fill(event, 1);
  const std::pair<const char*, HMENU> menus[] = {{"event FX badge menu", AudioEvent_BuildFxMenu(event)},
                                                 {"Video FX chain menu", VideoFxChainMenu_Build(nullptr)}};
  for (const auto& [name, menu] : menus) {
    ASSERT_NE(menu, nullptr) << name;
    // Each clash is reported as a failure of its own, so one run names them all.
    for (const std::string& clash : menuletters::Clashes(menu, name)) ADD_FAILURE() << clash;
    for (UINT id : {kCmdEventFxBypassAll, kCmdEventFxEnableAll, kCmdEventFxRemoveAll, kCmdEventFxChooser}) {
      wchar_t text[64] = {};
      GetMenuStringW(menu, id, text, 64, MF_BYCOMMAND);
      EXPECT_NE(menuletters::LetterOf(text), 0) << name << ": " << menuletters::PlainText(text) << " has no letter";
    }
    DestroyMenu(menu);
  }
}

TEST_F(AudioEventFxTest, BypassAllOnAFullChainIsOneStepAndRemoveAllUndoes) {
  Fill(event, kAudioEventFxMaxPlugIns);
  const std::string full = ChainBytes(GraphOf(event));
  ASSERT_EQ(AudioEvent_RunFxMenuCommand(nullptr, event, kCmdEventFxBypassAll), S_OK);
  EXPECT_EQ(Steps(), 1);
  // Names marks a bypassed plug-in with a trailing star.
  for (const auto& name : Names(GraphOf(event))) EXPECT_EQ(name.back(), L'*');
  // The same command again, on a chain that is bypassed already.
  ASSERT_EQ(AudioEvent_RunFxMenuCommand(nullptr, event, kCmdEventFxBypassAll), S_OK);
  EXPECT_EQ(Steps(), 1);  // nothing changed: no step
  ASSERT_EQ(AudioEvent_RunFxMenuCommand(nullptr, event, kCmdEventFxRemoveAll), S_OK);
  EXPECT_EQ(Steps(), 2);
  EXPECT_EQ(AudioEvent_PlugInCount(&event->audio), 0);
  Undo();
  EXPECT_EQ(AudioEvent_PlugInCount(&event->audio), kAudioEventFxMaxPlugIns);
  // The first undo brought the plug-ins back; this one takes back the bypass too, so the bytes
  // equal those saved before either command.
  Undo();
  EXPECT_EQ(ChainBytes(GraphOf(event)), full);
}

TEST_F(AudioEventFxTest, ContextsAnswerForTheirOwnersAndForOwnersGone) {
  // Only the track gets a plug-in, so the two contexts must answer HasEffects differently.
  Chain({&kGain});
  FxViewContext* t = FxViewContext_ForTrack(track, 0, 20);
  FxViewContext* e = FxViewContext_ForEvent(event, 0, 20);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(t->GetKind(), kFxContextTrack);
  EXPECT_EQ(e->GetKind(), kFxContextEvent);
  EXPECT_TRUE(t->HasEffects());
  EXPECT_FALSE(e->HasEffects());
  // The event's operations are the track's plus 4: chain edit 1095 and 1099, parameter 1096 and
  // 1100, preset 1097 and 1101, bypass 1098 and 1102.
  EXPECT_EQ(t->GetUndoOperation(kFxUndoBypass), 1098);
  EXPECT_EQ(t->GetUndoOperation(kFxUndoChainEdit), 1095);
  EXPECT_EQ(e->GetUndoOperation(kFxUndoBypass), 1102);
  EXPECT_EQ(e->GetUndoOperation(kFxUndoChainEdit), 1099);
  // A parameter change and a preset are steps of their own, not the bypass step.
  EXPECT_EQ(t->GetUndoOperation(kFxUndoParameter), 1096);
  EXPECT_EQ(t->GetUndoOperation(kFxUndoPreset), 1097);
  EXPECT_EQ(e->GetUndoOperation(kFxUndoParameter), 1100);
  EXPECT_EQ(e->GetUndoOperation(kFxUndoPreset), 1101);
  // A kind that is not known gives 0 and not some other step's operation.
  EXPECT_EQ(e->GetUndoOperation(7), 0);
  EXPECT_TRUE(t->SupportsAutomation());
  EXPECT_FALSE(e->SupportsAutomation());
  EXPECT_EQ(e->GetEnvelopeList(), nullptr);
  EXPECT_FALSE(e->HasEnvelopesForPlugIn(0));
  // Starts as TRUE so that the FALSE below must have been written by the call.
  BOOL bypassed = TRUE;
  EXPECT_EQ(t->IsBypassed(&bypassed), S_OK);
  EXPECT_FALSE(bypassed);
  const int32_t changes = t->GetChangeCount();
  t->NoteChainChanged();
  EXPECT_EQ(t->GetChangeCount(), changes + 1);

  // A project that is no longer current (closed under a chain window that
  // keeps its context): the track's and the event's owners are gone.
  App_CurrentProject = nullptr;
  // The event context is told to look its owner up again before it is asked; the track's is asked
  // without that.
  e->Relocate();
  EXPECT_EQ(e->GetOwner(), nullptr) << "the event context still reads a project that is not open";
  EXPECT_FALSE(t->HasEffects());
  EXPECT_EQ(t->GetOwner(), nullptr);
  EXPECT_EQ(t->IsBypassed(&bypassed), E_UNEXPECTED);
  // Filled beforehand to show that GetName leaves the buffer alone when the owner is gone.
  wchar_t name[64] = L"kept";
  t->GetName(name, 64);
  EXPECT_STREQ(name, L"kept");
  App_CurrentProject = project;
  // The same contexts find their owners again once the project is back, so a chain window can keep
  // its context meanwhile.
  EXPECT_EQ(t->GetOwner(), track);
  e->Relocate();
  EXPECT_EQ(e->GetOwner(), event);

  // Audio tracks only: a video track has no audio chain context.
  QZTRACK* video = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
  EXPECT_EQ(FxViewContext_ForTrack(video, 0, 0), nullptr);
  // Zero shows that the test held the only reference to each context.
  EXPECT_EQ(t->Release(), 0u);
  EXPECT_EQ(e->Release(), 0u);
}

}  // namespace
}  // namespace fx_test
