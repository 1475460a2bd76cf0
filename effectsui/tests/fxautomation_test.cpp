// The FX automation chooser driven with real mouse messages on its tabs,
// rows and buttons: OK gives checked parameters envelopes (new ones at the
// plug-in's current value), takes them from unchecked ones after asking,
// renumbers the keys from 301 in chain order, all in one undo step; Cancel
// changes nothing.
#include <functional>

#include "effectsui/chainwindow/fxautomationchooser.h"
#include "effectsui/chainwindow/fxview.h"
#include "effectsui/fxchainwindows.h"
#include "effectsui/controls/fxviewstrip.h"
#include "effectsui/tests/chooserdriver.h"
#include "effectsui/tests/fxchainfixture.h"
#include "effectsui/tests/questionanswerer.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/core/envelope.h"
#include "model/core/envelopeeval.h"
#include "model/mixer/fxenvelopes.h"

namespace fx_test {
namespace {

std::function<void(HWND)> g_act;
QzWindowWatcherCall<HWND> g_acting([](HWND w) {
  if (g_act) g_act(w);
});

class FxAutomationTest : public FxChainTest {
 protected:
  void SetUp() override {
    FxChainTest::SetUp();
    FxAutomationChooser_InstallWatcher(&g_acting);
    FxAutomationChooser_SetDontAsk(FALSE);
  }
  void TearDown() override {
    FxAutomationChooser_InstallWatcher(nullptr);
    g_act = nullptr;
    FxChainTest::TearDown();
  }
  static void ClickTab(HWND w, int index) {
    HWND tabs = GetDlgItem(w, kFxAutoIdTabs);
    RECT r{};
    ASSERT_TRUE(SendMessageW(tabs, kFxStripEntryRect, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
    PostClick(tabs, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  static void ClickRow(HWND w, int row) {
    HWND list = GetDlgItem(w, kFxAutoIdList);
    RECT r{};
    ListView_GetItemRect(list, row, &r, LVIR_LABEL);
    PostClick(list, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  static std::vector<bool> Rows(HWND w) {
    HWND list = GetDlgItem(w, kFxAutoIdList);
    std::vector<bool> out;
    for (int i = 0, n = ListView_GetItemCount(list); i < n; ++i) out.push_back(ListView_GetCheckState(list, i) != FALSE);
    return out;
  }
  Envelope* Fx(int32_t key) { return EnvelopeList_Find(&track->envelopes, key); }
  void AddEnvelope(int32_t key, int32_t slot, int32_t param, float value) {
    tQZENVELOPE_PT point{};
    point.value = value;
    ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 0.5f, key, 1, &point), S_OK);
    Envelope* e = Fx(key);
    e->effectSlot = slot;
    e->paramIndex = param;
  }
  // The keys of the FX envelopes as (slot, parameter) in key order.
  std::vector<std::tuple<int32_t, int32_t, int32_t>> Keys() {
    std::vector<std::tuple<int32_t, int32_t, int32_t>> out;
    for (int32_t key = 301; key <= 400; ++key)
      if (Envelope* e = Fx(key)) out.emplace_back(key, e->effectSlot, e->paramIndex);
    return out;
  }
};

TEST_F(FxAutomationTest, OkAppliesTheChecksInOneStepAndRenumbersTheKeys) {
  Chain({&kGain, &kEcho, &kChorus});
  AddEnvelope(340, 1, 1, 0.7f);  // Echo's second parameter, at a key with a gap before it
  AddEnvelope(350, 1, 2, 0.2f);  // Echo's third, to be cleared
  ASSERT_EQ(Track_SetAudioFxParam(track, 0, 1, 0.9f), S_OK);  // Gain's second parameter stands at 0.9
  BoxCounter boxes;
  boxes.answer = IDNO;
  std::vector<bool> echoRows;
  g_act = [&](HWND w) {
    ClickRow(w, 1);  // Gain: check its second parameter
    ClickTab(w, 1);
    echoRows = Rows(w);
    ClickRow(w, 2);  // clearing asks; No keeps it
    boxes.answer = IDYES;
    ClickRow(w, 2);  // Yes clears it
    PressButton(GetDlgItem(w, kFxAutoIdOk));
  };
  const int32_t steps = Steps();
  EXPECT_EQ(FxAutomationChooser_ShowForTrack(frame_, track, &track->envelopes, 0), 0);
  EXPECT_EQ(echoRows, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(boxes.boxes, 2);
  using K = std::tuple<int32_t, int32_t, int32_t>;
  EXPECT_EQ(Keys(), (std::vector<K>{K{301, 0, 1}, K{302, 1, 1}}));
  EXPECT_NEAR(Envelope_ValueAtTime(Fx(301), 0), 0.9, 1e-6);  // the new one starts at the plug-in's value
  EXPECT_NEAR(Envelope_ValueAtTime(Fx(302), 0), 0.7, 1e-6);  // the kept one keeps its points
  EXPECT_EQ(track->envelopes.shownLane, kShownLaneAll);
  EXPECT_EQ(Steps(), steps + 1);
  Undo();
  EXPECT_EQ(Keys(), (std::vector<K>{K{340, 1, 1}, K{350, 1, 2}}));
}

// The question has a "do not show again" box: ticked once, the later clears of the run go ahead unasked.
TEST_F(FxAutomationTest, TickingTheQuestionsBoxLetsLaterClearsGoAheadWithoutAsking) {
  Chain({&kGain, &kEcho});
  AddEnvelope(301, 1, 0, 0.3f);
  AddEnvelope(302, 1, 1, 0.4f);
  AddEnvelope(303, 1, 2, 0.5f);
  IQzErrorBox* installed = QzErrorHandler_InstallBox(nullptr);  // the real box, answered by clicks
  g_question = QuestionAnswerer{};
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &AnswerQuestion);
  std::vector<bool> after;
  g_act = [&](HWND w) {
    ClickTab(w, 1);
    g_question.press = IDNO;  // asked, No: kept
    ClickRow(w, 0);
    g_question.tick = true;  // ticked, Yes: cleared, and no more questions this run
    g_question.press = IDYES;
    ClickRow(w, 1);
    g_question.tick = false;
    g_question.press = IDNO;  // would keep it if asked
    ClickRow(w, 2);
    after = Rows(w);
    PressButton(GetDlgItem(w, kFxAutoIdOk));
  };
  EXPECT_EQ(FxAutomationChooser_ShowForTrack(frame_, track, &track->envelopes, 0), 0);
  KillTimer(nullptr, timer);
  QzErrorHandler_InstallBox(installed);
  EXPECT_EQ(g_question.boxes, 2);
  EXPECT_EQ(g_question.checkText, L"Do not show this message again");
  EXPECT_EQ(after, (std::vector<bool>{true, false, false}));
  EXPECT_NE(Fx(301), nullptr);
  EXPECT_EQ(Fx(302), nullptr);
}

TEST_F(FxAutomationTest, SelectNoneKeepsWhatTheUserDeclinesAndCancelChangesNothing) {
  Chain({&kGain, &kEcho});
  AddEnvelope(301, 0, 0, 0.3f);
  AddEnvelope(302, 0, 1, 0.4f);
  BoxCounter boxes;
  boxes.answer = IDNO;
  std::vector<bool> after;
  g_act = [&](HWND w) {
    PressButton(GetDlgItem(w, kFxAutoIdSelectNone));
    after = Rows(w);
    PressButton(GetDlgItem(w, kFxAutoIdSelectAll));
    PressButton(GetDlgItem(w, kFxAutoIdCancel));
  };
  const int32_t steps = Steps();
  EXPECT_EQ(FxAutomationChooser_ShowForTrack(frame_, track, &track->envelopes, 0), 1);
  EXPECT_EQ(after, (std::vector<bool>{true, true}));  // both declined
  EXPECT_EQ(boxes.boxes, 2);
  EXPECT_EQ(Steps(), steps);
  EXPECT_NE(Fx(301), nullptr);
  EXPECT_EQ(Fx(303), nullptr);
}

TEST_F(FxAutomationTest, APlugInWithoutParametersShowsTheNotSupportedText) {
  const CLSID plain = {0x7c100040, 0x40, 0x40, {1, 2, 3, 4, 5, 6, 7, 8}};
  QzPlugIn_RegisterClass(plain, L"Plain", 0);
  Chain({&plain});
  bool textShown = false, listShown = true;
  g_act = [&](HWND w) {
    textShown = IsWindowVisible(GetDlgItem(w, kFxAutoIdNotSupported)) != FALSE;
    listShown = IsWindowVisible(GetDlgItem(w, kFxAutoIdList)) != FALSE;
    PressButton(GetDlgItem(w, kFxAutoIdOk));
  };
  track->envelopes.shownLane = kShownLaneNone;
  EXPECT_EQ(FxAutomationChooser_ShowForTrack(frame_, track, &track->envelopes, 0), 0);
  EXPECT_TRUE(textShown);
  EXPECT_FALSE(listShown);
  EXPECT_EQ(track->envelopes.shownLane, kShownLaneAll);  // OK still shows every lane
  QzPlugIn_UnregisterClass(plain);
}

// The chain window's header: the FX automation button shows while the chain
// holds a plug-in with parameters and, clicked, opens the chooser at the
// selected plug-in, whose OK applies as above; the buttons name themselves
// in their tooltips.
TEST_F(FxAutomationTest, TheChainWindowsAutomationButtonOpensTheChooserAtTheSelectedPlugIn) {
  const CLSID plain = {0x7c100041, 0x41, 0x41, {1, 2, 3, 4, 5, 6, 7, 8}};
  QzPlugIn_RegisterClass(plain, L"Plain", 0);
  Chain({&plain});
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 0, 1, -1), S_OK);
  Pump();
  HWND client = State().client;
  HWND button = GetDlgItem(client, kFxIdAutomation);
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(IsWindowVisible(button)) << "a plug-in without parameters offers no automation";
  FxView_Close();
  Pump();
  QzPlugIn_UnregisterClass(plain);

  Chain({&kGain, &kEcho});
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 0, 1, 1), S_OK);
  Pump();
  client = State().client;
  button = GetDlgItem(client, kFxIdAutomation);
  ASSERT_TRUE(IsWindowVisible(button));
  ASSERT_EQ(State().current, 1);
  bool opened = false;
  g_act = [&](HWND w) {
    opened = true;
    ClickRow(w, 0);
    PressButton(GetDlgItem(w, kFxAutoIdOk));
  };
  const int32_t steps = Steps();
  PressButton(button);
  ASSERT_TRUE(opened) << "the button opened the chooser";
  EXPECT_EQ(Steps(), steps + 1);
  ASSERT_NE(Fx(301), nullptr) << "OK gave the first parameter on the chooser's first tab an envelope";
  EXPECT_EQ(Fx(301)->effectSlot, 1) << "the chooser opened on the selected plug-in, Echo";

  NMTTDISPINFOW info{};
  info.hdr.code = TTN_GETDISPINFOW;
  info.hdr.idFrom = reinterpret_cast<UINT_PTR>(button);
  info.uFlags = TTF_IDISHWND;
  SendMessageW(client, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_STRNE(info.lpszText ? info.lpszText : L"", L"");
}

// The preset row's Bypass FX Automation switch: enabled while the selected
// plug-in has envelopes, it switches all of them off (and on) in one undo
// step and shows their state.
TEST_F(FxAutomationTest, TheBypassSwitchTurnsTheSelectedPlugInsEnvelopesOffInOneUndoStep) {
  Chain({&kGain, &kEcho});
  AddEnvelope(340, 1, 1, 0.7f);
  AddEnvelope(341, 1, 2, 0.2f);
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 0, 1, 1), S_OK);
  Pump();
  HWND bypass = GetDlgItem(State().client, kFxIdAutomationBypass);
  ASSERT_NE(bypass, nullptr);
  ASSERT_TRUE(IsWindowVisible(bypass));
  EXPECT_TRUE(IsWindowEnabled(bypass));
  EXPECT_EQ(SendMessageW(bypass, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  const int32_t steps = Steps();
  PressButton(bypass);
  EXPECT_TRUE(Fx(340)->flags & kEnvelopeSlotHidden);
  EXPECT_TRUE(Fx(341)->flags & kEnvelopeSlotHidden);
  EXPECT_EQ(SendMessageW(bypass, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(Steps(), steps + 1);
  Undo();
  EXPECT_FALSE(Fx(340)->flags & kEnvelopeSlotHidden) << "undo switches them on again";
  EXPECT_FALSE(Fx(341)->flags & kEnvelopeSlotHidden);

  RightClickStrip(EntryPoint(0), kCmdFxSelectFirst + 0);  // Gain, which has no envelopes
  bypass = GetDlgItem(State().client, kFxIdAutomationBypass);
  EXPECT_EQ(State().current, 0);
  EXPECT_FALSE(IsWindowEnabled(bypass));
}

}  // namespace
}  // namespace fx_test
