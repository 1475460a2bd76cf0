// The marker bar edits its command markers in the command properties dialog.
#include "render/cmdtemplates/commandpropertiesdlg.h"

#include <memory>
#include <new>

#include "timeline/rulers/markerbardialogs.h"

// Carries a command marker from the marker bar through the properties dialog and back. The texts
// are copied into a fixed-size record, cut to its arrays, and CommandPropertiesDlg_Run edits that
// record. The marker data is written only on S_OK, since the dialog changes its record on Cancel
// too.
HRESULT CommandProperties_MarkerBarDialog(HWND owner, CommandMarkerDialogData* data) {
  if (!data) return E_POINTER;
  // Kept on the heap because its arrays hold 9000 wide characters, 18000 bytes.
  std::unique_ptr<CommandEditRecord> record(new (std::nothrow) CommandEditRecord{});
  if (!record) return E_OUTOFMEMORY;
  record->position = data->position;
  lstrcpynW(record->command, data->command.c_str(), kCommandNameChars);
  lstrcpynW(record->parameter, data->parameter.c_str(), kCommandParameterChars);
  lstrcpynW(record->comment, data->comment.c_str(), kCommandCommentChars);
  const HRESULT hr = CommandPropertiesDlg_Run(owner, record.get(), &data->format);
  if (hr != S_OK) return hr;
  data->position = record->position;
  data->command = record->command;
  data->parameter = record->parameter;
  data->comment = record->comment;
  return S_OK;
}

namespace {

struct MarkerBarDialog final : ICommandMarkerDialog {
  HRESULT Edit(HWND owner, CommandMarkerDialogData* data) override { return CommandProperties_MarkerBarDialog(owner, data); }
};
MarkerBarDialog g_markerBarDialog;

}  // namespace

ICommandMarkerDialog* CommandProperties_MarkerBarDialogService() { return &g_markerBarDialog; }
