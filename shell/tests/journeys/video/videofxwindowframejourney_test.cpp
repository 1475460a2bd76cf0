// The Video Event FX window's frame as the user meets it: the test plug-ins'
// invert is dropped on the ramp's event and the event's FX button opens the
// window on it. The pointer resting on each button of the toolbar row shows
// the button's tip; a double click on the splitter above the keyframe strip
// folds the strip to its top edge and a second one gives it its height back;
// the window closed and opened again keeps the strip folded (for the program's
// run); What's This (Shift+F1) and a click in the window name its help topic
// in the status bar. The whole window shows, down to its keyframe strip's foot.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "effectsui/videofx/videofxwindow.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/helpmode.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/testofxplugins.h"
#include "shell/tests/journeys/harness/tooltips.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kFxFrameStripClass[] = L"UlvoFerrantInc_TrackView";  // the timeline and the keyframe strip
constexpr wchar_t kFxFrameClientClass[] = L"Tavro.VFxViewParent";
constexpr wchar_t kFxFrameSplitterClass[] = L"Tavro.VFxSplitter";
constexpr wchar_t kFxFrameToolWindowClass[] = L"Tavro.Class.Doc";
constexpr wchar_t kFxFrameShowsInvert[] = L"Video Event FX: Invert";
constexpr wchar_t kFxFrameHelpTopic[] = L"Help topic 99220";
constexpr int kFxFrameFoldedAtMost = 10;  // pixels of a folded keyframe strip
constexpr DWORD kFxFrameTipRestMs = 1500;
constexpr int kFxFrameScreenMargin = 20;  // pixels kept between the splitter and the screen's foot

struct ButtonTip {
  int id;
  const wchar_t* tip;
};
constexpr ButtonTip kFxFrameTips[] = {
    {kVfxIdChain, L"Plug-In Chain"},
    {kVfxIdRemove, L"Remove Selected Plug-In"},
    {kVfxIdSavePreset, L"Save Preset"},
    {kVfxIdDeletePreset, L"Delete Preset"},
    {kVfxIdHelp, L"Plug-In Help"},
};

HWND FxFrameWindow(const RunningProgram& program) { return FindShownProgramWindowTitled(program, L"Video Event FX"); }

std::wstring FxFrameTitle(const RunningProgram& program) {
  HWND w = FxFrameWindow(program);
  return w ? WindowText(w) : std::wstring();
}

HWND FxFrameChild(HWND within, const wchar_t* className) {
  return within ? FindWindowExW(within, nullptr, className, nullptr) : nullptr;
}


// The shown window's client, which holds its buttons, page, splitter and keyframe strip.
HWND FxFrameClient(const RunningProgram& program) {
  HWND w = FxFrameWindow(program);
  return w ? FindShownDescendant(w, kFxFrameClientClass) : nullptr;
}

// The keyframe strip's height in the window's client, or -1 without one.
int KeyframeStripHeight(HWND client) {
  HWND strip = FxFrameChild(client, kFxFrameStripClass);
  RECT r{};
  return strip && GetClientRect(strip, &r) ? static_cast<int>(r.bottom) : -1;
}

POINT Middle(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return POINT{r.right / 2, r.bottom / 2};
}

std::wstring WindowClass(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// The splitter where the pointer reaches it: a floating window whose
// folded strip took the splitter below the screen's foot is moved up, as the
// user drags it.
void SplitterInReach(RunningProgram& program, HWND splitter) {
  POINT at = Middle(splitter);
  ClientToScreen(splitter, &at);
  const int foot = GetSystemMetrics(SM_CYSCREEN);
  HWND top = GetAncestor(splitter, GA_ROOT);
  if (at.y >= foot - kFxFrameScreenMargin && top && top != program.Frame()) {
    RECT r{};
    GetWindowRect(top, &r);
    SetWindowPos(top, nullptr, r.left, r.top - (at.y - foot) - 2 * kFxFrameScreenMargin, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ASSERT_TRUE(program.WaitUntil([&] {
    POINT now = Middle(splitter);
    ClientToScreen(splitter, &now);
    return WindowFromPoint(now) == splitter;
  })) << "the splitter is out of reach at " << at.y << " on a screen " << foot << " pixels high, under "
         << Narrow(WindowClass(WindowFromPoint(at))) << " " << Narrow(WindowText(WindowFromPoint(at)));
}

TEST(VideoFxWindowFrameJourney, ButtonsShowTheirTipsTheSplitterFoldsTheStripAndHelpNamesTheTopic) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TestOfxPlugIns plugIns;
  ASSERT_TRUE(plugIns.Holds(L"invert.ofx")) << Narrow(plugIns.Folder());
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(Quoted(MediaFolder() + L"ramp.png")), program);
  HWND strip = program.FindChild(kFxFrameStripClass);
  ASSERT_NE(strip, nullptr);
  RECT button{0, 0, 0, 0};  // the event's FX button
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }),
              program)
      << "the ramp's event shows no FX button";
  const POINT fxButton{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  IDataObject* invert = EffectDrag(L"{Plume:net.tavro.test.invert}", L"Invert", kVideoFxKindEffect);
  ASSERT_NE(invert, nullptr);
  EXPECT_EQ(program.DropData(strip, POINT{button.left - 12, fxButton.y}, invert), S_OK) << program.Failure();
  invert->Release();

  const auto openWindow = [&] {
    SetForegroundWindow(program.Frame());
    program.Click(strip, fxButton);
    return program.WaitUntil([&] { return FxFrameTitle(program) == kFxFrameShowsInvert; });
  };
  ASSERT_STEP(openWindow(), program) << "the event's FX button opened no window on its invert: "
                                     << Narrow(FxFrameTitle(program));
  HWND client = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (client = FxFrameClient(program)) != nullptr; }), program)
      << "the window has no client";

  // The whole window shows, down to the keyframe strip's foot.
  {
    HWND keyframes = FxFrameChild(client, kFxFrameStripClass);
    HWND frame = GetParent(client);
    ASSERT_NE(keyframes, nullptr);
    RECT stripRect{}, frameRect{};
    GetWindowRect(keyframes, &stripRect);
    GetWindowRect(frame, &frameRect);
    EXPECT_LE(stripRect.bottom, frameRect.bottom) << "the keyframe strip reaches below the window's foot";
  }

  // The buttons' tips, as the pointer rests on each.
  for (const ButtonTip& expected : kFxFrameTips) {
    HWND b = GetDlgItem(client, expected.id);
    ASSERT_NE(b, nullptr) << Narrow(expected.tip);
    std::wstring shown;
    EXPECT_TRUE(program.WaitUntil([&] {
      return (shown = RestAndReadToolTip(program, b, Middle(b), kFxFrameTipRestMs)) == expected.tip;
    })) << "the button shows the tip \"" << Narrow(shown) << "\", not \"" << Narrow(expected.tip) << "\"";
  }

  // The splitter folds the keyframe strip and gives it its height back.
  HWND splitter = FxFrameChild(client, kFxFrameSplitterClass);
  ASSERT_NE(splitter, nullptr);
  const int open = KeyframeStripHeight(client);
  ASSERT_GT(open, kFxFrameFoldedAtMost) << "the keyframe strip shows folded from the start";
  program.DoubleClick(splitter, Middle(splitter));
  EXPECT_TRUE(program.WaitUntil([&] { return KeyframeStripHeight(client) <= kFxFrameFoldedAtMost; }))
      << "a double click on the splitter left the strip " << KeyframeStripHeight(client) << " pixels high";
  ASSERT_NO_FATAL_FAILURE(SplitterInReach(program, splitter));
  program.DoubleClick(splitter, Middle(splitter));
  EXPECT_TRUE(program.WaitUntil([&] { return KeyframeStripHeight(client) == open; }))
      << "a second double click left the strip " << KeyframeStripHeight(client) << " pixels high, not " << open;

  // Folded, closed by its tool window's close and opened again.
  program.DoubleClick(splitter, Middle(splitter));
  ASSERT_TRUE(program.WaitUntil([&] { return KeyframeStripHeight(client) <= kFxFrameFoldedAtMost; }));
  HWND tool = client;
  while (tool && WindowClass(tool) != kFxFrameToolWindowClass) tool = GetParent(tool);
  ASSERT_NE(tool, nullptr) << "the window lives in no tool window";
  PostMessageW(tool, WM_CLOSE, 0, 0);
  ASSERT_STEP(program.WaitUntil([&] { return FxFrameWindow(program) == nullptr; }), program)
      << "the window did not close";
  ASSERT_STEP(openWindow(), program) << "the FX button did not open the window again";
  ASSERT_STEP(program.WaitUntil([&] {
    return (client = FxFrameClient(program)) != nullptr && KeyframeStripHeight(client) >= 0;
  }),
              program);
  EXPECT_LE(KeyframeStripHeight(client), kFxFrameFoldedAtMost) << "the opened window forgot the folded strip";

  // What's This on the window names its topic.
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  SetForegroundWindow(program.Frame());
  program.PressKeys({VK_SHIFT, VK_F1});
  ASSERT_STEP(program.WaitUntil([&] { return HelpModeCaptured(program); }), program) << "What's This did not start";
  HWND page = GetDlgItem(client, kVfxIdPage);
  ASSERT_NE(page, nullptr);
  program.Click(page, Middle(page));
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(bar).rfind(kFxFrameHelpTopic, 0) == 0; }))
      << "the status bar shows \"" << Narrow(WindowText(bar)) << "\"";

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
