// The External control page's device list shows what each device's driver
// says of itself: the user adds "MIDI Fader Device" (the tests' MIDI fader
// driver, in "External Control Drivers" beside the program) and its row shows
// the driver's template ("Controller 7, channel 1") and its status: off (the
// page switches the devices off while it shows) at the loopback port it
// claimed. In the next session the device, made again from the stored slot,
// looks for a port no device has, and the page shows the status it gives
// then.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/tests/journeys/harness/externalcontroldevice.h"
#include "shell/tests/journeys/harness/listviewlines.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/midicapture.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace surfacedevicetexts {  // named: the journeys are built as unity files
namespace {

constexpr wchar_t kLoopbackDevice[] = L"Tavro Loopback 1";
constexpr wchar_t kFaderTemplate[] = L"Controller 7, channel 1";
constexpr wchar_t kOffStatus[] = L"Off at Tavro Loopback 1";
constexpr wchar_t kNoPortStatus[] = L"Off, no port";
constexpr wchar_t kAbsentPort[] = L"Tavro Loopback 9";
constexpr int kTemplateColumn = 1, kStatusColumn = 2;

std::string LogText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A setting of the fader driver's, read when the program makes it.
class DriverSetting {
 public:
  DriverSetting(const wchar_t* name, const std::wstring& value) : name_(name) {
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~DriverSetting() { SetEnvironmentVariableW(name_, nullptr); }
  DriverSetting(const DriverSetting&) = delete;
  DriverSetting& operator=(const DriverSetting&) = delete;

 private:
  const wchar_t* name_;
};

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// True once the first row's template and status cells show the texts.
bool ShowsRow(RunningProgram& program, HWND page, const std::wstring& templateText, const std::wstring& status,
              std::string* seen) {
  HWND list = GetDlgItem(page, externalcontrol::kDeviceListId);
  const bool shown = program.WaitUntil([&] {
    return ListViewCellText(program, list, 0, kTemplateColumn) == templateText &&
           ListViewCellText(program, list, 0, kStatusColumn) == status;
  });
  *seen = "template \"" + Narrow(ListViewCellText(program, list, 0, kTemplateColumn)) + "\", status \"" +
          Narrow(ListViewCellText(program, list, 0, kStatusColumn)) + "\"";
  return shown;
}

TEST(SurfaceDeviceTextsJourney, TheDeviceListShowsTheTemplateAndTheStatusTheDriverGives) {
  const KeyTreeSnapshot surfaceState(L"External Control"), midiPorts(L"MIDI");  // put back as they came
  ASSERT_TRUE(HasMidiOutDevice(kLoopbackDevice))
      << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring work = WorkFolder(L"surface device texts");
  const std::wstring log = work + L"driver", faderLog = log + L"-fader.txt";
  DeleteFileW(faderLog.c_str());
  externalcontrol::FaderDevicePreferences preferences;
  DriverSetting driverLog(L"TAVRO_SURFACE_LOG", log);
  std::string seen;
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", externalcontrol::kAddDeviceId, &sheet);
    ASSERT_NE(page, nullptr) << "no External control page; " << program.Failure();
    ASSERT_TRUE(externalcontrol::AddOfferedFaderDevice(program, page));
    EXPECT_TRUE(ShowsRow(program, page, kFaderTemplate, kOffStatus, &seen)) << seen << "; " << LogText(faderLog);
    ASSERT_TRUE(CloseSheet(program, sheet, IDOK)) << program.Failure();
    ASSERT_TRUE(program.WaitUntil([] { return StoredText(externalcontrol::kFirstDeviceSlot) ==
                                              externalcontrol::kMidiFaderClassText; }))
        << "the device's driver in the first slot";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  {
    DriverSetting port(L"TAVRO_SURFACE_MIDI_PORT", kAbsentPort);
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", externalcontrol::kAddDeviceId, &sheet);
    ASSERT_NE(page, nullptr) << "no External control page; " << program.Failure();
    EXPECT_TRUE(ShowsRow(program, page, kFaderTemplate, kNoPortStatus, &seen)) << seen << "; " << LogText(faderLog);
    ASSERT_TRUE(CloseSheet(program, sheet, IDCANCEL)) << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace surfacedevicetexts
}  // namespace journey
