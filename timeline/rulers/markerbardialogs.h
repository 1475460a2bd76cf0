// The edit dialogs of the marker bars: the command marker's properties
// (template, command, parameter, comment, position) and a CD layout item's
// (name, ISRC, position, length, copy protection, emphasis), and the edits
// they make, each one undo step.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/vocabulary/results.h"
#include "model/core/markers.h"
#include "timeline/view/layout/trackviewtypes.h"

// Results of the dialogs beside S_OK.
constexpr HRESULT kDialogCancelled = QZ_E_CANCELLED;
constexpr HRESULT kDialogNotCreated = QZ_E_NOWINDOW;

constexpr UINT IDS_COMMAND_DATA_TOO_LONG = 16522;

// Control ids of the command marker dialog.
enum : int {
  kCommandDialogTemplate = 101,
  kCommandDialogCommand = 103,
  kCommandDialogParameter = 105,
  kCommandDialogComment = 107,
  kCommandDialogPosition = 109,
};
// Control ids of the CD item dialog.
enum : int {
  kCdDialogName = 201,
  kCdDialogIsrc = 203,
  kCdDialogPosition = 205,
  kCdDialogLength = 207,
  kCdDialogCopyProtection = 208,
  kCdDialogEmphasis = 209,
};

struct CommandMarkerDialogData {
  std::wstring command, parameter, comment;
  int64_t position = 0;
  QZTIMESETTINGS format{};
  // Command and parameter pairs offered in the template list.
  std::vector<std::pair<std::wstring, std::wstring>> templates;
};

struct CdItemDialogData {
  std::wstring name, isrc;
  int64_t position = 0, length = 0;
  bool isIndex = false;
  bool copyProtection = true;
  bool emphasis = false;
  QZTIMESETTINGS format{};
};

// Modal; S_OK on OK, kDialogCancelled on cancel or while one is already
// open, kDialogNotCreated when it cannot be made. The command properties
// dialog with its templates when the program installed it, else the bar's
// own plain dialog.
HRESULT CommandMarker_EditDialog(HWND owner, CommandMarkerDialogData* data);
struct ICommandMarkerDialog {
  virtual HRESULT Edit(HWND owner, CommandMarkerDialogData* data) = 0;

 protected:
  ~ICommandMarkerDialog() = default;
};
// Installs the dialog (null: the plain one) and returns the one replaced.
ICommandMarkerDialog* CommandMarker_InstallDialog(ICommandMarkerDialog* dialog);
HRESULT CDLayout_EditTrackDialog(HWND owner, CdItemDialogData* data);

// What the CD track properties dialog edits: the bar fills it from the CD
// list's entry and applies it after OK. `format` is the time format the
// position is shown in (with its ruler offset; the length without it).
struct CdTrackPropertiesRecord {
  HWND dialog = nullptr;
  int64_t position = 0;
  int64_t length = 0;
  wchar_t name[260] = {};
  wchar_t isrc[260] = {};
  BOOL isIndex = FALSE;
  BOOL preEmphasis = FALSE;
  BOOL copyProtection = TRUE;
  QZTIMESETTINGS format{};
};
// The disc library's properties dialog, installed at start-up; without it the
// bar's own CDLayout_EditTrackDialog edits the item.
using CdTrackPropertiesEditor = HRESULT (*)(HWND owner, CdTrackPropertiesRecord* record);
void CdTrackProperties_InstallEditor(CdTrackPropertiesEditor editor);

// The values of a new command marker: the dialog (again after a "too long"
// message while the texts do not fit). S_OK, or the dialog's cancel or failure.
HRESULT MarkerBar_AskCommandMarker(HWND owner, CommandMarkerDialogData* data);
// The box saying that a command and its parameter do not fit a command marker.
void MarkerBar_ShowCommandTooLong(HWND owner);
// CMD_MARKER_EDIT on a command marker: the dialog (again after a "too long" message
// while the texts do not fit), then one undo step.
HRESULT MarkerBar_EditCommandMarker(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker);
// CMD_MARKER_EDIT on a CD item.
HRESULT MarkerBar_EditCdItem(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker);

// Applies edited values to a command marker as one undo step.
HRESULT MarkerBar_ApplyCommandEdit(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker,
                                   const CommandMarkerDialogData& data);
HRESULT MarkerBar_ApplyCdEdit(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker,
                              const CdItemDialogData& data);
