/*
 * Turns a request into one modal common file dialog: an import or a port template opens an
 * existing file, and the other requests name a file to save.
 */
#include "midi/devices/devicefilerequest.h"

#include <commdlg.h>

namespace {

// Label and pattern pairs, each text ended by a null; the literal's own terminator adds the second
// null that ends the list.
constexpr wchar_t kFilter[] = L"MIDI Device Definitions (*.xml)\0*.xml\0All Files (*.*)\0*.*\0";
constexpr wchar_t kExtension[] = L"xml";

const wchar_t* TitleOf(DeviceFileRequest request) {
  switch (request) {
    case DeviceFileRequest::kNew: return L"Create New Program Map";
    case DeviceFileRequest::kImport: return L"Import Program Map Template";
    case DeviceFileRequest::kPortTemplate: return L"Load Device Template";
    default: return L"Save Program Map As";
  }
}

}  // namespace

HRESULT DeviceFileRequest_Ask(HWND owner, DeviceFileRequest request, std::wstring* path) {
  if (!path) return E_POINTER;
  wchar_t chosen[MAX_PATH] = {};
  // Cuts a proposal longer than 259 characters.
  lstrcpynW(chosen, path->c_str(), MAX_PATH);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = kFilter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = chosen;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrTitle = TitleOf(request);
  dialog.lpstrDefExt = kExtension;
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  const bool open = request == DeviceFileRequest::kImport || request == DeviceFileRequest::kPortTemplate;
  dialog.Flags |= open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT;
  const BOOL ok = open ? GetOpenFileNameW(&dialog) : GetSaveFileNameW(&dialog);
  // A zero extended error means the user cancelled; in both cases *path keeps the proposal.
  if (!ok) return CommDlgExtendedError() ? E_FAIL : S_FALSE;
  *path = chosen;
  return S_OK;
}
