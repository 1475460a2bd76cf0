// How the property grid answers the user and its owner: its window
// procedure, hit testing, selection, keys, mouse, focus, tooltips, the
// category memory and the messages to the owner.
#include <windowsx.h>

#include <commctrl.h>

#include <algorithm>

#include "kernel/ui/qzuifont.h"
#include "kernel/ui/qzwheel.h"
#include "ui/propgrid/propgrid.h"
#include "ui/propgrid/propgridcompanions.h"
#include "ui/propgrid/propgridhandler.h"
#include "ui/propgrid/propgridstyle.h"

namespace {

// Refusals one to ten in SelectItem post the request again; the eleventh gives up and resets the
// counter.
constexpr int kSelectRetries = 11;
constexpr unsigned kCategoryKeySeed = 0x1BF64D95u;
constexpr unsigned kCategoryKeyFactor = 9u;
// Arrows, Tab and characters come to the grid instead of moving the dialog's focus, so a Tab past
// the last row has to be carried on by hand, which MoveSelection does.
constexpr LRESULT kGridDlgCode = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
constexpr int kValueTipLength = 999;
constexpr int kWheelLinesANotch = 3;

// Rows laid out without height can't be seen, so keyboard moves, focus and tooltips pass over
// them.
bool HasHeight(const tQZPROPERTYITEM* item) { return item->rcRow.bottom > item->rcRow.top; }

bool Contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

bool CQzPropertyCtl::HasFocusWithin() const {
  HWND focus = GetFocus();
  return window_ && focus && (focus == window_ || IsChild(window_, focus));
}

// Takes x and y in the coordinates of the row rectangles, which don't scroll; a caller with client
// coordinates adds scrollY_ first. Within the row found, the expander is asked before name and
// value. A point in none of the three gives QZPROPHIT_ROW, and outside the rows *index is -1.
int CQzPropertyCtl::HitTest(int x, int y, int* index) const {
  if (index) *index = -1;
  for (int i = 0; i < GetItemCount(); ++i) {
    const tQZPROPERTYITEM* item = rows_[static_cast<size_t>(i)];
    if (!Contains(item->rcRow, x, y)) continue;
    if (index) *index = i;
    if (Contains(item->rcExpander, x, y)) return QZPROPHIT_EXPANDER;
    if (Contains(item->rcName, x, y)) return QZPROPHIT_NAME;
    if (Contains(item->rcValue, x, y)) return QZPROPHIT_VALUE;
    return QZPROPHIT_ROW;
  }
  return QZPROPHIT_NONE;
}

// ---- selection ----

void CQzPropertyCtl::UpdateInfoPane(tQZPROPERTYITEM* item) {
  if (!infoPane_) return;
  // Climbs from the row through its parents until a text with a line feed turns up: "Size\nWidth
  // in pixels" gives the title "Size" and the body "Width in pixels". When none has one, the pane
  // is emptied.
  for (int index = IndexOf(item); index >= 0; index = GetParentIndex(index, nullptr)) {
    const std::wstring text = rows_[static_cast<size_t>(index)]->styleHandler->FullText();
    const size_t feed = text.find(L'\n');
    if (feed != std::wstring::npos) {
      infoPane_->SetTexts(text.substr(0, feed), text.substr(feed + 1));
      return;
    }
  }
  infoPane_->SetTexts(std::wstring(), std::wstring());
}

// Moves the selection in two halves, releasing the old row's handler and then activating the new
// one; either may refuse, and then the request is posted again. A null item just clears the
// selection. The pointer may have waited in the message queue, so it is looked up among the rows
// before anything is read through it.
void CQzPropertyCtl::SelectItem(tQZPROPERTYITEM* item) {
  if (item && IndexOf(item) < 0) item = nullptr;  // deleted meanwhile
  auto refuse = [&]() {
    if (++selectRetryCount_ < kSelectRetries) {
      // Posting lets calls already under way return before the next try; a list handler, for one,
      // refuses while its popup is still running.
      PostMessageW(window_, QZWM_PROPGRID_SELECT, 0, reinterpret_cast<LPARAM>(item));
    } else {
      selectRetryCount_ = 0;
    }
  };
  const int oldIndex = GetSelectedIndex();
  if (tQZPROPERTYITEM* old = GetItem(oldIndex)) {
    old->flags &= ~QZPROPITEM_SELECTED;
    if (old->valueHandler && !old->valueHandler->Activate(FALSE)) {
      if (IndexOf(old) >= 0) old->flags |= QZPROPITEM_SELECTED;
      if (infoPane_) infoPane_->SetTexts(std::wstring(), std::wstring());
      refuse();
      return;
    }
  }
  if (!item) {
    selectRetryCount_ = 0;
    UpdateInfoPane(nullptr);
    RefreshLayout(FALSE, -1);
    return;
  }
  item->flags |= QZPROPITEM_SELECTED;
  RefreshLayout(TRUE, -1);
  UpdateInfoPane(item);
  if (item->valueHandler) {
    CQzPropertyCtlControlHandler* handler = item->valueHandler;
    // Activate can last as long as the editing does: the list handler runs its popup inside the
    // call. Rows may disappear meanwhile, so the item is looked up again before it is touched.
    const BOOL accepted = handler->Activate(TRUE);
    ReleaseOrphans();
    if (!accepted && IndexOf(item) >= 0) {
      item->flags &= ~QZPROPITEM_SELECTED;
      InvalidateRect(window_, nullptr, FALSE);
      refuse();
      return;
    }
  }
  selectRetryCount_ = 0;
}

// With nothing selected, both directions start at the first row with height. With mayLeave set, as
// for Tab, running out of rows hands the focus to a neighbouring control; otherwise the selection
// stays put.
void CQzPropertyCtl::MoveSelection(BOOL previous, BOOL mayLeave) {
  const int selected = GetSelectedIndex();
  int target = -1;
  if (selected < 0) {
    for (int i = 0; i < GetItemCount() && target < 0; ++i)
      if (HasHeight(rows_[static_cast<size_t>(i)])) target = i;
  } else if (previous) {
    for (int i = selected - 1; i >= 0 && target < 0; --i)
      if (HasHeight(rows_[static_cast<size_t>(i)])) target = i;
  } else {
    for (int i = selected + 1; i < GetItemCount() && target < 0; ++i)
      if (HasHeight(rows_[static_cast<size_t>(i)])) target = i;
  }
  if (target >= 0) {
    SelectIndex(target);
    return;
  }
  if (!mayLeave || selected < 0) return;
  HWND dialog = NotifyTarget();
  // Climbs through parents marked WS_EX_CONTROLPARENT and stops at a popup window, so the next tab
  // stop is looked for in the whole dialog and not just in a nested pane.
  while (dialog && !(GetWindowLongPtrW(dialog, GWL_STYLE) & WS_POPUP) &&
         (GetWindowLongPtrW(GetParent(dialog), GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && GetParent(dialog))
    dialog = GetParent(dialog);
  if (!dialog) return;
  HWND next = GetNextDlgTabItem(dialog, window_, previous);
  if (next && next != window_) SetFocus(next);
}

// ---- keys ----

BOOL CQzPropertyCtl::OnKeyDown(UINT key, LPARAM, BOOL shiftDown) {
  const int selected = GetSelectedIndex();
  tQZPROPERTYITEM* item = GetItem(selected);
  auto toggle = [&](bool expand) {
    if (expand) item->flags |= QZPROPITEM_EXPANDED;
    else item->flags &= ~QZPROPITEM_EXPANDED;
    RefreshLayout(TRUE, selected);
  };
  switch (key) {
    case VK_BACK:
      if (selected >= 0) SelectParentOf(selected);
      return TRUE;
    case VK_TAB:
      MoveSelection(shiftDown, TRUE);
      return TRUE;
    case VK_RETURN:
      SendMessageW(NotifyTarget(), WM_COMMAND, MAKEWPARAM(IDOK, 0), reinterpret_cast<LPARAM>(window_));
      return TRUE;
    case VK_ESCAPE:
      SendMessageW(NotifyTarget(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), reinterpret_cast<LPARAM>(window_));
      return TRUE;
    case VK_SPACE:
      if (CanToggle(item)) toggle(!(item->flags & QZPROPITEM_EXPANDED));
      return TRUE;
    case VK_LEFT:
      // Left first folds an open row and otherwise goes to the parent; Right mirrors this,
      // unfolding first and then moving to the next row without leaving the grid.
      if (CanToggle(item) && (item->flags & QZPROPITEM_EXPANDED)) toggle(false);
      else if (selected >= 0 && GetParentIndex(selected, nullptr) >= 0) SelectParentOf(selected);
      return TRUE;
    case VK_RIGHT:
      if (CanToggle(item) && !(item->flags & QZPROPITEM_EXPANDED)) toggle(true);
      else MoveSelection(FALSE, FALSE);
      return TRUE;
    case VK_UP:
    case VK_DOWN:
      MoveSelection(key == VK_UP, FALSE);
      return TRUE;
    default:
      return FALSE;
  }
}

void CQzPropertyCtl::HandleKeyFromHandler(int key, LPARAM lParam, BOOL shift) {
  if (key == VK_TAB) OnKeyDown(VK_TAB, lParam, shift);
}

// ---- mouse and focus ----

void CQzPropertyCtl::OnButton(UINT message, int clientX, int clientY) {
  // Row rectangles are kept unscrolled: with scrollY_ at 40, a click at client y 10 is looked up
  // at 50.
  const int x = clientX, y = clientY + scrollY_;
  const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
  const bool doubleClick = message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK;
  const bool left = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK;
  if (message == WM_LBUTTONUP || message == WM_RBUTTONUP) {
    if (tQZPROPERTYITEM* item = GetItem(mouseCaptureIndex_)) {
      if (item->valueHandler) item->valueHandler->OnMouse(message, x, y);
    }
    if (mouseCaptureIndex_ >= 0) {
      mouseCaptureIndex_ = -1;
      if (GetCapture() == window_) ReleaseCapture();
    }
    return;
  }
  if (!down && !doubleClick) return;
  // Read before SetFocus, which would change the answer.
  const bool hadFocus = HasFocusWithin();
  // SetFocus sends WM_SETFOCUS at once; the flag tells OnFocus that a click brought the focus, so
  // it doesn't select the first row ahead of the clicked one.
  mouseActivated_ = TRUE;
  SetFocus(window_);
  mouseActivated_ = FALSE;
  int index = -1;
  const int hit = HitTest(x, y, &index);
  tQZPROPERTYITEM* item = GetItem(index);
  if (!item) {
    // A click on empty space clears the selection only if the grid had the focus already; a click
    // that brings the focus leaves it alone.
    if (down && hadFocus) PostMessageW(window_, QZWM_PROPGRID_SELECT, 0, 0);
    return;
  }
  if (hit == QZPROPHIT_VALUE && item->valueHandler && !(item->flags & QZPROPITEM_DISABLED)) {
    // A handler that returns TRUE takes over the mouse: moves and the release go to it through
    // mouseCaptureIndex_, and this click neither selects nor toggles.
    if (item->valueHandler->OnMouse(message, x, y)) {
      mouseCaptureIndex_ = index;
      SetCapture(window_);
      return;
    }
  }
  // Posted rather than called, as SelectItem may run an editor until it closes; this click and its
  // layout are finished first.
  PostMessageW(window_, QZWM_PROPGRID_SELECT, 0, reinterpret_cast<LPARAM>(item));
  if (!left) {
    InvalidateRect(window_, nullptr, FALSE);
    return;
  }
  // On the expander the first press toggles and the double click that follows doesn't, so a fast
  // pair toggles once. On the name or the free row area only the double click toggles.
  const bool toggles = doubleClick ? (hit == QZPROPHIT_NAME || hit == QZPROPHIT_ROW) && CanToggle(item)
                                   : hit == QZPROPHIT_EXPANDER && CanToggle(item) &&
                                         (item->flags & QZPROPITEM_HASCHILDREN);
  if (toggles) {
    item->flags ^= QZPROPITEM_EXPANDED;
    RefreshLayout(TRUE, index);
  } else {
    RefreshLayout(FALSE, -1);
  }
}

void CQzPropertyCtl::OnFocus(bool gained) {
  // Focus that comes by keyboard selects the first row with height, if asked for and nothing is
  // selected. A click is left out, since OnButton posts its own selection.
  if (gained && !mouseActivated_ && selectFirstOnFocus_ && GetSelectedIndex() < 0) {
    for (int i = 0; i < GetItemCount(); ++i)
      if (HasHeight(rows_[static_cast<size_t>(i)])) {
        SelectIndex(i);
        break;
      }
  }
  if (gained) mouseActivated_ = FALSE;
  InvalidateRect(window_, nullptr, FALSE);
}

// ---- owner messages ----

BOOL CQzPropertyCtl::OnCommand(WPARAM wParam, LPARAM lParam) {
  for (tQZPROPERTYITEM* item : rows_)
    if (item->valueHandler && item->valueHandler->OnCommand(window_, wParam, lParam)) return TRUE;
  return FALSE;
}

// Tool ids are those UpdateTooltips gives out: a row's index for its name, index plus row count
// for its value. With 5 rows, id 7 is the value of row 2. The count must therefore be the same as
// when the tools were added.
bool CQzPropertyCtl::PlaceTooltip(UINT_PTR toolId) {
  const int count = GetItemCount();
  const bool valueTool = toolId >= static_cast<UINT_PTR>(count);
  tQZPROPERTYITEM* item = GetItem(static_cast<int>(valueTool ? toolId - count : toolId));
  if (!item || !tooltip_) return false;
  RECT text = item->rcName;
  if (valueTool) {
    if (!item->valueHandler) return false;
    HDC dc = GetDC(window_);
    const int overflow = item->valueHandler->MeasureValueOverflow(dc);
    ReleaseDC(window_, dc);
    text = RECT{item->rcValue.left, item->rcName.top, item->rcValue.right + overflow, item->rcName.bottom};
  }
  OffsetRect(&text, 0, -scrollY_);
  MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&text), 2);
  if (valueTool) {
    // Kept on the grid's monitor: shifted left past its right edge, right past its left edge.
    MONITORINFO monitor{sizeof(monitor)};
    if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) {
      // The left edge is checked last, so a text wider than the monitor keeps its beginning in
      // view. On a monitor from 0 to 1920, a text from 1800 to 2100 moves by -180 to start at
      // 1620.
      if (text.right > monitor.rcMonitor.right) OffsetRect(&text, monitor.rcMonitor.right - text.right, 0);
      if (text.left < monitor.rcMonitor.left) OffsetRect(&text, monitor.rcMonitor.left - text.left, 0);
    }
  }
  SendMessageW(tooltip_, TTM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&text));
  SetWindowPos(tooltip_, nullptr, text.left, text.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

BOOL CQzPropertyCtl::OnNotify(NMHDR* header, LRESULT* result) {
  // A tooltip about to show sits exactly over the text it completes.
  if (header && header->hwndFrom == tooltip_ && header->code == static_cast<UINT>(TTN_SHOW)) {
    // A nonzero result tells the tooltip that its position is already set; otherwise the control
    // places itself.
    if (PlaceTooltip(header->idFrom)) {
      *result = 1;
      return TRUE;
    }
    return FALSE;
  }
  for (tQZPROPERTYITEM* item : rows_)
    if (item->valueHandler && item->valueHandler->OnNotify(header, result)) return TRUE;
  return FALSE;
}

LRESULT CQzPropertyCtl::NotifyPopup(CQzPropertyCtlControlHandler* handler, HWND popup, UINT message, WPARAM wParam,
                                    LPARAM lParam) {
  // The owner hears only of a popup's start and end. The notification lives on this stack frame,
  // so its pointer is good just during the send, and the owner's answer isn't used.
  if (message != WM_INITDIALOG && message != WM_DESTROY) return 0;
  tQZPROPERTYNOTIFY notify{};
  notify.header.hwndFrom = window_;
  notify.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window_));
  notify.header.code = static_cast<UINT>(kQzPropNotifyPopup);
  notify.popup = popup;
  notify.message = message;
  notify.wParam = wParam;
  notify.lParam = lParam;
  notify.item = handler ? handler->Item() : nullptr;
  SendMessageW(NotifyTarget(), WM_NOTIFY, notify.header.idFrom, reinterpret_cast<LPARAM>(&notify));
  return 0;
}

// ---- tooltips ----

void CQzPropertyCtl::UpdateTooltips() {
  if (!tooltip_ || !window_) return;
  // Every tool goes; a count that stops falling ends the clearing all the same.
  for (LRESULT count = SendMessageW(tooltip_, TTM_GETTOOLCOUNT, 0, 0); count > 0;) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    if (!SendMessageW(tooltip_, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool))) break;
    SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    const LRESULT left = SendMessageW(tooltip_, TTM_GETTOOLCOUNT, 0, 0);
    if (left >= count) break;
    count = left;
  }
  HDC dc = GetDC(window_);
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i) {
    tQZPROPERTYITEM* item = rows_[static_cast<size_t>(i)];
    if (!HasHeight(item)) continue;
    auto add = [&](UINT_PTR id, const RECT& rect, const std::wstring& text) {
      TTTOOLINFOW info{};
      info.cbSize = sizeof(info);
      // TTF_SUBCLASS makes the control watch the grid's mouse messages itself; TTF_TRANSPARENT
      // passes mouse messages through the tip, which lies right over the text.
      info.uFlags = TTF_SUBCLASS | TTF_TRANSPARENT;
      info.hwnd = window_;
      info.uId = id;
      info.rect = rect;
      // Tools hold client rectangles, so they fit only the scroll position they were added at.
      OffsetRect(&info.rect, 0, -scrollY_);
      info.lpszText = const_cast<wchar_t*>(text.c_str());
      SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    };
    if (item->styleHandler->IsNameTruncated(dc)) add(static_cast<UINT_PTR>(i), item->rcName, item->styleHandler->Name());
    if (item->valueHandler && item->valueHandler->MeasureValueOverflow(dc) > 0) {
      std::wstring text = item->valueHandler->GetText();
      if (text.size() > kValueTipLength) text.resize(kValueTipLength);
      add(static_cast<UINT_PTR>(i + count), item->rcValue, text);
    }
  }
  ReleaseDC(window_, dc);
}

// ---- categories ----

unsigned CQzPropertyCtl::CategorySetKey() const {
  // Folds the buttons' row indexes, in order, into one number under which ChooseCategory remembers
  // a choice. Multiplication binds before the OR: a key of 2 and row 5 give 18 | 5 = 23. The
  // unsigned arithmetic simply wraps when it overflows.
  unsigned key = kCategoryKeySeed;
  for (int i = 0; i < categoryBar_->ButtonCount(); ++i)
    key = key * kCategoryKeyFactor | static_cast<unsigned>(categoryBar_->Button(i).rowIndex);
  return key;
}

void CQzPropertyCtl::ChooseCategory(int* startIndex, int* stopLevel) {
  // Rebuilds the bar from the rows and picks the button whose rows are to be shown. The old button
  // and the id of its row are read first, before Clear empties the bar.
  const int previousButton = categoryBar_->Selection();
  int previousId = -1;
  if (previousButton >= 0 && previousButton < categoryBar_->ButtonCount())
    if (const tQZPROPERTYITEM* row = GetItem(static_cast<int>(categoryBar_->Button(previousButton).rowIndex)))
      previousId = row->desc->id;
  if (previousId >= 0) lastCategoryId_ = previousId;
  categoryBar_->Clear();
  int skip = -1;
  for (int i = 0; i < GetItemCount(); ++i) {
    tQZPROPERTYITEM* item = rows_[static_cast<size_t>(i)];
    // A hidden row takes its descendants with it: after one at level 1, rows of level 2 and deeper
    // are passed over until level 1 or less comes.
    if (skip >= 0 && item->level > skip) continue;
    skip = (item->flags & QZPROPITEM_HIDDEN) ? item->level : -1;
    if (skip < 0 && (item->desc->flags & QZPROPDESC_CATEGORY))
      categoryBar_->AddButton(item->styleHandler->Name(), i, !(item->flags & QZPROPITEM_DISABLED));
  }
  const int count = categoryBar_->ButtonCount();
  if (count == 0) {
    categoryBar_->StoreSelection(-1);
    return;
  }
  int chosen = previousButton;
  const bool forced = forceCategoryReselect_ != FALSE;
  // By id, the choice follows its category to wherever its button now stands, and with equal ids
  // the last wins. In other modes the button position is kept, unless this set of buttons has a
  // remembered choice and no reselect is forced.
  if (categoryMode_ == QZPROPCAT_SAMEID) {
    chosen = -1;
    for (int b = 0; b < count; ++b)
      if (GetItem(static_cast<int>(categoryBar_->Button(b).rowIndex))->desc->id == lastCategoryId_) chosen = b;
  } else {
    const unsigned key = CategorySetKey();
    auto found = categoryMemory_.find(key);
    if (found != categoryMemory_.end() && !forced) chosen = found->second;
  }
  bool clearRows = chosen != previousButton || forced;
  // Falls back on the first enabled button when the choice is missing, out of range or disabled.
  // With all of them disabled it stays -1, and the outputs keep what the caller put there.
  if (chosen < 0 || chosen >= count || !categoryBar_->Button(chosen).enabled) {
    chosen = -1;
    for (int b = 0; b < count && chosen < 0; ++b)
      if (categoryBar_->Button(b).enabled) chosen = b;
    clearRows = true;
  }
  if (categoryMode_ == QZPROPCAT_PERSET && chosen >= 0) {
    try {
      categoryMemory_[CategorySetKey()] = chosen;
    } catch (const std::bad_alloc&) {
    }
  }
  forceCategoryReselect_ = FALSE;
  // The selected row may belong to the category being left. Deselecting is posted because
  // SelectItem lays the grid out itself.
  if (clearRows && GetSelectedIndex() >= 0) PostMessageW(window_, QZWM_PROPGRID_SELECT, 0, 0);
  categoryBar_->StoreSelection(chosen);
  if (chosen < 0) return;
  // The category's rows begin right after its own: a category at row 4, level 0, gives start 5 and
  // stop level 0.
  const int row = static_cast<int>(categoryBar_->Button(chosen).rowIndex);
  *startIndex = row + 1;
  *stopLevel = rows_[static_cast<size_t>(row)]->level;
  lastCategoryId_ = rows_[static_cast<size_t>(row)]->desc->id;
}

int CQzPropertyCtl::GetSelectedCategoryId() const {
  if (!categoryBar_) return -1;
  const int b = categoryBar_->Selection();
  if (b < 0 || b >= categoryBar_->ButtonCount()) return -1;
  const tQZPROPERTYITEM* row = GetItem(static_cast<int>(categoryBar_->Button(b).rowIndex));
  return row ? row->desc->id : -1;
}

bool CQzPropertyCtl::FindCategoryButton(int id, long long* index) const {
  if (!categoryBar_) return false;
  for (int b = 0; b < categoryBar_->ButtonCount(); ++b) {
    const tQZPROPERTYITEM* row = GetItem(static_cast<int>(categoryBar_->Button(b).rowIndex));
    if (row && row->desc->id == id) {
      if (index) *index = b;
      return true;
    }
  }
  return false;
}

void CQzPropertyCtl::SelectCategoryById(int id) {
  long long button = -1;
  if (FindCategoryButton(id, &button)) categoryBar_->SetSelection(static_cast<int>(button));
}

// ---- the window ----

LRESULT CQzPropertyCtl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The divider's splitter sees every message first; it lays the grid out
  // through QZWM_LAYOUT_REQUEST.
  LRESULT dividerResult = 0;
  // WM_SIZE goes on even when the divider took it, since OnSize has to run as well.
  if (divider_.HandleMessage(window, message, wParam, lParam, &dividerResult) && message != WM_SIZE)
    return dividerResult;
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_DESTROY:
      OnDestroy();
      break;
    case WM_SIZE:
      OnSize();
      return 0;
    case QZWM_LAYOUT_REQUEST:
      PlaceDividerIfNeeded();
      RefreshLayout(FALSE, -1);
      RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
      return 0;
    case QZWM_PROPGRID_RELAYOUT:
      RefreshLayout(FALSE, -1);
      return 0;
    case QZWM_PROPGRID_SELECT:
      SelectItem(reinterpret_cast<tQZPROPERTYITEM*>(lParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_VSCROLL:
      OnVScroll(LOWORD(wParam));
      return 0;
    case WM_MOUSEWHEEL: {
      // Three lines a notch; part notches (a touchpad's) add up.
      SIZE line{};
      GetScrollSteps(nullptr, &line);
      const int notches = QzWheel_TakeNotches(wParam, &wheelRemainder_);
      // A turn away from the user is positive and scrolls up: with 20-pixel lines, one notch takes
      // 60 from scrollY_.
      if (notches) ScrollTo(scrollY_ - notches * kWheelLinesANotch * line.cy);
      return 0;
    }
    case WM_GETDLGCODE:
      return kGridDlgCode;
    case WM_MOUSEACTIVATE:
      mouseActivated_ = TRUE;
      break;
    case WM_SETFOCUS:
      OnFocus(true);
      return 0;
    case WM_KILLFOCUS:
      OnFocus(false);
      return 0;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK:
    case WM_LBUTTONUP: case WM_RBUTTONUP:
      OnButton(message, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSEMOVE:
      if (tQZPROPERTYITEM* item = GetItem(mouseCaptureIndex_)) {
        if (item->valueHandler)
          item->valueHandler->OnMouse(message, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) + scrollY_);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Another window may take the capture without a button release; the row is forgotten so
      // later moves don't reach its handler.
      mouseCaptureIndex_ = -1;
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (OnKeyDown(static_cast<UINT>(wParam), lParam, GetKeyState(VK_SHIFT) < 0)) return 0;
      break;
    case WM_NEXTDLGCTL:
      MoveSelection(GetKeyState(VK_SHIFT) < 0, FALSE);
      return 0;
    case WM_COMMAND:
      if (OnCommand(wParam, lParam)) return 0;
      break;
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (OnNotify(reinterpret_cast<NMHDR*>(lParam), &result)) return result;
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
