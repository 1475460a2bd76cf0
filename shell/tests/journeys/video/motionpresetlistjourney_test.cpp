// The motion windows' preset boxes as a user meets them (the Event Pan/Crop
// window's and the Track Motion window's): with more presets saved than its
// list can show at once, a click on its arrow drops the list to eight times
// the box's closed height (the rest scrolls), Esc closes it to the closed
// height, and the next click drops it the same again.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/topwindows.h"

namespace journey {
namespace motion_preset_list_journey {
namespace {

constexpr wchar_t kPresetListClip[] = L"blend_below.dv";
constexpr int kPresetListSaved = 12;       // more rows than eight box heights hold
constexpr int kPresetListDroppedHeights = 8;
constexpr int kPresetListBorderSlack = 4;  // the list's border and the box's edge
constexpr int kPresetListArrowInset = 6;   // from the box's right edge: its arrow
constexpr int kPresetListClickStep = 3;

struct PresetListCase {
  const char* name;
  UINT command;            // the Tools > Video item that opens the window
  const wchar_t* windowClass;
  int comboId;
  int saveId;
};
const PresetListCase kPresetListCases[] = {
    {"EventPanCrop", CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP, L"Tavro.Class.EventPanCrop.Main", 1000, 1200},
    {"TrackMotion", CMD_TOOLS_VIDEO_TRACK_MOTION, L"Tavro.Class.TrackMotion", 1004, 1255},
};

// The program's dropped list, a pop-up of its own on the screen.
HWND DroppedList(RunningProgram& program) {
  const DWORD process = GetProcessId(program.Process());
  return FindShownTopWindow([&](HWND window, DWORD of) {
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    return of == process && lstrcmpiW(name, L"ComboLBox") == 0;
  });
}

int Height(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r.bottom - r.top;
}

// The text typed over the box's own, then Save clicked.
void SavePresetNamed(RunningProgram& program, HWND combo, HWND save, int number) {
  RECT box{};
  GetClientRect(combo, &box);
  program.Click(combo, POINT{box.left + 6, box.bottom / 2});
  program.PressKeysHere({VK_END});
  program.PressKeysHere({VK_SHIFT, VK_HOME});
  program.PressKeysHere({'P'});
  for (wchar_t digit : std::to_wstring(number)) program.PressKeysHere({static_cast<WORD>(digit)});
  RECT button{};
  GetClientRect(save, &button);
  program.Click(save, POINT{button.right / 2, button.bottom / 2});
}

class MotionPresetListJourney : public ::testing::TestWithParam<PresetListCase> {};

}  // namespace

TEST_P(MotionPresetListJourney, TheDroppedListIsEightTimesTheClosedBoxAtEachDrop) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const PresetListCase& c = GetParam();
  // The saved presets go with the store's other values at the end (the
  // pan/crop window keeps them under a key of their own).
  const StoreSnapshot snapshot;
  const KeyTreeSnapshot presetNames(L"Preset Names");
  const std::wstring work = WorkFolder(L"motion preset list");
  const std::wstring project = work + L"presets.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOfMediaCopy(kPresetListClip, work + L"clip.dv", project));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_SELECT_ALL, 0), 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(c.command, 0), 0);
  HWND window = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (window = FindShownProgramWindow(program, c.windowClass)) != nullptr; }))
      << "the Tools > Video item opened no window; " << program.Failure();
  HWND combo = GetDlgItem(window, c.comboId);
  HWND save = GetDlgItem(window, c.saveId);
  ASSERT_TRUE(combo && save);
  ASSERT_TRUE(program.WaitUntil([&] { return IsWindowEnabled(save) && SendMessageW(combo, CB_GETCOUNT, 0, 0) > 0; }))
      << "the window shows no presets: " << program.Failure();
  const int builtIns = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 1; i <= kPresetListSaved; ++i) {
    SavePresetNamed(program, combo, save, i);
    ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(combo, CB_GETCOUNT, 0, 0) == builtIns + i; }))
        << "preset " << i << " was not saved: " << program.Failure();
  }
  const int closed = Height(combo);
  ASSERT_GT(closed, 0);
  RECT box{};
  GetClientRect(combo, &box);
  for (int drop = 1; drop <= 2; ++drop) {
    // Each drop's click a few pixels from the last: two clicks on one spot
    // would make a double click.
    program.Click(combo, POINT{box.right - kPresetListArrowInset - kPresetListClickStep * drop, box.bottom / 2});
    HWND list = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (list = DroppedList(program)) != nullptr; }))
        << "drop " << drop << ": the arrow dropped no list; " << program.Failure();
    RECT top{}, shown{};
    GetWindowRect(combo, &top);
    GetWindowRect(list, &shown);
    // The box and its list together span eight closed heights (the rows
    // would take more).
    EXPECT_NEAR(shown.bottom - top.top, kPresetListDroppedHeights * closed, kPresetListBorderSlack)
        << "drop " << drop << ": closed " << closed << ", list " << shown.top << " to " << shown.bottom;
    program.PressKeysHere({VK_ESCAPE});
    ASSERT_TRUE(program.WaitUntil([&] { return DroppedList(program) == nullptr; }))
        << "drop " << drop << ": Esc left the list up; " << program.Failure();
    EXPECT_EQ(Height(combo), closed) << "drop " << drop;
  }
  // The saved presets are not kept for the project: nothing asks.
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(project.c_str());
}

INSTANTIATE_TEST_SUITE_P(Windows, MotionPresetListJourney, ::testing::ValuesIn(kPresetListCases),
                         [](const ::testing::TestParamInfo<PresetListCase>& info) { return info.param.name; });

}  // namespace motion_preset_list_journey
}  // namespace journey
