#include "shell/tests/journeys/harness/runningprogram.h"

#include <ole2.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "shell/app/framemessages.h"
#include "shell/app/programstate.h"
#include "shell/tests/journeys/harness/mouseinput.h"
#include "shell/tests/journeys/harness/threaddump.h"

namespace journey {

namespace {

const wchar_t kListenerClass[] = L"Tavro.Journey.NotifyListener";
const wchar_t kDialogClass[] = L"#32770";
constexpr DWORD kPumpSliceMs = 20;
constexpr DWORD kBoxAnswerAgainMs = 3000;  // a box still up this long after its answer is answered again
constexpr DWORD kRelaunchDelayMs = 500;
constexpr int kLaunchTries = 3;
// How long a start waits for a program an earlier journey left to end.
constexpr DWORD kLeftoverWaitMs = 30000;

RunningProgram* g_listening = nullptr;

std::wstring Hex(const void* handle) {
  wchar_t text[32];
  wsprintfW(text, L"%IX", reinterpret_cast<UINT_PTR>(handle));
  return text;
}

struct BoxSearch {
  DWORD process;
  HWND box;
};

BOOL CALLBACK FindBox(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<BoxSearch*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t cls[16] = {};
  GetClassNameW(window, cls, 16);
  if (process == search->process && lstrcmpW(cls, kDialogClass) == 0 && IsWindowVisible(window)) {
    search->box = window;
    return FALSE;
  }
  return TRUE;
}

// Covers the frame while a job the user waits for runs.
constexpr wchar_t kBusyOverlayClass[] = L"Tavro.Class.Plexi";

constexpr int kTextLength = 2048;
constexpr UINT kTextAnswerMs = 5000;

std::wstring TextOf(HWND window) {
  wchar_t text[kTextLength] = {};
  if (SendMessageTimeoutW(window, WM_GETTEXT, kTextLength, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                          kTextAnswerMs, nullptr))
    return text;
  // A program that does not answer its messages (its thread hung) still has
  // the texts the windows were given: the system keeps them.
  InternalGetWindowText(window, text, kTextLength);
  return text;
}

struct TitleSearch {
  DWORD process;
  const std::wstring* title;
  HWND found;
};

BOOL CALLBACK FindTitled(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<TitleSearch*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search->process || !IsWindowVisible(window)) return TRUE;
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  if (std::wstring(text).compare(0, search->title->size(), *search->title) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

struct ChildSearch {
  const wchar_t* className;
  HWND found;
};

BOOL CALLBACK FindChildOfClass(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<ChildSearch*>(lParam);
  wchar_t cls[128] = {};
  GetClassNameW(window, cls, 128);
  if (lstrcmpW(cls, search->className) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// The dragged files, as the shell offers them: CF_HDROP only.
class FileDataObject final : public IDataObject {
 public:
  explicit FileDataObject(const std::vector<std::wstring>& paths) {
    for (const std::wstring& p : paths) names_ += p + L'\0';
    names_ += L'\0';
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDataObject) {
      *out = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_POINTER;
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    const SIZE_T bytes = sizeof(DROPFILES) + names_.size() * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!block) return E_OUTOFMEMORY;
    auto* files = static_cast<DROPFILES*>(GlobalLock(block));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    memcpy(files + 1, names_.data(), names_.size() * sizeof(wchar_t));
    GlobalUnlock(block);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    if (!format) return E_POINTER;
    return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (direction != DATADIR_GET) return E_NOTIMPL;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return SHCreateStdEnumFmtEtc(1, &format, out);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  ~FileDataObject() = default;
  volatile LONG refs_ = 1;
  std::wstring names_;
};

// The user lets go of the mouse button once the cursor shows that the target
// takes the files (or gives up with Escape when it never does). The system
// looks for the drop target of the window under the pointer only when the
// pointer enters that window: a look that found none (the program still
// registering its target, or too busy to answer) is not made again while the
// pointer stays. So while the target has not taken the drag, the pointer
// leaves the window and comes back now and then, as a hand moves it, and each
// entry looks again.
class ReleasingDropSource final : public IDropSource {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDropSource) {
      *out = static_cast<IDropSource*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  ReleasingDropSource(HWND window, POINT at, DWORD giveUpMs, WORD tapKey)
      : window_(window), at_(at), giveUpMs_(giveUpMs), tapKey_(tapKey) {}
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override {
    const DWORD now = GetTickCount();
    if (escape || now - start_ > giveUpMs_) return DRAGDROP_S_CANCEL;
    if (accepted_ && tapKey_ && tapStep_ < kTapSteps) {
      // The key goes down and up a little apart, so the drag's key state changes twice.
      if (now - tapped_ >= kTapMs) {
        Key(tapStep_ == 1);
        tapped_ = now;
        ++tapStep_;
      }
      return S_OK;
    }
    if (accepted_ && tapKey_ && now - tapped_ < kTapMs) return S_OK;
    if (accepted_) return DRAGDROP_S_DROP;
    if (away_) {
      SetCursorPos(at_.x, at_.y);
      away_ = false;
      back_ = false;
      entered_ = now;
    } else if (!back_) {
      back_ = true;  // the system's look from here on is at the point again
    } else if (now - entered_ >= kEnterAgainMs) {
      const POINT outside = Outside();
      SetCursorPos(outside.x, outside.y);
      away_ = true;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    // Only the target at the point counts, not one beside it.
    if (effect != DROPEFFECT_NONE && back_ && !away_) accepted_ = true;
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }

 private:
  static constexpr DWORD kEnterAgainMs = 1000;
  static constexpr DWORD kTapMs = 150;
  static constexpr int kTapSteps = 2;  // down, up
  void Key(bool up) const {
    INPUT key{};
    key.type = INPUT_KEYBOARD;
    key.ki.wVk = tapKey_;
    key.ki.wScan = static_cast<WORD>(MapVirtualKeyW(tapKey_, MAPVK_VK_TO_VSC));
    key.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &key, sizeof(INPUT));
    // The drag loop reads the key state of this thread, which the input
    // above reaches only while this program is in front.
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[tapKey_] = up ? 0 : 0x80;
    SetKeyboardState(state);
  }
  // A point just beside the window, on the screen.
  POINT Outside() const {
    RECT r{};
    GetWindowRect(window_, &r);
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    return POINT{r.left - 2 >= left ? r.left - 2 : r.right + 1, at_.y};
  }
  HWND window_;
  POINT at_;
  DWORD giveUpMs_;
  bool accepted_ = false;
  bool away_ = false;  // the pointer was moved beside the window
  bool back_ = true;   // the system has looked at the point since it came back
  WORD tapKey_;
  int tapStep_ = 0;
  DWORD tapped_ = 0;
  DWORD start_ = GetTickCount();
  DWORD entered_ = start_;
};

}  // namespace

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(bytes > 0 ? bytes - 1 : 0, '\0');
  if (bytes > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::wstring ProgramPath() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self);
  path.resize(path.find_last_of(L'\\'));  // .../shell/tests
  path.resize(path.find_last_of(L'\\'));  // .../shell
  return path + L"\\tavro.exe";
}

std::wstring MediaFolder() {
  wchar_t folder[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"TAVRO_JOURNEY_MEDIA", folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return L"";
  std::wstring out(folder);
  if (!out.empty() && out.back() != L'\\') out += L'\\';
  return out;
}

std::wstring WorkFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavro journey " + name + L"\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  return folder;
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

namespace {

// How long the listener waits for a line it hands over while the program
// waits for its answer to a line's end (the program waits 5 s).
constexpr DWORD kLineEndHandOverMs = 4000;

void Own(HANDLE process);

}  // namespace

LRESULT CALLBACK RunningProgram::ListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA && g_listening) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    Notice notice{copy->dwData, L"", {}};
    if ((copy->dwData == NOTIFY_PREVIEW_PICTURE || copy->dwData == NOTIFY_FRAME_PICTURE) && copy->lpData &&
        copy->cbData > 0) {
      const auto* bytes = static_cast<const uint8_t*>(copy->lpData);
      notice.data.assign(bytes, bytes + copy->cbData);
    }
    if ((copy->dwData == NOTIFY_STATUS_TEXT || copy->dwData == NOTIFY_MESSAGE_TEXT) && copy->lpData &&
        copy->cbData >= sizeof(wchar_t)) {
      notice.text.assign(static_cast<const wchar_t*>(copy->lpData), copy->cbData / sizeof(wchar_t));
      notice.text.resize(wcsnlen(notice.text.c_str(), notice.text.size()));
    }
    if (wParam && !g_listening->frame_) g_listening->frame_ = reinterpret_cast<HWND>(wParam);
    g_listening->notices_.push_back(notice);
    if (copy->dwData == NOTIFY_COMMAND_LINE_DONE && !g_listening->atLineEnd_.empty()) {
      // Within the program's wait for this answer (it gives up after 5 s).
      RunningProgram& program = *g_listening;
      const std::wstring arguments = std::move(program.atLineEnd_);
      program.atLineEnd_.clear();
      if (HANDLE second = program.Launch(arguments)) {
        program.others_.push_back(second);
        Own(second);
        WaitForSingleObject(second, kLineEndHandOverMs);
      }
    }
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

RunningProgram::RunningProgram() {
  OleInitialize(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = &RunningProgram::ListenerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kListenerClass;
  RegisterClassW(&wc);
  listener_ = CreateWindowW(kListenerClass, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  g_listening = this;
}

namespace {

// The processes the live RunningProgram objects started (this test program's
// journeys run one after the other, on its main thread).
std::vector<DWORD> g_owned;

void Own(HANDLE process) {
  if (process) g_owned.push_back(GetProcessId(process));
}

void Disown(HANDLE process) {
  if (!process) return;
  g_owned.erase(std::remove(g_owned.begin(), g_owned.end(), GetProcessId(process)), g_owned.end());
}

// Ends a process by force and waits until it has ended: the kill only starts
// the end, and a program still running meanwhile could write settings after
// the journey (whose snapshots go after this) has put them back.
void EndByForce(HANDLE process) {
  TerminateProcess(process, 1);
  WaitForSingleObject(process, kLeftoverWaitMs);
}

}  // namespace

RunningProgram::~RunningProgram() {
  for (HANDLE p : others_) {
    if (WaitForSingleObject(p, 0) != WAIT_OBJECT_0) EndByForce(p);
    Disown(p);
    CloseHandle(p);
  }
  if (process_) {
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
      if (frame_ && IsWindow(frame_)) PostMessageW(frame_, WM_CLOSE, 0, 0);
      if (WaitForSingleObject(process_, 5000) != WAIT_OBJECT_0) EndByForce(process_);
    }
    Disown(process_);
    CloseHandle(process_);
  }
  if (g_listening == this) g_listening = nullptr;
  DestroyWindow(listener_);
  UnregisterClassW(kListenerClass, GetModuleHandleW(nullptr));
  OleUninitialize();
}

HANDLE RunningProgram::Launch(const std::wstring& arguments, std::string* refused) {
  const std::wstring line = L"\"" + ProgramPath() + L"\" " + arguments;
  std::string errors;
  for (int attempt = 0; attempt < kLaunchTries; ++attempt) {
    if (attempt > 0) Sleep(kRelaunchDelayMs);
    std::wstring command = line;  // the call may write into its command line
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      return pi.hProcess;
    }
    errors += (errors.empty() ? "" : ", ") + std::to_string(GetLastError());
  }
  if (refused) *refused = "the process was refused " + std::to_string(kLaunchTries) + " times (errors " + errors + ")";
  return nullptr;
}

namespace {

// The processes of the program's executable running now that no live object
// started, and those of any frame of the program's window class.
std::vector<DWORD> RunningPrograms() {
  std::vector<DWORD> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry{sizeof(entry)};
  const std::wstring path = ProgramPath();
  const std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (_wcsicmp(entry.szExeFile, name.c_str()) == 0 &&
        std::find(g_owned.begin(), g_owned.end(), entry.th32ProcessID) == g_owned.end())
      found.push_back(entry.th32ProcessID);
  CloseHandle(snapshot);
  // A frame of the program's class whatever its process is called: a start
  // would hand its command line to it and end.
  struct FrameSearch {
    std::vector<DWORD>* found;
  } search{&found};
  EnumWindows(
      [](HWND window, LPARAM lParam) -> BOOL {
        wchar_t cls[64] = {};
        GetClassNameW(window, cls, 64);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        auto* frames = reinterpret_cast<FrameSearch*>(lParam);
        if (lstrcmpW(cls, kFrameClassName) == 0 && process != GetCurrentProcessId() &&
            std::find(g_owned.begin(), g_owned.end(), process) == g_owned.end() &&
            std::find(frames->found->begin(), frames->found->end(), process) == frames->found->end())
          frames->found->push_back(process);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return found;
}

}  // namespace

void RunningProgram::EndLeftoverPrograms() {
  // A program still running would take this start's command line as a second
  // instance's and, ending later, write its settings over the ones the
  // journey stored before the start.
  const DWORD start = GetTickCount();
  std::vector<DWORD> left = RunningPrograms();
  while (!left.empty() && GetTickCount() - start < kLeftoverWaitMs) {
    Pump();
    left = RunningPrograms();
  }
  for (DWORD id : left) {
    std::fprintf(stderr, "a program an earlier journey started (process %lu) still ran %lu ms later: ended\n",
                 static_cast<unsigned long>(id), static_cast<unsigned long>(kLeftoverWaitMs));
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
      EndByForce(process);
      CloseHandle(process);
    }
  }
}

bool RunningProgram::Start(const std::wstring& arguments) {
  EndLeftoverPrograms();
  const std::wstring line = L"-NOLOGO -NOTIFYWINDOW:" + Hex(listener_) + L" " + arguments;
  std::string refused;
  process_ = Launch(line, &refused);
  if (!process_) failure_ = "the program did not start: " + refused;
  Own(process_);
  return process_ != nullptr;
}

void RunningProgram::Pump() {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, kPumpSliceMs, QS_ALLINPUT);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool RunningProgram::WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  failure_.clear();
  const DWORD start = GetTickCount();
  for (;;) {
    Pump();
    if (done()) return true;
    if (!allowBoxes_) {
      if (HWND box = OpenBox()) {
        // The box may be the window waited for, made since the look above.
        if (done()) return true;
        const std::wstring text = BoxText(box);
        // A box still being made has no text yet, or only its title (its
        // message and buttons come after): it is judged once it has them.
        const bool made = text.find(L" | ") != std::wstring::npos;
        if (!made && GetTickCount() - start <= timeoutMs) continue;
        if (const int button = answer_ ? answer_(text) : 0) {
          ClickBoxButton(box, button);
          const DWORD clicked = GetTickCount();
          while (IsWindow(box) && GetTickCount() - clicked < kBoxAnswerAgainMs && GetTickCount() - start <= timeoutMs)
            Pump();
          // A click a loaded program lost is given again while the wait lasts.
          if (!IsWindow(box) || GetTickCount() - start <= timeoutMs) continue;
          // A box that stays through the whole wait ends it (clicked again and
          // again, it would hold the wait for ever). A whole step's wait names
          // what the program does meanwhile (a short wait a journey repeats
          // does not stop for the dump).
          failure_ = "timed out after " + std::to_string(timeoutMs) + " ms; the box stays after its answer: " +
                     Narrow(BoxText(box));
          if (timeoutMs >= kStepTimeoutMs) failure_ += ThreadDumpNote(process_);
          return false;
        }
        failure_ = "the program shows a box: " + Narrow(text);
        return false;
      }
    }
    if (process_ && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
      Pump();
      if (done()) return true;
      DWORD code = 0;
      GetExitCodeProcess(process_, &code);
      failure_ = "the program ended with exit code " + std::to_string(code);
      return false;
    }
    if (GetTickCount() - start > timeoutMs) {
      failure_ = "timed out after " + std::to_string(timeoutMs) + " ms";
      if (HWND box = OpenBox()) failure_ += "; a box is open: " + Narrow(BoxText(box));
      return false;
    }
  }
}

bool RunningProgram::HeardStatus(const wchar_t* word, size_t from) const {
  const size_t length = wcslen(word);
  for (size_t i = from; i < notices_.size(); ++i) {
    const Notice& n = notices_[i];
    if (n.code == NOTIFY_STATUS_TEXT && n.text.compare(0, length, word) == 0 && n.text.size() > length &&
        n.text[length] == L':')
      return true;
  }
  return false;
}

bool RunningProgram::HeardCode(ULONG_PTR code, size_t from) const {
  for (size_t i = from; i < notices_.size(); ++i)
    if (notices_[i].code == code) return true;
  return false;
}

HWND RunningProgram::FocusWindow() const {
  if (!frame_) return nullptr;
  GUITHREADINFO gui{sizeof(gui)};
  return GetGUIThreadInfo(GetWindowThreadProcessId(frame_, nullptr), &gui) ? gui.hwndFocus : nullptr;
}

bool RunningProgram::FocusIsEdit() const {
  wchar_t name[32] = {};
  HWND focus = FocusWindow();
  return focus && GetClassNameW(focus, name, 32) && lstrcmpiW(name, L"Edit") == 0;
}

HWND RunningProgram::CaretWindow(RECT* caret) const {
  if (!frame_) return nullptr;
  GUITHREADINFO gui{sizeof(gui)};
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(frame_, nullptr), &gui)) return nullptr;
  if (caret) *caret = gui.rcCaret;
  return gui.hwndCaret;
}

bool RunningProgram::WaitForStatus(const wchar_t* word, size_t from) {
  return WaitUntil([&] { return HeardStatus(word, from); });
}

bool RunningProgram::StartIdle(const std::wstring& arguments) {
  return Start(arguments) && WaitForStatus(L"Init Complete") && WaitForStatus(L"Idle");
}

bool RunningProgram::WaitForCode(ULONG_PTR code, size_t from) {
  return WaitUntil([&] { return HeardCode(code, from); });
}

DWORD RunningProgram::WaitForExit() {
  if (!process_) return 0xDEAD;
  const DWORD start = GetTickCount();
  while (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
    if (GetTickCount() - start > kStepTimeoutMs) {
      // What the program waits on at the end: an open box, or its threads.
      failure_ = "the program did not end within " + std::to_string(kStepTimeoutMs) + " ms";
      if (HWND box = OpenBox()) failure_ += "; a box is open: " + Narrow(BoxText(box));
      failure_ += ThreadDumpNote(process_);
      std::fprintf(stderr, "wait for the exit: %s\n", failure_.c_str());
      return 0xDEAD;
    }
    Pump();
  }
  DWORD code = 0xDEAD;
  GetExitCodeProcess(process_, &code);
  return code;
}

DWORD RunningProgram::Close() {
  // A close while the program still finishes a job of the user's (an export
  // that has written its file completes on the frame a moment later) asks
  // whether to stop it: the user waits (No) and closes again once it is done.
  constexpr wchar_t kStillWorking[] = L"background operation is currently in progress";
  constexpr int kCloses = 4;
  constexpr DWORD kJobEndMs = 2000;
  const std::function<int(const std::wstring&)> answer = answer_;
  bool waited = false;
  // A journey's own answer comes first (one that stops the work answers Yes).
  answer_ = [&](const std::wstring& text) {
    if (const int theirs = answer ? answer(text) : 0) return theirs;
    if (text.find(kStillWorking) != std::wstring::npos) {
      waited = true;
      return static_cast<int>(IDNO);
    }
    return 0;
  };
  // A journey that allows boxes leaves them to itself, and the wait does not
  // look at them: the close still answers its own question, or it would
  // stay up until the wait times out.
  const auto answerStillWorking = [&] {
    if (!allowBoxes_) return false;
    HWND box = OpenBox();
    const std::wstring text = box ? BoxText(box) : std::wstring();
    if (text.find(kStillWorking) == std::wstring::npos) return false;
    ClickBoxButton(box, answer_(text));
    const DWORD start = GetTickCount();
    while (IsWindow(box) && GetTickCount() - start < kJobEndMs) Pump();
    return waited;  // after a Yes of the journey's own the close goes on
  };
  bool ended = false;
  for (int close = 0; close < kCloses && !ended; ++close) {
    waited = false;
    const size_t from = notices_.size();
    if (frame_ && IsWindow(frame_)) PostMessageW(frame_, WM_CLOSE, 0, 0);
    ended = WaitUntil([&] {
              return answerStillWorking() || waited || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
            }) &&
            WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
    if (!ended && waited) {
      // The job still running at the close says "Idle" when it is done; the
      // next close follows then (or after kJobEndMs without it).
      const DWORD start = GetTickCount();
      while (!HeardStatus(L"Idle", from) && GetTickCount() - start < kJobEndMs) Pump();
    } else if (!ended) {
      break;
    }
  }
  answer_ = answer;
  if (!ended) {
    // A program that took the close and did not end: what it waits on.
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0 && !OpenBox()) {
      failure_ += ThreadDumpNote(process_);
      std::fprintf(stderr, "close: %s\n", failure_.c_str());
    }
    return 0xDEAD;
  }
  return WaitForExit();
}

DWORD RunningProgram::HandOver(const std::wstring& arguments) {
  failure_.clear();
  std::string refused;
  HANDLE second = Launch(arguments, &refused);
  if (!second) {
    failure_ = "the second instance did not start: " + refused;
    std::fprintf(stderr, "hand-over of %s: %s\n", Narrow(arguments).c_str(), failure_.c_str());
    return 0xDEAD;
  }
  others_.push_back(second);
  Own(second);
  const DWORD start = GetTickCount();
  while (WaitForSingleObject(second, 0) != WAIT_OBJECT_0) {
    // A box the second instance shows is answered as the journey answers boxes.
    BoxSearch search{GetProcessId(second), nullptr};
    EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&search));
    const std::wstring text = search.box && answer_ ? BoxText(search.box) : std::wstring();
    if (const int button = text.empty() ? 0 : answer_(text)) {
      ClickBoxButton(search.box, button);
      while (IsWindow(search.box) && GetTickCount() - start <= kStepTimeoutMs) Pump();
    }
    if (GetTickCount() - start > kStepTimeoutMs) {
      // The dump shows both instances: the second one's wait for the frame's
      // answer and what the frame's thread did meanwhile.
      failure_ = "the second instance did not end within " + std::to_string(kStepTimeoutMs) + " ms" +
                 ThreadDumpNote(second);
      std::fprintf(stderr, "hand-over of %s: %s\n", Narrow(arguments).c_str(), failure_.c_str());
      return 0xDEAD;
    }
    Pump();
  }
  DWORD code = 0xDEAD;
  GetExitCodeProcess(second, &code);
  if (code != 0) {
    failure_ = "the second instance ended with exit code " + std::to_string(code);
    std::fprintf(stderr, "hand-over of %s: %s\n", Narrow(arguments).c_str(), failure_.c_str());
  }
  return code;
}

void RunningProgram::HandOverAtNextLineEnd(const std::wstring& arguments) { atLineEnd_ = arguments; }

bool RunningProgram::HandOverAndWait(const std::wstring& arguments) {
  const size_t from = notices_.size();
  return HandOver(arguments) == 0 && WaitForCode(NOTIFY_COMMAND_LINE_DONE, from);
}

IDataObject* NewShellFileDrag(const std::vector<std::wstring>& paths) { return new FileDataObject(paths); }

HRESULT RunningProgram::DropFiles(HWND window, POINT at, const std::vector<std::wstring>& paths, WORD tapKey) {
  if (!window || paths.empty()) return E_INVALIDARG;
  IDataObject* data = NewShellFileDrag(paths);
  const HRESULT hr = DropData(window, at, data, kStepTimeoutMs, tapKey);
  data->Release();
  return hr;
}

HRESULT RunningProgram::DropData(HWND window, POINT at, IDataObject* data, DWORD giveUpMs, WORD tapKey) {
  if (!window || !data) return E_INVALIDARG;
  ClientToScreen(window, &at);
  SetCursorPos(at.x, at.y);
  ReleasingDropSource source(window, at, giveUpMs, tapKey);
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT hr = DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_LINK, &effect);
  // A window that takes none of it leaves the drag to end as cancelled.
  if (hr == DRAGDROP_S_CANCEL) return S_FALSE;
  if (hr != DRAGDROP_S_DROP) return FAILED(hr) ? hr : E_FAIL;
  return effect == DROPEFFECT_NONE ? S_FALSE : S_OK;
}

bool RunningProgram::PressKeysAndWaitForJobs(const std::vector<WORD>& keys) {
  const size_t from = notices_.size();
  PressKeys(keys);
  return WaitForStatus(L"Idle", from);
}

void RunningProgram::PressKeys(const std::vector<WORD>& keys) {
  if (frame_) {
    SetForegroundWindow(frame_);
    // Keys go to the foreground window: typed once the program's is in front
    // and not covered as busy (a busy program lets keys pass by).
    const DWORD own = GetProcessId(process_);
    WaitUntil([&] {
      DWORD process = 0;
      GetWindowThreadProcessId(GetForegroundWindow(), &process);
      return process == own && !FindChild(kBusyOverlayClass);
    });
  }
  PressKeysHere(keys);
}

void RunningProgram::PressKeysHere(const std::vector<WORD>& keys) {
  std::vector<INPUT> input;
  for (WORD key : keys) {
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wVk = key;
    down.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.push_back(down);
  }
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    INPUT up{};
    up.type = INPUT_KEYBOARD;
    up.ki.wVk = *it;
    up.ki.wScan = static_cast<WORD>(MapVirtualKeyW(*it, MAPVK_VK_TO_VSC));
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    input.push_back(up);
  }
  SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

void RunningProgram::Drag(HWND window, POINT from, POINT to, bool letGo) {
  DragWith(window, from, to, MOUSEEVENTF_LEFTDOWN, letGo ? MOUSEEVENTF_LEFTUP : 0);
}

void RunningProgram::RightDrag(HWND window, POINT from, POINT to) {
  DragWith(window, from, to, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
}

// A press of `down`, steps to `to` and, with `up` not 0, its release there.
void RunningProgram::DragWith(HWND window, POINT from, POINT to, DWORD down, DWORD up) {
  ClientToScreen(window, &from);
  ClientToScreen(window, &to);
  std::vector<INPUT> input = {MouseInput(from, 0), MouseInput(from, down)};
  // Steps of a few pixels, as a hand moves it: a window that starts a drag
  // once the pointer has left a small square around the press sees it go.
  const int distance = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
  const int kSteps = std::max(6, distance / 8);
  for (int i = 1; i <= kSteps; ++i)
    input.push_back(MouseInput(POINT{from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps}, 0));
  if (up) input.push_back(MouseInput(to, up));
  // Each step reaches the program before the next, as a hand's would: on a
  // loaded machine queued moves would otherwise run together, and the button
  // could come up before the program saw the drag begin.
  for (INPUT& in : input) {
    SendInput(1, &in, sizeof(INPUT));
    if (process_) WaitForInputIdle(process_, kInputStepMs);
    Pump();
  }
}

void RunningProgram::LetGo(HWND window, POINT at) {
  ClientToScreen(window, &at);
  INPUT up = MouseInput(at, MOUSEEVENTF_LEFTUP);
  SendInput(1, &up, sizeof(INPUT));
  if (process_) WaitForInputIdle(process_, kInputStepMs);
  Pump();
}

std::vector<uint32_t> RunningProgram::AskFramePart(const RECT& part) {
  if (!frame_) return {};
  const size_t from = notices_.size();
  RECT asked = part;
  COPYDATASTRUCT ask{COPYDATA_FRAME_PICTURE, sizeof asked, &asked};
  DWORD_PTR result = 0;
  SendMessageTimeoutW(frame_, WM_COPYDATA, reinterpret_cast<WPARAM>(listener_), reinterpret_cast<LPARAM>(&ask),
                      SMTO_NORMAL, kStepTimeoutMs, &result);
  if (!WaitForCode(NOTIFY_FRAME_PICTURE, from)) return {};
  for (size_t i = notices_.size(); i-- > from;) {
    if (notices_[i].code != NOTIFY_FRAME_PICTURE) continue;
    const std::vector<uint8_t>& record = notices_[i].data;
    int32_t size[2] = {0, 0};
    if (record.size() < 8) return {};
    memcpy(size, record.data(), 8);
    const size_t count = static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]);
    if (size[0] != part.right - part.left || size[1] != part.bottom - part.top || record.size() != 8 + count * 4)
      return {};
    std::vector<uint32_t> pixels(count);
    memcpy(pixels.data(), record.data() + 8, count * 4);
    for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
    return pixels;
  }
  return {};
}

bool RunningProgram::HoldWindowThread() {
  if (!frame_) return false;
  RECT pixel{0, 0, 1, 1};
  COPYDATASTRUCT ask{COPYDATA_FRAME_PICTURE, sizeof pixel, &pixel};
  DWORD_PTR result = 0;
  // The frame answers before it sends its notice; blocked, this side takes
  // no sent message while it waits for that answer.
  return SendMessageTimeoutW(frame_, WM_COPYDATA, reinterpret_cast<WPARAM>(listener_), reinterpret_cast<LPARAM>(&ask),
                             SMTO_BLOCK, kStepTimeoutMs, &result) != 0;
}

std::vector<uint8_t> RunningProgram::AskPreviewPicture() {
  if (!frame_) return {};
  const size_t from = notices_.size();
  COPYDATASTRUCT ask{COPYDATA_PREVIEW_PICTURE, 0, nullptr};
  DWORD_PTR result = 0;
  previewPictureAnswer_ = SendMessageTimeoutW(frame_, WM_COPYDATA, reinterpret_cast<WPARAM>(listener_),
                                              reinterpret_cast<LPARAM>(&ask), SMTO_NORMAL, kStepTimeoutMs, &result)
                              ? static_cast<LRESULT>(result)
                              : 0;
  if (!WaitForCode(NOTIFY_PREVIEW_PICTURE, from)) return {};
  for (size_t i = notices_.size(); i-- > from;)
    if (notices_[i].code == NOTIFY_PREVIEW_PICTURE) return notices_[i].data;
  return {};
}

void RunningProgram::Click(HWND window, POINT at) {
  ClientToScreen(window, &at);
  INPUT input[] = {MouseInput(at, 0), MouseInput(at, MOUSEEVENTF_LEFTDOWN), MouseInput(at, MOUSEEVENTF_LEFTUP)};
  SendInput(3, input, sizeof(INPUT));
}

void RunningProgram::MoveMouse(HWND window, POINT at) {
  ClientToScreen(window, &at);
  INPUT input = MouseInput(at, 0);
  SendInput(1, &input, sizeof(INPUT));
}

void RunningProgram::DoubleClick(HWND window, POINT at) {
  ClientToScreen(window, &at);
  INPUT input[] = {MouseInput(at, 0), MouseInput(at, MOUSEEVENTF_LEFTDOWN), MouseInput(at, MOUSEEVENTF_LEFTUP),
                   MouseInput(at, MOUSEEVENTF_LEFTDOWN), MouseInput(at, MOUSEEVENTF_LEFTUP)};
  SendInput(5, input, sizeof(INPUT));
  WaitForInputIdle(process_, kInputStepMs);
}

void RunningProgram::RightClick(HWND window, POINT at) {
  ClientToScreen(window, &at);
  INPUT input[] = {MouseInput(at, 0), MouseInput(at, MOUSEEVENTF_RIGHTDOWN), MouseInput(at, MOUSEEVENTF_RIGHTUP)};
  SendInput(3, input, sizeof(INPUT));
}

void RunningProgram::MiddleClick(HWND window, POINT at) {
  ClientToScreen(window, &at);
  INPUT input[] = {MouseInput(at, 0), MouseInput(at, MOUSEEVENTF_MIDDLEDOWN), MouseInput(at, MOUSEEVENTF_MIDDLEUP)};
  SendInput(3, input, sizeof(INPUT));
}

HWND RunningProgram::FindOwnWindow(const std::wstring& title) const {
  if (!process_) return nullptr;
  TitleSearch search{GetProcessId(process_), &title, nullptr};
  EnumWindows(&FindTitled, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring WindowText(HWND window) { return TextOf(window); }

bool PopupMenuUp() {
  HWND menu = FindWindowW(L"#32768", nullptr);
  return menu && IsWindowVisible(menu);
}

HWND RunningProgram::OpenBox() const {
  if (!process_) return nullptr;
  BoxSearch search{GetProcessId(process_), nullptr};
  EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&search));
  if (search.box) return search.box;
  for (HANDLE p : others_) {
    if (WaitForSingleObject(p, 0) == WAIT_OBJECT_0) continue;
    search.process = GetProcessId(p);
    EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&search));
    if (search.box) return search.box;
  }
  return nullptr;
}

std::wstring RunningProgram::BoxText(HWND box) const {
  if (!box) return L"";
  // The title and every text of the box, as the user reads them; a box whose
  // thread answers no messages says so (its program hangs).
  std::wstring text = TextOf(box);
  if (IsHungAppWindow(box)) text = L"(not answering) " + text;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring part = TextOf(child);
    if (!part.empty()) text += L" | " + part;
  }
  return text;
}

bool RunningProgram::AskRect(HWND window, UINT message, WPARAM wParam, RECT* rect) const {
  void* remote = VirtualAllocEx(process_, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
  if (!remote) return false;
  SIZE_T done = 0;
  const bool ok = WriteProcessMemory(process_, remote, rect, sizeof(RECT), &done) &&
                  SendMessageW(window, message, wParam, reinterpret_cast<LPARAM>(remote)) != 0 &&
                  ReadProcessMemory(process_, remote, rect, sizeof(RECT), &done) && done == sizeof(RECT);
  VirtualFreeEx(process_, remote, 0, MEM_RELEASE);
  return ok;
}

void RunningProgram::ClickBoxButton(HWND box, int id) {
  HWND button = GetDlgItem(box, id);
  if (!button) return;
  RECT r{};
  GetClientRect(button, &r);
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(button, WM_LBUTTONUP, 0, at);
}

HWND RunningProgram::FindChild(const wchar_t* className) const {
  if (!frame_) return nullptr;
  ChildSearch search{className, nullptr};
  EnumChildWindows(frame_, &FindChildOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace journey
