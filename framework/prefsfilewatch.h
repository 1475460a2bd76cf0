// Watches one preference file while the program runs. A change to the file
// (another program saving it) is reported on the thread that started the
// watch, once the file has stayed the same for a short settling time, so a
// save made in several writes is read once, whole.
#pragma once

#include <windows.h>

#include <string>

class CQzPrefsFileWatch {
 public:
  using ChangedFn = void (*)(void* user);

  CQzPrefsFileWatch() = default;
  ~CQzPrefsFileWatch() { Stop(); }
  CQzPrefsFileWatch(const CQzPrefsFileWatch&) = delete;
  CQzPrefsFileWatch& operator=(const CQzPrefsFileWatch&) = delete;

  // Starts watching folder\fileName; onChanged runs in this thread's message
  // loop after each settled change of the file's time or size.
  HRESULT Start(const wchar_t* folder, const wchar_t* fileName, ChangedFn onChanged, void* user);
  // Ends the watch thread and lets go of what the watch holds; nothing when not started.
  void Stop();
  bool IsRunning() const { return thread_ != nullptr; }

  // Milliseconds the file must stay unchanged before it is reported.
  static constexpr UINT kSettleMs = 150;

 private:
  struct Stamp {
    FILETIME written{};
    ULONGLONG size = 0;
    bool exists = false;
    bool operator==(const Stamp& other) const;
  };
  static DWORD WINAPI WatchThread(void* self);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  Stamp ReadStamp() const;
  void OnSettled();

  std::wstring path_;
  ChangedFn onChanged_ = nullptr;
  void* user_ = nullptr;
  Stamp stamp_;
  HWND window_ = nullptr;
  HANDLE change_ = INVALID_HANDLE_VALUE;
  HANDLE stop_ = nullptr;
  HANDLE thread_ = nullptr;
  bool reporting_ = false;
};
