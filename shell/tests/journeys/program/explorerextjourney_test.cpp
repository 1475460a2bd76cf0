// File name extensions in the Explorer of tavro.exe as the user's shell
// setting (hide extensions of known file types) asks: with it on, the list
// shows take.wav as "take" (the wave type registered for the user) and
// notes.txt, of a type nothing registered here, whole; a rename typed there
// (F2, a new name, Enter) keeps the file's extension on disk, the sound
// untouched; the program started again with the setting off lists the file
// under its whole name.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernel/ui/qzexplorerctl.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/explorerfolder.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr wchar_t kExtJourneyAdvanced[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
constexpr wchar_t kExtJourneyValue[] = L"HideFileExt";
constexpr uint32_t kExtJourneyRate = 8000;
constexpr int kExtJourneySamples = 800;

// The user's setting for the program's runs, put back as it was afterwards.
class ShellExtensionSetting {
 public:
  ShellExtensionSetting() {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kExtJourneyAdvanced, kExtJourneyValue, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) == ERROR_SUCCESS)
      before_ = value;
  }
  ~ShellExtensionSetting() {
    if (before_)
      Set(*before_);
    else
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kExtJourneyAdvanced, kExtJourneyValue);
  }
  static bool Set(DWORD value) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, kExtJourneyAdvanced, kExtJourneyValue, REG_DWORD, &value,
                           sizeof value) == ERROR_SUCCESS;
  }

 private:
  std::optional<DWORD> before_;
};

// A file type the user's classes know for the program's runs (the shell
// hides only known types' extensions), taken away afterwards when the test
// made it.
class KnownFileType {
 public:
  explicit KnownFileType(const wchar_t* extension) : key_(std::wstring(kExtJourneyClasses) + extension) {
    HKEY existing = nullptr;
    made_ = RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, &existing) != ERROR_SUCCESS;
    if (existing) RegCloseKey(existing);
    if (made_)
      ok_ = RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), nullptr, REG_SZ, kExtJourneyProgId,
                            sizeof kExtJourneyProgId) == ERROR_SUCCESS;
    else
      ok_ = true;
  }
  ~KnownFileType() {
    if (made_) RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()), RegDeleteKeyW(HKEY_CURRENT_USER, key_.c_str());
  }
  bool Registered() const { return ok_; }

 private:
  static constexpr wchar_t kExtJourneyClasses[] = L"Software\\Classes\\";
  static constexpr wchar_t kExtJourneyProgId[] = L"Tavro.JourneyMedia";
  std::wstring key_;
  bool made_ = false, ok_ = false;
};

// A tenth of a second of a rising ramp, 16-bit mono.
std::vector<char> RampWave() {
  std::vector<char> bytes;
  auto put = [&](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  const uint32_t data = kExtJourneySamples * 2;
  bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
  put(36 + data, 4);
  bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(kExtJourneyRate, 4);
  put(kExtJourneyRate * 2, 4);
  put(2, 2);
  put(16, 2);
  bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
  put(data, 4);
  for (int i = 0; i < kExtJourneySamples; ++i) put(static_cast<uint32_t>(i * 40), 2);
  return bytes;
}

std::vector<char> FileBytes(const std::wstring& path) {
  std::vector<char> bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(file, nullptr));
  DWORD got = 0;
  if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
  bytes.resize(got);
  CloseHandle(file);
  return bytes;
}

bool WriteBytes(const std::wstring& path, const std::vector<char>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  const bool written =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
  CloseHandle(file);
  return written;
}

bool ExtJourneyExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void StartExtJourney(RunningProgram& program) {
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
}

TEST(ExplorerExtensionsJourney, HiddenExtensionsAreLeftOutOfTheListAndKeptByARename) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"ExplorerHiddenExtensions");
  const std::vector<char> sound = RampWave();
  ASSERT_TRUE(WriteBytes(work + L"take.wav", sound));
  const ShellExtensionSetting restore;
  ASSERT_TRUE(ShellExtensionSetting::Set(1));
  const KnownFileType wave(L".wav");
  ASSERT_TRUE(wave.Registered());
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartExtJourney(program));
    HWND list = ExploreTypedFolder(program, work);
    ASSERT_NE(list, nullptr) << "Alt+1 showed no Explorer with its path box and list; " << program.Failure();
    POINT take{};
    ASSERT_TRUE(program.WaitUntil([&] {
      const int item = FindListItem(program, list, L"take");
      return item >= 0 && ListItemCentre(program, list, item, &take);
    })) << "the Explorer does not list take.wav as \"take\"";
    EXPECT_LT(FindListItem(program, list, L"take.wav"), 0) << "the list still shows the extension";
    program.Click(list, take);
    program.PressKeys({VK_F2});
    ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LVM_GETEDITCONTROL, 0, 0) != 0; }))
        << "F2 began no rename of the clicked file";
    TypeOverField(L"scene");
    program.PressKeysHere({VK_RETURN});
    ASSERT_TRUE(program.WaitUntil([&] { return ExtJourneyExists(work + L"scene.wav"); }))
        << "the rename typed as \"scene\" made no scene.wav";
    EXPECT_FALSE(ExtJourneyExists(work + L"scene")) << "the file lost its extension";
    EXPECT_FALSE(ExtJourneyExists(work + L"take.wav"));
    EXPECT_EQ(FileBytes(work + L"scene.wav"), sound) << "the renamed file's sound changed";
    EXPECT_TRUE(program.WaitUntil([&] { return FindListItem(program, list, L"scene") >= 0; }))
        << "the list does not show the new name without its extension";
    // A file of a type nothing registered here, written beside it, is listed
    // whole once F5 reads the folder again.
    const char notes[] = "take 1: keep the second half";
    ASSERT_TRUE(WriteBytes(work + L"notes.txt", std::vector<char>(notes, notes + sizeof notes - 1)));
    program.PressKeys({VK_F5});
    EXPECT_TRUE(program.WaitUntil([&] { return FindListItem(program, list, L"notes.txt") >= 0; }))
        << "the list hides the extension of a type the system does not know";
    EXPECT_LT(FindListItem(program, list, L"notes"), 0);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ASSERT_TRUE(ShellExtensionSetting::Set(0));
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartExtJourney(program));
    HWND list = ExploreTypedFolder(program, work);
    ASSERT_NE(list, nullptr) << program.Failure();
    EXPECT_TRUE(program.WaitUntil([&] { return FindListItem(program, list, L"scene.wav") >= 0; }))
        << "with the setting off the list does not show scene.wav whole";
    EXPECT_LT(FindListItem(program, list, L"scene"), 0);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
