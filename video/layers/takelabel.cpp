/*
 * A label is placed first and drawn second. The measured sizes of name and number give one shared
 * box and two frame rectangles, and only when there is something to show is the frame made
 * writable. Both parts are then drawn in turn through the same 32-bit scratch DIB of the box's
 * size and copied out one after the other. Rectangles count rows from the top shown row until the
 * copy, where they are turned into memory rows for bottom-up pictures.
 */
#include "video/layers/takelabel.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "kernel/dib/qzdibfill.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzdibtext.h"
#include "video/layers/eventlayer.h"
#include "video/buffers/imagebufferpool.h"

namespace {

constexpr DWORD kTakeLabelPlainCopy = 3;
// The UI font for overlays drawn into video frames (kernel/ui/qzuifont.h).
constexpr int kLabelFont = 129;
// Equal to kTextX, so text that starts 2 pixels in still fits its padded width.
constexpr int kMeasurePad = 2;   // added to each measured width
constexpr int kMargin = 7;       // from the frame's sides and bottom
constexpr int kTextX = 2;        // where the text starts in the box
constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);
constexpr float kOpaque[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr int kNumberChars = 16;

SIZE Measure(const wchar_t* text, int length) {
  SIZE size = QzDibText_Measure(kLabelFont, text, length);
  // Returns before the padding, or a text that measures nothing would count as 2 pixels wide.
  if (size.cx <= 0 || size.cy <= 0) return SIZE{0, 0};
  size.cx += kMeasurePad;
  return size;
}

// The longest value, -2147483648, takes 11 characters and the terminator, so 16 are enough. A
// failed print gives 0, which drops the number.
int FormatNumber(int32_t number, wchar_t (&out)[kNumberChars]) {
  const int n = std::swprintf(out, kNumberChars, L"%d", number);
  return n > 0 ? n : 0;
}

// Example: in a 720 x 480 frame, a name of 100 x 20 and a number of 18 x 20 (padded) give a box of
// 100 x 20 and y = 453. The spare width is 720 - 25 = 695, so the name spans columns 294 to 394
// and the number 695 to 713.
bool Place(const wchar_t* text, int32_t number, int32_t width, int32_t height, TakeLabelPlacement* place,
           SIZE* box) {
  *place = TakeLabelPlacement{};
  *box = SIZE{0, 0};
  const int textLength = text ? static_cast<int>(std::wcslen(text)) : 0;
  if (textLength == 0 && number == 0) return false;
  wchar_t digits[kNumberChars] = {};
  const int digitCount = number != 0 ? FormatNumber(number, digits) : 0;
  const SIZE textSize = textLength ? Measure(text, textLength) : SIZE{0, 0};
  const SIZE numberSize = digitCount ? Measure(digits, digitCount) : SIZE{0, 0};
  // A frame 14 pixels wide or less leaves no width here, and the test below then reports no label.
  box->cx = std::min<LONG>(std::max(textSize.cx, numberSize.cx), width - 2 * kMargin);
  box->cy = std::min<LONG>(std::max(textSize.cy, numberSize.cy), height);
  if (box->cx <= 0 || box->cy <= 0) return false;
  const int32_t h = box->cy;
  // The box is at most as high as the frame, so even with y held at 0 the rows stay inside it.
  const int32_t y = std::max(0, height - h - kMargin);
  const int32_t numberWidth = std::min(numberSize.cx, box->cx);
  const int32_t spare = digitCount ? width - (numberWidth + kMargin) : width - kMargin;
  if (textLength) {
    const int32_t w = std::min(textSize.cx, box->cx);
    const int32_t x = std::max(kMargin, (spare - w - kMargin) / 2);
    place->text = RECT{x, y, std::min(width, x + w), y + h};
  }
  if (digitCount) {
    const int32_t x = std::max(0, spare);
    place->number = RECT{x, y, std::min(width, x + numberWidth), y + h};
  }
  return true;
}

// Shown rows [top, bottom) of a picture `height` rows high as memory rows.
RECT TakeLabelMemoryRect(const RECT& shown, int32_t height, bool bottomUp) {
  if (!bottomUp) return shown;
  // With 480 rows, shown rows 453 to 473 are memory rows 7 to 27.
  return RECT{shown.left, height - shown.bottom, shown.right, height - shown.top};
}

// Draws the string into the whole DIB (colours given) and copies its first
// columns into the frame's rectangle, opaque.
HRESULT DrawPart(const BITMAPINFOHEADER& dibHeader, BYTE* bits, const SIZE& box, const wchar_t* text, int length,
                 COLORREF ink, COLORREF paper, const RECT& where, CImageBuffer* frame) {
  if (IsRectEmpty(&where)) return S_OK;
  HRESULT hr = QzDibText_Draw(kLabelFont, dibHeader, bits, kTextX, text, length, ink, paper);
  if (FAILED(hr)) return hr;
  // The text comes with the alpha bytes at 0: the label is opaque.
  const size_t pixels = static_cast<size_t>(box.cx) * box.cy;
  for (size_t i = 0; i < pixels; ++i) bits[i * 4 + 3] = 0xFF;
  const int32_t rows = std::abs(frame->GetHeight());
  const bool bottomUp = frame->GetHeight() > 0;
  const RECT to = TakeLabelMemoryRect(where, rows, bottomUp);
  // The same size as the destination, so nothing is scaled; a part narrower than the box takes
  // just its own columns.
  const RECT from = TakeLabelMemoryRect(RECT{0, 0, where.right - where.left, box.cy}, box.cy, dibHeader.biHeight > 0);
  hr = QzDibCopy(frame->GetHeader(), frame->GetData(0), &to, frame->GetStride(0), &dibHeader, bits, &from, 0,
                 kTakeLabelPlainCopy, frame->GetGamma(), 0.0);
  if (SUCCEEDED(hr))
    hr = QzDibChannelSet(frame->GetHeader(), frame->GetData(0), &to, frame->GetStride(0), kOpaque,
                         QZDIB_CHANNEL_ALPHA, 0);
  return hr;
}

}  // namespace

bool TakeLabel_Place(const wchar_t* text, int32_t number, int32_t frameWidth, int32_t frameHeight,
                     TakeLabelPlacement* placement, SIZE* box) {
  if (!placement || !box) return false;
  return Place(text, number, frameWidth, std::abs(frameHeight), placement, box);
}

CImageBuffer* Source_DrawTakeLabel(CImageBuffer* buffer, CImageBufferPool* pool, int32_t pixelType, double attribute,
                                   const EventLayerRecord* layer) {
  if (!buffer || !layer) return buffer;
  TakeLabelPlacement place{};
  SIZE box{};
  if (!TakeLabel_Place(layer->labelText, layer->labelNumber, buffer->GetWidth(), buffer->GetHeight(), &place, &box))
    return buffer;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = box.cx;
  // The same row direction as the frame, so that rows copy straight.
  header.biHeight = buffer->GetHeight() > 0 ? box.cy : -box.cy;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  // Rows of 4-byte pixels need no padding, so width x height x 4 is the exact size; DrawPart's
  // alpha loop relies on this layout.
  std::vector<BYTE> pixels(static_cast<size_t>(box.cx) * box.cy * 4);
  CImageBuffer* frame = pool->MakeWritable(buffer, pixelType, attribute, kTakeLabelPlainCopy, 1);
  if (frame) {
    if (layer->labelText && layer->labelText[0])
      DrawPart(header, pixels.data(), box, layer->labelText, static_cast<int>(std::wcslen(layer->labelText)), kWhite,
               kBlack, place.text, frame);
    // The number comes last, so it stays on top where a long name reaches into its rectangle. A
    // part that fails to draw does not keep the frame from being returned.
    if (layer->labelNumber != 0) {
      wchar_t digits[kNumberChars] = {};
      const int count = FormatNumber(layer->labelNumber, digits);
      DrawPart(header, pixels.data(), box, digits, count, kBlack, kWhite, place.number, frame);
    }
  }
  return frame;
}
