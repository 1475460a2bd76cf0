#include "midi/midisyncpacer.h"

#include <mmsystem.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "framework/threads.h"

namespace {

// The pacers' threads are named so that their processor time can be told.
constexpr char kPacerThreadName[] = "MidiSyncPacer";
constexpr int64_t kUnitsPerMs = 10000;
constexpr DWORD kIdleSleepMs = 50;  // with no pacer, where the system cannot wait on a word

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

// The thread that turns every pacer made with one, in the order they were
// made (so that what two outputs send at one time reaches the device in that
// order): a pacer is turned under the shared lock and leaves under the
// exclusive one, so none goes while it is being turned. It runs from the
// first such pacer to the end of the process.
struct MidiSyncPacing {
  SRWLOCK lock = SRWLOCK_INIT;
  std::vector<MidiSyncPacer*> pacers;
  HANDLE thread = nullptr;
  volatile LONG wake = 0;  // the word the thread waits on; a change wakes it

  static MidiSyncPacing& Of() {
    static MidiSyncPacing* pacing = new MidiSyncPacing;  // its thread may turn until the process ends
    return *pacing;
  }
  void Wake() {
    InterlockedIncrement(&wake);
    if (g_wakeWord) g_wakeWord(const_cast<const LONG*>(&wake));
  }
  HRESULT Join(MidiSyncPacer* pacer) {
    AcquireSRWLockExclusive(&lock);
    HRESULT hr = S_OK;
    try {
      pacers.push_back(pacer);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr) && !thread) {
      thread = CreateThread(nullptr, 0, &MidiSyncPacing::Run, this, 0, nullptr);
      if (!thread) {
        hr = HRESULT_FROM_WIN32(GetLastError());
        if (!FAILED(hr)) hr = E_FAIL;
        pacers.pop_back();
      }
    }
    ReleaseSRWLockExclusive(&lock);
    if (SUCCEEDED(hr)) Wake();
    return hr;
  }
  void Leave(MidiSyncPacer* pacer) {
    AcquireSRWLockExclusive(&lock);
    pacers.erase(std::remove(pacers.begin(), pacers.end(), pacer), pacers.end());
    ReleaseSRWLockExclusive(&lock);
  }
  static DWORD WINAPI Run(void* self) {
    Thread_SetName(kPacerThreadName);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    static_cast<MidiSyncPacing*>(self)->Loop();
    return 0;
  }
  // Each turn sleeps until the first waiting message is due, or the
  // shortest of the pacers' longest waits; with no pacer, until one comes.
  void Loop() {
    for (;;) {
      const LONG seen = wake;
      int64_t wait = INT64_MAX;
      AcquireSRWLockShared(&lock);
      for (MidiSyncPacer* p : pacers) {
        p->Turn(MidiSyncPacer::Now());
        wait = std::min(wait, p->longestWait_);
        const int64_t due = p->NextDue();
        if (due != INT64_MAX) wait = std::min(wait, std::max<int64_t>(0, due - MidiSyncPacer::Now()));
      }
      ReleaseSRWLockShared(&lock);
      if (wait == INT64_MAX) {
        if (g_waitOnWord) g_waitOnWord(const_cast<const LONG*>(&wake), &seen, sizeof seen, nullptr);
        else Sleep(kIdleSleepMs);
      } else if (wait > 0) {
        WaitFor(&wake, seen, wait);
      }
    }
  }
};

int64_t MidiSyncPacer::Now() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  const int64_t f = Frequency();
  return counter.QuadPart / f * 10000000 + counter.QuadPart % f * 10000000 / f;
}

MidiSyncPacer::MidiSyncPacer(IMIDIOut* device) : device_(device) { device_->AddRef(); }

MidiSyncPacer::~MidiSyncPacer() {
  if (paced_) MidiSyncPacing::Of().Leave(this);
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
  const HRESULT hr = MidiSyncPacing::Of().Join(made);
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  made->paced_ = true;
  *pacer = made;
  return S_OK;
}

int64_t MidiSyncPacer::NextDue() const {
  const uint32_t head = head_.load(std::memory_order_relaxed);
  if (head == tail_.load(std::memory_order_acquire)) return INT64_MAX;
  const int64_t due = ring_[head % kCapacity].due;
  return due == INT64_MIN ? 0 : due;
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
  if (paced_) MidiSyncPacing::Of().Wake();
  return S_OK;
}

HRESULT MidiSyncPacer::SendLongNow(const BYTE* data, DWORD size) {
  if (!data || !size || size > kLongestMessage) return E_INVALIDARG;
  Entry entry{};
  entry.due = INT64_MIN;
  entry.size = size;
  memcpy(entry.bytes, data, size);
  if (!Push(entry)) return E_OUTOFMEMORY;
  if (paced_) MidiSyncPacing::Of().Wake();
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
