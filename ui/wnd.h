// Window objects: the window's user data points to its object and the object
// holds the window; one shared window procedure routes messages to it.
#pragma once

#include <windows.h>
#include <vfw.h>

#include "kernel/qzdib.h"

class CQzWnd {
 public:
  CQzWnd() = default;
  virtual ~CQzWnd();
  CQzWnd(const CQzWnd&) = delete;
  CQzWnd& operator=(const CQzWnd&) = delete;

  // Creates the window with the application's instance and this object as the
  // creation parameter: S_OK, or 0x8004E00F when no window was made.
  HRESULT Create(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x, int y,
                 int width, int height, HWND parent, HMENU menu);
  // Gives the focus back to the window that had it before, then destroys the window.
  int Destroy();
  HWND Window() const { return window_; }

  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // The toolkit's shared window procedure.
  static LRESULT CALLBACK SharedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static CQzWnd* FromWindow(HWND window);

 protected:
  HWND window_ = nullptr;
  HWND previousFocus_ = nullptr;
};

// Registers a class with the toolkit's shared window procedure: S_OK or E_OUTOFMEMORY.
HRESULT Toolkit_RegisterWindowClass(const WNDCLASSW* windowClass);
// S_OK, or E_INVALIDARG when no such class of the application's instance exists.
HRESULT Toolkit_UnregisterWindowClass(const wchar_t* className);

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
