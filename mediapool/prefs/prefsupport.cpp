/*
 * Backs several preference pages: it fills their controls, turns spinner scrolls into settings and
 * checks folders and memory for defaults. The pages share one PrefsPageSettings, which the
 * functions change in place. A spinner handler works out the new value, limits it, stores it,
 * writes it back to the edit and spinner, and then marks the sheet as changed. Full-screen modes
 * travel as one packed number in the combo's item data, written by Prefs_ResolutionData and
 * unpacked by Prefs_UpdateFullScreenControls.
 */
#include "mediapool/prefs/prefsupport.h"

#include <commctrl.h>
#include <prsht.h>
#include <shlwapi.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <string>

namespace {

constexpr LCID kJapanese = 0x411;
constexpr uint32_t kMemoryCapMB = 2048, kRamFloorMB = 64, kRamCeilingMB = 350, kRamSystemMB = 384;
constexpr int kRecentLow = 1, kRecentHigh = 9;
constexpr int kScrollEndTrack = 8, kScrollEndScroll = 9;  // SB_ENDSCROLL and the track end: read the edit

// Set by CheckLocale and never cleared, so a positive answer is remembered for the rest of the
// run.
bool g_japanese = false;

// The system passes each locale id as hexadecimal text, hence base 16. Returning TRUE keeps the
// enumeration going, even after a hit.
BOOL CALLBACK CheckLocale(LPWSTR text) {
  if (std::wcstoul(text, nullptr, 16) == kJapanese) g_japanese = true;
  return TRUE;
}

// An empty edit or one that is not a number gives the fallback, which a plain 0 could not be told
// from without the ok flag.
int EditNumber(HWND dialog, int id, int fallback) {
  BOOL ok = FALSE;
  const int v = static_cast<int>(GetDlgItemInt(dialog, id, &ok, TRUE));
  return ok ? v : fallback;
}

HWND BuddyOf(HWND spinner) { return reinterpret_cast<HWND>(SendMessageW(spinner, UDM_GETBUDDY, 0, 0)); }

// Reads leading digits only, so "12 ms" gives 12; an edit with no number at its start gives the
// fallback.
int BuddyNumber(HWND spinner, int fallback) {
  HWND buddy = BuddyOf(spinner);
  if (!buddy) return fallback;
  wchar_t text[32] = {};
  GetWindowTextW(buddy, text, 32);
  wchar_t* end = nullptr;
  const long v = std::wcstol(text, &end, 10);
  return end != text ? static_cast<int>(v) : fallback;
}

// Text and position are set together, so a later scroll that reads the position goes on from the
// number shown.
void SetBuddy(HWND spinner, int value) {
  if (HWND buddy = BuddyOf(spinner)) SetWindowTextW(buddy, std::to_wstring(value).c_str());
  SendMessageW(spinner, UDM_SETPOS32, 0, value);
}

// PSM_CHANGED makes the property sheet enable its Apply button. The sheet is the page's parent
// window.
void MarkChanged(HWND dialog, PrefsPageSettings* s) {
  s->changed = 1;
  if (HWND sheet = GetParent(dialog)) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(dialog), 0);
}

// The spinner's new value after the scroll: 8 and 9 take the edit's number,
// the others step from the current value.
int SpinValue(HWND spinner, int code, int current) {
  if (code == kScrollEndTrack || code == kScrollEndScroll) return BuddyNumber(spinner, current);
  const int position = static_cast<int>(SendMessageW(spinner, UDM_GETPOS32, 0, 0));
  return position;
}

}  // namespace

bool Prefs_IsJapaneseLocaleInstalled() {
  // A negative answer is not remembered: every call enumerates again until the locale is found.
  if (!g_japanese) EnumSystemLocalesW(CheckLocale, LCID_INSTALLED);
  return g_japanese;
}

bool Folder_IsWritable(const wchar_t* folder) {
  if (!folder || !*folder || !PathIsDirectoryW(folder)) return false;
  wchar_t file[MAX_PATH] = {};
  // With 0 as the unique number GetTempFileNameW creates the file itself. That is the first test
  // of write access and the reason the open below uses OPEN_EXISTING.
  if (!GetTempFileNameW(folder, L"qzw", 0, file)) return false;
  HANDLE h = CreateFileW(file, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  const bool ok = h != INVALID_HANDLE_VALUE;
  // The handle must be closed before the delete, as it was opened without sharing.
  if (ok) CloseHandle(h);
  DeleteFileW(file);
  return ok;
}

// Leaves a writable path alone. Otherwise the first writable one of the default folder and the
// program folder replaces it, with the temp folder as the last resort. The default folder is
// passed over when legacyPathBehavior is set.
void Prefs_ValidateProjectsFolder(wchar_t* path, int capacity, const PrefsPageSettings& settings,
                                  const wchar_t* defaultFolder, const wchar_t* programFolder) {
  if (!path || capacity <= 0 || Folder_IsWritable(path)) return;
  auto take = [&](const wchar_t* folder) {
    std::wstring f = folder ? folder : L"";
    // Whichever of these folders is taken, the path ends in a backslash.
    if (!f.empty() && f.back() != L'\\') f += L'\\';
    if (f.empty() || !Folder_IsWritable(f.c_str())) return false;
    lstrcpynW(path, f.c_str(), capacity);
    return true;
  };
  if (!settings.legacyPathBehavior && defaultFolder) {
    // The result can be ignored: the folder may exist already, and take tests it for writing in
    // any case.
    CreateDirectoryW(defaultFolder, nullptr);
    if (take(defaultFolder)) return;
  }
  if (take(programFolder)) return;
  wchar_t temp[MAX_PATH] = {}, longTemp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // The temp path may hold short 8.3 names; if it cannot be lengthened it is used as it is.
  if (!GetLongPathNameW(temp, longTemp, MAX_PATH)) lstrcpynW(longTemp, temp, MAX_PATH);
  lstrcpynW(path, longTemp, capacity);
}

// The lesser of a quarter of the memory and half of what is left above 384 MB, held within 64 to
// 350. For 1024 MB that is min(256, 320) = 256, for 600 MB min(150, 108) = 108, and for 2048 MB
// min(512, 832) = 512, cut to 350. The two rules meet at 768 MB, where both give 192.
uint32_t Prefs_RamPreviewCapFor(uint32_t memoryMB) {
  const uint32_t m = std::min(memoryMB, kMemoryCapMB);
  const uint32_t a = m / 4, b = (m - kRamSystemMB) / 2;  // below 384 MB the second wraps and the first wins
  return std::clamp(std::min(a, b), kRamFloorMB, kRamCeilingMB);
}

uint32_t Prefs_DefaultMaxRamPreview() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatusEx(&status);
  // Limited before the cast, because the low 32 bits alone would turn exactly 8 GB into 0.
  const uint32_t bytes32 = static_cast<uint32_t>(std::min<DWORDLONG>(status.ullTotalPhys, 0xFFFFFFFFull));
  const uint32_t mb = static_cast<uint32_t>(std::min(static_cast<double>(bytes32) / (1 << 20) + 0.5,
                                                     static_cast<double>(kMemoryCapMB)));
  return Prefs_RamPreviewCapFor(mb);
}

void Prefs_InitRecentFilesControls(PrefsPageSettings* s, HWND dialog) {
  CheckDlgButton(dialog, kPrefsRecentFilesBox, s->recentFilesMenu ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, kPrefsRecentFilesEdit), s->recentFilesMenu != 0);
  EnableWindow(GetDlgItem(dialog, kPrefsRecentFilesSpin), s->recentFilesMenu != 0);
  SetDlgItemInt(dialog, kPrefsRecentFilesEdit, static_cast<UINT>(s->maxRecentFiles), FALSE);
  HWND spin = GetDlgItem(dialog, kPrefsRecentFilesSpin);
  SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kPrefsRecentFilesEdit)), 0);
  SendMessageW(spin, UDM_SETRANGE32, kRecentLow, kRecentHigh);
  SendMessageW(spin, UDM_SETPOS32, 0, 6);
  SetDlgItemTextW(dialog, kPrefsTempFolderEdit, s->tempFolder);
  ULARGE_INTEGER free{};
  // The first figure returned is the space open to the current user, which a disk quota can make
  // smaller than the disk's free space. If the query fails, the space text stays as it was.
  if (s->tempFolder[0] && GetDiskFreeSpaceExW(s->tempFolder, &free, nullptr, nullptr)) {
    wchar_t text[64] = {};
    StrFormatByteSizeW(static_cast<LONGLONG>(free.QuadPart), text, 64);
    SetDlgItemTextW(dialog, kPrefsTempFolderSpace, text);
  }
}

void Prefs_OnRecentFilesSpin(PrefsPageSettings* s, int code, HWND spinner, HWND dialog) {
  if (!spinner || GetDlgCtrlID(spinner) != kPrefsRecentFilesSpin) return;
  const int value = std::clamp(SpinValue(spinner, code, s->maxRecentFiles), kRecentLow, kRecentHigh);
  // An unchanged value stops here, so a scroll that ends where it began does not enable Apply.
  if (value == s->maxRecentFiles) return;
  s->maxRecentFiles = value;
  SetBuddy(spinner, value);
  MarkChanged(dialog, s);
}

// Takes the controls' final state, typed numbers included: "12" is stored as 9, "0" as 1, and an
// unreadable edit keeps the old count.
void Prefs_ApplyRecentFiles(HWND dialog, PrefsPageSettings* s) {
  s->recentFilesMenu = IsDlgButtonChecked(dialog, kPrefsRecentFilesBox) == BST_CHECKED ? 1 : 0;
  s->maxRecentFiles = std::clamp(EditNumber(dialog, kPrefsRecentFilesEdit, s->maxRecentFiles), kRecentLow, kRecentHigh);
}

// Width takes bits 0 to 12, height 13 to 25 and depth 26 to 31, so either dimension can be 8191 at
// most. 1920 x 1080 at 32 bits gives 1920 + 1080 * 8192 + 32 * 67108864 = 2156332928.
// Prefs_UpdateFullScreenControls relies on this layout.
LPARAM Prefs_ResolutionData(uint32_t width, uint32_t height, uint32_t bits) {
  return static_cast<LPARAM>((width & 0x1FFF) | ((height & 0x1FFF) << 13) | ((bits & 0x3F) << 26));
}

void Prefs_UpdateFullScreenControls(PrefsPageSettings* s, HWND dialog) {
  const int devices = static_cast<int>(SendDlgItemMessageW(dialog, kPrefsFullScreenDevices, CB_GETCOUNT, 0, 0));
  // Mode 2 needs a second device; with one or none it drops to mode 1 before the check boxes are
  // set from it.
  if (devices <= 1 && s->fullScreenMode == 2) s->fullScreenMode = 1;
  const LRESULT at = SendDlgItemMessageW(dialog, kPrefsFullScreenResolutions, CB_GETCURSEL, 0, 0);
  if (at >= 0) {
    // A depth of 32 sets the top bit, so the data is handled as unsigned; a signed shift would
    // bring the depth back negative.
    const uint32_t data = static_cast<uint32_t>(SendDlgItemMessageW(dialog, kPrefsFullScreenResolutions, CB_GETITEMDATA, at, 0));
    s->fullScreenWidth = data & 0x1FFF;
    s->fullScreenHeight = (data >> 13) & 0x1FFF;
    // A depth of 0 stands for the current depth and must survive a change of resolution.
    if (s->fullScreenBits != 0) s->fullScreenBits = data >> 26;
  }
  CheckDlgButton(dialog, kPrefsFullScreenBox, s->fullScreenDisplay ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kPrefsFullScreenPlayback, s->fullScreenMode == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kPrefsFullScreenAlways, s->fullScreenMode == 2 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kPrefsFullScreenCurrentDepth, s->fullScreenBits == 0 ? BST_CHECKED : BST_UNCHECKED);
  for (int id : {kPrefsFullScreenLabel, kPrefsFullScreenDevices, kPrefsFullScreenPlayback,
                 kPrefsFullScreenResolutionLabel, kPrefsFullScreenResolutions, kPrefsFullScreenCurrentDepth})
    EnableWindow(GetDlgItem(dialog, id), s->fullScreenDisplay != 0);
  EnableWindow(GetDlgItem(dialog, kPrefsFullScreenAlways), s->fullScreenDisplay != 0 && devices > 1);
}

// Returns 1 on every path. The first switch picks the current value and limits, the second stores
// the result, so a new spinner needs a case in both.
int Prefs_OnVideoPageSpin(HWND dialog, int code, HWND spinner, PrefsPageSettings* s, uint32_t ramMaximum) {
  if (!spinner) return 1;
  const int id = GetDlgCtrlID(spinner);
  int current = 0, low = 0, high = 0;
  switch (id) {
    // Safe areas are stored as fractions and spun as whole percents. Rounding matters: 0.29 * 100
    // falls just under 29 and would be cut to 28.
    case kPrefsTitleSafeSpin: current = static_cast<int>(std::lround(s->titleSafe * 100)); high = 40; break;
    case kPrefsActionSafeSpin: current = static_cast<int>(std::lround(s->actionSafe * 100)); high = 40; break;
    case kPrefsGridVSpin: current = static_cast<int>(s->gridDivisionsV); high = 20; break;
    case kPrefsGridHSpin: current = static_cast<int>(s->gridDivisionsH); high = 20; break;
    case kPrefsRamPreviewSpin: current = static_cast<int>(s->maxRamPreviewMB); high = static_cast<int>(ramMaximum); break;
    case kPrefsRenderThreadsSpin: current = static_cast<int>(s->maxRenderThreads); low = 1; high = 16; break;
    default: return 1;
  }
  // std::clamp needs low <= high, so ramMaximum must fit in an int.
  const int value = std::clamp(SpinValue(spinner, code, current), low, high);
  if (value == current) return 1;
  switch (id) {
    case kPrefsTitleSafeSpin: s->titleSafe = value / 100.0; break;
    case kPrefsActionSafeSpin: s->actionSafe = value / 100.0; break;
    case kPrefsGridVSpin: s->gridDivisionsV = static_cast<uint32_t>(value); break;
    case kPrefsGridHSpin: s->gridDivisionsH = static_cast<uint32_t>(value); break;
    case kPrefsRamPreviewSpin: s->maxRamPreviewMB = static_cast<uint32_t>(value); break;
    case kPrefsRenderThreadsSpin: s->maxRenderThreads = static_cast<uint32_t>(value); break;
    default: break;
  }
  SetBuddy(spinner, value);
  MarkChanged(dialog, s);
  return 1;
}

namespace {

// An Editing page spinner: its edit, its maximum and its default position.
struct EditingSpinner {
  WORD spinner, edit;
  int maximum, position;
};
constexpr EditingSpinner kEditingSpinners[] = {
    {kPrefsStillSpin, kPrefsStillEdit, 60000, 5000},
    {kPrefsOverlapSpin, kPrefsOverlapEdit, 60000, 1000},
    {kPrefsEnvelopeFadeSpin, kPrefsEnvelopeFadeEdit, 5000, 50},
    {kPrefsCdGapSpin, kPrefsCdGapEdit, 4500, 150},
};
constexpr struct {
  WORD list;
  UINT firstText;
} kEditingLists[] = {
    {kPrefsOverlapAlignList, kPrefsOverlapAlignTexts},
    {kPrefsEnvelopeFadeAlignList, kPrefsEnvelopeFadeAlignTexts},
    {kPrefsShuttleSpeedList, kPrefsShuttleSpeedTexts},
};
constexpr int kEditingListItems = 3;

}  // namespace

void Prefs_InitEditingControls(HWND dialog) {
  for (const EditingSpinner& s : kEditingSpinners) {
    HWND spinner = GetDlgItem(dialog, s.spinner);
    HWND edit = GetDlgItem(dialog, s.edit);
    if (!spinner || !edit) continue;
    SendMessageW(spinner, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    // The range has to come before the position, which the control limits to the range in force:
    // 5000 would not survive the default one.
    SendMessageW(spinner, UDM_SETRANGE32, 0, s.maximum);
    SendMessageW(spinner, UDM_SETPOS32, 0, s.position);
  }
  HINSTANCE module = GetModuleHandleW(nullptr);
  for (const auto& l : kEditingLists) {
    HWND list = GetDlgItem(dialog, l.list);
    if (!list) continue;
    // Emptied first, so a second call does not double the entries.
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < kEditingListItems; ++i) {
      wchar_t text[64] = {};
      // Each list's three texts need consecutive string ids, starting at firstText.
      LoadStringW(module, l.firstText + static_cast<UINT>(i), text, 64);
      SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
  }
}

// The first match wins when several items carry the same data. A missing combo reports a count of
// 0 and so gives -1, as does a value not in the list.
int Prefs_FindComboItem(HWND dialog, int comboId, LPARAM value) {
  HWND combo = GetDlgItem(dialog, comboId);
  const int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (SendMessageW(combo, CB_GETITEMDATA, i, 0) == value) return i;
  return -1;
}
