#include "kernel/midi/qzmidisystemin.h"

#include <mmsystem.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>

#include "kernel/midi/qzmidiinputassembler.h"
#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidisystemout.h"

namespace {

constexpr int kBuffers = 4;
constexpr DWORD kBufferBytes = 1024;
constexpr DWORD kThreadStartMs = 5000;
// Name identities: a fixed first word, then a hash of the name.
constexpr DWORD kIdentityMark = 0x7A51E0C3;
constexpr LONGLONG kMillisecondsPerSecond = 1000;

UINT DeviceOf(const wchar_t* name) {
  const UINT count = midiInGetNumDevs();
  for (UINT id = 0; id < count; ++id) {
    MIDIINCAPSW caps = {};
    if (midiInGetDevCapsW(id, &caps, sizeof caps) == MMSYSERR_NOERROR && lstrcmpW(caps.szPname, name) == 0) return id;
  }
  return UINT(-1);
}

// One opened device: its handle, the thread that takes its messages in order
// (the device's callback posts them there with their time stamps, so its
// driver never waits on the program), the buffers system-exclusive bytes
// arrive in, the assembler, and the performance counter at the device's
// start (its time stamps are milliseconds from there).
class SystemInput {
 public:
  SystemInput(const wchar_t* name) : name_(name), identity_(QzMidiSystemIn_IdentityOf(name)),
                                     assembler_(&SystemInput::Heard, this) {}
  ~SystemInput() { Close(); }

  HRESULT Open(UINT device) {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ready_) return HRESULT_FROM_WIN32(GetLastError());
    thread_ = CreateThread(nullptr, 0, &SystemInput::ThreadProc, this, 0, &threadId_);
    if (!thread_) return HRESULT_FROM_WIN32(GetLastError());
    if (WaitForSingleObject(ready_, kThreadStartMs) != WAIT_OBJECT_0) return E_FAIL;
    const auto callback = reinterpret_cast<DWORD_PTR>(&SystemInput::Arrived);
    HRESULT hr = QzMidiSystemOut_ResultOf(
        midiInOpen(&handle_, device, callback, reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION));
    if (FAILED(hr)) {
      handle_ = nullptr;
      return hr;
    }
    for (MIDIHDR& header : headers_) {
      header.lpData = reinterpret_cast<LPSTR>(bytes_[&header - headers_]);
      header.dwBufferLength = kBufferBytes;
      hr = QzMidiSystemOut_ResultOf(midiInPrepareHeader(handle_, &header, sizeof header));
      if (SUCCEEDED(hr)) hr = QzMidiSystemOut_ResultOf(midiInAddBuffer(handle_, &header, sizeof header));
      if (FAILED(hr)) return hr;
    }
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&startedAt_);
    return QzMidiSystemOut_ResultOf(midiInStart(handle_));
  }

  const std::wstring& Name() const { return name_; }

 private:
  static void Heard(void* self, const BYTE* data, DWORD size) {
    auto* input = static_cast<SystemInput*>(self);
    QzMidiInput_DeliverArrived(input->identity_, data, size, input->arrivedCount_);
  }

  // The device's callback, on the driver's thread: the message and its time
  // stamp go to the port's thread (a callback may do little more than post).
  static void CALLBACK Arrived(HMIDIIN, UINT message, DWORD_PTR self, DWORD_PTR param1, DWORD_PTR stamp) {
    if (message != MIM_DATA && message != MIM_LONGDATA) return;
    PostThreadMessageW(reinterpret_cast<SystemInput*>(self)->threadId_, message, WPARAM(param1), LPARAM(stamp));
  }

  // The performance counter when the message stamped `stamp` milliseconds
  // from the start arrived; never later than now (a stamp from a clock that
  // runs ahead is taken as now).
  LONGLONG ArrivalOf(DWORD stamp) const {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const LONGLONG arrived = startedAt_.QuadPart + LONGLONG(stamp) * frequency_.QuadPart / kMillisecondsPerSecond;
    return std::min(arrived, LONGLONG(now.QuadPart));
  }

  static DWORD WINAPI ThreadProc(void* self) {
    auto* input = static_cast<SystemInput*>(self);
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue the system posts to
    SetEvent(input->ready_);
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.message == MIM_DATA) {
        if (input->closing_) continue;
        input->arrivedCount_ = input->ArrivalOf(DWORD(message.lParam));
        input->assembler_.FeedShort(DWORD(message.wParam));
      } else if (message.message == MIM_LONGDATA) {
        auto* header = reinterpret_cast<MIDIHDR*>(message.wParam);
        if (input->closing_) continue;
        input->arrivedCount_ = input->ArrivalOf(DWORD(message.lParam));
        input->assembler_.Feed(reinterpret_cast<const BYTE*>(header->lpData), header->dwBytesRecorded);
        header->dwBytesRecorded = 0;
        midiInAddBuffer(input->handle_, header, sizeof *header);
      }
    }
    return 0;
  }

  // The thread ends first, so that nothing gives a buffer back to the device
  // once it is being let go.
  void Close() {
    closing_ = true;
    if (thread_) {
      PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
      thread_ = nullptr;
    }
    if (handle_) {
      midiInStop(handle_);
      midiInReset(handle_);  // hands every buffer back
      for (MIDIHDR& header : headers_)
        if (header.dwFlags & MHDR_PREPARED) midiInUnprepareHeader(handle_, &header, sizeof header);
      midiInClose(handle_);
      handle_ = nullptr;
    }
    if (ready_) CloseHandle(ready_);
    ready_ = nullptr;
  }

  std::wstring name_;
  GUID identity_;
  QzMidiInputAssembler assembler_;  // the port's thread alone uses it
  HMIDIIN handle_ = nullptr;
  HANDLE thread_ = nullptr, ready_ = nullptr;
  DWORD threadId_ = 0;
  volatile bool closing_ = false;
  LARGE_INTEGER frequency_ = {}, startedAt_ = {};
  LONGLONG arrivedCount_ = 0;  // the message being assembled arrived then (the port's thread alone uses it)
  MIDIHDR headers_[kBuffers] = {};
  BYTE bytes_[kBuffers][kBufferBytes] = {};
};

// What is listened to: the sync's device, every device or not, and those open.
struct Listening {
  std::mutex lock;
  std::wstring syncName;  // empty: none
  bool all = false;
  bool chosen = false;               // the engine's devices are `engineNames`, else every device
  std::vector<std::wstring> engineNames;
  std::vector<std::unique_ptr<SystemInput>> open;
};
Listening& State() {
  static Listening* state = new Listening;  // a port's thread may use it until the process ends
  return *state;
}

SystemInput* FindOpen(Listening& l, const std::wstring& name) {
  for (const auto& input : l.open)
    if (input->Name() == name) return input.get();
  return nullptr;
}

// Opens the device unless it is open: S_OK, S_FALSE when no device has the name, or the open's failure.
HRESULT OpenOne(Listening& l, const std::wstring& name) {
  if (FindOpen(l, name)) return S_OK;
  const UINT device = DeviceOf(name.c_str());
  if (device == UINT(-1)) return S_FALSE;
  std::unique_ptr<SystemInput> input(new (std::nothrow) SystemInput(name.c_str()));
  if (!input) return E_OUTOFMEMORY;
  const HRESULT hr = input->Open(device);
  if (FAILED(hr)) return hr;
  try {
    l.open.push_back(std::move(input));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Lets go of the devices nobody listens to any more (under the lock).
bool ForEngine(const Listening& l, const std::vector<std::wstring>& devices, const std::wstring& name) {
  if (!l.all || std::find(devices.begin(), devices.end(), name) == devices.end()) return false;
  return !l.chosen || std::find(l.engineNames.begin(), l.engineNames.end(), name) != l.engineNames.end();
}

void CloseUnwanted(Listening& l, const std::vector<std::wstring>& devices) {
  for (auto it = l.open.begin(); it != l.open.end();) {
    const std::wstring& name = (*it)->Name();
    const bool wanted = name == l.syncName || ForEngine(l, devices, name);
    it = wanted ? it + 1 : l.open.erase(it);
  }
}

}  // namespace

std::vector<std::wstring> QzMidiSystemIn_DeviceNames() {
  std::vector<std::wstring> names;
  const UINT count = midiInGetNumDevs();
  for (UINT id = 0; id < count; ++id) {
    MIDIINCAPSW caps = {};
    if (midiInGetDevCapsW(id, &caps, sizeof caps) == MMSYSERR_NOERROR && caps.szPname[0]) names.emplace_back(caps.szPname);
  }
  return names;
}

GUID QzMidiSystemIn_IdentityOf(const wchar_t* name) {
  // Two FNV-1a hashes of the name, with different starts.
  uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
  for (const wchar_t* c = name ? name : L""; *c; ++c) {
    a = (a ^ uint64_t(*c)) * 0x100000001b3ull;
    b = (b ^ uint64_t(*c)) * 0x100000001b3ull;
  }
  GUID identity = {kIdentityMark, WORD(a), WORD(a >> 16), {}};
  for (int i = 0; i < 8; ++i) identity.Data4[i] = BYTE(b >> (8 * i));
  return identity;
}

HRESULT QzMidiSystemIn_Listen(const wchar_t* name) {
  Listening& l = State();
  std::lock_guard<std::mutex> guard(l.lock);
  const std::wstring wanted = name ? name : L"";
  if (!wanted.empty() && wanted == l.syncName && FindOpen(l, wanted)) return S_OK;
  l.syncName.clear();
  CloseUnwanted(l, QzMidiSystemIn_DeviceNames());
  if (wanted.empty()) return S_FALSE;
  const HRESULT hr = OpenOne(l, wanted);
  if (hr == S_OK) l.syncName = wanted;
  return hr;
}

std::wstring QzMidiSystemIn_Listening() {
  Listening& l = State();
  std::lock_guard<std::mutex> guard(l.lock);
  return FindOpen(l, l.syncName) ? l.syncName : std::wstring();
}

namespace {

// Under the lock: the engine's devices opened, the others let go.
HRESULT Reconcile(Listening& l) {
  const std::vector<std::wstring> devices = QzMidiSystemIn_DeviceNames();
  CloseUnwanted(l, devices);
  HRESULT result = S_OK;
  for (const std::wstring& name : devices) {
    if (!ForEngine(l, devices, name)) continue;
    const HRESULT hr = OpenOne(l, name);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

}  // namespace

HRESULT QzMidiSystemIn_SetEngineDevices(const std::vector<std::wstring>* names) {
  Listening& l = State();
  std::lock_guard<std::mutex> guard(l.lock);
  l.chosen = names != nullptr;
  try {
    l.engineNames = names ? *names : std::vector<std::wstring>();
  } catch (const std::bad_alloc&) {
    l.engineNames.clear();
    return E_OUTOFMEMORY;
  }
  return Reconcile(l);
}

HRESULT QzMidiSystemIn_ListenToAll(BOOL on) {
  Listening& l = State();
  std::lock_guard<std::mutex> guard(l.lock);
  l.all = on != FALSE;
  return Reconcile(l);
}

std::vector<std::wstring> QzMidiSystemIn_OpenDevices() {
  Listening& l = State();
  std::lock_guard<std::mutex> guard(l.lock);
  std::vector<std::wstring> names;
  for (const std::wstring& name : QzMidiSystemIn_DeviceNames())
    if (FindOpen(l, name)) names.push_back(name);
  return names;
}

std::vector<std::wstring> QzMidiSystemIn_EngineDevices() {
  Listening& l = State();
  std::lock_guard<std::mutex> guard(l.lock);
  const std::vector<std::wstring> devices = QzMidiSystemIn_DeviceNames();
  std::vector<std::wstring> names;
  for (const std::wstring& name : devices)
    if (ForEngine(l, devices, name) && FindOpen(l, name)) names.push_back(name);
  return names;
}
