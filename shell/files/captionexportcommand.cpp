// File > Export Closed Captioning and Tools > Convert Caption File: the
// dialogs that choose the files and the form, and the boxes that tell what
// the user should know of the result (a caption that is sent too early, a
// project without captions). Failures go to the command's error box, which
// names the file.
#include <cwchar>
#include <string>

#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/files/captionexport.h"
#include "shell/files/filedialog.h"

namespace {

constexpr UINT kOverlapText = 45361;     // "The caption at %s starts before ..."
constexpr UINT kNoCaptionsText = 45362;  // "The project holds no closed captions to export."

wchar_t g_lastExportFolder[MAX_PATH];
wchar_t g_lastConvertFolder[MAX_PATH];
wchar_t g_exportShownPath[MAX_PATH];

HWND DialogOwner(const CommandCall* call) { return call->frame ? call->frame->frame : Frame_GetWindow(); }

void RememberExportFolder(wchar_t* folder, const wchar_t* path) {
  lstrcpynW(folder, path, MAX_PATH);
  if (wchar_t* slash = wcsrchr(folder, L'\\')) *slash = 0;
}

void TellAboutCaptions(HWND owner, UINT titleId, const std::wstring& text) {
  MessageBoxW(owner, text.c_str(), QzGetString(nullptr, titleId), MB_OK | MB_ICONWARNING);
}

// A caption sent before the one before it on its field: the file is written,
// but the user learns where it would be shown late.
void TellOverlap(HWND owner, UINT titleId, const CaptionExportResult& result) {
  if (result.overlapAt.empty()) return;
  std::wstring text = QzGetString(nullptr, kOverlapText);
  if (const size_t at = text.find(L"%s"); at != std::wstring::npos) text.replace(at, 2, result.overlapAt);
  TellAboutCaptions(owner, titleId, text);
}

// The target chosen in a save dialog of caption forms.
HRESULT ChooseTarget(CommandCall* call, FileDialogKind kind, const wchar_t* folder, wchar_t* path,
                     CaptionExportForm* form) {
  int typeIndex = 0;
  const HRESULT chosen = FileDialog_ChooseType(DialogOwner(call), kind, folder, path, MAX_PATH, &typeIndex);
  if (chosen == S_OK) *form = CaptionExport_FormOfType(typeIndex, path);
  return chosen;
}

}  // namespace

HRESULT FileCommand_ExportCaptions(CommandCall* call) {
  call->errorContext = CMDERR_SAVE;
  QZPROJECT* project = App_CurrentProject;
  if (!project) return QZ_E_NOPROJECT;
  wchar_t path[MAX_PATH];
  CaptionExportForm form = CaptionExportForm::kScc;
  const HRESULT chosen = ChooseTarget(call, FILEDIALOG_EXPORT_CAPTIONS, g_lastExportFolder, path, &form);
  if (chosen == QZ_E_CANCELLED) return 0;
  if (chosen != S_OK) return chosen;
  lstrcpynW(g_exportShownPath, path, MAX_PATH);
  call->extraText = g_exportShownPath;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  CaptionExportResult result;
  const HRESULT hr = Captions_ExportProject(project, path, form, &result);
  SetCursor(previous);
  if (FAILED(hr)) return hr;
  RememberExportFolder(g_lastExportFolder, path);
  if (hr == S_FALSE) {
    TellAboutCaptions(DialogOwner(call), IDS_EXPORT_CAPTIONS_TITLE, QzGetString(nullptr, kNoCaptionsText));
    return S_OK;
  }
  TellOverlap(DialogOwner(call), IDS_EXPORT_CAPTIONS_TITLE, result);
  return S_OK;
}

HRESULT ToolsCommand_ConvertCaptionFile(CommandCall* call) {
  call->errorContext = CMDERR_SAVE;
  wchar_t source[MAX_PATH], path[MAX_PATH];
  HRESULT chosen = FileDialog_Choose(DialogOwner(call), FILEDIALOG_CONVERT_CAPTIONS_FROM, g_lastConvertFolder, source, MAX_PATH);
  if (chosen == QZ_E_CANCELLED) return 0;
  if (chosen != S_OK) return chosen;
  RememberExportFolder(g_lastConvertFolder, source);
  CaptionExportForm form = CaptionExportForm::kMarkup;
  chosen = ChooseTarget(call, FILEDIALOG_CONVERT_CAPTIONS_TO, g_lastConvertFolder, path, &form);
  if (chosen == QZ_E_CANCELLED) return 0;
  if (chosen != S_OK) return chosen;
  lstrcpynW(g_exportShownPath, path, MAX_PATH);
  call->extraText = g_exportShownPath;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  CaptionExportResult result;
  const HRESULT hr = Captions_ConvertFile(source, path, form, &result);
  SetCursor(previous);
  if (FAILED(hr)) {
    // A source that cannot be read is what the box should name.
    if (hr == E_INVALIDARG) lstrcpynW(g_exportShownPath, source, MAX_PATH);
    return hr;
  }
  TellOverlap(DialogOwner(call), IDS_CONVERT_CAPTIONS_TITLE, result);
  return S_OK;
}
