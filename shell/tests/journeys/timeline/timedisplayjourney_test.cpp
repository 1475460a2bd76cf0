// The time display as a user arranges it: dragged out of the box above the
// track list by its grip it follows the pointer, dropped on the dock area it
// docks there; the program closed and started again, it comes back docked in
// the same place. Closed, the box above the track list shows the time again.
// Its menu's Background Color... opens the program's colour picker: each
// colour typed into its fields shows in the display at once, Cancel takes it
// back, OK keeps it, and Default Background Color gives the skin's back.
// What's This (Shift+F1) and a click on the display's own window names the
// display's help topic in the status bar, as it does on the box.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/helpmode.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace time_display_journey {

constexpr wchar_t kTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kDockAreaClass[] = L"Tavro.Class.DockArea";
constexpr wchar_t kToolWindowClass[] = L"Tavro.Class.Doc";
constexpr wchar_t kTimeDisplayTitle[] = L"Time Display";
// The stored window set and the time display's own place.
constexpr wchar_t kStoredWindowSet[] = L"101";
constexpr wchar_t kStoredTimeDisplayPlace[] = L"3000";
// The track list's minimised state (the box with the grip is in the column)
// and the switch that reopens the last project at start-up.
constexpr wchar_t kTrackListMinimized[] = L"10531";
constexpr wchar_t kOpenLastProject[] = L"10004";

// The journey starts from the first run's arrangement, with no project
// reopened, and leaves that arrangement to the journeys after it.
struct FirstRunArrangement {
  FirstRunArrangement() {
    Forget();
    StoreNumber(kOpenLastProject, 0);
  }
  ~FirstRunArrangement() {
    Forget();
    DeleteStored(kOpenLastProject);
  }
  static void Forget() {
    DeleteStored(kStoredWindowSet);
    DeleteStored(kStoredTimeDisplayPlace);
    DeleteStored(kTrackListMinimized);
  }
};

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

struct Search {
  HWND found;
};

BOOL CALLBACK FindDockedTimeDisplay(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (ClassOf(window) == kToolWindowClass && WindowText(window) == kTimeDisplayTitle) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// The time display's window docked in the frame (a child of a dock area), or null.
HWND DockedTimeDisplay(const RunningProgram& program) {
  Search search{nullptr};
  EnumChildWindows(program.Frame(), &FindDockedTimeDisplay, reinterpret_cast<LPARAM>(&search));
  HWND window = search.found;
  return window && ClassOf(GetParent(window)) == kDockAreaClass ? window : nullptr;
}

// A window's rectangle in the frame's client coordinates.
RECT InFrame(const RunningProgram& program, HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, program.Frame(), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void StartAndSettle(RunningProgram& program) {
  ASSERT_TRUE(program.Start(L"")) << "cannot start " << Narrow(ProgramPath()) << ": " << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
}

TEST(TimeDisplayJourney, DockedFromTheTrackListItComesBackDockedAfterARestart) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  // From the default arrangement, with the display in the box above the track list.
  const FirstRunArrangement arrangement;
  RECT dockedAt{};
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartAndSettle(program));
    HWND strip = program.FindChild(kTrackViewClass);
    HWND area = program.FindChild(kDockAreaClass);
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(DockedTimeDisplay(program), nullptr);
    // Out by the grip and on to the dock area, a third across, near its top:
    // the window follows the pointer and docks where it is dropped.
    RECT areaRect{};
    GetWindowRect(area, &areaRect);
    POINT drop{areaRect.left + (areaRect.right - areaRect.left) / 3, areaRect.top + 40};
    ScreenToClient(strip, &drop);
    program.Drag(strip, POINT{8, 12}, drop);
    HWND docked = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (docked = DockedTimeDisplay(program)) != nullptr; }), program)
        << "the time display is " << (program.FindOwnWindow(kTimeDisplayTitle) ? "floating" : "not open");
    dockedAt = InFrame(program, docked);
    EXPECT_GT(dockedAt.right - dockedAt.left, 40);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  RunningProgram again;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(again));
  HWND docked = nullptr;
  RECT at{};
  ASSERT_STEP(again.WaitUntil([&] {
    docked = DockedTimeDisplay(again);
    if (docked) at = InFrame(again, docked);
    return docked && EqualRect(&at, &dockedAt);
  }),
              again)
      << "after the restart the time display is "
      << (docked ? "docked at " + std::to_string(at.left) + "," + std::to_string(at.top) + " " +
                       std::to_string(at.right - at.left) + "x" + std::to_string(at.bottom - at.top) + ", was " +
                       std::to_string(dockedAt.left) + "," + std::to_string(dockedAt.top) + " " +
                       std::to_string(dockedAt.right - dockedAt.left) + "x" +
                       std::to_string(dockedAt.bottom - dockedAt.top)
                 : std::string(again.FindOwnWindow(kTimeDisplayTitle) ? "floating" : "not open"));
  EXPECT_EQ(again.FindOwnWindow(kTimeDisplayTitle), nullptr) << "no floating time display beside it";
  // Closed, it goes back above the track list, and the next start has it there.
  PostMessageW(docked, WM_CLOSE, 0, 0);
  ASSERT_STEP(again.WaitUntil([&] { return DockedTimeDisplay(again) == nullptr; }), again);
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

constexpr wchar_t kBackgroundColorTitle[] = L"Time Display Background Color";
constexpr int kPickerRed = 1746, kPickerGreen = 1748, kPickerBlue = 1750;
constexpr COLORREF kMagenta = 0xFF00FF;  // as the frame's pixels read: 0x00RRGGBB

// How many pixels of the box above the track list are the colour.
int PixelsOf(RunningProgram& program, HWND strip, uint32_t colour) {
  RECT box{0, 0, 160, 36};
  MapWindowPoints(strip, program.Frame(), reinterpret_cast<POINT*>(&box), 2);
  int n = 0;
  for (uint32_t p : program.AskFramePart(box)) n += p == colour;
  return n;
}

// The box's most frequent colours, for a failure's message.
std::wstring Colours(RunningProgram& program, HWND strip) {
  RECT box{0, 0, 160, 36};
  MapWindowPoints(strip, program.Frame(), reinterpret_cast<POINT*>(&box), 2);
  std::map<uint32_t, int> counts;
  for (uint32_t p : program.AskFramePart(box)) ++counts[p];
  std::wstring text;
  for (const auto& [colour, n] : counts) {
    if (n < 40) continue;
    wchar_t one[32];
    swprintf(one, 32, L"%06X x%d ", colour, n);
    text += one;
  }
  return text;
}

// Background Color... from the box's menu (right-click, then its letter B),
// and the picker it opens.
HWND OpenBackgroundColor(RunningProgram& program, HWND strip) {
  program.AllowBoxes(true);
  program.RightClick(strip, POINT{60, 18});
  program.WaitUntil([] { return FindWindowW(L"#32768", nullptr) != nullptr; });
  program.PressKeysHere({'B'});
  HWND picker = nullptr;
  program.WaitUntil([&] { return (picker = program.FindOwnWindow(kBackgroundColorTitle)) != nullptr && IsWindowVisible(picker); });
  return picker;
}

// Magenta typed into the red, green and blue fields, each taken as it is left.
void TypeMagenta(RunningProgram& program, HWND picker) {
  const struct {
    int id;
    const wchar_t* value;
  } fields[] = {{kPickerRed, L"255"}, {kPickerGreen, L"0"}, {kPickerBlue, L"255"}};
  for (const auto& f : fields) {
    HWND field = GetDlgItem(picker, f.id);
    RECT r{};
    GetClientRect(field, &r);
    program.Click(field, POINT{r.right / 2, r.bottom / 2});
    program.WaitUntil([&] { return program.FocusWindow() == field; });
    TypeOverField(f.value);
    TapKeys({VK_TAB});
  }
}

TEST(TimeDisplayJourney, TheBackgroundColourPickerShowsEachColourAtOnceAndCancelTakesItBack) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const FirstRunArrangement arrangement;
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program));
  HWND strip = program.FindChild(kTrackViewClass);
  ASSERT_NE(strip, nullptr);
  ASSERT_EQ(PixelsOf(program, strip, kMagenta), 0);

  HWND picker = OpenBackgroundColor(program, strip);
  ASSERT_NE(picker, nullptr) << "Background Color... opened no picker; " << program.Failure();
  TypeMagenta(program, picker);
  EXPECT_TRUE(program.WaitUntil([&] { return PixelsOf(program, strip, kMagenta) > 20; }))
      << "the colour typed shows while the picker is open; the box holds " << Narrow(Colours(program, strip));
  program.ClickBoxButton(picker, IDCANCEL);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(picker); }));
  EXPECT_TRUE(program.WaitUntil([&] { return PixelsOf(program, strip, kMagenta) == 0; })) << "Cancel takes it back";

  picker = OpenBackgroundColor(program, strip);
  ASSERT_NE(picker, nullptr) << program.Failure();
  TypeMagenta(program, picker);
  EXPECT_TRUE(program.WaitUntil([&] { return PixelsOf(program, strip, kMagenta) > 20; }))
      << "shown again; the box holds " << Narrow(Colours(program, strip));
  program.ClickBoxButton(picker, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(picker); }));
  EXPECT_TRUE(program.WaitUntil([&] { return PixelsOf(program, strip, kMagenta) > 20; }))
      << "OK keeps it; the box holds " << Narrow(Colours(program, strip));
  // Default Background Color (its letter K) gives the skin's colour back,
  // which the journeys after this one meet.
  program.RightClick(strip, POINT{60, 18});
  program.WaitUntil([] { return FindWindowW(L"#32768", nullptr) != nullptr; });
  program.PressKeysHere({'K'});
  EXPECT_TRUE(program.WaitUntil([&] { return PixelsOf(program, strip, kMagenta) == 0; }));
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

constexpr wchar_t kToolClientClass[] = L"Tavro.Class.DocClient";

// What's This on the box above the track list and then on the window dragged
// out of it: both name the time display's topic, not the frame's nor none.
TEST(TimeDisplayJourney, WhatsThisOnTheDisplayNamesItsTopicDockedInTheBoxAndInItsWindow) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const FirstRunArrangement arrangement;
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program));
  HWND strip = program.FindChild(kTrackViewClass);
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(strip, nullptr);
  ASSERT_NE(bar, nullptr);
  SetForegroundWindow(program.Frame());
  const std::wstring displayTopic = L"Help topic 38500", barTopic = L"Help topic 1060";
  const auto whatsThisOn = [&](HWND window, POINT at, const std::wstring& topic) {
    program.PressKeys({VK_SHIFT, VK_F1});
    if (!program.WaitUntil([&] { return HelpModeCaptured(program); })) return std::string("What's This did not start");
    program.Click(window, at);
    if (!program.WaitUntil([&] { return WindowText(bar).rfind(topic, 0) == 0; }))
      return "the status bar shows \"" + Narrow(WindowText(bar)) + "\"";
    return std::string();
  };
  EXPECT_EQ(whatsThisOn(strip, POINT{60, 18}, displayTopic), "") << "on the box above the track list";
  // The status bar's own topic in between, so that the next one is seen to come.
  RECT barRect{};
  GetClientRect(bar, &barRect);
  ASSERT_EQ(whatsThisOn(bar, POINT{barRect.right / 2, barRect.bottom / 2}, barTopic), "") << "on the status bar";

  // Out by the grip into the middle of the event area: a window of its own.
  RECT client{};
  GetClientRect(strip, &client);
  program.Drag(strip, POINT{8, 12}, POINT{client.right / 2, client.bottom / 2});
  HWND tool = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (tool = program.FindOwnWindow(kTimeDisplayTitle)) != nullptr; }), program)
      << "the time display did not float";
  HWND display = FindWindowExW(tool, nullptr, kToolClientClass, nullptr);
  ASSERT_NE(display, nullptr);
  RECT shown{};
  GetClientRect(display, &shown);
  EXPECT_EQ(whatsThisOn(display, POINT{shown.right / 2, shown.bottom / 2}, displayTopic), "") << "on the display's window";
  EXPECT_FALSE(HelpModeCaptured(program)) << "the help mode ends with the click";
  PostMessageW(tool, WM_CLOSE, 0, 0);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(tool); }), program);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace time_display_journey
}  // namespace journey
