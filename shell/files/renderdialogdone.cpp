/*
 * Switches a render progress dialog into its finished look and handles the buttons that appear
 * then. RenderDialog_ShowCompleted fills in the title, the bar and the buttons from the written
 * path; the caller later passes button clicks and a path to RenderDialog_OnOpen. A successful
 * launch destroys the dialog, so it has to be modeless and its handle is dead afterwards. The
 * check box state sits in one static flag, which is copied to the control at start and back from
 * it on a click.
 */
#include "shell/files/renderdialogdone.h"

#include <shellapi.h>

#include <string>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "shell/jobs/donebar.h"

namespace {

constexpr UINT kRenderCompleted = 1893;  // "%s was rendered into %s"
constexpr UINT kCloseText = 1892;        // "Close"
constexpr UINT kNoPlayer = 1894;         // no program opens the file

bool g_closeWhenDone = false;

std::wstring FileName(const wchar_t* path) {
  const wchar_t* slash = wcsrchr(path, L'\\');
  return slash ? slash + 1 : path;
}

std::wstring Folder(const wchar_t* path) {
  std::wstring p = path;
  const size_t slash = p.find_last_of(L'\\');
  // The backslash itself is dropped: "C:\Out\mix.wav" gives "C:\Out", and a bare file name gives
  // an empty folder.
  return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash);
}

std::wstring Formatted(UINT id, const std::wstring& a, const std::wstring& b) {
  std::wstring text = QzGetString(nullptr, id);
  size_t at = text.find(L"%s");
  if (at != std::wstring::npos) {
    text.replace(at, 2, a);
    // The search resumes behind the inserted text, so a "%s" inside a file name is not mistaken
    // for the second placeholder.
    at = text.find(L"%s", at + a.size());
    if (at != std::wstring::npos) text.replace(at, 2, b);
  }
  return text;
}

}  // namespace

BOOL RenderDialog_CloseWhenDone() { return g_closeWhenDone ? TRUE : FALSE; }
void RenderDialog_SetCloseWhenDone(BOOL close) { g_closeWhenDone = close != FALSE; }

void RenderDialog_InitCloseWhenDone(HWND dialog) {
  CheckDlgButton(dialog, kRenderDialogCloseWhenDone, g_closeWhenDone ? BST_CHECKED : BST_UNCHECKED);
}

void RenderDialog_OnCloseWhenDone(HWND dialog) {
  g_closeWhenDone = IsDlgButtonChecked(dialog, kRenderDialogCloseWhenDone) == BST_CHECKED;
}

void RenderDialog_ShowCompleted(HWND dialog, const wchar_t* path) {
  SetDlgItemTextW(dialog, kRenderDialogTitle, Formatted(kRenderCompleted, FileName(path), Folder(path)).c_str());
  SendMessageW(GetDlgItem(dialog, kRenderDialogDoneBar), DONEBAR_SETPOS, 100, 0);
  SetDlgItemTextW(dialog, IDCANCEL, QzGetString(nullptr, kCloseText));
  for (int id : {kRenderDialogOpen, kRenderDialogOpenFolder, kRenderDialogCloseWhenDone}) {
    ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
    EnableWindow(GetDlgItem(dialog, id), TRUE);
  }
  // Has to follow the loop, which enables Open unconditionally.
  EnableWindow(GetDlgItem(dialog, kRenderDialogOpen), GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES);
}

BOOL RenderDialog_OnOpen(HWND dialog, int control, const wchar_t* path) {
  if (control != kRenderDialogOpen && control != kRenderDialogOpenFolder) return FALSE;
  const bool folder = control == kRenderDialogOpenFolder;
  const std::wstring parameters = L"/e,/select,\"" + std::wstring(path) + L"\"";
  const HINSTANCE done = folder ? ShellExecuteW(dialog, L"open", L"explorer.exe", parameters.c_str(), nullptr,
                                                SW_SHOWNORMAL)
                                : ShellExecuteW(dialog, L"open", path, nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecuteW reports success by a value above 32; the returned handle is no real instance.
  if (reinterpret_cast<INT_PTR>(done) <= 32)
    QzErrorHandler_ShowText(dialog, nullptr, QzGetString(nullptr, kNoPlayer), MB_OK | MB_ICONINFORMATION);
  else
    DestroyWindow(dialog);
  return TRUE;
}
