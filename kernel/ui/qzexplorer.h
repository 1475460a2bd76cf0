// Stand-in: the file explorer control, to be replaced by the storage-driven
// explorer control of kernel/ui/qzexplorerctl.h (which owns the class name
// "QzKrn_ExplorerEx_Class") over a file-system storage object; until then this
// one registers a class name of its own so that both can live in one process.
//
// The file explorer control: a folder
// tree, the list of the current folder's files and a summary panel under a
// row of buttons. It browses by itself (drives, folders, renaming in place,
// new folders, deleting to the recycle bin) and asks its parent about
// everything else through WM_NOTIFY notifications from control id 1206:
// which files to show, the text of the summary, opening, previewing, menus,
// drags, renames and delete checks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

constexpr wchar_t kQzExplorerClassName[] = L"QzKrn_ExplorerFiles_Class";
constexpr UINT kQzExplorerControlId = 1206;

// Messages to the control.
enum : UINT {
  QZEXM_REPARENT = WM_USER + 513,      // lParam: the new container
  QZEXM_GETSTATE = WM_USER + 514,      // lParam: QzExplorerState to fill
  QZEXM_GETSELECTION = WM_USER + 517,  // lParam: std::vector<QzExplorerEntry>* to fill
  QZEXM_REFRESH = WM_USER + 524,       // lParam: a path (its folder is listed again) or "" for the view
  QZEXM_GETFOLDER = WM_USER + 526,     // lParam: std::vector<QzExplorerEntry>*; nonzero with a folder
  QZEXM_RENAME = WM_USER + 528,
  QZEXM_DELETE = WM_USER + 529,
  QZEXM_NEWFOLDER = WM_USER + 532,
  QZEXM_ADDFAVORITE = WM_USER + 533,
  QZEXM_DROPFEEDBACK = WM_USER + 534,  // wParam: file list or 0; lParam: client point
  QZEXM_DROP = WM_USER + 536,          // wParam: file list; lParam: client point
  QZEXM_PLAY = WM_USER + 537,
  QZEXM_MEDIACHANGE = WM_USER + 543,   // wParam: 1 arrived, 0 removed; lParam: drive mask
  QZEXM_NAVIGATE = WM_USER + 560,      // lParam: the folder to show
};
// The control's own commands (the view toggles and the toolbar buttons).
enum : UINT {
  QZEXC_UP = 40031,
  QZEXC_REFRESH = 40032,
  QZEXC_NEWFOLDER = 40033,
  QZEXC_DELETE = 40034,
  QZEXC_FAVORITE = 40035,
  QZEXC_START_PREVIEW = 40036,
  QZEXC_STOP_PREVIEW = 40037,
  QZEXC_AUTO_PREVIEW = 40038,
  QZEXC_VIEWS = 40039,
  QZEXC_TREE = 40040,
  QZEXC_REGIONS = 40041,
  QZEXC_SUMMARY = 40042,
  QZEXC_DETAILS = 40043,
  QZEXC_ALL_FILES = 40044,
};
// Notification codes.
enum : UINT {
  QZEXN_BEGINDRAG = 1,
  QZEXN_DRAGOVER = 2,
  QZEXN_DROP = 3,
  QZEXN_DRAGCANCEL = 4,
  QZEXN_PREVIEW = 10,
  QZEXN_STOPPREVIEW = 11,
  QZEXN_ITEMMENU = 12,
  QZEXN_TOOLTIP = 13,
  QZEXN_VIEWSMENU = 14,
  QZEXN_FOLDERMENU = 15,
  QZEXN_OPEN = 30,
  QZEXN_INFOTEXT = 40,
  QZEXN_FREEINFO = 41,
  QZEXN_FOLDER = 50,
  QZEXN_MODELESS = 51,
  QZEXN_MODELESSEND = 52,
  QZEXN_DELETECHECK = 54,
  QZEXN_RENAME = 62,
};
// View flags.
enum : uint32_t {
  QZEXV_FILTERED = 0x1,
  QZEXV_TREE = 0x4,
  QZEXV_REGIONS = 0x8,
  QZEXV_SUMMARY = 0x10,
  QZEXV_DETAILS = 0x20,
};
// Item flags.
enum : uint32_t {
  QZEXI_FOLDER = 0x10000,
  QZEXI_NODELETE = 0x80000,
  QZEXI_NORENAME = 0x100000,
};

constexpr int kQzExplorerPersistedBytes = 1548;
// The control's state: the persisted part first (view flags, tree width,
// summary height, the folder shown), then what the host hands over.
struct QzExplorerState {
  union {
    struct {
      uint32_t viewFlags;
      uint32_t reserved0;
      int32_t treeWidth;
      int32_t summaryHeight;
      wchar_t folder[MAX_PATH];
    } v;
    uint8_t persisted[kQzExplorerPersistedBytes];
  };
  void* storage;
  const void* extensionList;
  // 1 shows the entry; 0 hides it.
  int (*filter)(const void* extensionList, BOOL isFile, const wchar_t* path);
  std::vector<std::wstring>* recentFolders;
};

struct QzExplorerEntry {
  wchar_t path[MAX_PATH];
  int32_t openType;
  uint32_t itemFlags;
  HRESULT status;
  uint32_t entryFlags;  // bit 3: a region
  int64_t regionStart, regionLength;
};
using QzExplorerList = std::vector<QzExplorerEntry>;

// The summary text record of QZEXN_INFOTEXT: the path in, the text out.
struct QzExplorerTextRecord {
  wchar_t text[MAX_PATH];
  void* controlList;
  void* markers;
};
// The rename record of QZEXN_RENAME.
struct QzExplorerRename {
  uint32_t status;
  HWND owner;
  wchar_t oldPath[MAX_PATH];
  wchar_t newPath[MAX_PATH];
};

struct QzExplorerNotify {
  NMHDR header;
  POINT point;              // screen coordinates
  QzExplorerList* files;
  void* record;             // QzExplorerTextRecord, QzExplorerRename, a path
  int32_t mode;             // delete check: 1 one item, 2 a list
};

ATOM QzExplorer_RegisterClass(HINSTANCE instance);
// The folder the control shows (empty before the first).
const wchar_t* QzExplorer_CurrentFolder(HWND control);
// The control's child windows (for tests): 0 tree, 1 list, 2 summary.
HWND QzExplorer_Child(HWND control, int which);
