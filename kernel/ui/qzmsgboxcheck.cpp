/*
 * Builds a question box from a dialog template made in memory and runs it modally. The style flags
 * choose the buttons and the icon; the controls are created at a placeholder size, and on
 * WM_INITDIALOG the dialog procedure fills, measures and places them. A Question on the caller's
 * stack carries the input in and the check box state back, while the pressed button returns as the
 * dialog's result. The remembering form looks in the settings store before it asks and writes
 * there afterwards.
 */
#include "kernel/ui/qzmsgboxcheck.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/ui/qzerrorbox.h"

namespace {

// These ids stay clear of the button ids, which are the IDOK to IDNO answers themselves.
constexpr int kIdIcon = 100;
constexpr int kIdText = 101;
constexpr int kIdCheck = 102;
// Layout takes these sizes as pixels, not as dialog units.
constexpr int kMargin = 11;
constexpr int kGap = 7;
constexpr int kTextWidth = 320;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kIconSize = 32;
// Class ordinals that a dialog template accepts in place of a class name, after a 0xFFFF word.
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kStaticAtom = 0x0082;

struct QzMsgBoxCheckButton {
  int id;
  const wchar_t* text;
};

// The list order is both the left-to-right order on screen and the index that MB_DEFBUTTON1 to 3
// pick from. A type not listed gets a single OK.
std::vector<QzMsgBoxCheckButton> ButtonsOf(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}};
    case MB_YESNO: return {{IDYES, L"&Yes"}, {IDNO, L"&No"}};
    case MB_YESNOCANCEL: return {{IDYES, L"&Yes"}, {IDNO, L"&No"}, {IDCANCEL, L"Cancel"}};
    case MB_RETRYCANCEL: return {{IDRETRY, L"&Retry"}, {IDCANCEL, L"Cancel"}};
    default: return {{IDOK, L"OK"}};
  }
}

const wchar_t* IconOf(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_ERROR;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_WARNING;
    case MB_ICONASTERISK: return IDI_INFORMATION;
    default: return nullptr;
  }
}

// A dialog template in memory: the frame, then its items, each on a DWORD boundary.
class Template {
 public:
  // resize zeroes the header, so cdit starts at 0 and Add counts it up. DS_SETFONT makes the point
  // size and font name after the title part of the format.
  Template(DWORD style, DWORD exStyle, const wchar_t* title) {
    Align();
    const size_t at = words_.size();
    words_.resize(at + sizeof(DLGTEMPLATE) / sizeof(WORD));
    auto* t = reinterpret_cast<DLGTEMPLATE*>(&words_[at]);
    t->style = style | DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t->dwExtendedStyle = exStyle;
    // Kept as an index, because growth of words_ can move the buffer and leave a pointer dangling.
    countAt_ = at;
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the dialog class
    Text(title);
    words_.push_back(8);  // points
    Text(L"MS Shell Dlg");
  }
  void Add(WORD atom, const wchar_t* text, int id, DWORD style) {
    Align();
    const size_t at = words_.size();
    words_.resize(at + sizeof(DLGITEMTEMPLATE) / sizeof(WORD));
    auto* item = reinterpret_cast<DLGITEMTEMPLATE*>(&words_[at]);
    item->style = style | WS_CHILD | WS_VISIBLE;
    item->id = static_cast<WORD>(id);
    item->cx = 10;
    item->cy = 10;
    // 0xFFFF marks the next word as a class ordinal. push_back may reallocate, so item must not be
    // used from here on.
    words_.push_back(0xFFFF);
    words_.push_back(atom);
    Text(text);
    words_.push_back(0);  // no creation data
    reinterpret_cast<DLGTEMPLATE*>(&words_[countAt_])->cdit++;
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  // Two WORDs make a DWORD, so an odd count needs one word of padding. With the title "Hi" the
  // frame takes 9+2+3+1+13 = 28 words and needs none; an item with empty text adds 13, and the 41
  // become 42 before the next item.
  void Align() {
    if (words_.size() % 2) words_.push_back(0);
  }
  void Text(const wchar_t* text) {
    for (const wchar_t* ch = text ? text : L""; *ch; ++ch) words_.push_back(static_cast<WORD>(*ch));
    words_.push_back(0);
  }
  std::vector<WORD> words_;
  size_t countAt_ = 0;
};

// Shared by QzMsgBox_CustomCheck and QuestionProc, and alive for as long as the modal call runs.
// checked goes in as the first state and comes out as the last.
struct Question {
  const wchar_t* text;
  UINT style;
  BOOL checked;
  std::vector<QzMsgBoxCheckButton> buttons;
};

bool HasButton(const Question* q, int id) {
  for (const QzMsgBoxCheckButton& b : q->buttons)
    if (b.id == id) return true;
  return false;
}

// Places the icon, the text, the check box and the buttons (right-aligned) and sizes the box to them.
void Layout(HWND dialog, const Question* q) {
  HWND text = GetDlgItem(dialog, kIdText), check = GetDlgItem(dialog, kIdCheck);
  HDC dc = GetDC(dialog);
  // The texts must be measured in the dialog's own font, which a fresh DC does not have selected.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
  RECT measured{0, 0, kTextWidth, 0};
  // kTextWidth is the wrapping width: short text shrinks the rectangle, and one overlong word
  // widens it. DT_NOPREFIX matches the control's SS_NOPREFIX, so an ampersand is measured as it is
  // drawn.
  DrawTextW(dc, q->text, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  wchar_t checkText[512] = {};
  GetWindowTextW(check, checkText, 512);
  RECT checkRect{0, 0, kTextWidth, 0};
  DrawTextW(dc, checkText, -1, &checkRect, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  const bool icon = IconOf(q->style) != nullptr;
  const int textLeft = kMargin + (icon ? kIconSize + kGap : 0);
  const int textHeight = std::max<int>(measured.bottom, icon ? kIconSize : 0);
  const int checkWidth = checkRect.right + GetSystemMetrics(SM_CXMENUCHECK) + 8;
  const int checkHeight = std::max<int>(checkRect.bottom, GetSystemMetrics(SM_CYMENUCHECK)) + 2;
  const int buttons = static_cast<int>(q->buttons.size());
  const int buttonsWidth = buttons * kButtonWidth + (buttons - 1) * kGap;
  // With an icon, text 200 wide, a check box 150 wide and two buttons: textLeft is 11+32+7 = 50,
  // buttonsWidth 2*75+7 = 157, and the client width max(250, 200, 157)+11 = 261. The buttons then
  // start at 93 and end at 250.
  const int clientWidth =
      std::max({textLeft + static_cast<int>(measured.right), textLeft + checkWidth, buttonsWidth}) + kMargin;
  int y = kMargin;
  if (icon) MoveWindow(GetDlgItem(dialog, kIdIcon), kMargin, y, kIconSize, kIconSize, FALSE);
  MoveWindow(text, textLeft, y, static_cast<int>(measured.right), textHeight, FALSE);
  y += textHeight + kGap;
  MoveWindow(check, textLeft, y, checkWidth, checkHeight, FALSE);
  y += checkHeight + kGap;
  int x = clientWidth - kMargin - buttonsWidth;
  for (const QzMsgBoxCheckButton& b : q->buttons) {
    MoveWindow(GetDlgItem(dialog, b.id), x, y, kButtonWidth, kButtonHeight, FALSE);
    x += kButtonWidth + kGap;
  }
  // Adjusting for the border moves left and top below zero, so only the differences are used
  // afterwards.
  RECT frame{0, 0, clientWidth, y + kButtonHeight + kMargin};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  RECT at{};
  GetWindowRect(dialog, &at);
  HWND owner = GetWindow(dialog, GW_OWNER);
  RECT centre{};
  if (owner && IsWindowVisible(owner)) GetWindowRect(owner, &centre);
  else SystemParametersInfoW(SPI_GETWORKAREA, 0, &centre, 0);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  SetWindowPos(dialog, nullptr, centre.left + (centre.right - centre.left - w) / 2,
               std::max<LONG>(0, centre.top + (centre.bottom - centre.top - h) / 2), w, h,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK QuestionProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  // Still null for messages that arrive before WM_INITDIALOG.
  auto* q = reinterpret_cast<Question*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      q = reinterpret_cast<Question*>(lp);
      SetWindowLongPtrW(dialog, DWLP_USER, lp);
      SetDlgItemTextW(dialog, kIdText, q->text);
      if (const wchar_t* icon = IconOf(q->style))
        SendDlgItemMessageW(dialog, kIdIcon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, icon)), 0);
      CheckDlgButton(dialog, kIdCheck, q->checked ? BST_CHECKED : BST_UNCHECKED);
      // Yes/No offers no answer for closing, so the close box is greyed. A lone button keeps it,
      // and closing then counts as that button.
      if (!HasButton(q, IDCANCEL) && q->buttons.size() > 1) EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_GRAYED);
      Layout(dialog, q);
      // The flag's bits shifted down give an index: MB_DEFBUTTON3 gives 2, which with two buttons
      // is out of range and falls back to the first.
      const size_t defaultIndex = ((q->style & MB_DEFMASK) >> 8) < q->buttons.size() ? ((q->style & MB_DEFMASK) >> 8) : 0;
      HWND button = GetDlgItem(dialog, q->buttons[defaultIndex].id);
      SendMessageW(dialog, DM_SETDEFID, static_cast<WPARAM>(q->buttons[defaultIndex].id), 0);
      SetFocus(button);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      // The check box toggles itself, so its clicks need no answer. Escape also arrives here as
      // IDCANCEL, with a high word of 0 that equals BN_CLICKED.
      if (HIWORD(wp) != BN_CLICKED || id == kIdCheck || !q) return FALSE;
      // Escape and the close box answer Cancel only where a Cancel (or the only OK) is offered.
      int answer = id;
      if (id == IDCANCEL && !HasButton(q, IDCANCEL)) {
        if (q->buttons.size() != 1) return TRUE;
        answer = q->buttons[0].id;
      } else if (!HasButton(q, id)) {
        return FALSE;
      }
      // The tick is read while the control still exists, whichever button was pressed.
      q->checked = IsDlgButtonChecked(dialog, kIdCheck) == BST_CHECKED;
      EndDialog(dialog, answer);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

int QzMsgBox_CustomCheck(HWND owner, const wchar_t* caption, const wchar_t* text, UINT style, const wchar_t* checkText,
                         BOOL* checked) {
  // An installed box gets the caption as passed, even null, and *checked is not touched.
  if (QzErrorHandler_InstalledBox()) return QzErrorHandler_ShowText(owner, caption, text, style);
  wchar_t programCaption[128] = {};
  if (!caption) {
    QzErrorHandler_GetCaption(programCaption, 128);
    caption = programCaption;
  }
  Question q{text ? text : L"", style, checked && *checked, ButtonsOf(style)};
  const bool systemModal = (style & MB_SYSTEMMODAL) != 0;
  Template t(systemModal ? DS_SYSMODAL : 0, systemModal ? WS_EX_TOPMOST : 0, caption ? caption : L"");
  t.Add(kStaticAtom, L"", kIdIcon, SS_ICON);
  t.Add(kStaticAtom, L"", kIdText, SS_LEFT | SS_NOPREFIX);
  t.Add(kButtonAtom, checkText ? checkText : L"", kIdCheck, BS_AUTOCHECKBOX | WS_TABSTOP);
  // Items are added in tab order, so the buttons follow the check box; the initial focus still
  // goes to the default button.
  for (const QzMsgBoxCheckButton& b : q.buttons) t.Add(kButtonAtom, b.text, b.id, BS_PUSHBUTTON | WS_TABSTOP);
  const INT_PTR answer = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.Get(), owner, &QuestionProc,
                                                 reinterpret_cast<LPARAM>(&q));
  // Failure gives 0 or -1, and *checked then keeps its value.
  if (answer <= 0) return 0;
  if (checked) *checked = q.checked;
  return static_cast<int>(answer);
}

int QzMsgBox_AskOnce(HWND owner, HQZMETRIC key, int id, const wchar_t* caption, const wchar_t* text, UINT style,
                     const wchar_t* checkText, int remembered) {
  int32_t stored = 0;
  // A stored 0 or IDCANCEL counts as no answer. Without a key the question is always asked.
  if (key && SUCCEEDED(QzGetMetricEx(key, id, &stored, 0, IDOK, IDNO)) && stored != 0 && stored != IDCANCEL)
    return stored;
  BOOL checked = FALSE;
  const int answer = QzMsgBox_CustomCheck(owner, caption, text, style, checkText, &checked);
  // With remembered IDYES (6), a ticked No (7) is returned but not stored.
  if (key && checked && answer != 0 && answer != IDCANCEL && (remembered == 0 || answer == remembered))
    QzSetMetric(key, id, answer);
  return answer;
}

// S_FALSE tells the caller that there was nothing to forget.
HRESULT QzMsgBox_ForgetAnswer(HQZMETRIC key, int id) {
  if (!key) return E_INVALIDARG;
  return QzDoesMetricExist(key, id) ? QzDeleteMetric(key, id) : S_FALSE;
}
