/*
 * Shows the start-up picture with its texts and progress bar in a window that lives on a thread of
 * its own, so it keeps answering messages while the program loads. Create starts that thread,
 * which opens the window and then waits for events and messages. Status and progress calls change
 * the text or step count and redraw on the calling thread, with a lock guarding the shared image.
 * Close signals the dismiss event; the thread destroys its window, whose WM_DESTROY sets the quit
 * event, and that ends the thread.
 */
#include "framework/splash.h"

#include <algorithm>
#include <new>

#include "framework/application.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/results.h"
#include "kernel/ui/qzdibgdi.h"

const IID IID_IQzProgress = {0xD6EBCEC1, 0x766C, 0x11D3, {0x96, 0x27, 0x00, 0xC0, 0x4F, 0x68, 0xBE, 0x42}};

namespace {

constexpr HRESULT kNoWindow = QZ_E_NOWINDOW;
// The window property that leads the splash's window procedure to its object.
const wchar_t kSplashProperty[] = L"Tavro.SplashWindow";

HINSTANCE AppInstance() {
  // With no application object, or one without an instance yet, the executable's own module
  // serves.
  HINSTANCE instance = g_pQzApp ? g_pQzApp->Instance() : nullptr;
  return instance ? instance : GetModuleHandleW(nullptr);
}

}  // namespace

void SplashDescription_Init(SplashDescription* d, int32_t imageKind) {
  if (!d) return;
  // Fields not set below stay zero: the texts are empty, no step metric is used, and the status
  // line with its bar stays hidden until showStatus is set.
  ZeroMemory(d, sizeof(*d));
  d->imageKind = imageKind;
  d->textColor = 0xFFFFFF;
  d->textLeft = 285;
  d->textBottomMargin = 100;
  d->show = 1;
  d->defaultStepTotal = 25;
  d->statusLeft = 285;
  d->statusBottomOffset = 10;
  d->barFrameColor = 0xFFFFFF;
  d->barFillColor = 0x808080;
  d->statusColor = 0xFFFFFF;
}

// ---- thread ----

CQzSplashThread::~CQzSplashThread() {
  if (dismiss_) CloseHandle(dismiss_);
  if (quit_) CloseHandle(quit_);
}

HRESULT CQzSplashThread::Start(CQzSplashWnd* window) {
  window_ = window;
  // Both events are manual-reset and exist before the thread starts, because its first wait
  // already needs them.
  if (!quit_) quit_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!dismiss_) dismiss_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!quit_ || !dismiss_) return E_FAIL;
  return CQzThread::Start();
}

HRESULT CQzSplashThread::OnStart() {
  if (!window_) return E_FAIL;
  // The window has to be made on the thread that runs the message loop below, since Windows
  // delivers a window's messages only to its creating thread.
  return window_->OpenWindow();
}

DWORD CQzSplashThread::Run() {
  const HANDLE events[2] = {dismiss_, quit_};
  for (;;) {
    const DWORD result = MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT);
    if (result == WAIT_OBJECT_0) {
      HWND splash = window_->Window();
      HWND main = g_pQzApp ? g_pQzApp->GetMainWnd() : nullptr;
      // The foreground passes to the main window while the splash still has it; once the splash is
      // gone Windows would pick a window itself. If the user has moved to another program, nothing
      // is changed.
      if (splash && GetForegroundWindow() == splash && main && main != reinterpret_cast<HWND>(-1))
        SetForegroundWindow(main);
      window_->CloseWindow();
      // The event is manual-reset and has the lowest index: left signalled, it would win each wait
      // and the quit event would never be seen.
      ResetEvent(dismiss_);
    } else if (result == WAIT_OBJECT_0 + 1) {
      return 0;
    } else if (result == WAIT_OBJECT_0 + 2) {
      MSG msg;
      // The queue is emptied completely, because the wait wakes only for newly arrived input and
      // not for messages already seen and left behind.
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return 0;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    } else {
      return 0;  // the wait itself failed
    }
  }
}

const char* CQzSplashThread::GetName() { return "Dezu SplashThread"; }

LONG CQzSplashThread::FilterException(EXCEPTION_POINTERS* pointers) {
  return CQzExec::ReportException(g_pQzApp, pointers, GetName());
}

// ---- window ----

CQzSplashWnd::CQzSplashWnd() : QzRefCounted(0) { InitializeCriticalSection(&renderLock_); }

CQzSplashWnd::~CQzSplashWnd() {
  // A thread still running writes into this object: end it first.
  if (thread_ && thread_->IsRunning()) Close();
  delete thread_;
  thread_ = nullptr;
  // A window that outlives the object loses its link to it, so the window procedure falls back to
  // DefWindowProcW instead of using freed memory.
  if (window_ && IsWindow(window_)) RemovePropW(window_, kSplashProperty);
  QzDib_Destroy(image_);
  DeleteCriticalSection(&renderLock_);
}

HRESULT CQzSplashWnd::Create(const SplashDescription* description) {
  if (!description) return E_POINTER;
  description_ = *description;
  // A description that asks for no splash is a success: no thread is made, and later calls find no
  // window to draw.
  if (!description_.show) return S_OK;
  if (thread_) return S_FALSE;
  thread_ = new (std::nothrow) CQzSplashThread();
  if (!thread_) return E_OUTOFMEMORY;
  return thread_->Start(this);
}

HRESULT CQzSplashWnd::SetStatus(const wchar_t* text) {
  if (text) lstrcpynW(status_, text, 260);
  // Each call counts as one step, even with null text, which keeps the old line. Text beyond 259
  // characters is cut.
  ++stepCount_;
  return Render();
}

// Returns only when the thread has ended, so it must not be called from the splash thread itself.
int CQzSplashWnd::Close() {
  if (!thread_ || !thread_->IsRunning()) return 0;
  HANDLE copy = nullptr;
  HANDLE handle = thread_->ThreadHandle();
  // A separate handle, good only for waiting, stays valid whatever becomes of the thread object's
  // own one; if it cannot be had, the code polls instead.
  if (handle && !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0))
    copy = nullptr;
  SetEvent(thread_->DismissEvent());
  if (copy) {
    WaitForSingleObject(copy, INFINITE);
    CloseHandle(copy);
  } else {
    while (thread_->IsRunning()) Sleep(1);
  }
  return 0;
}

HRESULT CQzSplashWnd::OpenWindow() {
  // GetFocus sees only the calling thread's windows, so this is often null.
  previousFocus_ = GetFocus();
  const wchar_t* className = g_pQzApp ? g_pQzApp->RedrawClassName().c_str() : L"";
  // Created with no size; the first Render gives it its position and extent.
  HWND window = CreateWindowExW(WS_EX_APPWINDOW | picture_.ExtendedStyle(), className, description_.line1,
                                WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, nullptr, nullptr, AppInstance(),
                                nullptr);
  if (!window) return kNoWindow;
  // The property must be in place before the procedure is swapped, as SplashWindowProc finds its
  // object through it.
  if (!SetPropW(window, kSplashProperty, this)) {
    DestroyWindow(window);
    return kNoWindow;
  }
  window_ = window;
  classProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SplashWindowProc)));
  // Called directly, since WM_CREATE has already gone to the class procedure. On failure
  // DestroyWindow runs the normal teardown, which also clears window_.
  if (OnCreate() != 0) {
    DestroyWindow(window);
    return kNoWindow;
  }
  return S_OK;
}

void CQzSplashWnd::CloseWindow() {
  // WM_NCDESTROY clears window_, so a second dismissal does nothing.
  if (!window_) return;
  HWND focus = GetFocus();
  if (focus && (focus == window_ || IsChild(window_, focus)) && previousFocus_ && IsWindow(previousFocus_))
    SetFocus(previousFocus_);
  DestroyWindow(window_);
}

LRESULT CALLBACK CQzSplashWnd::SplashWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<CQzSplashWnd*>(GetPropW(window, kSplashProperty));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message != WM_NCDESTROY) return self->WindowProc(window, message, wParam, lParam);
  // The window goes: its class procedure has the last message.
  RemovePropW(window, kSplashProperty);
  const WNDPROC classProc = self->classProc_;
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(classProc));
  self->window_ = nullptr;
  self->classProc_ = nullptr;
  return classProc ? CallWindowProcW(classProc, window, message, wParam, lParam)
                   : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CQzSplashWnd::OnCreate() {
  if (!picture_.OnCreate()) return -1;
  if (description_.bigIcon) SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(description_.bigIcon));
  stepTotal_ = description_.defaultStepTotal;
  // Finish stores the number of steps a run took under this same metric, so the bar is scaled to
  // the previous run: after a run of 40 steps the total here is 40 instead of the default.
  if (description_.stepMetricId > 0) {
    int32_t stored = description_.defaultStepTotal;
    QzGetMetricEx(description_.stepKey, description_.stepMetricId, &stored, description_.defaultStepTotal, 1,
                  0x7FFFFFFF);
    stepTotal_ = stored;
  }
  return FAILED(Render()) ? -1 : 0;
}

LRESULT CQzSplashWnd::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY: {
      // Another thread may be inside Render copying the image, so it is freed only under the lock.
      EnterCriticalSection(&renderLock_);
      QzDib_Destroy(image_);
      image_ = nullptr;
      LeaveCriticalSection(&renderLock_);
      picture_.OnDestroy();
      if (thread_) SetEvent(thread_->QuitEvent());
      return 0;
    }
    case WM_CLOSE:
    // Close requests and clicks are swallowed, so Alt+F4 cannot end the splash; CloseWindow
    // destroys it directly.
    case WM_LBUTTONDOWN:
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, which avoids a flash before the picture is painted.
      return 1;
    case WM_PAINT:
      picture_.OnPaint(window);
      return 0;
    default:
      return classProc_ ? CallWindowProcW(classProc_, window, message, wParam, lParam)
                        : DefWindowProcW(window, message, wParam, lParam);
  }
}

// Draws on a fresh copy of the picture each time, so old status text and bar never show through.
// The picture is loaded from the resource once and kept. Without a window it succeeds and does
// nothing, which lets progress calls come before opening or after closing.
HRESULT CQzSplashWnd::Render() {
  if (!window_) return S_OK;
  EnterCriticalSection(&renderLock_);
  HRESULT hr = S_OK;
  if (!image_) {
    if (description_.imageKind != QZIMAGE_JPEG && description_.imageKind != QZIMAGE_PNG) {
      hr = QZ_E_SYSOBJECT;
    } else {
      hr = QzDib_LoadFromResource(QzLang_GetModule(description_.language), static_cast<UINT>(description_.imageId),
                                  description_.imageKind, &image_);
    }
  }
  QZDIB* copy = nullptr;
  if (SUCCEEDED(hr)) hr = QzDib_Copy(image_, &copy);
  if (SUCCEEDED(hr)) {
    const int width = QzDib_Width(copy), height = QzDib_Height(copy);
    if (width > 0 && height > 0) {
      const RECT imageRect{0, 0, width, height};
      // If no device context can be had, the picture is still shown, only without texts and bar.
      if (HDC dc = QzDib_BeginGdi(copy)) {
        DrawTexts(dc, imageRect);
        DrawProgress(dc, imageRect);
        QzDib_EndGdi(copy);
      }
      RECT area{};
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
      GetPlacementRect(&area);
      // Centred across, but a third of the free height down: a 600x400 picture in a 1920x1040 area
      // at the origin lands at x = 660, y = 213.
      const int x = area.left + (area.right - width - area.left) / 2;
      const int y = area.top + (area.bottom - height - area.top) / 3;
      hr = picture_.Show(window_, copy, x, y, width, height, SWP_SHOWWINDOW);  // the window keeps the copy
      // Ownership has passed on, so the destroy below must not get this pointer.
      copy = nullptr;
    }
  }
  QzDib_Destroy(copy);
  LeaveCriticalSection(&renderLock_);
  return hr;
}

// Gives the area to centre in: the primary monitor's work area, or the whole monitor when the
// stored window placement is a maximised one. A missing placement keeps the work area.
void CQzSplashWnd::GetPlacementRect(RECT* rect) {
  if (!rect) return;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, rect, 0);
  if (description_.placementId <= 0) return;
  WINDOWPLACEMENT placement{};
  HRESULT hr = QzLoadWindowPlacement(description_.placementKey, description_.placementId, 1, &placement);
  if (FAILED(hr)) hr = QzLoadWindowPlacement(description_.placementKey, description_.placementId, 2, &placement);
  if (FAILED(hr)) return;
  const bool maximised = (placement.flags & WPF_RESTORETOMAXIMIZED) || placement.showCmd == SW_MAXIMIZE;
  if (!maximised) return;
  if (GetSystemMetrics(SM_CMONITORS) <= 1) {
    GetClientRect(GetDesktopWindow(), rect);
    return;
  }
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // The restored rectangle tells which monitor the maximised window belongs to; if that monitor is
  // gone, the nearest one is taken.
  HMONITOR monitor = MonitorFromRect(&placement.rcNormalPosition, MONITOR_DEFAULTTONEAREST);
  if (monitor && GetMonitorInfoW(monitor, &info)) *rect = info.rcMonitor;
  else GetClientRect(GetDesktopWindow(), rect);
}

// Rows are counted upwards from the bottom edge in units of one text height, so a hidden or empty
// line leaves its gap and the others stay put. With h = 400, l = 15 and m = 100, line1 is at 164,
// line2 at 179 and row6 at 198; the offsets 16 and 12 make the 4 extra pixels between the last
// two.
void CQzSplashWnd::DrawTexts(HDC dc, const RECT& image) {
  const int h = image.bottom - image.top;
  const int l = QzGetUIFontTextHeight(104, L"|");
  const int x = description_.textLeft;
  const int m = description_.textBottomMargin;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, description_.textColor);
  auto line = [&](int font, int px, int py, const wchar_t* text) {
    if (!text[0]) return;
    HGDIOBJ old = SelectObject(dc, QzGetUIFont(font));
    TextOutW(dc, px, py, text, lstrlenW(text));
    SelectObject(dc, old);
  };
  const SplashDescription& d = description_;
  if (!d.hideLine1) line(104, x, h - 8 * l - m - 16, d.line1);
  // This places line2 one text height above the status text, which DrawProgress puts 27 pixels
  // above the same base.
  if (d.alternateLine2) line(104, d.statusLeft, h - d.statusBottomOffset - l - 27, d.line2);
  else line(100, x, h - 7 * l - m - 16, d.line2);
  line(104, x, h - 6 * l - m - 12, d.row6);
  line(100, x, h - 5 * l - m - 12, d.line3);
  line(100, x, h - 4 * l - m - 12, d.line4);
  if (!d.hideLine5) line(100, x, h - 3 * l - m - 12, d.line5);
}

void CQzSplashWnd::DrawProgress(HDC dc, const RECT& image) {
  if (!description_.showStatus) return;
  const int s = description_.statusLeft;
  const int b = (image.bottom - image.top) - description_.statusBottomOffset;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, description_.statusColor);
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(100));
  TextOutW(dc, s, b - 27, status_, lstrlenW(status_));
  SelectObject(dc, old);
  RECT frame{s, b - 5, s + 200, b};
  HBRUSH frameBrush = CreateSolidBrush(description_.barFrameColor);
  FillRect(dc, &frame, frameBrush);
  DeleteObject(frameBrush);
  // A total of zero or less becomes 1, which keeps the division below valid.
  const int total = stepTotal_ > 0 ? stepTotal_ : 1;
  // More steps than expected leave the bar full rather than running past its frame.
  const int steps = std::max(0, std::min(stepCount_, total));
  // The fill lies one pixel inside the 200-pixel frame, so full is 198: 10 of 25 steps give 79
  // pixels. The 64-bit product cannot overflow for large counts.
  RECT fill{s + 1, b - 4, s + 1 + static_cast<int>(static_cast<int64_t>(steps) * 198 / total), b - 1};
  HBRUSH fillBrush = CreateSolidBrush(description_.barFillColor);
  FillRect(dc, &fill, fillBrush);
  DeleteObject(fillBrush);
}

// ---- progress interface ----

HRESULT CQzSplashWnd::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IQzProgress) || IsEqualIID(iid, IID_IUnknown)) {
    *out = static_cast<IQzProgress*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// The object is built with a count of 0, so the first holder's call brings it to 1.
ULONG CQzSplashWnd::AddRef() { return Add(); }

ULONG CQzSplashWnd::Release() { return Drop(); }

// Unlike SetStatus this does not advance the bar, and a failed redraw is not reported to the
// caller.
HRESULT CQzSplashWnd::SetTextEx(const wchar_t* text, DWORD_PTR, DWORD_PTR) {
  if (text) lstrcpynW(status_, text, 260);
  Render();
  return S_OK;
}

HRESULT CQzSplashWnd::SetText(const wchar_t* text) {
  if (text) lstrcpynW(status_, text, 260);
  Render();
  return S_OK;
}

HRESULT CQzSplashWnd::SetRange(DWORD_PTR, DWORD_PTR) { return E_NOTIMPL; }

HRESULT CQzSplashWnd::SetPos(int position, DWORD_PTR) {
  // Sets the count outright, where SetStatus adds one; out-of-range values are clamped when drawn.
  stepCount_ = position;
  Render();
  return S_OK;
}

int CQzSplashWnd::IsShown() { return 1; }

HRESULT CQzSplashWnd::Finish(DWORD_PTR) {
  // Must run after the last step, since the count reached now becomes the next run's total.
  if (description_.stepMetricId > 0) QzSetMetric(description_.stepKey, description_.stepMetricId, stepCount_);
  Render();
  return S_OK;
}

void CQzSplashWnd::DeleteThis() { delete this; }
void CQzSplashWnd::DeleteObjectSelf() { delete this; }
