// File > Properties as the user works its Audio page: the sheet opened on
// that page, and a sample rate typed into its rate field as keys.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <string>

#include <gtest/gtest.h>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

constexpr WPARAM kProjectPropertiesCommand = 32141;  // File > Properties...
constexpr int kProjectAudioPage = 1;
constexpr int kProjectRateCombo = 1341, kProjectDepthCombo = 1342;

// File > Properties opened on its Audio page: the sheet and the page, once
// the page shows its rate field.
inline void OpenProjectAudioPage(RunningProgram& program, HWND* sheet, HWND* page) {
  PostMessageW(program.Frame(), WM_COMMAND, kProjectPropertiesCommand, 0);
  ASSERT_TRUE(program.WaitUntil([&] { return (*sheet = program.FindOwnWindow(L"Project Properties")) != nullptr; }))
      << program.Failure();
  SendMessageW(*sheet, PSM_SETCURSEL, kProjectAudioPage, 0);
  ASSERT_TRUE(program.WaitUntil([&] {
    *page = reinterpret_cast<HWND>(SendMessageW(*sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    return *page && GetDlgItem(*page, kProjectRateCombo);
  })) << program.Failure();
}

// `rate` typed into the page's rate field as keys over what it held, then
// the field left for the bit depth's; the field shows what was typed.
inline void TypeProjectRate(HWND page, const wchar_t* rate) {
  HWND combo = GetDlgItem(page, kProjectRateCombo);
  HWND edit = FindWindowExW(combo, nullptr, L"Edit", nullptr);
  ASSERT_NE(edit, nullptr);
  SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  for (const wchar_t* ch = rate; *ch; ++ch) SendMessageW(edit, WM_CHAR, *ch, 1);
  SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(page, kProjectDepthCombo)), TRUE);
  EXPECT_EQ(WindowText(combo), rate);
}

}  // namespace journey
