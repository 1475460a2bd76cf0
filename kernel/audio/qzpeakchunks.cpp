#include "kernel/audio/qzpeakchunks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace {

// A thread waiting for its turn to read looks at the turn this often
// between yields of its processor: about a chunk's read.
constexpr int32_t kTurnSpins = 4000;
constexpr size_t kCacheLine = 64;

// What both threads share. The read turn, the shared results and the fixed
// settings lie on cache lines of their own: a thread waiting for its turn
// must not take from the reading thread the lines the read uses.
struct Pass {
  alignas(kCacheLine) std::atomic<int32_t> reading{0};  // a thread has the read turn
  int64_t next = 0;  // the next chunk to read (with the turn)
  alignas(kCacheLine) SRWLOCK lock = SRWLOCK_INIT;
  std::vector<char> done;  // per chunk: found
  int64_t doneFrom = 0;    // every chunk before it is found
  HRESULT failure = S_OK;
  std::atomic<int32_t> stop{0};  // a failure or the caller's progress ended the pass
  alignas(kCacheLine) CQzAudioPeakStreamReader* reader = nullptr;
  uint32_t align = 0;
  int64_t total = 0;
  int32_t chunkFrames = 0;
  int64_t chunks = 0;
  const std::function<HRESULT(const QzPeakChunk&)>* found = nullptr;
};

// One read at a time, chunks claimed in order with the turn. A waiter spins
// on a plain look (no write to the turn's line) and yields its processor
// between rounds, never sleeping: the reader's release then costs no wake.
void TakeTurn(Pass* p) {
  for (;;) {
    for (int32_t i = 0; i < kTurnSpins; ++i) {
      if (p->reading.load(std::memory_order_relaxed) == 0) {
        int32_t free = 0;
        if (p->reading.compare_exchange_weak(free, 1, std::memory_order_acquire)) return;
      }
      YieldProcessor();
    }
    SwitchToThread();
  }
}

void GiveTurn(Pass* p) { p->reading.store(0, std::memory_order_release); }

// Reads chunk `index` into `bytes`; the frames the stream did not have are silent.
HRESULT ReadChunk(Pass* p, int64_t index, uint8_t* bytes, QzPeakChunk* chunk) {
  chunk->first = index * p->chunkFrames;
  chunk->frames = int32_t(std::min<int64_t>(p->chunkFrames, p->total - chunk->first));
  chunk->bytes = bytes;
  int32_t got = 0;
  while (got < chunk->frames) {
    int32_t read = 0;
    const HRESULT hr =
        p->reader->Read(chunk->first + got, chunk->frames - got, bytes + size_t(got) * p->align, chunk->frames - got, &read);
    if (FAILED(hr)) return hr;
    if (read <= 0) break;
    got += read;
  }
  if (got < chunk->frames) std::memset(bytes + size_t(got) * p->align, 0, size_t(chunk->frames - got) * p->align);
  return S_OK;
}

void Fail(Pass* p, HRESULT hr) {
  AcquireSRWLockExclusive(&p->lock);
  if (SUCCEEDED(p->failure)) p->failure = hr;
  ReleaseSRWLockExclusive(&p->lock);
  p->stop.store(1);
}

// One chunk: claimed and read with the read turn, then found. False when
// none is left or the pass stopped.
bool DoNextChunk(Pass* p, uint8_t* bytes) {
  if (p->stop.load()) return false;
  TakeTurn(p);
  const int64_t index = p->next;
  if (index >= p->chunks || p->stop.load()) {
    GiveTurn(p);
    return false;
  }
  ++p->next;
  QzPeakChunk chunk;
  HRESULT hr = ReadChunk(p, index, bytes, &chunk);
  if (FAILED(hr)) Fail(p, hr);  // before the next read can start
  GiveTurn(p);
  if (FAILED(hr)) return false;
  hr = (*p->found)(chunk);
  if (FAILED(hr)) {
    Fail(p, hr);
    return false;
  }
  AcquireSRWLockExclusive(&p->lock);
  p->done[size_t(index)] = 1;
  while (p->doneFrom < p->chunks && p->done[size_t(p->doneFrom)]) ++p->doneFrom;
  ReleaseSRWLockExclusive(&p->lock);
  return true;
}

struct Helper {
  Pass* pass;
  std::vector<uint8_t> bytes;
};

DWORD WINAPI HelperProc(void* param) {
  auto* h = static_cast<Helper*>(param);
  while (DoNextChunk(h->pass, h->bytes.data())) {
  }
  return 0;
}

}  // namespace

HRESULT QzPeakChunks_Run(CQzAudioPeakStreamReader* reader, uint32_t align, int64_t total, int32_t chunkFrames,
                         const std::function<HRESULT(const QzPeakChunk&)>& found,
                         const std::function<bool(int64_t)>& progress) {
  if (!reader || align == 0 || chunkFrames <= 0) return E_INVALIDARG;
  Pass p;
  p.reader = reader;
  p.align = align;
  p.total = std::max<int64_t>(0, total);
  p.chunkFrames = chunkFrames;
  p.chunks = (p.total + chunkFrames - 1) / chunkFrames;
  p.found = &found;
  std::vector<uint8_t> bytes;
  Helper helper{&p, {}};
  try {
    p.done.assign(size_t(p.chunks), 0);
    bytes.resize(size_t(std::min<int64_t>(chunkFrames, p.total)) * align);
    if (p.chunks > 1) helper.bytes.resize(bytes.size());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Without the second thread (one chunk, or none could be made) the caller reads them all.
  HANDLE thread = p.chunks > 1 ? CreateThread(nullptr, 0, &HelperProc, &helper, 0, nullptr) : nullptr;
  bool stopped = false;
  while (DoNextChunk(&p, bytes.data())) {
    AcquireSRWLockShared(&p.lock);
    const int64_t frames = std::min(p.total, p.doneFrom * chunkFrames);
    ReleaseSRWLockShared(&p.lock);
    if (!progress(frames)) {
      stopped = true;
      p.stop.store(1);
      break;
    }
  }
  if (thread) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  if (FAILED(p.failure)) return p.failure;
  if (stopped) return S_FALSE;
  // The last chunks may have been the helper's: the whole stream is reported.
  return p.total == 0 || progress(p.total) ? S_OK : S_FALSE;
}
