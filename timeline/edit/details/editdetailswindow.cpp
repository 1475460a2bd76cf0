/*
 * Runs a single window that lists a project's items in a grid, below a strip with two combo boxes
 * and a toolbar. Its record lives from EditDetails_Create to WM_NCDESTROY and is reached through
 * g_window or the window's user data. Switching view or layout hands columns to the grid through
 * ApplyLayout and then gathers rows through EditDetails_Refresh. Later changes arrive as bit masks
 * in EditDetails_OnRefreshFlags, which chooses between collecting the rows again and only
 * redrawing. The chosen view and layouts are kept in g_editDetailsPrefs, which outlives the
 * window.
 */
#include "timeline/edit/details/editdetailswindow.h"

#include <algorithm>

#include "kernel/base/qzlist.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/core/project.h"
#include "timeline/edit/details/editdetailsedit.h"
#include "timeline/edit/details/editdetailstoolbar.h"
#include "timeline/edit/eventkeys.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/skinlook.h"

namespace {

constexpr wchar_t kWindowClass[] = L"Tavro.Class.EditDetails";
constexpr wchar_t kShowLabel[] = L"Show:";
constexpr wchar_t kUntitled[] = L"(Untitled)";
constexpr int kStripPadding = 4;
constexpr int kBoxDropRows = 12;

// Refresh bits the views follow.
constexpr uint32_t kUiEventsRebuild = 0x440000 | 0x4;
constexpr uint32_t kUiEventsRedraw = 0x98 | 0x40;
constexpr uint32_t kUiSelectedRedraw = 0xC8;
constexpr uint32_t kUiMarkersRebuild = 0x100;
constexpr uint32_t kProjectRedraw = 0x80;

struct ViewName {
  int view;
  const wchar_t* name;
};
// The view box offers every view but the keyframes.
constexpr ViewName kViewNames[] = {
    {kDetailsViewEvents, L"Events"},     {kDetailsViewSelectedEvents, L"Selected Events"},
    {kDetailsViewMarkers, L"Markers"},   {kDetailsViewRegions, L"Regions"},
    {kDetailsViewCommands, L"Commands"}, {kDetailsViewCdTracks, L"Audio CD Track List"},
};

// Set before the window is created and cleared in WM_NCDESTROY, or by EditDetails_Create when
// creation fails earlier than that.
EditDetailsWindow* g_window = nullptr;

// The event area's Set Marker Time key goes to the open window.
class MarkerTimeTarget final : public IEventKeysMarkerTime {
 public:
  // Looks the window up at each call, so the target can stay registered while no window is open.
  HWND Window() override { return g_window ? g_window->window : nullptr; }
};
MarkerTimeTarget g_markerTimeTarget;

// Null until WM_NCCREATE stores the record and again once WM_NCDESTROY has cleared it.
EditDetailsWindow* WindowOf(HWND window) {
  return reinterpret_cast<EditDetailsWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

HFONT UiFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

SIZE CharSize(HWND window) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, UiFont());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE label{};
  GetTextExtentPoint32W(dc, kShowLabel, static_cast<int>(wcslen(kShowLabel)), &label);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  // At least 1 by 1, so the sizes derived from it stay positive even when the metrics could not be
  // read.
  return SIZE{std::max(1L, tm.tmAveCharWidth), std::max(1L, tm.tmHeight)};
}

int LabelWidth(HWND window) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, UiFont());
  SIZE label{};
  GetTextExtentPoint32W(dc, kShowLabel, static_cast<int>(wcslen(kShowLabel)), &label);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return label.cx + 4;
}

// Room for the boxes' text, or for the toolbar's buttons when they are taller.
int StripHeight(HWND window) {
  const EditDetailsWindow* w = WindowOf(window);
  // A window without a record yet counts as having no buttons, and the text height alone decides.
  const int buttons = w ? static_cast<int>(EditDetailsToolbar_Size(w->toolbar).cy) + 2 : 0;
  return std::max(static_cast<int>(CharSize(window).cy) + 2 * kStripPadding + 4, buttons);
}

// The box is created with CBS_SORT, so a row's position says nothing about its view. Each row
// carries its view kind as item data, and the selection is found by comparing that data.
void FillViewBox(EditDetailsWindow* w) {
  SendMessageW(w->viewBox, CB_RESETCONTENT, 0, 0);
  for (const ViewName& v : kViewNames) {
    const LRESULT at = SendMessageW(w->viewBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(v.name));
    if (at >= 0) SendMessageW(w->viewBox, CB_SETITEMDATA, at, v.view);
  }
  const LRESULT count = SendMessageW(w->viewBox, CB_GETCOUNT, 0, 0);
  // A view without an entry in kViewNames leaves the box with nothing selected.
  SendMessageW(w->viewBox, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (SendMessageW(w->viewBox, CB_GETITEMDATA, i, 0) == w->view) SendMessageW(w->viewBox, CB_SETCURSEL, i, 0);
  }
}

// Rows carry the layout's number as item data, because CBS_SORT mixes built-in and saved names.
// The numbers are those EditDetails_LoadLayout takes: built-ins first, then the saved ones in slot
// order.
void FillLayoutBox(EditDetailsWindow* w) {
  SendMessageW(w->layoutBox, CB_RESETCONTENT, 0, 0);
  const int builtIns = EditDetails_BuiltInCount(w->view);
  auto add = [w](const wchar_t* name, int data) {
    const LRESULT at = SendMessageW(w->layoutBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (at >= 0) SendMessageW(w->layoutBox, CB_SETITEMDATA, at, data);
  };
  for (int i = 0; i < builtIns; ++i) {
    EditDetailsLayout layout;
    if (EditDetails_BuiltInLayout(w->view, i, &layout)) add(layout.name.c_str(), i);
  }
  const std::vector<std::wstring> saved = EditDetails_SavedLayoutNames(w->settings, w->view);
  // With 3 built-in layouts, the saved layouts get the numbers 3, 4, 5 and so on, so the second
  // saved one (s = 1) is 4.
  for (size_t s = 0; s < saved.size(); ++s) add(saved[s].c_str(), builtIns + static_cast<int>(s));
  const LRESULT count = SendMessageW(w->layoutBox, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (SendMessageW(w->layoutBox, CB_GETITEMDATA, i, 0) == w->layoutIndex) SendMessageW(w->layoutBox, CB_SETCURSEL, i, 0);
  }
}

// Rebuilds the header block and hands the layout's columns to the grid.
void ApplyLayout(EditDetailsWindow* w) {
  // Redrawing is held back until columns, sort mark and owner all belong to the same layout.
  EditDetailsGrid_LockRedraw(w->grid, true);
  // A layout that fails to load is replaced by layout 0. The stored preference is reset with it,
  // so the next visit to this view doesn't try the same number again, and the box is refilled
  // because the failed layout may be gone from the store.
  if (!EditDetails_LoadLayout(w->settings, w->view, w->layoutIndex, &w->layout)) {
    w->layoutIndex = 0;
    EditDetails_LoadLayout(w->settings, w->view, 0, &w->layout);
    if (w->view >= 0 && w->view < kEditDetailsPrefLayouts) g_editDetailsPrefs.layouts[w->view] = 0;
    FillLayoutBox(w);
  }
  w->headerText.clear();
  for (EditDetailsColumn& c : w->layout.columns) {
    // Each column records where its header starts in one text block of zero-terminated strings. A
    // first header of four letters takes offsets 0 to 4 with its terminator, so the second
    // column's textPos is 5.
    c.textPos = static_cast<uint16_t>(w->headerText.size());
    w->headerText += EditDetails_ColumnHeader(c.kind);
    w->headerText.push_back(L'\0');
  }
  EditDetailsGrid_SetColumns(w->grid, w->layout.columns.data(), static_cast<int>(w->layout.columns.size()),
                             w->headerText.c_str());
  // Stays kGridWhole, meaning no column is marked, when the layout has no sort kind or its sort
  // column isn't among those shown.
  int sortPosition = kGridWhole;
  for (size_t i = 0; i < w->layout.columns.size(); ++i) {
    if (w->layout.sortKind != 0 && w->layout.columns[i].kind == w->layout.sortKind) sortPosition = static_cast<int>(i);
  }
  EditDetailsGrid_SetSortIndicator(w->grid, w->layout.ascending, sortPosition);
  EditDetailsGrid_SetOwner(w->grid, EditDetails_OwnerTable(), w);
  EditDetailsGrid_LockRedraw(w->grid, false);
}

void Layout(EditDetailsWindow* w) {
  RECT client{};
  GetClientRect(w->window, &client);
  const SIZE ch = CharSize(w->window);
  const int strip = StripHeight(w->window);
  const int label = LabelWidth(w->window);
  const SIZE bar = EditDetailsToolbar_Size(w->toolbar);
  const int buttons = static_cast<int>(bar.cx);
  // The view box gets 20 average characters at most, and the layout box takes what is left but
  // never less than 10 characters. In a very narrow window the controls therefore run past the
  // right edge instead of shrinking to nothing.
  int b = std::min(static_cast<int>(20 * ch.cx), static_cast<int>(client.right));
  int c = std::max(static_cast<int>(10 * ch.cx), static_cast<int>(client.right) - buttons - label - b - 6);
  // When the layout box is more than twice as wide as the view box, the two share their total as
  // one third to two thirds. With b = 120 and c = 284 the total is 404, so c becomes 808 / 3 = 269
  // and b becomes 135.
  if (2 * b < c) {
    const int rebalanced = (b + c) * 2 / 3;
    b = b + c - rebalanced;
    c = rebalanced;
  }
  const int boxHeight = ch.cy + 8;
  const int y = (strip - boxHeight) / 2;
  // The height given to a drop-down combo box includes its opened list, so room for the list's
  // rows is added here.
  const int dropHeight = boxHeight + kBoxDropRows * ch.cy;
  MoveWindow(w->viewBox, label + 2, y, b, dropHeight, TRUE);
  MoveWindow(w->layoutBox, label + b + 4, y, c, dropHeight, TRUE);
  MoveWindow(w->toolbar, label + b + c + 4, (strip - bar.cy) / 2, bar.cx, bar.cy, TRUE);
  // The grid takes everything below the strip, and its height stops at 0 when the window is lower
  // than the strip.
  MoveWindow(w->grid, 0, strip, client.right, std::max(0L, client.bottom - strip), TRUE);
}

// Paints only the strip and its label, since the child windows draw themselves and the grid covers
// the area below.
void PaintStrip(EditDetailsWindow* w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->window, &ps);
  RECT client{};
  GetClientRect(w->window, &client);
  RECT strip{0, 0, client.right, StripHeight(w->window)};
  FillRect(dc, &strip, Skin_GetBrush(QZSKINCOLOR_FACE));
  HGDIOBJ old = SelectObject(dc, UiFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_WINDOWTEXT));
  RECT text{2, 0, client.right, strip.bottom};
  DrawTextW(dc, kShowLabel, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  SelectObject(dc, old);
  EndPaint(w->window, &ps);
}

// Reads the edit field and not the selected row, because the user can type a new name there.
// Longer text is cut at kEditDetailsLayoutNameMax characters.
std::wstring LayoutBoxText(EditDetailsWindow* w) {
  wchar_t text[kEditDetailsLayoutNameMax + 1] = {};
  GetWindowTextW(w->layoutBox, text, kEditDetailsLayoutNameMax + 1);
  return text;
}

void OnSave(EditDetailsWindow* w) {
  const std::wstring name = LayoutBoxText(w);
  const HRESULT hr = EditDetails_SaveLayout(w, name.c_str());
  if (hr == E_ACCESSDENIED) {
    const std::wstring text = L"The built-in template \"" + name +
                              L"\" cannot be changed. Please save your layout under another name.";
    EditDetails_ShowMessage(w, text.c_str(), MB_ICONEXCLAMATION);
    return;
  }
  // The new name has to appear in the list. S_FALSE means nothing was saved, so the box is left as
  // it is.
  if (hr == S_OK) FillLayoutBox(w);
}

void OnDelete(EditDetailsWindow* w) {
  const std::wstring name = LayoutBoxText(w);
  const HRESULT hr = EditDetails_DeleteLayout(w, name.c_str());
  if (hr == E_ACCESSDENIED) {
    const std::wstring text = L"The built-in template \"" + name + L"\" cannot be deleted.";
    EditDetails_ShowMessage(w, text.c_str(), MB_ICONEXCLAMATION);
    return;
  }
  // The deleted layout may be the one shown, so the window goes back to layout 0. This also
  // refills the box without the deleted name.
  if (hr == S_OK) EditDetails_SetLayout(w, 0);
}

void OnCommand(EditDetailsWindow* w, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == kEditDetailsViewBoxId && code == CBN_SELCHANGE) {
    const LRESULT at = SendMessageW(w->viewBox, CB_GETCURSEL, 0, 0);
    // The item data holds the view kind; the row index can't be used because the box is sorted.
    if (at >= 0) EditDetails_SetView(w, static_cast<int>(SendMessageW(w->viewBox, CB_GETITEMDATA, at, 0)));
    return;
  }
  if (id == kEditDetailsLayoutBoxId && code == CBN_SELCHANGE) {
    const LRESULT at = SendMessageW(w->layoutBox, CB_GETCURSEL, 0, 0);
    if (at >= 0) EditDetails_SetLayout(w, static_cast<int>(SendMessageW(w->layoutBox, CB_GETITEMDATA, at, 0)));
    return;
  }
  if (id == kEditDetailsSaveButtonId && code == BN_CLICKED) return OnSave(w);
  if (id == kEditDetailsDeleteButtonId && code == BN_CLICKED) return OnDelete(w);
  // Menu commands carry code 0, and BN_CLICKED is 0 as well, so Save and Delete have to be handled
  // above, before this line passes the remaining ids on.
  if (code == 0 && id != kEditDetailsViewBoxId && id != kEditDetailsLayoutBoxId) EditDetails_OnCommand(w, id, nullptr);
}

// Runs inside WM_CREATE, when w->window is already set. The grid and boxes are filled only after
// all four children exist, because ApplyLayout and the fill functions send messages to them.
bool CreateChildren(EditDetailsWindow* w) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  w->grid = EditDetailsGrid_Create(w->window, kEditDetailsGridId, WS_EX_STATICEDGE);
  auto child = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
    HWND h = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 0, 0, w->window,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (h) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), 0);
    return h;
  };
  w->viewBox = child(L"COMBOBOX", L"", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, kEditDetailsViewBoxId);
  w->layoutBox = child(L"COMBOBOX", L"", CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL | WS_VSCROLL, kEditDetailsLayoutBoxId);
  w->toolbar = EditDetailsToolbar_Create(w->window, kEditDetailsToolbarId, &w->toolbarTooltip);
  // False makes WM_CREATE answer -1. Windows then destroys the window, and WM_NCDESTROY frees the
  // record.
  if (!w->grid || !w->viewBox || !w->layoutBox || !w->toolbar) return false;
  EditDetailsGrid_SetNotifyWindow(w->grid, w->window);
  FillViewBox(w);
  FillLayoutBox(w);
  ApplyLayout(w);
  return true;
}

// The boxes' colours: an edit field (the layout box's) on the skin's window
// colour; with a skin on, the drop-down lists too, in its text colour.
LRESULT BoxColours(UINT message, HDC dc) {
  const bool list = message == WM_CTLCOLORLISTBOX;
  // Returning 0 sends the message on to DefWindowProcW, which gives the list its system colours.
  if (list && !Skin_IsOn(QZSKIN_ON)) return 0;
  SetBkColor(dc, Skin_GetColor(QZSKINCOLOR_WINDOW));
  if (list) SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_WINDOWTEXT));
  return reinterpret_cast<LRESULT>(Skin_GetBrush(QZSKINCOLOR_WINDOW));
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  EditDetailsWindow* w = WindowOf(window);
  if (message == WM_NCCREATE) {
    // The record comes in through CreateWindowExW's last argument. Storing it here makes it
    // available to WM_CREATE and the messages that follow.
    w = static_cast<EditDetailsWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    w->window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
  }
  // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY have no record to work on.
  if (!w) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: return CreateChildren(w) ? 0 : -1;
    case WM_SIZE: Layout(w); return 0;
    case WM_PAINT: PaintStrip(w); return 0;
    // Claims the background as erased: PaintStrip fills the strip itself and the grid covers the
    // rest, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
      // The window has no keyboard use of its own, so the focus moves on to the grid.
      if (w->grid) SetFocus(w->grid);
      return 0;
    case WM_SYSCOLORCHANGE:
      // Windows sends this message to top-level windows only, and a child such as the grid learns
      // of it when its parent passes it on.
      if (w->grid) SendMessageW(w->grid, message, wParam, lParam);
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      if (const LRESULT brush = BoxColours(message, reinterpret_cast<HDC>(wParam))) return brush;
      break;
    case WM_COMMAND: OnCommand(w, wParam, lParam); return 0;
    case WM_MENUSELECT:
      // The frame shows the help of the menu item the pointer is on; a
      // floating window is the top of its own windows and hands it on.
      if (HWND top = GetAncestor(window, GA_ROOT); top && top != window) SendMessageW(top, message, wParam, lParam);
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->hwndFrom == w->grid) EditDetails_OnGridNotify(w, reinterpret_cast<const GridNotify*>(header));
      // The request comes from the tooltip control and not from the grid, so it is recognised by
      // its code alone.
      if (header && header->code == TTN_GETDISPINFOW) EditDetailsToolbar_Tooltip(reinterpret_cast<NMTTDISPINFOW*>(lParam));
      return 0;
    }
    case WM_DESTROY:
      // Children are still alive during their parent's WM_DESTROY. Taking the owner away now keeps
      // the grid from calling back with w while it is being torn down.
      if (w->grid) EditDetailsGrid_SetOwner(w->grid, nullptr, nullptr);
      return 0;
    case WM_NCDESTROY:
      // The user data is cleared before the record is deleted, so a later message finds null
      // instead of a freed pointer. After the delete only the window handle and the message's own
      // values may be used.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      g_editDetailsPrefs.view = w->view;
      if (g_window == w) g_window = nullptr;
      delete w;
      return DefWindowProcW(window, message, wParam, lParam);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// May be called repeatedly: a class that is already registered counts as success.
// EditDetails_Create relies on this and calls it each time.
bool EditDetails_InitClass(HINSTANCE instance) {
  if (!EditDetailsGrid_RegisterClass(instance)) return false;
  WNDCLASSEXW wc{sizeof(wc)};
  if (GetClassInfoExW(instance, kWindowClass, &wc)) return true;
  wc = WNDCLASSEXW{sizeof(wc)};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kWindowClass;
  return RegisterClassExW(&wc) != 0;
}

void EditDetails_ShutdownClass(HINSTANCE instance) {
  // A class can't be unregistered while a window of it exists, so the open window goes first.
  if (g_window) EditDetails_Destroy(g_window);
  UnregisterClassW(kWindowClass, instance);
  EditDetailsGrid_UnregisterClass(instance);
}

// Answers null while a window is open, so callers that want the existing one use
// EditDetails_Current. The settings and project handles are stored as given and not released here.
EditDetailsWindow* EditDetails_Create(HWND parent, QZPROJECT* project, HQZMETRIC settings) {
  if (g_window || !parent) return nullptr;
  EventKeys_SetMarkerTimeTarget(&g_markerTimeTarget);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!EditDetails_InitClass(instance)) return nullptr;
  auto* w = new (std::nothrow) EditDetailsWindow{};
  if (!w) return nullptr;
  // The stored view is brought into the known range before it is used as an index into the layouts
  // on the next statement.
  w->view = std::clamp(g_editDetailsPrefs.view, static_cast<int32_t>(kDetailsViewNone),
                       static_cast<int32_t>(kDetailsViewCdTracks));
  w->layoutIndex = g_editDetailsPrefs.layouts[w->view];
  w->settings = settings;
  w->project = project;
  // Set ahead of CreateWindowExW so that code running during creation can already find the window,
  // and so that the failure path can tell whether WM_NCDESTROY ran.
  g_window = w;
  RECT client{};
  GetClientRect(parent, &client);
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass, L"Edit Details",
                                WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, client.right, client.bottom, parent,
                                nullptr, instance, w);
  // If WM_NCDESTROY ran, it has deleted the record and set g_window to null, so w must not be
  // touched. If g_window still equals w, the record was never freed and is deleted here.
  if (!window) {
    // WM_NCDESTROY frees the record when creation got that far.
    if (g_window == w) {
      g_window = nullptr;
      delete w;
    }
    return nullptr;
  }
  // Creating the window sets up columns only; the first rows are collected here.
  EditDetails_Refresh(project, nullptr, w->view);
  return w;
}

// DestroyWindow leads to WM_NCDESTROY, which deletes the record, so the caller's pointer is
// invalid afterwards.
void EditDetails_Destroy(EditDetailsWindow* w) {
  if (w && w->window) DestroyWindow(w->window);
}

EditDetailsWindow* EditDetails_Current() { return g_window; }

int EditDetails_Refresh(QZPROJECT* project, const tQZLIST* rows, int view) {
  EditDetailsWindow* w = g_window;
  // Editors can report a change for any view: a report for one that isn't shown does nothing and
  // answers 0.
  if (!w || w->view != view) return 0;
  w->project = project;
  if (rows) {
    w->ownedRows.clear();
    // Only the pointer is kept, so the list has to stay alive for as long as the window shows it.
    // Clearing kDetailsOwnsRows also stops EditDetails_SortByColumn from sorting these rows.
    w->borrowedRows = rows;
    w->flags &= ~(kDetailsOwnsRows | kDetailsRowsStale);
  } else {
    EditDetails_CollectRows(w);
  }
  if (w->grid) EditDetailsGrid_RowsChanged(w->grid);
  return 1;
}

// Uses the first mask for project changes and the third for interface changes. The steps run from
// rows that are out of date, through sorting, to the redraw, so that the grid is drawn last.
void EditDetails_OnRefreshFlags(const uint32_t masks[4]) {
  EditDetailsWindow* w = g_window;
  if (!w || !masks) return;
  const uint32_t project = masks[0], ui = masks[2];
  // Any step, undo or redo since the rows were collected: they are collected again.
  if (EditDetails_RowsOutdated(w)) EditDetails_Refresh(w->project, nullptr, w->view);
  // A change to something the sort key reads only marks the order as stale here; the rows are not
  // sorted at this point.
  if ((w->flags & kDetailsSorting) && ((project & w->sortKey.projectMask) || (ui & w->sortKey.uiMask))) {
    w->flags |= kDetailsRowsStale;
  }
  if (w->flags & kDetailsResortCommands) {
    // The request is cleared before the work, so it is carried out once even if the project has no
    // command markers.
    w->flags &= ~kDetailsResortCommands;
    if (w->project && w->project->commandMarkers) {
      QzList_Sort(w->project->commandMarkers, nullptr, Marker_CompareTime);
      EditDetails_NotifyMarkerBars(w);
    }
  }
  switch (w->view) {
    case kDetailsViewEvents:
      // Rebuilding wins when both kinds of bits are set. A mask of 0x44 holds 0x4 from the rebuild
      // bits and 0x40 from the redraw bits, so the rows are collected again and the lighter branch
      // is skipped.
      if (ui & kUiEventsRebuild) EditDetails_Refresh(w->project, nullptr, w->view);
      else if (ui & kUiEventsRedraw) EditDetailsGrid_RowsChanged(w->grid);
      break;
    case kDetailsViewSelectedEvents:
      if (ui & kUiSelectedRedraw) EditDetails_Refresh(w->project, nullptr, w->view);
      break;
    default:
      if (EditDetails_IsMarkerView(w->view) && (ui & kUiMarkersRebuild)) EditDetails_Refresh(w->project, nullptr, w->view);
      break;
  }
  if (project & kProjectRedraw) EditDetailsGrid_Redraw(w->grid, -1, kGridWhole);
}

void EditDetails_SetView(EditDetailsWindow* w, int view) {
  if (!w) return;
  // An open cell edit belongs to the old view's rows, so it has to end before the view or the rows
  // change.
  EditDetailsGrid_EndEdit(w->grid, true);
  w->view = std::clamp(view, static_cast<int>(kDetailsViewNone), static_cast<int>(kDetailsViewCdTracks));
  g_editDetailsPrefs.view = w->view;
  w->layoutIndex = g_editDetailsPrefs.layouts[w->view];
  // The old rows are dropped before the new columns go in. Otherwise the grid could read items of
  // one kind, such as events, through columns meant for another, such as markers.
  w->ownedRows.clear();
  w->borrowedRows = nullptr;
  w->flags &= ~(kDetailsOwnsRows | kDetailsRowsStale);
  ApplyLayout(w);
  FillViewBox(w);
  FillLayoutBox(w);
  EditDetails_Refresh(w->project, nullptr, w->view);
}

// The index counts built-in layouts first and saved ones after them. It isn't checked here,
// because ApplyLayout falls back to layout 0 when loading fails.
void EditDetails_SetLayout(EditDetailsWindow* w, int index) {
  if (!w) return;
  EditDetailsGrid_EndEdit(w->grid, true);
  w->layoutIndex = index;
  if (w->view >= 0 && w->view < kEditDetailsPrefLayouts) g_editDetailsPrefs.layouts[w->view] = index;
  ApplyLayout(w);
  // Selecting the row again also replaces an "(Untitled)" text left by an earlier column change.
  FillLayoutBox(w);
  EditDetails_Refresh(w->project, nullptr, w->view);
}

void EditDetails_SortByColumn(EditDetailsWindow* w, int position) {
  const int kind = EditDetails_ColumnKind(w, position);
  if (kind < 0 || !EditDetails_HasComparison(kind)) return;
  // Borrowed rows keep the main timeline's order.
  if (!(w->flags & kDetailsOwnsRows)) return;
  // Clicking the column that is already sorted ascending turns it to descending, and the next
  // click turns it back. With sort kind 5 ascending, a click on kind 5 gives descending, while a
  // click on kind 7 starts ascending.
  const bool ascending = !(kind == w->layout.sortKind && w->layout.ascending);
  w->layout.sortKind = kind;
  w->layout.ascending = ascending;
  // The key has to be rebuilt before the rows are sorted, since the row comparison reads it. Its
  // masks also tell EditDetails_OnRefreshFlags which changes make the order stale.
  EditDetails_RebuildSortKey(w, kind, ascending);
  w->flags |= kDetailsSorting;
  EditDetails_SortRows(w);
  EditDetailsGrid_SetSortIndicator(w->grid, ascending, position);
  EditDetailsGrid_Redraw(w->grid, -1, kGridWhole);
}

void EditDetails_MarkLayoutUntitled(EditDetailsWindow* w) {
  // Only the text in the box changes; layoutIndex still names the built-in layout. A saved layout
  // keeps its name, so Save offers that name again.
  if (w && w->layoutIndex < EditDetails_BuiltInCount(w->view)) SetWindowTextW(w->layoutBox, kUntitled);
}

void EditDetails_DragColumn(EditDetailsWindow* w, int column, int target) {
  if (!w || column < 0 || column >= static_cast<int>(w->layout.columns.size())) return;
  auto& columns = w->layout.columns;
  // The user may have resized columns in the grid. Their present widths are copied back first,
  // because EditDetailsGrid_SetColumns below would otherwise restore the old ones.
  for (size_t i = 0; i < columns.size(); ++i) columns[i].width = static_cast<uint16_t>(EditDetailsGrid_ShownWidth(w->grid, static_cast<int>(i)));
  if (target < 0) {
    // Columns of width 0 are hidden and don't count, so the last visible column can't be dragged
    // out.
    const auto shown = std::count_if(columns.begin(), columns.end(), [](const EditDetailsColumn& c) { return c.width > 0; });
    if (shown <= 1) return;
    if (columns[column].kind == w->layout.sortKind) {
      // The rows keep their order; nothing sorts them any more.
      w->layout.sortKind = 0;
      w->layout.ascending = true;
      w->flags &= ~(kDetailsSorting | kDetailsRowsStale);
    }
    columns.erase(columns.begin() + column);
  } else {
    const EditDetailsColumn moved = columns[column];
    columns.erase(columns.begin() + column);
    // The target is a position in the list after the column has been taken out. Dragging A from A
    // B C D to target 2 leaves B C D and gives B C A D; a target of 9 is capped at 3 and puts A
    // last.
    columns.insert(columns.begin() + std::min(target, static_cast<int>(columns.size())), moved);
  }
  EditDetails_MarkLayoutUntitled(w);
  // The header offsets follow display order, so the text block is built anew after any move or
  // removal.
  w->headerText.clear();
  for (EditDetailsColumn& c : columns) {
    c.textPos = static_cast<uint16_t>(w->headerText.size());
    w->headerText += EditDetails_ColumnHeader(c.kind);
    w->headerText.push_back(L'\0');
  }
  EditDetailsGrid_SetColumns(w->grid, columns.data(), static_cast<int>(columns.size()), w->headerText.c_str());
  // Found by kind, because the sorted column may have moved; after its removal no column is
  // marked.
  int sortPosition = kGridWhole;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (w->layout.sortKind != 0 && columns[i].kind == w->layout.sortKind) sortPosition = static_cast<int>(i);
  }
  EditDetailsGrid_SetSortIndicator(w->grid, w->layout.ascending, sortPosition);
}

void EditDetails_NotifyMarkerBars(EditDetailsWindow* w) {
  if (w && w->project) Project_SetChanged(w->project, 0x100);
  if (!MainTimeline_Current || !MainTimeline_Current->ctx) return;
  TrackViewContext* ctx = MainTimeline_Current->ctx;
  // A timeline that shows another project is left alone. With a null window there is no project to
  // compare, and the current timeline is updated in any case.
  if (w && ctx->project != w->project) return;
  // The lists are rebuilt before the invalidation, so the repaint shows the new markers.
  TrackView_RebuildMarkerLists(ctx);
  if (ctx->window) TrackView_Invalidate(ctx, kBandsRulerAndBars);
}

void EditDetails_ShowMessage(EditDetailsWindow* w, const wchar_t* text, UINT icon) {
  QzErrorHandler_MsgBox(w ? w->window : nullptr, MB_OK | icon, 0, E_INVALIDARG, text, 0);
}
