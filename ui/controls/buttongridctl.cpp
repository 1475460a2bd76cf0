/*
 * Keeps the buttons of a grid control in a fixed array, arranges them in columns and rows, and
 * turns points and arrow keys into a choice. SetButton marks the row height as stale with −1, and
 * GetNextItem measures again when it meets that mark and has a window. Layout derives columns and
 * row height from the measures; GetNextItem makes each button's rectangle from it, and
 * GetPreferredHeight walks those rectangles. Disabled buttons keep their place but are passed over
 * by HitTest and the keys. Grids share one window class through a use count.
 */
#include "ui/controls/buttongridctl.h"

#include <algorithm>

namespace {

constexpr wchar_t kGridWindowClass[] = L"QzButtonGridSelection";

// The window class is registered while any grid holds it.
int g_classUsers = 0;

// The first holder registers the class. A failed registration takes its count back, so the next
// grid tries again instead of assuming that the class exists.
bool HoldGridClass() {
  if (g_classUsers++ > 0) return true;
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kGridWindowClass;
  if (SUCCEEDED(Toolkit_RegisterWindowClass(&wc))) return true;
  --g_classUsers;
  return false;
}

void DropGridClass() {
  if (g_classUsers > 0 && --g_classUsers == 0) Toolkit_UnregisterWindowClass(kGridWindowClass);
}

}  // namespace

CQzString QzButtonGrid_FirstLine(const CQzString& text) {
  // "Open\nCtrl+O" gives "Open"; a text that starts with a line feed gives an empty string.
  const int lineFeed = text.Find(L'\n');
  return lineFeed < 0 ? text : text.Left(lineFeed);
}

CQzButtonGridSelectionCtl::CQzButtonGridSelectionCtl() : CQzHotspotCtl(kMouseOptions) {}

CQzButtonGridSelectionCtl::~CQzButtonGridSelectionCtl() {
  // The window goes before the class is dropped, because Windows does not unregister a class that
  // still has windows.
  if (window_) DestroyWindow(window_);
  if (classHeld_) DropGridClass();
}

HRESULT CQzButtonGridSelectionCtl::CreateWindowAs(HWND parent, int id, DWORD style, DWORD exStyle) {
  // One object makes one window: a second call while window_ is set is refused too.
  if (!parent || window_) return E_INVALIDARG;
  // classHeld_ stays set when window creation fails, so a retry does not count this grid twice.
  if (!classHeld_) {
    if (!HoldGridClass()) return E_OUTOFMEMORY;
    classHeld_ = true;
  }
  return CQzWnd::Create(exStyle, kGridWindowClass, L"", style, 0, 0, 0, 0, parent,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
}

HRESULT CQzButtonGridSelectionCtl::Create(HWND parent, int id, DWORD exStyle) {
  return CreateWindowAs(parent, id, kChildStyle, exStyle);
}

HRESULT CQzButtonGridSelectionCtl::CreateHeader(HWND parent, int id, DWORD exStyle) {
  return CreateWindowAs(parent, id, kHeaderStyle, exStyle | WS_EX_CONTROLPARENT);
}

// Setting index 5 in an empty grid makes the count 6 and leaves 0 to 4 as default items, enabled
// and without text. Appending to a full grid turns the index into 100, which the range check
// refuses.
HRESULT CQzButtonGridSelectionCtl::SetButton(int64_t index, const QZBUTTONGRIDITEM& item) {
  if (index == kNoItem) index = count_;
  if (index < 0 || index >= kMaxButtons) return S_FALSE;
  buttons_[index] = item;
  count_ = std::max(count_, static_cast<int>(index) + 1);
  rowHeight_ = -1;
  ClearHotAndPressed();
  return S_OK;
}

const QZBUTTONGRIDITEM* CQzButtonGridSelectionCtl::GetButton(int64_t index) const {
  if (index < 0 || index >= count_ || index >= kMaxButtons) return nullptr;
  return &buttons_[index];
}

const QZBUTTONGRIDITEM* CQzButtonGridSelectionCtl::GetSelectedButton() const { return GetButton(selection_); }

void CQzButtonGridSelectionCtl::ClearButtons() {
  // Assigning default items also lets go of the texts and images held by the old ones.
  for (int i = 0; i < count_; ++i) buttons_[i] = QZBUTTONGRIDITEM{};
  count_ = 0;
  selection_ = kNoItem;
  ClearHotAndPressed();
}

void CQzButtonGridSelectionCtl::RelayoutParent() {
  HWND parent = window_ ? GetParent(window_) : nullptr;
  if (!parent) return;
  RECT client;
  GetClientRect(parent, &client);
  // The parent gets its present size again, so that it places its children anew although nothing
  // was resized. The call returns after the parent has handled it.
  SendMessageW(parent, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
}

void CQzButtonGridSelectionCtl::SetMeasures(int widest, int rowHeight) {
  widest_ = widest;
  rowHeight_ = rowHeight;
}

// With a client 320 wide, room is 314; a widest button of 90 gives a pitch of max(96, 100) = 100
// and (314 + 6) / 100 = 3 columns, so 7 buttons take 3 rows. There is at least one column, even
// without buttons, so callers may divide by it.
QZBUTTONGRIDLAYOUT CQzButtonGridSelectionCtl::Layout(const RECT& client) const {
  QZBUTTONGRIDLAYOUT layout{1, 0, std::max(rowHeight_, 0), 0};
  layout.room = client.right - client.left - leftMargin_ - rightMargin_;
  const int pitch = std::max(columnGap_ + widest_, minColumnWidth_);
  // One gap is added to the room because the last column has none after it.
  int columns = pitch > 0 ? (layout.room + columnGap_) / pitch : 1;
  columns = std::min({columns, maxColumns_, count_});
  layout.columns = std::max(columns, 1);
  layout.rows = (count_ + layout.columns - 1) / layout.columns;
  if (layout.rows > 0) {
    const int height = client.bottom - client.top;
    const int fixed = topMargin_ + bottomMargin_ + (layout.rows - 1) * rowGap_;
    // Rows shrink to fit a low client: three rows of 24 with 12 of margins and gaps need 84, so in
    // a height of 60 each becomes (60 − 12) / 3 = 16.
    if (layout.rows * layout.rowHeight + fixed > height)
      layout.rowHeight = std::max((height - fixed) / layout.rows, 0);
  }
  return layout;
}

void CQzButtonGridSelectionCtl::GetNextItem(int64_t* iterator, RECT* item, const RECT* client) {
  if (!iterator) return;
  RECT own{};
  if (!client && window_) GetClientRect(window_, &own);
  const RECT& area = client ? *client : own;
  if (rowHeight_ < 0 && window_) Measure();
  const int64_t i = *iterator;
  if (i < 0 || i >= count_) {
    *iterator = kNoItem;
    if (item) SetRectEmpty(item);
    return;
  }
  const QZBUTTONGRIDLAYOUT layout = Layout(area);
  const int column = static_cast<int>(i % layout.columns);
  const int row = static_cast<int>(i / layout.columns);
  const int inner = layout.room - columnGap_ * (layout.columns - 1);
  if (item) {
    // Edges come from running shares of the inner width, which spreads the division's remainder.
    // An inner width of 302 in 3 columns gives widths of 100, 101 and 101, and the last edge meets
    // the right margin exactly.
    item->left = area.left + leftMargin_ + columnGap_ * column + column * inner / layout.columns;
    item->right = area.left + leftMargin_ + columnGap_ * column + (column + 1) * inner / layout.columns;
    item->top = area.top + topMargin_ + rowGap_ * row + row * layout.rowHeight;
    item->bottom = item->top + layout.rowHeight;
  }
  *iterator = (i + 1 >= count_) ? kNoItem : i + 1;
}

bool CQzButtonGridSelectionCtl::IsChoosable(int64_t index) const {
  return index >= 0 && index < count_ && index < kMaxButtons && buttons_[index].enabled;
}

int CQzButtonGridSelectionCtl::HitTest(HWND window, int x, int y) {
  const int hit = CQzHotspotCtl::HitTest(window, x, y);
  // Hits are one-based with 0 for none, hence the −1 before the lookup.
  return IsChoosable(hit - 1) ? hit : 0;
}

int CQzButtonGridSelectionCtl::GetPreferredHeight(int width) {
  if (count_ == 0) return 0;
  Measure();
  RECT frame{0, 0, 0, 0};
  RECT client{0, 0, 0, 0};
  if (window_) {
    GetWindowRect(window_, &frame);
    GetClientRect(window_, &client);
  }
  const int ncWidth = (frame.right - frame.left) - client.right;
  const int ncHeight = (frame.bottom - frame.top) - client.bottom;
  // The area is made very tall so that Layout does not shrink the rows unless together they exceed
  // it.
  const RECT area{0, 0, width - ncWidth, kMeasureHeight};
  int lowest = 0;
  for (int64_t it = 0; it != kNoItem;) {
    RECT r;
    GetNextItem(&it, &r, &area);
    lowest = std::max(lowest, static_cast<int>(r.bottom));
  }
  return lowest + bottomMargin_ + ncHeight;
}

int64_t CQzButtonGridSelectionCtl::NextChoosable(int64_t from, int64_t step) const {
  // The start itself is not tried, so −1 with step 1 begins at the first button and count_ with
  // step −1 at the last. From 7 with step −3 it tries 4, then 1, and does not wrap. The step must
  // not be 0.
  for (int64_t i = from + step; i >= 0 && i < count_; i += step)
    if (IsChoosable(i)) return i;
  return kNoItem;
}

BOOL CQzButtonGridSelectionCtl::OnKey(WPARAM key) {
  RECT client{};
  GetClientRect(window_, &client);
  const int64_t columns = Layout(client).columns;
  const int64_t current = selection_;
  int64_t next = kNoItem;
  switch (key) {
    case VK_LEFT: next = current == kNoItem ? NextChoosable(kNoItem, 1) : NextChoosable(current, -1); break;
    case VK_RIGHT: next = NextChoosable(current, 1); break;
    case VK_UP: next = current == kNoItem ? NextChoosable(kNoItem, 1) : NextChoosable(current, -columns); break;
    case VK_DOWN: next = current == kNoItem ? NextChoosable(kNoItem, 1) : NextChoosable(current, columns); break;
    case VK_HOME: next = NextChoosable(kNoItem, 1); break;
    case VK_END: next = NextChoosable(count_, -1); break;
    default: return FALSE;
  }
  if (next != kNoItem && next != current) ChooseItem(next);
  // A navigation key counts as handled even when there is nowhere to go, so it does not reach the
  // base class.
  return TRUE;
}

LRESULT CQzButtonGridSelectionCtl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      // Asks the dialog manager to leave the arrow keys to the grid instead of moving the focus
      // with them.
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      if (State() == 0 && OnKey(wParam)) return 0;
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // PaintItem draws the focus rectangle by the current focus, so gaining or losing it needs a
      // repaint.
      Repaint();
      break;
    default:
      break;
  }
  return CQzHotspotCtl::WindowProc(window, message, wParam, lParam);
}
