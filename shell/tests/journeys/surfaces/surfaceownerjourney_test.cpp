// Only the first instance in a session takes the control surfaces. The user
// has the tests' MIDI fader device stored with external control on at
// start-up: alone, tavro.exe makes the device and switches it on. While
// another instance owns the surfaces (the journey holds the instance marker
// that instance keeps, "Ulvo.External.Control"), tavro.exe makes no device,
// its External control page offers nothing to add and Options > External
// Control switches nothing on; once that instance has gone, the program still
// leaves the surfaces alone for the rest of its life.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace surfaceowner {  // named: the journeys are built as unity files
namespace {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr wchar_t kInstanceMarker[] = L"Ulvo.External.Control";
constexpr wchar_t kFirstDeviceSlot[] = L"10762", kDevicesOnAtStart[] = L"10768";
constexpr wchar_t kMidiFaderClassText[] = L"{3E0B1A52-7C61-4F0E-A5D2-1B9C64E7F310}";
constexpr DWORD kOnAtStart = DWORD(-1);
constexpr int kAvailableDevices = 1210, kAddDevice = 1263;  // the External control page's
constexpr wchar_t kSurfaceStateKey[] = L"Software\\Tavro Raz\\10.0\\Application\\External Control";
constexpr DWORD kQuietMs = 2000;  // how long a switch the program should not make is waited for

std::string LogText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fader device stored in the first slot and switched on at start-up;
// taken back after the journey.
class StoredFaderDevice {
 public:
  StoredFaderDevice() { Store(); }
  ~StoredFaderDevice() {
    DeleteStored(kFirstDeviceSlot);
    DeleteStored(kDevicesOnAtStart);
    RegDeleteTreeW(HKEY_CURRENT_USER, kSurfaceStateKey);
  }
  static void Store() {
    StoreText(kFirstDeviceSlot, kMidiFaderClassText);
    StoreNumber(kDevicesOnAtStart, kOnAtStart);
  }
};

class DriverLogEnvironment {
 public:
  explicit DriverLogEnvironment(const std::wstring& log) { SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str()); }
  ~DriverLogEnvironment() { SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr); }
};

// The menu's External Control item chosen with the keyboard.
void ChooseExternalControl(RunningProgram& program) {
  program.PressKeys({VK_MENU, 'O'});
  TapKeys({'X'});
  program.PressKeys({VK_ESCAPE});  // a grey item leaves the menu open
  program.PressKeys({VK_ESCAPE});
}

TEST(ControlSurfaceJourney, ASecondInstanceNeverTakesTheSurfacesEvenAfterTheFirstWent) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"surface owner");
  const std::wstring log = work + L"driver", faderLog = log + L"-fader.txt";
  DeleteFileW(faderLog.c_str());
  StoredFaderDevice stored;
  DriverLogEnvironment environment(log);

  // Alone, the program takes the surfaces: the stored device is made and switched on.
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    ASSERT_STEP(program.WaitUntil([&] { return LogText(faderLog).find("active 1") != std::string::npos; }), program)
        << "alone, the stored device was not switched on: " << LogText(faderLog);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  DeleteFileW(faderLog.c_str());
  StoredFaderDevice::Store();

  // Another instance owns the surfaces.
  HANDLE marker = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, kInstanceMarker);
  ASSERT_NE(marker, nullptr);
  ASSERT_NE(GetLastError(), DWORD(ERROR_ALREADY_EXISTS)) << "an instance of the program still owns the surfaces";
  RunningProgram program;
  HWND sheet = nullptr;
  HWND page = StartOnPage(program, L"", kAddDevice, &sheet);
  ASSERT_NE(page, nullptr) << "no External control page; " << program.Failure();
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kAvailableDevices))) << "the drivers are offered";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kAddDevice))) << "Add is offered";
  ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program);
  ChooseExternalControl(program);
  EXPECT_FALSE(program.WaitUntil([&] { return LogText(faderLog).find("active 1") != std::string::npos; }, kQuietMs))
      << "a device was switched on: " << LogText(faderLog);

  // The owner goes; this instance still leaves the surfaces alone.
  CloseHandle(marker);
  ChooseExternalControl(program);
  EXPECT_FALSE(program.WaitUntil([&] { return LogText(faderLog).find("active 1") != std::string::npos; }, kQuietMs))
      << "a device was switched on after the owner went: " << LogText(faderLog);
  sheet = OpenPreferences(program);
  ASSERT_NE(sheet, nullptr) << program.Failure();
  page = GoToPage(program, sheet, kAddDevice);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kAddDevice))) << "Add is offered after the owner went";
  ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program);
  EXPECT_EQ(LogText(faderLog).find("claimed"), std::string::npos) << "the device was made: " << LogText(faderLog);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace surfaceowner
}  // namespace journey
