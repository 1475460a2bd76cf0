// A top-level window whose whole appearance is one 32-bit picture with
// alpha: per-pixel-alpha layered where the system and every monitor allow it,
// otherwise painted with its window region cut from the picture's alpha. The
// picture is used as given or stretched from a nine-grid source.
#pragma once

#include <windows.h>
#include <vfw.h>

#include "kernel/dib/qzdib.h"
#include "ui/skinwndimage.h"
#include "ui/wnd.h"

// What an update does (SkinWndUpdate::what).
enum : DWORD {
  QZSKINWND_SET_IMAGE = 0x1,     // the record's image becomes the picture
  QZSKINWND_RESIZE_IMAGE = 0x2,  // the picture is made again for a new size
  QZSKINWND_MOVE = 0x4,          // move, size or re-order the window
  QZSKINWND_ALPHA = 0x8,         // the record's alpha is used
};
// Further work of an update (SkinWndUpdate::extra).
enum : DWORD {
  QZSKINWND_REPAINT = 0x1,     // repaint the whole client area (not layered)
  QZSKINWND_UPDATE_NOW = 0x2,  // update the window at once
};
// How the record's image is used (SkinWndUpdate::imageKind).
enum : DWORD {
  QZSKINWND_IMAGE_PLAIN = 0,     // image is a QZDIB*, used unchanged; the window takes it
  QZSKINWND_IMAGE_NINEGRID = 1,  // image is a SkinNineGrid*, stretched to width x height
};
// Modes of the window.
enum : int {
  QZSKINWND_MODE_PLAIN = 0,
  QZSKINWND_MODE_LAYERED = 0x2,       // per-pixel alpha when possible
  QZSKINWND_MODE_KEEP_LAYERED = 0x4,  // the layered style without per-pixel updates
};

struct SkinWndUpdate {
  DWORD what;
  DWORD extra;
  DWORD imageKind;
  void* image;
  float alpha;  // overall opacity 0.0 .. 1.0
  HWND insertAfter;
  int x, y, width, height;
  UINT flags;  // SetWindowPos flags
};

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);

class CQzSkinWnd : public CQzWnd {
 public:
  explicit CQzSkinWnd(int mode = QZSKINWND_MODE_LAYERED);
  ~CQzSkinWnd() override;

  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  // Layered when asked for, the system has UpdateLayeredWindow and every
  // monitor runs in high colour; an existing window changes its style.
  void SetMode(int mode);
  // S_OK (also when the window does not exist yet) or the system's failure.
  HRESULT Update(const SkinWndUpdate& update);
  // A move, size or re-order at full opacity; nonzero on success.
  BOOL SetWindowPosition(HWND insertAfter, int x, int y, int width, int height, UINT flags);

  bool IsLayered() const { return layered_ != 0; }
  int Mode() const { return mode_; }
  float Alpha() const { return alpha_; }
  HDRAWDIB DrawDibHandle() const { return drawDib_; }
  const QZDIB* Picture() const { return image_; }
  // Where layered updates go (the system's UpdateLayeredWindow after construction).
  void SetLayeredUpdateFunction(UpdateLayeredWindowFn function) { updateLayered_ = function; }

 protected:
  // WM_CREATE and WM_DESTROY of the base (the layered style and the DrawDib handle).
  LRESULT OnBaseCreate();
  LRESULT OnBaseDestroy();

 private:
  HRESULT UpdateLayered(const SkinWndUpdate& update);
  HRESULT UpdatePlain(const SkinWndUpdate& update);
  HRESULT StretchInto(const SkinWndUpdate& update);
  void Adopt(QZDIB* image);

  QZDIB* image_ = nullptr;
  int mode_ = 0;
  BOOL layered_ = FALSE;
  float alpha_ = 1.0f;
  HDRAWDIB drawDib_ = nullptr;
  UpdateLayeredWindowFn updateLayered_ = nullptr;
};
