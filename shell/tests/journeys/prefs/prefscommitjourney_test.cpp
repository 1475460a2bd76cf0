// What a commit of Options > Preferences does at once in the running program.
// The Video page: the dynamic RAM preview's maximum raised with the keys by
// more than 128 MB warns, at OK, with a box naming the new size; a raise of
// 100 MB does not; both are stored. The General page: the switch that shows
// the Trimmer's history with the file name first, then the folder, toggled
// with the keys changes the text of the history entry of a file
// dropped on the Trimmer, in the Trimmer's own list, without the file being
// opened again. The Video page's background, device aspect switch and
// project-size display of the Video Preview window: White chosen, the aspect
// switch cleared and the project size checked, OK: the window's background
// turns white at once, and all three are kept for the next run. The external
// capture program: its switch ungreys the path, Browse takes a program from
// the open dialog, and both are kept for the next run. The Display page's
// layout switches: the timeline at the bottom cleared, the docked windows'
// tabs at the top and the docking area's hiding checked, OK: the timeline
// moves above the docking area and the tabs above their windows at once, and
// after a restart the layout is the same, a click in the timeline hides
// the docking area and the mouse touching the status bar brings it back.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

// The Video page's RAM preview edit and the General page's check list.
constexpr int kRamPreviewEdit = 1537, kGeneralChecks = 1082;
constexpr wchar_t kRamPreviewStored[] = L"10968", kAutocalculateStored[] = L"11234";
constexpr wchar_t kNameFirstStored[] = L"10413";
constexpr int kWarnedRaiseMB = 200, kQuietRaiseMB = 100;
constexpr WPARAM kPrefsCommitJourneyViewTrimmer = 32220;  // View > Trimmer
constexpr wchar_t kPrefsCommitJourneyTrimmerPaneClass[] = L"Tavro.Class.Trimmer";
constexpr int kTrimmerHistory = 1210;
constexpr wchar_t kStill[] = L"render_still.png";
constexpr int kSimulateAspect = 1399, kPreviewBackground = 1737, kProjectSize = 1414;
constexpr wchar_t kPreviewOutputClass[] = L"Tavro.Class.VideoPreview.Output";
constexpr wchar_t kBackgroundStored[] = L"3913", kAspectStored[] = L"3914", kSizeModeStored[] = L"3917";
constexpr uint32_t kPrefsCommitJourneyWhite = 0xFFFFFF;
constexpr int kEdgeColumns = 3;

std::string PrefsCommitJourneyNarrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Types the number into the edit: a click into it, its text deleted, the digits, Tab.
void TypeNumber(RunningProgram& program, HWND edit, int number) {
  RECT r{};
  GetClientRect(edit, &r);
  program.Click(edit, {r.right / 2, r.bottom / 2});
  std::vector<WORD> keys{VK_END};
  keys.insert(keys.end(), 8, VK_BACK);
  for (wchar_t digit : std::to_wstring(number)) keys.push_back(static_cast<WORD>(digit));
  keys.push_back(VK_TAB);
  TapKeys(keys);
}

// A box of the program's other than the sheet (a dialog window of its
// process, shown), or null.
HWND BoxOverSheet(RunningProgram& program, HWND sheet) {
  struct Search {
    DWORD process;
    HWND sheet, box;
  } search{GetProcessId(program.Process()), sheet, nullptr};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (owner == s->process && window != s->sheet && IsWindowVisible(window) && lstrcmpW(name, L"#32770") == 0) {
          s->box = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.box;
}

// One session: the Video page's RAM preview raised by `raise` MB, OK, and
// the box the commit shows answered (its text, empty when none showed).
std::wstring RaiseRamPreview(int raise, int* stored) {
  RunningProgram program;
  HWND sheet = nullptr;
  HWND page = StartOnPage(program, L"", kRamPreviewEdit, &sheet);
  EXPECT_NE(page, nullptr) << "no Video page; " << program.Failure();
  if (!page) return L"";
  HWND edit = GetDlgItem(page, kRamPreviewEdit);
  const int before = _wtoi(WindowText(edit).c_str());
  *stored = before + raise;
  TypeNumber(program, edit, *stored);
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(edit) == std::to_wstring(*stored); }))
      << PrefsCommitJourneyNarrow(WindowText(edit)) << "; " << program.Failure();
  ClickButton(program, sheet, IDOK);
  std::wstring shown;
  HWND box = nullptr;
  EXPECT_TRUE(program.WaitUntil([&] { return !IsWindow(sheet) || (box = BoxOverSheet(program, sheet)) != nullptr; }))
      << program.Failure();
  if (box) {
    shown = program.BoxText(box);
    program.ClickBoxButton(box, IDOK);
    EXPECT_TRUE(program.WaitUntil([&] { return !IsWindow(sheet); })) << program.Failure();
  }
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  return shown;
}

TEST(PrefsCommitJourney, ARamPreviewRaisedByMoreThan128MbIsWarnedOfAndKept) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  DeleteStored(kRamPreviewStored);
  DeleteStored(kAutocalculateStored);
  int stored = 0;
  const std::wstring warned = RaiseRamPreview(kWarnedRaiseMB, &stored);
  EXPECT_NE(warned.find(std::to_wstring(stored) + L" MB"), std::wstring::npos)
      << "the box names the new size: \"" << PrefsCommitJourneyNarrow(warned) << "\"";
  EXPECT_EQ(StoredNumber(kRamPreviewStored), stored);
  const std::wstring quiet = RaiseRamPreview(kQuietRaiseMB, &stored);
  EXPECT_TRUE(quiet.empty()) << "a raise of " << kQuietRaiseMB << " MB showed \"" << PrefsCommitJourneyNarrow(quiet) << "\"";
  EXPECT_EQ(StoredNumber(kRamPreviewStored), stored);
  DeleteStored(kRamPreviewStored);
  DeleteStored(kAutocalculateStored);
}

// The Trimmer pane, shown with View > Trimmer when the program did not show it.
HWND PrefsCommitJourneyShowTrimmer(RunningProgram& program) {
  HWND pane = program.FindChild(kPrefsCommitJourneyTrimmerPaneClass);
  if (!pane || !IsWindowVisible(pane)) {
    PostMessageW(program.Frame(), WM_COMMAND, kPrefsCommitJourneyViewTrimmer, 0);
    program.WaitUntil([&] { return (pane = program.FindChild(kPrefsCommitJourneyTrimmerPaneClass)) != nullptr && IsWindowVisible(pane); });
  }
  return pane;
}

// The history entry of the still, or empty.
std::wstring StillEntry(HWND history) {
  for (const std::wstring& item : ComboItems(history))
    if (item.find(kStill) != std::wstring::npos) return item;
  return L"";
}

TEST(PrefsCommitJourney, TheTrimmerHistoryShowsFileNamesFirstOnceTheGeneralSwitchIsCommitted) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  DeleteStored(kNameFirstStored);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  HWND pane = PrefsCommitJourneyShowTrimmer(program);
  ASSERT_NE(pane, nullptr) << program.Failure();
  HWND history = FindControl(pane, kTrimmerHistory);
  ASSERT_NE(history, nullptr) << "the Trimmer has no history list";
  // The still dragged from the shell onto the Trimmer opens there and joins its history.
  RECT area{};
  GetClientRect(pane, &area);
  ASSERT_EQ(program.DropFiles(pane, {area.right / 2, area.bottom / 2}, {MediaFolder() + kStill}), S_OK);
  std::wstring before;
  ASSERT_STEP(program.WaitUntil([&] { return !(before = StillEntry(history)).empty(); }), program)
      << "the opened still is not in the Trimmer's history: " << ComboItems(history).size() << " entries";
  // The entry names the file with its folder: the folder first.
  EXPECT_NE(before.rfind(kStill), 0u) << PrefsCommitJourneyNarrow(before);

  HWND sheet = OpenPreferences(program);
  ASSERT_NE(sheet, nullptr) << "no Preferences sheet; " << program.Failure();
  HWND page = GoToPage(program, sheet, kGeneralChecks);
  ASSERT_NE(page, nullptr) << program.Failure();
  HWND checks = GetDlgItem(page, kGeneralChecks);
  const int rows = static_cast<int>(SendMessageW(checks, LVM_GETITEMCOUNT, 0, 0));
  ASSERT_GT(rows, 0);
  const int row = rows - 2;  // the trimmer history's switch, above the trimmer's regions switch
  auto checked = [&] {
    return ((SendMessageW(checks, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK) >> 12) - 1) != 0;
  };
  ASSERT_FALSE(checked());
  // The first row's label clicked (not its check box), End to the last row, Up, Space.
  program.Click(checks, {60, 8});
  TapKeys({VK_END, VK_UP, VK_SPACE});
  ASSERT_STEP(program.WaitUntil(checked), program) << "the switch was not checked";
  ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
  std::wstring after;
  ASSERT_STEP(program.WaitUntil([&] {
    after = StillEntry(history);
    return after.rfind(kStill, 0) == 0;
  }),
              program)
      << "the entry reads \"" << PrefsCommitJourneyNarrow(after) << "\"";
  EXPECT_NE(after.find(L"["), std::wstring::npos) << "the folder follows in brackets: " << PrefsCommitJourneyNarrow(after);
  EXPECT_EQ(StoredNumber(kNameFirstStored), 1);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteStored(kNameFirstStored);
}

// The white pixels of the Video Preview's output window along its left edge, as the frame shows them.
int WhiteAlongTheLeftEdge(RunningProgram& program, HWND output) {
  RECT part{};
  GetClientRect(output, &part);
  part.right = kEdgeColumns;
  MapWindowPoints(output, program.Frame(), reinterpret_cast<POINT*>(&part), 2);
  int white = 0;
  for (uint32_t pixel : program.AskFramePart(part)) white += (pixel & 0xFFFFFF) == kPrefsCommitJourneyWhite ? 1 : 0;
  return white;
}

TEST(PrefsCommitJourney, TheVideoPagesBackgroundAspectAndSizeReachThePreviewWindowAtOnceAndAreKept) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  DeleteStored(kBackgroundStored);
  DeleteStored(kAspectStored);
  DeleteStored(kSizeModeStored);
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kPreviewBackground, &sheet);
    ASSERT_NE(page, nullptr) << "no Video page; " << program.Failure();
    HWND output = program.FindChild(kPreviewOutputClass);
    ASSERT_NE(output, nullptr) << "no Video Preview";
    EXPECT_EQ(WhiteAlongTheLeftEdge(program, output), 0) << "the default background is not white";
    EXPECT_EQ(SendDlgItemMessageW(page, kSimulateAspect, BM_GETCHECK, 0, 0), BST_CHECKED) << "on by default";
    EXPECT_EQ(SendDlgItemMessageW(page, kProjectSize, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "fitted by default";
    std::string seen;
    ASSERT_TRUE(ChooseItem(page, kPreviewBackground, L"White", &seen)) << seen;
    ClickButton(program, page, kSimulateAspect);
    ASSERT_STEP(program.WaitUntil([&] { return SendDlgItemMessageW(page, kSimulateAspect, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }),
                program);
    ClickButton(program, page, kProjectSize);
    ASSERT_STEP(program.WaitUntil([&] { return SendDlgItemMessageW(page, kProjectSize, BM_GETCHECK, 0, 0) == BST_CHECKED; }),
                program);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    int white = 0;
    ASSERT_STEP(program.WaitUntil([&] { return (white = WhiteAlongTheLeftEdge(program, output)) > 0; }), program)
        << "the preview's background did not turn white";
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kBackgroundStored), 1) << "white";
  EXPECT_EQ(StoredNumber(kAspectStored), 0);
  EXPECT_EQ(StoredNumber(kSizeModeStored), 0) << "at the project's size";
  {
    RunningProgram again;
    HWND sheet = nullptr;
    HWND page = StartOnPage(again, L"", kPreviewBackground, &sheet);
    ASSERT_NE(page, nullptr) << again.Failure();
    EXPECT_EQ(ComboItem(GetDlgItem(page, kPreviewBackground),
                        static_cast<int>(SendDlgItemMessageW(page, kPreviewBackground, CB_GETCURSEL, 0, 0))),
              L"White");
    EXPECT_EQ(SendDlgItemMessageW(page, kSimulateAspect, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendDlgItemMessageW(page, kProjectSize, BM_GETCHECK, 0, 0), BST_CHECKED);
    ASSERT_STEP(CloseSheet(again, sheet, IDCANCEL), again);
    again.AllowBoxes(false);
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
  DeleteStored(kBackgroundStored);
  DeleteStored(kAspectStored);
  DeleteStored(kSizeModeStored);
}

constexpr int kCaptureSwitch = 44640, kCapturePath = 1733, kCaptureBrowse = 1734;
constexpr wchar_t kCaptureSwitchStored[] = L"10826", kCaptureAppStored[] = L"11358";

std::wstring TextOf(HWND page, int id) {
  wchar_t text[MAX_PATH] = {};
  GetDlgItemTextW(page, id, text, MAX_PATH);
  return text;
}

TEST(PrefsCommitJourney, TheCaptureProgramBrowsedForOnTheVideoPageIsKeptWithItsSwitch) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  DeleteStored(kCaptureSwitchStored);
  DeleteStored(kCaptureAppStored);
  const std::wstring program = WorkFolder(L"capture program") + L"mycapture.exe";
  HANDLE file = CreateFileW(program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  {
    RunningProgram tavro;
    HWND sheet = nullptr;
    HWND page = StartOnPage(tavro, L"", kCaptureSwitch, &sheet);
    ASSERT_NE(page, nullptr) << "no Video page; " << tavro.Failure();
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kCaptureBrowse))) << "greyed while the switch is off";
    ClickButton(tavro, page, kCaptureSwitch);
    ASSERT_STEP(tavro.WaitUntil([&] { return IsWindowEnabled(GetDlgItem(page, kCaptureBrowse)) != FALSE; }), tavro);
    ClickButton(tavro, page, kCaptureBrowse);
    HWND open = nullptr;
    ASSERT_STEP(tavro.WaitUntil([&] {
                  HWND other = DialogBesides(tavro, sheet);
                  return other && FileNameBox(other) && (open = other) != nullptr;
                }),
                tavro)
        << "no open dialog";
    ASSERT_TRUE(ChooseInOpenDialog(tavro, open, program));
    ASSERT_STEP(tavro.WaitUntil([&] { return lstrcmpiW(TextOf(page, kCapturePath).c_str(), program.c_str()) == 0; }),
                tavro)
        << "the path shows \"" << PrefsCommitJourneyNarrow(TextOf(page, kCapturePath)) << "\"";
    ASSERT_STEP(CloseSheet(tavro, sheet, IDOK), tavro);
    tavro.AllowBoxes(false);
    EXPECT_EQ(tavro.Close(), 0u) << tavro.Failure();
  }
  EXPECT_EQ(StoredNumber(kCaptureSwitchStored), 1);
  EXPECT_EQ(lstrcmpiW(StoredText(kCaptureAppStored).c_str(), program.c_str()), 0) << PrefsCommitJourneyNarrow(StoredText(kCaptureAppStored));
  {
    RunningProgram again;
    HWND sheet = nullptr;
    HWND page = StartOnPage(again, L"", kCaptureSwitch, &sheet);
    ASSERT_NE(page, nullptr) << again.Failure();
    EXPECT_EQ(SendDlgItemMessageW(page, kCaptureSwitch, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(lstrcmpiW(TextOf(page, kCapturePath).c_str(), program.c_str()), 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, kCaptureBrowse)));
    ASSERT_STEP(CloseSheet(again, sheet, IDCANCEL), again);
    again.AllowBoxes(false);
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
  DeleteStored(kCaptureSwitchStored);
  DeleteStored(kCaptureAppStored);
}

// The Display page's layout switches and what they move.
constexpr int kDockAutoHide = 1988, kTimelineAtBottom = 1986, kTabsAbove = 1987;
constexpr wchar_t kLayoutTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kLayoutToolWindowClass[] = L"Tavro.Class.Doc";
constexpr wchar_t kLayoutTabStripClass[] = L"Tavro.Class.DockTabs";
constexpr wchar_t kLayoutStatusBarClass[] = L"QzStatusBar";
constexpr wchar_t kWindowSetStored[] = L"101", kDockAutoHideStored[] = L"10618";

// The screen rectangles of the frame's visible windows of a class.
std::vector<RECT> VisibleRects(HWND frame, const wchar_t* className) {
  struct Search {
    const wchar_t* className;
    std::vector<RECT> rects;
  } search{className, {}};
  EnumChildWindows(
      frame,
      [](HWND window, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        RECT r{};
        if (lstrcmpW(name, s->className) == 0 && IsWindowVisible(window) && GetWindowRect(window, &r) && r.bottom > r.top)
          s->rects.push_back(r);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.rects;
}

// Where the timeline and the docking area lie and where the docked windows'
// tabs are, as the user sees them.
struct FrameArrangement {
  RECT timeline{};
  bool timelineAboveDocks = false;  // every docked window lies below the timeline
  bool timelineBelowDocks = false;  // every docked window lies above it
  bool tabsAbove = false;           // a tab strip ends where a docked window of its column begins
  bool tabsBelow = false;
  size_t docks = 0;
};

FrameArrangement Arrangement(RunningProgram& program) {
  FrameArrangement a;
  HWND view = program.FindChild(kLayoutTrackViewClass);
  if (!view) return a;
  GetWindowRect(view, &a.timeline);
  const std::vector<RECT> docks = VisibleRects(program.Frame(), kLayoutToolWindowClass);
  a.docks = docks.size();
  a.timelineAboveDocks = a.timelineBelowDocks = !docks.empty();
  for (const RECT& d : docks) {
    a.timelineAboveDocks = a.timelineAboveDocks && d.top >= a.timeline.bottom;
    a.timelineBelowDocks = a.timelineBelowDocks && d.bottom <= a.timeline.top;
  }
  for (const RECT& t : VisibleRects(program.Frame(), kLayoutTabStripClass)) {
    for (const RECT& d : docks) {
      if (t.right <= d.left || t.left >= d.right) continue;
      a.tabsAbove = a.tabsAbove || t.bottom <= d.top + 1;
      a.tabsBelow = a.tabsBelow || t.top >= d.bottom - 1;
    }
  }
  return a;
}

// The states of the layout switches' boxes: auto-hide, timeline at the bottom, tabs above.
std::vector<LRESULT> LayoutBoxes(HWND page) {
  std::vector<LRESULT> states;
  for (int box : {kDockAutoHide, kTimelineAtBottom, kTabsAbove}) states.push_back(SendDlgItemMessageW(page, box, BM_GETCHECK, 0, 0));
  return states;
}

std::string Describe(const FrameArrangement& a) {
  char text[160];
  std::snprintf(text, sizeof(text), "timeline %ld..%ld, %zu docked windows, above %d below %d, tabs above %d below %d",
                a.timeline.top, a.timeline.bottom, a.docks, a.timelineAboveDocks, a.timelineBelowDocks, a.tabsAbove,
                a.tabsBelow);
  return text;
}

TEST(PrefsCommitJourney, TheDisplayPagesLayoutSwitchesMoveTheTimelineAndTabsAtOnceAndAreKept) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  DeleteStored(kWindowSetStored);
  DeleteStored(kDockAutoHideStored);
  {
    RunningProgram tavro;
    HWND sheet = nullptr;
    HWND page = StartOnPage(tavro, L"", kTimelineAtBottom, &sheet);
    ASSERT_NE(page, nullptr) << "no Display page; " << tavro.Failure();
    const FrameArrangement before = Arrangement(tavro);
    ASSERT_TRUE(before.timelineBelowDocks && before.tabsBelow) << Describe(before);
    EXPECT_EQ(LayoutBoxes(page), (std::vector<LRESULT>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED}));
    for (int box : {kTimelineAtBottom, kTabsAbove, kDockAutoHide}) {
      const LRESULT was = SendDlgItemMessageW(page, box, BM_GETCHECK, 0, 0);
      ClickButton(tavro, page, box);
      ASSERT_STEP(tavro.WaitUntil([&] { return SendDlgItemMessageW(page, box, BM_GETCHECK, 0, 0) != was; }), tavro) << box;
    }
    EXPECT_TRUE(Arrangement(tavro).timelineBelowDocks) << "moved before OK";
    ASSERT_STEP(CloseSheet(tavro, sheet, IDOK), tavro);
    FrameArrangement after;
    EXPECT_TRUE(tavro.WaitUntil([&] {
      after = Arrangement(tavro);
      return after.timelineAboveDocks && after.tabsAbove && !after.tabsBelow;
    })) << Describe(after);
    std::printf("[ NOTE     ] before: %s\n[ NOTE     ] after OK: %s\n", Describe(before).c_str(), Describe(after).c_str());
    tavro.AllowBoxes(false);
    EXPECT_EQ(tavro.Close(), 0u) << tavro.Failure();
  }
  EXPECT_EQ(StoredNumber(kDockAutoHideStored), 1);
  {
    RunningProgram again;
    ASSERT_STEP(again.Start(L""), again);
    FrameArrangement kept;
    ASSERT_TRUE(again.WaitUntil([&] {
      kept = Arrangement(again);
      return kept.timelineAboveDocks && kept.tabsAbove;
    })) << "after the restart: " << Describe(kept);
    // The docking area hides itself once the timeline is worked in: the timeline grows.
    HWND view = again.FindChild(kLayoutTrackViewClass);
    RECT inside{};
    GetClientRect(view, &inside);
    again.Click(view, {inside.right * 3 / 4, inside.bottom / 2});
    FrameArrangement hidden;
    EXPECT_TRUE(again.WaitUntil([&] {
      hidden = Arrangement(again);
      return hidden.timeline.bottom - hidden.timeline.top > kept.timeline.bottom - kept.timeline.top;
    })) << "before " << Describe(kept) << "; after the click " << Describe(hidden);
    std::printf("[ NOTE     ] restarted: %s\n[ NOTE     ] clicked: %s\n", Describe(kept).c_str(), Describe(hidden).c_str());
    // The mouse touching the status bar, just under the minimised area,
    // brings the area back: the timeline is as tall as before the click.
    HWND statusBar = again.FindChild(kLayoutStatusBarClass);
    ASSERT_NE(statusBar, nullptr);
    RECT bar{};
    GetClientRect(statusBar, &bar);
    again.MoveMouse(statusBar, {bar.right / 2, bar.bottom / 2});
    FrameArrangement touched;
    EXPECT_TRUE(again.WaitUntil([&] {
      touched = Arrangement(again);
      return touched.timeline.bottom - touched.timeline.top == kept.timeline.bottom - kept.timeline.top;
    })) << "before " << Describe(kept) << "; after the touch " << Describe(touched);
    HWND sheet = nullptr;
    HWND page = nullptr;
    ASSERT_NE(sheet = OpenPreferences(again), nullptr) << again.Failure();
    ASSERT_NE(page = GoToPage(again, sheet, kTimelineAtBottom), nullptr) << again.Failure();
    EXPECT_EQ(LayoutBoxes(page), (std::vector<LRESULT>{BST_CHECKED, BST_UNCHECKED, BST_CHECKED}));
    ASSERT_STEP(CloseSheet(again, sheet, IDCANCEL), again);
    again.AllowBoxes(false);
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
  DeleteStored(kWindowSetStored);
  DeleteStored(kDockAutoHideStored);
}

}  // namespace
}  // namespace journey
