// The spreadsheet grid of the Edit Details window: a header row of columns
// over rows of cells that an owner table supplies. The grid keeps the
// selection (a rectangle of cells, whole rows, whole columns or everything),
// scrolls, edits one cell in place in an edit control, and turns the
// clipboard messages (WM_COPY, WM_CUT, WM_PASTE, WM_CLEAR) into calls of the
// owner's clipboard entries. It tells its notify window what the user did
// through WM_NOTIFY with the codes below.
//
// This is our own small grid in place of the kernel's spreadsheet window
// class; it offers the operations and notifications the window relies on
// and nothing more. Header borders drag to resize a column, and a header
// dragged along the header or out of it asks the owner to move or remove it.
#pragma once

#include <windows.h>

#include <cstdint>

// One column as the window hands it over (16 bytes).
struct EditDetailsColumn {
  uint16_t width;     // pixels
  uint16_t width2;    // kept by the grid: the width shown
  uint16_t flags;     // kEditDetailsColumn* below
  uint16_t textPos;   // position of the header text in the header block, in characters
  uint16_t kind;      // column kind of the catalogue
  uint8_t spare[6];
};
static_assert(sizeof(EditDetailsColumn) == 16, "a column record is 16 bytes");

// Column flags.
constexpr uint16_t kEditDetailsColumnInPlace = 0x4000;      // editable in place
constexpr uint16_t kEditDetailsColumnText = 0x4001;         // editable in place, text
constexpr uint16_t kEditDetailsColumnCheck = 0x7003;        // check boxes
constexpr uint16_t kEditDetailsColumnOtherEdit = 0x8000;    // edited by other means

// An anchor of this value names whole rows (anchor column) or whole columns (anchor row).
constexpr int kGridWhole = 0xFFFF;

struct GridSelection {
  int anchorRow;
  int anchorColumn;
  int firstRow;
  int firstColumn;
  int rowCount;
  int columnCount;
};
inline bool GridSelection_WholeRows(const GridSelection& s) { return s.anchorColumn == kGridWhole; }
inline bool GridSelection_WholeGrid(const GridSelection& s) {
  return s.anchorColumn == kGridWhole && s.anchorRow == kGridWhole;
}

// What the owner gives the grid to draw one cell.
struct GridCellDisplay {
  wchar_t* buffer;     // room the grid offers
  int size;
  const wchar_t* text; // the text to draw (often buffer)
  int length;
  uint32_t flags;      // kGridCellColour: draw in `colour`
  COLORREF colour;
  HBITMAP image;       // check-box image, or null
};
constexpr uint32_t kGridCellColour = 0x2;

// Clipboard operations of the owner table.
enum : UINT {
  kGridClipCut = 768,
  kGridClipCopy = 769,
  kGridClipPaste = 770,
  kGridClipClear = 771,
  kGridClipUndo = 772,
  kGridClipRedo = 2025,
};

// Answers of the owner's set-text and clipboard entries: what to redraw.
enum : int {
  kGridRedrawNothing = 0,
  kGridRedrawCell = 1,
  kGridRedrawRow = 2,
  kGridRedrawAll = 4,
  kGridRedrawRowAndAll = 6,
  kGridHandled = 8,
};

struct GridOwnerTable {
  int (*rowCount)(void* owner);
  void (*cellDisplay)(void* owner, int row, int column, GridCellDisplay* cell);
  int (*canEdit)(void* owner, int row, int column);
  int (*setCellText)(void* owner, int row, int column, const wchar_t* text);
  void* (*rowRecord)(void* owner, int row);
  // Fills up to `room` formats for the operation and answers how many.
  int (*queryClipboard)(void* owner, UINT operation, UINT* formats, int room);
  // Copy and cut: a global memory handle of the format (null: nothing);
  // paste: applies `data`; clear, undo, redo. Answers through `result`.
  HANDLE (*clipboardOp)(void* owner, UINT format, HANDLE data, UINT operation, int* result);
  // Key hook before the grid's own keys: TRUE when the owner took the key.
  BOOL (*onKey)(void* owner, UINT message, WPARAM key, LPARAM data);
};

// Notification codes (NMHDR::code of WM_NOTIFY to the notify window).
enum : UINT {
  kGridNotifyFocusLost = 1,
  kGridNotifyRightClick = 3,
  kGridNotifyClick = 4,
  kGridNotifyEditStart = 6,
  kGridNotifyEditEnd = 7,
  kGridNotifyDoubleClick = 20,
  kGridNotifyHeaderClick = 17,
  kGridNotifyColumnDragged = 14,  // column: the dragged one; row: the target position, -1 dragged out
  kGridNotifyColumnResized = 18,  // column: the one whose shown width changed
};

struct GridNotify {
  NMHDR header;
  int row;          // -1 in the header
  int column;       // column position, -1 left of the columns
  POINT point;      // client point of the grid
  BOOL wasCurrent;  // a click on the cell that already was the single current one
};

extern const wchar_t kEditDetailsGridClass[];  // "Tavro.Class.DetailsGrid"
constexpr int kGridHeaderHeight = 20;
constexpr int kGridRowHeight = 18;
constexpr int kGridRowHeaderWidth = 24;

bool EditDetailsGrid_RegisterClass(HINSTANCE instance);
void EditDetailsGrid_UnregisterClass(HINSTANCE instance);
HWND EditDetailsGrid_Create(HWND parent, int id, DWORD exStyle);

// Operations (the window calls these; each acts on the grid window given).
void EditDetailsGrid_SetOwner(HWND grid, const GridOwnerTable* table, void* owner);
void* EditDetailsGrid_GetOwner(HWND grid);
void EditDetailsGrid_SetNotifyWindow(HWND grid, HWND notify);
void EditDetailsGrid_LockRedraw(HWND grid, bool lock);
// Copies the columns; headers are texts of `headerBlock` at each textPos.
void EditDetailsGrid_SetColumns(HWND grid, const EditDetailsColumn* columns, int count, const wchar_t* headerBlock);
int EditDetailsGrid_ColumnCount(HWND grid);
// The width a column shows (its record's second width word).
int EditDetailsGrid_ShownWidth(HWND grid, int position);
// The sort indicator: a column position, or kGridWhole for none.
void EditDetailsGrid_SetSortIndicator(HWND grid, bool ascending, int position);
void EditDetailsGrid_GetSortIndicator(HWND grid, bool* ascending, int* position);
void EditDetailsGrid_RowsChanged(HWND grid);
// A row or -1 for every row; a column position or kGridWhole for every column.
void EditDetailsGrid_Redraw(HWND grid, int row, int column);
GridSelection EditDetailsGrid_GetSelection(HWND grid);
void EditDetailsGrid_SetSelection(HWND grid, const GridSelection& selection);
void EditDetailsGrid_SetCurrentCell(HWND grid, int row, int column);
void EditDetailsGrid_GetCurrentCell(HWND grid, int* row, int* column);
// Opens the editor on the current cell (when the owner agrees); false otherwise.
bool EditDetailsGrid_BeginEdit(HWND grid);
// Ends the editor, applying its text unless cancel is set.
void EditDetailsGrid_EndEdit(HWND grid, bool cancel);
HWND EditDetailsGrid_Editor(HWND grid);
// The client rectangle of a cell; false when it does not exist.
bool EditDetailsGrid_GetCellRect(HWND grid, int row, int column, RECT* rect);
// Applies a text to a cell through the owner and redraws what it answers.
int EditDetailsGrid_SetCellText(HWND grid, int row, int column, const wchar_t* text);
