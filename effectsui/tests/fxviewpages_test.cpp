// The chain window's property page and its refresh: the current plug-in's
// parameter page moved with real keys on its slider changes the plug-in and
// becomes one undo step; changes made to the chain elsewhere show once the
// frame's change words reach the window.
#include <commctrl.h>

#include "effectsui/chainwindow/audioparampage.h"
#include "effectsui/chainwindow/fxview.h"
#include "effectsui/controls/fxviewstrip.h"
#include "effectsui/fxchainwindows.h"
#include "effectsui/tests/fxchainfixture.h"

namespace fx_test {
namespace {

HWND FindDescendant(HWND parent, int id) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) == id) return child;
    if (HWND deeper = FindDescendant(child, id)) return deeper;
  }
  return nullptr;
}

TEST_F(FxChainTest, ThePlugInsPageChangesItsParameterAsOneUndoStep) {
  Chain({&kGain, &kChorus});
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 0), S_OK);
  Pump();
  HWND host = GetDlgItem(State().client, kFxIdPageHost);
  ASSERT_NE(host, nullptr);
  HWND second = FindDescendant(host, kParamPageFirstSlider + 1);
  ASSERT_NE(second, nullptr) << "Gain's page shows a slider per parameter";
  EXPECT_EQ(FindDescendant(host, kParamPageFirstSlider + 2), nullptr);
  float value = 0;
  ASSERT_EQ(Track_GetAudioFxParam(track, 0, 1, &value), S_OK);
  EXPECT_FLOAT_EQ(value, 0.5f);
  const int32_t steps = Steps();
  // End moves the slider to its top; letting go of the key completes the change.
  PostMessageW(second, WM_KEYDOWN, VK_END, 1);
  PostMessageW(second, WM_KEYUP, VK_END, 0xC0000001);
  Pump();
  ASSERT_EQ(Track_GetAudioFxParam(track, 0, 1, &value), S_OK);
  EXPECT_FLOAT_EQ(value, 1.0f);
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(NewestStep(), L"Gain Change");
  Undo();
  ASSERT_EQ(Track_GetAudioFxParam(track, 0, 1, &value), S_OK);
  EXPECT_FLOAT_EQ(value, 0.5f);

  // The other plug-in gets its own page, with its one parameter.
  ClickStrip(EntryPoint(1));
  EXPECT_NE(FindDescendant(host, kParamPageFirstSlider), nullptr);
  EXPECT_EQ(FindDescendant(host, kParamPageFirstSlider + 1), nullptr);
}

TEST_F(FxChainTest, TheWindowFollowsChainChangesMadeElsewhere) {
  Chain({&kGain});
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 0), S_OK);
  Pump();
  EXPECT_EQ(State().entries, 1);
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kEcho, FALSE, FALSE), S_OK);
  FxView_OnProjectChange(0, 0, 0, 0);  // nothing to see in the words: nothing changes
  EXPECT_EQ(State().entries, 1);
  FxView_OnProjectChange(0x10000000, 0, 0, 0);
  EXPECT_EQ(State().entries, 2);
  // While refreshes are deferred (a chooser runs) they are collected and applied once.
  FxView_DeferRefresh(TRUE);
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kChorus, FALSE, FALSE), S_OK);
  FxView_OnProjectChange(0x10000000, 0, 0, 0);
  EXPECT_EQ(State().entries, 2);
  FxView_DeferRefresh(FALSE);
  EXPECT_EQ(State().entries, 3);
  // A chain emptied elsewhere leaves the window without a target.
  for (int i = 2; i >= 0; --i) {
    const AudioFxRemoveArgs args{project, track, i, FALSE};
    ASSERT_EQ(Track_RemoveAudioFx(&args), S_OK);
  }
  FxView_OnProjectChange(0, 0, 0x2000, 0);
  EXPECT_EQ(State().kind, kFxTargetNone);
}

// An undo or redo job gives the track a graph made again from the stored
// chain; no change bit names it, so the words the ended job leaves for the
// frame's refresh make the window look for it. The entries are counted on
// the strip itself, as the user sees them (asking the window's state would
// make it look).
TEST_F(FxChainTest, TheWindowShowsTheChainAnUndoOrRedoBringsBack) {
  Chain({&kGain, &kEcho});
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 0), S_OK);
  Pump();
  const HWND strip = State().strip;
  auto shown = [strip] {
    int n = 0;
    RECT r{};
    while (n < kFxStripMaxEntries && SendMessageW(strip, kFxStripEntryRect, n, reinterpret_cast<LPARAM>(&r))) ++n;
    return n;
  };
  ASSERT_EQ(shown(), 2);
  ClickButton(kFxIdRemove);
  ASSERT_EQ(shown(), 1);
  constexpr uint32_t kUndoJobEndedWords = 0x8001;
  Undo();
  FxView_OnProjectChange(0, 0, kUndoJobEndedWords, 0);
  EXPECT_EQ(shown(), 2);
  Redo();
  FxView_OnProjectChange(0, 0, kUndoJobEndedWords, 0);
  EXPECT_EQ(shown(), 1);
}

}  // namespace
}  // namespace fx_test
