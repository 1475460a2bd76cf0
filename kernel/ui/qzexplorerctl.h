// The explorer control (window class "QzKrn_ExplorerEx_Class"): browses a
// tree of folders and items that a storage object hands it (IExpStorage),
// with an optional folder tree beside the item list, a toolbar, renaming in
// place, deleting, new folders and moving items between folders by dragging
// them. The control knows nothing of what the items are: it asks the storage
// for every folder's content and to carry out every change. Drags that leave
// the control are reported to its parent (notifications below), which
// decides what a drop elsewhere means.
//
// Created with the media tools style (kExpStyleMediaTools) it is the file
// browser of the program: a path box with the recent and favourite folders,
// the file toolbar (preview, favourites, views), a summary panel describing
// the focused file and the list of its regions, all worded and acted on by
// its parent through the notifications below.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdint>

#include "kernel/base/qzlist.h"

inline constexpr wchar_t kQzExplorerClass[] = L"QzKrn_ExplorerEx_Class";

// {0F70828A-9929-11D2-9DB0-00C04F8EDC1E}
extern const IID IID_IExpStorage;

// Control styles (the low bits of the window style).
enum : DWORD {
  kExpStyleMediaTools = 0x01,  // path box, file toolbar, summary and region panes
  kExpStyleBorder = 0x10,
  kExpStyleSkinned = 0x8000,
};

// Item flags.
enum : uint32_t {
  kExpItemNoNewFolderHere = 0x1,  // with 0x10: no new folder may be made here
  kExpItemSpecial = 0x10,
  kExpItemFolder = 0x10000,
  kExpItemHasSubfolder = 0x20000,
  kExpItemNoNewFolder = 0x40000,
  kExpItemNoDelete = 0x80000,
  kExpItemNoRename = 0x100000,
};

// The storage's location record an item points at (ExplorerItem::node of a
// file-system storage): its kind word tells special places that cannot be
// explored or played.
enum : uint32_t {
  kExpLocFile = 0,
  kExpLocComputer = 1,
  kExpLocFavorites = 2,
  kExpLocFolder = 3,
  kExpLocNetwork = 4,
  kExpLocRecycleBin = 5,
  kExpLocDrive = 6,
  kExpLocAudioDisc = 12,
  kExpLocNotReady = 31,
};
struct ExpLocation {
  uint32_t kind;
};
// True for the kinds that cannot be explored or played.
bool QzExp_IsSpecialLocation(const void* location);

// One folder or item, variable size: the name follows the record. Made by
// the storage with QzExp_AllocItem; the control frees them. A file-system
// storage fills the details (size, modified time) of files.
struct ExplorerItem {
  uint32_t flags;
  int32_t icon;
  int32_t selectedIcon;
  uint16_t nameChars;  // with the terminator
  uint16_t zero;
  uint64_t size;       // bytes (files of a storage with details)
  FILETIME modified;   // last write, UTC
  uint8_t reserved[8];
  void* node;          // the storage's own
  wchar_t name[1];
};
ExplorerItem* QzExp_AllocItem(uint32_t flags, int32_t icon, void* node, const wchar_t* name);
ExplorerItem* QzExp_CopyItem(const ExplorerItem* item);
void QzExp_FreeItem(ExplorerItem* item);
// A new list of ExplorerItem pointers, and freeing one with its items.
tQZLIST* QzExp_CreateItemList();
void QzExp_FreeItemList(tQZLIST* list);

// Storage operations. Folder paths are the control's: the names from a root
// item down, joined by "\".
enum : int32_t {
  kExpOpQueryA = 0,
  kExpOpList = 1,          // items of the parent item's folder (path text1) appended (null parent: the root items)
  kExpOpCopyText = 2,      // text1 (a control path) into text2 as the storage shows it (a file path)
  kExpOpImageList = 3,     // the image list handle into `output`
  kExpOpRename = 8,        // item `index`; text1 its path, text2 the new name
  kExpOpDelete = 9,        // item `index`, or every item of `selection` when -1; text1 their folder
  kExpOpNewFolder = 10,    // in the folder of path text1; the new item appended
  kExpOpCopy = 11,         // the items of folder text1 into the parent item's folder (path text2)
  kExpOpMove = 12,         // the items (of folder text1) into the parent item's folder (path text2)
  kExpOpQueryB = 13,
  kExpOpHostRenames = 14,  // result 1: renames go to the parent first (QZEXPN_RENAME)
  kExpOpFileDetails = 18,  // result 1: items carry sizes and times (details columns)
  kExpOpCanMove = 19,      // result 1 when every item may move into the parent item's folder
  kExpOpDropFiles = 20,    // `files` (QzExplorerEntry paths) into folder text1; index 0 copy, 1 move
  kExpOpGetFavorites = 1024,    // `files` receives the favourite folders (QzExpPath records)
  kExpOpSetFavorites = 1025,    // the storage adopts the favourites of `files` (QzExpPath records)
  kExpOpCanBeFavorite = 1042,   // result nonzero: the item (itemFlags, location) may become a favourite
  kExpOpAddFavorite = 1043,     // text1: the folder (a file path)
  kExpOpRemoveFavorite = 1044,  // text1: the folder
  kExpOpMediaRemoved = 1047,    // the storage drops what it holds about removed media
  kExpOpQueryE = 1039,
  kExpOpCdText = 1054,          // argument2 the disc key; `output` receives a text list or null
};

struct ExpStorageRequest {
  int32_t op;
  int32_t index;           // argument 1
  tQZLIST* items;
  const wchar_t* text1;
  wchar_t* text2;
  int32_t text2Chars;
  const ExplorerItem* parent;
  tQZLIST* selection;      // int32_t indexes into items
  void* output;
  int32_t result;          // the yes/no answers and counts
  HWND window;
  uint32_t itemFlags;
  const void* location;
  int32_t argument2;
  tQZLIST* files;          // QzExplorerEntry or QzExpPath records (the operation says)
};

struct IExpStorage : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Request(ExpStorageRequest* request) = 0;
};

// A path record of the favourite and recent folder lists.
struct QzExpPath {
  wchar_t path[MAX_PATH];
};
tQZLIST* QzExp_CreatePathList();
HRESULT QzExp_AddPath(tQZLIST* list, const wchar_t* path);

// The entry records of the lists the control hands its parent (selections,
// the current folder, drags, opening): one per file or folder.
enum : uint32_t { kExpEntryRegion = 0x8 };
struct QzExplorerEntry {
  wchar_t path[MAX_PATH];   // as the storage shows it (a file path)
  int32_t openType;         // 0 folder, 1 not classified; the parent classifies files
  const void* location;     // the item's ExpLocation (file-system storage)
  uint32_t itemFlags;
  HRESULT status;
  uint32_t entryFlags;      // kExpEntryRegion: the entry carries a region
  int64_t regionStart, regionLength;  // 100 ns
};
tQZLIST* QzExp_CreateEntryList();

// The control's state: what a creation record carries and what GETSTATE and
// SETSTATE exchange. The first 1,548 bytes are the view state a host keeps
// between sessions; the rest is what the host hands over at creation.
constexpr int kExpPathChars = 520;
constexpr int kExpStatePersistedBytes = 1548;
constexpr int kExpStateStoredBytes = 1568;  // the persisted part and the host's five words, zeroed, as stored
enum : uint32_t {
  kExpViewFiltered = 0x1,  // only the files the host's filter shows (clear: all files)
  kExpViewTree = 0x4,      // the folder tree is shown
  kExpViewRegions = 0x8,   // the region list
  kExpViewSummary = 0x10,  // the summary panel
  kExpViewDetails = 0x20,  // the list shows its details columns
  kExpViewAutoPreview = 0x40,
};
// The parent's file filter: 1 shows the entry, 0 hides it.
typedef int (*QzExpFileFilter)(const void* extensionList, BOOL isFile, const wchar_t* path);
// How the list shows its items (QzExpState::listView); the details flag,
// when set, shows the report whatever the list view says.
enum : int32_t {
  kExpListViewList = 0,
  kExpListViewLargeIcons = 1,
  kExpListViewSmallIcons = 2,
  kExpListViewDetails = 3,  // what QZEXP_GETLISTVIEW answers while the details flag is set
};
struct QzExpState {
  uint32_t viewFlags;
  int32_t listView;       // kExpListView* (list, large or small icons)
  int32_t treeWidth;      // pixels of the folder tree
  int32_t summaryHeight;  // pixels of the summary and region panes
  wchar_t path[kExpPathChars];
  uint8_t reservedPersisted[kExpStatePersistedBytes - 16 - kExpPathChars * 2];
  // Handed over at creation; GETSTATE leaves the storage null and gives the recent list back.
  IExpStorage* storage;
  const void* extensionList;
  QzExpFileFilter filter;
  tQZLIST* recentFolders;  // QzExpPath records, the newest first (the host's)
  uint32_t unused;
};
static_assert(offsetof(QzExpState, storage) >= kExpStatePersistedBytes, "the persisted part comes first");

// Messages (WM_USER + n).
enum : UINT {
  QZEXP_SETPARENT = WM_USER + 513,     // lParam (or wParam): the new parent (notifications go there)
  QZEXP_GETSTATE = WM_USER + 514,      // lParam: QzExpState*
  QZEXP_SETSTATE = WM_USER + 515,      // lParam: const QzExpState*; shows its path
  QZEXP_GETSELECTION = WM_USER + 517,  // lParam: entry list to fill with the selected items; the count
  QZEXP_REFRESH = WM_USER + 524,       // lParam: a path (its folder is read again when shown), or null / "": the view
  QZEXP_GETCURRENT = WM_USER + 526,    // lParam: entry list to fill, or 0; the current folder's item (the control's)
  QZEXP_RENAME = WM_USER + 528,        // begins renaming the focused item
  QZEXP_DELETE = WM_USER + 529,        // deletes the selected items (asks first)
  QZEXP_NEWFOLDER = WM_USER + 532,     // a new folder in the current one, then renaming it
  QZEXP_ADDFAVORITE = WM_USER + 533,   // the selected folder, or the current one, becomes a favourite
  QZEXP_DROPFEEDBACK = WM_USER + 534,  // wParam: entry list or 0 (leave); lParam: client point; the cursor
  QZEXP_DROPFILES = WM_USER + 536,     // wParam: entry list; lParam: client point; copies them there
  QZEXP_PLAY = WM_USER + 537,          // previews the focused media
  QZEXP_MEDIACHANGE = WM_USER + 543,   // wParam: 1 arrived, 0 removed; lParam: drive unit mask
  QZEXP_NAVIGATE = WM_USER + 560,      // lParam: a path to show
  QZEXP_ITEMFROMPOINT = WM_USER + 561, // lParam: screen point (x low, y high 16 bits); the folder item there or null
  QZEXP_GETSELECTED = WM_USER + 562,   // wParam: capacity, lParam: const ExplorerItem** out; the count
  QZEXP_SETVIEWFLAGS = WM_USER + 563,  // wParam: kExpView* bits
  QZEXP_GETVIEWFLAGS = WM_USER + 564,
  QZEXP_UP = WM_USER + 565,            // up one level
  QZEXP_GETCHILD = WM_USER + 566,      // wParam: kExpChild*; the child window (null while hidden)
  QZEXP_GETPATH = WM_USER + 567,       // wParam: capacity, lParam: buffer; the current folder as the storage shows it
  QZEXP_SEARCH = WM_USER + 568,        // lParam: text; the items below the current folder whose names hold it
                                       // (null or "": the folder again); the number found
  QZEXP_GETLISTVIEW = WM_USER + 569,   // the kExpListView* shown
};
// The child windows QZEXP_GETCHILD gives.
enum : int { kExpChildList = 0, kExpChildTree = 1, kExpChildSummary = 2, kExpChildRegions = 3, kExpChildToolbar = 4,
             kExpChildPathBox = 5, kExpChildSearchBox = 6 };
// Kept for callers of the older names.
constexpr UINT QZEXP_GETLIST = QZEXP_GETCHILD;  // wParam 0: the list

// Toolbar commands: the two buttons of the plain control, then the file toolbar's.
enum : UINT {
  kExpCmdUp = 400,
  kExpCmdNewFolder = 401,
  kExpCmdFileUp = 40031,
  kExpCmdRefresh = 40032,
  kExpCmdFileNewFolder = 40033,
  kExpCmdDelete = 40034,
  kExpCmdAddFavorite = 40035,
  kExpCmdStartPreview = 40036,
  kExpCmdStopPreview = 40037,
  kExpCmdAutoPreview = 40038,
  kExpCmdViews = 40039,
  // WM_COMMAND view toggles.
  kExpCmdToggleTree = 40040,
  kExpCmdToggleRegions = 40041,
  kExpCmdToggleSummary = 40042,
  kExpCmdToggleDetails = 40043,
  kExpCmdToggleAllFiles = 40044,
  // WM_COMMAND list views (the items of QzExplorer_AppendViewItems) and searching.
  kExpCmdViewLargeIcons = 40060,
  kExpCmdViewSmallIcons = 40061,
  kExpCmdViewList = 40062,
  kExpCmdViewDetails = 40063,
  kExpCmdSearch = 40064,  // the search box takes the focus
};

// Notifications (QzExpNotify::header.code).
enum : UINT {
  QZEXPN_BEGINDRAG = 1,      // items, files, screen: the answer is the cursor, 0 refuses the drag
  QZEXPN_DRAGOVER = 2,       // screen: outside the control; the answer is the cursor
  QZEXPN_DROP = 3,           // screen: released outside the control
  QZEXPN_DRAGCANCEL = 4,     // the drag ended without a drop outside
  QZEXPN_PREVIEW = 10,       // record: QzExpPreviewRequest
  QZEXPN_STOPPREVIEW = 11,   // answer 1 when a preview was playing
  QZEXPN_CONTEXTMENU = 12,   // items and files (null: the background), screen
  QZEXPN_TOOLTIP = 13,       // record: QzExpToolTip to fill
  QZEXPN_VIEWSMENU = 14,     // screen
  QZEXPN_FOLDERMENU = 15,    // screen; files: the tree's folder
  QZEXPN_REGIONMENU = 16,    // screen; files: the file with each selected region
  QZEXPN_ACTIVATE = 30,      // double click or Enter on items that are not folders
  QZEXPN_SELCHANGED = 31,
  QZEXPN_INFOTEXT = 40,      // record: QzExpTextRecord, the path in, the description out
  QZEXPN_FREEINFO = 41,      // record: the same, after it was shown
  QZEXPN_FOLDER = 50,        // record: the folder now shown (as the storage shows it)
  QZEXPN_FOCUS = 51,
  QZEXPN_KILLFOCUS = 52,
  QZEXPN_DELETECHECK = 54,   // mode 2, files: answer 3 cancels the deletion
  QZEXPN_RENAME = 62,        // record: QzExpRenameRecord; answer 3 renamed (storages that ask, kExpOpHostRenames)
};
struct QzExpNotify {
  NMHDR header;
  POINT screen;
  tQZLIST* items;  // ExplorerItem*, the control's: valid during the call
  UINT keys;
  tQZLIST* files;  // QzExplorerEntry records of the same items: valid during the call
  void* record;
  int32_t mode;
};
// The cursor answers of drags.
constexpr LRESULT kExpCursorNoDrop = 32648;  // IDC_NO, not a command
// BEGINDRAG's answer when the parent ran the whole drag itself (the control does nothing more).
constexpr LRESULT kExpDragRunByParent = -1;
// Answers of QZEXPN_RENAME and QZEXPN_DELETECHECK.
constexpr LRESULT kExpRenameRefused = 2, kExpRenameDone = 3, kExpDeleteCancelled = 3;

struct QzExpPreviewRequest {
  wchar_t path[MAX_PATH];
  uint32_t flags;  // kExpEntryRegion: play the region only
  int64_t start, length;
};
struct QzExpToolTip {
  UINT command;
  wchar_t text[80];
};
// A marker or region of the file described (the region list shows them).
struct QzExpMarker {
  int64_t position;  // 100 ns
  int64_t length;    // 0 for a marker
  uint32_t region;   // nonzero: a region
  wchar_t name[128];
};
struct QzExpTextRecord {
  wchar_t text[MAX_PATH];
  tQZLIST* controlList;  // the control's own
  tQZLIST* markers;      // QzExpMarker records, made by the parent for media
};
tQZLIST* QzExp_CreateMarkerList();
struct QzExpRenameRecord {
  uint32_t status;
  HWND owner;
  wchar_t oldPath[MAX_PATH];
  wchar_t newPath[MAX_PATH];
};

// The view menu's items of a control: a separator (when the menu has items),
// Large Icons, Small Icons, List and Details with the one shown checked, and
// Search. A host adds them to its view and background menus.
void QzExplorer_AppendViewItems(HWND control, HMENU menu);
// Runs a command of those items on the control: TRUE when it was one of them.
BOOL QzExplorer_RunViewCommand(HWND control, UINT command);

// Registers the class once; FALSE when that fails.
BOOL QzExplorer_RegisterClass();
