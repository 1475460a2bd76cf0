// The explorer control (window class "QzKrn_ExplorerEx_Class"): browses a
// tree of folders and items that a storage object hands it (IExpStorage),
// with an optional folder tree beside the item list, a small toolbar (up one
// level, new folder), renaming in place, deleting, new folders and moving
// items between folders by dragging them. The control knows nothing of what
// the items are: it asks the storage for every folder's content and to carry
// out every change. Drags that leave the control are reported to its parent
// (notifications below), which decides what a drop elsewhere means.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <commctrl.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

inline constexpr wchar_t kQzExplorerClass[] = L"QzKrn_ExplorerEx_Class";

// {0F70828A-9929-11D2-9DB0-00C04F8EDC1E}
extern const IID IID_IExpStorage;

// Item flags.
enum : uint32_t {
  kExpItemFolder = 0x10000,
  kExpItemHasSubfolder = 0x20000,
  kExpItemNoNewFolder = 0x40000,
  kExpItemNoDelete = 0x80000,
  kExpItemNoRename = 0x100000,
};

// One folder or item, variable size: the name follows the record. Made by
// the storage with QzExp_AllocItem; the control frees them.
struct ExplorerItem {
  uint32_t flags;
  int32_t icon;
  int32_t selectedIcon;
  uint16_t nameChars;  // with the terminator
  uint16_t zero;
  uint8_t reserved[24];
  void* node;          // the storage's own
  wchar_t name[1];
};
ExplorerItem* QzExp_AllocItem(uint32_t flags, int32_t icon, void* node, const wchar_t* name);
ExplorerItem* QzExp_CopyItem(const ExplorerItem* item);
void QzExp_FreeItem(ExplorerItem* item);
// A new list of ExplorerItem pointers, and freeing one with its items.
tQZLIST* QzExp_CreateItemList();
void QzExp_FreeItemList(tQZLIST* list);

// Storage operations.
enum : int32_t {
  kExpOpQueryA = 0,
  kExpOpList = 1,          // items of the parent item's folder appended (null parent: the root item)
  kExpOpCopyText = 2,
  kExpOpImageList = 3,     // the image list handle into `output`
  kExpOpRename = 8,        // item `index`; text1 its path, text2 the new name
  kExpOpDelete = 9,        // item `index`, or every item of `selection` when -1
  kExpOpNewFolder = 10,    // in the folder of path text1; the new item appended
  kExpOpMove = 12,         // the items into the parent item's folder
  kExpOpQueryB = 13,
  kExpOpQueryC = 14,
  kExpOpQueryD = 18,
  kExpOpCanMove = 19,      // result 1 when every item may move into the parent item's folder
  kExpOpQueryE = 1039,
};

struct ExpStorageRequest {
  int32_t op;
  int32_t index;
  tQZLIST* items;
  const wchar_t* text1;
  wchar_t* text2;
  int32_t text2Chars;
  const ExplorerItem* parent;
  tQZLIST* selection;  // int32_t indexes into items
  void* output;
  int32_t result;
};

struct IExpStorage : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Request(ExpStorageRequest* request) = 0;
};

// The control's state: what a creation record carries and what GETSTATE and
// SETSTATE exchange. 1,568 bytes.
constexpr int kExpPathChars = 520;
enum : uint32_t {
  kExpViewTree = 0x1,     // the folder tree is shown
  kExpViewDetails = 0x2,  // the list shows its details columns
  kExpViewList = 0x4,     // small icons in columns (otherwise large icons)
};
struct QzExpState {
  uint32_t viewFlags;
  int32_t treeWidth;      // pixels of the folder tree
  int32_t reserved1;
  int32_t reserved2;
  wchar_t path[kExpPathChars];
  IExpStorage* storage;   // creation only; GETSTATE leaves it null
  uint8_t reserved[1568 - 16 - kExpPathChars * 2 - sizeof(void*)];
};
static_assert(sizeof(QzExpState) == 1568, "explorer state is 1,568 bytes");

// Messages.
enum : UINT {
  QZEXP_SETPARENT = 0x601,      // wParam: the new parent (notifications go there)
  QZEXP_GETSTATE = 0x602,       // lParam: QzExpState*
  QZEXP_SETSTATE = 0x603,       // lParam: const QzExpState*; shows its path
  QZEXP_ITEMFROMPOINT = 0x60A,  // lParam: screen point (x low, y high 16 bits); the folder item there or null
  QZEXP_REFRESH = 0x60C,        // lParam: a path to show, or null / "" to re-read the current folder
  QZEXP_GETCURRENT = 0x60E,     // the current folder's item (owned by the control)
  QZEXP_GETSELECTED = 0x610,    // wParam: capacity, lParam: const ExplorerItem** out; the count
  QZEXP_SETVIEWFLAGS = 0x611,   // wParam: kExpView* bits
  QZEXP_GETVIEWFLAGS = 0x612,
  QZEXP_RENAME = 0x613,         // begins renaming the focused item
  QZEXP_DELETE = 0x614,         // deletes the selected items (asks first)
  QZEXP_NEWFOLDER = 0x615,      // a new folder in the current one, then renaming it
  QZEXP_UP = 0x616,             // up one level
  QZEXP_GETLIST = 0x617,        // the item list's window
  QZEXP_GETTREE = 0x618,        // the folder tree's window (null while hidden)
  QZEXP_CANCELDRAG = 0x619,     // non-zero when a drag was running
};

// Toolbar commands.
enum : UINT { kExpCmdUp = 400, kExpCmdNewFolder = 401 };

// Notifications (QzExpNotify::header.code).
enum : UINT {
  QZEXPN_BEGINDRAG = 1,     // items, screen: the answer is the cursor, 0 refuses the drag
  QZEXPN_DRAGOVER = 2,      // screen: outside the control; the answer is the cursor
  QZEXPN_DROP = 3,          // screen: released outside the control
  QZEXPN_DRAGCANCEL = 4,    // the drag ended without a drop outside
  QZEXPN_CONTEXTMENU = 12,  // items (null: the background), screen
  QZEXPN_ACTIVATE = 30,     // double click or Enter on items that are not folders
  QZEXPN_SELCHANGED = 31,
  QZEXPN_FOCUS = 51,
  QZEXPN_KILLFOCUS = 52,
};
struct QzExpNotify {
  NMHDR header;
  POINT screen;
  tQZLIST* items;  // ExplorerItem*, the control's: valid during the call
  UINT keys;
};
// The cursor answers of drags.
constexpr LRESULT kExpCursorNoDrop = 32648;  // IDC_NO, not a command
// BEGINDRAG's answer when the parent ran the whole drag itself (the control does nothing more).
constexpr LRESULT kExpDragRunByParent = -1;

// Registers the class once; FALSE when that fails.
BOOL QzExplorer_RegisterClass();
