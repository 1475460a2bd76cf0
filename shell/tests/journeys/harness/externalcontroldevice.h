// The External control page's Add as a user uses it: the driver the page
// offers first must be the MIDI fader device; Add then puts one device in
// the page's list.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace externalcontrol {

constexpr int kAvailableDevicesId = 1210, kAddDeviceId = 1263, kDeviceListId = 1222;
constexpr wchar_t kMidiFaderDeviceName[] = L"MIDI Fader Device";
// Where the page keeps its first device and the devices switched on at start.
constexpr wchar_t kFirstDeviceSlot[] = L"10762", kDevicesOnAtStart[] = L"10768";
constexpr wchar_t kMidiFaderClassText[] = L"{3E0B1A52-7C61-4F0E-A5D2-1B9C64E7F310}";
constexpr wchar_t kSurfaceStateKey[] = L"Software\\Tavro Raz\\10.0\\Application\\External Control";
// Where the program keeps the loopback's port settings, and the value of a port's switch.
constexpr wchar_t kOutputPortKey[] = L"Software\\Tavro Raz\\10.0\\Application\\MIDI\\Outputs\\Tavro Loopback 1";
constexpr wchar_t kInputPortKey[] = L"Software\\Tavro Raz\\10.0\\Application\\MIDI\\Inputs\\Tavro Loopback 1";
constexpr wchar_t kPortSwitch[] = L"10";

// The loopback's two ports switched on; they, the device the page stores
// and what it kept are taken back after the journey.
class FaderDevicePreferences {
 public:
  FaderDevicePreferences() {
    Clear();
    for (const wchar_t* key : {kOutputPortKey, kInputPortKey}) {
      HKEY opened = nullptr;
      const DWORD on = 1;
      RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr);
      RegSetValueExW(opened, kPortSwitch, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
      RegCloseKey(opened);
    }
  }
  ~FaderDevicePreferences() {
    Clear();
    RegDeleteTreeW(HKEY_CURRENT_USER, kSurfaceStateKey);
  }
  FaderDevicePreferences(const FaderDevicePreferences&) = delete;
  FaderDevicePreferences& operator=(const FaderDevicePreferences&) = delete;

 private:
  static void Clear() {
    DeleteStored(kFirstDeviceSlot);
    DeleteStored(kDevicesOnAtStart);
    RegDeleteTreeW(HKEY_CURRENT_USER, kOutputPortKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kInputPortKey);
  }
};

// The first track's volume in a saved project; -1 when it cannot be read.
inline double SavedFirstTrackGain(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return -1;
  double gain = -1;
  if (Project_GetTrackCount(project) > 0) gain = Project_GetTrackAt(project, 0)->audio.volume;
  Project_Destroy(project, TRUE, FALSE);
  return gain;
}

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
