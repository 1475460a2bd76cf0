// A video effect's own parameter window, as a user meets it: the test
// plug-ins' panel (a filter whose parameters are a window of its own, filled
// with one colour) is dropped on the ramp's event, and the event's FX button
// opens the Video Event FX window on it: the page shows the plug-in's window
// at the size it prefers, and on a display its colour is on the screen
// there. A click in it shows the plug-in's message to the user in a box
// (the plug-in's messages reach the user while its window is open), which
// OK closes. A middle click asks the host to go to frame 10 of the effect:
// the Video FX window's keyframe cursor goes there, and the frame the plug-in
// is then told is the one its box shows; as the strips follow the main
// timeline here (the stored keyframe sync choice on), the main cursor goes
// to that frame of the event too. Edit > Undo takes the filter off the event again: its window goes
// with it (the page shows no plug-in), and the program goes on running;
// File > Close (not saving) takes the Video FX window away, and the program
// ends cleanly.
// A change the plug-in's window makes inside the parameter suite's edit
// bracket is one undo step named for the effect, which Edit > Undo takes back.
// The window's help button ("?") on a plug-in with help of its own runs the
// plug-in's help (its text in a box), not the box saying it has none.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "effectsui/videofx/videofxwindow.h"
#include "kernel/vocabulary/commandids.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/screenpixels.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/undohistory.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kPanelStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kPanelWindowClass[] = L"TavroTestOfxPanel";  // the plug-in's own window
constexpr wchar_t kPanelFxTitle[] = L"Video Event FX: Panel";
constexpr wchar_t kPanelFxLabel[] = L"Video Event FX";
constexpr int kPanelPreferredWidth = 240, kPanelPreferredHeight = 96;  // what the plug-in asks for
constexpr uint32_t kPanelColour = 0x1E9050;                            // its fill, 0xRRGGBB
constexpr int kPanelBodyLeftOfButton = 12;
constexpr wchar_t kPanelClickedText[] = L"The panel was clicked";  // the plug-in's message
constexpr wchar_t kPanelWentText[] = L"The panel is at frame 10";  // after it asked for frame 10
constexpr double kPanelGotoFrame = 10.0;                              // the frame it asks for
constexpr double kPanelUnitsPerSecond = 1e7;
constexpr wchar_t kPanelStoredFollow[] = L"10443";  // the keyframe strips follow the main timeline
constexpr wchar_t kPanelEditStep[] = L"Panel Change";                 // the step of the plug-in's edit bracket
constexpr wchar_t kPanelLevelDefaultText[] = L"The panel's level is 0.5";
constexpr wchar_t kPanelLevelSetText[] = L"The panel's level is 0.75";
constexpr wchar_t kPanelHelpText[] = L"The panel's own help";       // what its help action says
constexpr wchar_t kPanelNoHelpText[] = L"contains no help information";

struct PanelWindowSearch {
  DWORD process;
  HWND fx;     // the Video FX window (its title names the effect)
  HWND panel;  // the plug-in's window inside it
};

BOOL CALLBACK PanelChild(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<PanelWindowSearch*>(p);
  wchar_t text[200] = {}, cls[64] = {};
  GetWindowTextW(w, text, 200);
  GetClassNameW(w, cls, 64);
  if (std::wstring(text).rfind(kPanelFxLabel, 0) == 0 && IsWindowVisible(w)) s->fx = w;
  if (std::wstring(cls) == kPanelWindowClass) s->panel = w;
  return TRUE;
}

BOOL CALLBACK PanelTop(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<PanelWindowSearch*>(p);
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  if (process != s->process) return TRUE;
  PanelChild(w, p);
  EnumChildWindows(w, &PanelChild, p);
  return TRUE;
}

PanelWindowSearch FindPanelWindows(const RunningProgram& program) {
  PanelWindowSearch search{GetProcessId(program.Process()), nullptr, nullptr};
  EnumWindows(&PanelTop, reinterpret_cast<LPARAM>(&search));
  return search;
}

std::wstring PanelFxTitle(const RunningProgram& program) {
  wchar_t text[200] = {};
  if (HWND fx = FindPanelWindows(program).fx) GetWindowTextW(fx, text, 200);
  return text;
}

struct PanelPlugInPath {
  PanelPlugInPath() {
    const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
    folder = programFolder + L"..\\plumeengine\\OFX Window Plug-Ins";
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
  }
  ~PanelPlugInPath() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr); }
  std::wstring folder;
};

// The project closed without saving (its window goes with it), then the program ends cleanly.
void ClosePanelProjectUnsaved(RunningProgram& program) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_CLOSE, 0), 0);
  EXPECT_TRUE(program.WaitUntil([&] { return FindPanelWindows(program).fx == nullptr; })) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The ramp's event with the panel filter dropped on it, its FX button
// clicked: the Video FX window on the filter, showing the plug-in's window
// (`own`).
void OpenPanelWindow(RunningProgram& program, HWND* own) {
  ASSERT_TRUE(program.StartIdle(L"\"" + MediaFolder() + L"ramp.png\"")) << program.Failure();

  HWND strip = program.FindChild(kPanelStripClass);
  ASSERT_NE(strip, nullptr);
  RECT button{0, 0, 0, 0};  // the event's FX button
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button)) << "the ramp's event shows no FX button";
  const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  const POINT body{button.left - kPanelBodyLeftOfButton, centre.y};

  IDataObject* panel = EffectDrag(L"{Plume:net.tavro.test.panel}", L"Panel", kVideoFxKindEffect);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(program.DropData(strip, body, panel), S_OK) << program.Failure();
  panel->Release();

  SetForegroundWindow(program.Frame());
  program.Click(strip, centre);
  ASSERT_STEP(program.WaitUntil([&] { return PanelFxTitle(program) == kPanelFxTitle; }), program)
      << "the event's FX button opened no window on its panel filter; the title: "
      << testing::PrintToString(PanelFxTitle(program));

  // The page shows the plug-in's window.
  ASSERT_STEP(program.WaitUntil([&] {
    *own = FindPanelWindows(program).panel;
    return *own && IsWindowVisible(*own);
  }),
              program)
      << "the Video FX window shows no window of the plug-in";
}

TEST(PlugInWindowJourney, AnEffectsOwnWindowShowsInTheVideoFxWindowAndGoesWithTheEffect) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const PanelPlugInPath plugIns;
  ASSERT_TRUE(FileExists(plugIns.folder + L"\\panel.ofx"));
  const StoreSnapshot settings;  // the window layout the program keeps at its exit
  StoreNumber(kPanelStoredFollow, 1);
  RunningProgram program;
  HWND own = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenPanelWindow(program, &own));
  // At the size it prefers.
  RECT at{};
  GetWindowRect(own, &at);
  EXPECT_EQ(at.right - at.left, kPanelPreferredWidth);
  EXPECT_EQ(at.bottom - at.top, kPanelPreferredHeight);
  EXPECT_TRUE(IsChild(FindPanelWindows(program).fx, own)) << "the plug-in's window is not inside the Video FX window";
  if (OnADisplay()) {
    // What the user sees there: the plug-in's own colour (the window is
    // brought forward first, so that nothing covers it).
    SetForegroundWindow(GetAncestor(own, GA_ROOT));
    const int inset = 8;
    auto shown = [&] {
      RECT now{};
      GetWindowRect(own, &now);
      const std::vector<uint32_t> pixels =
          ScreenPixels(now.left + inset, now.top + inset, now.right - now.left - 2 * inset, now.bottom - now.top - 2 * inset);
      if (pixels.empty()) return false;
      for (uint32_t p : pixels)
        if ((p & 0xFFFFFF) != kPanelColour) return false;
      return true;
    };
    EXPECT_TRUE(program.WaitUntil(shown)) << "the screen does not show the plug-in's window";
  }

  // A click in the plug-in's window: the plug-in's message in a box.
  program.AllowBoxes(true);
  RECT inside{};
  GetClientRect(own, &inside);
  program.Click(own, POINT{inside.right / 2, inside.bottom / 2});
  HWND box = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program)
      << "a click in the plug-in's window showed no message";
  EXPECT_NE(program.BoxText(box).find(kPanelClickedText), std::wstring::npos) << testing::PrintToString(program.BoxText(box));
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);

  // A middle click: the plug-in goes to its frame 10 and says where it is.
  program.MiddleClick(own, POINT{inside.right / 2, inside.bottom / 2});
  ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program)
      << "a middle click in the plug-in's window showed no message";
  EXPECT_NE(program.BoxText(box).find(kPanelWentText), std::wstring::npos) << testing::PrintToString(program.BoxText(box));
  EXPECT_EQ(GetWindow(box, GW_OWNER), program.Frame()) << "the plug-in's box is not the main window's";
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);

  // The help button ("?"): the plug-in's own help, in its box (not the box
  // saying the plug-in has none).
  HWND help = FindControl(FindPanelWindows(program).fx, kVfxIdHelp);
  ASSERT_NE(help, nullptr) << "the Video FX window shows no help button";
  SetForegroundWindow(GetAncestor(help, GA_ROOT));
  RECT button{};
  GetClientRect(help, &button);
  program.Click(help, POINT{button.right / 2, button.bottom / 2});
  ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program)
      << "the help button showed nothing";
  const std::wstring said = program.BoxText(box);
  EXPECT_NE(said.find(kPanelHelpText), std::wstring::npos) << testing::PrintToString(said);
  EXPECT_EQ(said.find(kPanelNoHelpText), std::wstring::npos) << "the plug-in's own help was not asked for";
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  program.AllowBoxes(false);
  // The main cursor at the effect's frame 10 (the ramp's event starts the timeline).
  PreviewPictureHeader head{};
  int64_t frameTen = -1;
  EXPECT_TRUE(program.WaitUntil([&] {
    std::vector<uint32_t> shown, engine;
    if (!SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine) || !(head.frameRate > 0)) return false;
    frameTen = static_cast<int64_t>(kPanelGotoFrame * kPanelUnitsPerSecond / head.frameRate);
    return head.cursor >= frameTen - 1 && head.cursor <= frameTen + 1;
  })) << "the main cursor is at " << head.cursor << ", not at the effect's frame 10 (" << frameTen << "); "
      << program.Failure();

  // Undoing the drop frees the filter: its window goes with it.
  SetForegroundWindow(program.Frame());
  const size_t beforeUndo = program.Notices().size();
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] { return FindPanelWindows(program).panel == nullptr; }), program)
      << "the plug-in's window stayed after its filter was taken off the event";
  ASSERT_STEP(program.WaitForStatus(L"Idle", beforeUndo), program);
  EXPECT_NE(PanelFxTitle(program), kPanelFxTitle) << "the window still names the filter taken off";

  // The project closed (not saved): the window goes with it.
  ClosePanelProjectUnsaved(program);
}

// A change the plug-in's own window makes inside the parameter suite's edit
// bracket (a click with Shift sets the panel's level) is one undo step named
// for the effect; Edit > Undo puts the level back, as the plug-in then reads
// it (a click with Ctrl tells it).
std::wstring PanelTellLevel(RunningProgram& program) {
  HWND own = nullptr;
  if (!program.WaitUntil([&] {
        own = FindPanelWindows(program).panel;
        return own && IsWindowVisible(own);
      }))
    return L"(no window of the plug-in)";
  RECT inside{};
  GetClientRect(own, &inside);
  PostMessageW(own, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(inside.right / 2, inside.bottom / 2));
  HWND box = nullptr;
  if (!program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; })) return L"(no box)";
  const std::wstring text = program.BoxText(box);
  program.ClickBoxButton(box, IDOK);
  program.WaitUntil([&] { return program.OpenBox() == nullptr; });
  return text;
}

TEST(PlugInWindowJourney, AnEditTheEffectsOwnWindowBracketsIsOneUndoStep) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const PanelPlugInPath plugIns;
  const StoreSnapshot settings;
  RunningProgram program;
  HWND own = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenPanelWindow(program, &own));
  program.AllowBoxes(true);
  EXPECT_NE(PanelTellLevel(program).find(kPanelLevelDefaultText), std::wstring::npos) << "the level before the edit";

  RECT inside{};
  GetClientRect(own, &inside);
  PostMessageW(own, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(inside.right / 2, inside.bottom / 2));
  std::wstring step;
  EXPECT_TRUE(program.WaitUntil([&] { return (step = NewestUndoStep(program)) == kPanelEditStep; }))
      << "the newest undo step is " << testing::PrintToString(step) << "; " << program.Failure();
  EXPECT_NE(PanelTellLevel(program).find(kPanelLevelSetText), std::wstring::npos) << "the level the edit set";

  SetForegroundWindow(program.Frame());
  const size_t beforeUndo = program.Notices().size();
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  ASSERT_STEP(program.WaitForStatus(L"Idle", beforeUndo), program);
  const std::wstring after = PanelTellLevel(program);
  EXPECT_NE(after.find(kPanelLevelDefaultText), std::wstring::npos) << "after Edit > Undo: " << testing::PrintToString(after);
  EXPECT_NE(NewestUndoStep(program), kPanelEditStep) << "the edit's step is still the newest";
  program.AllowBoxes(false);

  ClosePanelProjectUnsaved(program);
}

}  // namespace
}  // namespace journey
