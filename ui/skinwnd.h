// A top-level window showing one picture, with per-pixel alpha when layered.
#pragma once

#include <windows.h>
#include <vfw.h>

#include "kernel/qzdib.h"
#include "ui/wnd.h"

// What a layered window shows: the DIB at a place on the screen.
struct QZSKINWND_UPDATE {
  DWORD flags;       // 15
  DWORD kind;        // 3
  DWORD reserved;    // 0
  QZDIB* dib;        // the window keeps it
  float alphaScale;  // 1.0
  HWND window;       // none
  int x, y, width, height;
  UINT swpFlags;
};

enum : int { QZSKINWND_MODE_PLAIN = 0, QZSKINWND_MODE_LAYERED = 2 };

// A top-level window showing one picture, with per-pixel alpha when layered.
class CQzSkinWnd : public CQzWnd {
 public:
  explicit CQzSkinWnd(int mode = QZSKINWND_MODE_LAYERED);
  ~CQzSkinWnd() override;

  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  // Shows the picture at the record's place; the window takes the DIB.
  HRESULT Update(const QZSKINWND_UPDATE& update);
  bool IsLayered() const { return layered_; }
  HDRAWDIB DrawDibHandle() const { return drawDib_; }
  const QZDIB* Picture() const { return picture_; }

 protected:
  // WM_CREATE and WM_DESTROY of the base (the layered style and the DrawDib handle).
  LRESULT OnBaseCreate();
  LRESULT OnBaseDestroy();

 private:
  bool layered_;
  HDRAWDIB drawDib_ = nullptr;
  QZDIB* picture_ = nullptr;
};
