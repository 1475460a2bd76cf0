// What the program keeps between runs beside the preference block, through
// restarts of tavro.exe: the frame's place, which a reset of the preferences
// ("Reset all settings on startup") puts back at its first-run place with
// the user colour sets, a user colour set that survives a run unchanged,
// and the splash that stays up for the minimum splash time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kStoredSettingsJourneyApplicationKey[] = L"Software\\Tavro Raz\\10.0\\Application";
// The frame's placement in its monitor-independent form (metric 100 + 0x10000).
constexpr wchar_t kFramePlacement[] = L"65636";
constexpr wchar_t kResetOnStartup[] = L"10067";
constexpr wchar_t kMinSplashTime[] = L"10059";
constexpr wchar_t kCustomColourSet[] = L"11104";
constexpr wchar_t kStoredVersion[] = L"10000";
constexpr int kColourSetBytes = 248;
constexpr int kStoredPlacementLeft = 7 * 4;  // after kind, flags, show and the two points

bool ReadStored(const wchar_t* name, std::vector<BYTE>* bytes, DWORD* type = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kStoredSettingsJourneyApplicationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0, kind = 0;
  LONG read = RegQueryValueExW(key, name, nullptr, &kind, nullptr, &size);
  if (read == ERROR_SUCCESS) {
    bytes->assign(size, 0);
    read = RegQueryValueExW(key, name, nullptr, &kind, bytes->data(), &size);
  }
  RegCloseKey(key);
  if (type) *type = kind;
  return read == ERROR_SUCCESS;
}

void Store(const wchar_t* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kStoredSettingsJourneyApplicationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

void StoreDword(const wchar_t* name, DWORD value) { Store(name, REG_DWORD, &value, sizeof(value)); }

void StoredSettingsJourneyDeleteStored(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kStoredSettingsJourneyApplicationKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

int StoredPlacementLeft() {
  std::vector<BYTE> bytes;
  if (!ReadStored(kFramePlacement, &bytes) || bytes.size() < kStoredPlacementLeft + 4) return -1;
  int left = 0;
  memcpy(&left, bytes.data() + kStoredPlacementLeft, 4);
  return left;
}

// A colour set as a previous run stored it: the defaults the program wrote
// with one colour changed are not at hand here, so a whole set of one grey.
std::vector<BYTE> GreySet() {
  std::vector<BYTE> set(kColourSetBytes, 0);
  for (int i = 0; i + 4 <= kColourSetBytes; i += 4) {
    const DWORD grey = RGB(0x5A, 0x5A, 0x5A);
    memcpy(set.data() + i, &grey, 4);
  }
  return set;
}

void StartToIdle(RunningProgram& program, const std::wstring& arguments = L"") {
  ASSERT_TRUE(program.StartIdle(arguments)) << program.Failure();
}

TEST(StoredSettingsJourney, AResetPutsTheFrameBackAtItsFirstRunPlaceAndDropsTheColourSets) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const StoreSnapshot keep;
  StoredSettingsJourneyDeleteStored(kResetOnStartup);
  StoredSettingsJourneyDeleteStored(kCustomColourSet);
  constexpr int kMovedLeft = 37, kMovedTop = 41;
  {
    RunningProgram program;
    StartToIdle(program);
    // The frame moved where the user left it (restored first: a first
    // start opens it maximised).
    ShowWindow(program.Frame(), SW_RESTORE);
    SetWindowPos(program.Frame(), nullptr, kMovedLeft, kMovedTop, 820, 600, SWP_NOZORDER);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredPlacementLeft(), kMovedLeft);
  {
    RunningProgram again;
    StartToIdle(again);
    RECT r{};
    GetWindowRect(again.Frame(), &r);
    EXPECT_EQ(r.left, kMovedLeft) << "without a reset the frame comes back where it was";
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
  // "Reset all settings on startup" as the General page stores it, and a
  // colour set an earlier run kept.
  StoreDword(kResetOnStartup, 1);
  const std::vector<BYTE> grey = GreySet();
  Store(kCustomColourSet, REG_BINARY, grey.data(), kColourSetBytes);
  {
    RunningProgram reset;
    StartToIdle(reset);
    RECT r{};
    GetWindowRect(reset.Frame(), &r);
    EXPECT_NE(r.left, kMovedLeft) << "the reset deleted the stored placement";
    EXPECT_NE(r.top, kMovedTop);
    EXPECT_EQ(reset.Close(), 0u) << reset.Failure();
  }
  std::vector<BYTE> bytes;
  DWORD type = 0;
  EXPECT_FALSE(ReadStored(kResetOnStartup, &bytes, &type) && type == REG_DWORD && bytes.size() == 4 && bytes[0] == 1)
      << "the reset preference is cleared";
  EXPECT_FALSE(ReadStored(kCustomColourSet, &bytes)) << "the colour set went back to its defaults";
  EXPECT_NE(StoredPlacementLeft(), kMovedLeft);
}

// The set is stored beside what a previous run of this version left: a store
// without the program's version (a first start, or one an older version
// wrote) is reset at the start, and a reset drops the colour sets.
TEST(StoredSettingsJourney, AStoredColourSetSurvivesARun) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  {
    RunningProgram previous;
    StartToIdle(previous);
    EXPECT_EQ(previous.Close(), 0u) << previous.Failure();
  }
  std::vector<BYTE> version;
  ASSERT_TRUE(ReadStored(kStoredVersion, &version)) << "the previous run stored no version";
  const std::vector<BYTE> grey = GreySet();
  Store(kCustomColourSet, REG_BINARY, grey.data(), kColourSetBytes);
  {
    RunningProgram program;
    StartToIdle(program);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  std::vector<BYTE> bytes;
  ASSERT_TRUE(ReadStored(kCustomColourSet, &bytes));
  EXPECT_EQ(bytes, grey);
  StoredSettingsJourneyDeleteStored(kCustomColourSet);
}

// The splash window is the program's layered top-level window; the frame
// its visible captioned one that no other window owns (floating tool
// windows are the frame's).
struct Windows {
  DWORD process;
  bool splash = false;
  bool frame = false;
};
BOOL CALLBACK Look(HWND window, LPARAM param) {
  auto* w = reinterpret_cast<Windows*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != w->process || !IsWindowVisible(window)) return TRUE;
  const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  if (exStyle & WS_EX_LAYERED) w->splash = true;
  else if ((style & WS_CAPTION) == WS_CAPTION && !GetWindow(window, GW_OWNER)) w->frame = true;
  return TRUE;
}

TEST(StoredSettingsJourney, TheSplashStaysUpForTheMinimumSplashTime) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  constexpr DWORD kMinimumMs = 6000;
  // Less than the minimum: the first sight of the splash comes a little
  // after it opened, on a loaded machine perhaps much later.
  constexpr ULONGLONG kAtLeastMs = 4500;
  // A store without the program's version is reset at the start, which
  // would drop the stored minimum: a run first leaves its version.
  std::vector<BYTE> version;
  if (!ReadStored(kStoredVersion, &version)) {
    RunningProgram first;
    StartToIdle(first);
    EXPECT_EQ(first.Close(), 0u) << first.Failure();
  }
  StoreDword(kMinSplashTime, kMinimumMs);
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"-LOGO")) << program.Failure();
  ULONGLONG splashSeen = 0, frameSeen = 0;
  const ULONGLONG started = GetTickCount64();
  program.WaitUntil([&] {
    Windows w{GetProcessId(program.Process())};
    EnumWindows(&Look, reinterpret_cast<LPARAM>(&w));
    const ULONGLONG now = GetTickCount64();
    if (w.splash && !splashSeen) splashSeen = now;
    if (w.frame && !frameSeen) frameSeen = now;
    return frameSeen != 0;
  }, kStepTimeoutMs);
  ASSERT_NE(splashSeen, 0u) << "no splash; " << program.Failure();
  ASSERT_NE(frameSeen, 0u) << "no frame; " << program.Failure();
  EXPECT_GE(frameSeen - splashSeen, kAtLeastMs)
      << "splash seen after " << splashSeen - started << " ms, frame after " << frameSeen - started << " ms";
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  StoredSettingsJourneyDeleteStored(kMinSplashTime);
}

}  // namespace
}  // namespace journey
