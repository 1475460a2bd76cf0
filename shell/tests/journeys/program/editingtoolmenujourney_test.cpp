// Menu items checked from the program's state, as a user sees them on a
// display. Edit > Editing Tool: at start the menu checks Normal; once
// Selection is chosen from the same menu, the check has moved from the first
// item to the third, and nothing else of the menu changed. View > Minimize
// All Tracks: checked once it has minimised the tracks, and again not once
// it has given them their heights back. View > Rebuild Audio Peaks: grayed
// while no media is in use, enabled once a sound is on the timeline.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/menustate.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/screenpixels.h"
#include "shell/tests/journeys/harness/topwindows.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kCheckColumn = 24;      // the menus' check marks lie left of this
constexpr int kEditingToolItems = 4;  // Normal, Envelope, Selection, Zoom
constexpr int kMenuEscapes = 4;       // enough to leave the bar's menus
constexpr DWORD kMenuOpensMs = 2000;
constexpr int kViewMenuItemsAtLeast = 20;  // items and separators of the View menu  // from Alt and a letter to the menu on screen

// The program's popup menus on screen, in the order the system lists them.
std::vector<HWND> ProgramMenus(const RunningProgram& program) {
  return ShownWindowsOfClass(GetProcessId(program.Process()), L"#32768");
}

int WindowHeight(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r.bottom - r.top;
}

// Alt and the menu's letter (again when the first was lost), then the
// submenu's letter when there is one: the menu last opened, the shorter of
// the two when a submenu came. Null when it did not come.
HWND OpenMenu(RunningProgram& program, WORD menuLetter, WORD submenuLetter = 0) {
  std::vector<HWND> menus;
  if (!program.WaitUntil([&] {
        program.PressKeys({VK_MENU, menuLetter});
        return program.WaitUntil([&] { return (menus = ProgramMenus(program)).size() == 1; }, kMenuOpensMs);
      }))
    return nullptr;
  if (!submenuLetter) return menus[0];
  program.PressKeysHere({submenuLetter});
  if (!program.WaitUntil([&] { return (menus = ProgramMenus(program)).size() == 2; })) return nullptr;
  return WindowHeight(menus[0]) < WindowHeight(menus[1]) ? menus[0] : menus[1];
}

void LeaveMenus(RunningProgram& program) {
  for (int i = 0; i < kMenuEscapes && PopupMenuUp(); ++i) program.PressKeysHere({VK_ESCAPE});
  program.WaitUntil([] { return !PopupMenuUp(); });
}

// The menu opened and read from the screen once it has held still; empty
// when it did not open. The menus are left open.
std::vector<uint32_t> MenuPicture(RunningProgram& program, SIZE* size, WORD menuLetter, WORD submenuLetter = 0) {
  HWND menu = OpenMenu(program, menuLetter, submenuLetter);
  if (!menu) return {};
  std::vector<uint32_t> last, now;
  program.WaitUntil([&] {
    RECT r{};
    GetWindowRect(menu, &r);
    *size = {r.right - r.left, r.bottom - r.top};
    now = ScreenPixels(r.left, r.top, size->cx, size->cy);
    const bool held = !now.empty() && now == last;
    last = now;
    return held;
  });
  return now;
}

// The menu's picture again once it differs from `before` (the menus are left).
std::vector<uint32_t> ChangedMenuPicture(RunningProgram& program, const std::vector<uint32_t>& before, SIZE* size,
                                         WORD menuLetter, WORD submenuLetter = 0) {
  std::vector<uint32_t> after;
  program.WaitUntil([&] {
    after = MenuPicture(program, size, menuLetter, submenuLetter);
    LeaveMenus(program);
    return !after.empty() && after != before;
  });
  return after == before ? std::vector<uint32_t>{} : after;
}

// Pixels that differ between two pictures of one size: right of the check
// mark column, and left of it by the height's quarter.
struct MenuChange {
  int outside = 0;
  int byQuarter[kEditingToolItems] = {};
};

MenuChange Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, SIZE size) {
  MenuChange change;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) {
      const size_t at = size_t(y) * size.cx + x;
      if (a[at] == b[at]) continue;
      if (x >= kCheckColumn) ++change.outside;
      else ++change.byQuarter[std::min(kEditingToolItems - 1, static_cast<int>(y * kEditingToolItems / size.cy))];
    }
  return change;
}

TEST(EditingToolMenuJourney, TheCheckFollowsTheToolChosenInTheMenu) {
  if (!OnADisplay()) GTEST_SKIP() << "the menu is read from the screen";
  RunningProgram program;
  ASSERT_STEP(program.Start(L"") && program.WaitForStatus(L"Init Complete") && program.WaitForStatus(L"Idle"), program);
  SIZE normalSize{}, selectionSize{};
  const std::vector<uint32_t> normal = MenuPicture(program, &normalSize, 'E', 'G');
  ASSERT_FALSE(normal.empty()) << "no Editing Tool menu; " << program.Failure();
  program.PressKeysHere({'S'});  // Selection, chosen in the menu
  ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program) << "choosing Selection left a menu up";
  const std::vector<uint32_t> selection = ChangedMenuPicture(program, normal, &selectionSize, 'E', 'G');
  ASSERT_FALSE(selection.empty()) << "the menu looks the same with the Selection tool; " << program.Failure();
  ASSERT_EQ(selectionSize.cx, normalSize.cx);
  ASSERT_EQ(selectionSize.cy, normalSize.cy);
  const MenuChange change = Compare(normal, selection, normalSize);
  EXPECT_GT(change.byQuarter[0], 0) << "Normal's check did not go";
  EXPECT_EQ(change.byQuarter[1], 0) << "Envelope's item changed";
  EXPECT_GT(change.byQuarter[2], 0) << "Selection got no check";
  EXPECT_EQ(change.byQuarter[3], 0) << "Zoom's item changed";
  EXPECT_EQ(change.outside, 0) << "the menu changed beyond its check marks";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(EditingToolMenuJourney, MinimizeAllTracksIsCheckedWhileTheTracksAreMinimised) {
  if (!OnADisplay()) GTEST_SKIP() << "the menu is read from the screen";
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  RunningProgram program;
  ASSERT_STEP(program.Start(L"\"" + MediaFolder() + L"ramp.png\"") && program.WaitForStatus(L"Idle"), program);
  SIZE size{}, minimisedSize{};
  const std::vector<uint32_t> shown = MenuPicture(program, &size, 'V');
  ASSERT_FALSE(shown.empty()) << "no View menu; " << program.Failure();
  program.PressKeysHere({'A'});  // Minimize All Tracks
  ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program) << "Minimize All Tracks left a menu up";
  const std::vector<uint32_t> minimised = ChangedMenuPicture(program, shown, &minimisedSize, 'V');
  ASSERT_FALSE(minimised.empty()) << "the View menu looks the same with the tracks minimised; " << program.Failure();
  ASSERT_EQ(minimisedSize.cx, size.cx);
  ASSERT_EQ(minimisedSize.cy, size.cy);
  EXPECT_EQ(Compare(shown, minimised, size).outside, 0) << "the menu changed beyond its check marks";
  // Chosen again: the tracks get their heights back and the check goes.
  ASSERT_FALSE(MenuPicture(program, &size, 'V').empty());
  program.PressKeysHere({'A'});
  ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program);
  const std::vector<uint32_t> restored = ChangedMenuPicture(program, minimised, &size, 'V');
  ASSERT_FALSE(restored.empty()) << "the check stayed with the tracks restored";
  EXPECT_EQ(restored, shown);
  // The tracks' heights are the project's: closing asks to save them.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The menus left, and the menu bar's own mode too, so that keys reach the
// frame's key map again.
void LeaveMenuMode(RunningProgram& program) {
  LeaveMenus(program);
  program.WaitUntil([&] {
    if (!InMenu(program)) return true;
    program.PressKeysHere({VK_ESCAPE});
    return false;
  });
}

// The rows of two pictures of one size that differ: first and last (-1, -1
// when none), and how light the first picture is there against the second.
struct ChangedRows {
  int first = -1, last = -1;
  int64_t lighter = 0;  // the first picture's brightness over the second's in those rows
};

int Brightness(uint32_t pixel) { return int(pixel & 0xFF) + int((pixel >> 8) & 0xFF) + int((pixel >> 16) & 0xFF); }

ChangedRows RowsThatChanged(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, SIZE size) {
  ChangedRows rows;
  for (int y = 0; y < size.cy; ++y) {
    bool changed = false;
    int64_t lighter = 0;
    for (int x = 0; x < size.cx; ++x) {
      const size_t at = size_t(y) * size.cx + x;
      changed = changed || a[at] != b[at];
      lighter += Brightness(a[at]) - Brightness(b[at]);
    }
    if (!changed) continue;
    if (rows.first < 0) rows.first = y;
    rows.last = y;
    rows.lighter += lighter;
  }
  return rows;
}

TEST(EditingToolMenuJourney, RebuildAudioPeaksWaitsForMediaInUse) {
  if (!OnADisplay()) GTEST_SKIP() << "the menu is read from the screen";
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L""), program);
  SIZE size{}, laterSize{};
  const std::vector<uint32_t> noTracks = MenuPicture(program, &size, 'V');
  ASSERT_FALSE(noTracks.empty()) << "no View menu; " << program.Failure();
  LeaveMenuMode(program);
  // A track first (Insert Audio Track, again while the menu shows none: a
  // busy program may not have taken the keys yet), so that Minimize All
  // Tracks is enabled before and after the sound comes.
  std::vector<uint32_t> noMedia;
  ASSERT_STEP(program.WaitUntil([&] {
                program.PressKeys({VK_CONTROL, 'Q'});
                noMedia = MenuPicture(program, &size, 'V');
                LeaveMenuMode(program);
                return !noMedia.empty() && noMedia != noTracks;
              }),
              program)
      << "the View menu looks the same with a track";
  ASSERT_STEP(program.HandOverAndWait(Quoted(MediaFolder() + L"tone.wav")), program);
  const std::vector<uint32_t> withMedia = ChangedMenuPicture(program, noMedia, &laterSize, 'V');
  ASSERT_FALSE(withMedia.empty()) << "the View menu looks the same with a sound in use; " << program.Failure();
  ASSERT_EQ(laterSize.cx, size.cx);
  ASSERT_EQ(laterSize.cy, size.cy);
  const ChangedRows rows = RowsThatChanged(noMedia, withMedia, size);
  // One item's text changed (the menu holds more than twenty items)...
  EXPECT_LT(rows.last - rows.first, size.cy / kViewMenuItemsAtLeast) << "more than one item changed";
  // ...from grayed to black.
  EXPECT_GT(rows.lighter, 0) << "the item was not grayed without media";
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
