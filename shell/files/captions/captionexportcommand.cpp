// File > Export Closed Captioning and Tools > Convert Caption File: the
// dialogs that choose the files and the form, and the boxes that tell what
// the user should know of the result (a caption that is sent too early, a
// project without captions). Failures go to the command's error box, which
// names the file.
#include <cwchar>
#include <string>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/files/captions/captionexport.h"
#include "shell/files/filedialog/filedialog.h"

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

// The target chosen in a save dialog of caption forms, named for the error
// box, and written by `write`(path, form, result) under the wait cursor.
template <typename Write>
HRESULT ChooseAndWrite(CommandCall* call, FileDialogKind kind, const wchar_t* folder, CaptionExportResult* result,
                       Write write) {
  wchar_t path[MAX_PATH];
  int typeIndex = 0;
  const HRESULT chosen = FileDialog_ChooseType(DialogOwner(call), kind, folder, path, MAX_PATH, &typeIndex);
  if (chosen != S_OK) return chosen;
  lstrcpynW(g_exportShownPath, path, MAX_PATH);
  call->extraText = g_exportShownPath;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  const HRESULT hr = write(path, CaptionExport_FormOfType(typeIndex, path), result);
  SetCursor(previous);
  return hr;
}

}  // namespace

HRESULT FileCommand_ExportCaptions(CommandCall* call) {
  call->errorContext = CMDERR_SAVE;
  QZPROJECT* project = App_CurrentProject;
  if (!project) return QZ_E_NOPROJECT;
  CaptionExportResult result;
  const HRESULT hr = ChooseAndWrite(call, FILEDIALOG_EXPORT_CAPTIONS, g_lastExportFolder, &result,
                                    [&](const wchar_t* path, CaptionExportForm form, CaptionExportResult* out) {
                                      const HRESULT written = Captions_ExportProject(project, path, form, out);
                                      if (SUCCEEDED(written)) RememberExportFolder(g_lastExportFolder, path);
                                      return written;
                                    });
  if (hr == QZ_E_CANCELLED) return 0;
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE) {
    TellAboutCaptions(DialogOwner(call), IDS_EXPORT_CAPTIONS_TITLE, QzGetString(nullptr, kNoCaptionsText));
    return S_OK;
  }
  TellOverlap(DialogOwner(call), IDS_EXPORT_CAPTIONS_TITLE, result);
  return S_OK;
}

HRESULT ToolsCommand_ConvertCaptionFile(CommandCall* call) {
  call->errorContext = CMDERR_SAVE;
  wchar_t source[MAX_PATH];
  HRESULT hr = FileDialog_Choose(DialogOwner(call), FILEDIALOG_CONVERT_CAPTIONS_FROM, g_lastConvertFolder, source,
                                 MAX_PATH);
  if (hr == QZ_E_CANCELLED) return 0;
  if (hr != S_OK) return hr;
  RememberExportFolder(g_lastConvertFolder, source);
  CaptionExportResult result;
  hr = ChooseAndWrite(call, FILEDIALOG_CONVERT_CAPTIONS_TO, g_lastConvertFolder, &result,
                      [&](const wchar_t* path, CaptionExportForm form, CaptionExportResult* out) {
                        return Captions_ConvertFile(source, path, form, out);
                      });
  if (hr == QZ_E_CANCELLED) return 0;
  if (FAILED(hr)) {
    // A source that cannot be read, or is in the form asked for, is what the box should name.
    if (hr == E_INVALIDARG) lstrcpynW(g_exportShownPath, source, MAX_PATH);
    return hr;
  }
  TellOverlap(DialogOwner(call), IDS_CONVERT_CAPTIONS_TITLE, result);
  return S_OK;
}
