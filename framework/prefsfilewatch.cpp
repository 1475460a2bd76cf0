/*
 * Turns folder change notifications into a callback for one file. A worker thread waits on the
 * folder and posts a message to a message-only window owned by the thread that called Start, so
 * that thread must run a message loop. The window restarts a timer for each message, and when the
 * timer runs out the file's stamp is compared with the last one known. Start and Stop belong on
 * the same thread, because Windows lets only a window's creator destroy it.
 */
#include "framework/prefsfilewatch.h"

namespace {

constexpr wchar_t kWindowClass[] = L"QzPrefsFileWatch";
constexpr UINT kMsgFolderChanged = WM_APP + 1;
constexpr UINT_PTR kSettleTimer = 1;
// Name changes are watched too, so a program that saves by renaming a temporary file over the old
// one also wakes the watch.
constexpr DWORD kWatchedChanges = FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_FILE_NAME;

bool RegisterWatchClass(HINSTANCE instance, WNDPROC proc) {
  WNDCLASSW wc{};
  // The class outlives a single watch; registering it a second time would fail, so a class found
  // here counts as success.
  if (GetClassInfoW(instance, kWindowClass, &wc)) return true;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowClass;
  return RegisterClassW(&wc) != 0;
}

// The thread's last error as a failure (E_FAIL when the system gave none).
HRESULT LastError() {
  const DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

bool CQzPrefsFileWatch::Stamp::operator==(const Stamp& other) const {
  return exists == other.exists && size == other.size && CompareFileTime(&written, &other.written) == 0;
}

HRESULT CQzPrefsFileWatch::Start(const wchar_t* folder, const wchar_t* fileName, ChangedFn onChanged, void* user) {
  // An empty folder is refused here because path_.back() below needs at least one character.
  if (!folder || !*folder || !fileName || !onChanged) return E_INVALIDARG;
  if (thread_) return E_UNEXPECTED;
  path_ = folder;
  if (path_.back() != L'\\') path_ += L'\\';
  path_ += fileName;
  onChanged_ = onChanged;
  user_ = user;
  // The baseline: the first settled notification is reported only if the file differs from this.
  stamp_ = ReadStamp();

  HINSTANCE instance = GetModuleHandleW(nullptr);
  HRESULT hr = S_OK;
  if (!RegisterWatchClass(instance, &WindowProc)) hr = LastError();
  if (SUCCEEDED(hr)) {
    window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!window_) hr = LastError();
  }
  if (SUCCEEDED(hr)) {
    // Messages sent during creation come before this line, find no object and go to
    // DefWindowProcW.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    change_ = FindFirstChangeNotificationW(folder, FALSE, kWatchedChanges);
    if (change_ == INVALID_HANDLE_VALUE) hr = LastError();
  }
  if (SUCCEEDED(hr)) {
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stop_) hr = LastError();
  }
  if (SUCCEEDED(hr)) {
    thread_ = CreateThread(nullptr, 0, &WatchThread, this, 0, nullptr);
    if (!thread_) hr = LastError();
  }
  // Stop copes with a half-built watch, so whichever step failed, what was made before it is
  // released.
  if (FAILED(hr)) Stop();
  return hr;
}

// The thread ends first, since it waits on the two handles and posts to the window released after
// it. Waiting for it cannot deadlock, as it posts and never sends to this thread.
void CQzPrefsFileWatch::Stop() {
  if (thread_) {
    SetEvent(stop_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  if (stop_) CloseHandle(stop_);
  stop_ = nullptr;
  if (change_ != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change_);
  change_ = INVALID_HANDLE_VALUE;
  if (window_) DestroyWindow(window_);
  window_ = nullptr;
}

DWORD WINAPI CQzPrefsFileWatch::WatchThread(void* self) {
  auto* watch = static_cast<CQzPrefsFileWatch*>(self);
  // The stop event comes first: when both are signalled the lowest index is returned, so stopping
  // wins over a further change.
  const HANDLE waits[2] = {watch->stop_, watch->change_};
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0 + 1) break;
    PostMessageW(watch->window_, kMsgFolderChanged, 0, 0);
    if (!FindNextChangeNotification(watch->change_)) break;
  }
  return 0;
}

LRESULT CALLBACK CQzPrefsFileWatch::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* watch = reinterpret_cast<CQzPrefsFileWatch*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (watch && message == kMsgFolderChanged) {
    // Each change starts the settling time again.
    SetTimer(window, kSettleTimer, kSettleMs, nullptr);
    return 0;
  }
  if (watch && message == WM_TIMER && wParam == kSettleTimer) {
    // A report still running (its error box open) is not entered again; the
    // timer keeps running until it is over.
    if (watch->reporting_) return 0;
    // SetTimer repeats until killed; without this the same change would be checked again every 150
    // ms.
    KillTimer(window, kSettleTimer);
    watch->reporting_ = true;
    watch->OnSettled();
    watch->reporting_ = false;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

CQzPrefsFileWatch::Stamp CQzPrefsFileWatch::ReadStamp() const {
  Stamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // A file that is missing or cannot be queried gives the default stamp, so two such readings
  // compare equal, while a deletion or a new file counts as a change.
  if (!GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data)) return stamp;
  stamp.exists = true;
  stamp.written = data.ftLastWriteTime;
  stamp.size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return stamp;
}

void CQzPrefsFileWatch::OnSettled() {
  const Stamp now = ReadStamp();
  if (now == stamp_) return;  // another file of the folder changed
  stamp_ = now;
  onChanged_(user_);
}
