#include "ui/propgrid/propgrid.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <new>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzuifont.h"
#include "ui/propgrid/propgridcompanions.h"
#include "ui/propgrid/propgridhandler.h"
#include "ui/propgrid/propgridpaint.h"
#include "ui/propgrid/propgridstyle.h"
#include "ui/toolkitclassuse.h"

namespace {

constexpr wchar_t kGridClass[] = L"TAVRO.PropertyGrid";
constexpr wchar_t kFocusClass[] = L"TAVRO.PropertyGridFocus";
constexpr DWORD kGridStyle = WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_GROUP | WS_TABSTOP;
constexpr COLORREF kThirdTextColour = RGB(220, 0, 0);
constexpr int kCategoryIndent = -12;
constexpr int kDefaultMinPane = 50;
constexpr int kMinPaneDivisor = 10;
// The divider: a vertical bar, a drag once the mouse has moved, the grid's
// own layout, its place kept as a share of the width, no focus taken by the
// press; 6 pixels wide around its x.
constexpr int kDividerFlags = CQzSplitter::kVertical | CQzSplitter::kDragThreshold | CQzSplitter::kHostLayout |
                              CQzSplitter::kKeepRatio | CQzSplitter::kNoFocus;
constexpr int kDividerThickness = 6;
constexpr UINT_PTR kResourceIdLimit = 0x10000;

// The 1 x 1 tab stop that hands the focus to the grid.
LRESULT CALLBACK FocusChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE) return DLGC_WANTTAB | DLGC_WANTALLKEYS;
  if (message == WM_SETFOCUS) {
    if (HWND parent = GetParent(window)) SetFocus(parent);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HRESULT RegisterFocusClass() {
  WNDCLASSW wc{};
  if (GetClassInfoW(GetModuleHandleW(nullptr), kFocusClass, &wc)) return S_OK;
  wc.lpfnWndProc = &FocusChildProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kFocusClass;
  return RegisterClassW(&wc) ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

const wchar_t* PropDesc_Text(const wchar_t* field) {
  const auto value = reinterpret_cast<UINT_PTR>(field);
  if (!value) return L"";
  if (value < kResourceIdLimit) return QzGetString(QzLang_GetCurrent(), static_cast<UINT>(value));
  return field;
}

CQzPropertyCtl::CQzPropertyCtl(double nameColumnRatio, int selectFirstOnFocus)
    : divider_(0, kDividerFlags), selectFirstOnFocus_(selectFirstOnFocus) {
  divider_.SetBarThickness(kDividerThickness);
  divider_.SetPositionLimits(0, INT_MAX);
  divider_.SetPaneMinimums(kDefaultMinPane, kDefaultMinPane);
  divider_.SetRatio(nameColumnRatio);
  SetColorMode(FALSE);
}

CQzPropertyCtl::~CQzPropertyCtl() {
  DeleteAllItems();
  ReleaseOrphans();
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
  if (id_) ToolkitClass_Release(kGridClass);
}

void CQzPropertyCtl::SetColorMode(BOOL kernelColors) {
  useKernelColors_ = kernelColors;
  // The skinned colours are the system's until the skin engine hands out its own.
  textColors_[kWindowText] = GetSysColor(COLOR_WINDOWTEXT);
  textColors_[kGrayText] = GetSysColor(COLOR_GRAYTEXT);
  textColors_[kThirdText] = kThirdTextColour;
  textColors_[kWindow] = GetSysColor(COLOR_WINDOW);
  textColors_[kButtonFace] = GetSysColor(COLOR_BTNFACE);
}

COLORREF CQzPropertyCtl::GetTextColorEntry(int index) const {
  return textColors_[index >= 0 && index <= kThirdText ? index : kWindowText];
}

COLORREF CQzPropertyCtl::SysColor(int index) const { return GetSysColor(index); }

HRESULT CQzPropertyCtl::Create(HWND parent, int id, DWORD exStyle) {
  SetColorMode((exStyle & QZPROPGRID_KERNELCOLORS) != 0);
  exStyle &= ~QZPROPGRID_KERNELCOLORS;
  if (!id_) {
    const HRESULT hr = ToolkitClass_Acquire(kGridClass, CS_DBLCLKS, nullptr);
    if (FAILED(hr)) return hr;
    id_ = id ? id : -1;
  }
  HRESULT hr = CQzWnd::Create(exStyle, kGridClass, L"", kGridStyle, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
  if (FAILED(hr)) return hr;
  hr = RegisterFocusClass();
  if (SUCCEEDED(hr)) {
    focusChild_ = CreateWindowExW(0, kFocusClass, L"", kGridStyle & ~WS_VSCROLL, -1, -1, 1, 1, window_, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!focusChild_) hr = E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr)) {
    tooltip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (tooltip_) SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(QzGetUIFont(100)), 0);
  }
  return hr;
}

void CQzPropertyCtl::OnDestroy() {
  if (tooltip_) DestroyWindow(tooltip_);
  if (focusChild_) DestroyWindow(focusChild_);
  tooltip_ = focusChild_ = nullptr;
  infoPane_ = nullptr;
}

HWND CQzPropertyCtl::NotifyTarget() const { return notifyWindow_ ? notifyWindow_ : GetParent(window_); }

// ---- rows ----

tQZPROPERTYITEM* CQzPropertyCtl::GetItem(int index) const {
  return index >= 0 && index < GetItemCount() ? rows_[static_cast<size_t>(index)] : nullptr;
}

int CQzPropertyCtl::IndexOf(const tQZPROPERTYITEM* item) const {
  if (!item) return -1;
  if (item == cacheItem_ && cacheIndex_ < GetItemCount() && rows_[static_cast<size_t>(cacheIndex_)] == item)
    return cacheIndex_;
  auto found = std::find(rows_.begin(), rows_.end(), item);
  if (found == rows_.end()) return -1;
  cacheItem_ = item;
  cacheIndex_ = static_cast<int>(found - rows_.begin());
  return cacheIndex_;
}

int CQzPropertyCtl::SubtreeEnd(int index) const {
  const int level = rows_[static_cast<size_t>(index)]->level;
  int end = index + 1;
  while (end < GetItemCount() && rows_[static_cast<size_t>(end)]->level > level) ++end;
  return end;
}

HRESULT CQzPropertyCtl::BuildRows(const tQZPROPERTYDESC* table, int level, int* insertAt, int maxCount) {
  if (!table || !table->pfnCreateStyle) return S_OK;
  if (level >= kQzPropMaxLevels) return E_INVALIDARG;
  for (int count = 0; table->pfnCreateStyle && count < maxCount; ++table, ++count) {
    auto* item = new (std::nothrow) tQZPROPERTYITEM{};
    if (!item) return E_OUTOFMEMORY;
    item->desc = table;
    item->level = level;
    item->lineColor = SeparatorColor();
    try {
      if (*insertAt < 0) {
        rows_.push_back(item);
      } else {
        rows_.insert(rows_.begin() + *insertAt, item);
        ++*insertAt;
      }
    } catch (const std::bad_alloc&) {
      delete item;
      return E_OUTOFMEMORY;
    }
    cacheItem_ = nullptr;
    item->styleHandler = table->pfnCreateStyle();
    if (!item->styleHandler) return E_OUTOFMEMORY;
    item->styleHandler->Init(this, item);
    if (table->pfnCreateValue) {
      item->valueHandler = table->pfnCreateValue();
      if (!item->valueHandler) return E_OUTOFMEMORY;
      const HRESULT hr = item->valueHandler->Init(this, item);
      if (FAILED(hr)) return hr;
    }
    if (table->flags & (QZPROPDESC_EXPANDED | QZPROPDESC_ALWAYSOPEN)) item->flags |= QZPROPITEM_EXPANDED;
    if (table->children) {
      const HRESULT hr = BuildRows(table->children, level + 1, insertAt, INT_MAX);
      if (FAILED(hr)) return hr;
    }
    if (table->pfnUpdate) table->pfnUpdate(this, item, ownerContext_);
  }
  return S_OK;
}

HRESULT CQzPropertyCtl::SetItems(const tQZPROPERTYDESC* table, int maxCount) {
  DeleteAllItems();
  int append = -1;
  const HRESULT hr = BuildRows(table, 0, &append, maxCount);
  if (FAILED(hr)) DeleteAllItems();
  if (window_) RefreshLayout(FALSE, -1);
  return hr;
}

HRESULT CQzPropertyCtl::InsertItems(const tQZPROPERTYDESC* table, tQZPROPERTYITEM* relativeTo, int where,
                                    int maxCount) {
  const int relativeIndex = IndexOf(relativeTo);
  if (relativeTo && relativeIndex < 0) return E_INVALIDARG;
  int at = -1, level = 0;
  switch (where) {
    case QZPROPINSERT_FIRSTCHILD:
      at = relativeTo ? relativeIndex + 1 : 0;
      level = relativeTo ? relativeTo->level + 1 : 0;
      break;
    case QZPROPINSERT_AFTER:
      at = relativeTo ? SubtreeEnd(relativeIndex) : -1;
      level = relativeTo ? relativeTo->level : 0;
      break;
    case QZPROPINSERT_BEFORE:
      at = relativeTo ? relativeIndex : 0;
      level = relativeTo ? relativeTo->level : 0;
      break;
    default:
      return E_INVALIDARG;
  }
  if (at >= GetItemCount()) at = -1;
  const HRESULT hr = BuildRows(table, level, &at, maxCount);
  if (FAILED(hr)) DeleteAllItems();
  if (window_) RefreshLayout(FALSE, -1);
  return hr;
}

void CQzPropertyCtl::FreeRow(tQZPROPERTYITEM* item) {
  if (!item) return;
  if (item->valueHandler && item->valueHandler->IsPopupOpen()) {
    // Its editor still runs on it: freed once the editor has ended.
    try {
      orphans_.push_back(item);
    } catch (const std::bad_alloc&) {
    }
    return;
  }
  if (item->valueHandler) {
    item->valueHandler->Detach();
    delete item->valueHandler;
  }
  if (item->styleHandler) {
    item->styleHandler->Detach();
    delete item->styleHandler;
  }
  delete item;
}

HRESULT CQzPropertyCtl::DeleteItem(tQZPROPERTYITEM* item, BOOL childrenOnly) {
  if (!item || rows_.empty()) return E_FAIL;
  const int index = IndexOf(item);
  if (index < 0) return E_INVALIDARG;
  const int first = childrenOnly ? index + 1 : index;
  const int end = SubtreeEnd(index);
  if (mouseCaptureIndex_ >= first) mouseCaptureIndex_ = -1;
  for (int i = first; i < end; ++i) FreeRow(rows_[static_cast<size_t>(i)]);
  rows_.erase(rows_.begin() + first, rows_.begin() + end);
  cacheItem_ = nullptr;
  if (window_) RefreshLayout(FALSE, -1);
  return S_OK;
}

void CQzPropertyCtl::DeleteAllItems() {
  for (tQZPROPERTYITEM* item : rows_) item->flags &= ~QZPROPITEM_SELECTED;
  std::vector<tQZPROPERTYITEM*> rows;
  rows.swap(rows_);
  for (tQZPROPERTYITEM* item : rows) FreeRow(item);
  cacheItem_ = nullptr;
  mouseCaptureIndex_ = -1;
  dropHighlightIndex_ = -1;
}

void CQzPropertyCtl::ReleaseOrphans() {
  std::vector<tQZPROPERTYITEM*> orphans;
  orphans.swap(orphans_);
  for (tQZPROPERTYITEM* item : orphans) {
    if (item->valueHandler && item->valueHandler->IsPopupOpen()) {
      orphans_.push_back(item);
      continue;
    }
    FreeRow(item);
  }
}

tQZPROPERTYITEM* CQzPropertyCtl::FindItem(tQZPROPERTYITEM* under, int id, int occurrence) const {
  int begin = 0, end = GetItemCount();
  if (under) {
    begin = IndexOf(under);
    if (begin < 0) return nullptr;
    end = SubtreeEnd(begin);
  }
  int wanted = occurrence < 1 ? 1 : occurrence;
  for (int i = begin; i < end; ++i)
    if (rows_[static_cast<size_t>(i)]->desc->id == id && --wanted == 0) return rows_[static_cast<size_t>(i)];
  return nullptr;
}

CQzPropertyCtlControlHandler* CQzPropertyCtl::FindItemHandler(tQZPROPERTYITEM* under, int id, int occurrence) const {
  tQZPROPERTYITEM* item = FindItem(under, id, occurrence);
  return item ? item->valueHandler : nullptr;
}

int CQzPropertyCtl::GetParentIndex(int index, int* level) const {
  if (index < 0 || index >= GetItemCount()) return -1;
  const int own = rows_[static_cast<size_t>(index)]->level;
  if (level) *level = own;
  for (int i = index - 1; i >= 0; --i)
    if (rows_[static_cast<size_t>(i)]->level < own) return i;
  return -1;
}

tQZPROPERTYITEM* CQzPropertyCtl::GetParentItem(const tQZPROPERTYITEM* item) const {
  return GetItem(GetParentIndex(IndexOf(item), nullptr));
}

int CQzPropertyCtl::GetSelectedIndex() const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (rows_[static_cast<size_t>(i)]->flags & QZPROPITEM_SELECTED) return i;
  return -1;
}

void CQzPropertyCtl::SelectIndex(int index) {
  if (window_) PostMessageW(window_, QZWM_PROPGRID_SELECT, 0, reinterpret_cast<LPARAM>(GetItem(index)));
}

void CQzPropertyCtl::SelectParentOf(int index) { SelectIndex(GetParentIndex(index, nullptr)); }

bool CQzPropertyCtl::CanToggle(const tQZPROPERTYITEM* item) const {
  return item && item->desc->children && item->desc->children->pfnCreateStyle &&
         !(item->desc->flags & QZPROPDESC_ALWAYSOPEN);
}

// ---- changes ----

void CQzPropertyCtl::NotifyItemChanged(tQZPROPERTYITEM* item, int code) {
  int index = IndexOf(item);
  while (index >= 0) {
    tQZPROPERTYITEM* row = rows_[static_cast<size_t>(index)];
    if (row->desc->pfnOnChange) {
      row->desc->pfnOnChange(this, row, item, code, ownerContext_);
      break;
    }
    index = GetParentIndex(index, nullptr);
  }
  RefreshLayout(FALSE, -1);
}

void CQzPropertyCtl::Relayout() {
  int skipLevel = -1;
  for (tQZPROPERTYITEM* item : rows_) {
    if (skipLevel >= 0 && item->level > skipLevel) continue;
    skipLevel = -1;
    if (!item->desc->pfnUpdate) continue;
    item->desc->pfnUpdate(this, item, ownerContext_);
    if ((item->flags & QZPROPITEM_HIDDEN) && !(item->flags & QZPROPITEM_UPDATEHIDDEN)) skipLevel = item->level;
  }
  RefreshLayout(FALSE, -1);
}

// ---- layout ----

void CQzPropertyCtl::LayoutRows() {
  RECT client{};
  if (window_) GetClientRect(window_, &client);
  int startIndex = 0, stopLevel = -1;
  if (headerCtl_) {
    bool headerSet = false;
    int skip = -1;
    for (tQZPROPERTYITEM* item : rows_) {
      if (skip >= 0 && item->level > skip) continue;
      skip = (item->flags & QZPROPITEM_HIDDEN) ? item->level : -1;
      if (skip < 0 && (item->desc->flags & QZPROPDESC_HEADERTEXT)) {
        headerCtl_->SetHeaderText(item->styleHandler->Name());
        headerSet = true;
      }
    }
    if (!headerSet) headerCtl_->SetHeaderText(defaultHeaderText_);
  }
  for (tQZPROPERTYITEM* item : rows_) {
    item->rcRow = item->rcExpander = item->rcName = item->rcValue = RECT{};
  }
  if (categoryBar_) ChooseCategory(&startIndex, &stopLevel);

  tQZPROPERTYLAYOUT layout{};
  layout.clientWidth = client.right - client.left;
  layout.splitX = client.left + splitX_;
  layout.previousLevel = -1;
  if (stopLevel >= 0) {
    layout.indent[stopLevel] = kCategoryIndent;
    layout.previousLevel = stopLevel;
  }
  int skipLevel = -1;
  bool skipMarked = false;
  tQZPROPERTYITEM* lastLaidOut = nullptr;
  for (int i = startIndex; i < GetItemCount(); ++i) {
    tQZPROPERTYITEM* item = rows_[static_cast<size_t>(i)];
    if (stopLevel >= 0 && item->level <= stopLevel) break;
    if (item->level >= kQzPropMaxLevels) continue;
    if (skipLevel >= 0 && item->level > skipLevel) {
      // Inside a folded or hidden subtree: handlers hide their embedded controls.
      if (item->valueHandler) item->valueHandler->Layout(&layout);
      if (!skipMarked && !(item->flags & QZPROPITEM_HIDDEN) && item->level == skipLevel + 1 && lastLaidOut &&
          lastLaidOut->level == skipLevel) {
        lastLaidOut->flags |= QZPROPITEM_HASCHILDREN;
        skipMarked = true;
      }
      continue;
    }
    skipLevel = -1;
    if (item->flags & QZPROPITEM_HIDDEN) {
      skipLevel = item->level;
      skipMarked = true;  // a hidden row marks nobody
      if (item->valueHandler) item->valueHandler->Layout(&layout);
      continue;
    }
    layout.itemIndex = i;
    item->styleHandler->Layout(&layout);
    if (item->valueHandler) item->valueHandler->Layout(&layout);
    if (lastLaidOut && item->level > lastLaidOut->level) lastLaidOut->flags |= QZPROPITEM_HASCHILDREN;
    item->flags &= ~QZPROPITEM_HASCHILDREN;
    layout.previousLevel = item->level;
    layout.y = item->rcRow.bottom;
    lastLaidOut = item;
    if (!(item->flags & QZPROPITEM_EXPANDED)) {
      skipLevel = item->level;
      skipMarked = false;
    }
  }
  contentWidth_ = layout.clientWidth;
  contentHeight_ = layout.y;
  UpdateScrollBar();
  UpdateTooltips();
  if (categoryBar_) categoryBar_->InvalidateClient(FALSE);
}

void CQzPropertyCtl::RefreshLayout(BOOL ensureVisible, int expandedIndex) {
  LayoutRows();
  if (ensureVisible && GetSelectedIndex() >= 0) EnsureVisible(expandedIndex);
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void CQzPropertyCtl::PlaceDividerIfNeeded() {
  RECT client{};
  GetClientRect(window_, &client);
  const int width = client.right - client.left;
  if (width <= 0 || client.bottom <= client.top) return;
  if (!dividerPlaced_) {
    const int minPane = std::min(kDefaultMinPane, width / kMinPaneDivisor);
    divider_.SetPaneMinimums(minPane, minPane);
    dividerPlaced_ = true;
  }
  TakeDividerFromSplitter();
}

void CQzPropertyCtl::TakeDividerFromSplitter() {
  int x = divider_.GetPosition(window_);
  int low = 0, high = 0;
  divider_.GetLimits(window_, &low, &high);
  if (high >= low) x = std::clamp(x, low, high);
  splitX_ = x;
}

void CQzPropertyCtl::SetDividerX(int x) {
  divider_.SetPosition(window_, x, FALSE);
  TakeDividerFromSplitter();
}

void CQzPropertyCtl::OnSize() {
  PlaceDividerIfNeeded();
  RefreshLayout(FALSE, -1);
}

// ---- scrolling ----

void CQzPropertyCtl::GetScrollSteps(SIZE* page, SIZE* line) const {
  RECT client{};
  if (window_) GetClientRect(window_, &client);
  if (page) *page = SIZE{client.right / 2, client.bottom / 2};
  if (line) *line = SIZE{client.right / 10, 16};
}

void CQzPropertyCtl::UpdateScrollBar() {
  if (!window_) return;
  RECT client{};
  GetClientRect(window_, &client);
  const int maxScroll = std::max(0, contentHeight_ - static_cast<int>(client.bottom));
  if (scrollY_ > maxScroll) scrollY_ = maxScroll;
  SCROLLINFO info{sizeof(info), SIF_ALL | SIF_DISABLENOSCROLL, 0, std::max(0, contentHeight_ - 1),
                  static_cast<UINT>(client.bottom), scrollY_, 0};
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
}

void CQzPropertyCtl::ScrollTo(int y) {
  RECT client{};
  GetClientRect(window_, &client);
  y = std::clamp(y, 0, std::max(0, contentHeight_ - static_cast<int>(client.bottom)));
  if (y == scrollY_) return;
  scrollY_ = y;
  UpdateScrollBar();
  UpdateTooltips();
  InvalidateRect(window_, nullptr, FALSE);
}

void CQzPropertyCtl::OnVScroll(UINT code) {
  SIZE page{}, line{};
  GetScrollSteps(&page, &line);
  SCROLLINFO info{sizeof(info), SIF_TRACKPOS};
  GetScrollInfo(window_, SB_VERT, &info);
  switch (code) {
    case SB_LINEUP: ScrollTo(scrollY_ - line.cy); break;
    case SB_LINEDOWN: ScrollTo(scrollY_ + line.cy); break;
    case SB_PAGEUP: ScrollTo(scrollY_ - page.cy); break;
    case SB_PAGEDOWN: ScrollTo(scrollY_ + page.cy); break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: ScrollTo(info.nTrackPos); break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(contentHeight_); break;
    default: break;
  }
}

void CQzPropertyCtl::EnsureVisible(int expandedIndex) {
  const int selected = GetSelectedIndex();
  if (selected < 0 || !window_) return;
  RECT client{};
  GetClientRect(window_, &client);
  const int height = client.bottom;
  int y = scrollY_;
  auto showBottom = [&](int bottom) { if (bottom > y + height) y = bottom - height; };
  auto showTop = [&](int top) { if (top < y) y = top; };
  if (expandedIndex < 0) {
    showBottom(rows_[static_cast<size_t>(selected)]->rcRow.bottom);
    showTop(rows_[static_cast<size_t>(selected)]->rcRow.top);
  } else if (tQZPROPERTYITEM* anchor = GetItem(expandedIndex)) {
    const int level = rows_[static_cast<size_t>(selected)]->level;
    int last = expandedIndex;
    for (int i = expandedIndex + 1; i < GetItemCount() && rows_[static_cast<size_t>(i)]->level > level; ++i)
      if (rows_[static_cast<size_t>(i)]->rcRow.bottom > rows_[static_cast<size_t>(i)]->rcRow.top) last = i;
    showBottom(rows_[static_cast<size_t>(last)]->rcRow.bottom);
    showTop(anchor->rcRow.top);
  }
  if (y != scrollY_) {
    ScrollTo(y);
    LayoutRows();
  }
}

// ---- painting ----

void CQzPropertyCtl::PaintRows(HDC dc, const RECT& client) {
  HBRUSH background = CreateSolidBrush(textColors_[kWindow]);
  FillRect(dc, &client, background);
  DeleteObject(background);
  const int top = scrollY_, bottom = scrollY_ + client.bottom;
  bool painted = false;
  for (int i = 0; i < GetItemCount(); ++i) {
    tQZPROPERTYITEM* item = rows_[static_cast<size_t>(i)];
    const RECT& r = item->rcRow;
    if (r.right <= r.left || r.bottom <= r.top || r.bottom <= top || r.top >= bottom) continue;
    item->styleHandler->Paint(dc, 0, scrollY_);
    if (item->valueHandler) item->valueHandler->Paint(dc, 0, scrollY_);
    if (i == dropHighlightIndex_ && item->rcValue.right - item->rcValue.left > 2 &&
        item->rcValue.bottom - item->rcValue.top > 2) {
      RECT frame = item->rcValue;
      OffsetRect(&frame, 0, -scrollY_);
      HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
      FrameRect(dc, &frame, highlight);
      DeleteObject(highlight);
    }
    painted = true;
  }
  if (!painted && !emptyText_.empty()) {
    HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(100));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, textColors_[kGrayText]);
    RECT r = client;
    DrawTextW(dc, emptyText_.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
  }
}

void CQzPropertyCtl::Paint() {
  PropGrid_PaintBuffered(window_, [this](HDC dc, const RECT& client) { PaintRows(dc, client); });
}
