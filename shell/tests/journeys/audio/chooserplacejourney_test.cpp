// The Plug-In Chooser opened on a screen smaller than the one it was last
// sized on: the size it kept (in the plug-in tree's settings) is wider and
// taller than the screen, as after moving to a smaller monitor. The user
// selects the tone's track (Alt+0, Tab, Home) and asks for its chain
// (Tools > Audio > Track FX); the chooser that opens lies wholly on the
// screen's work area, and once the user cancels it the size kept for the
// next time is the one it was shown at.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "effectsui/plugintree/pluginexplorer.h"
#include "effectsui/plugintree/plugintreenode.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

// Where the program keeps the chooser's size: the plug-in tree's settings key.
constexpr wchar_t kPlugInSettingsKey[] = L"Software\\Tavro Raz\\10.0\\Application\\Plug-In Manager.1";
constexpr int32_t kLargerScreenWidth = 20000, kLargerScreenHeight = 15000;

std::wstring SizeValueName() { return std::to_wstring(int(kPlugInMetricChooserSize)); }

bool ReadKeptSize(int32_t size[2]) {
  DWORD bytes = 2 * sizeof(int32_t);
  return RegGetValueW(HKEY_CURRENT_USER, kPlugInSettingsKey, SizeValueName().c_str(), RRF_RT_REG_BINARY, nullptr,
                      size, &bytes) == ERROR_SUCCESS &&
         bytes == 2 * sizeof(int32_t);
}

void KeepSize(const int32_t size[2]) {
  RegSetKeyValueW(HKEY_CURRENT_USER, kPlugInSettingsKey, SizeValueName().c_str(), REG_BINARY, size,
                  2 * sizeof(int32_t));
}

TEST(ChooserPlaceJourney, AChooserSizedOnALargerScreenOpensWhollyOnThisOne) {
  const std::wstring work = WorkFolder(L"chooser place");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  int32_t before[2] = {};
  const bool hadSize = ReadKeptSize(before);
  const int32_t larger[2] = {kLargerScreenWidth, kLargerScreenHeight};
  KeepSize(larger);
  RECT shown{}, area{};
  int32_t kept[2] = {};
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(L"\"" + made + L"\"")) << program.Failure();
    HWND chooser = AskFirstTrackFx(program, [&] { return FindPlugInChooser(program); });
    ASSERT_NE(chooser, nullptr) << "Tools > Audio > Track FX opened no chooser" << program.Failure();
    GetWindowRect(chooser, &shown);
    MONITORINFO monitor{sizeof monitor};
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(chooser, MONITOR_DEFAULTTONEAREST), &monitor));
    area = monitor.rcWork;
    HWND inner = GetDlgItem(chooser, kExpIdInner);
    ASSERT_NE(inner, nullptr);
    program.ClickBoxButton(inner, kExpIdCancel);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser); })) << program.Failure();
    ASSERT_TRUE(ReadKeptSize(kept));
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  if (hadSize)
    KeepSize(before);
  else
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kPlugInSettingsKey, SizeValueName().c_str());
  EXPECT_GE(shown.left, area.left);
  EXPECT_GE(shown.top, area.top);
  EXPECT_LE(shown.right, area.right);
  EXPECT_LE(shown.bottom, area.bottom);
  EXPECT_EQ(shown.right - shown.left, area.right - area.left) << "the chooser is not as wide as the screen lets it be";
  EXPECT_EQ(shown.bottom - shown.top, area.bottom - area.top);
  EXPECT_EQ(kept[0], shown.right - shown.left) << "the size kept is not the one shown";
  EXPECT_EQ(kept[1], shown.bottom - shown.top);
}

}  // namespace
}  // namespace journey
