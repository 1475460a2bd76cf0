// The ports a control surface keeps to itself, as a user meets them on the
// Sync page: before any device is made, the page's time code, clock and
// chase lists offer the test prefix's MIDI device "Tavro Loopback 1", and
// the user chooses it for the time code; then adds "MIDI Fader Device" (the
// tests' MIDI fader driver) on the External control page and OKs. The
// device claims the loopback's ports both ways, and the Sync page opened
// again offers that device in none of its lists (time code, clock, chase),
// so that no time code is sent into the surface's faders. The user lets the
// time code go (the none entry, OK): the ports are listed again, the device
// keeps its ports (the page opened once more still offers none of them) and
// the output stays switched on for it, as the settings stored at the exit
// say.
#include <gtest/gtest.h>

#include <algorithm>
#include <commctrl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shell/tests/journeys/harness/externalcontroldevice.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/midicapture.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace surfacesyncports {  // named: the journeys are built as unity files
namespace {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr wchar_t kLoopbackDevice[] = L"Tavro Loopback 1";
constexpr wchar_t kFirstDeviceSlot[] = L"10762", kDevicesOnAtStart[] = L"10768";
// The Sync page's port lists: time code out, clock out, time code in (the chase).
constexpr int kTimeCodeOut = 1334, kClockOut = 1339, kTimeCodeIn = 1483;
constexpr int kPortLists[] = {kTimeCodeOut, kClockOut, kTimeCodeIn};
constexpr wchar_t kSurfaceStateKey[] = L"Software\\Tavro Raz\\10.0\\Application\\External Control";
constexpr wchar_t kOutputPortKey[] = L"Software\\Tavro Raz\\10.0\\Application\\MIDI\\Outputs\\Tavro Loopback 1";
constexpr wchar_t kInputPortKey[] = L"Software\\Tavro Raz\\10.0\\Application\\MIDI\\Inputs\\Tavro Loopback 1";
constexpr wchar_t kPortSwitch[] = L"10";

// The stored switch of the loopback's output port, -1 when none is stored.
int StoredOutputSwitch() {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kOutputPortKey, kPortSwitch, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return -1;
  return int(value);
}

// The entry of that text chosen in the page's list, as the list tells the
// page of a choice; false when the list has no such entry.
bool Choose(HWND page, int id, const std::wstring& text) {
  HWND box = GetDlgItem(page, id);
  const LRESULT at = SendMessageW(box, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text.c_str()));
  if (at < 0) return false;
  SendMessageW(box, CB_SETCURSEL, WPARAM(at), 0);
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(box));
  return true;
}

std::string SyncPortsFileText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The entries of a list of the page, as it shows them.
std::vector<std::wstring> Entries(HWND page, int id) {
  std::vector<std::wstring> entries;
  HWND box = GetDlgItem(page, id);
  for (LRESULT i = 0, n = SendMessageW(box, CB_GETCOUNT, 0, 0); i < n; ++i) {
    wchar_t text[300] = {};
    if (SendMessageW(box, CB_GETLBTEXTLEN, WPARAM(i), 0) < 300) SendMessageW(box, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    entries.emplace_back(text);
  }
  return entries;
}

bool Offers(HWND page, int id, const std::wstring& name) {
  const std::vector<std::wstring> entries = Entries(page, id);
  return std::find(entries.begin(), entries.end(), name) != entries.end();
}

// The loopback's two ports switched on on the MIDI page; they, the device
// the External control page stores and what the surface kept are taken back
// after the journey.
class SurfacePortsPreferences {
 public:
  SurfacePortsPreferences() {
    Clear();
    for (const wchar_t* key : {kOutputPortKey, kInputPortKey}) {
      const DWORD on = 1;
      HKEY opened = nullptr;
      RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr);
      RegSetValueExW(opened, kPortSwitch, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
      RegCloseKey(opened);
    }
  }
  ~SurfacePortsPreferences() {
    Clear();
    RegDeleteTreeW(HKEY_CURRENT_USER, kSurfaceStateKey);
  }

 private:
  static void Clear() {
    DeleteStored(kFirstDeviceSlot);
    DeleteStored(kDevicesOnAtStart);
    RegDeleteTreeW(HKEY_CURRENT_USER, kOutputPortKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kInputPortKey);
  }
};

class SurfaceLog {
 public:
  explicit SurfaceLog(const std::wstring& log) { SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str()); }
  ~SurfaceLog() { SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr); }
};

TEST(ControlSurfaceJourney, TheSyncPageOffersNoPortAControlSurfaceClaimed) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  ASSERT_TRUE(HasMidiOutDevice(kLoopbackDevice))
      << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring work = WorkFolder(L"surface sync ports");
  const std::wstring log = work + L"driver";
  DeleteFileW((log + L"-fader.txt").c_str());
  SurfacePortsPreferences preferences;
  SurfaceLog environment(log);

  RunningProgram program;
  HWND sheet = nullptr;
  HWND sync = StartOnPage(program, L"", kTimeCodeOut, &sheet);  // an empty project
  ASSERT_NE(sync, nullptr) << "no Sync page; " << program.Failure();
  for (int id : kPortLists) EXPECT_TRUE(Offers(sync, id, kLoopbackDevice)) << "list " << id << " before the device";
  ASSERT_TRUE(Choose(sync, kTimeCodeOut, kLoopbackDevice));

  HWND page = GoToPage(program, sheet, externalcontrol::kAddDeviceId);
  ASSERT_NE(page, nullptr) << "no External control page; " << program.Failure();
  ASSERT_TRUE(externalcontrol::AddOfferedFaderDevice(program, page));
  ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
  ASSERT_STEP(program.WaitUntil([&] {
    return SyncPortsFileText(log + L"-fader.txt").find("claimed 0x00000000 0x00000000") != std::string::npos;
  }), program) << "the device did not claim both ports: " << SyncPortsFileText(log + L"-fader.txt");

  // Opened again: the surface's ports are offered nowhere. The time code
  // lets go of its port; opened once more after the ports were listed again.
  for (bool letGo : {true, false}) {
    SCOPED_TRACE(letGo ? "after the claim" : "after the ports were listed again");
    sheet = OpenPreferences(program);
    ASSERT_NE(sheet, nullptr) << program.Failure();
    sync = GoToPage(program, sheet, kTimeCodeOut);
    ASSERT_NE(sync, nullptr) << "no Sync page; " << program.Failure();
    for (int id : kPortLists) {
      EXPECT_FALSE(Offers(sync, id, kLoopbackDevice)) << "list " << id << " offers the surface's port";
      const std::vector<std::wstring> entries = Entries(sync, id);
      EXPECT_TRUE(!entries.empty() && entries.front() == L"(none)") << "list " << id;
    }
    if (letGo) ASSERT_TRUE(Choose(sync, kTimeCodeOut, L"(none)"));
    ASSERT_STEP(CloseSheet(program, sheet, letGo ? IDOK : IDCANCEL), program);
  }
  program.AllowBoxes(false);
  EXPECT_EQ(program.HandOver(L"-EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  EXPECT_EQ(1, StoredOutputSwitch()) << "the output the device holds was switched off";
}

}  // namespace
}  // namespace surfacesyncports
}  // namespace journey
