/*
 * Implements a window class for a scrolling cell grid that keeps no cell contents: row count,
 * texts, edit rights and clipboard data are asked from an owner table on demand. A Grid object
 * hangs off each window's user data, holding columns, scroll position, current cell, selection and
 * the in-place editor. GridProc routes messages to the input handlers, which change that state,
 * re-clamp the scroll position and invalidate, so Paint draws everything afresh. Finished texts go
 * back through the owner table, and clicks, header drags and edit starts go to the notify window
 * as WM_NOTIFY. The window must have its owner table and columns set before it shows cells.
 */
#include "timeline/edit/details/editdetailsgrid.h"

#include <windowsx.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/skinlook.h"

const wchar_t kEditDetailsGridClass[] = L"Tavro.Class.DetailsGrid";

namespace {

constexpr int kEditorId = 1;
constexpr int kCellPadding = 3;
// Size in characters of the stack buffer lent to the owner for one cell's text, both when painting
// and when filling the editor.
constexpr int kCellTextCapacity = 1024;
constexpr COLORREF kGridLineColour = RGB(208, 208, 208);
constexpr COLORREF kSelectionColour = RGB(204, 224, 255);
constexpr COLORREF kCurrentFrameColour = RGB(40, 80, 160);

// State of one grid window, created in WM_NCCREATE and deleted in WM_NCDESTROY. The table, owner
// and notify window are borrowed and are not freed here.
struct Grid {
  HWND window = nullptr;
  HWND notify = nullptr;
  HWND editor = nullptr;
  // The edit control's own window procedure, saved when EditorProc takes its place; EditorProc
  // passes on to it whatever it does not handle itself.
  WNDPROC editorProc = nullptr;
  const GridOwnerTable* table = nullptr;
  void* owner = nullptr;
  // In display order, so a column number in this code is a position in this vector. The headers
  // vector runs parallel to it.
  std::vector<EditDetailsColumn> columns;
  std::vector<std::wstring> headers;
  bool sortAscending = true;
  int sortPosition = kGridWhole;
  // Count of nested EditDetailsGrid_LockRedraw calls; Invalidate does nothing while it is above
  // zero.
  int redrawLocks = 0;
  int topRow = 0;
  // Horizontal offset in pixels, whereas topRow counts rows.
  int scrollX = 0;
  int currentRow = 0;
  int currentColumn = 0;
  GridSelection selection{0, 0, 0, 0, 0, 0};
  // Cell the open editor belongs to, -1 when there is none. Kept apart from the current cell,
  // which can move before the text is applied.
  int editRow = -1;
  int editColumn = -1;
  // True while EndEdit destroys the editor, so that the focus loss this causes does not end the
  // edit a second time.
  bool ending = false;
  // A press in the header: resizing a border or dragging a column.
  int headerColumn = -1;
  // While headerColumn is not -1 the mouse is captured; resizing then tells a border pull from a
  // press that may turn into a column drag.
  bool resizing = false;
  bool dragging = false;
  POINT headerPress{};
};

// Mouse distances in pixels: how close to a border a press grabs it, how far a press must move to
// become a drag, the narrowest resized column, and how far off the header a release means the
// column was dragged out.
constexpr int kBorderGrip = 3;
constexpr int kDragStart = 5;
constexpr int kMinimumWidth = 8;
constexpr int kDragOutDistance = 24;

Grid* GridOf(HWND window) { return reinterpret_cast<Grid*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// Asks the owner afresh at each call, so the count can differ before and after a call that changes
// data. A negative answer counts as no rows.
int RowCount(Grid* g) { return g->table && g->table->rowCount ? std::max(0, g->table->rowCount(g->owner)) : 0; }
int ColumnCount(const Grid* g) { return static_cast<int>(g->columns.size()); }

// Client x of a column's left edge. It can lie under the row header or left of the window once
// scrolled, which is why painters clamp it to kGridRowHeaderWidth. Passing ColumnCount gives the
// right end of the last column.
int ColumnLeft(const Grid* g, int position) {
  int x = kGridRowHeaderWidth - g->scrollX;
  for (int i = 0; i < position && i < ColumnCount(g); ++i) x += g->columns[i].width2;
  return x;
}

int TotalWidth(const Grid* g) {
  int w = kGridRowHeaderWidth;
  for (const EditDetailsColumn& c : g->columns) w += c.width2;
  return w;
}

// Counts whole rows only, and at least 1 even in a tiny window, so paging still moves and scroll
// limits stay sensible.
int VisibleRows(const Grid* g) {
  RECT client{};
  GetClientRect(g->window, &client);
  return std::max(1, static_cast<int>((client.bottom - kGridHeaderHeight) / kGridRowHeight));
}

// Gives -1 over the row header and ColumnCount past the last column, so callers must check both
// ends. With widths 50 and 60 and scrollX 30, a point 25 pixels right of the row header is in
// column 1, since column 0 ends at 20.
int ColumnAtX(const Grid* g, int x) {
  if (x < kGridRowHeaderWidth) return -1;
  int left = kGridRowHeaderWidth - g->scrollX;
  for (int i = 0; i < ColumnCount(g); ++i) {
    const int right = left + g->columns[i].width2;
    if (x >= left && x < right) return i;
    left = right;
  }
  return ColumnCount(g);  // past the last column
}

// Gives -1 in the header strip. The result is not limited to existing rows: below the last one it
// is RowCount or more, and callers compare it themselves.
int RowAtY(const Grid* g, int y) {
  if (y < kGridHeaderHeight) return -1;
  return g->topRow + (y - kGridHeaderHeight) / kGridRowHeight;
}

void Invalidate(Grid* g) {
  if (g->redrawLocks == 0) InvalidateRect(g->window, nullptr, FALSE);
}

void UpdateScrollBars(Grid* g) {
  RECT client{};
  GetClientRect(g->window, &client);
  const int rows = RowCount(g);
  // SIF_DISABLENOSCROLL greys a bar that has nothing to scroll instead of hiding it, so the client
  // area keeps its size.
  SCROLLINFO vi{sizeof(vi), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL};
  vi.nMin = 0;
  // The range end is inclusive. With 100 rows and a page of 20, Windows lets the thumb reach 99 -
  // 20 + 1 = 80, the same limit ClampScroll uses.
  vi.nMax = std::max(0, rows - 1);
  vi.nPage = static_cast<UINT>(VisibleRows(g));
  vi.nPos = g->topRow;
  SetScrollInfo(g->window, SB_VERT, &vi, TRUE);
  SCROLLINFO hi{sizeof(hi), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL};
  hi.nMin = 0;
  hi.nMax = std::max(0, TotalWidth(g) - 1);
  hi.nPage = static_cast<UINT>(std::max(1L, client.right));
  hi.nPos = g->scrollX;
  SetScrollInfo(g->window, SB_HORZ, &hi, TRUE);
}

// Keeps both offsets where the last page fills the window: 100 rows with 20 visible limit topRow
// to 80, and a total width of 900 in a 600 pixel client limits scrollX to 300. Content smaller
// than the window forces the offset to 0.
void ClampScroll(Grid* g) {
  const int rows = RowCount(g);
  g->topRow = std::clamp(g->topRow, 0, std::max(0, rows - VisibleRows(g)));
  RECT client{};
  GetClientRect(g->window, &client);
  g->scrollX = std::clamp(g->scrollX, 0, std::max(0, TotalWidth(g) - static_cast<int>(client.right)));
}

// Scrolls the least needed to show the cell; a negative row or column leaves that direction alone.
// Also refreshes the scroll bars and repaints, so callers that moved the selection need nothing
// more.
void EnsureVisible(Grid* g, int row, int column) {
  if (row >= 0) {
    // With 20 visible rows and topRow 0, going to row 25 sets topRow to 6, making 25 the last
    // whole row shown.
    if (row < g->topRow) g->topRow = row;
    else if (row >= g->topRow + VisibleRows(g)) g->topRow = row - VisibleRows(g) + 1;
  }
  if (column >= 0 && column < ColumnCount(g)) {
    RECT client{};
    GetClientRect(g->window, &client);
    // Adding scrollX undoes the scroll that ColumnLeft applied, so left and right are positions in
    // the unscrolled grid and can be compared with the new offset.
    const int left = ColumnLeft(g, column) + g->scrollX;
    const int right = left + g->columns[column].width2;
    if (left - kGridRowHeaderWidth < g->scrollX) g->scrollX = left - kGridRowHeaderWidth;
    else if (right > g->scrollX + client.right) g->scrollX = right - client.right;
  }
  ClampScroll(g);
  UpdateScrollBars(g);
  Invalidate(g);
}

// Sends synchronously, so the receiver may change rows, columns or selection before this returns.
// Callers therefore finish their own state changes first. Without a notify window the parent gets
// the message.
void Notify(Grid* g, UINT code, int row, int column, POINT point, BOOL wasCurrent = FALSE) {
  HWND target = g->notify ? g->notify : GetParent(g->window);
  if (!target) return;
  GridNotify n{};
  n.header.hwndFrom = g->window;
  n.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(g->window));
  n.header.code = code;
  n.row = row;
  n.column = column;
  n.point = point;
  n.wasCurrent = wasCurrent;
  SendMessageW(target, WM_NOTIFY, n.header.idFrom, reinterpret_cast<LPARAM>(&n));
}

// Selects the rectangle between a fixed anchor and the cell that becomes current, in either
// direction. Anchor (5, 2) and cell (3, 4) give first row 3 with 3 rows and first column 2 with 3
// columns.
void SelectCells(Grid* g, int anchorRow, int anchorColumn, int row, int column) {
  GridSelection& s = g->selection;
  s.anchorRow = anchorRow;
  s.anchorColumn = anchorColumn;
  s.firstRow = std::min(anchorRow, row);
  s.rowCount = std::abs(row - anchorRow) + 1;
  s.firstColumn = std::min(anchorColumn, column);
  s.columnCount = std::abs(column - anchorColumn) + 1;
  g->currentRow = row;
  g->currentColumn = column;
}

// kGridWhole in anchorColumn is what marks a whole-row selection; other code tests that value, not
// the column count. The current column is kept so that later key moves continue from it.
void SelectWholeRows(Grid* g, int anchorRow, int row) {
  GridSelection& s = g->selection;
  s.anchorRow = anchorRow;
  s.anchorColumn = kGridWhole;
  s.firstRow = std::min(anchorRow, row);
  s.rowCount = std::abs(row - anchorRow) + 1;
  s.firstColumn = 0;
  s.columnCount = ColumnCount(g);
  g->currentRow = row;
  g->currentColumn = std::clamp(g->currentColumn, 0, std::max(0, ColumnCount(g) - 1));
}

// Both anchors become kGridWhole, and the current cell stays where it was.
void SelectAll(Grid* g) {
  GridSelection& s = g->selection;
  s.anchorRow = kGridWhole;
  s.anchorColumn = kGridWhole;
  s.firstRow = 0;
  s.rowCount = RowCount(g);
  s.firstColumn = 0;
  s.columnCount = ColumnCount(g);
}

// Ranges are half open, so a selection with a zero count contains no cell.
bool InSelection(const Grid* g, int row, int column) {
  const GridSelection& s = g->selection;
  return row >= s.firstRow && row < s.firstRow + s.rowCount && column >= s.firstColumn &&
         column < s.firstColumn + s.columnCount;
}

// ---- painting ----
// The grid takes the skin's colours (the system's when no skin is on): cells
// and the empty area on the window colour in its text colour, the column and
// row headers on the face colour in the face text colour. The lines, the
// selection and the current cell's frame keep the grid's own colours.

void PaintHeader(Grid* g, HDC dc, const RECT& client) {
  RECT strip{0, 0, client.right, kGridHeaderHeight};
  FillRect(dc, &strip, Skin_GetBrush(QZSKINCOLOR_FACE));
  HPEN line = CreatePen(PS_SOLID, 1, kGridLineColour);
  HGDIOBJ oldPen = SelectObject(dc, line);
  for (int i = 0; i < ColumnCount(g); ++i) {
    const int left = ColumnLeft(g, i), right = left + g->columns[i].width2;
    if (right < kGridRowHeaderWidth || left > client.right) continue;
    // The text starts at the row header's edge when the column is partly scrolled under it, so the
    // name stays readable.
    RECT text{std::max(left, kGridRowHeaderWidth) + kCellPadding, 0, right - kCellPadding, kGridHeaderHeight};
    // The conditional yields a temporary string in both cases, and binding it to the const
    // reference keeps it alive to the end of the loop body.
    const std::wstring& name = i < static_cast<int>(g->headers.size()) ? g->headers[i] : std::wstring();
    DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
    if (i == g->sortPosition) {
      // A small triangle at the right end: up ascending, down descending.
      const int cx = right - 9, cy = kGridHeaderHeight / 2;
      POINT tri[3];
      if (g->sortAscending) tri[0] = {cx - 4, cy + 2}, tri[1] = {cx + 4, cy + 2}, tri[2] = {cx, cy - 3};
      else tri[0] = {cx - 4, cy - 2}, tri[1] = {cx + 4, cy - 2}, tri[2] = {cx, cy + 3};
      HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(GRAY_BRUSH));
      Polygon(dc, tri, 3);
      SelectObject(dc, oldBrush);
    }
    MoveToEx(dc, right - 1, 0, nullptr);
    LineTo(dc, right - 1, kGridHeaderHeight);
  }
  MoveToEx(dc, 0, kGridHeaderHeight - 1, nullptr);
  LineTo(dc, client.right, kGridHeaderHeight - 1);
  // The pen must be out of the device context before it is deleted.
  SelectObject(dc, oldPen);
  DeleteObject(line);
}

void PaintCell(Grid* g, HDC dc, int row, int column, const RECT& cell) {
  const bool selected = InSelection(g, row, column);
  if (selected) {
    HBRUSH fill = CreateSolidBrush(kSelectionColour);
    FillRect(dc, &cell, fill);
    DeleteObject(fill);
  } else {
    FillRect(dc, &cell, Skin_GetBrush(QZSKINCOLOR_WINDOW));
  }
  wchar_t buffer[kCellTextCapacity] = {};
  // The text pointer starts at the empty buffer. The owner may fill the buffer or point text at a
  // string of its own; if it does neither, the cell stays blank.
  GridCellDisplay d{buffer, kCellTextCapacity, buffer, 0, 0, 0, nullptr};
  if (g->table && g->table->cellDisplay) g->table->cellDisplay(g->owner, row, column, &d);
  // An image takes the place of text. It is drawn at its own size, centred vertically, and is not
  // deleted here, so it remains the owner's.
  if (d.image) {
    BITMAP bm{};
    GetObjectW(d.image, sizeof(bm), &bm);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, d.image);
    const int x = cell.left + kCellPadding, y = cell.top + (cell.bottom - cell.top - bm.bmHeight) / 2;
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
    // A bitmap can be selected into only one device context at a time, so it is released before
    // the next cell may use the same image.
    SelectObject(memory, old);
    DeleteDC(memory);
    return;
  }
  if (!d.text) return;
  // A length of 0 means the text is zero-terminated and gets measured here.
  const int length = d.length > 0 ? d.length : static_cast<int>(wcslen(d.text));
  SetTextColor(dc, (d.flags & kGridCellColour) ? d.colour : Skin_GetColor(QZSKINCOLOR_WINDOWTEXT));
  RECT text{cell.left + kCellPadding, cell.top, cell.right - kCellPadding, cell.bottom};
  DrawTextW(dc, d.text, length, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// Draws the whole client area into a memory bitmap and copies it over in one step. Together with
// WM_ERASEBKGND answering 1 this avoids flicker.
void Paint(Grid* g) {
  PAINTSTRUCT ps;
  HDC target = BeginPaint(g->window, &ps);
  RECT client{};
  GetClientRect(g->window, &client);
  HDC dc = CreateCompatibleDC(target);
  // At least one pixel each way, as an empty client area would otherwise ask for a bitmap without
  // size.
  HBITMAP bitmap = CreateCompatibleBitmap(target, std::max(1L, client.right), std::max(1L, client.bottom));
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  FillRect(dc, &client, Skin_GetBrush(QZSKINCOLOR_WINDOW));
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(g->window, WM_GETFONT, 0, 0))
                                         ? reinterpret_cast<HFONT>(SendMessageW(g->window, WM_GETFONT, 0, 0))
                                         : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  SetBkMode(dc, TRANSPARENT);
  const int rows = RowCount(g);
  HPEN line = CreatePen(PS_SOLID, 1, kGridLineColour);
  HGDIOBJ oldPen = SelectObject(dc, line);
  // Runs on to the window's bottom edge, so a partly visible last row is painted although
  // VisibleRows does not count it.
  for (int row = g->topRow, y = kGridHeaderHeight; row < rows && y < client.bottom; ++row, y += kGridRowHeight) {
    RECT head{0, y, kGridRowHeaderWidth, y + kGridRowHeight};
    FillRect(dc, &head, Skin_GetBrush(QZSKINCOLOR_FACE));
    for (int c = 0; c < ColumnCount(g); ++c) {
      const int left = ColumnLeft(g, c), right = left + g->columns[c].width2;
      if (right <= kGridRowHeaderWidth || left >= client.right) continue;
      // One pixel short on the right and at the bottom, leaving room for the grid lines drawn
      // next.
      RECT cell{std::max(left, kGridRowHeaderWidth), y, right - 1, y + kGridRowHeight - 1};
      PaintCell(g, dc, row, c, cell);
      MoveToEx(dc, right - 1, y, nullptr);
      LineTo(dc, right - 1, y + kGridRowHeight);
    }
    MoveToEx(dc, 0, y + kGridRowHeight - 1, nullptr);
    LineTo(dc, std::min(static_cast<int>(client.right), ColumnLeft(g, ColumnCount(g))), y + kGridRowHeight - 1);
    // Drawn after the row's cells and lines, since the frame lies over both.
    if (row == g->currentRow && g->currentColumn >= 0 && g->currentColumn < ColumnCount(g)) {
      const int left = ColumnLeft(g, g->currentColumn);
      RECT frame{std::max(left, kGridRowHeaderWidth), y, left + g->columns[g->currentColumn].width2, y + kGridRowHeight};
      HBRUSH border = CreateSolidBrush(kCurrentFrameColour);
      FrameRect(dc, &frame, border);
      DeleteObject(border);
    }
  }
  SelectObject(dc, oldPen);
  DeleteObject(line);
  SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_FACETEXT));
  PaintHeader(g, dc, client);
  BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  // The original font and bitmap go back in before the bitmap and the memory context are deleted.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EndPaint(g->window, &ps);
}

// ---- in-place editing ----

LRESULT CALLBACK EditorProc(HWND editor, UINT message, WPARAM wParam, LPARAM lParam) {
  Grid* g = GridOf(GetParent(editor));
  // Without the grid's state the saved procedure is out of reach as well, so the default one
  // answers.
  if (!g) return DefWindowProcW(editor, message, wParam, lParam);
  switch (message) {
    case WM_GETDLGCODE:
      // Keeps a dialog's keyboard handling from taking Enter, Tab and Escape before the editor
      // sees them.
      return DLGC_WANTALLKEYS | CallWindowProcW(g->editorProc, editor, message, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_TAB) {
        // EndEdit destroys this editor, so the message must not reach the old procedure
        // afterwards. Focus then returns to the grid for further key moves.
        HWND grid = g->window;
        EditDetailsGrid_EndEdit(grid, false);
        SetFocus(grid);
        return 0;
      }
      if (wParam == VK_ESCAPE) {
        HWND grid = g->window;
        EditDetailsGrid_EndEdit(grid, true);
        SetFocus(grid);
        return 0;
      }
      break;
    case WM_CHAR:
      // The key press has already been dealt with; a single-line edit control would beep at these
      // characters.
      if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_TAB) return 0;
      break;
    case WM_KILLFOCUS:
      if (!g->ending) {
        // The edit control handles its focus loss first, because EndEdit destroys it. Leaving the
        // editor by clicking elsewhere thus applies the text, as Enter does.
        CallWindowProcW(g->editorProc, editor, message, wParam, lParam);
        EditDetailsGrid_EndEdit(g->window, false);
        return 0;
      }
      break;
  }
  return CallWindowProcW(g->editorProc, editor, message, wParam, lParam);
}

// Opens the editor over the current cell. A null initial text loads the cell's text, fully
// selected; otherwise the given text replaces it with the caret at its end, so the next typed
// character is appended. True also when an editor is already open.
bool BeginEdit(Grid* g, const wchar_t* initial) {
  if (g->editor) return true;
  const int row = g->currentRow, column = g->currentColumn;
  if (row < 0 || row >= RowCount(g) || column < 0 || column >= ColumnCount(g)) return false;
  if (!(g->columns[column].flags & kEditDetailsColumnInPlace)) return false;
  // Compares against the full mask, so a column counts as a check column only when every bit of
  // kEditDetailsColumnCheck is set.
  if ((g->columns[column].flags & kEditDetailsColumnCheck) == kEditDetailsColumnCheck) return false;
  if (g->table && g->table->canEdit && !g->table->canEdit(g->owner, row, column)) return false;
  // Scrolling comes before the rectangle is taken, as the editor is placed once at that spot.
  EnsureVisible(g, row, column);
  RECT cell{};
  if (!EditDetailsGrid_GetCellRect(g->window, row, column, &cell)) return false;
  wchar_t buffer[kCellTextCapacity] = {};
  GridCellDisplay d{buffer, kCellTextCapacity, buffer, 0, 0, 0, nullptr};
  if (!initial && g->table && g->table->cellDisplay) g->table->cellDisplay(g->owner, row, column, &d);
  // Read here up to the terminating zero; the length the owner may have set is used only when
  // painting.
  const wchar_t* text = initial ? initial : (d.text ? d.text : L"");
  g->editor = CreateWindowExW(0, L"EDIT", text, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, cell.left,
                              cell.top, cell.right - cell.left, cell.bottom - cell.top, g->window,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditorId)), nullptr, nullptr);
  if (!g->editor) return false;
  SendMessageW(g->editor, WM_SETFONT, SendMessageW(g->window, WM_GETFONT, 0, 0), 0);
  g->editorProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(g->editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditorProc)));
  // Recorded before the focus moves, since a focus loss from then on ends the edit and needs the
  // cell.
  g->editRow = row;
  g->editColumn = column;
  SetFocus(g->editor);
  const int length = GetWindowTextLengthW(g->editor);
  if (initial) SendMessageW(g->editor, EM_SETSEL, length, length);
  else SendMessageW(g->editor, EM_SETSEL, 0, -1);
  Notify(g, kGridNotifyEditStart, row, column, POINT{cell.left, cell.top});
  return true;
}

// Any of the three redraw bits repaints the whole grid. The scroll position is clamped again
// because the owner's change may have altered the number of rows. An answer of 0 leaves the screen
// alone.
void RedrawAnswer(Grid* g, int answer) {
  if (answer & (kGridRedrawAll | kGridRedrawRow | kGridRedrawCell)) {
    ClampScroll(g);
    UpdateScrollBars(g);
    Invalidate(g);
  }
}

// ---- clipboard ----

void CopyToClipboard(Grid* g, UINT operation) {
  if (!g->table || !g->table->queryClipboard || !g->table->clipboardOp) return;
  UINT formats[4] = {};
  const int n = g->table->queryClipboard(g->owner, operation, formats, 4);
  if (n <= 0 || !OpenClipboard(g->window)) return;
  EmptyClipboard();
  for (int i = 0; i < n; ++i) {
    int result = 0;
    HANDLE data = g->table->clipboardOp(g->owner, formats[i], nullptr, kGridClipCopy, &result);
    // On success the system owns the handle, so it is freed only when SetClipboardData refuses it.
    // The owner must therefore return memory from GlobalAlloc.
    if (data && !SetClipboardData(formats[i], data)) GlobalFree(data);
  }
  CloseClipboard();
}

void Clear(Grid* g) {
  if (!g->table || !g->table->queryClipboard || !g->table->clipboardOp) return;
  // Here the owner is queried with no format array and room for 0 entries, so it must not write
  // any; a result of 0 or less means nothing may be cleared.
  if (g->table->queryClipboard(g->owner, kGridClipClear, nullptr, 0) <= 0) return;
  int result = 0;
  g->table->clipboardOp(g->owner, 0, nullptr, kGridClipClear, &result);
  RedrawAnswer(g, kGridRedrawAll);
}

void Cut(Grid* g) {
  if (!g->table || !g->table->queryClipboard) return;
  UINT formats[4] = {};
  if (g->table->queryClipboard(g->owner, kGridClipCut, formats, 4) <= 0) return;
  // The data is gathered before the owner receives kGridClipCut, so the copy shows the cells as
  // they were before that call.
  CopyToClipboard(g, kGridClipCut);
  int result = 0;
  if (g->table->clipboardOp) g->table->clipboardOp(g->owner, 0, nullptr, kGridClipCut, &result);
  RedrawAnswer(g, kGridRedrawAll);
}

// Uses the first format in the owner's order that the clipboard holds and that yields data; later
// ones are not tried.
void Paste(Grid* g) {
  if (!g->table || !g->table->queryClipboard || !g->table->clipboardOp) return;
  UINT formats[4] = {};
  const int n = g->table->queryClipboard(g->owner, kGridClipPaste, formats, 4);
  if (n <= 0 || !OpenClipboard(g->window)) return;
  for (int i = 0; i < n; ++i) {
    if (!IsClipboardFormatAvailable(formats[i])) continue;
    HANDLE data = GetClipboardData(formats[i]);
    if (!data) continue;
    int result = 0;
    // The owner may show an error box: the clipboard is closed first.
    const SIZE_T size = GlobalSize(data);
    // The handle from GetClipboardData belongs to the clipboard and may not be used once it is
    // closed, hence the private copy. The size is that of the memory block, which can exceed the
    // size first requested.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (copy) {
      void* to = GlobalLock(copy);
      const void* from = GlobalLock(data);
      if (to && from) memcpy(to, from, size);
      GlobalUnlock(data);
      GlobalUnlock(copy);
    }
    CloseClipboard();
    if (copy) {
      g->table->clipboardOp(g->owner, formats[i], copy, kGridClipPaste, &result);
      // The grid frees the copy itself, so the owner must neither free nor keep it.
      GlobalFree(copy);
    }
    RedrawAnswer(g, result ? result : kGridRedrawAll);
    return;
  }
  CloseClipboard();
}

// Hands undo or redo to the owner without a query beforehand and without repainting afterwards.
void ClipboardCommand(Grid* g, UINT operation) {
  if (!g->table || !g->table->clipboardOp) return;
  int result = 0;
  g->table->clipboardOp(g->owner, 0, nullptr, operation, &result);
}

// ---- input ----

void MoveCurrent(Grid* g, int row, int column, bool extend) {
  const int rows = RowCount(g), columns = ColumnCount(g);
  if (rows == 0 || columns == 0) return;
  row = std::clamp(row, 0, rows - 1);
  column = std::clamp(column, 0, columns - 1);
  if (extend && g->selection.anchorRow != kGridWhole && g->selection.anchorColumn != kGridWhole) {
    SelectCells(g, g->selection.anchorRow, g->selection.anchorColumn, row, column);
  } else {
    SelectCells(g, row, column, row, column);
  }
  EnsureVisible(g, row, column);
}

void OnKeyDown(Grid* g, WPARAM key, LPARAM data) {
  // The owner sees each key first and can claim it by answering nonzero, before the clipboard and
  // movement keys below.
  if (g->table && g->table->onKey && g->table->onKey(g->owner, WM_KEYDOWN, key, data)) return;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  // Ctrl keys not listed here fall through to the movement keys, which is how Ctrl+Home and
  // Ctrl+End reach the first and last row.
  if (ctrl) {
    switch (key) {
      case 'C': case VK_INSERT: CopyToClipboard(g, kGridClipCopy); return;
      case 'X': Cut(g); return;
      case 'V': Paste(g); return;
      case 'Z': ClipboardCommand(g, kGridClipUndo); return;
      case 'Y': ClipboardCommand(g, kGridClipRedo); return;
      case 'A': SelectAll(g); Invalidate(g); return;
    }
  }
  // Must be tested before the switch below, where Delete clears regardless of Shift.
  if (shift && key == VK_INSERT) return Paste(g);
  if (shift && key == VK_DELETE) return Cut(g);
  const int page = VisibleRows(g);
  switch (key) {
    case VK_UP: MoveCurrent(g, g->currentRow - 1, g->currentColumn, shift); return;
    case VK_DOWN: MoveCurrent(g, g->currentRow + 1, g->currentColumn, shift); return;
    case VK_LEFT: MoveCurrent(g, g->currentRow, g->currentColumn - 1, shift); return;
    case VK_RIGHT: case VK_TAB: MoveCurrent(g, g->currentRow, g->currentColumn + 1, shift && key != VK_TAB); return;
    case VK_PRIOR: MoveCurrent(g, g->currentRow - page, g->currentColumn, shift); return;
    case VK_NEXT: MoveCurrent(g, g->currentRow + page, g->currentColumn, shift); return;
    case VK_HOME: MoveCurrent(g, ctrl ? 0 : g->currentRow, 0, shift); return;
    case VK_END: MoveCurrent(g, ctrl ? RowCount(g) - 1 : g->currentRow, ColumnCount(g) - 1, shift); return;
    case VK_F2: case VK_RETURN: BeginEdit(g, nullptr); return;
    case VK_DELETE: Clear(g); return;
  }
}

void OnChar(Grid* g, WPARAM ch) {
  // Drops control characters, such as those Enter and Tab produce after their key press, the 0x7F
  // of Ctrl+Backspace, and anything typed with Ctrl held.
  if (ch < L' ' || ch == 0x7F || GetKeyState(VK_CONTROL) < 0) return;
  // Typing over a cell starts its editor with the character.
  if (g->selection.anchorColumn == kGridWhole) return;
  const wchar_t text[2] = {static_cast<wchar_t>(ch), 0};
  BeginEdit(g, text);
}

void OnButtonDown(Grid* g, UINT message, int x, int y, WPARAM keys) {
  // An open edit is applied before rows are looked up, because applying it can change their
  // number.
  if (g->editor) EditDetailsGrid_EndEdit(g->window, false);
  SetFocus(g->window);
  const int row = RowAtY(g, y), column = ColumnAtX(g, x);
  const POINT point{x, y};
  const int rows = RowCount(g);
  const bool shift = (keys & MK_SHIFT) != 0;
  if (message == WM_RBUTTONDOWN) {
    // A right click inside the selection keeps it, so a menu can act on all selected cells;
    // outside it the clicked cell is selected first. The notification is sent in both cases, also
    // for points outside the cells.
    if (row >= 0 && column >= 0 && column < ColumnCount(g) && row < rows && !InSelection(g, row, column)) {
      SelectCells(g, row, column, row, column);
      Invalidate(g);
    }
    Notify(g, kGridNotifyRightClick, row, column, point);
    return;
  }
  if (row < 0) {
    if (column < 0) {
      SelectAll(g);
      Invalidate(g);
      return;
    }
    // Near a column's right edge the border resizes it; elsewhere the press
    // becomes a click or a column drag when the button goes up.
    for (int c = 0; c < ColumnCount(g) && message == WM_LBUTTONDOWN; ++c) {
      const int right = ColumnLeft(g, c) + g->columns[c].width2;
      if (std::abs(x - right) <= kBorderGrip) {
        g->headerColumn = c;
        g->resizing = true;
        SetCapture(g->window);
        return;
      }
    }
    if (column < ColumnCount(g) && message == WM_LBUTTONDOWN) {
      g->headerColumn = column;
      // Only the press is noted here; OnHeaderMove may turn it into a drag, and OnHeaderRelease
      // decides what is reported.
      g->resizing = g->dragging = false;
      g->headerPress = point;
      SetCapture(g->window);
    }
    return;
  }
  if (row >= rows) return;
  if (column < 0) {
    // Shift extends from the earlier anchor only if whole rows were already selected; otherwise
    // the clicked row becomes the anchor.
    const int anchor = shift && g->selection.anchorColumn == kGridWhole && g->selection.anchorRow != kGridWhole
                           ? g->selection.anchorRow
                           : row;
    SelectWholeRows(g, anchor, row);
    Invalidate(g);
    return;
  }
  if (column >= ColumnCount(g)) return;
  const GridSelection& s = g->selection;
  // Worked out before the selection changes, since s refers to the live selection. It tells the
  // receiver that this cell alone was already selected and current when pressed.
  const bool wasCurrent = s.rowCount == 1 && s.columnCount == 1 && s.anchorColumn != kGridWhole &&
                          s.anchorRow != kGridWhole && g->currentRow == row && g->currentColumn == column;
  if (shift && s.anchorRow != kGridWhole && s.anchorColumn != kGridWhole) SelectCells(g, s.anchorRow, s.anchorColumn, row, column);
  else SelectCells(g, row, column, row, column);
  EnsureVisible(g, row, column);
  // A Shift click only extends the selection and is not reported as a click.
  if (shift) return;
  Notify(g, message == WM_LBUTTONDBLCLK ? kGridNotifyDoubleClick : kGridNotifyClick, row, column, point, wasCurrent);
}

void OnHeaderMove(Grid* g, int x, int y) {
  if (g->headerColumn < 0) return;
  if (g->resizing) {
    const int left = ColumnLeft(g, g->headerColumn);
    // The shown width follows the mouse within 8 and 65535, the upper end being what the 16-bit
    // field can hold. With the left edge at 100 and the mouse at 103 the width becomes 8, not 3.
    g->columns[g->headerColumn].width2 = static_cast<uint16_t>(std::clamp(x - left, kMinimumWidth, 0xFFFF));
    UpdateScrollBars(g);
    Invalidate(g);
    return;
  }
  // Once set, the flag stays for the rest of the press, so returning to the starting point still
  // counts as a drag.
  if (std::abs(x - g->headerPress.x) >= kDragStart || std::abs(y - g->headerPress.y) >= kDragStart) g->dragging = true;
}

void OnHeaderRelease(Grid* g, int x, int y) {
  // The press state is copied and reset first: ReleaseCapture sends WM_CAPTURECHANGED, which sets
  // headerColumn to -1, and the receiver of the notification should find no press pending.
  const int column = g->headerColumn;
  const bool resizing = g->resizing, dragging = g->dragging;
  g->headerColumn = -1;
  g->resizing = g->dragging = false;
  if (GetCapture() == g->window) ReleaseCapture();
  if (column < 0 || column >= ColumnCount(g)) return;
  const POINT point{x, y};
  if (resizing) return Notify(g, kGridNotifyColumnResized, -1, column, point);
  if (!dragging) return Notify(g, kGridNotifyHeaderClick, -1, column, point);
  // Dropped well above or below the header: row -1 reports that the column was dragged out. A drop
  // along the header passes the target position in the row field instead.
  if (y < -kDragOutDistance || y > kGridHeaderHeight + kDragOutDistance) {
    return Notify(g, kGridNotifyColumnDragged, -1, column, point);
  }
  // Left of the first column counts as position 0 and past the last as the final position. The
  // grid does not reorder columns itself; it only reports the drop.
  const int target = std::clamp(ColumnAtX(g, x), 0, ColumnCount(g) - 1);
  if (target != column) Notify(g, kGridNotifyColumnDragged, target, column, point);
}

// Serves both bars, as the horizontal scroll codes have the same values as the vertical ones. A
// line is one row vertically and 20 pixels horizontally.
void OnScroll(Grid* g, int bar, WPARAM wParam) {
  SCROLLINFO si{sizeof(si), SIF_ALL};
  GetScrollInfo(g->window, bar, &si);
  int pos = si.nPos;
  const int line = bar == SB_VERT ? 1 : 20;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= static_cast<int>(si.nPage); break;
    case SB_PAGEDOWN: pos += static_cast<int>(si.nPage); break;
    // nTrackPos carries the full 32-bit position, whereas the message itself holds only 16 bits.
    case SB_THUMBTRACK: case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = si.nMax; break;
  }
  // The new position may be out of range here, for example nMax after SB_BOTTOM; ClampScroll
  // brings it back.
  if (bar == SB_VERT) g->topRow = pos;
  else g->scrollX = pos;
  ClampScroll(g);
  UpdateScrollBars(g);
  Invalidate(g);
}

LRESULT CALLBACK GridProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Grid* g = GridOf(window);
  switch (message) {
    case WM_NCCREATE: {
      g = new (std::nothrow) Grid{};
      // Answering FALSE makes the window creation fail, so a created grid has its state.
      if (!g) return FALSE;
      g->window = window;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(g));
      // Goes on to DefWindowProcW at the end, which must also process WM_NCCREATE.
      break;
    }
    case WM_NCDESTROY:
      // Cleared before the delete, so that GridOf gives null rather than a dangling pointer.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      delete g;
      return DefWindowProcW(window, message, wParam, lParam);
  }
  // Some messages arrive before WM_NCCREATE, when there is no state yet.
  if (!g) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS;
    // Claims the background as erased, since Paint fills the whole client area.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(g); return 0;
    case WM_SIZE: ClampScroll(g); UpdateScrollBars(g); Invalidate(g); return 0;
    // The font is kept as a window property and is not owned: WM_DESTROY removes the property
    // without deleting the font.
    case WM_SETFONT: SetPropW(window, L"TavroGridFont", reinterpret_cast<HANDLE>(wParam)); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(GetPropW(window, L"TavroGridFont"));
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN:
      OnButtonDown(g, message, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), wParam);
      return 0;
    case WM_RBUTTONDBLCLK:
      // A right click soon after another on the same cell (the menu the
      // first one opened already closed) opens the menu again.
      OnButtonDown(g, WM_RBUTTONDOWN, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), wParam);
      return 0;
    case WM_MOUSEMOVE:
      if (g->headerColumn >= 0) OnHeaderMove(g, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      if (g->headerColumn >= 0) OnHeaderRelease(g, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window drops a pending header press without any
      // notification.
      if (reinterpret_cast<HWND>(lParam) != window) g->headerColumn = -1;
      return 0;
    case WM_KEYDOWN: OnKeyDown(g, wParam, lParam); return 0;
    case WM_CHAR: OnChar(g, wParam); return 0;
    case WM_KILLFOCUS:
      // Focus moving into the grid's own editor is not reported as leaving the grid. BeginEdit
      // stores the editor before focusing it, which this test relies on.
      if (reinterpret_cast<HWND>(wParam) != g->editor) Notify(g, kGridNotifyFocusLost, -1, -1, POINT{});
      return 0;
    case WM_VSCROLL: OnScroll(g, SB_VERT, wParam); return 0;
    case WM_HSCROLL: OnScroll(g, SB_HORZ, wParam); return 0;
    case WM_MOUSEWHEEL:
      // Three rows per wheel notch: a delta of 120 scrolls up 3 rows, -240 down 6.
      g->topRow -= GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
      ClampScroll(g);
      UpdateScrollBars(g);
      Invalidate(g);
      return 0;
    case WM_COPY: CopyToClipboard(g, kGridClipCopy); return 0;
    case WM_CUT: Cut(g); return 0;
    case WM_PASTE: Paste(g); return 0;
    case WM_CLEAR: Clear(g); return 0;
    case WM_DESTROY:
      RemovePropW(window, L"TavroGridFont");
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool EditDetailsGrid_RegisterClass(HINSTANCE instance) {
  WNDCLASSEXW wc{sizeof(wc)};
  // Registering again is harmless: an existing class counts as success.
  if (GetClassInfoExW(instance, kEditDetailsGridClass, &wc)) return true;
  wc = WNDCLASSEXW{sizeof(wc)};
  // Without this style Windows would send no double-click messages, on which
  // kGridNotifyDoubleClick and the repeated right click depend.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = GridProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kEditDetailsGridClass;
  return RegisterClassExW(&wc) != 0;
}

void EditDetailsGrid_UnregisterClass(HINSTANCE instance) { UnregisterClassW(kEditDetailsGridClass, instance); }

// Registers the class on first use. The window starts with no size, so the caller has to place it.
// WS_CLIPCHILDREN keeps Paint from drawing over the editor.
HWND EditDetailsGrid_Create(HWND parent, int id, DWORD exStyle) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!EditDetailsGrid_RegisterClass(instance)) return nullptr;
  HWND grid = CreateWindowExW(exStyle, kEditDetailsGridClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL |
                                                                         WS_HSCROLL | WS_CLIPCHILDREN,
                              0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  if (grid) SendMessageW(grid, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  return grid;
}

// Stores the pointers only, so table and owner must outlive their use by the grid.
void EditDetailsGrid_SetOwner(HWND grid, const GridOwnerTable* table, void* owner) {
  if (Grid* g = GridOf(grid)) {
    g->table = table;
    g->owner = owner;
    EditDetailsGrid_RowsChanged(grid);
  }
}

void* EditDetailsGrid_GetOwner(HWND grid) {
  Grid* g = GridOf(grid);
  return g ? g->owner : nullptr;
}

void EditDetailsGrid_SetNotifyWindow(HWND grid, HWND notify) {
  if (Grid* g = GridOf(grid)) g->notify = notify;
}

// Locks nest: each lock needs its own unlock, and the grid repaints when the last one is released.
// Surplus unlocks leave the count at 0.
void EditDetailsGrid_LockRedraw(HWND grid, bool lock) {
  Grid* g = GridOf(grid);
  if (!g) return;
  g->redrawLocks = std::max(0, g->redrawLocks + (lock ? 1 : -1));
  if (!lock && g->redrawLocks == 0) InvalidateRect(grid, nullptr, FALSE);
}

// Replaces all columns and copies the header names, so the arrays need not live on. Each name
// starts textPos characters into headerBlock and ends at its zero. The selection shrinks to the
// current cell and horizontal scrolling starts over.
void EditDetailsGrid_SetColumns(HWND grid, const EditDetailsColumn* columns, int count, const wchar_t* headerBlock) {
  Grid* g = GridOf(grid);
  if (!g) return;
  // The edit is cancelled, not applied, because its column number refers to the old arrangement.
  if (g->editor) EditDetailsGrid_EndEdit(grid, true);
  g->columns.assign(columns, columns + std::max(0, count));
  g->headers.clear();
  for (EditDetailsColumn& c : g->columns) {
    // The shown width starts from the given one; resizing changes only width2, so it is lost here
    // unless the caller passes it back in width.
    c.width2 = c.width;
    g->headers.emplace_back(headerBlock ? headerBlock + c.textPos : L"");
  }
  g->currentColumn = std::clamp(g->currentColumn, 0, std::max(0, count - 1));
  g->selection = GridSelection{g->currentRow, g->currentColumn, g->currentRow, g->currentColumn, 1, 1};
  g->scrollX = 0;
  ClampScroll(g);
  UpdateScrollBars(g);
  Invalidate(g);
}

int EditDetailsGrid_ShownWidth(HWND grid, int position) {
  Grid* g = GridOf(grid);
  return g && position >= 0 && position < ColumnCount(g) ? g->columns[position].width2 : 0;
}

int EditDetailsGrid_ColumnCount(HWND grid) {
  Grid* g = GridOf(grid);
  return g ? ColumnCount(g) : 0;
}

void EditDetailsGrid_SetSortIndicator(HWND grid, bool ascending, int position) {
  if (Grid* g = GridOf(grid)) {
    g->sortAscending = ascending;
    g->sortPosition = position;
    Invalidate(g);
  }
}

void EditDetailsGrid_GetSortIndicator(HWND grid, bool* ascending, int* position) {
  Grid* g = GridOf(grid);
  if (ascending) *ascending = g ? g->sortAscending : true;
  if (position) *position = g ? g->sortPosition : kGridWhole;
}

// To be called after the owner's row count changed. Cancels an edit whose row is gone and fits the
// current row, selection and scroll position to the new count.
void EditDetailsGrid_RowsChanged(HWND grid) {
  Grid* g = GridOf(grid);
  if (!g) return;
  const int rows = RowCount(g);
  if (g->editor && g->editRow >= rows) EditDetailsGrid_EndEdit(grid, true);
  g->currentRow = std::clamp(g->currentRow, 0, std::max(0, rows - 1));
  GridSelection& s = g->selection;
  if (GridSelection_WholeGrid(s)) {
    // A whole-grid selection follows the new count, growing as well as shrinking.
    s.rowCount = rows;
  } else if (s.firstRow >= rows) {
    SelectCells(g, g->currentRow, g->currentColumn, g->currentRow, g->currentColumn);
  } else {
    // Cuts off the rows that no longer exist: 5 rows from row 8 become 2 when 10 rows remain.
    s.rowCount = std::min(s.rowCount, rows - s.firstRow);
  }
  ClampScroll(g);
  UpdateScrollBars(g);
  Invalidate(g);
}

// The row and column are ignored; the whole grid is repainted.
void EditDetailsGrid_Redraw(HWND grid, int, int) {
  if (Grid* g = GridOf(grid)) Invalidate(g);
}

GridSelection EditDetailsGrid_GetSelection(HWND grid) {
  Grid* g = GridOf(grid);
  return g ? g->selection : GridSelection{};
}

// Takes the selection as given, without checking it against the grid or scrolling to it. The
// current cell moves to the anchor, except in a direction where the anchor is kGridWhole.
void EditDetailsGrid_SetSelection(HWND grid, const GridSelection& selection) {
  Grid* g = GridOf(grid);
  if (!g) return;
  g->selection = selection;
  if (selection.anchorRow != kGridWhole) g->currentRow = selection.anchorRow;
  if (selection.anchorColumn != kGridWhole) g->currentColumn = selection.anchorColumn;
  Invalidate(g);
}

// Selects just this cell and scrolls to it, limiting the position to the grid; nothing happens
// while there are no rows or columns.
void EditDetailsGrid_SetCurrentCell(HWND grid, int row, int column) {
  Grid* g = GridOf(grid);
  if (!g) return;
  MoveCurrent(g, row, column, false);
}

void EditDetailsGrid_GetCurrentCell(HWND grid, int* row, int* column) {
  Grid* g = GridOf(grid);
  if (row) *row = g ? g->currentRow : -1;
  if (column) *column = g ? g->currentColumn : -1;
}

bool EditDetailsGrid_BeginEdit(HWND grid) {
  Grid* g = GridOf(grid);
  return g && BeginEdit(g, nullptr);
}

// Closes the editor and, unless cancelled, applies its text. Does nothing without an open editor
// or when called again while closing.
void EditDetailsGrid_EndEdit(HWND grid, bool cancel) {
  Grid* g = GridOf(grid);
  if (!g || !g->editor || g->ending) return;
  g->ending = true;
  HWND editor = g->editor;
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(editor)) + 1, L'\0');
  GetWindowTextW(editor, text.data(), static_cast<int>(text.size()));
  // The buffer had room for the terminating zero; this trims the string to the actual text.
  text.resize(wcslen(text.c_str()));
  const int row = g->editRow, column = g->editColumn;
  // The state is cleared before the window is destroyed, and the text is applied only afterwards,
  // so the owner's handler runs with no editor open and may start another edit.
  g->editor = nullptr;
  g->editRow = g->editColumn = -1;
  DestroyWindow(editor);
  g->ending = false;
  if (!cancel) EditDetailsGrid_SetCellText(grid, row, column, text.c_str());
  // Sent for cancelled edits too, and after the text was applied.
  Notify(g, kGridNotifyEditEnd, row, column, POINT{});
  Invalidate(g);
}

HWND EditDetailsGrid_Editor(HWND grid) {
  Grid* g = GridOf(grid);
  return g ? g->editor : nullptr;
}

// Gives the cell's client rectangle without its grid lines, the area PaintCell fills. The row is
// not checked against the row count or the visible range, so the result can lie outside the
// window.
bool EditDetailsGrid_GetCellRect(HWND grid, int row, int column, RECT* rect) {
  Grid* g = GridOf(grid);
  if (!g || row < 0 || column < 0 || column >= ColumnCount(g)) return false;
  const int left = ColumnLeft(g, column);
  const int top = kGridHeaderHeight + (row - g->topRow) * kGridRowHeight;
  *rect = RECT{std::max(left, kGridRowHeaderWidth), top, left + g->columns[column].width2 - 1, top + kGridRowHeight - 1};
  return true;
}

// Passes the text to the owner, a null one as empty, and repaints if its answer asks for it. The
// answer is returned unchanged; 0 also stands for a grid without an owner handler.
int EditDetailsGrid_SetCellText(HWND grid, int row, int column, const wchar_t* text) {
  Grid* g = GridOf(grid);
  if (!g || !g->table || !g->table->setCellText) return 0;
  const int answer = g->table->setCellText(g->owner, row, column, text ? text : L"");
  RedrawAnswer(g, answer);
  return answer;
}
