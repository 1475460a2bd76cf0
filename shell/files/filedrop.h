// Files dropped on the main frame: OLE drag and drop through the frame's drop
// target and classic WM_DROPFILES. Both build an open list, classify it, let
// the tool window under the cursor show feedback and take the drop, and
// otherwise open the files the list opens itself.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

struct FrameContext;
struct OpenList;

enum : UINT {
  IDS_DROP_NOTHING_OPENED = 17349,  // none of the files dropped could be opened
};

// Cursors of the drop answers.
constexpr LRESULT kDropCursorAccept = 15;
constexpr LRESULT kDropCursorRefused = 32648;  // IDC_NO, not a command

// Open types a drop accepts: every one but a peak file (21), so that what does
// not open (a file no reader opens, 1 with its failure; texts, scripts,
// interchange files nothing opens yet) is reported by the drop. Those that make
// it more than files only: 1, 3, 4, 5, 8, 9, 10, 11, 20, 22.
constexpr uint32_t kDropAcceptedTypes = 0x2FFFFF;
constexpr uint32_t kDropNotFilesOnlyTypes = 0x28079D;

// The drag source of a drag from outside the program.
constexpr int kDropSourceOutside = -1;

// Modes of a pane's drop handler.
enum : int {
  DROP_MODE_OVER = 0,
  DROP_MODE_LEAVE = 1,
  DROP_MODE_DROP_RIGHT = 2,
  DROP_MODE_DROP_LEFT = 3,
  DROP_MODE_QUERY = 4,
};

// A tool window's part in drops: (pane, open list or null, screen x, screen
// y, mode) → the cursor to show (mode 0) or a result.
typedef LRESULT (*PANEDROPHANDLER)(HWND pane, OpenList* list, int x, int y, int mode);
// Sets the drop handler of the tool windows of a window kind (null: none);
// returns the previous one. The tool windows' class descriptors hold them
// once those exist.
PANEDROPHANDLER FileDrop_SetPaneHandler(int kind, PANEDROPHANDLER handler);
// The drop handler of the tool windows of a window kind, or null.
PANEDROPHANDLER FileDrop_PaneHandler(int kind);
// The drop handler of a tool window that takes any files and opens them as a
// drop on the frame does, through the open list: a project first (a project
// with files after it loads by a queued job, the files following it), media
// onto the timeline at the edit cursor, edit lists and AAF files imported.
// The Edit Details window's drops go this way.
LRESULT FileDrop_OpenListPaneHandler(HWND pane, OpenList* list, int x, int y, int mode);

HRESULT Frame_RegisterDropTarget(FrameContext* context);
// 1 when none was registered, else 0.
int Frame_RevokeDropTarget(FrameContext* context);
// The registered target (null when none), for drags driven in process.
IDropTarget* Frame_GetDropTarget();
// The frame's target as the one the Video Preview's picture hands the drags
// it does not take to (preview/previewwindow/previewdrop.h).
class IPreviewDropFallback;
IPreviewDropFallback* FileDrop_PreviewFallback();

int FileDrop_Enter(FrameContext* context, OpenList* list, int sourceKey);
LRESULT FileDrop_Over(FrameContext* context, OpenList* list, int x, int y);
int FileDrop_Leave(FrameContext* context);
int FileDrop_Drop(FrameContext* context, OpenList* list, int x, int y, BOOL right);
int FileDrop_QueryPane(FrameContext* context, int x, int y);
// The drag-source key of the drag under way (0 when none).
int FileDrop_SourceKey();

// Adds the file names of a CF_HDROP block to the list; the first failure
// stops the walk and is returned.
HRESULT FileDrop_ListFromHDrop(OpenList** list, HGLOBAL drop);
// WM_DROPFILES: opens what the list opens, or tells the user that nothing
// could be opened. Returns 0.
LRESULT Frame_OnDropFiles(FrameContext* context, HDROP drop);
// The same for a tool window that takes shell files itself (a floating one
// is no child of the frame): the drop point is in the receiver's client
// coordinates. The caller frees the block (DragFinish).
LRESULT FileDrop_OnDropFilesAt(FrameContext* context, HWND receiver, HDROP drop);
