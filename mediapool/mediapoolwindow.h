// The Project Media window: a bin tree at the left, the media of the
// selected bin at the right as thumbnails, a list or the details grid of 31
// columns, a two-line status window under it and a toolbar across the top.
// It shows the current project and follows the program's refresh masks.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "mediapool/mediapoolitem.h"
#include "mediapool/preview/previewstart.h"
#include "mediapool/thumbnailcache.h"

struct QZPROJECT;
struct QZMEDIA;
struct MediaBinNode;
struct TrackViewContext;
struct IDropTarget;

extern const wchar_t kMediaPoolClassName[];        // "Tavro.MediaPoolParent"
extern const wchar_t kMediaPoolStatusClassName[];  // "Tavro.MediaPoolStatus"

// Child control ids.
enum : int {
  kMediaPoolGridId = 65001,
  kMediaPoolListId = 65002,
  kMediaPoolStatusId = 65003,
  kMediaPoolToolbarId = 65004,
  kMediaPoolTreeId = 65005,
};

// Toolbar and menu commands of the window.
enum : UINT {
  kPoolCmdViews = 65006,
  kPoolCmdRemoveSelected = 65007,
  kPoolCmdRemoveUnused = 65008,
  kPoolCmdMediaFx = 65009,
  kPoolCmdStartPreview = 65010,
  kPoolCmdStopPreview = 65011,
  kPoolCmdImport = 65014,
  kPoolCmdMediaProperties = 65015,
  kPoolCmdAutoPreview = 65020,
  kPoolCmdSearch = 65021,
  kPoolCmdNewBin = 65030,
  kPoolCmdDeleteBin = 65031,
  kPoolCmdViewThumbnails = 65032,
  kPoolCmdViewList = 65033,
  kPoolCmdViewDetails = 65034,
  kPoolCmdRemoveFromBin = 65035,
  kPoolCmdRotateCounterClockwise = 65036,
  kPoolCmdRotateClockwise = 65037,
  kPoolCmdSaveSearchAsBin = 65048,  // the bin tree menu's save as bin (the selected search results)
  kPoolCmdRenameBin = 65049,        // the bin tree menu's rename (the selected bin's label edited)
  kPoolCmdRemoveAndDeleteFiles = 33010,  // the media menu's remove from the project with its files
  kPoolCmdExploreFolder = 32118,         // the media menu's explore folder (the focused media's)
  // the media menu's edit source project (the focused media's)
  kPoolCmdEditSourceProject = CMD_TRACK_VIEW_EVENT_EDIT_SOURCE_PROJECT,
  kPoolCmdRename = 32778,                // the media menu's rename: the focused media's name edited in place
};

enum MediaPoolViewMode : int { kPoolViewThumbnails = 0, kPoolViewList = 1, kPoolViewDetails = 2 };

struct MediaPoolWindow {
  HWND parent = nullptr;
  HWND window = nullptr;
  HWND toolbar = nullptr, tree = nullptr, list = nullptr, grid = nullptr, status = nullptr;
  HWND cellEdit = nullptr;  // the in-place editor of a grid cell
  int editRow = -1, editColumn = -1;
  HWND commandTarget = nullptr;  // the main frame: import and other frame commands
  TrackViewContext* clipboardView = nullptr;  // the timeline a copy of media publishes through
  QZPROJECT* project = nullptr;
  int viewMode = kPoolViewThumbnails;
  // Items by media id, and the ones shown, in display order.
  std::unordered_map<uint32_t, MediaPoolItem*> items;
  std::vector<MediaPoolItem*> shown;
  // The time format the items' time texts were written in: a change of the
  // program's format writes them again.
  QZTIMESETTINGS itemTimeFormat{};
  int sortColumn = kColName, sortDirection = 1, sortColumn2 = kMediaColumnNone, sortDirection2 = 1;
  // The bin view tree and the node the list shows.
  MediaBinNode* nodes = nullptr;
  MediaBinNode* selectedNode = nullptr;
  bool fillingTree = false;
  // A change of the bins that came while a bin's name was typed: the tree is
  // built again once the name's editor closes (a rebuild would take it away).
  bool binsRebuildWaiting = false;
  int splitter = 100, wantedSplitter = 100;
  bool splitterDrag = false;
  int splitterOrigin = 0, splitterStartX = 0;
  // A bin dragged in the tree, or media dragged out of the list.
  MediaBinNode* draggedBin = nullptr;
  bool mediaDrag = false;
  std::vector<QZMEDIA*> draggedMedia;
  HIMAGELIST thumbImages = nullptr;  // one blank picture box: the list's item size
  ThumbnailCache thumbs;
  // A missing picture may be made in this paint pass: one is made a pass,
  // the timer lets the next one be made.
  bool thumbsDue = true;
  std::unordered_map<std::wstring, HICON> fileIcons;  // the large file-type icon of each extension
  std::unordered_map<std::wstring, int> smallIcons;    // the system small icon index of each extension
  int64_t lastPaintMicros = 0;  // the last paint of the right pane
  // The preview of the selection: on each selection change while auto preview is on.
  bool autoPreview = false;
  bool gridLines = false;  // the details grid draws lines between its cells
  bool renameAsked = false;  // Rename or F2 is opening the list's label editor
  QZMEDIA* lastPreviewed = nullptr;  // compared only: the media the pool's preview started last
  PendingPreview pendingPreview;
  IDropTarget* treeDropTarget = nullptr;  // the bin tree's OLE drop target, once registered
};

// Registers the two window classes; false when a registration fails.
bool MediaPool_RegisterClasses(HINSTANCE instance);
void MediaPool_UnregisterClasses(HINSTANCE instance);
// Makes the window inside the parent (filling it) for the project.
MediaPoolWindow* MediaPool_Create(HWND parent, QZPROJECT* project, HWND commandTarget);
// The open window, or null.
MediaPoolWindow* MediaPool_Current();
// Shows another project (the current one changed).
void MediaPool_SetProject(MediaPoolWindow* pool, QZPROJECT* project);
// The pool's part of the refresh: the project word, the second word, the
// user-interface word.
void MediaPool_ApplyRefresh(MediaPoolWindow* pool, uint32_t project, uint32_t extra, uint32_t ui);
// Rebuilds the bin tree from the project's bins (after undo, a load).
void MediaPool_RebuildBinTree(MediaPoolWindow* pool);
// Brings the shown items in line with the selected bin and sorts them.
void MediaPool_RefreshList(MediaPoolWindow* pool);
void MediaPool_SetViewMode(MediaPoolWindow* pool, int mode);
void MediaPool_SetSortColumn(MediaPoolWindow* pool, int column, int direction);
void MediaPool_Sort(MediaPoolWindow* pool);
// The selected media of the shown view, in view order.
std::vector<QZMEDIA*> MediaPool_GetSelectedMedia(const MediaPoolWindow* pool);
// Selects the shown items of the media ids (only those).
void MediaPool_SelectMediaIds(MediaPoolWindow* pool, const std::vector<uint32_t>& ids);
// Selects the media (added to the selection with `extend`), the first of them
// focused and scrolled into view; a media the selected bin does not show
// makes the pool show all its media first. S_FALSE when none is in the pool.
HRESULT MediaPool_SelectMedia(MediaPoolWindow* pool, const std::vector<QZMEDIA*>& media, bool extend);
// The focused item, or null.
MediaPoolItem* MediaPool_GetFocusedItem(const MediaPoolWindow* pool);
// The tree item of a node, or null.
HTREEITEM MediaPool_TreeItemOf(const MediaPoolWindow* pool, const MediaBinNode* node);
// The node of the tree's selected item.
MediaBinNode* MediaPool_SelectedNode(const MediaPoolWindow* pool);
// Commits or drops a grid cell edit.
void MediaPool_EndCellEdit(MediaPoolWindow* pool, bool commit);
// Starts editing the cell of the shown row and column id (editable columns only).
bool MediaPool_BeginCellEdit(MediaPoolWindow* pool, int row, int column);
// The focused media's name edited in place: the grid's name cell, the list's
// label (a file's name is its file's, renamed on disk).
bool MediaPool_RenameFocused(MediaPoolWindow* pool);

// Copies the focused media as a clip of media descriptions (its first video
// and first audio stream, whole) for a paste on the timeline. S_FALSE without
// a focused media, E_POINTER without a timeline view.
HRESULT MediaPool_CopyFocusedMedia(MediaPoolWindow* pool);

// The timer that follows the pool's playing preview (its buttons).
constexpr UINT_PTR kPreviewWatchTimer = 0x5057;
// The timer that paints the thumbnails again while audio peaks are being built.
constexpr UINT_PTR kPeaksWaitTimer = 0x5058;
constexpr UINT kPeaksWaitMs = 500;
// The timer that lets the thumbnail view make its next missing picture.
constexpr UINT_PTR kThumbsDueTimer = 0x5059;
// The bins' tree built again just after a name's editor closed.
constexpr UINT_PTR kBinsRebuildTimer = 0x505A;
constexpr UINT kThumbsDueMs = 30;

// An audio media's picture in the thumbnail box: the peaks of the stream at
// the slot over its whole length, each column from the channels' lowest to
// highest value about the middle line. Without peaks yet the box shows the
// middle line, their building is started, and false says to paint again
// later (true when they cannot be built).
bool MediaPool_DrawAudioPicture(HDC dc, const RECT& box, QZMEDIA* media, int streamSlot);
// A media without a picture: its large file-type icon centred in the box.
void MediaPool_DrawFileIcon(MediaPoolWindow* pool, HDC dc, const RECT& box, QZMEDIA* media);
void MediaPool_FreeFileIcons(MediaPoolWindow* pool);
// The shell's small system image list, shared by the list and the grid (their
// LVS_SHAREIMAGELISTS keeps them from destroying it); null when the shell has none.
HIMAGELIST MediaPool_SmallFileImages();
// The index in that list of a media's small file-type icon, asked of the shell
// by the media's display name only, kept per extension; I_IMAGENONE when none.
int MediaPool_SmallFileIcon(MediaPoolWindow* pool, QZMEDIA* media);
// The list mode's column: wide enough for the widest name beside its icon.
void MediaPool_FitListColumn(MediaPoolWindow* pool);

// The media preview of the focused media when it is selected (nothing while
// the timeline plays); a preview of other media is stopped first.
void MediaPool_PreviewSelection(MediaPoolWindow* pool);
// Stops the pool's preview (and one waiting to start).
void MediaPool_StopPreview(MediaPoolWindow* pool);
// Turns auto preview on (previewing the selection) or off (stopping the pool's preview).
void MediaPool_SetAutoPreview(MediaPoolWindow* pool, bool on);
// The toolbar's preview buttons follow the preview's state.
void MediaPool_UpdatePreviewButtons(MediaPoolWindow* pool);

// Pieces in their own files.
LRESULT MediaPoolTree_OnNotify(MediaPoolWindow* pool, NMHDR* header);
LRESULT MediaPoolList_OnNotify(MediaPoolWindow* pool, NMHDR* header);
void MediaPoolTree_Fill(MediaPoolWindow* pool);
HRESULT MediaPool_RunCommand(MediaPoolWindow* pool, UINT command);
// The media menu for the selection (the caller destroys it): remove from
// the bin (a bin shown) or the project, rotate left and right (greyed
// without an online media with a video stream).
HMENU MediaPool_BuildMediaMenu(const MediaPoolWindow* pool);
// Shows the media menu at the screen point and runs the chosen command; the
// command, 0 for none.
UINT MediaPool_ShowMediaMenu(MediaPoolWindow* pool, POINT screen);
void MediaPoolDrag_OnMouseMove(MediaPoolWindow* pool, POINT client);
void MediaPoolDrag_OnButtonUp(MediaPoolWindow* pool, POINT client, bool cancel);
void MediaPoolDrag_BeginMediaDrag(MediaPoolWindow* pool);
void MediaPoolDrag_BeginBinDrag(MediaPoolWindow* pool, HTREEITEM item);
// The bin tree takes bins dropped by OLE (format 0x0200): from another
// instance, or a bin of this tree dragged out of the pool and back.
void MediaPoolDrag_RegisterTree(MediaPoolWindow* pool);
void MediaPoolDrag_RevokeTree(MediaPoolWindow* pool);
// Drags the flattened bins (the block goes to the data object) by OLE; the
// dragged node is the bin of this pool they were made from, or null. The effect.
DWORD MediaPool_OleDragBins(HGLOBAL block, MediaBinNode* dragged);
// One undo step: the flattened bins of the block re-created under the target
// bin's node, then the moved node (a bin or search results of this tree, or
// null for a copy) deleted; the tree is filled again with the first new bin
// selected. The block stays the caller's.
HRESULT MediaPool_PlaceBinRecords(MediaPoolWindow* pool, MediaBinNode* target, HGLOBAL block, MediaBinNode* moved);
