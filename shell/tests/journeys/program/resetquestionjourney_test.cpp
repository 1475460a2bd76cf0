// Shift and Ctrl held while tavro.exe starts: it asks whether to reset its
// preferences, with No as the default button and a check box, unticked, to
// delete all its stored settings. No keeps what was stored (a user colour
// set of an earlier run); Yes starts on the defaults (the colour set is gone
// after the run) and keeps the rest of the stored settings; Yes with the box
// ticked deletes every stored setting, the keys beside the preferences too.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

constexpr wchar_t kResetProductKey[] = L"Software\\Tavro Raz\\10.0";
constexpr wchar_t kResetApplicationKey[] = L"Software\\Tavro Raz\\10.0\\Application";
// A key of the stored settings beside the preferences (as the plug-in and
// device settings are), which only deleting everything takes away.
constexpr wchar_t kResetBesideKey[] = L"Software\\Tavro Raz\\10.0\\Reset Journey";
constexpr wchar_t kResetBesideValue[] = L"kept";
constexpr wchar_t kResetBackupKey[] = L"Software\\Tavro Reset Journey Backup";
constexpr wchar_t kResetCustomColourSet[] = L"11104";
constexpr int kResetColourSetBytes = 248;
constexpr wchar_t kResetQuestion[] = L"Reset all preferences of Tavro Raz to their defaults?";
constexpr wchar_t kResetDeleteAll[] = L"Delete all cached application data";

// The whole stored settings tree, copied aside while the journey deletes and
// resets it and put back when it ends, for the journeys after this one.
class SettingsTreeKept {
 public:
  SettingsTreeKept() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kResetBackupKey);
    HKEY from = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kResetProductKey, 0, KEY_READ, &from) != ERROR_SUCCESS) {
      kept_ = true;  // nothing stored yet: nothing to put back but that
      return;
    }
    existed_ = true;
    HKEY to = nullptr;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, kResetBackupKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to, nullptr);
    if (status == ERROR_SUCCESS) status = RegCopyTreeW(from, nullptr, to);
    kept_ = status == ERROR_SUCCESS;
    failure_ = status;
    RegCloseKey(from);
    if (to) RegCloseKey(to);
  }
  ~SettingsTreeKept() {
    if (!kept_) return;
    RegDeleteTreeW(HKEY_CURRENT_USER, kResetProductKey);
    if (!existed_) return;
    HKEY from = nullptr, to = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kResetBackupKey, 0, KEY_READ, &from) == ERROR_SUCCESS &&
        RegCreateKeyExW(HKEY_CURRENT_USER, kResetProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to, nullptr) ==
            ERROR_SUCCESS)
      RegCopyTreeW(from, nullptr, to);
    if (from) RegCloseKey(from);
    if (to) RegCloseKey(to);
    RegDeleteTreeW(HKEY_CURRENT_USER, kResetBackupKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, kResetBackupKey);
  }
  SettingsTreeKept(const SettingsTreeKept&) = delete;
  SettingsTreeKept& operator=(const SettingsTreeKept&) = delete;
  bool Kept() const { return kept_; }
  LSTATUS Failure() const { return failure_; }

 private:
  bool kept_ = false;
  bool existed_ = false;
  LSTATUS failure_ = ERROR_SUCCESS;
};

// Shift and Ctrl pressed as the user holds them while starting the program,
// and let go when the journey says or ends (a key left down would reach the
// journeys after this one).
class ModifiersHeld {
 public:
  ModifiersHeld() {
    INPUT down[] = {KeyInput(VK_SHIFT, false), KeyInput(VK_CONTROL, false)};
    SendInput(2, down, sizeof(INPUT));
  }
  ~ModifiersHeld() { LetGo(); }
  void LetGo() {
    if (!held_) return;
    held_ = false;
    INPUT up[] = {KeyInput(VK_CONTROL, true), KeyInput(VK_SHIFT, true)};
    SendInput(2, up, sizeof(INPUT));
  }
  ModifiersHeld(const ModifiersHeld&) = delete;
  ModifiersHeld& operator=(const ModifiersHeld&) = delete;

 private:
  bool held_ = true;
};

bool KeyExists(const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void StoreBeside() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kResetBesideKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  const DWORD one = 1;
  RegSetValueExW(key, kResetBesideValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
  RegCloseKey(key);
}

std::vector<BYTE> StoredColourSet() {
  std::vector<BYTE> bytes(kResetColourSetBytes * 2, 0);
  DWORD size = static_cast<DWORD>(bytes.size());
  if (RegGetValueW(HKEY_CURRENT_USER, kResetApplicationKey, kResetCustomColourSet, RRF_RT_REG_BINARY, nullptr,
                   bytes.data(), &size) != ERROR_SUCCESS)
    return {};
  bytes.resize(size);
  return bytes;
}

// A colour set of one grey, as an earlier run of this version kept it.
std::vector<BYTE> StoreGreyColourSet() {
  StoreThisVersionsBlock();
  std::vector<BYTE> set(kResetColourSetBytes, 0);
  const DWORD grey = RGB(0x4B, 0x4B, 0x4B);
  for (int i = 0; i + 4 <= kResetColourSetBytes; i += 4) memcpy(set.data() + i, &grey, 4);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kResetApplicationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) == ERROR_SUCCESS) {
    RegSetValueExW(key, kResetCustomColourSet, 0, REG_BINARY, set.data(), kResetColourSetBytes);
    RegCloseKey(key);
  }
  return set;
}

HWND ChildButtonWithText(HWND box, const wchar_t* text) {
  for (HWND child = FindWindowExW(box, nullptr, L"Button", nullptr); child;
       child = FindWindowExW(box, child, L"Button", nullptr)) {
    if (WindowText(child) == text) return child;
  }
  return nullptr;
}

struct ResetAnswer {
  const char* name;
  int button;
  bool tickDeleteAll;
  bool colourSetKept;
  bool besideKept;
};

TEST(ResetQuestionJourney, ShiftAndCtrlAtStartOfferTheResetAndTheCheckBoxDeletesEveryStoredSetting) {
  const ResetAnswer answers[] = {
      {"No", IDNO, false, true, true},
      {"Yes", IDYES, false, false, true},
      {"Yes with the box ticked", IDYES, true, false, false},
      {"No with the box ticked", IDNO, true, true, true},
  };
  const SettingsTreeKept tree;
  ASSERT_TRUE(tree.Kept()) << "the stored settings could not be copied aside: error " << tree.Failure();
  for (const ResetAnswer& a : answers) {
    SCOPED_TRACE(a.name);
    const std::vector<BYTE> grey = StoreGreyColourSet();
    StoreBeside();
    {
      RunningProgram program;
      program.AllowBoxes(true);
      ModifiersHeld keys;
      ASSERT_TRUE(program.Start(L"")) << program.Failure();
      HWND box = nullptr;
      ASSERT_TRUE(program.WaitUntil([&] {
        box = program.OpenBox();
        return box && program.BoxText(box).find(kResetQuestion) != std::wstring::npos;
      })) << "the start asked nothing; " << program.Failure();
      keys.LetGo();
      EXPECT_FALSE(program.Frame()) << "the question comes before the frame";
      HWND no = GetDlgItem(box, IDNO);
      ASSERT_TRUE(no && GetDlgItem(box, IDYES)) << Narrow(program.BoxText(box));
      EXPECT_TRUE(GetWindowLongPtrW(no, GWL_STYLE) & BS_DEFPUSHBUTTON) << "No is the default button";
      HWND check = ChildButtonWithText(box, kResetDeleteAll);
      ASSERT_TRUE(check) << Narrow(program.BoxText(box));
      EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
      if (a.tickDeleteAll) {
        RECT r{};
        GetClientRect(check, &r);
        program.Click(check, {8, (r.top + r.bottom) / 2});
        ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(check, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
      }
      program.ClickBoxButton(box, a.button);
      ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(box); })) << program.Failure();
      program.AllowBoxes(false);
      ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
      EXPECT_EQ(program.Close(), 0u) << program.Failure();
    }
    if (a.colourSetKept) EXPECT_EQ(StoredColourSet(), grey) << "the colour set an earlier run kept";
    else EXPECT_TRUE(StoredColourSet().empty()) << "the preferences went back to their defaults";
    EXPECT_EQ(KeyExists(kResetBesideKey), a.besideKept) << "the settings beside the preferences";
    EXPECT_TRUE(KeyExists(kResetApplicationKey)) << "the run stored its settings again";
  }
}

}  // namespace
}  // namespace journey
