/*
 * Runs a child window with a list of plug-ins on the left, a thumbnail view on the right and a
 * draggable splitter between them. Each list item carries its index into the view's plugIns; when
 * an item gains the focus, ItemChanged passes that index to EffectBrowser_ChoosePlugIn, which
 * rebuilds the view's cells. The EffectBrowserPane is created in WM_NCCREATE, hangs on the
 * window's user data and is deleted in WM_NCDESTROY, so a pointer to it is good only while the
 * window lives. EffectBrowser_Create registers both window classes before it makes the window.
 */
#include "effectsui/effectbrowser/effectbrowserpane.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/effectbrowser/thumbnailview.h"
#include "effectsui/plugintree/plugintree.h"
#include "framework/appprefs.h"
#include "kernel/ui/qzuifont.h"
#include "plumeengine/videopluginlist.h"
#include "ui/skinlook.h"

namespace {

constexpr int kEffectBrowserPaneUiFont = 100;
constexpr int kLabelFont = 104;
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_HSCROLL | WS_TABSTOP |
                             LVS_SMALLICON | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_AUTOARRANGE;
constexpr DWORD kViewStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP;
constexpr int kMarkWidth = 8;
constexpr int kMarkHeight = 16;
// Pixels of this colour become transparent in the list marks, so no mark may be filled with it.
constexpr COLORREF kMaskColour = 0xFF00FF;

// Set once both classes are registered; EffectBrowser_UnregisterClasses does nothing while it is
// false.
bool g_registered = false;

// The four list marks: capability B decides the shape (a bar or a dot),
// capability A the fill.
HIMAGELIST MakeImages() {
  HIMAGELIST images = ImageList_Create(kMarkWidth, kMarkHeight, ILC_MASK | ILC_COLOR24, 4, 0);
  if (!images) return nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP strip = CreateCompatibleBitmap(screen, 4 * kMarkWidth, kMarkHeight);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, strip);
  HBRUSH mask = CreateSolidBrush(kMaskColour);
  const RECT all{0, 0, 4 * kMarkWidth, kMarkHeight};
  FillRect(dc, &all, mask);
  DeleteObject(mask);
  // Image 0 is a grey bar, 1 a green bar, 2 a grey dot and 3 a green dot. ImageOf computes the
  // same numbers, so the two have to change together.
  for (int i = 0; i < 4; ++i) {
    const bool capB = i < 2;
    const bool capA = (i & 1) != 0;
    HBRUSH fill = CreateSolidBrush(capA ? RGB(40, 140, 60) : RGB(150, 150, 150));
    const int x = i * kMarkWidth;
    const RECT mark = capB ? RECT{x + 2, 3, x + 6, 13} : RECT{x + 2, 6, x + 6, 10};
    FillRect(dc, &mark, fill);
    DeleteObject(fill);
  }
  // The bitmap has to leave the device context before the image list can read it.
  SelectObject(dc, old);
  DeleteDC(dc);
  // The image list cuts the 32-pixel strip into four images of 8 and copies them, so the bitmap
  // can be deleted afterwards.
  ImageList_AddMasked(images, strip, kMaskColour);
  DeleteObject(strip);
  return images;
}

int ImageOf(const VideoPlugInDescriptor* d) {
  const PlugInNodeDesc desc = PlugInTree_DescribeVideo(d);
  const bool capA = (desc.flags & kPlugInNodeVideoCapA) != 0;
  const bool capB = (desc.flags & kPlugInNodeVideoCapB) != 0;
  // B alone gives 0, both give 1, neither gives 2 and A alone gives 3.
  return (capB ? 0 : 2) + (capA ? 1 : 0);
}

DWORD EdgeStyle() { return IsAppThemed() && !Skin_IsOn(QZSKIN_ON) ? WS_EX_CLIENTEDGE : WS_EX_STATICEDGE; }

void MakeList(EffectBrowserPane* p, HWND parent) {
  // The 10 by 10 size is provisional; Layout gives the list its place.
  p->list = CreateWindowExW(EdgeStyle(), WC_LISTVIEWW, L"", kListStyle, 0, 0, 10, 10, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBrowserListId)), GetModuleHandleW(nullptr),
                            nullptr);
  if (!p->list) return;
  p->images = MakeImages();
  // The call hands back the list set before, which is then ours to destroy. The new one passes to
  // the control: without LVS_SHAREIMAGELISTS in kListStyle it destroys the images along with
  // itself, so the pane must not do so too.
  if (HIMAGELIST old = ListView_SetImageList(p->list, p->images, LVSIL_SMALL)) ImageList_Destroy(old);
  if (Skin_IsOn(QZSKIN_ON)) {
    ListView_SetBkColor(p->list, Skin_GetColor(QZSKINCOLOR_WINDOW));
    ListView_SetTextBkColor(p->list, Skin_GetColor(QZSKINCOLOR_WINDOW));
    ListView_SetTextColor(p->list, Skin_GetColor(QZSKINCOLOR_WINDOWTEXT));
  }
  SendMessageW(p->list, WM_SETFONT, reinterpret_cast<WPARAM>(QzGetUIFont(kEffectBrowserPaneUiFont)), FALSE);
}

// Measures the names in the font MakeList gives the list. The floor is ten average characters: at
// 6 pixels each that is 60, plus 15 makes 75, while a longest name of 120 pixels gives 135.
// Without a view the floor alone counts.
int NameColumnWidth(EffectBrowserPane* p) {
  ThumbnailView* v = EffectBrowser_View(p);
  HDC dc = GetDC(p->window);
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(kEffectBrowserPaneUiFont));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  int widest = tm.tmAveCharWidth * 10;
  if (v) {
    for (const ThumbnailPlugIn& entry : v->plugIns) {
      wchar_t name[kThumbNameChars];
      ThumbnailView_PlugInName(entry.descriptor, name, kThumbNameChars);
      SIZE size{};
      GetTextExtentPoint32W(dc, name, static_cast<int>(wcslen(name)), &size);
      widest = std::max(widest, static_cast<int>(size.cx));
    }
  }
  SelectObject(dc, old);
  ReleaseDC(p->window, dc);
  return widest + 15;
}

void SetColumnWidth(EffectBrowserPane* p) {
  const int width = NameColumnWidth(p);
  p->columnWidth = width;
  if (p->list) SendMessageW(p->list, LVM_SETCOLUMNWIDTH, 0, width);
  // A negative value means that no splitter position has been chosen yet; the list then gets the
  // width of its names plus a scroll bar.
  if (p->wanted < 0) p->wanted = width + GetSystemMetrics(SM_CXVSCROLL);
}

void Layout(EffectBrowserPane* p) {
  RECT client{};
  GetClientRect(p->window, &client);
  const int w = client.right, h = client.bottom;
  // `wanted` is what the user asked for and `splitter` what fits now. Only the latter is clamped,
  // so a pane that was made narrow and then wide again gets its old split back. In a pane too
  // narrow for both margins the left one wins.
  int splitter = p->wanted;
  if (splitter < kBrowserSplitterMargin) splitter = kBrowserSplitterMargin;
  else if (splitter > w - kBrowserSplitterMargin) splitter = std::max(kBrowserSplitterMargin, w - kBrowserSplitterMargin);
  p->splitter = splitter;
  const int bottom = h - GetSystemMetrics(SM_CYEDGE);
  if (p->list) MoveWindow(p->list, 0, 6, splitter, std::max(0, bottom - 6), TRUE);
  const int viewTop = kBrowserHeaderHeight - 2;
  if (p->view)
    MoveWindow(p->view, splitter + kBrowserSplitterWidth, viewTop, std::max(0, w - splitter - kBrowserSplitterWidth),
               std::max(0, bottom - viewTop), TRUE);
  // The label is drawn relative to the splitter, so the header has to be repainted whenever the
  // splitter may have moved.
  const RECT header{0, 0, w, kBrowserHeaderHeight};
  InvalidateRect(p->window, &header, TRUE);
}

void Paint(EffectBrowserPane* p) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(p->window, &ps);
  RECT client{};
  GetClientRect(p->window, &client);
  const int x = p->splitter + 9;
  RECT label{x, 3, client.right, kBrowserHeaderHeight - 2};
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(kLabelFont));
  SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_FACETEXT));
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, FxText(IDS_BROWSER_PRESET_LABEL, L"Preset:"), -1, &label, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  EndPaint(p->window, &ps);
}

// Only x counts: the band runs the full height of the pane. Its right edge is exclusive, since the
// view begins there.
bool InSplitter(const EffectBrowserPane* p, int x) { return x >= p->splitter && x < p->splitter + kBrowserSplitterWidth; }

void ItemChanged(EffectBrowserPane* p, const NMLISTVIEW* n) {
  // Changes made while EffectBrowser_FillList runs are ignored, and so is an item that merely
  // loses the focus; otherwise a refill would choose plug-ins on its own.
  if (p->filling || !(n->uChanged & LVIF_STATE) || !(n->uNewState & LVIS_FOCUSED)) return;
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = n->iItem;
  if (!ListView_GetItem(p->list, &item)) return;
  // The choice goes by the stored index, not by the item's position in the list.
  EffectBrowser_ChoosePlugIn(p, static_cast<int>(item.lParam));
}

// A click on the list's empty area takes the selection away; this puts it back on the current
// plug-in, so that the list keeps matching the view.
void ReselectCurrent(EffectBrowserPane* p) {
  ThumbnailView* v = EffectBrowser_View(p);
  if (!v) return;
  const int item = EffectBrowser_ListItemOf(p, v->current);
  if (item >= 0) ListView_SetItemState(p->list, item, LVIS_SELECTED, LVIS_SELECTED);
}

LRESULT OnNotify(EffectBrowserPane* p, NMHDR* n) {
  // While the list is still being created p->list is null, so its early notifications stop here as
  // well.
  if (!n || n->hwndFrom != p->list) return 0;
  ThumbnailView* v = EffectBrowser_View(p);
  switch (n->code) {
    case LVN_KEYDOWN: {
      const WORD key = reinterpret_cast<NMLVKEYDOWN*>(n)->wVKey;
      // Escape goes through the pane's own WM_CANCELMODE, which ends a splitter drag.
      if (key == VK_ESCAPE) SendMessageW(p->window, WM_CANCELMODE, 0, 0);
      if (key == VK_TAB && v) {
        SendMessageW(p->window, WM_CANCELMODE, 0, 0);
        // The remembered cell is selected before the view gets the focus.
        ThumbnailView_SelectRemembered(v);
        SetFocus(p->view);
      }
      return 0;
    }
    case LVN_BEGINDRAG:
    case LVN_BEGINRDRAG:
      if (!v) return 0;
      SetFocus(p->list);
      return ThumbnailView_BeginDrag(v, nullptr) ? 1 : 0;
    case LVN_ITEMCHANGED: ItemChanged(p, reinterpret_cast<NMLISTVIEW*>(n)); return 0;
    case NM_SETFOCUS:
      if (v) ThumbnailView_StartFocusAnimation(v);
      return 0;
    case NM_KILLFOCUS:
      if (v) {
        v->flags &= ~kThumbFocusAnimation;
        InvalidateRect(p->view, nullptr, FALSE);
      }
      return 0;
    case NM_CLICK:
    case NM_DBLCLK:
    case NM_RCLICK:
    case NM_RDBLCLK:
      // An item of -1 means that the click hit no item.
      if (reinterpret_cast<NMITEMACTIVATE*>(n)->iItem == -1) ReselectCurrent(p);
      return 0;
    default: return 0;
  }
}

LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* p = reinterpret_cast<EffectBrowserPane*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* pane = new (std::nothrow) EffectBrowserPane{};
    // FALSE stops the creation, so CreateWindowExW returns null to EffectBrowser_Create.
    if (!pane) return FALSE;
    pane->window = window;
    // The kind travels as a number inside the creation pointer; nothing is pointed to.
    pane->kind = static_cast<int32_t>(reinterpret_cast<INT_PTR>(created->lpCreateParams));
    if (const int32_t* pref = EffectBrowser_SplitterPref(pane->kind)) pane->wanted = pane->splitter = *pref;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pane));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // There is no pane before WM_NCCREATE and after WM_NCDESTROY; such messages get the default
  // handling.
  if (!p) return DefWindowProcW(window, message, wParam, lParam);
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_CREATE: {
      MakeList(p, window);
      // The returned handle is not kept. The pane goes along as the creation parameter, and the
      // check below relies on p->view having been set during this call.
      CreateWindowExW(EdgeStyle(), kThumbnailViewClassName, L"", kViewStyle, 0, 0, 10, 10, window,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBrowserViewId)), GetModuleHandleW(nullptr), p);
      // Returning -1 makes the system destroy the window again, and the WM_NCDESTROY that follows
      // deletes the pane.
      if (!p->list || !p->view) return -1;
      SetColumnWidth(p);
      // F1 anywhere in the pane names the kind's help topic (the frame shows it).
      if (p->kind >= 0 && p->kind < static_cast<int32_t>(std::size(kThumbHelpTopics)))
        for (HWND part : {window, p->list, p->view})
          SetWindowContextHelpId(part, static_cast<DWORD>(kThumbHelpTopics[p->kind]));
      return 0;
    }
    case WM_DESTROY:
      // The wanted position is saved rather than the clamped one, so closing a narrow pane does
      // not lose the user's choice.
      if (int32_t* pref = EffectBrowser_SplitterPref(p->kind)) *pref = p->wanted;
      return 0;
    case WM_NCDESTROY:
      // The pointer is cleared before the pane is deleted, so that no later message can reach
      // freed memory through it.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      delete p;
      return 0;
    case WM_SIZE: Layout(p); return 0;
    case WM_ERASEBKGND: {
      RECT box{};
      GetClipBox(reinterpret_cast<HDC>(wParam), &box);
      FillRect(reinterpret_cast<HDC>(wParam), &box, Skin_GetBrush(QZSKINCOLOR_FACE));
      return 1;
    }
    case WM_PAINT: Paint(p); return 0;
    case WM_SETCURSOR:
      // A child passes this message up with its own handle in wParam; only the pane's own area
      // gets the splitter cursor, the rest goes to the default handling.
      if (reinterpret_cast<HWND>(wParam) == window && LOWORD(lParam) == HTCLIENT) {
        POINT at{};
        GetCursorPos(&at);
        ScreenToClient(window, &at);
        SetCursor(LoadCursorW(nullptr, InSplitter(p, at.x) ? IDC_SIZEWE : IDC_ARROW));
        return 1;
      }
      break;
    case WM_LBUTTONDOWN:
      if (InSplitter(p, x)) {
        SetCapture(window);
        p->splitting = true;
        p->dragStart = p->splitter;
        p->dragX = x;
        p->dragY = y;
      }
      return 0;
    case WM_MOUSEMOVE:
      // The capture is checked too, so a drag whose capture was taken by another window no longer
      // moves the splitter.
      if (p->splitting && GetCapture() == window) {
        RECT client{};
        GetClientRect(window, &client);
        // The splitter keeps its distance from the pointer: with the splitter at 150, a press at
        // 153 and a move to 183 give 150 + 183 - 153 = 180.
        int wanted = p->dragStart + x - p->dragX;
        wanted = std::max(wanted, kBrowserSplitterMargin);
        wanted = std::min(wanted, static_cast<int>(client.right) - kBrowserSplitterMargin);
        p->wanted = wanted;
        Layout(p);
        InvalidateRect(window, nullptr, TRUE);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (p->splitting) {
        // Ending or cancelling keeps the position reached; there is no return to dragStart.
        p->wanted = p->splitter;
        p->splitting = false;
        if (GetCapture() == window) ReleaseCapture();
      }
      return 0;
    case WM_NOTIFY: return OnNotify(p, reinterpret_cast<NMHDR*>(lParam));
    case WM_SETFOCUS:
      if (p->view) SetFocus(p->view);
      // The list comes second, so it is the one that ends up with the focus.
      if (p->list) SetFocus(p->list);
      return 0;
    case WM_KEYDOWN:
      if (ThumbnailView* v = EffectBrowser_View(p)) ThumbnailView_Cancel(v);
      if (p->list) SetFocus(p->list);
      return 0;
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
      // The system sends these two messages to top-level windows only, so each parent has to hand
      // them down to its children.
      if (p->list) SendMessageW(p->list, message, wParam, lParam);
      if (p->view) SendMessageW(p->view, message, wParam, lParam);
      return 0;
    case WM_GETMINMAXINFO:
    case WM_COMMAND: return 0;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HRESULT EffectBrowser_RegisterClasses() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!ThumbnailView_RegisterClass(instance, kThumbnailViewClassName)) return HRESULT_FROM_WIN32(GetLastError());
  WNDCLASSEXW wc{sizeof(wc)};
  // Repeated calls are fine: a class that is already there is left as it is.
  if (!GetClassInfoExW(instance, kEffectBrowserClassName, &wc)) {
    // The query may have written to the record, so it is reset before being filled in.
    wc = WNDCLASSEXW{sizeof(wc)};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = PaneProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kEffectBrowserClassName;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return HRESULT_FROM_WIN32(GetLastError());
  }
  g_registered = true;
  return S_OK;
}

// Call this after the last pane is gone: Windows refuses to unregister a class that still has
// windows.
void EffectBrowser_UnregisterClasses() {
  if (!g_registered) return;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  UnregisterClassW(kEffectBrowserClassName, instance);
  UnregisterClassW(kThumbnailViewClassName, instance);
  g_registered = false;
}

// The pane returned belongs to its window: destroying the window deletes it, and the caller must
// not. Null comes back for a missing host, an unknown kind, or a failed registration or creation.
EffectBrowserPane* EffectBrowser_Create(HWND host, int kind, const RECT& rect) {
  if (!host || kind < kBrowserTransitions || kind > kBrowserGenerators) return nullptr;
  if (FAILED(EffectBrowser_RegisterClasses())) return nullptr;
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kEffectBrowserClassName, EffectBrowser_Title(kind),
                                WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, host, nullptr, GetModuleHandleW(nullptr),
                                reinterpret_cast<void*>(static_cast<INT_PTR>(kind)));
  if (!window) return nullptr;
  EffectBrowserPane* pane = EffectBrowser_Of(window);
  if (pane) Layout(pane);
  return pane;
}

EffectBrowserPane* EffectBrowser_Of(HWND window) {
  if (!window) return nullptr;
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  // The user data of a window of another class means something else, so the class is checked
  // before the pointer is read. A failed name query leaves the buffer empty, which does not match.
  if (wcscmp(name, kEffectBrowserClassName) != 0) return nullptr;
  return reinterpret_cast<EffectBrowserPane*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

ThumbnailView* EffectBrowser_View(EffectBrowserPane* pane) { return pane ? ThumbnailView_Of(pane->view) : nullptr; }

const wchar_t* EffectBrowser_Title(int kind) {
  switch (kind) {
    case kBrowserTransitions: return FxText(IDS_BROWSER_TRANSITIONS, L"Transitions");
    case kBrowserVideoFx: return FxText(IDS_BROWSER_VIDEO_FX, L"Video FX");
    case kBrowserGenerators: return FxText(IDS_BROWSER_GENERATORS, L"Media Generators");
    default: return L"";
  }
}

// Points into the live preferences: the pane reads the value when it is created and writes it back
// in WM_DESTROY. Null for an unknown kind.
int32_t* EffectBrowser_SplitterPref(int kind) {
  switch (kind) {
    case kBrowserTransitions: return &g_appPrefs.cxTransitionPaneSplitter;
    case kBrowserVideoFx: return &g_appPrefs.cxVideoFxPaneSplitter;
    case kBrowserGenerators: return &g_appPrefs.cxGeneratorPaneSplitter;
    default: return nullptr;
  }
}

void EffectBrowser_FillList(EffectBrowserPane* pane) {
  ThumbnailView* v = EffectBrowser_View(pane);
  if (!pane || !pane->list || !v) return;
  // A counter rather than a flag, so nested fills keep ItemChanged quiet until the outermost one
  // ends.
  ++pane->filling;
  ListView_DeleteAllItems(pane->list);
  for (size_t i = 0; i < v->plugIns.size(); ++i) {
    wchar_t name[kThumbNameChars];
    ThumbnailView_PlugInName(v->plugIns[i].descriptor, name, kThumbNameChars);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = static_cast<int>(i);
    item.pszText = name;
    item.iImage = ImageOf(v->plugIns[i].descriptor);
    // The index is valid only as long as v->plugIns keeps its order; after a change there the list
    // has to be filled again.
    item.lParam = static_cast<LPARAM>(i);
    ListView_InsertItem(pane->list, &item);
  }
  --pane->filling;
}

int EffectBrowser_ListItemOf(EffectBrowserPane* pane, int entry) {
  if (!pane || !pane->list) return -1;
  LVFINDINFOW find{};
  find.flags = LVFI_PARAM;
  // Finds the item by its stored index, the search starting before the first item; -1 when no item
  // carries it.
  find.lParam = entry;
  return ListView_FindItem(pane->list, -1, &find);
}

void EffectBrowser_ChoosePlugIn(EffectBrowserPane* pane, int entry) {
  ThumbnailView* v = EffectBrowser_View(pane);
  if (!v || entry < 0 || entry >= static_cast<int>(v->plugIns.size())) return;
  v->flags &= ~kThumbFocusAnimation;
  InvalidateRect(pane->view, nullptr, FALSE);
  ThumbnailView_StopAnimation(v);
  // Bit 0 marks the chosen plug-in. It is cleared everywhere first, so that exactly one entry
  // carries it.
  for (ThumbnailPlugIn& e : v->plugIns) e.flags &= ~1u;
  v->current = entry;
  v->plugIns[static_cast<size_t>(entry)].flags |= 1;
  // The rebuild is given only the view, so the choice has to be stored in it by now.
  ThumbnailView_BuildPresetCells(v);
  ThumbnailView_Layout(v);
  ThumbnailView_SelectRemembered(v);
  ThumbnailView_Layout(v);
  ThumbnailView_Layout(v);
  InvalidateRect(pane->view, nullptr, FALSE);
  ThumbnailView_StartFocusAnimation(v);
}

void EffectBrowser_OnRefresh(EffectBrowserPane* pane) {
  ThumbnailView* v = EffectBrowser_View(pane);
  ThumbnailPlugIn* entry = v ? ThumbnailView_CurrentEntry(v) : nullptr;
  if (!entry) return;
  // Read before the cells are rebuilt, and limited to the new cell count afterwards.
  const int remembered = entry->rememberedCell;
  ThumbnailView_BuildPresetCells(v);
  // A remembered cell 7 among five cells becomes 4; with no cells the range shrinks to -1, which
  // selects none.
  const int cell = std::clamp(remembered, -1, static_cast<int>(v->cells.size()) - 1);
  for (ThumbnailCell& c : v->cells) c.flags = c.index == cell ? c.flags | kThumbCellSelected : c.flags & ~kThumbCellSelected;
  if (entry->rememberedCell != cell) {
    entry->rememberedCell = cell;
    // A restart is asked for only when the remembered cell had to change.
    v->flags |= kThumbRestart;
  }
  ThumbnailView_Layout(v);
  // Without a selected cell the first one is brought into view.
  ThumbnailView_EnsureVisible(v, std::max(0, cell));
  ThumbnailView_Layout(v);
  ThumbnailView_Layout(v);
  InvalidateRect(pane->view, nullptr, FALSE);
}

// In screen coordinates; empty when there is no pane or list.
RECT EffectBrowser_GetListRect(EffectBrowserPane* pane) {
  RECT r{};
  if (pane && pane->list) GetWindowRect(pane->list, &r);
  return r;
}

RECT EffectBrowser_GetViewRect(EffectBrowserPane* pane) {
  RECT r{};
  if (pane && pane->view) GetWindowRect(pane->view, &r);
  return r;
}

SIZE EffectBrowser_GetListMinSize(EffectBrowserPane* pane) {
  SIZE size{};
  if (!pane || !pane->list) return size;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(pane->list, WM_GETFONT, 0, 0));
  HDC dc = GetDC(pane->list);
  HGDIOBJ old = SelectObject(dc, font ? font : QzGetUIFont(kEffectBrowserPaneUiFont));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(pane->list, dc);
  // Room for ten average characters and four lines: a font of 6 by 13 pixels gives 60 by 52.
  return SIZE{tm.tmAveCharWidth * 10, tm.tmHeight * 4};
}

SIZE EffectBrowser_GetThumbnailSize(EffectBrowserPane*) { return SIZE{kThumbWidth, kThumbHeight}; }

RECT EffectBrowser_GetSplitterRect(EffectBrowserPane* pane) {
  RECT r{};
  if (!pane) return r;
  RECT client{};
  GetClientRect(pane->window, &client);
  r = RECT{pane->splitter, 0, pane->splitter + kBrowserSplitterWidth, client.bottom};
  // Both corners are mapped to the screen, to match the list and view rectangles.
  MapWindowPoints(pane->window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT EffectBrowser_GetListArrowRect(EffectBrowserPane* pane, BOOL top) {
  RECT r{};
  if (!pane || !pane->list) return r;
  RECT list{};
  GetWindowRect(pane->list, &list);
  // Unlike the other rectangles, this one is in the pane's client coordinates. It is the
  // scroll-arrow-sized square in the list's upper or lower right corner.
  MapWindowPoints(nullptr, pane->window, reinterpret_cast<POINT*>(&list), 2);
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYVSCROLL);
  return top ? RECT{list.right - cx, list.top, list.right, list.top + cy}
             : RECT{list.right - cx, list.bottom - cy, list.right, list.bottom};
}

HRESULT EffectBrowser_GetCurrentClassId(EffectBrowserPane* pane, GUID* id) {
  ThumbnailView* v = EffectBrowser_View(pane);
  const ThumbnailPlugIn* entry = v ? ThumbnailView_CurrentEntry(v) : nullptr;
  if (!entry || !entry->descriptor || !id) return E_FAIL;
  wchar_t text[kVideoPlugInIdChars] = {};
  entry->descriptor->GetIdString(text, kVideoPlugInIdChars);
  // A malformed id string returns the conversion's own error; E_FAIL covers a missing entry,
  // descriptor or output pointer.
  return CLSIDFromString(text, id);
}

// Returns 0 when the item fits the list's height at its present place, 1 when it begins above the
// list, 2 when it ends below, 3 when it is taller than the list, and 4 when it cannot be found.
// `rect` is in the list's client coordinates and is left untouched for 4.
int EffectBrowser_LocatePlugIn(EffectBrowserPane* pane, REFGUID id, RECT* rect) {
  ThumbnailView* v = EffectBrowser_View(pane);
  if (!v || !pane->list) return 4;
  for (size_t i = 0; i < v->plugIns.size(); ++i) {
    wchar_t text[kVideoPlugInIdChars] = {};
    v->plugIns[i].descriptor->GetIdString(text, kVideoPlugInIdChars);
    GUID guid{};
    // An entry whose id string does not convert is passed over and the search goes on.
    if (FAILED(CLSIDFromString(text, &guid)) || !IsEqualGUID(guid, id)) continue;
    const int item = EffectBrowser_ListItemOf(pane, static_cast<int>(i));
    RECT r{};
    if (item < 0 || !ListView_GetItemRect(pane->list, item, &r, LVIR_BOUNDS)) return 4;
    if (rect) *rect = r;
    RECT client{};
    GetClientRect(pane->list, &client);
    // Tested first, because an item too tall for the list would otherwise be reported as 1 or 2.
    // In a list 100 high, an item from 95 to 112 gives 2.
    if (r.bottom - r.top > client.bottom - client.top) return 3;
    if (r.top < client.top) return 1;
    if (r.bottom > client.bottom) return 2;
    return 0;
  }
  return 4;
}
