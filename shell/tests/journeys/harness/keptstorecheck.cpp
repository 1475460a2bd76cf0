// Every journey leaves the prefix's store as it found it: the values of the
// program's settings keys (the "Application" key and the keys below it) and
// the files of its per-user settings folders (the framework preference file
// that names the skin, the user's templates) are read before each journey
// and compared after it. A journey that leaves one changed, added or gone
// fails, with the setting's id (and the key below the product's that holds
// it) or the file's name in the message, and the store is put back, so that
// the journeys after it (which share the prefix) meet the store they knew.
// Left out of the comparison: what the program itself keeps as it runs (the
// window placements, the plug-in cache, the last project, the block's version
// and checksum), the settings a MIDI port found for the first time is given,
// and what a first save adds to a store the program never saved in.
#include "shell/tests/journeys/harness/keptstorecheck.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "shell/prefs/storedplacements.h"

namespace journey {
namespace {

// The product's keys, and the settings folders below the user's roaming application data.
constexpr wchar_t kKeptStoreProductKey[] = L"Software\\Tavro Raz\\10.0";
constexpr wchar_t kKeptStoreApplicationKey[] = L"Application";
constexpr const wchar_t* kKeptStoreSettingsFolders[] = {L"\\Ulvo\\Tavro Raz\\", L"\\Tavro Raz\\"};
// Files larger than this (none of the settings folders' are) are compared by size and time only.
constexpr DWORD kKeptStoreLargestComparedFile = 1u << 20;
// What stands for a larger file's bytes (which are not put back).
constexpr char kKeptStoreLargeFileMark[] = "\x01large file of size ";

// What each run of the program writes by itself in the "Application" key:
// the block's version and checksum, the last project and the main ruler's
// format (the harness forgets both before each journey).
constexpr const wchar_t* kKeptStoreRunValues[] = {
    L"10000",  // the block's version
    L"10005",  // the running mark, left by a program a journey ends by force
    L"10006",  // the last open project
    L"10013",  // the main ruler's format
    L"11227",  // the block's checksum, which follows the values compared
};
// The plug-in manager's cache of the plug-ins it found (one key per scan kind).
constexpr wchar_t kKeptStorePlugInCacheKey[] = L"Application\\Plug-In Manager.";
// The time display's floating rectangle, a placement below a key of its own.
constexpr wchar_t kKeptStoreTimeDisplayKey[] = L"Application\\TimeDisplay";
constexpr StoredPlacementRange kKeptStoreTimeDisplayPlacement{3000, 3000};
// The MIDI ports' settings, one key per port found.
constexpr wchar_t kKeptStorePortsKey[] = L"Application\\MIDI\\";
constexpr wchar_t kKeptStoreControlFirst[] = L"Application\\External Control\\1001";
constexpr wchar_t kKeptStoreControlSecond[] = L"Application\\External Control\\3000";
constexpr wchar_t kKeptStoreChecksum[] = L"Application\\11227";

// A placement keeps its monitor-independent form beside the plain one, under its id plus this.
constexpr int kKeptStoreSecondPlacementForm = 0x10000;

bool KeptStoreInRange(const std::wstring& name, const StoredPlacementRange& range) {
  if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring::npos || name.size() > 6) return false;
  const int id = std::stoi(name);
  const auto in = [&](int n) { return n >= range.first && n <= range.last; };
  return in(id) || in(id - kKeptStoreSecondPlacementForm);
}

// `path` is the value's key below the product's key and its name ("Application\\10006").
bool KeptStoreRunValue(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return false;
  const std::wstring key = path.substr(0, slash), name = path.substr(slash + 1);
  if (key == kKeptStoreApplicationKey) {
    if (std::any_of(std::begin(kKeptStoreRunValues), std::end(kKeptStoreRunValues),
                    [&](const wchar_t* run) { return name == run; }))
      return true;
    int count = 0;
    const StoredPlacementRange* ranges = StoredPlacements_Ranges(&count);
    return std::any_of(ranges, ranges + count, [&](const StoredPlacementRange& r) { return KeptStoreInRange(name, r); });
  }
  if (key.rfind(kKeptStorePlugInCacheKey, 0) == 0) return true;
  if (key == kKeptStoreTimeDisplayKey) return KeptStoreInRange(name, kKeptStoreTimeDisplayPlacement);
  if (key == std::wstring(kKeptStoreApplicationKey) + L"\\" + kStoredWindowLayoutsKey)
    return KeptStoreInRange(name, StoredPlacements_LayoutRange());
  return false;
}

// The settings of a MIDI port the program finds for the first time (its
// identifier among them), which it stores as it starts: an addition there is
// the program's own.
// So are the external control settings' first values (1001, 3000), which
// it writes when it finds none.
bool KeptStorePortFound(const std::wstring& path) {
  return path.rfind(kKeptStorePortsKey, 0) == 0 || path == kKeptStoreControlFirst || path == kKeptStoreControlSecond;
}

struct KeptStoreValue {
  DWORD type = 0;
  std::vector<BYTE> data;
  bool operator==(const KeptStoreValue& other) const { return type == other.type && data == other.data; }
};
// The values of the product's keys by their key below it and name.
using KeptStoreValues = std::map<std::wstring, KeptStoreValue>;
// A file's bytes by its folder's place in kKeptStoreSettingsFolders and path below it.
using KeptStoreFiles = std::map<std::pair<size_t, std::wstring>, std::string>;

void ReadKeptStoreKey(HKEY parent, const std::wstring& below, KeptStoreValues* values) {
  HKEY key = nullptr;
  const std::wstring path = std::wstring(kKeptStoreProductKey) + (below.empty() ? L"" : L"\\" + below);
  if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  const std::wstring prefix = below.empty() ? L"" : below + L"\\";
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256, type = 0, size = 0;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    KeptStoreValue value{type, std::vector<BYTE>(size)};
    nameLength = 256;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, value.data.data(), &size) != ERROR_SUCCESS) continue;
    value.data.resize(size);
    (*values)[prefix + name] = std::move(value);
  }
  std::vector<std::wstring> subkeys;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256;
    if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.push_back(prefix + name);
  }
  RegCloseKey(key);
  for (const std::wstring& subkey : subkeys) ReadKeptStoreKey(parent, subkey, values);
}

KeptStoreValues ReadKeptStoreValues() {
  KeptStoreValues values;
  ReadKeptStoreKey(HKEY_CURRENT_USER, L"", &values);
  return values;
}

// Sets or deletes one value (its key below the product's and name).
void WriteKeptStoreValue(const std::wstring& path, const KeptStoreValue* value) {
  const size_t slash = path.find_last_of(L'\\');
  const std::wstring key = std::wstring(kKeptStoreProductKey) + (slash == std::wstring::npos ? L"" : L"\\" + path.substr(0, slash));
  const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  HKEY open = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &open, nullptr) != ERROR_SUCCESS)
    return;
  if (value)
    RegSetValueExW(open, name.c_str(), 0, value->type, value->data.data(), static_cast<DWORD>(value->data.size()));
  else
    RegDeleteValueW(open, name.c_str());
  RegCloseKey(open);
}

std::wstring KeptStoreRoamingFolder() {
  wchar_t base[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, base, CSIDL_APPDATA, FALSE)) return L"";
  return base;
}

std::string ReadKeptStoreFile(const std::wstring& path, const WIN32_FIND_DATAW& found) {
  if (found.nFileSizeHigh != 0 || found.nFileSizeLow > kKeptStoreLargestComparedFile)
    return kKeptStoreLargeFileMark + std::to_string(found.nFileSizeLow) + " written " +
           std::to_string(found.ftLastWriteTime.dwLowDateTime);
  std::string bytes;
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(found.nFileSizeLow);
  DWORD read = 0;
  if (!ReadFile(file, bytes.data(), found.nFileSizeLow, &read, nullptr)) read = 0;
  bytes.resize(read);
  CloseHandle(file);
  return bytes;
}

void ReadKeptStoreFolder(size_t place, const std::wstring& folder, const std::wstring& below, KeptStoreFiles* files) {
  WIN32_FIND_DATAW found{};
  const HANDLE find = FindFirstFileW((folder + below + L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ReadKeptStoreFolder(place, folder, below + name + L"\\", files);
    else
      (*files)[{place, below + name}] = ReadKeptStoreFile(folder + below + name, found);
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

KeptStoreFiles ReadKeptStoreFiles(const std::wstring& roaming) {
  KeptStoreFiles files;
  if (roaming.empty()) return files;
  for (size_t i = 0; i < std::size(kKeptStoreSettingsFolders); ++i)
    ReadKeptStoreFolder(i, roaming + kKeptStoreSettingsFolders[i], L"", &files);
  return files;
}

bool WriteKeptStoreFile(const std::wstring& path, const std::string& bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool wrote = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return wrote;
}

std::string KeptStoreNarrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class KeepTheStore final : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    values_ = ReadKeptStoreValues();
    roaming_ = KeptStoreRoamingFolder();
    files_ = ReadKeptStoreFiles(roaming_);
  }

  // The result printer has told the journey's end before this runs: the failures name it.
  void OnTestEnd(const ::testing::TestInfo& test) override {
    const std::string journey = std::string(test.test_suite_name()) + "." + test.name();
    CompareTheValues(journey);
    CompareTheFiles(journey);
  }

  void CompareTheValues(const std::string& journey) const {
    const KeptStoreValues now = ReadKeptStoreValues();
    // A store the program never saved in (no checksum) gets its first save's values.
    const bool saved = values_.count(kKeptStoreChecksum) != 0;
    std::wstring list;
    for (const auto& [path, value] : values_) {
      if (KeptStoreRunValue(path)) continue;
      const auto found = now.find(path);
      if (found != now.end() && found->second == value) continue;
      list += L"\n  setting " + path + (found == now.end() ? L" deleted" : L" changed");
      WriteKeptStoreValue(path, &value);
    }
    for (const auto& [path, value] : now) {
      if (values_.count(path) || KeptStoreRunValue(path) || !saved || KeptStorePortFound(path)) continue;
      list += L"\n  setting " + path + L" added";
      WriteKeptStoreValue(path, nullptr);
    }
    if (!list.empty())
      ADD_FAILURE() << journey << " left the program's settings changed (keep a StoreSnapshot while it runs), now put back:"
                    << KeptStoreNarrow(list);
  }

  void CompareTheFiles(const std::string& journey) const {
    const KeptStoreFiles now = ReadKeptStoreFiles(roaming_);
    std::wstring list;
    const auto pathOf = [&](const std::pair<size_t, std::wstring>& file) {
      return roaming_ + kKeptStoreSettingsFolders[file.first] + file.second;
    };
    for (const auto& [file, bytes] : files_) {
      const auto found = now.find(file);
      if (found != now.end() && found->second == bytes) continue;
      list += L"\n  file " + pathOf(file) + (found == now.end() ? L" deleted" : L" changed");
      if (bytes.rfind(kKeptStoreLargeFileMark, 0) != 0) WriteKeptStoreFile(pathOf(file), bytes);
    }
    for (const auto& [file, bytes] : now) {
      if (files_.count(file)) continue;
      list += L"\n  file " + pathOf(file) + L" added";
      DeleteFileW(pathOf(file).c_str());
    }
    if (!list.empty())
      ADD_FAILURE() << journey << " left the program's settings folders changed (put back what it writes), now put back:"
                    << KeptStoreNarrow(list);
  }

  KeptStoreValues values_;
  std::wstring roaming_;
  KeptStoreFiles files_;
};

}  // namespace

::testing::TestEventListener* NewKeptStoreCheck() { return new KeepTheStore; }

}  // namespace journey
