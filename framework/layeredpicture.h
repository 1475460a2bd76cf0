// The picture a top-level framework window shows: one DIB, drawn with
// per-pixel alpha through the layered-window calls when every monitor has high
// colour, painted through a DrawDib handle from the application's pool
// otherwise. The window procedure forwards its create, destroy and paint
// messages here.
#pragma once

#include <windows.h>
#include <vfw.h>

#include "kernel/dib/qzdib.h"

class CQzLayeredPicture {
 public:
  // Layered only when asked for and every monitor has high colour.
  explicit CQzLayeredPicture(bool layered);
  ~CQzLayeredPicture();
  CQzLayeredPicture(const CQzLayeredPicture&) = delete;
  CQzLayeredPicture& operator=(const CQzLayeredPicture&) = delete;

  bool IsLayered() const { return layered_; }
  // The extended window style the window is made with.
  DWORD ExtendedStyle() const { return layered_ ? WS_EX_LAYERED : 0; }
  // Borrows a DrawDib handle from the application's pool: false when there is
  // no pool or it lends none.
  bool OnCreate();
  // Drops the picture and gives the DrawDib handle back.
  void OnDestroy();
  // Draws the picture into the window's invalid area.
  void OnPaint(HWND window);
  // Shows the DIB at the place on the screen; takes the DIB, also on failure.
  HRESULT Show(HWND window, QZDIB* dib, int x, int y, int width, int height, UINT swpFlags);

  HDRAWDIB DrawDibHandle() const { return drawDib_; }
  const QZDIB* Picture() const { return picture_; }

 private:
  void DropPicture();

  bool layered_;
  HDRAWDIB drawDib_ = nullptr;
  QZDIB* picture_ = nullptr;
  // Guards the picture, which another thread may replace while it is painted.
  CRITICAL_SECTION lock_;
};
