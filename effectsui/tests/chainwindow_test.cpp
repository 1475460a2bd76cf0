// The plug-in chain window driven as a user drives it: clicks, drags,
// check-box clicks and right-click menus on the strip, the add and remove
// buttons; then the chain in the model, its undo step and the chain's bytes
// after undo and redo.
#include <functional>

#include "effectsui/fxchainwindows.h"
#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/plugintree/pluginchooser.h"
#include "effectsui/tests/fxchainfixture.h"
#include "effectsui/tests/questionanswerer.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/envelope.h"
#include "model/edit/trackremoval.h"
#include "model/mixer/fxenvelopes.h"

namespace fx_test {
namespace {

// With the window opened on three plug-ins, a click on the strip has to move both the current
// entry and the index remembered for track chains, and must leave the undo list alone.
TEST_F(FxChainTest, OpensOnATrackChainAndSelectsWithClicks) {
  Chain({&kGain, &kEcho, &kChorus});
  // The last argument is the entry to select, and -1 asks for the remembered one. The fifth, when
  // 1, runs the chooser even on a chain that has plug-ins.
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 0), S_OK);
  Pump();
  FxViewState state = State();
  EXPECT_EQ(state.kind, kFxTargetTrack);
  EXPECT_EQ(state.entries, 3);
  EXPECT_EQ(state.current, 0);
  EXPECT_EQ(chooser.runs, 0);  // a chain with plug-ins opens without the chooser
  EXPECT_TRUE(IsWindowVisible(FxView_Window()));

  ClickStrip(EntryPoint(2));
  EXPECT_EQ(State().current, 2);
  EXPECT_EQ(FxView_RememberedIndex(kFxTargetTrack), 2);
  ClickStrip(EntryPoint(1));
  EXPECT_EQ(State().current, 1);
  EXPECT_EQ(Steps(), 0);  // selecting is no edit

  // Opening again without an index picks the remembered one.
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, -1), S_OK);
  // Entry 1 was clicked last, so falling back to the first entry would give 0 and fail here.
  EXPECT_EQ(State().current, 1);
}

// A track deleted while its chain is shown (the frame's refresh then hands
// the window the project's change word): the window shows nothing.
TEST_F(FxChainTest, ATrackDeletedUnderTheWindowLeavesItShowingNothing) {
  Chain({&kGain, &kEcho});
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 0), S_OK);
  Pump();
  // Checked first so that the empty state below is known to come from the deletion and not from a
  // window that never showed the chain.
  ASSERT_EQ(State().kind, kFxTargetTrack);
  ASSERT_EQ(Project_RemoveTrack(project, track, 0), S_OK);
  // The test plays the frame's part here: the track is removed directly in the model, and the
  // window then gets the change word by hand.
  FxView_OnProjectChange(QZCHANGE_TRACK_REMOVED | QZCHANGE_TRACK_LIST, 0, 0, 0);
  Pump();
  EXPECT_EQ(State().kind, kFxTargetNone) << "the window still shows the deleted track's chain";
  EXPECT_EQ(State().entries, 0);
}

// One row of the edit table. The gesture in act runs on a chain of Gain, Echo and Chorus; after
// lists the names expected in chain order, with a trailing * on a bypassed plug-in, and step is
// the expected undo name.
struct EditCase {
  const char* name;
  // Takes the base fixture because the derived one is declared further down. The rows cast back to
  // FxChainEditTest, which holds because the only caller passes its own this from a test of that
  // class.
  std::function<void(FxChainTest*)> act;
  std::vector<std::wstring> after;
  const wchar_t* step;
};

// The parameter is an index into kEdits, not the row itself. The wrappers are public because the
// table's lambdas are not members of the fixture.
class FxChainEditTest : public FxChainTest, public ::testing::WithParamInterface<int> {
 public:
  void ClickEntry(int i) { ClickStrip(EntryPoint(i)); }
  void ClickCheck(int i) { ClickStrip(CheckPoint(i)); }
  void Menu(int i, UINT pick) { RightClickStrip(EntryPoint(i), pick); }
  // Both numbers are entry positions before the drag. Drag(0, 2) on Gain, Echo, Chorus leaves
  // Echo, Chorus, Gain, so the dragged plug-in ends at index 2.
  void Drag(int from, int to) { DragStrip(EntryPoint(from), EntryPoint(to)); }
  void Button(int id) { ClickButton(id); }
};

const EditCase kEdits[] = {
    {"CheckBoxBypasses", [](FxChainTest* t) { static_cast<FxChainEditTest*>(t)->ClickCheck(1); },
     {L"Ulvo Gain", L"Echo*", L"Chorus"}, L"Bypass Echo"},
    {"MenuBypasses", [](FxChainTest* t) { static_cast<FxChainEditTest*>(t)->Menu(0, kCmdFxBypass); },
     {L"Ulvo Gain*", L"Echo", L"Chorus"}, L"Bypass Gain"},
    {"MenuMovesRight", [](FxChainTest* t) { static_cast<FxChainEditTest*>(t)->Menu(0, kCmdFxMoveRight); },
     {L"Echo", L"Ulvo Gain", L"Chorus"}, L"Move Gain"},
    {"MenuMovesLeft", [](FxChainTest* t) { static_cast<FxChainEditTest*>(t)->Menu(2, kCmdFxMoveLeft); },
     {L"Ulvo Gain", L"Chorus", L"Echo"}, L"Move Chorus"},
    {"DragMoves", [](FxChainTest* t) { static_cast<FxChainEditTest*>(t)->Drag(0, 2); },
     {L"Echo", L"Chorus", L"Ulvo Gain"}, L"Move Gain"},
    {"DragMovesBack", [](FxChainTest* t) { static_cast<FxChainEditTest*>(t)->Drag(2, 0); },
     {L"Chorus", L"Ulvo Gain", L"Echo"}, L"Move Chorus"},
    {"MenuRemoves", [](FxChainTest* t) { static_cast<FxChainEditTest*>(t)->Menu(1, kCmdFxRemove); },
     {L"Ulvo Gain", L"Chorus"}, L"Remove Echo"},
    {"RemoveButtonRemovesTheSelected",
     [](FxChainTest* t) {
       auto* e = static_cast<FxChainEditTest*>(t);
       // The window opens with entry 0 current and the button acts on the current entry, so
       // without this click Gain would go instead of Chorus.
       e->ClickEntry(2);
       e->Button(kFxIdRemove);
     },
     {L"Ulvo Gain", L"Echo"}, L"Remove Chorus"},
    {"AddButtonAddsTheChosen",
     [](FxChainTest* t) {
       // Picks must be set before the click, since the chooser runs while the button is handled.
       // Entry 0 is current, yet the new Echo is expected at the end of the chain.
       t->chooser.picks = {kEcho};
       static_cast<FxChainEditTest*>(t)->Button(kFxIdChooser);
     },
     {L"Ulvo Gain", L"Echo", L"Chorus", L"Echo"}, L"Add Echo"},
};

// Names show that the right plug-in was touched. The bytes of the chain and of the whole stored
// track show that undo and redo also bring back what names cannot tell.
TEST_P(FxChainEditTest, EachEditIsOneNamedStepThatUndoAndRedoRestoreByteForByte) {
  const EditCase& edit = kEdits[GetParam()];
  SCOPED_TRACE(edit.name);
  Chain({&kGain, &kEcho, &kChorus});
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 0), S_OK);
  Pump();
  const std::string before = TrackChainBytes();
  const std::string trackBefore = TrackStoredForm(track);
  // Taken after the window is open, so the count below measures the gesture alone.
  const int32_t steps = Steps();

  edit.act(this);
  EXPECT_EQ(TrackNames(), edit.after);
  EXPECT_EQ(State().entries, static_cast<int32_t>(edit.after.size()));
  // Fatal on purpose: with no step, or with two, the single Undo below would not lead back to the
  // state held in before.
  ASSERT_EQ(Steps(), steps + 1);
  EXPECT_EQ(NewestStep(), edit.step);
  const std::string after = TrackChainBytes();
  const std::string trackAfter = TrackStoredForm(track);
  // Without a real difference in the bytes, the undo and redo comparisons would pass even if
  // neither did anything.
  EXPECT_NE(after, before);

  Undo();
  EXPECT_EQ(TrackChainBytes(), before);
  EXPECT_EQ(TrackStoredForm(track), trackBefore);
  EXPECT_EQ(State().entries, 3);  // the window follows the restored chain
  Redo();
  EXPECT_EQ(TrackChainBytes(), after);
  EXPECT_EQ(TrackStoredForm(track), trackAfter);
  EXPECT_EQ(TrackNames(), edit.after);
}

// Range leaves out its end, so nine rows give indexes 0 to 8 and a new row is run without a change
// here. Row names become test names and so must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Edits, FxChainEditTest, ::testing::Range(0, static_cast<int>(std::size(kEdits))),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(kEdits[info.param].name); });

// Removing a plug-in that has envelopes asks with the "do not show again" box;
// ticked with Yes, the window and the chooser both remove such plug-ins unasked.
TEST_F(FxChainTest, RemovingAPlugInWithEnvelopesAsksUntilTheBoxIsTickedWithYes) {
  // A fatal assertion inside a helper leaves only the helper; this wrapper ends the test too, so
  // it never goes on with a half-built chain.
  ASSERT_NO_FATAL_FAILURE(ChainWithEnvelopes({&kGain, &kEcho, &kChorus}, 301));
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 0), S_OK);
  Pump();
  PlugInChooser_SetEnvelopeLossAccepted(FALSE);  // the answer lasts for the run: not another test's
  IQzErrorBox* installed = QzErrorHandler_InstallBox(nullptr);  // the real box, answered by clicks
  g_question = QuestionAnswerer{};
  // The click on Remove does not return while the question is open, so the answer has to come from
  // a timer served by the box's own message loop. With no window given, the returned id is what
  // KillTimer needs.
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &AnswerQuestion);
  // First round: No must leave all three plug-ins in place.
  g_question.press = IDNO;
  ClickStrip(EntryPoint(0));
  ClickButton(kFxIdRemove);
  EXPECT_EQ(TrackNames(), (std::vector<std::wstring>{L"Ulvo Gain", L"Echo", L"Chorus"}));
  // Second round: Yes with the box ticked removes Gain and turns the question off for later
  // removals.
  g_question.tick = true;
  g_question.press = IDYES;
  ClickStrip(EntryPoint(0));
  ClickButton(kFxIdRemove);
  EXPECT_EQ(TrackNames(), (std::vector<std::wstring>{L"Echo", L"Chorus"}));
  g_question.tick = false;
  g_question.press = IDNO;  // would keep it if asked
  // Entry 0 is now Echo, as Gain has gone.
  ClickStrip(EntryPoint(0));
  ClickButton(kFxIdRemove);
  KillTimer(nullptr, timer);
  QzErrorHandler_InstallBox(installed);
  EXPECT_EQ(TrackNames(), (std::vector<std::wstring>{L"Chorus"}));
  // One box for the No and one for the ticked Yes; the third removal must not add another.
  EXPECT_EQ(g_question.boxes, 2);
  EXPECT_EQ(EnvelopeList_Count(&track->envelopes), 1);
  PlugInChooser_SetEnvelopeLossAccepted(FALSE);
}

TEST_F(FxChainTest, TheEntryMenuGreysMovesPastTheEnds) {
  Chain({&kGain, &kEcho});
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 0), S_OK);
  Pump();
  // Looks up the flags recorded for a menu id. An id that is not in the menu gives all bits set,
  // so the EXPECT_FALSE checks also fail when their item is missing.
  auto state = [](UINT id) {
    for (auto& item : g_menuItems)
      if (item.first == id) return item.second;
    return 0xFFFFFFFFu;
  };
  // A pick of 0 chooses no command: the menu is opened just to have its items recorded.
  RightClickStrip(EntryPoint(0), 0);
  EXPECT_TRUE(state(kCmdFxMoveLeft) & MF_GRAYED);
  EXPECT_FALSE(state(kCmdFxMoveRight) & MF_GRAYED);
  // The menu also lists the plug-ins, with ids counted up from kCmdFxSelectFirst by chain index,
  // and the current one is checked.
  EXPECT_TRUE(state(kCmdFxSelectFirst + 0) & MF_CHECKED);
  RightClickStrip(EntryPoint(1), 0);
  EXPECT_FALSE(state(kCmdFxMoveLeft) & MF_GRAYED);
  EXPECT_TRUE(state(kCmdFxMoveRight) & MF_GRAYED);
  EXPECT_EQ(Steps(), 0);

  // Choosing another plug-in in the menu selects it.
  RightClickStrip(EntryPoint(0), kCmdFxSelectFirst + 1);
  EXPECT_EQ(State().current, 1);
  EXPECT_EQ(Steps(), 0);
}

TEST_F(FxChainTest, ADropPastTheLimitInsertsWhatFitsAndReportsTheRestOnce) {
  // Fills the chain to two below the limit, so that two of the four dropped plug-ins fit and two
  // do not.
  for (int i = 0; i < QZTRACK_MAX_AUDIO_FX - 2; ++i) Chain({&kChorus});
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 0), S_OK);
  Pump();
  BoxCounter boxes;
  const CLSID drop[] = {kGain, kEcho, kGain, kEcho};
  // S_FALSE tells the caller that only part of the drop went in. The last argument is the index at
  // which the first plug-in is inserted.
  EXPECT_EQ(FxView_DropPlugIns(drop, 4, 1), S_FALSE);
  EXPECT_EQ(Track_GetAudioFxCount(track), QZTRACK_MAX_AUDIO_FX);
  const auto names = TrackNames();
  EXPECT_EQ(names[1], L"Ulvo Gain");  // inserted where dropped, in order
  EXPECT_EQ(names[2], L"Echo");
  EXPECT_EQ(State().current, 1);  // the first inserted becomes current
  // Two plug-ins are left out, but the user sees a single box for the whole drop.
  EXPECT_EQ(boxes.boxes, 1);
  EXPECT_NE(boxes.text.find(L"2 plug-ins were added"), std::wstring::npos) << boxes.text;
  EXPECT_EQ(boxes.owner, GetParent(State().client)) << "the box is owned by the chain window dropped on";
  // Both insertions share one step named after the first plug-in, so the one Undo below takes the
  // chain back to two under the limit.
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(NewestStep(), L"Add Gain");
  Undo();
  EXPECT_EQ(Track_GetAudioFxCount(track), QZTRACK_MAX_AUDIO_FX - 2);
}

TEST_F(FxChainTest, ADropOfAnUnknownClassAddsNothingAndSaysSo) {
  Chain({&kGain});
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 0), S_OK);
  BoxCounter boxes;
  const std::string before = TrackChainBytes();
  // The failure is both returned to the caller and shown in a box, and neither the chain nor the
  // undo list may change.
  EXPECT_EQ(FxView_DropPlugIns(&kUnknown, 1, -1), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(boxes.boxes, 1);
  EXPECT_EQ(TrackChainBytes(), before);
  EXPECT_EQ(Steps(), 0);
}

TEST_F(FxChainTest, AnEmptyChainOpensTheChooserAndCancellingLeavesNoWindow) {
  EXPECT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, -1), S_FALSE);
  EXPECT_EQ(chooser.runs, 1);
  EXPECT_EQ(FxView_Window(), nullptr);
  EXPECT_EQ(Steps(), 0);

  chooser.picks = {kGain, kChorus};
  EXPECT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, -1), S_OK);
  EXPECT_EQ(chooser.runs, 2);
  EXPECT_NE(chooser.lastTitle.find(Track_GetDisplayName(track)), std::wstring::npos);
  EXPECT_EQ(TrackNames(), (std::vector<std::wstring>{L"Ulvo Gain", L"Chorus"}));
  EXPECT_EQ(State().entries, 2);
  // With two plug-ins picked at once, the step takes the name of the first.
  EXPECT_EQ(NewestStep(), L"Add Gain");
}

TEST_F(FxChainTest, RetargetingToAnEmptyChainThatStaysEmptyKeepsThePreviousTarget) {
  Chain({&kGain, &kEcho});
  QZTRACK* other = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&other, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
  // Opened on entry 1 rather than 0, so that the later check can tell a kept selection from one
  // reset to the first entry.
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 1), S_OK);
  // The other track is new and has no plug-ins, so the chooser runs and is cancelled; the window
  // must go on showing the first track's chain.
  EXPECT_EQ(FxChainWindows_ShowTrack(nullptr, other, nullptr, 0, 0, 1, 1, -1), S_FALSE);
  FxViewState state = State();
  EXPECT_EQ(state.context->GetOwner(), track);
  EXPECT_EQ(state.entries, 2);
  EXPECT_EQ(state.current, 1);
  // Forcing the chooser on a full chain runs it even so.
  chooser.picks = {kChorus};
  EXPECT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 1, 1, 1, -1), S_OK);
  EXPECT_EQ(TrackNames(), (std::vector<std::wstring>{L"Ulvo Gain", L"Echo", L"Chorus"}));
  // The plug-in just added becomes current: two were there, so it sits at index 2.
  EXPECT_EQ(State().current, 2);
}

TEST_F(FxChainTest, AParameterChangeBecomesOneStepWhenThePlugInIsLeft) {
  Chain({&kGain, &kEcho});
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 0), S_OK);
  Pump();
  float value = -1;
  // Asserts that the parameter can be read before the test relies on changing it.
  ASSERT_EQ(Track_GetAudioFxParam(track, 0, 1, &value), S_OK);
  const std::string before = TrackChainBytes();
  // Written straight to the chain without going through the window, so no step exists until the
  // selection moves on.
  ASSERT_EQ(Track_SetAudioFxParam(track, 0, 1, 0.75f), S_OK);  // as a property page would
  EXPECT_EQ(Steps(), 0);
  ClickStrip(EntryPoint(1));  // leaving the plug-in commits its snapshot
  ASSERT_EQ(Steps(), 1);
  EXPECT_EQ(NewestStep(), L"Gain Change");
  EXPECT_EQ(NewestStepOf().first, kUndoOpTrackFxChange) << "a parameter change is named as such, not as a bypass";
  float now = 0;
  ASSERT_EQ(Track_GetAudioFxParam(track, 0, 1, &now), S_OK);
  EXPECT_FLOAT_EQ(now, 0.75f);
  Undo();
  EXPECT_EQ(TrackChainBytes(), before);
  // An unchanged plug-in left again gives no step.
  ClickStrip(EntryPoint(0));
  ClickStrip(EntryPoint(1));
  // Undo has already brought the count from 1 back to 0, and going to entry 0 and away again
  // without a change must keep it there.
  EXPECT_EQ(Steps(), 0);
}

TEST_F(FxChainTest, TheChainOfAnAudioEventIsEditedLikeATracks) {
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 10000000), S_OK);
  EXPECT_EQ(FxChainWindows_ShowEvent(nullptr, event, nullptr, 0, 0, 1, 1, -1), S_FALSE);  // chooser cancelled
  EXPECT_EQ(FxView_Window(), nullptr);
  EXPECT_EQ(Steps(), 0);
  chooser.picks = {kGain, kEcho};
  ASSERT_EQ(FxChainWindows_ShowEvent(nullptr, event, nullptr, 0, 0, 1, 1, -1), S_OK);
  Pump();
  EXPECT_EQ(State().kind, kFxTargetEvent);
  auto* graph = static_cast<CQzAudioGraph*>(event->audio.fxGraph);
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(Names(graph), (std::vector<std::wstring>{L"Ulvo Gain", L"Echo"}));
  EXPECT_EQ(NewestStep(), L"Add Gain");
  // Reference bytes for the chain as added, compared again once the bypass is undone.
  const std::string added = ChainBytes(graph);

  ClickStrip(CheckPoint(0));
  EXPECT_EQ(NewestStep(), L"Bypass Gain");
  // The graph is fetched from the event again, here and after the undo, so the checks do not
  // depend on the same graph object still being in use.
  EXPECT_EQ(Names(static_cast<CQzAudioGraph*>(event->audio.fxGraph)),
            (std::vector<std::wstring>{L"Ulvo Gain*", L"Echo"}));
  Undo();
  ASSERT_NE(event->audio.fxGraph, nullptr);
  EXPECT_EQ(ChainBytes(static_cast<CQzAudioGraph*>(event->audio.fxGraph)), added);
  EXPECT_EQ(Names(static_cast<CQzAudioGraph*>(event->audio.fxGraph)),
            (std::vector<std::wstring>{L"Ulvo Gain", L"Echo"}));
}

}  // namespace
}  // namespace fx_test
