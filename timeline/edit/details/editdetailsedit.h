// The owner side of the Edit Details grid: cell display, editing rights,
// applying typed texts as undoable edits, the check-box cells, the grid's
// keys and notifications, the context menu and the window's commands.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/commandids.h"
#include "timeline/edit/details/editdetailsgrid.h"

struct EditDetailsWindow;

// Window commands (menu items and key-map commands).
enum : UINT {
  kDetailsCmdCut = CMD_DETAILS_CUT,
  kDetailsCmdCopy = CMD_DETAILS_COPY,
  kDetailsCmdPaste = CMD_DETAILS_PASTE,
  kDetailsCmdDelete = CMD_DETAILS_DELETE,
  kDetailsCmdEdit = CMD_DETAILS_EDIT,
  kDetailsCmdChooseTake = CMD_EDIT_TAKE_CHOOSE_ACTIVE,
  kDetailsCmdSelectInMediaPool = CMD_TRACK_VIEW_EVENT_SELECT_IN_MEDIA_POOL,
  kDetailsCmdOpenInTrimmer = CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER,
  kDetailsCmdStampPlayPosition = CMD_EDIT_SET_MARKER_TIME,
  kFrameCmdUndo = CMD_EDIT_UNDO,
  kFrameCmdRedo = CMD_EDIT_REDO,
  kScriptCommandFirst = CMD_SCRIPT_FIRST,
  kScriptCommandLast = CMD_SCRIPT_LAST,
};

// Set while a paste holds one undo step open around many cell edits.
extern bool g_editDetailsBatch;

const GridOwnerTable* EditDetails_OwnerTable();

// Records the marker list the window's view shows in the open undo step.
void EditDetails_RecordViewList(EditDetailsWindow* window);
void EditDetails_GetCellDisplay(EditDetailsWindow* window, int row, int column, GridCellDisplay* cell);
int EditDetails_CanEditCell(EditDetailsWindow* window, int row, int column);
// Applies a text to the selected rows of the column; answers what to redraw
// (0: nothing changed, the text was refused or gave the current value).
int EditDetails_SetCellText(EditDetailsWindow* window, int row, int column, const wchar_t* text);
// Action 1 toggles, 2 sets, 0 clears; 1 when a check cell changed.
int EditDetails_ToggleCheckCell(EditDetailsWindow* window, int column, int row, int action);

// A chooser of the current row's active take at the point (grid client
// coordinates) or below the current cell; the choice is one undo step.
void EditDetails_ChooseActiveTake(EditDetailsWindow* window, const POINT* point);

// Grid notifications the window forwards.
void EditDetails_OnGridNotify(EditDetailsWindow* window, const GridNotify* notify);
BOOL EditDetails_OnGridKey(EditDetailsWindow* window, UINT message, WPARAM key, LPARAM data);
void EditDetails_OnCommand(EditDetailsWindow* window, UINT command, const POINT* point);
// Commands the frame forwards to the window (the key map's and script commands).
void EditDetails_OnForwardedCommand(EditDetailsWindow* window, UINT command);

// Clipboard entries of the owner table.
int EditDetails_QueryClipboard(EditDetailsWindow* window, UINT operation, UINT* formats, int room);
HANDLE EditDetails_ClipboardOp(EditDetailsWindow* window, UINT format, HANDLE data, UINT operation, int* result);
// The program's own clipboard format ("Ulvo Tavro Data 5.0").
UINT EditDetails_ClipboardFormat();
