#include "midi/midisyncpacer.h"

#include <mmsystem.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "framework/threads.h"

namespace {

// The pacers' threads are named so that their processor time can be told.
constexpr char kPacerThreadName[] = "MidiSyncPacer";
constexpr int64_t kUnitsPerMs = 10000;

// Waits on a word for a span in 100-ns units, or until another thread
// wakes it: RtlWaitOnAddress, which waits finer than Sleep's milliseconds
// and, unlike Sleep, does not first yield the processor (on a loaded machine
// a yield alone can take longer than the wait). Sleep rounded up where the
// system has no such wait.
using WaitOnWord = LONG(NTAPI*)(const void*, const void*, SIZE_T, const LARGE_INTEGER*);
using WakeWord = void(NTAPI*)(const void*);
FARPROC FromNtdll(const char* name) {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll ? GetProcAddress(ntdll, name) : nullptr;
}
const WaitOnWord g_waitOnWord = reinterpret_cast<WaitOnWord>(reinterpret_cast<void*>(FromNtdll("RtlWaitOnAddress")));
const WakeWord g_wakeWord = reinterpret_cast<WakeWord>(reinterpret_cast<void*>(FromNtdll("RtlWakeAddressSingle")));

void WaitFor(const volatile LONG* word, LONG seen, int64_t span) {
  if (g_waitOnWord) {
    LARGE_INTEGER relative;
    relative.QuadPart = -span;  // negative: relative to now
    g_waitOnWord(const_cast<const LONG*>(word), &seen, sizeof seen, &relative);
  } else {
    Sleep(DWORD((span + kUnitsPerMs - 1) / kUnitsPerMs));
  }
}

int64_t Frequency() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return int64_t(f.QuadPart);
  }();
  return frequency;
}

}  // namespace

int64_t MidiSyncPacer::Now() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  const int64_t f = Frequency();
  return counter.QuadPart / f * 10000000 + counter.QuadPart % f * 10000000 / f;
}

MidiSyncPacer::MidiSyncPacer(IMIDIOut* device) : device_(device) { device_->AddRef(); }

MidiSyncPacer::~MidiSyncPacer() {
  if (thread_) {
    stop_.store(true, std::memory_order_release);
    Wake();
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  if (period_) timeEndPeriod(period_);
  device_->Release();
}

HRESULT MidiSyncPacer::Create(IMIDIOut* device, MidiSyncPacer** pacer, bool timer, Timing timing) {
  if (!pacer) return E_POINTER;
  *pacer = nullptr;
  if (!device) return E_POINTER;
  auto* made = new (std::nothrow) MidiSyncPacer(device);
  if (!made) return E_OUTOFMEMORY;
  if (!timer) {
    *pacer = made;
    return S_OK;
  }
  if (timeBeginPeriod(timing.resolutionMs) == TIMERR_NOERROR) made->period_ = timing.resolutionMs;
  made->longestWait_ = int64_t(timing.periodMs) * kUnitsPerMs;
  made->thread_ = CreateThread(nullptr, 0, &MidiSyncPacer::Run, made, 0, nullptr);
  if (!made->thread_) {
    const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    made->Release();
    return FAILED(hr) ? hr : E_FAIL;
  }
  *pacer = made;
  return S_OK;
}

void MidiSyncPacer::Wake() {
  InterlockedIncrement(&wake_);
  if (g_wakeWord) g_wakeWord(const_cast<const LONG*>(&wake_));
}

DWORD WINAPI MidiSyncPacer::Run(void* self) {
  Thread_SetName(kPacerThreadName);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  static_cast<MidiSyncPacer*>(self)->Loop();
  return 0;
}

void MidiSyncPacer::Loop() {
  while (!stop_.load(std::memory_order_acquire)) {
    const LONG seen = wake_;
    Turn(Now());
    int64_t wait = longestWait_;
    const uint32_t head = head_.load(std::memory_order_relaxed);
    if (head != tail_.load(std::memory_order_acquire)) {
      const int64_t due = ring_[head % kCapacity].due;
      wait = due == INT64_MIN ? 0 : std::max<int64_t>(0, std::min(wait, due - Now()));
    }
    if (wait > 0) WaitFor(&wake_, seen, wait);
  }
}

void MidiSyncPacer::SetFeed(Feed feed, void* context) {
  feedContext_.store(context, std::memory_order_relaxed);
  feed_.store(feed, std::memory_order_release);
}

void MidiSyncPacer::Turn(int64_t now) {
  if (const Feed feed = feed_.load(std::memory_order_acquire)) feed(feedContext_.load(std::memory_order_relaxed), this, now);
  Pump(now);
}

HRESULT MidiSyncPacer::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IMIDIOut) {
    *out = static_cast<IMIDIOut*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG MidiSyncPacer::Release() {
  const LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return ULONG(left);
}

HRESULT MidiSyncPacer::GetName(wchar_t* buffer, int32_t capacity) { return device_->GetName(buffer, capacity); }
HRESULT MidiSyncPacer::GetIdentity(GUID* identity) { return device_->GetIdentity(identity); }

void MidiSyncPacer::Tie(int64_t time, int64_t lead) {
  tieTime_.store(time, std::memory_order_relaxed);
  tieWall_.store(Now() + lead, std::memory_order_release);
}

void MidiSyncPacer::Follow(int64_t time, int64_t lead) {
  if (DueOf(time) < Now()) Tie(time, lead);
}

int64_t MidiSyncPacer::DueOf(int64_t time) const {
  const int64_t wall = tieWall_.load(std::memory_order_acquire);
  return wall + (time - tieTime_.load(std::memory_order_relaxed));
}

int64_t MidiSyncPacer::TimeAt(int64_t wall) const {
  const int64_t tied = tieWall_.load(std::memory_order_acquire);
  return tieTime_.load(std::memory_order_relaxed) + (wall - tied);
}

uint32_t MidiSyncPacer::Pending() const {
  return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire);
}

bool MidiSyncPacer::Push(const Entry& entry) {
  const uint32_t tail = tail_.load(std::memory_order_relaxed);
  if (tail - head_.load(std::memory_order_acquire) >= kCapacity) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  ring_[tail % kCapacity] = entry;
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

HRESULT MidiSyncPacer::SendShortAt(DWORD message, int64_t time) {
  Entry entry{};
  entry.due = DueOf(time);
  entry.message = message;
  return Push(entry) ? S_OK : E_OUTOFMEMORY;
}

HRESULT MidiSyncPacer::SendLongAt(const BYTE* data, DWORD size, int64_t time) {
  if (!data || !size || size > kLongestMessage) return E_INVALIDARG;
  Entry entry{};
  entry.due = DueOf(time);
  entry.size = size;
  memcpy(entry.bytes, data, size);
  return Push(entry) ? S_OK : E_OUTOFMEMORY;
}

// Untimed messages wake the thread and go out with its next turn, after those before them.
HRESULT MidiSyncPacer::SendShortNow(DWORD message, DWORD) {
  Entry entry{};
  entry.due = INT64_MIN;
  entry.message = message;
  if (!Push(entry)) return E_OUTOFMEMORY;
  Wake();
  return S_OK;
}

HRESULT MidiSyncPacer::SendLongNow(const BYTE* data, DWORD size) {
  if (!data || !size || size > kLongestMessage) return E_INVALIDARG;
  Entry entry{};
  entry.due = INT64_MIN;
  entry.size = size;
  memcpy(entry.bytes, data, size);
  if (!Push(entry)) return E_OUTOFMEMORY;
  Wake();
  return S_OK;
}

void MidiSyncPacer::Pump(int64_t now) {
  uint32_t head = head_.load(std::memory_order_relaxed);
  const uint32_t tail = tail_.load(std::memory_order_acquire);
  // In order: a message waits for every one before it.
  while (head != tail) {
    const Entry& entry = ring_[head % kCapacity];
    if (entry.due > now) break;
    if (entry.size) device_->SendLongNow(entry.bytes, entry.size);
    else device_->SendShortNow(entry.message, 0);
    head_.store(++head, std::memory_order_release);
  }
}
