// The explorer control's list views (large icons, small icons, list,
// details), its view menu items and searching: the search box at the right
// end of the toolbar's row finds, below the current folder, the folders and
// items whose names hold the text typed, and the list shows them until the
// box is emptied or another folder is shown.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cwctype>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzexplorerctlimpl.h"
#include "kernel/ui/qztoolbarwrap.h"

namespace {

constexpr int kSearchBoxId = 7;
constexpr int kSearchBoxWidth = 160;
constexpr int kSearchBoxGap = 4;
constexpr int kSearchBoxHeight = 22;
constexpr int kToolbarMinHeight = 24;  // one row of buttons
constexpr int kToolbarBottomGap = 2;
constexpr int kLargeIconSize = 32;
// A timer id on the control's own window. Each change in the box sets it again, and
// QzExpViews_OnTimer kills it, so it fires once per pause.
constexpr UINT_PTR kSearchTimer = 0x45585033;  // the search runs once typing pauses
constexpr UINT kSearchDelayMs = 300;
constexpr UINT_PTR kSearchBoxSubclass = 0x45585034;
// A search walks at most this deep below the current folder and stops after
// so many folders read or items found, so a search from a drive's root ends.
constexpr size_t kSearchMaxDepth = 16;
// Both limits are tested before a folder is read. The folder being read is still listed to its
// end, but nothing more is added once 2000 items are found.
constexpr size_t kSearchMaxFolders = 4000;
constexpr size_t kSearchMaxFound = 2000;

// The strings of the view items. not command ids
constexpr UINT IDS_EXP_LARGE_ICONS = 16970;
constexpr UINT IDS_EXP_SMALL_ICONS = 16971;
constexpr UINT IDS_EXP_LIST = 16972;
constexpr UINT IDS_EXP_DETAILS = 16973;
constexpr UINT IDS_EXP_SEARCH = 16974;
constexpr UINT IDS_EXP_SEARCH_CUE = 16975;

// The fallback is used for a null string as well as an empty one, so a menu item is not left blank
// when a language lacks the text.
const wchar_t* QzExplorerViewsText(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

struct ViewItem {
  UINT command;
  int32_t view;
  UINT text;
  const wchar_t* fallback;
};
// The order here is the order in the menu. The first and last commands also bound the range that
// QzExplorer_AppendViewItems gives to CheckMenuRadioItem, so the other view commands must lie
// between them.
constexpr ViewItem kViewItems[] = {
    {kExpCmdViewLargeIcons, kExpListViewLargeIcons, IDS_EXP_LARGE_ICONS, L"Lar&ge Icons"},
    {kExpCmdViewSmallIcons, kExpListViewSmallIcons, IDS_EXP_SMALL_ICONS, L"S&mall Icons"},
    {kExpCmdViewList, kExpListViewList, IDS_EXP_LIST, L"&List"},
    {kExpCmdViewDetails, kExpListViewDetails, IDS_EXP_DETAILS, L"De&tails"},
};

// The class name is compared before the window's user data is read, because in a window of another
// class that value is no ExpControl pointer. Callers must expect null.
ExpControl* ControlOf(HWND control) {
  wchar_t name[64] = {};
  if (!control || !GetClassNameW(control, name, 64) || lstrcmpW(name, kQzExplorerClass) != 0) return nullptr;
  return reinterpret_cast<ExpControl*>(GetWindowLongPtrW(control, GWLP_USERDATA));
}

// Folds one character at a time. The needle and the names both pass through here, so the match in
// Find ignores case.
std::wstring Lowered(const std::wstring& text) {
  std::wstring out = text;
  for (wchar_t& ch : out) ch = static_cast<wchar_t>(std::towlower(ch));
  return out;
}

// The buffer has one character more than the text because GetWindowTextW writes a terminator. The
// resize takes it off again, so comparisons with c->searched see the text alone.
std::wstring SearchText(ExpControl* c) {
  const int length = GetWindowTextLengthW(c->searchBox);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(c->searchBox, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

// Enter searches at once, Escape empties the box (the folder is shown again).
LRESULT CALLBACK SearchBoxProc(HWND w, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* c = reinterpret_cast<ExpControl*>(data);
  switch (message) {
    case WM_GETDLGCODE:
      // Without this a dialog around the control would take Enter for its default button and
      // Escape for cancel, and WM_KEYDOWN would not arrive here.
      if (wp == VK_RETURN || wp == VK_ESCAPE) return DLGC_WANTALLKEYS;
      break;
    case WM_KEYDOWN:
      if (wp == VK_RETURN) {
        KillTimer(c->window, kSearchTimer);
        QzExpViews_Search(c, SearchText(c));
        return 0;
      }
      if (wp == VK_ESCAPE) {
        SetWindowTextW(w, L"");  // EN_CHANGE: the search ends with the timer
        // EN_CHANGE is sent while SetWindowTextW runs and has already started the timer, so the
        // timer can only be killed after that call. The empty search then ends at once instead of
        // after the delay.
        KillTimer(c->window, kSearchTimer);
        QzExpViews_Search(c, std::wstring());
        return 0;
      }
      if (wp == VK_DOWN && ListView_GetItemCount(c->list) > 0) {
        SetFocus(c->list);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wp == L'\r' || wp == 0x1B) return 0;  // no beep
      break;
    case WM_PAINT: {
      // An empty box that is not being typed in says what it is for.
      const LRESULT r = DefSubclassProc(w, message, wp, lp);
      // The edit control has finished its own painting by now, so the cue is drawn over it through
      // a separate DC. The focus messages below invalidate the box, which makes the cue appear and
      // vanish.
      if (GetWindowTextLengthW(w) == 0 && GetFocus() != w) {
        HDC dc = GetDC(w);
        RECT box{};
        GetClientRect(w, &box);
        box.left += 3;
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, QzExplorerViewsText(IDS_EXP_SEARCH_CUE, L"Search"), -1, &box, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(w, dc);
      }
      return r;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(w, nullptr, TRUE);
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(w, &SearchBoxProc, kSearchBoxSubclass);
      break;
    default:
      break;
  }
  return DefSubclassProc(w, message, wp, lp);
}

// Every folder and item below the folder whose name holds `needle` (lowered), in
// the order a walk level by level reads them; each with its folder.
void Find(ExpControl* c, const std::wstring& needle, std::vector<ExplorerItem*>* found,
          std::vector<std::wstring>* folders) {
  struct Pending {
    ExplorerItem* folder;  // ours (a copy), or the current folder (not ours)
    std::wstring path;
    size_t depth;
    bool owned;
  };
  // Taking from the front and adding at the back gives the level by level order, so near matches
  // are found before the limits cut the search off.
  std::deque<Pending> pending;
  pending.push_back(Pending{c->chain.back(), c->path, 0, false});
  size_t read = 0;
  while (!pending.empty()) {
    Pending next = std::move(pending.front());
    pending.pop_front();
    // When a limit is reached the loop does not break. It goes on emptying the queue without
    // reading, so that the folders still waiting are freed.
    if (read < kSearchMaxFolders && found->size() < kSearchMaxFound) {
      ++read;
      std::vector<ExplorerItem*> children = QzExpCtl_ListFolder(c, next.folder, next.path);
      for (ExplorerItem* child : children) {
        const std::wstring childPath = next.path.empty() ? std::wstring(child->name) : next.path + L"\\" + child->name;
        const bool match = found->size() < kSearchMaxFound && Lowered(child->name).find(needle) != std::wstring::npos;
        // The current folder has depth 0 and the deepest folder read has depth 15. A folder found
        // inside that one can still match by name, but is not opened.
        const bool descend = (child->flags & kExpItemFolder) && next.depth + 1 < kSearchMaxDepth;
        if (match) {
          // A matching folder that is also to be walked is needed twice: the copy goes to the
          // results, the original to the queue, which frees it after reading. If the copy fails,
          // the folder is missing from the results but is still walked.
          ExplorerItem* kept = descend ? QzExp_CopyItem(child) : child;
          if (kept) {
            found->push_back(kept);
            folders->push_back(next.path);
          }
          // The result list now owns this item, so it must not reach the QzExp_FreeItem below.
          if (!descend) continue;
        }
        if (descend) pending.push_back(Pending{child, childPath, next.depth + 1, true});
        else QzExp_FreeItem(child);
      }
    }
    // The first entry belongs to c->chain and is not freed here.
    if (next.owned) QzExp_FreeItem(next.folder);
  }
}

}  // namespace

// The position and height given here are provisional, as QzExpViews_LayoutToolbarRow moves the
// box. The control pointer handed to the subclass must stay valid as long as the box exists.
bool QzExpViews_CreateSearchBox(ExpControl* c) {
  c->searchBox = CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0,
                                 0, kSearchBoxWidth, 20, c->window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSearchBoxId)), GetModuleHandleW(nullptr),
                                 nullptr);
  if (!c->searchBox) return false;
  SendMessageW(c->searchBox, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  SetWindowSubclass(c->searchBox, &SearchBoxProc, kSearchBoxSubclass, reinterpret_cast<DWORD_PTR>(c));
  return true;
}

// Places the toolbar and the search box at the top of r and returns what is left below them. With
// a width of 600 the box gets 160 and the buttons 436; with a width of 200 the box gets 100 and
// the buttons 96.
RECT QzExpViews_LayoutToolbarRow(ExpControl* c, RECT r) {
  const int width = std::max<int>(0, r.right - r.left);
  const int boxWidth = std::min(kSearchBoxWidth, width / 2);
  int top = r.top;
  bool boxOwnRow = !c->toolbar;
  if (c->toolbar) {
    // The buttons wrap into rows left of the box; a button wider than that
    // room, or rows that the whole width would save more than the box's own
    // row of, send the box to a row of its own under the toolbar.
    const int room = std::max(0, width - boxWidth - kSearchBoxGap);
    const QzToolbarRows whole = QzToolbar_WrapTo(c->toolbar, std::max(width, 1));
    QzToolbarRows rows = QzToolbar_WrapTo(c->toolbar, std::max(room, 1));
    // If the whole width needs one row, two rows beside the box are accepted and three are not.
    // The toolbar is then wrapped again for the whole width, so that the last wrap matches the
    // width it is given below.
    if (rows.width > room || rows.rows > whole.rows + 1) {
      boxOwnRow = true;
      rows = QzToolbar_WrapTo(c->toolbar, std::max(width, 1));
    }
    const int height = std::max(rows.height + kToolbarBottomGap, kToolbarMinHeight);
    MoveWindow(c->toolbar, r.left, top, boxOwnRow ? width : room, height, TRUE);
    if (!boxOwnRow && c->searchBox) {
      // Centred on the first row of buttons.
      const int rowHeight = std::max<int>(HIWORD(SendMessageW(c->toolbar, TB_GETBUTTONSIZE, 0, 0)), kSearchBoxHeight);
      // The gap of 4 is split in two: 2 pixels between the toolbar and the box, 2 between the box
      // and the right edge.
      MoveWindow(c->searchBox, r.right - boxWidth - kSearchBoxGap / 2, top + (rowHeight - kSearchBoxHeight) / 2,
                 boxWidth, kSearchBoxHeight, TRUE);
    }
    top += height;
  }
  if (boxOwnRow && c->searchBox) {
    MoveWindow(c->searchBox, r.left, top, width, kSearchBoxHeight, TRUE);
    top += kSearchBoxHeight + kSearchBoxGap / 2;
  }
  // In a control too low for the row, the top stops at the bottom edge, so the rectangle returned
  // has no negative height.
  r.top = std::min<LONG>(top, std::max(r.top, r.bottom));
  return r;
}

// Details is a flag that overrides listView. listView keeps the last other view, which shows again
// when the flag is cleared.
int32_t QzExpViews_Shown(const ExpControl* c) {
  return (c->viewFlags & kExpViewDetails) ? kExpListViewDetails : c->listView;
}

// A list view item uses one image index for both its small and its large image, so the two lists
// must hold the same kinds at the same indexes. Calling this again adds only what is new: with 40
// large and 43 small images, indexes 40 to 42.
void QzExpViews_SyncLargeImages(ExpControl* c) {
  HIMAGELIST small = ListView_GetImageList(c->list, LVSIL_SMALL);
  if (!small) return;
  if (!c->largeImages) {
    c->largeImages = ImageList_Create(kLargeIconSize, kLargeIconSize, ILC_COLOR32 | ILC_MASK, 16, 16);
    if (!c->largeImages) return;
    ListView_SetImageList(c->list, c->largeImages, LVSIL_NORMAL);
  }
  // The storage's list grows as it meets new kinds of items: the large one follows.
  const int have = ImageList_GetImageCount(c->largeImages), wanted = ImageList_GetImageCount(small);
  for (int i = have; i < wanted; ++i) {
    HICON icon = ImageList_GetIcon(small, i, ILD_NORMAL);
    const int added = icon ? ImageList_ReplaceIcon(c->largeImages, -1, icon) : -1;
    if (icon) DestroyIcon(icon);
    if (added < 0) {
      // Keep the indexes in step: an empty image in its place.
      HICON blank = ImageList_GetIcon(c->largeImages, 0, ILD_NORMAL);
      if (!blank || ImageList_ReplaceIcon(c->largeImages, -1, blank) < 0) {
        if (blank) DestroyIcon(blank);
        break;
      }
      DestroyIcon(blank);
    }
  }
}

void QzExpViews_ApplyListView(ExpControl* c) {
  const int32_t shown = QzExpViews_Shown(c);
  // The view types are values within one mask, not separate bits, so the old type must be cleared
  // before the new one is set.
  DWORD style = static_cast<DWORD>(GetWindowLongPtrW(c->list, GWL_STYLE)) & ~(LVS_TYPEMASK | LVS_AUTOARRANGE);
  switch (shown) {
    case kExpListViewLargeIcons: style |= LVS_ICON | LVS_AUTOARRANGE; break;
    case kExpListViewSmallIcons: style |= LVS_SMALLICON | LVS_AUTOARRANGE; break;
    case kExpListViewDetails: style |= LVS_REPORT; break;
    default: style |= LVS_LIST; break;
  }
  // The images are set before the style, so the list has them when it changes view. Outside the
  // large icon view the normal slot holds the small images.
  if (shown == kExpListViewLargeIcons) {
    QzExpViews_SyncLargeImages(c);
    if (c->largeImages) ListView_SetImageList(c->list, c->largeImages, LVSIL_NORMAL);
  } else if (HIMAGELIST small = ListView_GetImageList(c->list, LVSIL_SMALL))
    ListView_SetImageList(c->list, small, LVSIL_NORMAL);
  SetWindowLongPtrW(c->list, GWL_STYLE, static_cast<LONG_PTR>(style));
  if (shown == kExpListViewLargeIcons || shown == kExpListViewSmallIcons) ListView_Arrange(c->list, LVA_DEFAULT);
  InvalidateRect(c->list, nullptr, TRUE);
}

bool QzExpViews_RunCommand(ExpControl* c, UINT command) {
  for (const ViewItem& item : kViewItems) {
    if (item.command != command) continue;
    if (item.view == kExpListViewDetails) {
      QzExpCtl_ApplyViewFlags(c, c->viewFlags | kExpViewDetails);
    } else {
      // listView is set before the flags are applied, so QzExpViews_Shown gives the new view as
      // soon as the details flag is gone.
      c->listView = item.view;
      QzExpCtl_ApplyViewFlags(c, c->viewFlags & ~kExpViewDetails);
    }
    return true;
  }
  if (command == kExpCmdSearch) {
    SetFocus(c->searchBox);
    SendMessageW(c->searchBox, EM_SETSEL, 0, -1);
    return true;
  }
  // The control opens no menu itself here: the host gets the screen point below the button's left
  // edge and can fill a menu with QzExplorer_AppendViewItems.
  if (command == kExpCmdViews && !c->mediaTools && c->toolbar) {
    RECT r{};
    SendMessageW(c->toolbar, TB_GETRECT, kExpCmdViews, reinterpret_cast<LPARAM>(&r));
    POINT at{r.left, r.bottom};
    ClientToScreen(c->toolbar, &at);
    QzExpCtl_Notify(c, QZEXPN_VIEWSMENU, nullptr, at);
    return true;
  }
  return false;
}

bool QzExpViews_OnCommand(ExpControl* c, UINT command, UINT code, HWND from) {
  if (!from || from != c->searchBox || command != kSearchBoxId) return false;
  // Setting a timer that is already running starts its delay afresh, so the search waits for 300
  // ms without a change. Other notifications from the box are taken without action.
  if (code == EN_CHANGE) SetTimer(c->window, kSearchTimer, kSearchDelayMs, nullptr);
  return true;
}

void QzExpViews_OnTimer(ExpControl* c, UINT_PTR id) {
  if (id != kSearchTimer) return;
  KillTimer(c->window, kSearchTimer);
  const std::wstring text = SearchText(c);
  // Text that was typed and then changed back within the delay equals c->searched, and the search
  // is not repeated.
  if (text != c->searched || (text.empty() && c->searching)) QzExpViews_Search(c, text);
}

// Returns the number of items shown, or 0 when the text is empty or there is no current folder.
// The walk runs within this call, hence the wait cursor.
int QzExpViews_Search(ExpControl* c, const std::wstring& text) {
  if (text.empty()) {
    if (c->searching) {
      QzExpViews_EndSearch(c);
      QzExpCtl_Refresh(c);
    }
    return 0;
  }
  if (c->chain.empty()) return 0;
  std::vector<ExplorerItem*> found;
  std::vector<std::wstring> folders;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  Find(c, Lowered(text), &found, &folders);
  SetCursor(previous);
  QzExpCtl_FreeItems(c->items);
  c->items = std::move(found);
  // Find fills both vectors in pairs: the folder at an index is the one that holds the item at the
  // same index. They must be replaced together.
  c->itemFolders = std::move(folders);
  c->searching = true;
  c->searched = text;
  // True when the caller passes text that the box does not show. Writing it there raises
  // EN_CHANGE, whose timer is not needed because the results are already here.
  if (SearchText(c) != text) {
    SetWindowTextW(c->searchBox, text.c_str());
    KillTimer(c->window, kSearchTimer);
  }
  QzExpCtl_FillList(c);
  QzExpCtl_Notify(c, QZEXPN_SELCHANGED, nullptr, QzExpCtl_CursorScreen());
  return static_cast<int>(c->items.size());
}

// Drops the search state and empties the box but leaves the found items in c->items. The caller
// has to load the folder again, as QzExpViews_Search does with QzExpCtl_Refresh.
void QzExpViews_EndSearch(ExpControl* c) {
  if (!c->searching) return;
  c->searching = false;
  c->searched.clear();
  c->itemFolders.clear();
  if (c->searchBox && GetWindowTextLengthW(c->searchBox) > 0) {
    SetWindowTextW(c->searchBox, L"");
    KillTimer(c->window, kSearchTimer);
  }
}

void QzExpViews_Destroy(ExpControl* c) {
  KillTimer(c->window, kSearchTimer);
  if (c->largeImages) ImageList_Destroy(c->largeImages);
  c->largeImages = nullptr;
}

void QzExplorer_AppendViewItems(HWND control, HMENU menu) {
  ExpControl* c = ControlOf(control);
  if (!c || !menu) return;
  if (GetMenuItemCount(menu) > 0) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  const int32_t shown = QzExpViews_Shown(c);
  for (const ViewItem& item : kViewItems) AppendMenuW(menu, MF_STRING, item.command, QzExplorerViewsText(item.text, item.fallback));
  CheckMenuRadioItem(menu, kViewItems[0].command, kViewItems[std::size(kViewItems) - 1].command,
                     [&] {
                       for (const ViewItem& item : kViewItems)
                         if (item.view == shown) return item.command;
                       return kViewItems[0].command;
                     }(),
                     MF_BYCOMMAND);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kExpCmdSearch, QzExplorerViewsText(IDS_EXP_SEARCH, L"&Search...\tCtrl+F"));
}

BOOL QzExplorer_RunViewCommand(HWND control, UINT command) {
  ExpControl* c = ControlOf(control);
  // The Views command is refused because it would only send the host another QZEXPN_VIEWSMENU.
  if (!c || command == kExpCmdViews) return FALSE;
  return QzExpViews_RunCommand(c, command) ? TRUE : FALSE;
}
