// The External control page's Add as a user uses it: the driver the page
// offers first must be the MIDI fader device; Add then puts one device in
// the page's list.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace externalcontrol {

constexpr int kAvailableDevicesId = 1210, kAddDeviceId = 1263, kDeviceListId = 1222;
constexpr wchar_t kMidiFaderDeviceName[] = L"MIDI Fader Device";

// The driver the page's list of available devices has chosen, or empty.
inline std::wstring ChosenDriver(HWND page) {
  HWND available = GetDlgItem(page, kAvailableDevicesId);
  const LRESULT chosen = SendMessageW(available, CB_GETCURSEL, 0, 0);
  wchar_t driver[64] = {};
  if (chosen >= 0 && SendMessageW(available, CB_GETLBTEXTLEN, WPARAM(chosen), 0) < 64)
    SendMessageW(available, CB_GETLBTEXT, WPARAM(chosen), LPARAM(driver));
  return driver;
}

// The fader device added from the page that shows no device yet, or a
// failure naming the step.
inline ::testing::AssertionResult AddOfferedFaderDevice(RunningProgram& program, HWND page) {
  const std::wstring driver = ChosenDriver(page);
  if (driver != kMidiFaderDeviceName)
    return ::testing::AssertionFailure() << "the first driver offered is \"" << std::string(driver.begin(), driver.end())
                                         << "\", not the MIDI fader device";
  ClickButton(program, page, kAddDeviceId);
  if (!program.WaitUntil([&] { return SendDlgItemMessageW(page, kDeviceListId, LVM_GETITEMCOUNT, 0, 0) == 1; }))
    return ::testing::AssertionFailure() << "Add put no device in the list; " << program.Failure();
  return ::testing::AssertionSuccess();
}

}  // namespace externalcontrol
}  // namespace journey
