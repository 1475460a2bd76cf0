#include "shell/layouts/organizelayouts.h"

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzlang.h"
#include "kernel/base/qzmetric.h"
#include "kernel/vocabulary/results.h"
#include "shell/files/filedialog/filedialog.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/app/questionbox.h"
#include "shell/layouts/windowlayouts.h"
#include "kernel/base/qzservice.h"
#include "ui/skinrestyle.h"

namespace {

const wchar_t kOrganizeLayoutsResultProperty[] = L"Tavro.OrganizeLayouts.Result";
const wchar_t kOrganizeLayoutsModelessProperty[] = L"Tavro.OrganizeLayouts.Modeless";
constexpr UINT kConfirmDeleteString = 46201;  // "Move the window layout %s to the Recycle Bin?"
constexpr int kOldestAssignableVersion = 2;
constexpr int kPathCapacity = 260;

QzService<IOrganizeLayoutsAnswers> g_organizeLayoutsAnswers;

// The dialog's working state: the listed folder, the ten slot paths as they
// will be stored on OK, and the layout the user activated here.
struct Organizer {
  FrameContext* frame;
  std::wstring folder;
  std::array<std::wstring, kLayoutSlotCount> paths;
  std::wstring activatedPath;
  int activatedSlot = -1;
};

Organizer* StateOf(HWND dialog) { return reinterpret_cast<Organizer*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

std::wstring WithSlash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

std::wstring NameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  return name;
}

std::wstring Text(UINT id) { return QzGetString(nullptr, id); }

std::wstring SlotLabel(const Organizer& o, int n) {
  const std::wstring name = o.paths[n].empty() ? Text(kLayoutStringEmptySlot) : NameOf(o.paths[n]);
  return std::to_wstring(n) + L" " + name;
}

int Selection(HWND dialog, int list) {
  return static_cast<int>(SendDlgItemMessageW(dialog, list, LB_GETCURSEL, 0, 0));
}

std::wstring LeftName(HWND dialog) {
  const int left = Selection(dialog, kOrganizeFileList);
  if (left < 0) return {};
  const LRESULT length = SendDlgItemMessageW(dialog, kOrganizeFileList, LB_GETTEXTLEN, left, 0);
  if (length <= 0 || length >= kPathCapacity) return {};
  wchar_t name[kPathCapacity] = {};
  SendDlgItemMessageW(dialog, kOrganizeFileList, LB_GETTEXT, left, reinterpret_cast<LPARAM>(name));
  return name;
}

std::wstring LeftPath(HWND dialog, const Organizer& o) {
  const std::wstring name = LeftName(dialog);
  return name.empty() ? std::wstring() : WithSlash(o.folder) + name + L"." + kLayoutFileExtension;
}

bool SlotUsed(const Organizer& o, int n) { return n >= 0 && n < kLayoutSlotCount && !o.paths[n].empty(); }

void UpdateButtons(HWND dialog, const Organizer& o) {
  const int right = Selection(dialog, kOrganizeSlotList);
  const bool rightValid = right >= 0 && right < kLayoutSlotCount;
  const bool left = Selection(dialog, kOrganizeFileList) >= 0;
  const bool used = SlotUsed(o, right);
  EnableWindow(GetDlgItem(dialog, kOrganizeAssignButton), rightValid && left);
  SetDlgItemTextW(dialog, kOrganizeAssignButton, Text(used ? kOrganizeStringReplace : kOrganizeStringAssign).c_str());
  EnableWindow(GetDlgItem(dialog, kOrganizeUpButton), right >= 1 && right < kLayoutSlotCount);
  EnableWindow(GetDlgItem(dialog, kOrganizeDownButton), right >= 0 && right < kLayoutSlotCount - 1);
  EnableWindow(GetDlgItem(dialog, kOrganizeRemoveButton), used);
  EnableWindow(GetDlgItem(dialog, kOrganizeActivateButton),
               used && lstrcmpiW(o.paths[right].c_str(), o.activatedPath.c_str()) != 0);
  EnableWindow(GetDlgItem(dialog, kOrganizeDeleteButton), left);
  EnableWindow(GetDlgItem(dialog, kOrganizeExamineButton), used);
}

void FillSlots(HWND dialog, const Organizer& o, int selection) {
  HWND list = GetDlgItem(dialog, kOrganizeSlotList);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (int n = 0; n < kLayoutSlotCount; ++n) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(SlotLabel(o, n).c_str()));
  }
  SendMessageW(list, LB_SETCURSEL, selection, 0);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// Lists the layout files of the folder, selecting the entry at `position`
// (the last one when fewer are left).
void FillFiles(HWND dialog, Organizer& o, int position) {
  SetDlgItemTextW(dialog, kOrganizeFolderEdit, o.folder.c_str());
  HWND list = GetDlgItem(dialog, kOrganizeFileList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const std::wstring pattern = WithSlash(o.folder) + L"*." + kLayoutFileExtension;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(NameOf(found.cFileName).c_str()));
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  if (count > 0) SendMessageW(list, LB_SETCURSEL, std::min(std::max(position, 0), count - 1), 0);
  UpdateButtons(dialog, o);
}

int FirstEmptySlot(const Organizer& o) {
  for (int n = 0; n < kLayoutSlotCount; ++n) {
    if (o.paths[n].empty()) return n;
  }
  return 0;
}

void Assign(HWND dialog, Organizer& o) {
  const int right = Selection(dialog, kOrganizeSlotList);
  if (right < 0 || right >= kLayoutSlotCount || Selection(dialog, kOrganizeFileList) < 0) return;
  const std::wstring path = LeftPath(dialog, o);
  int32_t version = 0;
  HRESULT hr = WindowLayouts_GetFileVersion(path.c_str(), &version);
  if (SUCCEEDED(hr) && (version < kOldestAssignableVersion || version > kWindowSetVersion)) hr = kWindowSetBadVersion;
  if (FAILED(hr)) {
    Frame_ReportLayoutError(path.c_str(), hr);
    return;
  }
  o.paths[right] = path;
  int next = right;
  for (int n = right + 1; n < kLayoutSlotCount; ++n) {
    if (o.paths[n].empty()) {
      next = n;
      break;
    }
  }
  if (next == right) {
    for (int n = 0; n < right; ++n) {
      if (o.paths[n].empty()) {
        next = n;
        break;
      }
    }
  }
  FillSlots(dialog, o, next);
  const int count = static_cast<int>(SendDlgItemMessageW(dialog, kOrganizeFileList, LB_GETCOUNT, 0, 0));
  if (count > 0) {
    SendDlgItemMessageW(dialog, kOrganizeFileList, LB_SETCURSEL, (Selection(dialog, kOrganizeFileList) + 1) % count, 0);
  }
  UpdateButtons(dialog, o);
}

void Move(HWND dialog, Organizer& o, int step) {
  const int right = Selection(dialog, kOrganizeSlotList);
  const int other = right + step;
  if (right < 0 || right >= kLayoutSlotCount || other < 0 || other >= kLayoutSlotCount) return;
  std::swap(o.paths[right], o.paths[other]);
  if (o.activatedSlot == right) o.activatedSlot = other;
  else if (o.activatedSlot == other) o.activatedSlot = right;
  FillSlots(dialog, o, other);
  UpdateButtons(dialog, o);
}

void Remove(HWND dialog, Organizer& o) {
  const int right = Selection(dialog, kOrganizeSlotList);
  if (!SlotUsed(o, right)) return;
  o.paths[right].clear();
  int next = right;
  for (int n = right + 1; n < kLayoutSlotCount; ++n) {
    if (!o.paths[n].empty()) {
      next = n;
      break;
    }
  }
  if (next == right) {
    for (int n = 0; n < right; ++n) {
      if (!o.paths[n].empty()) {
        next = n;
        break;
      }
    }
  }
  FillSlots(dialog, o, next);
  UpdateButtons(dialog, o);
}

void Activate(HWND dialog, Organizer& o) {
  const int right = Selection(dialog, kOrganizeSlotList);
  if (!SlotUsed(o, right)) return;
  o.activatedSlot = right;
  o.activatedPath = o.paths[right];
  if (o.frame) Frame_LoadLayoutFile(o.frame, o.paths[right].c_str(), false);
  UpdateButtons(dialog, o);
}

void DeleteLayout(HWND dialog, Organizer& o) {
  const int left = Selection(dialog, kOrganizeFileList);
  if (left < 0) return;
  const std::wstring path = LeftPath(dialog, o);
  for (const std::wstring& used : o.paths) {
    if (!used.empty() && lstrcmpiW(used.c_str(), path.c_str()) == 0) {
      App_AskQuestionAbout(dialog, kOrganizeStringCannotDelete, path.c_str(), MB_OK | MB_ICONWARNING);
      return;
    }
  }
  // The question is the program's own, so that the shell asks nothing more.
  if (App_AskQuestionAbout(dialog, kConfirmDeleteString, NameOf(path).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return;
  }
  std::vector<wchar_t> from(path.begin(), path.end());
  from.push_back(0);
  from.push_back(0);  // the list of names ends with an empty one
  SHFILEOPSTRUCTW operation{};
  operation.hwnd = dialog;
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.data();
  operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT;
  if (SHFileOperationW(&operation) != 0 || operation.fAnyOperationsAborted) {
    QzErrorHandler_MsgBox(dialog, MB_OK | MB_ICONWARNING, 0, E_FAIL, path.c_str(), 0);
  }
  FillFiles(dialog, o, left);
}

void Examine(HWND dialog, const Organizer& o) {
  const int right = Selection(dialog, kOrganizeSlotList);
  if (!SlotUsed(o, right)) return;
  wchar_t windows[MAX_PATH] = {};
  if (!GetWindowsDirectoryW(windows, MAX_PATH)) return;
  const std::wstring program = WithSlash(windows) + L"explorer.exe";
  const std::wstring arguments = L" /select,\"" + o.paths[right] + L"\"";
  ShellExecuteW(dialog, nullptr, program.c_str(), arguments.c_str(), nullptr, SW_SHOWNORMAL);
}

void Browse(HWND dialog, Organizer& o) {
  wchar_t chosen[MAX_PATH] = {};
  if (FileDialog_Choose(dialog, FILEDIALOG_CHOOSE_LAYOUT_FOLDER, o.folder.c_str(), chosen, MAX_PATH) != S_OK) return;
  o.folder = WithSlash(chosen);
  FillFiles(dialog, o, 0);
}

std::wstring StoredFolder() {
  wchar_t folder[kPathCapacity] = {};
  if (g_appState.applicationKey) {
    QzGetMetricStringEx(g_appState.applicationKey, kLastOrganizeLayoutsDirMetric, folder, kPathCapacity, L"");
  }
  return folder[0] ? WithSlash(folder) : WindowLayouts_GetSaveFolder();
}

// OK stores the working slots and the folder. The selected slot follows the
// layout activated here, or else the layout it held when the dialog opened;
// it is cleared when that layout is no longer in a slot.
void Close(HWND dialog, Organizer& o, INT_PTR result) {
  const int selected = WindowLayouts_GetSelected();
  const std::wstring selectedPath = selected >= 0 ? WindowLayouts_GetSlotPath(selected) : std::wstring();
  const std::wstring followed = o.activatedSlot >= 0 ? o.activatedPath : selectedPath;
  std::array<std::wstring, kLayoutSlotCount> kept;
  if (result == IDOK) {
    for (int n = 0; n < kLayoutSlotCount; ++n) WindowLayouts_SetSlotPath(n, o.paths[n].c_str());
    if (g_appState.applicationKey) {
      QzSetMetricString(g_appState.applicationKey, kLastOrganizeLayoutsDirMetric, o.folder.c_str());
    }
  }
  for (int n = 0; n < kLayoutSlotCount; ++n) kept[n] = WindowLayouts_GetSlotPath(n);
  if (o.activatedSlot >= 0 || selected >= 0) {
    int now = -1;
    if (!followed.empty()) {
      const int preferred = result == IDOK && o.activatedSlot >= 0 ? o.activatedSlot : selected;
      if (preferred >= 0 && lstrcmpiW(kept[preferred].c_str(), followed.c_str()) == 0) {
        now = preferred;
      } else {
        for (int n = 0; n < kLayoutSlotCount && now < 0; ++n) {
          if (lstrcmpiW(kept[n].c_str(), followed.c_str()) == 0) now = n;
        }
      }
    }
    WindowLayouts_SetSelected(now);
  }
  SetPropW(dialog, kOrganizeLayoutsResultProperty, reinterpret_cast<HANDLE>(result));
  if (GetPropW(dialog, kOrganizeLayoutsModelessProperty)) ShowWindow(dialog, SW_HIDE);
  else EndDialog(dialog, result);
}

void Init(HWND dialog, Organizer* o) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(o));
  for (int n = 0; n < kLayoutSlotCount; ++n) o->paths[n] = WindowLayouts_GetSlotPath(n);
  o->folder = StoredFolder();
  FillSlots(dialog, *o, FirstEmptySlot(*o));
  FillFiles(dialog, *o, 0);
}

INT_PTR CALLBACK OrganizeLayoutsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Organizer* o = StateOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      Init(dialog, reinterpret_cast<Organizer*>(lParam));
      Skin_ApplyToChildWindows(dialog);
      return TRUE;
    case WM_ACTIVATE:
      // Files may have come or gone while another window was active.
      if (o && LOWORD(wParam) != WA_INACTIVE) FillFiles(dialog, *o, Selection(dialog, kOrganizeFileList));
      break;
    case WM_COMMAND: {
      if (!o) break;
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if ((id == kOrganizeFileList || id == kOrganizeSlotList) && code == LBN_SELCHANGE) {
        UpdateButtons(dialog, *o);
        return TRUE;
      }
      if (id == kOrganizeFileList && code == LBN_DBLCLK) {
        Assign(dialog, *o);
        return TRUE;
      }
      if (id == kOrganizeSlotList && code == LBN_DBLCLK) {
        Activate(dialog, *o);
        return TRUE;
      }
      switch (id) {
        case kOrganizeAssignButton: Assign(dialog, *o); return TRUE;
        case kOrganizeUpButton: Move(dialog, *o, -1); return TRUE;
        case kOrganizeDownButton: Move(dialog, *o, 1); return TRUE;
        case kOrganizeRemoveButton: Remove(dialog, *o); return TRUE;
        case kOrganizeActivateButton: Activate(dialog, *o); return TRUE;
        case kOrganizeDeleteButton: DeleteLayout(dialog, *o); return TRUE;
        case kOrganizeExamineButton: Examine(dialog, *o); return TRUE;
        case kOrganizeBrowseButton: Browse(dialog, *o); return TRUE;
        case IDOK: Close(dialog, *o, IDOK); return TRUE;
        case IDCANCEL: Close(dialog, *o, IDCANCEL); return TRUE;
      }
      break;
    }
    case WM_DESTROY:
      RemovePropW(dialog, kOrganizeLayoutsResultProperty);
      if (GetPropW(dialog, kOrganizeLayoutsModelessProperty)) delete o;
      RemovePropW(dialog, kOrganizeLayoutsModelessProperty);
      SetWindowLongPtrW(dialog, DWLP_USER, 0);
      break;
  }
  return FALSE;
}

HINSTANCE OrganizeLayoutsInstance() { return GetModuleHandleW(nullptr); }

}  // namespace

INT_PTR WindowLayouts_Organize(HWND owner, FrameContext* frame) {
  if (IOrganizeLayoutsAnswers* answers = g_organizeLayoutsAnswers.Installed()) return answers->AnswerOrganize() == IDOK ? IDOK : IDCANCEL;
  Organizer state;
  state.frame = frame;
  const INT_PTR result = DialogBoxParamW(OrganizeLayoutsInstance(), MAKEINTRESOURCEW(kOrganizeLayoutsDialog), owner, OrganizeLayoutsDialogProc,
                                         reinterpret_cast<LPARAM>(&state));
  return result == IDOK ? IDOK : IDCANCEL;
}

HWND WindowLayouts_CreateOrganizeDialog(HWND owner, FrameContext* frame) {
  auto* state = new (std::nothrow) Organizer;
  if (!state) return nullptr;
  state->frame = frame;
  HWND dialog = CreateDialogParamW(OrganizeLayoutsInstance(), MAKEINTRESOURCEW(kOrganizeLayoutsDialog), owner, OrganizeLayoutsDialogProc,
                                   reinterpret_cast<LPARAM>(state));
  if (!dialog) {
    delete state;
    return nullptr;
  }
  SetPropW(dialog, kOrganizeLayoutsModelessProperty, reinterpret_cast<HANDLE>(1));
  return dialog;
}

INT_PTR WindowLayouts_OrganizeResult(HWND dialog) {
  return reinterpret_cast<INT_PTR>(GetPropW(dialog, kOrganizeLayoutsResultProperty));
}

IOrganizeLayoutsAnswers* WindowLayouts_InstallOrganizeAnswers(IOrganizeLayoutsAnswers* answers) {
  return g_organizeLayoutsAnswers.Install(answers);
}
