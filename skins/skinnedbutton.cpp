#include "skins/skinnedbutton.h"

#include "skins/skintexts.h"
#include "skins/wskynmanager.h"

namespace {

constexpr int kButtonTextMax = 260;
constexpr LRESULT kButtonHot = 0x200;  // BST_HOT
// Control states of a push button.
constexpr int32_t kPushNormal = 1, kPushHot = 2, kPushPressed = 3, kPushDisabled = 4, kPushFocused = 5;
// Check box states: unchecked 1 to 4, checked 5 to 8, indeterminate 9 to 12,
// each normal, hot, pressed, disabled.
constexpr int32_t kCheckStatesPerValue = 4;
constexpr int32_t kCheckHot = 1, kCheckPressed = 2, kCheckDisabled = 3;

// What a button shows: its state bits, enabled and focused.
struct Look {
  LRESULT state;
  bool enabled, focused;
  bool operator!=(const Look& o) const { return state != o.state || enabled != o.enabled || focused != o.focused; }
};

Look LookOf(HWND window) {
  return Look{SendMessageW(window, BM_GETSTATE, 0, 0), IsWindowEnabled(window) != FALSE, GetFocus() == window};
}

// Messages after which the button may show another state.
bool MayChangeLook(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_CAPTURECHANGED:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case BM_SETSTATE:
    case BM_SETCHECK:
    case BM_CLICK: return true;
    default: return false;
  }
}

UINT PrefixFlags(HWND window) {
  return (SendMessageW(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL) ? DT_HIDEPREFIX : 0;
}

}  // namespace

HRESULT CQzWSkynButtonCtl::Attach(IQzWSkynWindowContext* context, HWND parent, HWND control, int32_t id) {
  const HRESULT base = CQzWSkynCtl::Attach(context, parent, control, id);
  if (FAILED(base)) return base;
  HRESULT hr = S_OK;
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  // Buttons that show a picture, and check boxes drawn as push buttons, keep their own look.
  if (style & (BS_BITMAP | BS_ICON | BS_PUSHLIKE)) return E_INVALIDARG;
  switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
      kind_ = Kind::kPush;
      if (SUCCEEDED(hr = LookupPartElement(context, WSKYN_PART_PUSHBUTTON, WSKYN_KIND_CONTROL, &element_)))
        hr = LookupPartElement(context, WSKYN_PART_PUSHBUTTON_FOCUS, WSKYN_KIND_FILL, &focus_);
      break;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
      kind_ = Kind::kCheckBox;
      if (SUCCEEDED(hr = LookupPartElement(context, WSKYN_PART_CHECKBOX, WSKYN_KIND_CONTROL, &element_)) &&
          SUCCEEDED(hr = LookupPartElement(context, WSKYN_PART_CHECKBOX_FOCUS, WSKYN_KIND_FILL, &focus_)))
        hr = LookupPartElement(context, WSKYN_PART_CHECKBOX_PADDING, WSKYN_KIND_METRIC, &padding_);
      break;
    default:
      // Radio buttons, group boxes, owner-drawn and user buttons keep the standard look.
      return E_INVALIDARG;
  }
  if (FAILED(hr)) return hr;
  return Subclass(control);
}

LRESULT CQzWSkynButtonCtl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENABLE) {
    // The button's own procedure would paint the change itself.
    SendMessageW(window, WM_SETREDRAW, FALSE, 0);
    const LRESULT result = CallPrevious(window, message, wParam, lParam);
    SendMessageW(window, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    return result;
  }
  if (message == WM_SETTEXT || message == BM_SETSTYLE || message == WM_UPDATEUISTATE) {
    const LRESULT result = CallPrevious(window, message, wParam, lParam);
    InvalidateRect(window, nullptr, FALSE);
    return result;
  }
  if (MayChangeLook(message)) {
    const Look before = LookOf(window);
    const LRESULT result = CallPrevious(window, message, wParam, lParam);
    // The window may be gone (a click that closed the dialog).
    if (IsWindow(window) && LookOf(window) != before) InvalidateRect(window, nullptr, FALSE);
    return result;
  }
  return CQzWSkynSubclassedCtl::WindowProc(window, message, wParam, lParam);
}

void CQzWSkynButtonCtl::Paint(HWND window, HDC dc) {
  if (kind_ == Kind::kPush) PaintPush(window, dc);
  else if (kind_ == Kind::kCheckBox) PaintCheckBox(window, dc);
}

int32_t CQzWSkynButtonCtl::PushState(HWND window, POINT* textShift, POINT pushOffset) {
  const LRESULT state = SendMessageW(window, BM_GETSTATE, 0, 0);
  *textShift = POINT{0, 0};
  if (!IsWindowEnabled(window)) return kPushDisabled;
  if (state & BST_PUSHED) {
    *textShift = pushOffset;
    return kPushPressed;
  }
  if (state & kButtonHot) return kPushHot;
  if (state & BST_FOCUS) return kPushFocused;
  return kPushNormal;
}

int32_t CQzWSkynButtonCtl::CheckState(HWND window) {
  const LRESULT check = SendMessageW(window, BM_GETCHECK, 0, 0);
  const LRESULT state = SendMessageW(window, BM_GETSTATE, 0, 0);
  const int32_t first = check == BST_CHECKED         ? 1 + kCheckStatesPerValue
                        : check == BST_INDETERMINATE ? 1 + 2 * kCheckStatesPerValue
                                                     : 1;
  if (!IsWindowEnabled(window)) return first + kCheckDisabled;
  if (state & BST_PUSHED) return first + kCheckPressed;
  if (state & kButtonHot) return first + kCheckHot;
  return first;
}

void CQzWSkynButtonCtl::PaintPush(HWND window, HDC dc) {
  CQzWSkynManager* manager = Manager();
  RECT client{};
  GetClientRect(window, &client);
  wchar_t text[kButtonTextMax] = {};
  GetWindowTextW(window, text, kButtonTextMax);
  POINT shift{};
  const int32_t state = PushState(window, &shift, WSkyn_GetButtonPushOffset(manager));
  RECT textRect = client;
  OffsetRect(&textRect, shift.x, shift.y);
  if (manager->IsControlStateTransparent(element_, state)) manager->PaintParentBackground(window, dc, &client);
  manager->PaintElementRect(nullptr, dc, element_, state, &client, FALSE, nullptr);
  const WSKYN_TEXT_FORMAT format{WSkynCtl_DrawTextFlags(WSKYN_TF_CENTER | WSKYN_TF_VCENTER, 0) | PrefixFlags(window)};
  manager->DrawControlText(dc, element_, state, text, &textRect, &format, nullptr);
  if (GetFocus() == window) {
    RECT focus{};
    manager->GetControlContentRect(element_, state, client, &focus);
    manager->PaintFillRect(window, dc, focus_, &focus, FALSE, nullptr);
  }
}

void CQzWSkynButtonCtl::PaintCheckBox(HWND window, HDC dc) {
  CQzWSkynManager* manager = Manager();
  RECT client{};
  GetClientRect(window, &client);
  wchar_t text[kButtonTextMax] = {};
  GetWindowTextW(window, text, kButtonTextMax);
  const int32_t state = CheckState(window);
  const LONG style = GetWindowLongW(window, GWL_STYLE);

  // The glyph at the height of the state's text.
  SIZE image{}, textSize{};
  manager->GetControlStateSize(element_, state, &image);
  manager->GetControlCharSize(element_, state, &textSize);
  const float scale = image.cy > 0 ? static_cast<float>(textSize.cy) / static_cast<float>(image.cy) : 0.0f;
  const int height = static_cast<int>(static_cast<float>(image.cy) * scale);
  const int width = static_cast<int>(static_cast<float>(image.cx) * scale);
  const int padding = manager->GetMetric(padding_);

  RECT glyph = client, textRect = client;
  if (style & BS_LEFTTEXT) {
    glyph.left = client.right - width;
    textRect.right = client.right - width - padding;
  } else {
    glyph.right = client.left + width;
    textRect.left = client.left + width + padding;
  }
  const LONG vertical = style & (BS_TOP | BS_BOTTOM);
  uint32_t textFormat = WSKYN_TF_VCENTER;
  if (vertical == BS_TOP) {
    glyph.top = client.top;
    textFormat = 0;
  } else if (vertical == BS_BOTTOM) {
    glyph.top = client.bottom - height;
    textFormat = WSKYN_TF_BOTTOM;
  } else {
    glyph.top = client.top + (client.bottom - client.top - height) / 2;
  }
  glyph.bottom = glyph.top + height;

  manager->PaintParentBackground(window, dc, &client);
  manager->PaintElementRect(nullptr, dc, element_, state, &glyph, FALSE, nullptr);
  const WSKYN_TEXT_FORMAT format{WSkynCtl_DrawTextFlags(textFormat, 0) | DT_SINGLELINE | PrefixFlags(window)};
  manager->DrawControlText(dc, element_, state, text, &textRect, &format, nullptr);
  if (GetFocus() == window) {
    SIZE extent{};
    manager->GetControlTextExtent(element_, state, text, &extent);
    const int d = (textRect.top + extent.cy - textRect.bottom) / 2 + 1;
    const RECT focus{textRect.left - 1, textRect.top - d, textRect.left + extent.cx + 1, textRect.bottom + d};
    manager->PaintFillRect(window, dc, focus_, &focus, FALSE, nullptr);
  }
}
