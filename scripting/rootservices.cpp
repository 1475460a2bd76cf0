#include "scripting/rootservices.h"

#include <commdlg.h>
#include <shlobj.h>

#include <string>

#include "framework/application.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "scripting/application.h"
#include "scripting/bstr.h"
#include "scripting/scriptprogram.h"
#include "ui/skinlook.h"

namespace {

enum : DISPID {
  kShowMessage = kRootServicesFirstId,
  kAddErrorDetail,
  kVersionText,
  kProgramPath,
  kLanguageId,
  kFreeDiskSpace,
  kTotalDiskSpace,
  kSelectFileToOpen,
  kSelectFileForSaving,
  kSelectFolder,
  kFilterIndex,
  kInterfaceColor,
};

constexpr ScriptMember kRootServicesMembers[] = {
    {L"ShowMessage", kShowMessage},   {L"AddErrorDetail", kAddErrorDetail}, {L"VersionText", kVersionText},
    {L"ProgramPath", kProgramPath},   {L"LanguageId", kLanguageId},         {L"FreeDiskSpace", kFreeDiskSpace},
    {L"TotalDiskSpace", kTotalDiskSpace}, {L"SelectFileToOpen", kSelectFileToOpen},
    {L"SelectFileForSaving", kSelectFileForSaving}, {L"SelectFolder", kSelectFolder},
    {L"FilterIndex", kFilterIndex},  {L"InterfaceColor", kInterfaceColor},
};

// The colours a script's own windows can take to look like the program's, by
// their index: the skin's colours of these system colour indexes.
constexpr int kInterfaceColors[] = {COLOR_BTNFACE,      COLOR_BTNTEXT,  COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT,
                                    COLOR_3DLIGHT,      COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_BTNSHADOW,
                                    COLOR_GRAYTEXT,     COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, COLOR_MENU,
                                    COLOR_MENUTEXT,     COLOR_WINDOW,   COLOR_WINDOWTEXT};
constexpr COLORREF kOpaque = 0xFF000000;

constexpr wchar_t kFilterSeparator = L'|';

// The text, and the detail when there is one below it, in a warning box over
// the main frame; returns once the user has closed it.
HRESULT ShowMessage(const ScriptArgs& args) {
  if (!args.Has(0) || args.IsNothing(0)) return E_POINTER;
  std::wstring text, detail;
  HRESULT hr = ScriptArgs_CutText(args, 0, &text);
  if (SUCCEEDED(hr) && args.Has(1) && !args.IsNothing(1)) hr = ScriptArgs_CutText(args, 1, &detail);
  if (FAILED(hr)) return hr;
  if (!detail.empty()) text += L"\r\n\r\n" + detail;
  QzErrorHandler_ShowText(ScriptProgram().FrameWindow(), nullptr, text.c_str(), MB_OK | MB_ICONWARNING);
  return S_OK;
}

HRESULT DiskSpace(bool free, const ScriptArgs& args, VARIANT* result) {
  std::wstring path;
  const HRESULT hr = ScriptArgs_CutText(args, 0, &path);
  if (FAILED(hr)) return hr;
  if (path.empty()) return E_INVALIDARG;
  ULARGE_INTEGER available{}, total{};
  if (!GetDiskFreeSpaceExW(path.c_str(), &available, &total, nullptr)) return HRESULT_FROM_WIN32(GetLastError());
  return ScriptResult_Int64(result, static_cast<int64_t>(free ? available.QuadPart : total.QuadPart));
}

// The optional text argument at the index (missing or null: empty).
HRESULT OptionalText(const ScriptArgs& args, UINT index, std::wstring* out) {
  out->clear();
  if (!args.Has(index) || args.IsNothing(index)) return S_OK;
  return ScriptArgs_CutText(args, index, out);
}

// The open or save dialog over the main frame (title, filter as "name|pattern|...",
// initial path, the file type it starts with, 0-based, the first for less):
// the chosen path, and the chosen file type into `state`; S_FALSE and no
// value when the user cancelled.
HRESULT SelectFile(bool forSaving, const ScriptArgs& args, VARIANT* result, ScriptRootServicesState* state) {
  std::wstring title, filter, initial;
  LONG startType = 0;
  HRESULT hr = OptionalText(args, 0, &title);
  if (SUCCEEDED(hr)) hr = OptionalText(args, 1, &filter);
  if (SUCCEEDED(hr)) hr = OptionalText(args, 2, &initial);
  if (SUCCEEDED(hr) && args.Has(3) && !args.IsNothing(3)) hr = args.Long(3, &startType);
  if (FAILED(hr)) return hr;
  // The dialog's form: each part ended by a NUL, the list by a second one.
  for (wchar_t& c : filter)
    if (c == kFilterSeparator) c = L'\0';
  filter.append(2, L'\0');
  wchar_t path[MAX_PATH] = {};
  lstrcpynW(path, initial.c_str(), MAX_PATH);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = ScriptProgram().FrameWindow();
  dialog.lpstrFilter = filter.size() > 2 ? filter.c_str() : nullptr;
  dialog.nFilterIndex = static_cast<DWORD>(startType > 0 ? startType + 1 : 1);  // the dialog counts from 1
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  dialog.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER |
                 (forSaving ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  const BOOL chosen = forSaving ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
  if (!chosen) return CommDlgExtendedError() == 0 ? S_FALSE : E_FAIL;
  if (dialog.nFilterIndex > 0) state->filterIndex = static_cast<LONG>(dialog.nFilterIndex - 1);
  if (!path[0]) return S_OK;
  return ScriptResult_Text(result, path);
}

// The folder dialog (title, initial folder): the chosen folder; no value when
// the user cancelled.
HRESULT SelectFolder(const ScriptArgs& args, VARIANT* result) {
  std::wstring title, initial;
  HRESULT hr = OptionalText(args, 0, &title);
  if (SUCCEEDED(hr)) hr = OptionalText(args, 1, &initial);
  if (FAILED(hr)) return hr;
  BROWSEINFOW browse{};
  browse.hwndOwner = ScriptProgram().FrameWindow();
  browse.lpszTitle = title.empty() ? nullptr : title.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  browse.lpfn = [](HWND window, UINT message, LPARAM, LPARAM data) -> int {
    if (message == BFFM_INITIALIZED && data) SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
  };
  browse.lParam = initial.empty() ? 0 : reinterpret_cast<LPARAM>(initial.c_str());
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
  if (!chosen) return S_OK;
  wchar_t folder[MAX_PATH] = {};
  const BOOL named = SHGetPathFromIDListW(chosen, folder);
  CoTaskMemFree(chosen);
  return named ? ScriptResult_Text(result, folder) : S_OK;
}

}  // namespace

const ScriptMember* ScriptRootServices_Members(int* count) {
  *count = static_cast<int>(sizeof(kRootServicesMembers) / sizeof(kRootServicesMembers[0]));
  return kRootServicesMembers;
}

HRESULT ScriptRootServices_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result,
                                ScriptRootServicesState* state) {
  if (flags == DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;  // none of them is set
  switch (id) {
    case kShowMessage:
      return ShowMessage(args);
    case kAddErrorDetail: {
      std::wstring text;
      const HRESULT hr = ScriptArgs_CutText(args, 0, &text);
      if (FAILED(hr)) return hr;
      return QzErrorHandler_DetailsAddString(kScriptReportedError, text.c_str());
    }
    case kVersionText: {
      const CQzExecInfo* info = g_pQzApp ? g_pQzApp->Description() : nullptr;
      return ScriptResult_Text(result, info ? info->versionText : L"");
    }
    case kProgramPath: {
      wchar_t path[MAX_PATH] = {};
      if (!GetModuleFileNameW(nullptr, path, MAX_PATH)) return HRESULT_FROM_WIN32(GetLastError());
      return ScriptResult_Text(result, path);
    }
    case kLanguageId:
      return ScriptResult_Long(result, static_cast<LONG>(QzLang_GetLCID(g_pQzApp ? g_pQzApp->Language() : nullptr)));
    case kFreeDiskSpace:
    case kTotalDiskSpace:
      return DiskSpace(id == kFreeDiskSpace, args, result);
    case kSelectFileToOpen:
    case kSelectFileForSaving:
      return SelectFile(id == kSelectFileForSaving, args, result, state);
    case kFilterIndex:
      return ScriptResult_Long(result, state->filterIndex);
    case kInterfaceColor: {
      LONG index = 0;
      const HRESULT hr = args.Long(0, &index);
      if (FAILED(hr)) return hr;
      // An index past the table answers 0.
      const bool known = index >= 0 && index < static_cast<LONG>(sizeof(kInterfaceColors) / sizeof(kInterfaceColors[0]));
      const COLORREF colour = known ? (Skin_GetColor(kInterfaceColors[index]) | kOpaque) : 0;
      return ScriptResult_Long(result, static_cast<LONG>(colour));
    }
    case kSelectFolder:
      return SelectFolder(args, result);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
