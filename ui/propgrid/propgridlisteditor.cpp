/*
 * Runs the two list editors of a choice row. The in-place list shows one line over the cell beside
 * a button and opens the drop-down, which runs nested inside it. A pick in the drop-down is held
 * until its window is destroyed, then reported to the in-place list, which passes it on to its own
 * target; steps made in place are reported at once. Both subclass their list box with ListProc,
 * and both go back to the starting choice on Escape.
 */
#include "ui/propgrid/propgridlisteditor.h"

#include <windowsx.h>

#include <algorithm>

#include "kernel/ui/qzuifont.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

constexpr DWORD kInPlaceStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD kInPlaceListStyle = 0x56000001;  // child, visible, clip siblings, tab stop, notify
constexpr DWORD kDropDownStyle = WS_POPUP | WS_VISIBLE | WS_BORDER;
constexpr DWORD kDropDownListStyle = 0x56230001;  // the same with a vertical scroll bar and group
constexpr int kPropGridListEditorNormalFont = 100;
constexpr wchar_t kPreviousProcProperty[] = L"WndProc";
int g_runningInPlaceLists = 0;
int g_runningDropDowns = 0;

// The lists' own procedure: double clicks and wheel turns go to the editor,
// and a released click in the drop-down asks it to close.
LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropW(list, kPreviousProcProperty));
  HWND editor = GetParent(list);
  switch (message) {
    case WM_LBUTTONDBLCLK:
      SendMessageW(editor, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
      return 0;
    case WM_MOUSEWHEEL:
      return SendMessageW(editor, message, wParam, lParam);
    case WM_LBUTTONUP: {
      // The list box handles the release first, so its selection is up to date before the check is
      // posted. WS_POPUP tells the drop-down from the in-place editor, and wParam 1 closes it
      // whether or not it holds the focus.
      const LRESULT result = CallWindowProcW(previous, list, message, wParam, lParam);
      if (GetWindowLongPtrW(editor, GWL_STYLE) & WS_POPUP) PostMessageW(editor, QZWM_PROPEDITOR_FOCUSCHECK, 1, 0);
      return result;
    }
    case WM_DESTROY:
      // The old procedure goes back before the property is removed; previous was read at the top,
      // so the last call still has it.
      SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      RemovePropW(list, kPreviousProcProperty);
      return CallWindowProcW(previous, list, message, wParam, lParam);
    default:
      return previous ? CallWindowProcW(previous, list, message, wParam, lParam)
                      : DefWindowProcW(list, message, wParam, lParam);
  }
}

void SubclassList(HWND list) {
  if (!list) return;
  const LONG_PTR previous = GetWindowLongPtrW(list, GWLP_WNDPROC);
  // Stored before the procedure is swapped, because ListProc reads it with every message.
  SetPropW(list, kPreviousProcProperty, reinterpret_cast<HANDLE>(previous));
  SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListProc));
}

void AddLine(HWND list, const std::wstring& line) {
  const std::wstring shown = line.size() > kQzPropChoiceLimit ? line.substr(0, kQzPropChoiceLimit) : line;
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
}

}  // namespace

std::vector<std::wstring> PropGrid_SplitChoices(const std::wstring& text) {
  // A choice's index is its line here, so whatever counts choices or fills lists must split the
  // same way. Empty lines in the middle count, but a closing line feed adds none: "a\n\nb" gives
  // three lines, "a\n" one, an empty text none.
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == L'\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// ---- the drop-down list ----

void CQzPCCHDlg_List::SetSelection(int selection, bool mixed) {
  selection_ = selection;
  if (mixed) listFlags_ |= kMixed;
  else listFlags_ &= ~kMixed;
}

HRESULT CQzPCCHDlg_List::RunPopup(const RECT& cell, HWND parent, CQzPropertyCtlControlHandler* valueHandler,
                                  int what) {
  DialogTemplateBuilder builder(kDropDownStyle, WS_EX_CONTROLPARENT);
  builder.AddItem(L"ListBox", kQzPropEditorControl, kDropDownListStyle);
  // Kept for Escape; clearing kChanged makes an untouched list end as withdrawn.
  startSelection_ = selection_;
  listFlags_ &= ~kChanged;
  return RunEditor(g_runningDropDowns, builder, cell, parent, valueHandler, what);
}

void CQzPCCHDlg_List::Place(HWND dialog) {
  HWND list = List();
  const int lines = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  const int lineHeight = std::max(1, static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0)));
  int widest = 0;
  HDC dc = GetDC(list);
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kPropGridListEditorNormalFont));
  for (const std::wstring& line : PropGrid_SplitChoices(choices_)) {
    SIZE size{};
    GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(std::min(line.size(), kQzPropChoiceLimit)), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
  }
  SelectObject(dc, oldFont);
  ReleaseDC(list, dc);
  RECT r = ScreenCell();
  r.top = r.bottom;
  // Three lines of 16 pixels make 48, and an empty list still gets one line. Beyond
  // kMaxVisibleLines the height stops growing and the scroll bar's width is added instead.
  r.bottom = r.top + std::max(1, std::min(lines, kMaxVisibleLines)) * lineHeight;
  if (lines > kMaxVisibleLines) widest += GetSystemMetrics(SM_CXVSCROLL);
  // Widens to the left, keeping the right edge on the cell's: a cell from 100 to 200 with a text
  // 150 wide starts at 50.
  if (r.right - r.left < widest) r.left = r.right - widest;
  r.top -= 1;
  r.bottom += 1;
  RECT frame = r;
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  r.right += (frame.right - frame.left) - (r.right - r.left);
  r.bottom += (frame.bottom - frame.top) - (r.bottom - r.top);
  // Kept on the desktop.
  RECT desktop{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &desktop, 0);
  // An empty rectangle, as after a failed call, skips the fitting. The left edge is fitted after
  // the right, so a list too wide keeps its beginning in view.
  if (desktop.right > desktop.left) {
    if (r.right > desktop.right) OffsetRect(&r, desktop.right - r.right, 0);
    if (r.left < desktop.left) OffsetRect(&r, desktop.left - r.left, 0);
    if (r.bottom > desktop.bottom) OffsetRect(&r, 0, desktop.bottom - r.bottom);
  }
  PlaceOn(r);
}

INT_PTR CQzPCCHDlg_List::EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      HWND list = List();
      SubclassList(list);
      // Font and lines must be in before Place, which asks for line height and count. A mixed row
      // passes -1, which leaves no line selected.
      SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(QzGetUIFont(kPropGridListEditorNormalFont)), FALSE);
      for (const std::wstring& line : PropGrid_SplitChoices(choices_)) AddLine(list, line);
      SendMessageW(list, LB_SETCURSEL, IsMixed() ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(selection_), 0);
      Place(dialog);
      SetFocus(list);
      return FALSE;
    }
    case WM_SIZE: {
      RECT client;
      GetClientRect(dialog, &client);
      MoveWindow(List(), 0, 0, client.right, client.bottom, TRUE);
      if (!IsMixed()) SendMessageW(List(), LB_SETTOPINDEX, static_cast<WPARAM>(selection_), 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kQzPropEditorControl && HIWORD(wParam) == LBN_SELCHANGE) {
        const int line = static_cast<int>(SendMessageW(List(), LB_GETCURSEL, 0, 0));
        if (line >= 0) {
          // Just noted here; the report waits for WM_DESTROY, so moving through the open list
          // doesn't change the row yet.
          selection_ = line;
          listFlags_ &= ~kMixed;
          listFlags_ |= kChanged;
        }
        return TRUE;
      }
      break;
    case QZWM_PROPEDITOR_FOCUSCHECK:
      if ((wParam & 1) || !HoldsFocus()) Close(QZPOPUP_END_ENTER);
      return TRUE;
    case WM_DESTROY:
      // Any end but Escape keeps a changed choice. Otherwise the starting choice is put back and
      // reported as withdrawn, even if nothing was touched, so the in-place list hears of the end.
      if ((listFlags_ & kChanged) && EndReason() != QZPOPUP_END_ESCAPE) {
        Report(QZPROPCHANGE_FINAL);
      } else {
        selection_ = startSelection_;
        Report(QZPROPCHANGE_WITHDRAWN);
      }
      break;
    default:
      break;
  }
  return CQzPropPopupEditor::EditorProc(dialog, message, wParam, lParam);
}

// ---- the in-place list ----

void CQzPCCHDlg_ListInPlace::SetSelection(int selection, bool mixed) {
  selection_ = selection;
  if (mixed) listFlags_ |= kMixed;
  else listFlags_ &= ~kMixed;
  // Before the window exists only the values are kept; WM_INITDIALOG calls again to fill the list.
  // A mixed row gets a blank line on top, which shifts the choices down by one.
  if (List()) {
    SendMessageW(List(), LB_RESETCONTENT, 0, 0);
    blankLines_ = 0;
    if (mixed) {
      AddLine(List(), L"");
      blankLines_ = 1;
    }
    for (const std::wstring& line : PropGrid_SplitChoices(choices_)) AddLine(List(), line);
    ShowCurrentLine();
  }
}

HRESULT CQzPCCHDlg_ListInPlace::RunPopup(const RECT& cell, HWND parent, CQzPropertyCtlControlHandler* valueHandler,
                                         int what, BOOL openDropDown) {
  DialogTemplateBuilder builder(kInPlaceStyle, 0);
  builder.AddItem(L"ListBox", kQzPropEditorControl, kInPlaceListStyle);
  startSelection_ = selection_;
  count_ = static_cast<int>(PropGrid_SplitChoices(choices_).size());
  openAtOnce_ = openDropDown != FALSE;
  return RunEditor(g_runningInPlaceLists, builder, cell, parent, valueHandler, what);
}

void CQzPCCHDlg_ListInPlace::ShowCurrentLine() {
  HWND list = List();
  if (!list) return;
  const int line = IsMixed() ? 0 : selection_ + blankLines_;
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
  SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(line), 0);
}

void CQzPCCHDlg_ListInPlace::RemoveBlankLine() {
  if (!blankLines_ || !List()) return;
  SendMessageW(List(), LB_DELETESTRING, 0, 0);
  blankLines_ = 0;
}

void CQzPCCHDlg_ListInPlace::Choose(int selection) {
  selection_ = selection;
  listFlags_ &= ~kMixed;
  // Stays set until a final report, so WM_DESTROY knows whether the steps still need one.
  listFlags_ |= kPending;
  ShowCurrentLine();
  Report(QZPROPCHANGE_STEP);
}

void CQzPCCHDlg_ListInPlace::Arrange(HWND dialog) {
  RECT client;
  GetClientRect(dialog, &client);
  const RECT button = ButtonRect();
  HWND list = List();
  const int lineHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  const int h = client.bottom - client.top;
  const int top = client.top + (h - lineHeight + 1) / 2;
  RECT box{client.left, top, button.left, top + lineHeight};
  MoveWindow(list, box.left, box.top, box.right - box.left, box.bottom - box.top, TRUE);
  ShowCurrentLine();
  // Only the line and the button belong to the window's shape; the rest of the cell shows the grid
  // beneath. SetWindowRgn takes over region, so just part is deleted here.
  HRGN region = CreateRectRgnIndirect(&box);
  HRGN part = CreateRectRgnIndirect(&button);
  CombineRgn(region, region, part, RGN_OR);
  DeleteObject(part);
  SetWindowRgn(dialog, region, TRUE);
}

void CQzPCCHDlg_ListInPlace::OpenDropDown() {
  if (IsDropDownOpen()) return;
  dropDown_.SetChoices(choices_);
  dropDown_.SetSelection(selection_, IsMixed());
  dropDown_.callbackTarget = this;
  listFlags_ |= kDropDownOpen;
  InvalidateRect(window_, nullptr, FALSE);
  // Returns when the drop-down has closed; this editor may be gone by then, hence the test of
  // window_ below.
  dropDown_.RunPopup(CellInEditor(), window_, valueHandler_, QZPROPSOURCE_DROPDOWN);
  listFlags_ &= ~kDropDownOpen;
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void CQzPCCHDlg_ListInPlace::OnPopupChange(CQzPCH_CallbackInterface* source, int what, int code) {
  if (what != QZPROPSOURCE_DROPDOWN || source != &dropDown_) return;
  if (!dropDown_.IsMixed()) {
    // Worked out before selection_ and kMixed are overwritten. Leaving the mixed state counts as a
    // move even when the index stays the same.
    const bool moved = dropDown_.Selection() != selection_ || IsMixed();
    selection_ = dropDown_.Selection();
    listFlags_ &= ~kMixed;
    RemoveBlankLine();
    if (moved) listFlags_ |= kPending;
    ShowCurrentLine();
    if (moved || (listFlags_ & kPending)) Report(code);
  }
  if (code == QZPROPCHANGE_FINAL || code == QZPROPCHANGE_WITHDRAWN) {
    // The final report is out, so WM_DESTROY must not send a second one. The focus check is posted
    // to run after this call, and closes the editor if the focus went elsewhere.
    if (code == QZPROPCHANGE_FINAL) listFlags_ &= ~kPending;
    if (window_) PostMessageW(window_, QZWM_PROPEDITOR_FOCUSCHECK, 0, 0);
  }
}

INT_PTR CQzPCCHDlg_ListInPlace::EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      HWND list = List();
      SubclassList(list);
      SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(QzGetUIFont(kPropGridListEditorNormalFont)), FALSE);
      SetSelection(selection_, IsMixed());
      PlaceOn(Cell());
      SetFocus(list);
      if (openAtOnce_) {
        openAtOnce_ = false;
        // Posted, so the dialog finishes its setup before the drop-down starts running.
        PostMessageW(dialog, QZWM_PROPEDITOR_OPENDROPDOWN, 0, 0);
      }
      return FALSE;
    }
    case WM_SIZE:
      Arrange(dialog);
      return TRUE;
    case WM_PAINT:
      PaintButton(dialog, IsDropDownOpen());
      return TRUE;
    case WM_MOUSEWHEEL:
      return TRUE;  // a turn of the wheel over the cell never changes the value
    case WM_COMMAND:
      if (LOWORD(wParam) != kQzPropEditorControl) break;
      switch (HIWORD(wParam)) {
        case LBN_SELCHANGE: {
          int line = static_cast<int>(SendMessageW(List(), LB_GETCURSEL, 0, 0));
          if (line < 0) return TRUE;
          if (blankLines_ && line == 0) return TRUE;  // still on the blank line of a mixed row
          line -= blankLines_;
          RemoveBlankLine();
          // Picking the line already shown opens the drop-down; another line, as reached with the
          // arrow keys, becomes the choice.
          if (line == selection_ && !IsMixed()) {
            ShowCurrentLine();
            PostMessageW(dialog, QZWM_PROPEDITOR_OPENDROPDOWN, 0, 0);
          } else {
            Choose(line);
          }
          return TRUE;
        }
        case LBN_DBLCLK:
          if (count_ > 0) {
            RemoveBlankLine();
            Choose(IsMixed() || selection_ + 1 >= count_ ? 0 : selection_ + 1);
          }
          return TRUE;
        case LBN_KILLFOCUS:
          // The drop-down takes the focus when it opens, which must not close its owner.
          if (!HoldsFocus() && !IsDropDownOpen()) Close(QZPOPUP_END_ENTER);
          return TRUE;
        default:
          return TRUE;
      }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const RECT button = ButtonRect();
      if (!PtInRect(&button, at)) break;
      // A click on the button while the drop-down is open first closes it. An equal message time
      // marks that same click, which then must not open it again.
      if (static_cast<DWORD>(GetMessageTime()) == dropDown_.CloseTime()) {
        SetFocus(List());
        return TRUE;
      }
      OpenDropDown();
      return TRUE;
    }
    case QZWM_PROPEDITOR_OPENDROPDOWN:
      OpenDropDown();
      return TRUE;
    case QZWM_PROPEDITOR_FOCUSCHECK:
      if (!HoldsFocus()) Close(QZPOPUP_END_ENTER);
      return TRUE;
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    case WM_DESTROY:
      if (listFlags_ & kPending) {
        // Steps were reported as they were made, so Escape has to report the starting choice to
        // take them back.
        if (EndReason() == QZPOPUP_END_ESCAPE) {
          selection_ = startSelection_;
          Report(QZPROPCHANGE_WITHDRAWN);
        } else {
          Report(QZPROPCHANGE_FINAL);
        }
      }
      listFlags_ &= ~kPending;
      break;
    default:
      break;
  }
  return CQzPropPopupEditor::EditorProc(dialog, message, wParam, lParam);
}
