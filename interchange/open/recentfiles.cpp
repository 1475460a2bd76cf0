/*
 * Keeps the recently opened paths in one process-wide list, newest first, and mirrors it into the
 * settings store and the frame's first menu. The list is read from the store on first use; a
 * change to it is written back, then the menu is rebuilt from it. Opening an entry goes through
 * the open list, whose result decides whether the path moves to the top, stays where it is or is
 * dropped.
 */
#include "interchange/open/recentfiles.h"

#include <algorithm>
#include <vector>

#include "framework/appprefs.h"
#include "interchange/open/openlist.h"
#include "interchange/open/openlisthost.h"
#include "interchange/open/recentfilestore.h"
#include "kernel/base/qzmetric.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr UINT kFileExitCommand = CMD_FILE_EXIT;
constexpr int kPathCapacity = MAX_PATH;
constexpr int kMenuTextCapacity = MAX_PATH * 2 + 8;
constexpr ULONG_PTR kSeparatorMark = 0x52435446;  // item data of the separator before the entries

std::vector<std::wstring> g_entries;
// Kept apart from the list itself, so that an empty stored list is not read again at each call.
bool g_loaded = false;

void EnsureLoaded() {
  if (!g_loaded) RecentFiles_Load();
}

// Only case is ignored: another spelling of the same file, such as a relative path, counts as a
// different entry.
bool SamePath(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

// The menu text: "&N path" (or only the file's name, as the preferences ask)
// with the ampersands doubled.
std::wstring MenuText(int index, const std::wstring& fullPath) {
  std::wstring path = fullPath;
  if (!g_appPrefs.general.showFullPathsForRecentFiles) {
    const size_t slash = path.find_last_of(L"\\/");
    if (slash != std::wstring::npos) path = path.substr(slash + 1);
  }
  // Index 0 with "C:\R&D\a.qz" gives "&1 C:\R&&D\a.qz": the first ampersand marks the access key,
  // the doubled one shows as a plain character.
  std::wstring text = L"&" + std::to_wstring(index + 1) + L" ";
  for (wchar_t c : path) {
    if (c == L'&') text += L'&';
    text += c;
  }
  if (text.size() > static_cast<size_t>(kMenuTextCapacity)) text.resize(kMenuTextCapacity);
  return text;
}

HMENU FileMenuOf(HWND frame) {
  HMENU bar = frame ? GetMenu(frame) : nullptr;
  return bar ? GetSubMenu(bar, 0) : nullptr;
}

}  // namespace

void RecentFiles_Load() {
  // The host must be installed before the first use, as whatever is read then stays until this is
  // called again.
  g_loaded = true;
  g_entries = RecentFileStore_Read(OpenList_Host().SettingsKey(), kRecentFilesMax);
}

void RecentFiles_Save() {
  if (HQZMETRIC key = OpenList_Host().SettingsKey()) RecentFileStore_Write(key, g_entries, kRecentFilesMax);
}

int RecentFiles_Count() {
  EnsureLoaded();
  return static_cast<int>(g_entries.size());
}

std::wstring RecentFiles_Get(int index) {
  EnsureLoaded();
  return index >= 0 && index < static_cast<int>(g_entries.size()) ? g_entries[index] : std::wstring();
}

void RecentFiles_Add(HWND frame, const wchar_t* path) {
  if (!path || !*path || wcslen(path) >= static_cast<size_t>(kPathCapacity)) return;
  EnsureLoaded();
  const std::wstring entry(path);
  // A path already on top costs no write or menu rebuild, and keeps its earlier spelling.
  if (!g_entries.empty() && SamePath(g_entries.front(), entry)) return;
  // The old place goes before the new one is made: A, B, C with b added becomes b, A, C.
  g_entries.erase(std::remove_if(g_entries.begin(), g_entries.end(), [&](const std::wstring& e) { return SamePath(e, entry); }),
                  g_entries.end());
  g_entries.insert(g_entries.begin(), entry);
  if (g_entries.size() > static_cast<size_t>(kRecentFilesMax)) g_entries.resize(kRecentFilesMax);
  RecentFiles_Save();
  RecentFiles_RebuildMenu(frame, nullptr);
}

HRESULT RecentFiles_Open(HWND frame, int index) {
  // A copy, which stays valid while the calls below change the list.
  const std::wstring path = RecentFiles_Get(index);
  if (path.empty()) return E_INVALIDARG;
  // A project loads by a queued job, which moves it to the top once loaded.
  BOOL queued = FALSE;
  const HRESULT hr = OpenList_OpenPath(path.c_str(), OPENLIST_QUEUE_PROJECT, &queued);
  // 1 is a success code too, but means nothing was opened, so it leaves the list alone.
  if (SUCCEEDED(hr) && hr != 1) {
    if (!queued) RecentFiles_Add(frame, path.c_str());
  } else if (FAILED(hr) && hr != QZ_E_CANCELLED) {
    // A file that no longer opens leaves the list; a cancelled open keeps it.
    RecentFiles_Remove(frame, path.c_str());
  }
  return hr;
}

void RecentFiles_Remove(HWND frame, const wchar_t* path) {
  if (!path) return;
  EnsureLoaded();
  const std::wstring entry(path);
  const size_t before = g_entries.size();
  std::erase_if(g_entries, [&](const std::wstring& e) { return SamePath(e, entry); });
  if (g_entries.size() == before) return;
  RecentFiles_Save();
  RecentFiles_RebuildMenu(frame, nullptr);
}

void RecentFiles_RebuildMenu(HWND frame, HMENU popup) {
  EnsureLoaded();
  HMENU menu = popup ? popup : FileMenuOf(frame);
  if (!menu) return;
  // The whole id range is cleared, as the last build may have shown more entries than this one
  // will.
  for (UINT id = kRecentFilesFirstCommand; id < kRecentFilesFirstCommand + kRecentFilesMax; ++id) {
    DeleteMenu(menu, id, MF_BYCOMMAND);
  }
  // Separators have no id of their own here, so the mark finds ours; going backwards keeps the
  // positions still to visit valid.
  for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
    MENUITEMINFOW info{sizeof(info)};
    info.fMask = MIIM_FTYPE | MIIM_DATA;
    if (GetMenuItemInfoW(menu, i, TRUE, &info) && (info.fType & MFT_SEPARATOR) && info.dwItemData == kSeparatorMark) {
      DeleteMenu(menu, i, MF_BYPOSITION);
    }
  }
  // The preferences switch the list off or show fewer entries than it keeps.
  const size_t shown = std::min(g_entries.size(), static_cast<size_t>(std::clamp<uint32_t>(
                                                      g_appPrefs.startup.maxRecentFiles, 1, kRecentFilesMax)));
  // Leaving only after the deletions lets a list that was emptied or switched off vanish from the
  // menu.
  if (g_entries.empty() || !g_appPrefs.general.enableRecentFilesMenu) return;
  // Above the separator before Exit, or at the end of a menu without Exit.
  int at = -1;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (GetMenuItemID(menu, i) == kFileExitCommand) at = i;
  }
  if (at < 0) at = GetMenuItemCount(menu);
  MENUITEMINFOW before{sizeof(before)};
  before.fMask = MIIM_FTYPE;
  // With a separator at 8 and Exit at 9, the entries' own separator goes in at 8 and the entries
  // from 9, and the old separator stays above Exit.
  if (at > 0 && GetMenuItemInfoW(menu, at - 1, TRUE, &before) && (before.fType & MFT_SEPARATOR)) --at;
  MENUITEMINFOW separator{sizeof(separator)};
  separator.fMask = MIIM_FTYPE | MIIM_DATA;
  separator.fType = MFT_SEPARATOR;
  separator.dwItemData = kSeparatorMark;
  InsertMenuItemW(menu, at++, TRUE, &separator);
  for (size_t i = 0; i < shown; ++i) {
    std::wstring text = MenuText(static_cast<int>(i), g_entries[i]);
    MENUITEMINFOW item{sizeof(item)};
    item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_STATE;
    item.fType = MFT_STRING;
    item.fState = MFS_ENABLED;
    // Ids follow the list's order, so an id less the first one is the entry's index.
    item.wID = kRecentFilesFirstCommand + static_cast<UINT>(i);
    item.dwTypeData = text.data();
    InsertMenuItemW(menu, at++, TRUE, &item);
  }
}
