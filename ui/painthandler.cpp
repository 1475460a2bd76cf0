/*
 * Gives a control one drawing routine for both screen painting and printing into a given device
 * context. The message function builds a context on the stack, Begin decides whether there is
 * anything to paint and whether to buffer it, OnPaint draws, and the destructor copies the result
 * out through Finish.
 */
#include "ui/painthandler.h"

#include "ui/paintbuffer.h"

namespace {

bool IsHighColour(HDC dc) { return GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) > 8; }

}  // namespace

CQzWSkynPaintHandler::CQzWSkynPaintHandler(HWND window, HDC dc, const RECT& paintRect)
    : window_(window), dc_(dc), paint_(paintRect) {}

CQzWSkynPaintHandler::~CQzWSkynPaintHandler() { Finish(); }

BOOL CQzWSkynPaintHandler::Begin(BOOL doubleBuffer) {
  if (!dc_ || IsRectEmpty(&paint_)) return FALSE;
  if (!doubleBuffer || bufferDc_) return TRUE;
  RECT client;
  GetClientRect(window_, &client);
  if (IsRectEmpty(&client)) return TRUE;
  // A palette display repaints and copies the whole client area.
  if (!IsHighColour(dc_)) paint_ = client;
  IQzPaintBuffer* shared = QzPaintBuffer_Get();
  // Sized to the client area rather than the paint rectangle, so drawing and copying use the same
  // window coordinates.
  buffer_ = shared ? shared->Acquire(dc_, client.right, client.bottom) : nullptr;
  // A shared buffer that yields no bitmap is not replaced by a private one; the paint then goes
  // straight to the window.
  ownBuffer_ = !shared;
  if (ownBuffer_) buffer_ = CreateCompatibleBitmap(dc_, client.right, client.bottom);
  bufferDc_ = buffer_ ? CreateCompatibleDC(dc_) : nullptr;
  if (!bufferDc_) {
    if (buffer_ && ownBuffer_) DeleteObject(buffer_);
    buffer_ = nullptr;
    return TRUE;  // unbuffered painting still works
  }
  oldBitmap_ = SelectObject(bufferDc_, buffer_);
  return TRUE;
}

void CQzWSkynPaintHandler::Finish() {
  if (finished_) return;
  finished_ = true;
  if (!bufferDc_) return;
  if (!ownBuffer_ && !IsHighColour(dc_)) {
    if (IQzPaintBuffer* shared = QzPaintBuffer_Get()) shared->RealizePalette(dc_);
  }
  BitBlt(dc_, paint_.left, paint_.top, paint_.right - paint_.left, paint_.bottom - paint_.top, bufferDc_, paint_.left,
         paint_.top, SRCCOPY);
  // A bitmap can't be deleted, or selected by the next paint, while it is still in this device
  // context.
  SelectObject(bufferDc_, oldBitmap_);
  DeleteDC(bufferDc_);
  if (ownBuffer_) DeleteObject(buffer_);
  bufferDc_ = nullptr;
  buffer_ = nullptr;
}

CQzWSkynWMPaintHandler::CQzWSkynWMPaintHandler(HWND window) : CQzWSkynPaintHandler(window, nullptr, RECT{}) {
  // Done in the body because paintStruct_ does not exist yet while the base class is constructed.
  dc_ = BeginPaint(window, &paintStruct_);
  paint_ = paintStruct_.rcPaint;
}

CQzWSkynWMPaintHandler::~CQzWSkynWMPaintHandler() {
  // The copy needs the device context that EndPaint releases; the base destructor's own call then
  // does nothing.
  Finish();
  EndPaint(window_, &paintStruct_);
}

BOOL CQzPaintHandler_HandleMessage(CQzPaintHandler* handler, HWND window, UINT message, WPARAM wParam,
                                   LPARAM lParam, LRESULT* result) {
  (void)lParam;
  if (!handler) return FALSE;
  switch (message) {
    case WM_PAINT: {
      CQzWSkynWMPaintHandler context(window);
      // Even when Begin refuses, the context's BeginPaint and EndPaint validate the window, which
      // stops WM_PAINT from being sent again.
      if (context.Begin((handler->PaintFlags() & QZPAINT_DOUBLEBUFFER) != 0)) handler->OnPaint(context);
      if (result) *result = 0;
      return TRUE;
    }
    case WM_ERASEBKGND:
      if (result) *result = 1;
      return TRUE;
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(window, &client);
      CQzWSkynPaintHandler context(window, reinterpret_cast<HDC>(wParam), client);
      if (context.Begin(FALSE)) handler->OnPaint(context);
      if (result) *result = 0;
      return TRUE;
    }
    default:
      return FALSE;
  }
}
