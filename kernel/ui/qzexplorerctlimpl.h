// Inside the explorer control: its record, shared by the browsing part
// (qzexplorerctl.cpp) and the panes of the media tools style
// (qzexplorerpanels.cpp: path box, file toolbar, summary and region list).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <string>
#include <vector>

#include "kernel/ui/qzexplorerctl.h"

// The splitter being dragged.
enum ExpSplitter { kExpSplitNone, kExpSplitTree, kExpSplitPanes };

struct ExpControl {
  HWND window = nullptr;
  HWND parent = nullptr;
  HWND toolbar = nullptr;
  HWND tree = nullptr;
  HWND list = nullptr;
  HWND pathBox = nullptr;   // media tools: the folder shown, recent and favourite folders
  HWND summary = nullptr;   // media tools: the focused file's description
  HWND regions = nullptr;   // media tools: the focused file's markers and regions
  HWND searchBox = nullptr;  // the text searched for below the current folder
  HIMAGELIST largeImages = nullptr;  // the storage's images at the large size (ours)
  IExpStorage* storage = nullptr;
  bool mediaTools = false;
  bool hostRenames = false;  // the storage leaves renames to the parent first
  bool details = false;      // the storage's items carry sizes and times
  uint32_t viewFlags = kExpViewTree;
  int32_t listView = kExpListViewList;
  int treeWidth = 150;
  int summaryHeight = 0;
  const void* extensionList = nullptr;
  QzExpFileFilter filter = nullptr;
  tQZLIST* recent = nullptr;  // the host's
  std::wstring path;          // the control's path of the current folder
  std::wstring treeTarget;    // a folder chosen in the tree, shown once its notification is over
  std::vector<ExplorerItem*> chain;      // root to the current folder
  std::vector<ExplorerItem*> items;      // the current folder's content (after the filter)
  std::vector<ExplorerItem*> treeItems;  // behind the folder tree's entries
  // Searching: `items` holds what was found, each in its folder (control paths).
  bool searching = false;
  std::wstring searched;
  std::vector<std::wstring> itemFolders;
  bool filling = false;
  // The file the summary describes and its regions.
  std::wstring described;
  std::vector<QzExpMarker> markers;
  // Dragging.
  bool armed = false;
  bool dragging = false;
  POINT pressed{};
  tQZLIST* dragged = nullptr;  // copies of the dragged items
  tQZLIST* draggedFiles = nullptr;
  int dropIndex = -1;          // list entry highlighted as the target
  HTREEITEM dropTree = nullptr;
  // A splitter dragged, and where in its gap the press took it.
  ExpSplitter split = kExpSplitNone;
  int splitGrip = 0;
};

// Browsing (qzexplorerctl.cpp).
LRESULT QzExpCtl_Notify(ExpControl* c, UINT code, tQZLIST* items, POINT screen, tQZLIST* files = nullptr,
                        void* record = nullptr, int32_t mode = 0);
std::wstring QzExpCtl_ShownPath(ExpControl* c, const std::wstring& controlPath);
std::wstring QzExpCtl_ItemPath(ExpControl* c, const ExplorerItem* item);  // the item of the current folder, shown
std::vector<int> QzExpCtl_Selected(ExpControl* c);
int QzExpCtl_Focused(ExpControl* c);
void QzExpCtl_Navigate(ExpControl* c, const std::wstring& shownPath);
void QzExpCtl_Refresh(ExpControl* c);
void QzExpCtl_Layout(ExpControl* c);
void QzExpCtl_ApplyViewFlags(ExpControl* c, uint32_t flags);
void QzExpCtl_RunCommand(ExpControl* c, UINT command);
HRESULT QzExpCtl_AddEntry(tQZLIST* list, const std::wstring& path, const ExplorerItem* item);
POINT QzExpCtl_CursorScreen();

// The folder (control path) of the item at an index of `items`.
std::wstring QzExpCtl_FolderOf(ExpControl* c, size_t index);
std::vector<ExplorerItem*> QzExpCtl_ListFolder(ExpControl* c, const ExplorerItem* folder, const std::wstring& folderPath);
void QzExpCtl_FillList(ExpControl* c);
void QzExpCtl_FreeItems(std::vector<ExplorerItem*>& items);

// The splitters dragged with the mouse (qzexplorersplit.cpp): the answer to
// a mouse or cursor message of the control's own window, null when the
// message is not a splitter's.
std::optional<LRESULT> QzExpSplit_OnMessage(ExpControl* c, UINT message, WPARAM wp, LPARAM lp);

// List views and searching (qzexplorerviews.cpp).
bool QzExpViews_CreateSearchBox(ExpControl* c);
// The toolbar's rows from the top of the rectangle with the search box at the
// right end of the first (or, too narrow for both, in a row of its own under
// them); what is left below.
RECT QzExpViews_LayoutToolbarRow(ExpControl* c, RECT r);
void QzExpViews_ApplyListView(ExpControl* c);    // the list's style and images for listView and the details flag
int32_t QzExpViews_Shown(const ExpControl* c);   // kExpListView*
void QzExpViews_SyncLargeImages(ExpControl* c);
bool QzExpViews_RunCommand(ExpControl* c, UINT command);
bool QzExpViews_OnCommand(ExpControl* c, UINT command, UINT code, HWND from);
int QzExpViews_Search(ExpControl* c, const std::wstring& text);  // the number found; "" ends the search
void QzExpViews_EndSearch(ExpControl* c);         // forgets the search (the caller shows the folder)
void QzExpViews_OnTimer(ExpControl* c, UINT_PTR id);
void QzExpViews_Destroy(ExpControl* c);

// Panes of the media tools style (qzexplorerpanels.cpp).
bool QzExpPanels_Create(ExpControl* c);
// Places the panes in the rectangle below the toolbar; what is left for the tree and the list.
RECT QzExpPanels_Layout(ExpControl* c, RECT client);
void QzExpPanels_FolderShown(ExpControl* c);  // the path box and the recent folders follow
void QzExpPanels_Describe(ExpControl* c);     // the summary and regions of the focused file
void QzExpPanels_Preview(ExpControl* c);      // the focused file (or the selected region) previewed
LRESULT QzExpPanels_OnCommand(ExpControl* c, UINT command, UINT code, HWND from, bool* handled);
LRESULT QzExpPanels_OnNotify(ExpControl* c, NMHDR* header, bool* handled);
void QzExpPanels_AddFavorite(ExpControl* c);
