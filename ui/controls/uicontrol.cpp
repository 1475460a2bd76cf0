/*
 * Carries a number or a colour between a binder and the Win32 controls of a dialog, and turns
 * control notifications into kinds of change. The number binder shows value_ as printf text in the
 * edit box and as an integer, value_ times scale_, in the spinner. It remembers the text last
 * written and last read, so its own writes can be told from typing. Setup has to come before the
 * first Update, which gives the spinner its range. Setting a value changes the binder alone; the
 * controls follow at the next Update.
 */
#include "ui/controls/uicontrol.h"

#include <commctrl.h>

#include <cmath>
#include <cwchar>

#include "ui/controls/colorctl.h"
#include "ui/controls/numbercolour.h"

namespace {
// Counts the terminating null, so text longer than 259 characters is cut when read.
constexpr int kTextCapacity = 260;
constexpr wchar_t kFallbackFormat[] = L"%g";

std::wstring ItemText(HWND dialog, int id) {
  wchar_t text[kTextCapacity] = {};
  GetDlgItemTextW(dialog, id, text, kTextCapacity);
  return text;
}

bool SameNoCase(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

// Rounding matters because scaled decimals often fall just short: 0.29 * 100 is 28.999..., which a
// plain cast would turn into 28 instead of 29.
int RoundAway(double value) { return static_cast<int>(std::lround(value)); }
}  // namespace

// Format hands swprintf exactly one double, so a format asking for another type or a second
// argument would read what was not passed. "%-8.2f" and "%g%%" pass; "%d", "%lf", "%*f" and plain
// text fail.
bool QzIsSingleDoubleFormat(const wchar_t* format) {
  if (!format) return false;
  int conversions = 0;
  for (const wchar_t* p = format; *p; ++p) {
    if (*p != L'%') continue;
    ++p;
    if (*p == L'%') continue;
    while (*p && wcschr(L"-+ #0", *p)) ++p;
    while (*p >= L'0' && *p <= L'9') ++p;
    if (*p == L'.') {
      ++p;
      while (*p >= L'0' && *p <= L'9') ++p;
    }
    // wcschr also finds the terminating null, so the end of the text is tested first. A lone "%"
    // at the end fails here, before the loop could step past the null.
    if (!*p || !wcschr(L"eEfFgG", *p)) return false;
    ++conversions;
  }
  return conversions == 1;
}

int Spinner_DefScrollProc(UINT message, WPARAM wParam, HWND spinner, int smallStep, int largeStep, int current) {
  if (message != WM_VSCROLL && message != WM_HSCROLL) return current;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: return current + smallStep;
    case SB_LINEDOWN: return current - smallStep;
    case SB_PAGEUP: return current + largeStep;
    case SB_PAGEDOWN: return current - largeStep;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // The position is asked from the spinner because the scroll message itself carries only 16
      // bits of it.
      return spinner ? static_cast<int>(SendMessageW(spinner, UDM_GETPOS32, 0, 0)) : current;
    default:
      return current;
  }
}

BOOL CQzUIControl::OnDialogMessage(HWND, UINT, WPARAM, LPARAM, void*, int* kind) {
  if (kind) *kind = QZUICHANGE_NONE;
  return FALSE;
}

HWND CQzUIControl::GetControlWindow(HWND dialog, int index) const {
  return index == 0 ? GetDlgItem(dialog, controlId_) : nullptr;
}

CQzUIEditSpinControl::CQzUIEditSpinControl(int editId, int spinnerId) : CQzUIControl(editId), spinnerId_(spinnerId) {
  SetValue(0.0);
}

void CQzUIEditSpinControl::Setup(double minimum, double maximum, double neutral, double scale, double precision,
                                 double smallStep, double largeStep, DWORD spinFlags, const wchar_t* format,
                                 DWORD extra) {
  minimum_ = minimum;
  maximum_ = maximum;
  neutral_ = neutral;
  scale_ = scale;
  precision_ = precision;
  smallStep_ = smallStep;
  largeStep_ = largeStep;
  spinFlags_ = spinFlags;
  format_ = QzIsSingleDoubleFormat(format) ? format : kFallbackFormat;
  extra_ = extra;
  // The remembered text was made with the earlier format; left as it was, Retrieve would compare
  // the box with a stale form.
  lastWritten_ = Format(value_);
}

std::wstring CQzUIEditSpinControl::Format(double value) const {
  wchar_t text[kTextCapacity] = {};
  // The constructor formats 0 before Setup has stored a format, so an empty one is expected here.
  const wchar_t* format = format_.empty() ? kFallbackFormat : format_.c_str();
  // A negative result means the text did not fit or could not be converted; the box then gets
  // empty text instead of a partial number.
  if (swprintf(text, kTextCapacity, format, value) < 0) text[0] = 0;
  return text;
}

void CQzUIEditSpinControl::SetValue(double value) {
  value_ = value;
  lastWritten_ = Format(value);
  SetMixed(false);
}

int CQzUIEditSpinControl::ToSpinner(double value) const { return RoundAway(value * scale_); }

double CQzUIEditSpinControl::Parse(const wchar_t* text) const {
  // In the mixed state value_ does not stand for what is shown, so the parser gets neutral_, the
  // same number Update gives the spinner.
  return QzTextToDoubleTokenEx(text, IsMixed() ? neutral_ : value_, minimum_, maximum_, nullptr, 0);
}

HWND CQzUIEditSpinControl::GetControlWindow(HWND dialog, int index) const {
  if (index == 0) return GetDlgItem(dialog, controlId_);
  if (index == 1) return GetDlgItem(dialog, spinnerId_);
  return nullptr;
}

void CQzUIEditSpinControl::Update(HWND dialog, BOOL initial) {
  HWND spinner = GetDlgItem(dialog, spinnerId_);
  HWND edit = GetDlgItem(dialog, controlId_);
  if (spinner) {
    if (initial) {
      // The range goes in before the position, because an up-down control clips a new position to
      // its range.
      SendMessageW(spinner, UDM_SETRANGE32, ToSpinner(minimum_), ToSpinner(maximum_));
      if (edit && spinFlags_) SendMessageW(spinner, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    }
    SendMessageW(spinner, UDM_SETPOS32, 0, ToSpinner(IsMixed() ? neutral_ : value_));
    InvalidateRect(spinner, nullptr, FALSE);
  }
  if (!edit) return;
  // Leaves the box and its caret alone when the text last read matches the text last written.
  // Clearing lastRead_ beforehand forces the write. Case is ignored, so "1E+05" and "1e+05" count
  // as the same text.
  if (!initial && SameNoCase(lastWritten_, lastRead_) && !IsMixed()) return;
  const DWORD live = liveTyping_;
  // SetWindowTextW raises EN_CHANGE before it returns; with live typing off, OnDialogMessage does
  // not take the binder's own text for the user's.
  liveTyping_ = 0;
  if (IsMixed()) {
    SetWindowTextW(edit, L"");
    lastRead_.clear();
  } else {
    lastWritten_ = Format(value_);
    lastRead_ = lastWritten_;
    SetWindowTextW(edit, lastWritten_.c_str());
  }
  liveTyping_ = live;
  if (spinner) InvalidateRect(edit, nullptr, FALSE);
}

// Returns TRUE when the text gave a new value or ended the mixed state. A box that was not
// rewritten keeps the typed text until the next Update.
BOOL CQzUIEditSpinControl::Retrieve(HWND dialog) {
  const std::wstring text = ItemText(dialog, controlId_);
  // Nothing to read when a mixed box is still empty, or when the text is the one last written or
  // already the form of value_. The last case follows live typing: EN_CHANGE stores 2 for "2"
  // while lastWritten_ still holds the older text.
  if ((text.empty() && IsMixed()) || text == lastWritten_ || (!IsMixed() && text == Format(value_))) return FALSE;
  lastRead_ = text;
  const bool wasMixed = IsMixed();
  const double number = Parse(text.c_str());
  // A difference within half the precision counts as display rounding. With precision_ 0.01 and a
  // value of 0.333, typing "0.330" differs by 0.003, so 0.333 is kept. In the mixed state any
  // number counts as a change.
  if (std::fabs(number - value_) > precision_ / 2.0 || wasMixed) {
    value_ = number;
    SetMixed(false);
    return TRUE;
  }
  SetMixed(false);
  lastRead_.clear();  // writes the shown value back
  Update(dialog, FALSE);
  return FALSE;
}

BOOL CQzUIEditSpinControl::OnDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, void*,
                                           int* kind) {
  int change = QZUICHANGE_NONE;
  BOOL mine = FALSE;
  if (message == WM_COMMAND && LOWORD(wParam) == controlId_) {
    switch (HIWORD(wParam)) {
      case EN_SETFOCUS:
        typed_ = false;
        mine = TRUE;
        break;
      case EN_KILLFOCUS:
        // Live typing has already stored the number, so Retrieve may find nothing new; typed_
        // still makes leaving the box a final change.
        change = (Retrieve(dialog) || typed_) ? QZUICHANGE_FINAL : QZUICHANGE_NONE;
        typed_ = false;
        mine = TRUE;
        break;
      case EN_CHANGE: {
        mine = TRUE;
        if (!liveTyping_) break;
        const std::wstring text = ItemText(dialog, controlId_);
        // A notification that brings no new text is not reported as another change.
        if (text == lastRead_) break;
        typed_ = true;
        lastRead_ = text;
        const double number = Parse(text.c_str());
        value_ = number;
        SetMixed(false);  // the shown text stays as typed
        change = QZUICHANGE_LIVE;
        break;
      }
      default:
        break;
    }
  } else if (message == WM_VSCROLL && lParam && reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, spinnerId_)) {
    mine = TRUE;
    const int code = LOWORD(wParam);
    bool typedChange = false;
    // The typed number then goes through the spinner's units as well: with scale_ 10, a typed 1.26
    // becomes position 13 and ends as 1.3.
    if (code == SB_ENDSCROLL + 1) typedChange = Retrieve(dialog) != FALSE;  // 9: commit typed text first
    // A scale of 0 would make the division below a division by zero.
    const double scale = scale_ == 0.0 ? 1.0 : scale_;
    // Value and steps are turned into spinner units first: with scale_ 10, a value of 2.0 and a
    // small step of 0.5, a line up gives 20 + 5 = 25, which is 2.5.
    const int position = Spinner_DefScrollProc(message, wParam, reinterpret_cast<HWND>(lParam),
                                               RoundAway(smallStep_ * scale_), RoundAway(largeStep_ * scale_),
                                               RoundAway(value_ * scale_));
    double number = position / scale;
    // Line and page steps are plain sums that know no range, so the limits are applied here.
    if (number < minimum_) number = minimum_;
    if (number > maximum_) number = maximum_;
    bool moved = false;
    // A mixed control takes the number even if it equals value_, because the step itself settles
    // the value.
    if (std::fabs(number - value_) > precision_ / 2.0 || typedChange || IsMixed()) {
      SetValue(number);
      lastRead_.clear();
      Update(dialog, FALSE);
      spinActive_ = true;
      moved = true;
      change = QZUICHANGE_LIVE;
    }
    // The up-down control reports each step as a thumb position and the
    // release as the end of scrolling: a step that moved the value goes on.
    if (((code == SB_THUMBPOSITION && !moved) || code == SB_ENDSCROLL) && spinActive_) {
      // spinActive_ lets a run of steps end with one final change, and keeps a release without a
      // move from reporting any.
      change = QZUICHANGE_FINAL;
      spinActive_ = false;
    }
  }
  if (kind) *kind = change;
  return mine;
}

void CQzUIColorControl::SetColor(float blue, float green, float red, float alpha) {
  value_ = {blue, green, red, alpha};
  SetMixed(false);
}

namespace {
CQzColorCtl* ColourControlOf(HWND dialog, int id) {
  return CQzColorCtl::FromControl(GetDlgItem(dialog, id));
}
}  // namespace

// Dropping down, two live colours and a choice give STARTED, LIVE, LIVE, FINAL; a choice with no
// live colour before it gives STARTED, ENDED. When the id matches but no colour control is found,
// the message counts as not handled.
BOOL CQzUIColorControl::OnDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, void* reserved,
                                        int* kind) {
  if (message != WM_COMMAND || LOWORD(wParam) != controlId_)
    return CQzUIControl::OnDialogMessage(dialog, message, wParam, lParam, reserved, kind);
  CQzColorCtl* control = ColourControlOf(dialog, controlId_);
  if (!control) return CQzUIControl::OnDialogMessage(dialog, message, wParam, lParam, reserved, kind);
  int change = QZUICHANGE_NONE;
  switch (HIWORD(wParam)) {
    case QZCOLORCTLN_DROPPED:
      tracking_ = false;
      change = QZUICHANGE_STARTED;
      break;
    case QZCOLORCTLN_CHANGED:
      tracking_ = true;
      control->GetColor(&value_);
      SetMixed(false);
      change = QZUICHANGE_LIVE;
      break;
    case QZCOLORCTLN_CHOSEN:
      // The colour is not read again: value_ holds it since the last CHANGED. tracking_ stays as
      // it is until the next drop-down.
      change = tracking_ ? QZUICHANGE_FINAL : QZUICHANGE_ENDED;
      break;
    case QZCOLORCTLN_DISMISSED:
      // The control went back to the colour it had when it dropped down; the
      // live colours reported meanwhile are not kept.
      if (tracking_) {
        control->GetColor(&value_);
        // The live colours cleared the mixed flag, so it has to be taken back from the control
        // along with the colour.
        SetMixed(control->IsMixed());
      }
      change = QZUICHANGE_ENDED;
      break;
    default:
      break;  // codes 4 and above are swallowed
  }
  if (kind) *kind = change;
  return TRUE;
}

void CQzUIColorControl::Update(HWND dialog, BOOL initial) {
  (void)initial;
  CQzColorCtl* control = ColourControlOf(dialog, controlId_);
  if (!control) return;
  // The mixed state shows mixedColour_ and leaves value_ untouched.
  if (IsMixed()) {
    control->SetColor(mixedColour_);
    control->SetMixed(true);
  } else {
    control->SetColor(value_);
    control->SetMixed(false);
  }
  control->InvalidateWell();
}
