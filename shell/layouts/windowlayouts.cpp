#include "shell/layouts/windowlayouts.h"

#include <shlobj.h>

#include <cstring>
#include <vector>

#include "framework/strings.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/base/qzmetric.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/app/questionbox.h"
#include "shell/prefs/xmlprefsfile.h"
#include "ui/keymap/keycontexts.h"
#include "ui/keymap/shortcuttext.h"

const wchar_t kLayoutFileExtension[] = L"TavroWindowLayout";

namespace {

const wchar_t kValueLayout[] = L"WindowLayout";
const wchar_t kValueVersion[] = L"WindowLayoutVersion";
const wchar_t kValueWidth[] = L"width";
const wchar_t kValueHeight[] = L"height";
constexpr int32_t kOldestVersion = 2;
constexpr int kWindowLayoutsPathCapacity = 260;
constexpr int kMenuTextCapacity = 300;
const wchar_t kProductFolder[] = L"Tavro Raz";
const wchar_t kProductVersionFolder[] = L"10.0";
const wchar_t kStandardLayoutsFolder[] = L"Standard Layouts";

struct BuiltInLayout {
  UINT command;
  const wchar_t* name;
  UINT textId;
};
constexpr BuiltInLayout kBuiltIns[kLayoutBuiltInCount] = {
    {CMD_VIEW_WINDOW_LAYOUTS_LOAD_AUDIO_MIXING, L"Audio Mixing", 44781},
    {CMD_VIEW_WINDOW_LAYOUTS_LOAD_COLOR_CORRECTION, L"Color Correction", 44782},
};

HQZMETRIC Key() { return g_appState.applicationKey; }
bool SlotInRange(int n) { return n >= 0 && n < kLayoutSlotCount; }
bool FileExists(const wchar_t* path) { return path && *path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

bool WorkArea(int32_t* width, int32_t* height) {
  RECT work{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return false;
  *width = work.right - work.left;
  *height = work.bottom - work.top;
  return true;
}

// The file name without folder and extension.
std::wstring LayoutName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  return name;
}

std::wstring LoadText(UINT id) {
  CQzString text;
  text.LoadString(nullptr, id);
  return std::wstring(text.GetString());
}

int Say(UINT stringId, const wchar_t* subject, UINT style) {
  return App_AskQuestionAbout(Frame_GetWindow(), stringId, subject ? subject : L"", style);
}

void SetItem(HMENU menu, UINT command, const std::wstring& text, bool enabled, bool radioChecked) {
  MENUITEMINFOW info{sizeof(info)};
  info.fMask = MIIM_STRING | MIIM_STATE | MIIM_FTYPE;
  if (!GetMenuItemInfoW(menu, command, FALSE, &info)) return;
  // The item keeps its keys after the text, as every item of the main menu does.
  std::vector<wchar_t> buffer(text.begin(), text.end());
  buffer.resize(text.size() + kMenuTextCapacity, 0);
  const tQZLIST* lists[kMainMenuKeyListCount];
  KeyMap_MainMenuLists(lists);
  MenuText_SetShortcut(buffer.data(), static_cast<int>(buffer.size()), command, lists, kMainMenuKeyListCount);
  info.fMask = MIIM_STRING | MIIM_STATE | MIIM_FTYPE;
  info.dwTypeData = buffer.data();
  info.fType |= MFT_RADIOCHECK;
  info.fState = (enabled ? MFS_ENABLED : MFS_GRAYED) | (radioChecked ? MFS_CHECKED : 0);
  SetMenuItemInfoW(menu, command, FALSE, &info);
}

std::wstring Formatted(const wchar_t* format, int number, const std::wstring& text) {
  wchar_t buffer[kMenuTextCapacity];
  _snwprintf(buffer, kMenuTextCapacity, format, number, text.c_str());
  buffer[kMenuTextCapacity - 1] = 0;
  return buffer;
}

}  // namespace

int WindowLayouts_SlotCount() { return kLayoutSlotCount; }

std::wstring WindowLayouts_GetSlotPath(int n) {
  if (!SlotInRange(n) || !Key()) return {};
  wchar_t path[kWindowLayoutsPathCapacity] = {};
  QzGetMetricStringEx(Key(), kLayoutSlotPathMetric + n, path, kWindowLayoutsPathCapacity, L"");
  return path;
}

HRESULT WindowLayouts_SetSlotPath(int n, const wchar_t* path) {
  if (!SlotInRange(n)) return E_INVALIDARG;
  if (!Key()) return E_UNEXPECTED;
  if (path && wcslen(path) >= static_cast<size_t>(kWindowLayoutsPathCapacity)) return E_INVALIDARG;
  return QzSetMetricString(Key(), kLayoutSlotPathMetric + n, path ? path : L"");
}

int WindowLayouts_GetSelected() {
  if (!Key()) return -1;
  int32_t value = -1;
  QzGetMetricEx(Key(), kLastWindowLayoutMetric, &value, -1, -1, kLayoutSlotCount - 1);
  return value;
}

void WindowLayouts_SetSelected(int n) {
  if (Key()) QzSetMetric(Key(), kLastWindowLayoutMetric, SlotInRange(n) ? n : -1);
}

std::wstring WindowLayouts_GetSaveFolder() {
  wchar_t folder[kWindowLayoutsPathCapacity] = {};
  if (Key()) QzGetMetricStringEx(Key(), kLastSaveLayoutAsDirMetric, folder, kWindowLayoutsPathCapacity, L"");
  std::wstring result = folder;
  if (result.empty()) {
    wchar_t appData[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) {
      result = std::wstring(appData) + L"\\" + kProductFolder + L"\\" + kProductVersionFolder + L"\\";
      if (Key()) QzSetMetricString(Key(), kLastSaveLayoutAsDirMetric, result.c_str());
    }
  }
  if (!result.empty() && result.back() != L'\\') result += L'\\';
  return result;
}

int WindowLayouts_BuiltInCount() { return kLayoutBuiltInCount; }

bool WindowLayouts_GetBuiltInPath(int n, wchar_t* buffer, int capacity) {
  if (n < 0 || n >= kLayoutBuiltInCount || !buffer || capacity <= 0) return false;
  wchar_t module[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  std::wstring path(module);
  path.resize(path.find_last_of(L'\\') + 1);
  path += std::wstring(kStandardLayoutsFolder) + L"\\" + kBuiltIns[n].name + L"." + kLayoutFileExtension;
  if (path.size() >= static_cast<size_t>(capacity)) return false;
  wcscpy(buffer, path.c_str());
  return true;
}

HRESULT WindowLayouts_ReadFile(const wchar_t* path, int32_t* version, int32_t* width, int32_t* height, void* record,
                               DWORD size, DWORD* recordSize) {
  if (!version || !width || !height || !record || !recordSize) return E_INVALIDARG;
  *recordSize = 0;
  if (!path || !*path) return QZ_E_EMPTYNAME;
  if (!FileExists(path)) return QZ_E_FILEMISSING;
  CXMLPrefs prefs;
  HRESULT hr = prefs.Init(path);
  if (SUCCEEDED(hr)) hr = prefs.LoadPrefFile();
  if (FAILED(hr)) return hr;
  if (FAILED(prefs.GetPref(kValueVersion, version))) return kWindowSetBadSize;
  if (*version < kOldestVersion || *version > kWindowSetVersion) return kWindowSetBadVersion;
  if (FAILED(prefs.GetPrefBinaryEx(kValueLayout, record, size, recordSize))) {
    *recordSize = 0;
    return kWindowSetBadSize;
  }
  int32_t areaWidth = 0, areaHeight = 0;
  const bool haveArea = WorkArea(&areaWidth, &areaHeight);
  if (FAILED(prefs.GetPref(kValueWidth, width))) *width = haveArea ? areaWidth : 0;
  if (FAILED(prefs.GetPref(kValueHeight, height))) *height = haveArea ? areaHeight : 0;
  return S_OK;
}

HRESULT WindowLayouts_GetFileVersion(const wchar_t* path, int32_t* version) {
  if (!version) return E_INVALIDARG;
  if (!path || !*path) return QZ_E_EMPTYNAME;
  if (!FileExists(path)) return QZ_E_FILEMISSING;
  CXMLPrefs prefs;
  HRESULT hr = prefs.Init(path);
  if (SUCCEEDED(hr)) hr = prefs.LoadPrefFile();
  if (FAILED(hr)) return hr;
  return FAILED(prefs.GetPref(kValueVersion, version)) ? kWindowSetBadSize : S_OK;
}

HRESULT WindowLayouts_ReadSlot(int n, void* record, DWORD size, DWORD* recordSize) {
  if (!SlotInRange(n)) return E_INVALIDARG;
  const std::wstring path = WindowLayouts_GetSlotPath(n);
  if (path.empty()) return QZ_E_FILEMISSING;
  int32_t version = 0, width = 0, height = 0;
  return WindowLayouts_ReadFile(path.c_str(), &version, &width, &height, record, size, recordSize);
}

HRESULT WindowLayouts_GetSlotVersion(int n, int32_t* version) {
  if (!SlotInRange(n)) return E_INVALIDARG;
  const std::wstring path = WindowLayouts_GetSlotPath(n);
  if (path.empty()) return QZ_E_FILEMISSING;
  return WindowLayouts_GetFileVersion(path.c_str(), version);
}

HRESULT WindowLayouts_WriteSlot(int n, const void* record, DWORD size) {
  if (!SlotInRange(n) || !record) return E_INVALIDARG;
  const std::wstring path = WindowLayouts_GetSlotPath(n);
  if (path.empty()) return QZ_E_FILEMISSING;
  CXMLPrefs prefs;
  HRESULT hr = prefs.Init(path.c_str());
  if (SUCCEEDED(hr)) hr = prefs.LoadPrefFile();
  if (SUCCEEDED(hr)) hr = prefs.SetPrefBinary(kValueLayout, record, size);
  if (SUCCEEDED(hr)) hr = prefs.SetPref(kValueVersion, kWindowSetVersion);
  int32_t width = 0, height = 0;
  if (SUCCEEDED(hr) && WorkArea(&width, &height)) {
    hr = prefs.SetPref(kValueHeight, height);
    if (SUCCEEDED(hr)) hr = prefs.SetPref(kValueWidth, width);
  }
  if (SUCCEEDED(hr)) hr = prefs.Flush();
  return hr;
}

HRESULT Frame_ReadLayoutFile(WindowSet* set, const wchar_t* path, bool scale) {
  if (!set) return E_INVALIDARG;
  WindowSet read{};
  int32_t version = 0, width = 0, height = 0;
  DWORD stored = 0;
  HRESULT hr = WindowLayouts_ReadFile(path, &version, &width, &height, &read, sizeof(read), &stored);
  if (FAILED(hr)) return hr;
  hr = WindowSet_Convert(static_cast<uint32_t>(version), stored, &read);
  if (FAILED(hr)) return hr;
  if (scale) {
    hr = WindowSet_ScaleToMonitor(&read, width, height);
    if (FAILED(hr)) return hr;
  }
  *set = read;
  return S_OK;
}

HRESULT Frame_ReportLayoutError(const wchar_t* path, HRESULT error) {
  switch (error) {
    case QZ_E_FILEMISSING:
    case QZ_E_EMPTYNAME:
      Say(kLayoutStringFileNotFound, path, MB_OK | MB_ICONWARNING);
      return S_OK;
    case kWindowSetBadSize:
      QzErrorHandler_MsgBox(Frame_GetWindow(), MB_OK | MB_ICONWARNING, 0, error, path, 0);
      return S_OK;
    case kWindowSetBadVersion:
      Say(kLayoutStringNewerVersion, path, MB_OK | MB_ICONWARNING);
      return S_OK;
  }
  QzErrorHandler_DetailsAddString(error, LoadText(kLayoutStringDetails).c_str());
  return error;
}

HRESULT Frame_LoadLayoutFile(FrameContext* context, const wchar_t* path, bool scale) {
  WindowSet set{};
  HRESULT hr = Frame_ReadLayoutFile(&set, path, scale);
  if (FAILED(hr)) return Frame_ReportLayoutError(path, hr);
  hr = Frame_ApplyWindowSet(context, set);
  // A record of the right size whose entries do not hold together is reported as a damaged one.
  if (hr == kDockLayoutDamaged) return Frame_ReportLayoutError(path, kWindowSetBadSize);
  return hr;
}

HRESULT Frame_LoadLayoutSlot(FrameContext* context, int slot) {
  if (slot < 0 || slot >= kLayoutSlotCount) return E_UNEXPECTED;
  const std::wstring path = WindowLayouts_GetSlotPath(slot);
  if (path.empty()) return S_FALSE;
  WindowSet set{};
  HRESULT hr = Frame_ReadLayoutFile(&set, path.c_str(), false);
  if (SUCCEEDED(hr)) hr = Frame_ApplyWindowSet(context, set);
  if (hr == kDockLayoutDamaged) hr = kWindowSetBadSize;
  if (FAILED(hr)) return Frame_ReportLayoutError(path.c_str(), hr);
  WindowLayouts_SetSelected(slot);
  return hr;
}

HRESULT Frame_SaveLayoutSlot(FrameContext* context, int slot) {
  if (slot < 0 || slot >= kLayoutSlotCount) return E_UNEXPECTED;
  WindowSet_Capture(context);
  const std::wstring path = WindowLayouts_GetSlotPath(slot);
  int32_t version = 0;
  if (SUCCEEDED(WindowLayouts_GetSlotVersion(slot, &version)) && version >= kOldestVersion &&
      version < kWindowSetVersion && Say(kLayoutStringOlderVersion, nullptr, MB_YESNO | MB_ICONWARNING) != IDYES) {
    return S_OK;
  }
  if (FileExists(path.c_str()) && Say(kLayoutStringOverwrite, path.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES) {
    return S_OK;
  }
  HRESULT hr = WindowLayouts_WriteSlot(slot, WindowSet_Current(), sizeof(WindowSet));
  if (FAILED(hr)) {
    Say(kLayoutStringNotSaved, path.c_str(), MB_OK | MB_ICONWARNING);
    return S_OK;
  }
  WindowLayouts_SetSelected(slot);
  return hr;
}

bool Frame_IsLayoutSlotChanged(FrameContext* context, int slot) {
  WindowSet saved{};
  DWORD stored = 0;
  if (FAILED(WindowLayouts_ReadSlot(slot, &saved, sizeof(saved), &stored)) || stored != sizeof(WindowSet)) return true;
  WindowSet_Capture(context);
  const WindowSet& current = *WindowSet_Current();
  // Neither the minimised position nor the time display's dock words count.
  saved.placement.ptMinPosition = current.placement.ptMinPosition;
  saved.timeDisplay.dockA = current.timeDisplay.dockA;
  saved.timeDisplay.dockB = current.timeDisplay.dockB;
  return std::memcmp(&saved, &current, sizeof(WindowSet)) != 0;
}

void WindowLayouts_FillBuiltInMenu(FrameContext*, HMENU menu) {
  if (!menu) return;
  for (int n = 0; n < kLayoutBuiltInCount; ++n) {
    wchar_t path[MAX_PATH] = {};
    const bool exists = WindowLayouts_GetBuiltInPath(n, path, MAX_PATH) && FileExists(path);
    std::wstring text = LoadText(kBuiltIns[n].textId);
    if (!exists) {
      CQzString missing;
      missing.FormatResource(kMenuTextCapacity, nullptr, kLayoutStringFileNotFound, kBuiltIns[n].name);
      text = missing.GetString();
    }
    SetItem(menu, kBuiltIns[n].command, text, exists, false);
  }
  for (UINT id = kLayoutCommandBuiltInFirst + kLayoutBuiltInCount; id <= kLayoutCommandBuiltInLast; ++id) {
    DeleteMenu(menu, id, MF_BYCOMMAND);
  }
}

void WindowLayouts_FillUserMenu(FrameContext* context, HMENU menu) {
  if (!menu) return;
  const int selected = WindowLayouts_GetSelected();
  bool selectedUsed = false;
  for (int i = 0; i < kLayoutSlotCount; ++i) {
    const std::wstring path = WindowLayouts_GetSlotPath(i);
    const UINT command = kLayoutCommandLoadSlotFirst + i;
    if (path.empty()) {
      SetItem(menu, command, Formatted(L"&%d %s", i, LoadText(kLayoutStringEmptySlot)), false, false);
      continue;
    }
    const std::wstring name = LayoutName(path);
    if (i != selected) {
      SetItem(menu, command, Formatted(L"&%d %s", i, name), true, false);
      continue;
    }
    selectedUsed = true;
    if (!FileExists(path.c_str())) {
      SetItem(menu, command, Formatted(L"&%d %s", i, name), false, true);
    } else {
      const bool changed = Frame_IsLayoutSlotChanged(context, i);
      SetItem(menu, command, Formatted(changed ? L"&%d %s *" : L"&%d %s", i, name), true, true);
    }
  }
  for (UINT id : {kLayoutCommandSaveCurrent, kLayoutCommandReloadSelected}) {
    EnableMenuItem(menu, id, MF_BYCOMMAND | (selectedUsed ? MF_ENABLED : MF_GRAYED));
  }
}
