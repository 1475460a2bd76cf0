/*
 * Builds and runs the media pool pane: a toolbar, a bin tree, two list views of which one shows at
 * a time, and a two-line status pane. The window procedures fetch the MediaPoolWindow from the
 * window's user data, and PoolProc offers each message to three handler groups until one answers.
 * Tree, list and drag notifications are passed on to other modules, while layout, splitter and
 * view switching are done here. The pool object lives as long as its window: it is filled in
 * WM_CREATE, emptied in WM_DESTROY and deleted in WM_NCDESTROY.
 */
#include "mediapool/mediapoolwindow.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <optional>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qztoolbarwrap.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/refreshflags.h"
#include "media/medialist.h"
#include "mediapool/binnode.h"
#include "mediapool/mediapoolcurrentbin.h"
#include "mediapool/mediapoolitem.h"
#include "mediapool/mediapoolmediafx.h"
#include "mediapool/mediapoolsettings.h"
#include "model/core/project.h"
#include "ui/skinlook.h"

const wchar_t kMediaPoolClassName[] = L"Tavro.MediaPoolParent";
const wchar_t kMediaPoolStatusClassName[] = L"Tavro.MediaPoolStatus";

namespace {

// The strip between tree and list is covered by no child window, so its mouse messages reach the
// pool window itself; that is what makes the splitter draggable.
constexpr int kSplitterGap = 6;
// Smallest tree width, and also the width a splitter drag must leave free at the right edge.
constexpr int kSplitterMin = 32;
constexpr int kUiFont = 100;
// Tested against the ui mask in MediaPool_ApplyRefresh, whereas kChangeMediaListBit is tested
// against the project mask; the two are not interchangeable.
constexpr UINT kRefreshMediaPropertiesBit = 0x80;
constexpr UINT kChangeMediaListBit = 0x200;

// The single pool: set by MediaPool_Create before its window exists and cleared on WM_NCDESTROY,
// after which a new pool can be created.
MediaPoolWindow* g_pool = nullptr;

// Null for the messages Windows sends before WM_NCCREATE has stored the pointer, so handlers test
// the pool before using it.
MediaPoolWindow* PoolOf(HWND window) {
  return reinterpret_cast<MediaPoolWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Falls back to a stock font, so callers get a handle they can select; nothing here deletes the
// result.
HFONT UiFont() {
  HFONT font = QzGetUIFont(kUiFont);
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Measures with the UI font selected, because a fresh DC holds the system font. The old font goes
// back before the DC is released. If no height can be read, 16 pixels stand in, so Layout never
// gets a zero line.
int LineHeight(HWND window) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, UiFont());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return tm.tmHeight > 0 ? tm.tmHeight : 16;
}

// One toolbar entry. The text is the button's face and also the tooltip when the string with the
// id in tip is missing or empty.
struct ToolButton {
  UINT command;
  const wchar_t* text;
  UINT tip;
  BYTE style = BTNS_BUTTON;
};
const ToolButton kButtons[] = {
    {kPoolCmdRemoveUnused, L"Remove Unused", 17238},
    {kPoolCmdImport, L"Import", 17679},
    {kPoolCmdRemoveSelected, L"Remove", 17236},
    {kPoolCmdMediaProperties, L"Properties", 1807},
    {kPoolCmdMediaFx, L"Media FX", 17357},
    {kPoolCmdStartPreview, L"Play", 16964},
    {kPoolCmdStopPreview, L"Stop", 16965},
    {kPoolCmdAutoPreview, L"Auto", 16966, BTNS_CHECK},
    {kPoolCmdNewBin, L"New Bin", 17600},
    {kPoolCmdViews, L"Views", 17237},
    {kPoolCmdSearch, L"Search", 17837},
};

void CreateToolbar(MediaPoolWindow* pool) {
  pool->toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                                  WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NORESIZE | CCS_NODIVIDER |
                                      TBSTYLE_TOOLTIPS,
                                  0, 0, 0, 0, pool->window, reinterpret_cast<HMENU>(kMediaPoolToolbarId),
                                  GetModuleHandleW(nullptr), nullptr);
  if (!pool->toolbar) return;
  // The toolbar must know the TBBUTTON size before the first button is added, since it uses that
  // size to tell which structure version it is given.
  SendMessageW(pool->toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(pool->toolbar, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
  SendMessageW(pool->toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));  // text buttons: no room kept for a picture
  for (const ToolButton& b : kButtons) {
    TBBUTTON button{};
    button.iBitmap = I_IMAGENONE;
    // The command comes back in the low word of WM_COMMAND and as the id in tooltip requests, so
    // this one value links the button to both handlers.
    button.idCommand = static_cast<int>(b.command);
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = static_cast<BYTE>(b.style | BTNS_AUTOSIZE | BTNS_SHOWTEXT);
    button.iString = reinterpret_cast<INT_PTR>(b.text);
    SendMessageW(pool->toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
  }
  SendMessageW(pool->toolbar, TB_AUTOSIZE, 0, 0);
}

// The views clip their children: a repaint of the rows leaves the grid's
// header alone (painting its 31 columns costs more than the rows do).
HWND CreateListView(MediaPoolWindow* pool, int id, DWORD style) {
  // LVS_OWNERDATA means the view stores no rows and asks for their contents through WM_NOTIFY.
  // LVS_SHAREIMAGELISTS keeps the control from destroying its image lists: the small one is set on
  // both views, and the thumbnail one is freed in Destroy. The view starts hidden;
  // MediaPool_SetViewMode shows the right one.
  HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, nullptr,
                              WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | LVS_SHOWSELALWAYS | LVS_OWNERDATA |
                                  LVS_SHAREIMAGELISTS | style,
                              0, 0, 0, 0, pool->window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
  if (!list) return nullptr;
  SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
  ListView_SetExtendedListViewStyle(list, LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT);
  return list;
}

// Column index and subitem are the same number, so a subitem in a notification is directly the
// media column. Redrawing is off during the loop, so the header is not repainted for each
// insertion.
void CreateGridColumns(MediaPoolWindow* pool) {
  SendMessageW(pool->grid, WM_SETREDRAW, FALSE, 0);
  for (int c = 0; c < kMediaColumnCount; ++c) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<wchar_t*>(MediaPoolItem_ColumnHeader(c));
    column.cx = c == kColName || c == kColPath ? 160 : 90;
    column.iSubItem = c;
    ListView_InsertColumn(pool->grid, c, &column);
  }
  SendMessageW(pool->grid, WM_SETREDRAW, TRUE, 0);
}

void CreateChildren(MediaPoolWindow* pool) {
  CreateToolbar(pool);
  pool->tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, nullptr,
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | TVS_HASBUTTONS | TVS_LINESATROOT |
                                   TVS_HASLINES | TVS_EDITLABELS | TVS_SHOWSELALWAYS,
                               0, 0, 0, 0, pool->window, reinterpret_cast<HMENU>(kMediaPoolTreeId),
                               GetModuleHandleW(nullptr), nullptr);
  if (pool->tree) SendMessageW(pool->tree, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
  // The list edits labels while its focused item takes a name (LVS_EDITLABELS follows the focus).
  pool->list = CreateListView(pool, kMediaPoolListId, LVS_ICON | LVS_AUTOARRANGE);
  pool->grid = CreateListView(pool, kMediaPoolGridId, LVS_REPORT);
  if (pool->grid) CreateGridColumns(pool);
  // Starts with room for one thumbnail and grows by one at a time.
  pool->thumbImages = ImageList_Create(kThumbWidth, kThumbHeight, ILC_COLOR32, 1, 1);
  if (pool->thumbImages && pool->list) ListView_SetImageList(pool->list, pool->thumbImages, LVSIL_NORMAL);
  // The list mode and the grid's name cells show each media's file-type icon.
  if (HIMAGELIST small = MediaPool_SmallFileImages())
    for (HWND view : {pool->list, pool->grid})
      if (view) ListView_SetImageList(view, small, LVSIL_SMALL);
  pool->status = CreateWindowExW(0, kMediaPoolStatusClassName, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                 pool->window, reinterpret_cast<HMENU>(kMediaPoolStatusId), GetModuleHandleW(nullptr),
                                 pool);
}

// Places the children from the client size and wantedSplitter. The result goes into splitter,
// while wantedSplitter stays as it was, so a tree squeezed by a narrow window gets its width back
// when the window grows.
void Layout(MediaPoolWindow* pool) {
  RECT client{};
  GetClientRect(pool->window, &client);
  const int w = client.right, h = client.bottom;
  int t = 0;
  if (pool->toolbar) {
    // The buttons that do not fit the width go on in further rows.
    const QzToolbarRows rows = QzToolbar_WrapTo(pool->toolbar, w);
    t = rows.height > 0 ? rows.height + 4 : 26;
  }
  const int line = LineHeight(pool->window);
  int x = pool->wantedSplitter < kSplitterMin ? kSplitterMin : std::min(pool->wantedSplitter, w - kSplitterMin);
  // A narrow window keeps one thumbnail's width for the list (the tree gives
  // way first): a list narrower than its items finds no item under the mouse.
  const int oneItem = kThumbWidth + 24 + GetSystemMetrics(SM_CXVSCROLL) + 2 * GetSystemMetrics(SM_CXEDGE) + 4;
  // If oneItem came to 200, a 500 wide window with a wanted width of 400 would leave 94 for the
  // list, so the tree shrinks to 500 - 6 - 200 = 294. At a width of 700 the list has 294 and the
  // tree is 400 again.
  if (w - x - kSplitterGap < oneItem) x = std::max(kSplitterMin, w - kSplitterGap - oneItem);
  if (x < 0) x = 0;
  pool->splitter = x;
  // Two text lines are kept at the bottom for the status pane. With a height of 500, a toolbar of
  // 26 and a line of 16, the list gets 442 and the status pane starts at 468.
  const int paneHeight = std::max(0, h - t - 2 * line);
  HDWP batch = BeginDeferWindowPos(5);
  auto place = [&](HWND child, int left, int top, int width, int height) {
    // A failed DeferWindowPos returns null, and the batch must then be abandoned: the batch test
    // skips the remaining children and EndDeferWindowPos. Negative sizes, possible in a very small
    // window, become zero.
    if (child && batch) batch = DeferWindowPos(batch, child, nullptr, left, top, std::max(0, width), std::max(0, height),
                                               SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(pool->toolbar, 0, 0, w, t);
  place(pool->tree, 0, t, x, std::max(0, h - t));
  place(pool->list, x + kSplitterGap, t, w - x - kSplitterGap, paneHeight);
  // List and grid get the same rectangle, so switching the view mode needs no new layout.
  place(pool->grid, x + kSplitterGap, t, w - x - kSplitterGap, paneHeight);
  place(pool->status, x + kSplitterGap, t + paneHeight, w - x - kSplitterGap, 2 * line);
  if (batch) EndDeferWindowPos(batch);
}

// Both ends count: with the splitter at 200, x from 200 to 206 is a hit. Only x matters, as the
// toolbar above is a child window and takes its own clicks.
bool OverSplitter(const MediaPoolWindow* pool, int x) { return x >= pool->splitter && x <= pool->splitter + kSplitterGap; }

// Only asks for a repaint. StatusProc looks up the focused item each time it paints or is asked
// for its text, so no status text has to be pushed to it.
void UpdateStatus(MediaPoolWindow* pool) {
  if (pool->status) InvalidateRect(pool->status, nullptr, TRUE);
}

// Window procedure of the status pane. It keeps the pool pointer from WM_NCCREATE but does not own
// it, and still lets DefWindowProcW finish that message, since a zero answer would stop the
// creation.
LRESULT CALLBACK StatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    // WM_PAINT fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_GETTEXTLENGTH:
    case WM_GETTEXT: {
      // Its text is the lines it shows, for screen readers.
      auto* pool = reinterpret_cast<MediaPoolWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      const std::wstring text = MediaPool_StatusText(pool ? MediaPool_GetFocusedItem(pool) : nullptr);
      if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
      if (wParam == 0 || !lParam) return 0;
      // wParam counts the terminator too: for a text of 10 characters and a wParam of 5, 4
      // characters and the zero are written and 4 is returned. The zero test above keeps wParam -
      // 1 from wrapping around.
      const size_t n = std::min<size_t>(text.size(), wParam - 1);
      wmemcpy(reinterpret_cast<wchar_t*>(lParam), text.c_str(), n);
      reinterpret_cast<wchar_t*>(lParam)[n] = L'\0';
      return static_cast<LRESULT>(n);
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT r{};
      GetClientRect(window, &r);
      FillRect(dc, &r, Skin_GetBrush(QZSKINCOLOR_FACE));
      DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
      auto* pool = reinterpret_cast<MediaPoolWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (MediaPoolItem* item = pool ? MediaPool_GetFocusedItem(pool) : nullptr) {
        HGDIOBJ old = SelectObject(dc, UiFont());
        SetBkColor(dc, Skin_GetColor(QZSKINCOLOR_FACE));
        SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_FACETEXT));
        const int line = (r.bottom - r.top) / 2;
        for (int i = 0; i < item->statusLines; ++i) {
          RECT lineRect{r.left + 4, r.top + i * line, r.right - 2, r.top + (i + 1) * line};
          // DT_NOPREFIX shows an ampersand in the text as it is instead of underlining the next
          // character.
          DrawTextW(dc, item->status[i].c_str(), -1, &lineRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        }
        SelectObject(dc, old);
      }
      EndPaint(window, &ps);
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Runs on WM_DESTROY, when the child windows still exist, so settings are saved and the drop
// registration withdrawn before anything is freed. The bin nodes go while pool->project is still
// set, because BinNode_DestroyTree needs it. The pool object itself stays until WM_NCDESTROY, as
// messages still arrive in between.
void Destroy(MediaPoolWindow* pool) {
  // The tree's width is the user's preference, saved with the others.
  g_appPrefs.mediaPoolSplitter = pool->wantedSplitter;
  MediaPool_SaveSettings(pool, MediaPool_SettingsKey());
  MediaPool_StopPreview(pool);
  MediaPoolDrag_RevokeTree(pool);
  if (pool->cellEdit) DestroyWindow(pool->cellEdit);
  pool->cellEdit = nullptr;
  BinNode_DestroyTree(pool->project, pool->nodes);
  pool->nodes = nullptr;
  pool->selectedNode = nullptr;
  for (auto& [id, item] : pool->items) delete item;
  pool->items.clear();
  pool->shown.clear();
  if (pool->thumbImages) ImageList_Destroy(pool->thumbImages);
  pool->thumbImages = nullptr;
  ThumbnailCache_Clear(&pool->thumbs);
  MediaPool_FreeFileIcons(pool);
}

// The window's life: its children and settings, size, background, focus, timers and the end.
std::optional<LRESULT> OnWindowMessage(MediaPoolWindow* pool, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // Both widths are set before any layout: Layout reads wantedSplitter, and the mouse code
      // compares against splitter.
      pool->splitter = pool->wantedSplitter = g_appPrefs.mediaPoolSplitter;
      CreateChildren(pool);
      MediaPool_LoadSettings(pool, MediaPool_SettingsKey());
      MediaPoolDrag_RegisterTree(pool);
      MediaPool_RebuildBinTree(pool);
      // Sets the mode it already has, for the side effect: both list views were created hidden,
      // and this shows the one that belongs to the loaded mode.
      MediaPool_SetViewMode(pool, pool->viewMode);
      MediaPool_UpdatePreviewButtons(pool);
      return 0;
    case WM_SIZE:
      if (pool) Layout(pool);
      return 0;
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(window, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, Skin_GetBrush(QZSKINCOLOR_FACE));
      return 1;
    }
    case WM_SETFOCUS:
      if (pool) {
        // The pool window takes no keyboard input for itself; focus goes on to whichever view is
        // visible.
        SetFocus(pool->viewMode == kPoolViewDetails ? pool->grid : pool->list);
        if (pool->autoPreview) MediaPool_PreviewSelection(pool);
      }
      return 0;
    case WM_TIMER:
      if (pool && wParam == kThumbsDueTimer) {
        // A window timer repeats until it is killed, so it is stopped first and the work below is
        // done once per request.
        KillTimer(window, kThumbsDueTimer);
        pool->thumbsDue = true;
        if (pool->list && pool->viewMode == kPoolViewThumbnails) InvalidateRect(pool->list, nullptr, FALSE);
        return 0;
      }
      if (pool && wParam == kBinsRebuildTimer) {
        KillTimer(window, kBinsRebuildTimer);
        // Rebuilding would take away the label being edited. If a name is still being typed,
        // binsRebuildWaiting stays set and the tree is left alone.
        if (pool->binsRebuildWaiting && !TreeView_GetEditControl(pool->tree)) {
          pool->binsRebuildWaiting = false;
          MediaPool_RebuildBinTree(pool);
        }
        return 0;
      }
      if (pool && wParam == kPeaksWaitTimer) {
        KillTimer(window, kPeaksWaitTimer);
        if (pool->list && pool->viewMode == kPoolViewThumbnails) InvalidateRect(pool->list, nullptr, FALSE);
        return 0;
      }
      if (pool && (wParam == kPreviewRetryTimer || wParam == kPreviewWatchTimer)) {
        if (wParam == kPreviewRetryTimer) PreviewStart_OnTimer(window, pool, &pool->pendingPreview);
        MediaPool_UpdatePreviewButtons(pool);
        return 0;
      }
      return std::nullopt;
    case WM_DESTROY:
      if (pool) Destroy(pool);
      return 0;
    case WM_NCDESTROY:
      if (pool) {
        // WM_NCDESTROY is the last message of the window. The pointer is cleared before the delete
        // so that PoolOf can no longer return the freed pool.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (g_pool == pool) g_pool = nullptr;
        delete pool;
      }
      return 0;
  }
  return std::nullopt;
}

// What the tree, the list, the grid and the toolbar report, and the commands they send.
std::optional<LRESULT> OnChildMessage(MediaPoolWindow* pool, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      if (!pool) return std::nullopt;
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->hwndFrom == pool->tree) return MediaPoolTree_OnNotify(pool, header);
      if (header->hwndFrom == pool->list || header->hwndFrom == pool->grid) return MediaPoolList_OnNotify(pool, header);
      if (header->hwndFrom == pool->toolbar && header->code == NM_RCLICK &&
          reinterpret_cast<NMMOUSE*>(lParam)->dwItemSpec == kPoolCmdMediaFx) {
        // The media's chain menu on the media FX button.
        POINT at{};
        GetCursorPos(&at);
        MediaPool_ShowMediaFxMenu(pool, at);
        return TRUE;
      }
      // The sender is the toolbar's tooltip control, not the toolbar, so this is recognised by its
      // code and not by the window. The text is cut to fit the 80 characters of szText, terminator
      // included.
      if (header->code == TTN_GETDISPINFOW) {
        auto* tip = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        for (const ToolButton& b : kButtons)
          if (b.command == tip->hdr.idFrom) {
            const wchar_t* text = QzGetString(nullptr, b.tip);
            lstrcpynW(tip->szText, text && *text ? text : b.text, 80);
          }
        return 0;
      }
      return std::nullopt;
    }
    case WM_COMMAND:
      if (!pool) return std::nullopt;
      // Menu and accelerator commands come with a zero lParam, which would equal a null cellEdit;
      // hence the first test. Other notifications of the edit are swallowed, so its control id is
      // not taken for a command.
      if (pool->cellEdit && reinterpret_cast<HWND>(lParam) == pool->cellEdit) {
        if (HIWORD(wParam) == EN_KILLFOCUS) MediaPool_EndCellEdit(pool, true);
        return 0;
      }
      // An open cell edit is ended before the command runs, so the command does not work on media
      // whose cell is still being edited.
      MediaPool_EndCellEdit(pool, true);
      MediaPool_RunCommand(pool, LOWORD(wParam));
      return 0;
  }
  return std::nullopt;
}

// The splitter between the tree and the list, and the drags of bins and media.
std::optional<LRESULT> OnMouseMessage(MediaPoolWindow* pool, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETCURSOR:
      // Child windows pass WM_SETCURSOR up to their parent, so wParam is checked to leave their
      // cursors alone. The message carries no position, so it is fetched. TRUE stops further
      // cursor handling.
      if (pool && reinterpret_cast<HWND>(wParam) == window && LOWORD(lParam) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(window, &p);
        SetCursor(LoadCursorW(nullptr, OverSplitter(pool, p.x) ? IDC_SIZEWE : IDC_ARROW));
        return TRUE;
      }
      return std::nullopt;
    case WM_LBUTTONDOWN:
      if (pool && OverSplitter(pool, GET_X_LPARAM(lParam))) {
        pool->splitterDrag = true;
        pool->splitterOrigin = pool->splitter;
        pool->splitterStartX = GET_X_LPARAM(lParam);
        // With the capture, moves still arrive when the mouse leaves the window; the coordinates
        // can then be negative, which GET_X_LPARAM preserves.
        SetCapture(window);
        return 0;
      }
      return std::nullopt;
    case WM_MOUSEMOVE:
      if (!pool) return std::nullopt;
      if (pool->splitterDrag) {
        RECT r{};
        GetClientRect(window, &r);
        const int low = static_cast<int>(r.left) + kSplitterMin;
        // std::clamp requires low <= high, which a window narrower than twice kSplitterMin would
        // break.
        const int high = std::max(low, static_cast<int>(r.right) - kSplitterMin);
        // Works from the start of the drag, not from the last move, so no error adds up: origin
        // 200, pressed at x 203, mouse now at 253 gives 250.
        pool->wantedSplitter = std::clamp(pool->splitterOrigin + GET_X_LPARAM(lParam) - pool->splitterStartX, low, high);
        Layout(pool);
        return 0;
      }
      if (pool->draggedBin || pool->mediaDrag) MediaPoolDrag_OnMouseMove(pool, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      if (!pool) return std::nullopt;
      if (pool->splitterDrag) {
        pool->splitterDrag = false;
        // Layout may have placed the splitter short of the mouse. Taking over the real position
        // makes what the user sees the width that is kept and saved.
        pool->wantedSplitter = pool->splitter;
        ReleaseCapture();
        return 0;
      }
      if (pool->draggedBin || pool->mediaDrag)
        MediaPoolDrag_OnButtonUp(pool, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, message == WM_RBUTTONUP);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the capture, so no button-up will come and any drag is ended here. A
      // window that only captures again for itself keeps its drag.
      if (pool && reinterpret_cast<HWND>(lParam) != window) {
        pool->splitterDrag = false;
        if (pool->draggedBin || pool->mediaDrag) MediaPoolDrag_OnButtonUp(pool, POINT{}, true);
      }
      return 0;
  }
  return std::nullopt;
}

// Window procedure of the pool. WM_NCCREATE ties pool and window together in both directions
// before CreateWindowExW has returned, because WM_CREATE already creates children with
// pool->window as their parent.
LRESULT CALLBACK PoolProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MediaPoolWindow* pool = PoolOf(window);
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    pool = static_cast<MediaPoolWindow*>(create->lpCreateParams);
    pool->window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pool));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // The first group that answers ends the search; a message none of them answers gets the default
  // handling.
  for (const auto group : {&OnWindowMessage, &OnChildMessage, &OnMouseMessage})
    if (const std::optional<LRESULT> answer = group(pool, window, message, wParam, lParam)) return *answer;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Can be called repeatedly: a class that is already registered is left as it is. Must succeed
// before a pool is created, since it also loads the common control classes the children use.
bool MediaPool_RegisterClasses(HINSTANCE instance) {
  WNDCLASSEXW wc{sizeof(wc)};
  if (!GetClassInfoExW(instance, kMediaPoolClassName, &wc)) {
    wc = WNDCLASSEXW{sizeof(wc)};
    wc.lpfnWndProc = &PoolProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kMediaPoolClassName;
    if (!RegisterClassExW(&wc)) return false;
  }
  if (!GetClassInfoExW(instance, kMediaPoolStatusClassName, &wc)) {
    // Starts again from zero, because a successful GetClassInfoExW for the first class has filled
    // wc with that class's values.
    wc = WNDCLASSEXW{sizeof(wc)};
    wc.lpfnWndProc = &StatusProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kMediaPoolStatusClassName;
    if (!RegisterClassExW(&wc)) return false;
  }
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  return true;
}

// Windows refuses to unregister a class while a window of it exists, so the pool has to be
// destroyed first.
void MediaPool_UnregisterClasses(HINSTANCE instance) {
  UnregisterClassW(kMediaPoolClassName, instance);
  UnregisterClassW(kMediaPoolStatusClassName, instance);
}

MediaPoolWindow* MediaPool_Create(HWND parent, QZPROJECT* project, HWND commandTarget) {
  // There is one pool at a time: a second call returns the existing one and ignores its arguments.
  if (g_pool) return g_pool;
  if (!MediaPool_RegisterClasses(GetModuleHandleW(nullptr))) return nullptr;
  auto* pool = new (std::nothrow) MediaPoolWindow;
  if (!pool) return nullptr;
  pool->parent = parent;
  pool->project = project;
  pool->commandTarget = commandTarget;
  RECT client{};
  if (parent) GetClientRect(parent, &client);
  // Set before the window is created, so that MediaPool_Current already answers for code called
  // during WM_CREATE.
  g_pool = pool;
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kMediaPoolClassName, nullptr,
                                (parent ? WS_CHILD : WS_OVERLAPPEDWINDOW) | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                parent ? client.right : 800, parent ? client.bottom : 500, parent, nullptr,
                                GetModuleHandleW(nullptr), pool);
  if (!window) {
    g_pool = nullptr;
    delete pool;
    return nullptr;
  }
  Layout(pool);
  return pool;
}

MediaPoolWindow* MediaPool_Current() { return g_pool; }

// Everything built from the old project goes before the pointer changes: BinNode_DestroyTree must
// get the project its nodes came from. The items are owned by the pool and deleted here. Setting
// the same project again does nothing, so it does not serve as a refresh.
void MediaPool_SetProject(MediaPoolWindow* pool, QZPROJECT* project) {
  if (!pool || pool->project == project) return;
  MediaPool_StopPreview(pool);
  pool->lastPreviewed = nullptr;
  MediaPool_EndCellEdit(pool, false);
  BinNode_DestroyTree(pool->project, pool->nodes);
  pool->nodes = nullptr;
  pool->selectedNode = nullptr;
  for (auto& [id, item] : pool->items) delete item;
  pool->items.clear();
  pool->shown.clear();
  ThumbnailCache_Clear(&pool->thumbs);
  pool->project = project;
  MediaPool_RebuildBinTree(pool);
}

// Updates as little as the masks allow. A bin change rebuilds the tree and returns before the
// other checks; otherwise a list change refreshes the list, and a property or time format change
// only refills and sorts the existing items.
void MediaPool_ApplyRefresh(MediaPoolWindow* pool, uint32_t project, uint32_t extra, uint32_t ui) {
  (void)extra;
  if (!pool) return;
  if (project & QZCHANGE_MEDIABINS) {
    if (pool->tree && TreeView_GetEditControl(pool->tree)) {
      pool->binsRebuildWaiting = true;  // the name being typed stays; the tree follows when it is done
      return;
    }
    MediaPool_RebuildBinTree(pool);
    return;
  }
  const QZTIMESETTINGS timeFormat = MediaPool_TimeFormat();
  const bool timeFormatChanged = !MediaPool_SameTimeFormat(timeFormat, pool->itemTimeFormat);
  pool->itemTimeFormat = timeFormat;
  if (timeFormatChanged) {
    // Items keep texts formatted in the time format they were filled with, so a new format means
    // filling each of them again.
    for (auto& [id, item] : pool->items) MediaPoolItem_Fill(item, item->media, pool->project);
    if (pool->grid) InvalidateRect(pool->grid, nullptr, FALSE);
  }
  if ((ui & kMediaPoolRefreshBit) || (project & kChangeMediaListBit)) {
    MediaPool_RefreshList(pool);
  } else if ((ui & kRefreshMediaPropertiesBit) || timeFormatChanged) {
    for (auto& [id, item] : pool->items) MediaPoolItem_Fill(item, item->media, pool->project);
    MediaPool_Sort(pool);
  }
  UpdateStatus(pool);
}

// Thumbnail and list modes share one window and differ in its style; details mode uses the grid. A
// mode outside the range is ignored.
void MediaPool_SetViewMode(MediaPoolWindow* pool, int mode) {
  if (!pool || mode < kPoolViewThumbnails || mode > kPoolViewDetails) return;
  // Read before viewMode changes, then set again by media id at the end, so the selection carries
  // over from one view window to the other.
  const std::vector<QZMEDIA*> selected = MediaPool_GetSelectedMedia(pool);
  pool->viewMode = mode;
  if (mode == kPoolViewDetails) {
    ShowWindow(pool->list, SW_HIDE);
    ShowWindow(pool->grid, SW_SHOW);
  } else {
    ShowWindow(pool->grid, SW_HIDE);
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(pool->list, GWL_STYLE));
    // The view type is a number in a bit field, not a set of flags: LVS_ICON is 0 and LVS_LIST is
    // 3, so without clearing the field first a list could not go back to thumbnails.
    style = (style & ~LVS_TYPEMASK) | (mode == kPoolViewThumbnails ? LVS_ICON : LVS_LIST);
    SetWindowLongPtrW(pool->list, GWL_STYLE, style);
    MediaPool_FitListColumn(pool);
    ShowWindow(pool->list, SW_SHOW);
  }
  std::vector<uint32_t> ids;
  for (QZMEDIA* m : selected) ids.push_back(static_cast<uint32_t>(m->id));
  MediaPool_SelectMediaIds(pool, ids);
  UpdateStatus(pool);
}
