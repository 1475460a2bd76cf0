/*
 * Keeps a most-recent-first list of folder paths as numbered strings in the settings store and
 * copies it into a combo box. Reading and adding each open the section's key, take the entry limit
 * from it, walk the numbered entries upward from the first, and close the key before returning.
 * Adding for a combo box checks the disk first, stores the folder, then fills the box again from
 * the store, so the box shows what was really kept.
 */
#include "shell/files/filedialog/recentfolders.h"

#include "kernel/base/qzmetric.h"
#include "shell/app/programstate.h"

namespace {

// Entry i is stored under value 1000 + i, so a full list of 300 ends at value 1299.
constexpr int kCountMetric = 100, kFirstFolderMetric = 1000;
constexpr int32_t kDefaultCount = 15, kMostCount = 300;

// The section's key under the application's, or null (closed by the caller).
HQZMETRIC OpenSection(const wchar_t* section) {
  HQZMETRIC key = nullptr;
  if (!g_appState.applicationKey || !section) return nullptr;
  if (FAILED(QzMetric_OpenSubKey(g_appState.applicationKey, section, &key))) return nullptr;
  return key;
}

int32_t CountOf(HQZMETRIC key) {
  // Set beforehand, so the limit is 15 even if the read leaves it untouched.
  int32_t count = kDefaultCount;
  QzGetMetricEx(key, kCountMetric, &count, kDefaultCount, 0, kMostCount);
  return count;
}

std::wstring EntryOf(HQZMETRIC key, int index) {
  wchar_t text[MAX_PATH] = {};
  QzGetMetricStringEx(key, kFirstFolderMetric + index, text, MAX_PATH, L"");
  return text;
}

}  // namespace

std::vector<std::wstring> RecentFolders_Read(const wchar_t* section) {
  std::vector<std::wstring> folders;
  HQZMETRIC key = OpenSection(section);
  if (!key) return folders;
  const int32_t count = CountOf(key);
  for (int i = 0; i < count; ++i) {
    std::wstring folder = EntryOf(key, i);
    // An empty entry is skipped, not taken as the end, so a gap does not hide the folders after
    // it.
    if (!folder.empty()) folders.push_back(std::move(folder));
  }
  QzMetric_Close(key);
  return folders;
}

HRESULT RecentFolders_Add(const wchar_t* section, const wchar_t* folder) {
  if (!folder || !folder[0]) return E_INVALIDARG;
  HQZMETRIC key = OpenSection(section);
  if (!key) return E_FAIL;
  const int32_t count = CountOf(key);
  // Each entry takes the one above it, down to the folder's old place or
  // the first empty entry; past the last one the oldest drops out.
  std::wstring moving = folder;
  HRESULT hr = S_OK;
  for (int i = 0; i < count && SUCCEEDED(hr); ++i) {
    // Read before the write below replaces it. With A, B, C stored, adding C writes C, A, B and
    // stops, since the entry last read was C itself; adding D goes on to write C into the fourth
    // entry.
    const std::wstring held = EntryOf(key, i);
    hr = QzSetMetricString(key, kFirstFolderMetric + i, moving.c_str());
    if (held.empty() || _wcsicmp(held.c_str(), folder) == 0) break;
    moving = held;
  }
  QzMetric_Close(key);
  return hr;
}

void RecentFolders_FillCombo(const wchar_t* section, HWND combo) {
  if (!combo) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (const std::wstring& folder : RecentFolders_Read(section))
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(folder.c_str()));
}

void RecentFolders_AddIfFolder(HWND combo, const wchar_t* section, const wchar_t* folder) {
  const DWORD attributes = folder ? GetFileAttributesW(folder) : INVALID_FILE_ATTRIBUTES;
  // The failure value has all bits set, so it would pass the directory test if it were not ruled
  // out first.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  if (SUCCEEDED(RecentFolders_Add(section, folder))) RecentFolders_FillCombo(section, combo);
}
