// F1 in the effect browser panes as a user meets it: the Transitions, Video
// FX and Media Generators windows shown from the View menu's commands, a
// click on a pane's thumbnails or on its list of plug-ins, then F1, names
// that pane's help topic in the status bar (there is no help viewer). Each
// pane in a run of its own, so that each names its topic afresh. (F1 is also
// the key map's Help.Contents, which answers with its not-built box.)
#include <gtest/gtest.h>

#include <windows.h>

#include <cwctype>
#include <string>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kEffectBrowserHelpPaneClass[] = L"Tavro.Class.EffectBrowser";
constexpr wchar_t kEffectBrowserHelpViewClass[] = L"Ulvo.Tavro.Class.ThumbnailView";
constexpr wchar_t kEffectBrowserHelpListClass[] = L"SysListView32";

// The shown pane titled `title` among the program's windows, or null.
HWND EffectBrowserPaneTitled(const RunningProgram& program, const std::wstring& title) {
  struct Look {
    DWORD process;
    const std::wstring* title;
    HWND found;
  } look{GetProcessId(program.Process()), &title, nullptr};
  EnumWindows(
      [](HWND top, LPARAM param) -> BOOL {
        auto* l = reinterpret_cast<Look*>(param);
        DWORD process = 0;
        GetWindowThreadProcessId(top, &process);
        if (process != l->process) return TRUE;
        EnumChildWindows(
            top,
            [](HWND window, LPARAM p) -> BOOL {
              auto* look = reinterpret_cast<Look*>(p);
              wchar_t cls[64] = {}, text[64] = {};
              GetClassNameW(window, cls, 64);
              GetWindowTextW(window, text, 64);
              if (std::wstring(cls) == kEffectBrowserHelpPaneClass && *look->title == text && IsWindowVisible(window)) {
                look->found = window;
                return FALSE;
              }
              return TRUE;
            },
            param);
        return l->found ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&look));
  return look.found;
}

struct PaneCase {
  const wchar_t* title;
  UINT command;
  const wchar_t* part;  // the class of the pane's part clicked before F1
  const wchar_t* topic;
};

class EffectBrowserHelpJourney : public ::testing::TestWithParam<PaneCase> {};

TEST_P(EffectBrowserHelpJourney, F1InThePaneNamesItsTopic) {
  const PaneCase& c = GetParam();
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_STEP(program.Start(L"") && program.WaitForStatus(L"Idle"), program);
  // The View command shows the window (a window behind another one's tab
  // is taken away by the first command and shown by the next).
  HWND pane = nullptr;
  for (int tries = 0; tries < 3 && !(pane = EffectBrowserPaneTitled(program, c.title)); ++tries) {
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(c.command, 0), 0);
    program.WaitUntil([&] { return (pane = EffectBrowserPaneTitled(program, c.title)) != nullptr; }, 3000);
  }
  ASSERT_NE(pane, nullptr) << "the View command showed no pane titled " << Narrow(c.title) << "; " << program.Failure();
  HWND part = FindDescendant(pane, c.part);
  ASSERT_NE(part, nullptr) << "the pane has no " << Narrow(c.part);
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  RECT r{};
  GetClientRect(part, &r);
  program.Click(part, POINT{r.right / 2, r.bottom - 4});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == part; }), program)
      << "the click gave the " << Narrow(c.part) << " no focus";
  auto shown = [&] { return WindowText(bar).rfind(c.topic, 0) == 0; };
  EXPECT_FALSE(shown()) << "the topic is named before F1";
  // F1 is also the Global key list's Help.Contents, whose help viewer is not
  // built: its box is closed.
  program.AllowBoxes(true);
  TapKeys({VK_F1});
  ASSERT_STEP(program.WaitUntil(shown), program) << "F1 in the " << Narrow(c.title) << " pane: " << Narrow(WindowText(bar));
  HWND box = nullptr;
  if (program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }, 3000)) {
    program.ClickBoxButton(box, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(box); }), program);
  }
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

INSTANTIATE_TEST_SUITE_P(Panes, EffectBrowserHelpJourney,
                         ::testing::Values(PaneCase{L"Transitions", CMD_VIEW_TRANSITIONS, kEffectBrowserHelpViewClass,
                                                    L"Help topic 99207"},
                                           PaneCase{L"Video FX", CMD_VIEW_VIDEO_FX, kEffectBrowserHelpListClass,
                                                    L"Help topic 99208"},
                                           PaneCase{L"Media Generators", CMD_VIEW_MEDIA_GENERATORS,
                                                    kEffectBrowserHelpViewClass, L"Help topic 99209"}),
                         [](const auto& info) {
                           std::string name;
                           for (const wchar_t* p = info.param.title; *p; ++p)
                             if (iswalnum(*p)) name += char(*p);
                           return name;
                         });

}  // namespace
}  // namespace journey
