/*
 * Fits a text into a field by measuring it in the field's font and, when it is too wide, searching
 * for the longest start that leaves room for the ellipsis.
 */
#include "kernel/ui/qzstringellipsis.h"

namespace {

constexpr wchar_t kStringEllipsis[] = L"...";

}  // namespace

QzFieldFontDC::QzFieldFontDC(HWND field) : field_(field), dc_(field ? GetDC(field) : nullptr) {
  HGDIOBJ font = dc_ ? reinterpret_cast<HGDIOBJ>(SendMessageW(field, WM_GETFONT, 0, 0)) : nullptr;
  if (font) previous_ = SelectObject(dc_, font);
}

QzFieldFontDC::~QzFieldFontDC() {
  if (!dc_) return;
  // The earlier font goes back before the release, so the field's font is not left selected in the
  // context.
  if (previous_) SelectObject(dc_, previous_);
  ReleaseDC(field_, dc_);
}

int QzFieldFontDC::Width(const std::wstring& text) const {
  SIZE size{};
  GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

int QzFieldTextRoom(HWND field) {
  RECT client{};
  GetClientRect(field, &client);
  const DWORD margins = static_cast<DWORD>(SendMessageW(field, EM_GETMARGINS, 0, 0));
  return client.right - client.left - LOWORD(margins) - HIWORD(margins);
}

std::wstring QzCalcStringEllipsis(HWND field, const wchar_t* text) {
  std::wstring shown = text ? text : L"";
  if (!field || shown.empty()) return shown;
  const int room = QzFieldTextRoom(field);
  if (room <= 0) return shown;
  const QzFieldFontDC measure(field);
  if (!measure.dc()) return shown;
  if (measure.Width(shown) > room) {
    // The longest start that fits with the ellipsis, found by halving.
    size_t fits = 0, over = shown.size();
    // `fits` is 0 or a length that fitted, `over` one that is too long. If 5 of 8 characters fit,
    // the lengths tried are 4, 6 and 5. Length 0 is not measured, so a very narrow field gets the
    // dots alone.
    while (over - fits > 1) {
      const size_t mid = fits + (over - fits) / 2;
      if (measure.Width(shown.substr(0, mid) + kStringEllipsis) <= room) fits = mid;
      else over = mid;
    }
    shown = shown.substr(0, fits) + kStringEllipsis;
  }
  return shown;
}

void QzSetTextWithEllipsis(HWND field, const wchar_t* text) {
  if (field) SetWindowTextW(field, QzCalcStringEllipsis(field, text).c_str());
}
