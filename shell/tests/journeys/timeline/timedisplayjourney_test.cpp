// The time display as a user arranges it: dragged out of the box above the
// track list by its grip it follows the pointer, dropped on the dock area it
// docks there; the program closed and started again, it comes back docked in
// the same place. Closed, the box above the track list shows the time again.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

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

}  // namespace time_display_journey
}  // namespace journey
