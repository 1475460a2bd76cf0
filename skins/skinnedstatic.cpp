/*
 * Turns a text static into an owner-drawn one and paints its text with the skin's elements. Attach
 * derives the DrawText flags from the original style before replacing the type, because the
 * owner-drawn style no longer tells how the text was aligned. OnParentMessage paints from those
 * stored flags, and Detach puts the saved type back.
 */
#include "skins/skinnedstatic.h"

#include <string>

#include "skins/skintexts.h"
#include "skins/wskynmanager.h"

namespace {

constexpr int kStaticTextShort = 520;

// The static types that show text (the others show pictures or frames).
bool ShowsText(LONG style) {
  switch (style & SS_TYPEMASK) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: return true;
    default: return false;
  }
}

uint32_t FormatOf(LONG style) {
  uint32_t format = 0;
  if ((style & SS_TYPEMASK) == SS_CENTER) format = WSKYN_TF_CENTER;
  else if ((style & SS_TYPEMASK) == SS_RIGHT) format = WSKYN_TF_RIGHT;
  // On a text static SS_CENTERIMAGE means one line centred vertically.
  if (style & SS_CENTERIMAGE) format |= WSKYN_TF_VCENTER;
  return format;
}

uint32_t EllipsisOf(LONG style) {
  // The ellipsis styles are values of a two-bit field, not separate flags: the word style is the
  // end and path bits together, so the masked value must be compared whole.
  switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS: return WSKYN_TE_END;
    case SS_PATHELLIPSIS: return WSKYN_TE_PATH;
    case SS_WORDELLIPSIS: return WSKYN_TE_WORD;
    default: return 0;
  }
}

}  // namespace

HRESULT CQzWSkynStaticCtl::Attach(IQzWSkynWindowContext* context, HWND parent, HWND control, int32_t id) {
  const HRESULT base = CQzWSkynCtl::Attach(context, parent, control, id);
  if (FAILED(base)) return base;
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  if (!ShowsText(style)) return E_INVALIDARG;
  HRESULT hr = LookupPartElement(context, WSKYN_PART_STATIC_TEXT, WSKYN_KIND_TEXT, &text_);
  if (SUCCEEDED(hr)) hr = LookupPartElement(context, WSKYN_PART_STATIC_DISABLED_TEXT, WSKYN_KIND_TEXT, &disabledText_);
  if (FAILED(hr)) return hr;
  UINT flags = WSkynCtl_DrawTextFlags(FormatOf(style), EllipsisOf(style));
  // As the static draws itself: wrapped lines unless it keeps one, tabs expanded, "&" as it says.
  const LONG type = style & SS_TYPEMASK;
  if (!(style & SS_CENTERIMAGE) && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP) flags |= DT_WORDBREAK;
  flags |= DT_EXPANDTABS;
  if (style & SS_NOPREFIX) flags |= DT_NOPREFIX;
  drawTextFlags_ = flags;
  ownStyle_ = style;
  // SS_OWNERDRAW is itself a type value, so it has to replace the old type bits. This comes after
  // every check, so a refused control keeps its style.
  SetWindowLongW(control, GWL_STYLE, (style & ~SS_TYPEMASK) | SS_OWNERDRAW);
  restyled_ = true;
  InvalidateRect(control, nullptr, TRUE);
  return S_OK;
}

void CQzWSkynStaticCtl::Detach() {
  if (restyled_ && control_ && IsWindow(control_)) {
    // Only the type bits are restored; bits changed while attached, such as WS_DISABLED, keep
    // their current state.
    SetWindowLongW(control_, GWL_STYLE, (GetWindowLongW(control_, GWL_STYLE) & ~SS_TYPEMASK) | (ownStyle_ & SS_TYPEMASK));
    InvalidateRect(control_, nullptr, TRUE);
  }
  restyled_ = false;
  control_ = nullptr;
}

BOOL CQzWSkynStaticCtl::OnParentMessage(HWND, UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  if (message != WM_DRAWITEM || !lParam) return FALSE;
  Paint(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  if (result) *result = 1;
  return TRUE;
}

void CQzWSkynStaticCtl::Paint(const DRAWITEMSTRUCT& item) {
  CQzWSkynManager* manager = Manager();
  manager->PaintParentBackground(item.hwndItem, item.hDC, &item.rcItem);
  const int length = GetWindowTextLengthW(item.hwndItem);
  wchar_t shortText[kStaticTextShort] = {};
  std::wstring longText;
  const wchar_t* text = shortText;
  // A text of 519 characters still fits the stack buffer with its terminator; from 520 on the heap
  // string is used.
  if (length >= kStaticTextShort) {
    longText.resize(static_cast<size_t>(length) + 1);
    GetWindowTextW(item.hwndItem, longText.data(), length + 1);
    text = longText.c_str();
  } else {
    GetWindowTextW(item.hwndItem, shortText, kStaticTextShort);
  }
  const int32_t element = IsWindowEnabled(item.hwndItem) ? text_ : disabledText_;
  const WSKYN_TEXT_FORMAT format{drawTextFlags_};
  manager->DrawSkinText(item.hDC, element, text, &item.rcItem, &format, nullptr);
}
