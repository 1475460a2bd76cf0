// Window objects: every toolkit window, control and dialog is an object bound
// to one window. The window's user data points to its object and the object
// holds the window; one shared window procedure routes messages to it. An
// object never deletes itself when its window goes: its owner deletes it.
#pragma once

#include <windows.h>

class CQzWnd {
 public:
  CQzWnd() = default;
  virtual ~CQzWnd();
  CQzWnd(const CQzWnd&) = delete;
  CQzWnd& operator=(const CQzWnd&) = delete;

  // Creates the window with the application's instance and this object as the
  // creation parameter; parent becomes the owner that gets the focus back.
  // S_OK, or QZ_E_NOWINDOW when no window was made.
  HRESULT Create(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x, int y,
                 int width, int height, HWND parent, HMENU menuOrId);
  // Hands the focus back to the owner when this window (or a child) has it,
  // then destroys the window. Always 0.
  virtual int Destroy();
  virtual void Reserved(int, int, int) {}
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND Window() const { return window_; }
  HWND Owner() const { return owner_; }
  bool IsDisregarding() const { return disregard_ != 0; }
  // The toolkit's procedures stop delivering messages (WM_DESTROY included).
  void DisregardFutureMsgs() { disregard_ = 1; }
  void InvalidateClient(BOOL erase) const;

  // The object bound to a window of a toolkit class; null for a null window.
  static CQzWnd* FromWindow(HWND window);
  static CQzWnd* FromHandle(HWND window) { return window ? FromWindow(window) : nullptr; }
  // The toolkit's shared window procedure.
  static LRESULT CALLBACK SharedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  // Hands the focus back to the owner when this window or one of its children has it.
  void GiveFocusBack();
  friend class CQzCtl;
  friend class CQzDialog;
  HWND window_ = nullptr;
  HWND owner_ = nullptr;
  LONG disregard_ = 0;
};

// Registers a class with the toolkit's shared window procedure: S_OK or E_OUTOFMEMORY.
HRESULT Toolkit_RegisterWindowClass(const WNDCLASSW* windowClass);
// S_OK, or E_INVALIDARG when no such class of the application's instance exists.
HRESULT Toolkit_UnregisterWindowClass(const wchar_t* className);
// The instance windows and classes are made with: the application's, else the program's.
HINSTANCE Toolkit_Instance();

// Sends the message to the window of each object in order, skipping null
// objects and objects without a window.
void QzWnd_ForwardMsg(HWND sender, UINT message, WPARAM wParam, LPARAM lParam, CQzWnd** objects, int count);
// The object bound to the window stops receiving messages; nothing when none is bound.
void QzWnd_DisregardFutureMsgs(HWND window);

// A control object attached to an existing control by subclassing it, or
// creating the control itself; found from its window through the "QzCtl" property.
class CQzCtl : public CQzWnd {
 public:
  ~CQzCtl() override;
  void Subclass(HWND window);
  void Unsubclass();
  // E_OUTOFMEMORY when the control cannot be made.
  HRESULT CreateEx(const wchar_t* className, const wchar_t* title, DWORD style, DWORD exStyle, int x, int y,
                   int width, int height, HWND parent, void* creationParameter, HMENU menuOrId);
  // Passes the message to the control's own procedure.
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  bool CreatedItself() const { return created_ != 0; }
  static CQzCtl* FromControl(HWND window);

 private:
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  WNDPROC previous_ = nullptr;
  LONG created_ = 0;
};
