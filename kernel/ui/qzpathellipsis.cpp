/*
 * Measures a path in the field's own font and compacts it only when it is wider than the field's
 * text room; what is still too wide afterwards goes on to QzCalcStringEllipsis.
 */
#include "kernel/ui/qzpathellipsis.h"

#include <shlwapi.h>

#include <vector>

#include "kernel/ui/qzstringellipsis.h"

std::wstring QzCalcPathEllipsis(HWND field, const wchar_t* path) {
  std::wstring text = path ? path : L"";
  if (!field || text.empty()) return text;
  const int room = QzFieldTextRoom(field);
  if (room <= 0) return text;
  bool tooWide = false;
  {
    // Lives in a block of its own so that its device context is released before
    // QzCalcStringEllipsis takes another for the same field.
    const QzFieldFontDC measure(field);
    if (!measure.dc()) return text;
    if (measure.Width(text) > room) {
      std::vector<wchar_t> buffer(text.begin(), text.end());
      buffer.resize(text.size() + 4, 0);  // PathCompactPath may add its ellipsis
      if (PathCompactPathW(measure.dc(), buffer.data(), static_cast<UINT>(room))) text = buffer.data();
      tooWide = measure.Width(text) > room;
    }
  }
  // A file name wider than the field: cut at the end.
  return tooWide ? QzCalcStringEllipsis(field, text.c_str()) : text;
}

void QzSetPathWithEllipsis(HWND field, const wchar_t* path) {
  if (field) SetWindowTextW(field, QzCalcPathEllipsis(field, path).c_str());
}
