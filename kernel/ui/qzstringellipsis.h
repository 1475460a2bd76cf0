// A text shown in a field too narrow for it: cut at its end with "..." so
// that it fits, measured in the field's own font.
#pragma once

#include <windows.h>

#include <string>

// The room a field gives its text: its client width less an edit's margins.
int QzFieldTextRoom(HWND field);

// The field's device context with the field's font chosen into it, for
// measuring its text (dc() null when there is none); put back when it goes.
class QzFieldFontDC {
 public:
  explicit QzFieldFontDC(HWND field);
  ~QzFieldFontDC();
  QzFieldFontDC(const QzFieldFontDC&) = delete;
  QzFieldFontDC& operator=(const QzFieldFontDC&) = delete;
  HDC dc() const { return dc_; }
  int Width(const std::wstring& text) const;

 private:
  HWND field_;
  HDC dc_;
  HGDIOBJ previous_ = nullptr;
};

// The text the field shows for `text`: the text itself when it fits, else
// its longest start that fits with "..." after it.
std::wstring QzCalcStringEllipsis(HWND field, const wchar_t* text);

// Sets the field's text to the text as it fits (QzCalcStringEllipsis).
void QzSetTextWithEllipsis(HWND field, const wchar_t* text);
