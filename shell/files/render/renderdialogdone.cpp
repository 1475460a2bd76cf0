/*
 * Turns a render dialog into its finished state and carries out what the user picks there.
 * RenderDialog_ShowCompleted fills in the message, sets both bars to 100 and shows the buttons;
 * RenderDialog_OnOpen then opens the file or its folder and destroys the dialog if that worked.
 * The close-when-done box reads and writes a preference in g_appPrefs directly, so no state is
 * kept here between calls.
 */
#include "shell/files/render/renderdialogdone.h"

#include <string>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "shell/app/shelllauncher.h"
#include "shell/jobs/donebar.h"

namespace {

constexpr UINT kRenderCompleted = 1893;  // "%s was rendered into %s"
constexpr UINT kCloseText = 1892;        // "Close"
constexpr UINT kNoPlayer = 1894;         // no program opens the file
// "Open Folder After Render Options": an explorer command line, with "/select", "/e" and "/n".
constexpr int32_t kFolderCommandLine = 0x1;
// These three bits count only together with kFolderCommandLine; without it OpenFolder ignores
// them.
constexpr int32_t kFolderSelect = 0x2;
constexpr int32_t kFolderExplore = 0x4;
constexpr int32_t kFolderNewWindow = 0x8;

std::wstring RenderDialogDoneFileName(const wchar_t* path) {
  const wchar_t* slash = wcsrchr(path, L'\\');
  return slash ? slash + 1 : path;
}

// Drops the last backslash too: "D:\out\a.wav" gives "D:\out". A path without a backslash gives an
// empty string.
std::wstring RenderDialogDoneFolder(const wchar_t* path) {
  std::wstring p = path;
  const size_t slash = p.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash);
}

std::wstring Formatted(UINT id, const std::wstring& a, const std::wstring& b) {
  std::wstring text = QzGetString(nullptr, id);
  size_t at = text.find(L"%s");
  if (at != std::wstring::npos) {
    text.replace(at, 2, a);
    // The search resumes after the inserted text, so a file name that itself contains "%s" is not
    // taken for the second placeholder. A string with fewer placeholders leaves the remaining
    // values out.
    at = text.find(L"%s", at + a.size());
    if (at != std::wstring::npos) text.replace(at, 2, b);
  }
  return text;
}

BOOL OpenFile(const wchar_t* path) { return ShellLauncher_Open(path); }

// Options 0xB with an existing D:\out\a.wav run explorer.exe /n,/select,"D:\out\a.wav". If the
// file is gone, the folder is named instead: /n,"D:\out".
BOOL OpenFolder(const wchar_t* path) {
  const int32_t options = g_appPrefs.render.openFolderAfterRenderOptions;
  const std::wstring folder = RenderDialogDoneFolder(path);
  if (!(options & kFolderCommandLine)) return OpenFile(folder.c_str());
  wchar_t windows[MAX_PATH] = L"";
  GetWindowsDirectoryW(windows, MAX_PATH);
  std::wstring line = std::wstring(windows) + L"\\explorer.exe ";
  std::wstring switches;
  auto add = [&switches](const std::wstring& option) { switches += (switches.empty() ? L"" : L",") + option; };
  if (options & kFolderNewWindow) add(L"/n");
  if (options & kFolderExplore) add(L"/e");
  if ((options & kFolderSelect) && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
    add(L"/select,\"" + std::wstring(path) + L"\"");
  else
    add(L"\"" + folder + L"\"");
  line += switches;
  return ShellLauncher_Run(line.c_str());
}

}  // namespace

BOOL RenderDialog_CloseWhenDone() { return g_appPrefs.render.closeRenderDialogOnComplete ? TRUE : FALSE; }

void RenderDialog_SetCloseWhenDone(BOOL close) { g_appPrefs.render.closeRenderDialogOnComplete = close != FALSE; }

void RenderDialog_InitCloseWhenDone(HWND dialog) {
  CheckDlgButton(dialog, kRenderDialogCloseWhenDone, RenderDialog_CloseWhenDone() ? BST_CHECKED : BST_UNCHECKED);
}

void RenderDialog_OnCloseWhenDone(HWND dialog) {
  RenderDialog_SetCloseWhenDone(IsDlgButtonChecked(dialog, kRenderDialogCloseWhenDone) == BST_CHECKED);
}

void RenderDialog_ShowCompleted(HWND dialog, const wchar_t* path, uint32_t passes) {
  SetDlgItemTextW(dialog, kRenderDialogTitle, Formatted(kRenderCompleted, RenderDialogDoneFileName(path), RenderDialogDoneFolder(path)).c_str());
  SendMessageW(GetDlgItem(dialog, kRenderDialogDoneBar), DONEBAR_SETPOS, 100, 0);
  SendMessageW(GetDlgItem(dialog, kRenderDialogOverallBar), DONEBAR_SETPOS, 100, 0);
  // Only the caption changes; the button still sends IDCANCEL.
  SetDlgItemTextW(dialog, IDCANCEL, QzGetString(nullptr, kCloseText));
  for (int id : {kRenderDialogOpenFolder, kRenderDialogCloseWhenDone}) {
    ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
    EnableWindow(GetDlgItem(dialog, id), TRUE);
  }
  // Open names one file: a render of several has only the folder.
  HWND open = GetDlgItem(dialog, kRenderDialogOpen);
  ShowWindow(open, passes == 1 ? SW_SHOW : SW_HIDE);
  // With one pass but no file on disk, Open is shown greyed.
  EnableWindow(open, passes == 1 && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES);
}

// TRUE means the control was one of the two buttons, even when opening failed. After a success the
// dialog window is destroyed, so the caller must not use its handle again; after a failure it
// stays open behind the message.
BOOL RenderDialog_OnOpen(HWND dialog, int control, const wchar_t* path) {
  if (control != kRenderDialogOpen && control != kRenderDialogOpenFolder) return FALSE;
  const BOOL done = control == kRenderDialogOpenFolder ? OpenFolder(path) : OpenFile(path);
  if (!done)
    QzErrorHandler_ShowText(dialog, nullptr, QzGetString(nullptr, kNoPlayer), MB_OK | MB_ICONINFORMATION);
  else
    DestroyWindow(dialog);
  return TRUE;
}
