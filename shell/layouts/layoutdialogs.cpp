#include "shell/layouts/layoutdialogs.h"

#include <string>

#include "kernel/text/qzlang.h"
#include "kernel/base/qzservice.h"
#include "shell/files/filedialog/filedialog.h"
#include "shell/app/questionbox.h"
#include "shell/layouts/windowlayouts.h"
#include "ui/skinrestyle.h"

namespace {

const wchar_t kResultProperty[] = L"Tavro.LayoutDialog.Result";
const wchar_t kModelessProperty[] = L"Tavro.LayoutDialog.Modeless";
const wchar_t kInvalidNameCharacters[] = L"\\/:*?\"<>|";
constexpr int kNameCapacity = 200;

std::wstring SlotLabel(int n) {
  const std::wstring path = WindowLayouts_GetSlotPath(n);
  std::wstring name;
  if (path.empty()) {
    name = QzGetString(nullptr, kLayoutStringEmptySlot);
  } else {
    const size_t slash = path.find_last_of(L"\\/");
    name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
  }
  return std::to_wstring(n) + L" " + name;
}

int ProposedSlot(int preselected) {
  if (preselected >= 0 && preselected < kLayoutSlotCount) return preselected;
  for (int n = 0; n < kLayoutSlotCount; ++n) {
    if (WindowLayouts_GetSlotPath(n).empty()) return n;
  }
  return 0;
}

bool IsValidName(const std::wstring& name) {
  if (name.empty() || name.find_first_of(kInvalidNameCharacters) != std::wstring::npos) return false;
  for (wchar_t c : name) {
    if (c < 0x20) return false;
  }
  return name != L"." && name != L"..";
}

std::wstring ItemText(HWND dialog, int id) {
  wchar_t text[MAX_PATH] = {};
  GetDlgItemTextW(dialog, id, text, MAX_PATH);
  return text;
}

void Finish(HWND dialog, INT_PTR result) {
  SetPropW(dialog, kResultProperty, reinterpret_cast<HANDLE>(result));
  if (GetPropW(dialog, kModelessProperty)) {
    ShowWindow(dialog, SW_HIDE);
  } else {
    EndDialog(dialog, result);
  }
}

void Browse(HWND dialog) {
  wchar_t path[MAX_PATH] = {};
  const std::wstring start = ItemText(dialog, kLayoutFolderEdit);
  if (FAILED(FileDialog_Choose(dialog, FILEDIALOG_SAVE_LAYOUT, start.c_str(), path, MAX_PATH))) return;
  std::wstring chosen(path);
  const size_t slash = chosen.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? chosen : chosen.substr(slash + 1);
  const size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  SetDlgItemTextW(dialog, kLayoutNameEdit, name.c_str());
  if (slash != std::wstring::npos) SetDlgItemTextW(dialog, kLayoutFolderEdit, chosen.substr(0, slash + 1).c_str());
}

void Accept(HWND dialog) {
  const std::wstring name = ItemText(dialog, kLayoutNameEdit);
  if (!IsValidName(name) || name.size() > static_cast<size_t>(kNameCapacity)) {
    App_AskQuestionAbout(dialog, kLayoutStringInvalidName, name.c_str(), MB_OK | MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog, kLayoutNameEdit));
    return;
  }
  std::wstring folder = ItemText(dialog, kLayoutFolderEdit);
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  const LRESULT slot = SendDlgItemMessageW(dialog, kLayoutShortcutCombo, CB_GETCURSEL, 0, 0);
  if (slot < 0 || slot >= kLayoutSlotCount) return;
  const std::wstring path = folder + name + L"." + kLayoutFileExtension;
  if (FAILED(WindowLayouts_SetSlotPath(static_cast<int>(slot), path.c_str()))) {
    App_AskQuestionAbout(dialog, kLayoutStringInvalidName, name.c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  WindowLayouts_SetSelected(static_cast<int>(slot));
  Finish(dialog, IDOK);
}

INT_PTR CALLBACK LayoutDialogsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      HWND combo = GetDlgItem(dialog, kLayoutShortcutCombo);
      for (int n = 0; n < kLayoutSlotCount; ++n) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(SlotLabel(n).c_str()));
      }
      SendMessageW(combo, CB_SETCURSEL, ProposedSlot(static_cast<int>(lParam)), 0);
      SetDlgItemTextW(dialog, kLayoutFolderEdit, WindowLayouts_GetSaveFolder().c_str());
      SendDlgItemMessageW(dialog, kLayoutNameEdit, EM_LIMITTEXT, kNameCapacity, 0);
      Skin_ApplyToChildWindows(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: Accept(dialog); return TRUE;
        case IDCANCEL: Finish(dialog, IDCANCEL); return TRUE;
        case kLayoutBrowseButton: Browse(dialog); return TRUE;
      }
      break;
    case WM_DESTROY:
      RemovePropW(dialog, kResultProperty);
      RemovePropW(dialog, kModelessProperty);
      break;
  }
  return FALSE;
}

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

QzService<INameSlotAnswers> g_answers;

}  // namespace

INT_PTR WindowLayouts_NameSlotDialog(HWND parent, FrameContext*, int slot) {
  if (INameSlotAnswers* answers = g_answers.Installed()) return answers->AnswerNameSlot(slot) == IDOK ? IDOK : IDCANCEL;
  const INT_PTR result =
      DialogBoxParamW(Instance(), MAKEINTRESOURCEW(kSaveLayoutAsDialog), parent, LayoutDialogsDialogProc, static_cast<LPARAM>(slot));
  return result == IDOK ? IDOK : IDCANCEL;
}

HWND WindowLayouts_CreateNameSlotDialog(HWND parent, int slot) {
  HWND dialog = CreateDialogParamW(Instance(), MAKEINTRESOURCEW(kSaveLayoutAsDialog), parent, LayoutDialogsDialogProc,
                                   static_cast<LPARAM>(slot));
  if (dialog) SetPropW(dialog, kModelessProperty, reinterpret_cast<HANDLE>(1));
  return dialog;
}

INT_PTR WindowLayouts_DialogResult(HWND dialog) {
  return reinterpret_cast<INT_PTR>(GetPropW(dialog, kResultProperty));
}

INameSlotAnswers* WindowLayouts_InstallNameSlotAnswers(INameSlotAnswers* answers) { return g_answers.Install(answers); }
