// A video effect's long task, as a user meets it: the test plug-ins' panel
// (a filter with a parameter window of its own) is dropped on the ramp's
// event and its window opened in the Video Event FX window; a right click in
// it starts the plug-in's task, which reports its progress. A progress
// dialog with the plug-in's label, a meter that moves and a Cancel button
// shows over the program, whose main window is held busy and takes no input
// meanwhile; Cancel
// tells the plug-in to stop, which it says in a box, and the dialog and the
// busy state go. The program then closes its project and ends cleanly.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kProgressStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kProgressPanelClass[] = L"TavroTestOfxPanel";   // the plug-in's own window
constexpr wchar_t kProgressFxTitle[] = L"Video Event FX: Panel";
constexpr wchar_t kProgressBusyClass[] = L"Tavro.Class.Plexi";     // the busy overlay
constexpr wchar_t kProgressDialogTitle[] = L"The panel is working";  // the plug-in's label
constexpr wchar_t kProgressCancelledText[] = L"The panel's work was cancelled";
constexpr int kProgressMeterId = 102;  // the dialog's meter
constexpr int kProgressBodyLeftOfButton = 12;

HWND ProgressFindDescendant(HWND top, const wchar_t* cls) {
  struct Search {
    const wchar_t* cls;
    HWND found;
  } search{cls, nullptr};
  EnumChildWindows(
      top,
      [](HWND w, LPARAM p) {
        auto* s = reinterpret_cast<Search*>(p);
        wchar_t name[64] = {};
        GetClassNameW(w, name, 64);
        if (wcscmp(name, s->cls) == 0 && IsWindowVisible(w)) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The plug-in's window, wherever the Video FX window is (floating or docked).
HWND ProgressPanelWindow(const RunningProgram& program) {
  if (HWND fx = program.FindOwnWindow(kProgressFxTitle)) {
    if (HWND panel = ProgressFindDescendant(fx, kProgressPanelClass)) return panel;
  }
  return ProgressFindDescendant(program.Frame(), kProgressPanelClass);
}

struct ProgressPlugInPath {
  ProgressPlugInPath() {
    const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
    folder = programFolder + L"..\\plumeengine\\OFX Window Plug-Ins";
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
  }
  ~ProgressPlugInPath() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr); }
  std::wstring folder;
};

TEST(PlugInProgressJourney, AnEffectsLongTaskShowsItsProgressAndStopsAtCancel) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const ProgressPlugInPath plugIns;
  ASSERT_TRUE(FileExists(plugIns.folder + L"\\panel.ofx"));
  const StoreSnapshot settings;  // the window layout the program keeps at its exit
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"\"" + MediaFolder() + L"ramp.png\"")) << program.Failure();

  // The panel dropped on the ramp's event, and the event's FX button clicked.
  HWND strip = program.FindChild(kProgressStripClass);
  ASSERT_NE(strip, nullptr);
  RECT button{0, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button)) << "the ramp's event shows no FX button";
  const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  IDataObject* panel = EffectDrag(L"{Plume:net.tavro.test.panel}", L"Panel", kVideoFxKindEffect);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(program.DropData(strip, POINT{button.left - kProgressBodyLeftOfButton, centre.y}, panel), S_OK)
      << program.Failure();
  panel->Release();
  SetForegroundWindow(program.Frame());
  program.Click(strip, centre);
  HWND own = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    own = ProgressPanelWindow(program);
    return own != nullptr;
  }),
              program)
      << "the Video FX window shows no window of the plug-in";

  // A right click in the plug-in's window starts its task: the dialog shows
  // the plug-in's label, its meter moves, and the main window is busy.
  // (The right button's press and release go to the plug-in's window itself:
  // the window the page shows settles as the Video FX window lays it out,
  // and a press at a screen point could meet another window meanwhile.)
  program.AllowBoxes(true);
  HWND seen = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    own = ProgressPanelWindow(program);
    const bool settled = own != nullptr && own == seen;
    seen = own;
    return settled;
  }),
              program);
  RECT inside{};
  GetClientRect(own, &inside);
  const LPARAM at = MAKELPARAM(inside.right / 2, inside.bottom / 2);
  PostMessageW(own, WM_RBUTTONDOWN, MK_RBUTTON, at);
  PostMessageW(own, WM_RBUTTONUP, 0, at);
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.FindOwnWindow(kProgressDialogTitle)) != nullptr; }),
              program)
      << "the plug-in's task showed no progress dialog";
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), program.Frame()) << "the dialog is not over the main window";
  HWND meter = GetDlgItem(dialog, kProgressMeterId);
  ASSERT_NE(meter, nullptr);
  EXPECT_TRUE(program.WaitUntil([&] { return SendMessageW(meter, PBM_GETPOS, 0, 0) > 0; }))
      << "the meter did not move";
  EXPECT_NE(ProgressFindDescendant(program.Frame(), kProgressBusyClass), nullptr) << "the main window is not busy";
  EXPECT_FALSE(IsWindowEnabled(program.Frame())) << "the main window takes input under the progress dialog";
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  ASSERT_NE(cancel, nullptr);
  wchar_t cancelText[32] = {};
  GetWindowTextW(cancel, cancelText, 32);
  EXPECT_STREQ(cancelText, L"Cancel");

  // Cancel: the plug-in stops and says so; the dialog and the busy state go.
  const LRESULT reached = SendMessageW(meter, PBM_GETPOS, 0, 0);
  program.ClickBoxButton(dialog, IDCANCEL);
  HWND box = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program)
      << "the plug-in did not tell of its stop";
  EXPECT_NE(program.BoxText(box).find(kProgressCancelledText), std::wstring::npos)
      << testing::PrintToString(program.BoxText(box));
  EXPECT_FALSE(IsWindow(dialog)) << "the progress dialog stayed after the task stopped";
  EXPECT_LT(reached, 100) << "the task ran to its end before Cancel";
  EXPECT_EQ(ProgressFindDescendant(program.Frame(), kProgressBusyClass), nullptr) << "the main window stayed busy";
  EXPECT_EQ(GetWindow(box, GW_OWNER), program.Frame()) << "the plug-in's box is not the main window's";
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  EXPECT_TRUE(program.WaitUntil([&] { return IsWindowEnabled(program.Frame()) != FALSE; }))
      << "the main window stayed disabled";
  program.AllowBoxes(false);

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_CLOSE, 0), 0);
  EXPECT_TRUE(program.WaitUntil([&] { return ProgressPanelWindow(program) == nullptr; })) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
