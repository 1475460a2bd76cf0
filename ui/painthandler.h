// Paint handlers: a control hands its painting messages to its embedded
// CQzPaintHandler and draws once, in OnPaint, into the paint context it is
// given; with double buffering the context is an off-screen buffer that is
// copied to the window when the context is finished. The buffer is the
// shared one of ui/paintbuffer.h when one is installed (the skin engine's);
// on a palette display the whole client area is painted and copied.
#pragma once

#include <windows.h>

class CQzWSkynPaintHandler {
 public:
  CQzWSkynPaintHandler(HWND window, HDC dc, const RECT& paintRect);
  virtual ~CQzWSkynPaintHandler();
  CQzWSkynPaintHandler(const CQzWSkynPaintHandler&) = delete;
  CQzWSkynPaintHandler& operator=(const CQzWSkynPaintHandler&) = delete;

  // 0 when there is nothing to paint (an empty rectangle or no device
  // context); with doubleBuffer a buffer for the client area is made when it can be.
  BOOL Begin(BOOL doubleBuffer);
  // Copies the paint rectangle from the buffer to the window's device context
  // and frees the buffer; once only.
  void Finish();

  HWND Window() const { return window_; }
  // Where OnPaint draws: the buffer's device context, or the window's.
  HDC Dc() const { return bufferDc_ ? bufferDc_ : dc_; }
  const RECT& PaintRect() const { return paint_; }
  bool IsBuffered() const { return bufferDc_ != nullptr; }

 protected:
  HWND window_;
  HDC dc_;
  RECT paint_;

 private:
  HDC bufferDc_ = nullptr;
  HBITMAP buffer_ = nullptr;
  bool ownBuffer_ = false;
  HGDIOBJ oldBitmap_ = nullptr;
  bool finished_ = false;
};

// The context of a WM_PAINT: BeginPaint when made, EndPaint when it goes.
class CQzWSkynWMPaintHandler : public CQzWSkynPaintHandler {
 public:
  explicit CQzWSkynWMPaintHandler(HWND window);
  ~CQzWSkynWMPaintHandler() override;

 private:
  PAINTSTRUCT paintStruct_{};
};

constexpr DWORD QZPAINT_DOUBLEBUFFER = 0x1;

class CQzPaintHandler {
 public:
  explicit CQzPaintHandler(DWORD flags) : paintFlags_(flags) {}
  virtual ~CQzPaintHandler() = default;
  virtual void OnPaint(CQzWSkynPaintHandler& context) { (void)context; }
  void SetPaintFlags(DWORD flags) { paintFlags_ = flags; }
  DWORD PaintFlags() const { return paintFlags_; }

 private:
  DWORD paintFlags_;
};

// 1 when the message was WM_PAINT, WM_ERASEBKGND (result 1, nothing drawn)
// or WM_PRINTCLIENT (drawn into wParam's device context without a buffer).
BOOL CQzPaintHandler_HandleMessage(CQzPaintHandler* handler, HWND window, UINT message, WPARAM wParam,
                                   LPARAM lParam, LRESULT* result);
