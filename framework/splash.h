// The start-up splash: a layered window on its own thread showing a picture,
// a few lines of text, a status line and a progress bar. The window is made
// with the application object's redrawing class and then runs the splash's
// own window procedure.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "framework/layeredpicture.h"
#include "framework/threads.h"
#include "kernel/dib/qzdib.h"
#include "kernel/text/qzlang.h"
#include "kernel/base/qzmetric.h"
#include "kernel/base/qzrefcounted.h"

// {D6EBCEC1-766C-11D3-9627-00C04F68BE42}
extern const IID IID_IQzProgress;

class IQzProgress : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE SetTextEx(const wchar_t* text, DWORD_PTR a, DWORD_PTR b) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetText(const wchar_t* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRange(DWORD_PTR a, DWORD_PTR b) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPos(int position, DWORD_PTR b) = 0;
  virtual int STDMETHODCALLTYPE IsShown() = 0;
  // Start-up is complete: keeps the steps reached for the next start.
  virtual HRESULT STDMETHODCALLTYPE Finish(DWORD_PTR unused) = 0;
  virtual void STDMETHODCALLTYPE DeleteThis() = 0;
  virtual void STDMETHODCALLTYPE DeleteObjectSelf() = 0;

 protected:
  ~IQzProgress() = default;
};

struct SplashDescription {
  int32_t imageKind;  // QZIMAGE_JPEG or QZIMAGE_PNG
  int32_t imageId;
  COLORREF textColor;
  int32_t textLeft;
  int32_t textBottomMargin;
  wchar_t line1[260];  // also the window title
  wchar_t line2[260];
  wchar_t line3[260];
  wchar_t line4[260];
  int32_t hideLine5;
  wchar_t line5[260];
  wchar_t row6[260];
  HQZMETRIC placementKey;
  int32_t placementId;
  int32_t show;
  HQZLANG language;
  int32_t showStatus;
  int32_t hideLine1;
  int32_t alternateLine2;
  int32_t defaultStepTotal;
  HQZMETRIC stepKey;
  int32_t stepMetricId;
  int32_t statusLeft;
  int32_t statusBottomOffset;
  COLORREF barFrameColor;
  COLORREF barFillColor;
  COLORREF statusColor;
  HICON bigIcon;
};

// A zero-filled description with the defaults.
void SplashDescription_Init(SplashDescription* description, int32_t imageKind);

class CQzSplashWnd;

class CQzSplashThread : public CQzThread {
 public:
  CQzSplashThread() : CQzThread(0) {}
  ~CQzSplashThread() override;
  HRESULT Start(CQzSplashWnd* window);
  HRESULT OnStart() override;
  DWORD Run() override;
  const char* GetName() override;
  LONG FilterException(EXCEPTION_POINTERS* pointers) override;

  HANDLE DismissEvent() const { return dismiss_; }
  HANDLE QuitEvent() const { return quit_; }

 private:
  CQzSplashWnd* window_ = nullptr;
  HANDLE dismiss_ = nullptr;
  HANDLE quit_ = nullptr;
};

class CQzSplashWnd : public IQzProgress, private QzRefCounted {
 public:
  CQzSplashWnd();
  virtual ~CQzSplashWnd();
  CQzSplashWnd(const CQzSplashWnd&) = delete;
  CQzSplashWnd& operator=(const CQzSplashWnd&) = delete;

  HRESULT Create(const SplashDescription* description);
  // Before each start-up step: the text, one more step, drawn at once.
  HRESULT SetStatus(const wchar_t* text);
  // Ends the splash and waits for its thread.
  virtual int Close();

  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual void GetPlacementRect(RECT* rect);
  virtual void DrawTexts(HDC dc, const RECT& image);
  virtual void DrawProgress(HDC dc, const RECT& image);
  HRESULT Render();

  int StepCount() const { return stepCount_; }
  int StepTotal() const { return stepTotal_; }
  CQzSplashThread* Thread() const { return thread_; }
  HWND Window() const { return window_; }
  bool IsLayered() const { return picture_.IsLayered(); }
  HDRAWDIB DrawDibHandle() const { return picture_.DrawDibHandle(); }
  const QZDIB* Picture() const { return picture_.Picture(); }

  // IQzProgress
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE SetTextEx(const wchar_t* text, DWORD_PTR, DWORD_PTR) override;
  HRESULT STDMETHODCALLTYPE SetText(const wchar_t* text) override;
  HRESULT STDMETHODCALLTYPE SetRange(DWORD_PTR, DWORD_PTR) override;
  HRESULT STDMETHODCALLTYPE SetPos(int position, DWORD_PTR) override;
  int STDMETHODCALLTYPE IsShown() override;
  HRESULT STDMETHODCALLTYPE Finish(DWORD_PTR) override;
  void STDMETHODCALLTYPE DeleteThis() override;
  void STDMETHODCALLTYPE DeleteObjectSelf() override;

 private:
  friend class CQzSplashThread;
  // On the splash thread: makes the window and readies it (QZ_E_NOWINDOW when
  // either fails), and gives the focus back and destroys it.
  HRESULT OpenWindow();
  void CloseWindow();
  // What the window does once it exists: 0, or -1 when it cannot be shown.
  LRESULT OnCreate();
  static LRESULT CALLBACK SplashWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
  HWND previousFocus_ = nullptr;
  WNDPROC classProc_ = nullptr;
  CQzLayeredPicture picture_{true};
  SplashDescription description_{};
  int stepCount_ = 0;
  int stepTotal_ = 25;
  wchar_t status_[260] = {};
  QZDIB* image_ = nullptr;
  CQzSplashThread* thread_ = nullptr;
  void LastRelease() override { DeleteObjectSelf(); }  // the progress interface's own delete
  CRITICAL_SECTION renderLock_;
};
