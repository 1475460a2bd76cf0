// The disc progress window: percentages, remaining and elapsed times, the
// state after SetDone and Begin, a position past the total.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "disc/burnprogress.h"

namespace {

std::wstring ItemText(HWND window, int id) {
  wchar_t text[128] = {};
  GetDlgItemTextW(window, id, text, 128);
  return text;
}

TEST(BurnProgressTimes, ElapsedAndRemaining) {
  EXPECT_EQ(FormatElapsedTime(3723000), L"01:02:03");
  EXPECT_EQ(FormatElapsedTime(0), L"--:--:--");
  EXPECT_EQ(FormatRemainingTime(61000), L"01:01");
  EXPECT_EQ(FormatRemainingTime(125 * 60000), L"125:00") << "minutes are not limited to two digits";
}

TEST(BurnProgressTimes, PercentOfARange) {
  EXPECT_EQ(DiscProgress_Percent(0, 0), 0);
  EXPECT_EQ(DiscProgress_Percent(3, 0), 300) << "a range of 0 divides by 1";
  EXPECT_EQ(DiscProgress_Percent(50, 200), 25);
}

TEST(BurnProgressWindow, ShowsPercentAndRemainingAndKeepsItsState) {
  IQZCDIProgressEx* progress = CNGBurnProgress_Create(nullptr, L"Writing", false);
  ASSERT_NE(progress, nullptr);
  HWND window = CNGBurnProgress_Window(progress);
  ASSERT_NE(window, nullptr) << "the window was not made, system error " << GetLastError();
  EXPECT_EQ(ItemText(window, kDiscProgressText), L"Writing");
  EXPECT_EQ(progress->Begin(), S_OK);
  EXPECT_EQ(progress->SetRange(120000, 0), S_OK);
  EXPECT_EQ(progress->SetPos(30000, 0), S_OK);
  EXPECT_EQ(ItemText(window, kDiscProgressPercent), L"25 %");
  EXPECT_EQ(ItemText(window, kDiscRemainingValue), L"01:30");
  // Past the total: the total's percentage and nothing left.
  progress->SetPos(500000, 0);
  EXPECT_EQ(ItemText(window, kDiscProgressPercent), L"100 %");
  EXPECT_EQ(ItemText(window, kDiscRemainingValue), L"00:00");
  // The buffer meter leaves the main one alone.
  progress->SetBufferRange(10, 0);
  progress->SetBufferPos(5, 0);
  EXPECT_EQ(ItemText(window, kDiscProgressPercent), L"100 %");
  HRESULT result = S_OK;
  EXPECT_EQ(progress->GetState(&result), 1);
  progress->SetDone(E_FAIL);
  EXPECT_EQ(progress->GetState(&result), 0);
  EXPECT_EQ(result, E_FAIL);
  progress->Begin();
  EXPECT_EQ(progress->GetState(&result), 1);
  EXPECT_EQ(progress->CheckCancel(), S_OK) << "nobody pressed Cancel";
  EXPECT_EQ(progress->Release(), 0u);
  EXPECT_FALSE(IsWindow(window));
}

bool Shown(HWND window, int id) { return IsWindowVisible(GetDlgItem(window, id)) != FALSE; }

// The elapsed mode takes the time line over: its label replaces the
// remaining time's, positions leave the value alone, and the value follows
// the clock at most once a second.
TEST(BurnProgressWindow, TheElapsedModeShowsTheTimeSinceItsStart) {
  IQZCDIProgressEx* progress = CNGBurnProgress_Create(nullptr, L"Writing", false);
  ASSERT_NE(progress, nullptr);
  HWND window = CNGBurnProgress_Window(progress);
  ASSERT_NE(window, nullptr) << "the window was not made, system error " << GetLastError();
  ShowWindow(window, SW_SHOWNA);
  progress->Begin();
  EXPECT_TRUE(Shown(window, kDiscRemainingLabel));
  EXPECT_FALSE(Shown(window, kDiscElapsedLabel));
  constexpr DWORD kStart = 0xFFFFF000;  // the timer wraps during the operation
  CNGBurnProgress_StartElapsedTime(progress, kStart);
  EXPECT_FALSE(Shown(window, kDiscRemainingLabel));
  EXPECT_TRUE(Shown(window, kDiscElapsedLabel));
  EXPECT_TRUE(Shown(window, kDiscRemainingValue));
  progress->SetRange(1000, 0);
  progress->SetPos(100, 0);
  const std::wstring before = ItemText(window, kDiscRemainingValue);
  EXPECT_EQ(before, L"00:00") << "a position writes no remaining time";
  EXPECT_EQ(ItemText(window, kDiscProgressPercent), L"10 %");
  const struct {
    DWORD at;
    const wchar_t* shown;
  } steps[] = {
      {kStart + 1000, L"00:00"},        // not more than a second since the start
      {kStart + 3723000, L"01:02:03"},  // refreshed
      {kStart + 3723900, L"01:02:03"},  // within a second of that refresh
      {kStart + 3725000, L"01:02:05"},
  };
  for (const auto& step : steps) {
    CNGBurnProgress_UpdateElapsedTime(progress, step.at);
    EXPECT_EQ(ItemText(window, kDiscRemainingValue), step.shown) << "at " << step.at - kStart << " ms";
  }
  progress->Begin();
  EXPECT_FALSE(Shown(window, kDiscRemainingLabel)) << "the mode lasts";
  // Range and position in one call, the position kept within the range.
  CNGBurnProgress_SetRangeAndPos(progress, 400, 100);
  EXPECT_EQ(ItemText(window, kDiscProgressPercent), L"25 %");
  CNGBurnProgress_SetRangeAndPos(progress, 400, 900);
  EXPECT_EQ(ItemText(window, kDiscProgressPercent), L"100 %");
  EXPECT_EQ(SendDlgItemMessageW(window, kDiscProgressMeter, PBM_GETPOS, 0, 0), 400);
  progress->Release();
}

}  // namespace
