// Two of the strips' stored settings as the user meets them.
//
// The selection's end box under "Move Selection on Edit" (on by default): a
// selection from 0 to 4 seconds (the cursor typed with Ctrl+G, Shift+W)
// given an end of 6 seconds with Ctrl+Shift+G moves, keeping its 4 seconds
// and starting at 2, with the preference on; with it off it grows and still
// starts at 0. The start box (Ctrl+G) shows where it starts.
//
// A keyboard's zoom slider sends wheel messages that say Ctrl is held while
// the key is up. Under "Support keyboard zoom slider" (on by default) such a
// wheel zooms the timeline, and the sound's box grows wider; with it off the
// message is a Ctrl wheel, which scrolls the rows, and the box keeps its width.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/edit/fadedrag.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace stripsettingeffects {
namespace {

constexpr wchar_t kEffectsStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kEffectsOpenLastProject[] = L"10004";
constexpr wchar_t kEffectsMoveSelection[] = L"11525";   // "Move Selection on Edit"
constexpr wchar_t kEffectsZoomSlider[] = L"11524";      // "Support keyboard zoom slider"
constexpr double kEffectsFrameRate = 30000.0 / 1001.0;  // the new project's frames a second
constexpr double kEffectsFrame = 1.0 / kEffectsFrameRate;
constexpr int kEffectsNotchesAway = 2;  // away from the user: zoom in

// The program started on `saved` with `metric` stored as `value`, the
// timeline given the keys: its strip, or null (the failure reported).
HWND EffectsStartWith(RunningProgram& program, const std::wstring& saved, const wchar_t* metric, DWORD value) {
  StoreNumber(kEffectsOpenLastProject, 0);
  StoreNumber(metric, value);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  if (!program.StartIdle(Quoted(saved))) return nullptr;
  HWND strip = program.FindChild(kEffectsStripClass);
  if (!strip) return nullptr;
  program.PressKeys({VK_MENU, '0'});
  return program.WaitUntil([&] { return program.FocusWindow() == strip; }) ? strip : nullptr;
}

TEST(StripSettingEffectsJourney, AnEndTypedMovesTheSelectionOrResizesItByTheStoredPreference) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring saved = WorkFolder(L"selectionendbox") + L"tone.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone8.wav"), saved));
  const struct {
    const char* name;
    DWORD moves;
    double start;  // where the selection starts once its end is 6 seconds
  } cases[] = {
      {"moved (the factory value)", 1, 2.0},
      {"resized", 0, 0.0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const StoreSnapshot snapshot;
    RunningProgram program;
    HWND strip = EffectsStartWith(program, saved, kEffectsMoveSelection, k.moves);
    ASSERT_NE(strip, nullptr) << program.Failure();
    program.PressKeys({VK_CONTROL, VK_SHIFT, 'A'});
    ASSERT_TRUE(TypeCursorTime(program, strip, L"4.00")) << program.Failure();
    program.PressKeys({VK_SHIFT, 'W'});
    ASSERT_NEAR(CursorBoxSeconds(program, strip, kEffectsFrameRate), 0.0, kEffectsFrame) << "no selection from 0";
    ASSERT_TRUE(TypeTimeBox(program, strip, {VK_CONTROL, VK_SHIFT, 'G'}, L"6.00")) << program.Failure();
    EXPECT_NEAR(CursorBoxSeconds(program, strip, kEffectsFrameRate), k.start, kEffectsFrame);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

LONG EffectsBoxWidth(RunningProgram& program, HWND strip) {
  RECT box{kEventBoxItemBase, 0, 0, 0};
  if (!program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box)) return -1;
  return box.right - box.left;
}

TEST(StripSettingEffectsJourney, AWheelSayingCtrlWithTheKeyUpZoomsUnderTheStoredPreference) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring saved = WorkFolder(L"zoomsliderwheel") + L"tone.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
  const struct {
    const char* name;
    DWORD support;
    bool zooms;
  } cases[] = {
      {"supported (the factory value)", 1, true},
      {"not supported", 0, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const StoreSnapshot snapshot;
    RunningProgram program;
    HWND strip = EffectsStartWith(program, saved, kEffectsZoomSlider, k.support);
    ASSERT_NE(strip, nullptr) << program.Failure();
    program.PressKeys({VK_HOME});
    // The box's width once the strip has settled: two reads alike.
    LONG before = -1;
    ASSERT_TRUE(program.WaitUntil([&] {
      const LONG width = EffectsBoxWidth(program, strip);
      const bool settled = width > 0 && width == before;
      before = width;
      return settled;
    })) << "the sound's box is not shown: " << program.Failure();
    RECT client{};
    GetClientRect(strip, &client);
    POINT at{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ClientToScreen(strip, &at);
    PostMessageW(strip, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, kEffectsNotchesAway * WHEEL_DELTA), MAKELPARAM(at.x, at.y));
    // The cursor box's keys come through the input queue after the posted
    // wheel: once it has been read, the wheel was taken.
    ASSERT_GE(CursorBoxSeconds(program, strip, kEffectsFrameRate), 0.0) << program.Failure();
    LONG after = EffectsBoxWidth(program, strip);
    if (k.zooms) {
      program.WaitUntil([&] { return (after = EffectsBoxWidth(program, strip)) > before; });
      EXPECT_GT(after, before) << "the slider's wheel did not zoom in";
    } else {
      EXPECT_EQ(after, before) << "a Ctrl wheel zoomed";
    }
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace stripsettingeffects
}  // namespace journey
