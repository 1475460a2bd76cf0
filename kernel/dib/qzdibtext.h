// Text in the program's user-interface fonts (kernel/ui/qzuifont.h ids) for
// the engine: line heights, text sizes, and text drawn into a DIB on the
// caller's memory. Engine code holds no device context; the UI side measures
// and draws with GDI (kernel/ui/qzdibtextgdi.h), installed at start-up and by
// the tests that draw text.
#pragma once

#include <windows.h>

struct IQzDibText {
  // The height in pixels of a line of the font (its text metrics' height).
  virtual int LineHeight(int font) = 0;
  // The width and height in pixels of `length` characters of `text` in the font.
  virtual SIZE Measure(int font, const wchar_t* text, int length) = 0;
  // Fills the whole 32-bit DIB (`header`: BI_RGB, 32 bits, its size and row
  // order; `bits`: its rows of width * 4 bytes on the caller's memory) with
  // `paper` and draws the text in `ink` from (x, 0), top-left aligned. The
  // alpha bytes come back 0.
  virtual HRESULT Draw(int font, const BITMAPINFOHEADER& header, void* bits, int x, const wchar_t* text, int length,
                       COLORREF ink, COLORREF paper) = 0;

 protected:
  ~IQzDibText() = default;
};

// Installs the implementation (null takes it back) and returns the one it
// replaces. Without one nothing is measured or drawn: line height 0, size
// {0, 0}, and Draw answers E_NOTIMPL.
IQzDibText* QzDibText_Install(IQzDibText* text);

int QzDibText_LineHeight(int font);
SIZE QzDibText_Measure(int font, const wchar_t* text, int length);
HRESULT QzDibText_Draw(int font, const BITMAPINFOHEADER& header, void* bits, int x, const wchar_t* text, int length,
                       COLORREF ink, COLORREF paper);
