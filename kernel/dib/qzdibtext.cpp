/*
 * Forwards text measuring and drawing to the implementation held in one service object, so callers
 * need no knowledge of GDI. QuietDibText is the stand-by that answers with zeros and a failure
 * code.
 */
#include "kernel/dib/qzdibtext.h"

#include "kernel/base/qzservice.h"

namespace {

// Without an installed implementation: nothing measured, nothing drawn.
struct QuietDibText final : IQzDibText {
  int LineHeight(int) override { return 0; }
  SIZE Measure(int, const wchar_t*, int) override { return SIZE{0, 0}; }
  // Leaves `bits` untouched, not even filled with `paper`, so callers must look at the result
  // before using the pixels.
  HRESULT Draw(int, const BITMAPINFOHEADER&, void*, int, const wchar_t*, int, COLORREF, COLORREF) override {
    return E_NOTIMPL;
  }
};

QzService<IQzDibText, QuietDibText> g_text;

}  // namespace

IQzDibText* QzDibText_Install(IQzDibText* text) { return g_text.Install(text); }

int QzDibText_LineHeight(int font) { return g_text->LineHeight(font); }

SIZE QzDibText_Measure(int font, const wchar_t* text, int length) { return g_text->Measure(font, text, length); }

HRESULT QzDibText_Draw(int font, const BITMAPINFOHEADER& header, void* bits, int x, const wchar_t* text, int length,
                       COLORREF ink, COLORREF paper) {
  return g_text->Draw(font, header, bits, x, text, length, ink, paper);
}
