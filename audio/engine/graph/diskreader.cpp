#include "audio/engine/graph/diskreader.h"

#include <algorithm>
#include <list>
#include <new>
#include <unordered_map>
#include <vector>

#include "framework/threads.h"
#include "kernel/fileio/qzfilehandle.h"
#include "kernel/base/qzmemorytoken.h"

namespace {

constexpr int32_t kMinBlockBytes = 4096;
constexpr int32_t kMaxBlockBytes = 1048576;
constexpr int32_t kBlockRounding = 4096;
constexpr int32_t kMinBlocks = 16;
constexpr int32_t kMaxBlocks = 16384;
constexpr uint32_t kNewPriority = 0xFFFFFFFFu;
constexpr uint32_t kUseBitsMask = 0x7;
// A stream reader's answers that count as a successful read.
constexpr HRESULT kEndOfStream = S_FALSE;
constexpr HRESULT kReaderEndOfData = static_cast<HRESULT>(0x800A0026);
// How many times a waiter looks at a block another thread loads before it
// sleeps (each look a pause of the processor: about a block's load).
constexpr int32_t kWaitSpins = 2000;
// Direct reads start at and span multiples of a sector.
constexpr int64_t kSectorBytes = 2048;
// The reader's threads: loads of different streams run side by side, as
// overlapped reads of different files would, up to this many at once.
constexpr int32_t kReaderThreads = 4;

}  // namespace

struct DiskReader {
  int32_t mode = 0;
  DiskReaderSizes sizes = {};
  CRITICAL_SECTION lock;
  CONDITION_VARIABLE loaded;   // a load finished
  CONDITION_VARIABLE work;     // the thread has a load to do, or must end
  std::vector<uint8_t*> memory;          // sample memory, one allocation per growth step
  std::vector<ReadBuffer*> records;      // every block, one allocation per growth step
  std::list<ReadBuffer*> free;
  std::list<ReadBuffer*> inUse;          // head = newest
  // The blocks of inUse by stream, so that a look-up goes through one
  // stream's few blocks rather than the whole pool; `recency` grows each
  // time a block goes to the head, the newest of a stream's blocks being the
  // one nearest the head.
  std::unordered_map<const IQzReadAudioStream*, std::vector<std::list<ReadBuffer*>::iterator>> byStream;
  uint64_t recency = 0;
  std::vector<ReadBuffer*> queue;        // loads waiting for the thread
  // Loads running now, on the thread or on waiters that took theirs from the
  // queue; one stream is never read by two loads at a time.
  std::vector<ReadBuffer*> reading;
  std::vector<HANDLE> threads;
  // Threads asleep on `loaded`, and reader threads asleep on `work`: a wake
  // nobody waits for is not made (under Wine each costs the waking thread a
  // look through the process's wait lists, and a wake of a thread with
  // nothing to do a round of sleeping and waking).
  int32_t loadWaiters = 0;
  int32_t threadsAsleep = 0;
  // Threads that wait for one block's load, each on its own variable, so
  // that a load's end wakes only the threads waiting for that block.
  struct BlockWait {
    const ReadBuffer* block;
    CONDITION_VARIABLE done;
    BlockWait* next;
  };
  BlockWait* blockWaits = nullptr;
  bool quit = false;
  bool seekReads = false;  // "Reader Disable OverlappedIO"
  bool multipleReadsPerStream = false;  // "Allow multiple audio reads per stream"
  int32_t busy = 0;
  int32_t total = 0;
};

namespace {

void Clear(ReadBuffer* b) {
  DiskReader* owner = b->owner;
  uint8_t* data = b->data;
  const int32_t capacity = b->capacity;
  *b = {};
  b->owner = owner;
  b->data = data;
  b->capacity = capacity;
  b->begin = data;
  b->priority = kNewPriority;
}

// Under the lock.
HRESULT Grow(DiskReader* r, int32_t blocks) {
  const size_t bytes = size_t(blocks) * r->sizes.blockBytes;
  auto* data = static_cast<uint8_t*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  auto* recs = new (std::nothrow) ReadBuffer[blocks]();
  if (!data || !recs) {
    if (data) VirtualFree(data, 0, MEM_RELEASE);
    delete[] recs;
    return E_OUTOFMEMORY;
  }
  try {
    r->memory.push_back(data);
    r->records.push_back(recs);
    for (int32_t i = 0; i < blocks; ++i) {
      recs[i].owner = r;
      recs[i].data = data + size_t(i) * r->sizes.blockBytes;
      recs[i].capacity = r->sizes.blockBytes;
      Clear(&recs[i]);
      r->free.push_front(&recs[i]);
    }
  } catch (const std::bad_alloc&) {
    // The lists hold nothing of this step unless both pushes and every block made it.
    return E_OUTOFMEMORY;
  }
  r->total += blocks;
  return S_OK;
}

// Gives the file handle of a direct read back to the stream's reader.
void EndDirect(ReadBuffer* b) {
  if (!b->file) return;
  b->stream->ReleaseDirectRead(b->file);
  b->stream->Release();
  b->file = nullptr;
}

int64_t PositiveModulo(int64_t v, int64_t m) { return ((v % m) + m) % m; }

// Under the lock: sleeps until a load finishes (or a cancel).
void SleepUntilLoaded(DiskReader* r) {
  ++r->loadWaiters;
  SleepConditionVariableCS(&r->loaded, &r->lock, INFINITE);
  --r->loadWaiters;
}

// Under the lock: the load of `b` ended (null: of any block).
void WakeLoadWaiters(DiskReader* r, const ReadBuffer* b) {
  if (r->loadWaiters > 0) WakeAllConditionVariable(&r->loaded);
  for (DiskReader::BlockWait* w = r->blockWaits; w; w = w->next)
    if (!b || w->block == b) WakeConditionVariable(&w->done);
}

// Under the lock: a reader thread looks at the queue again.
void WakeThread(DiskReader* r) {
  if (r->threadsAsleep > 0) WakeConditionVariable(&r->work);
}

// Under the lock: whether a thread waits for the block's load.
bool Awaited(const DiskReader* r, const ReadBuffer* b) {
  for (const DiskReader::BlockWait* w = r->blockWaits; w; w = w->next)
    if (w->block == b) return true;
  return false;
}

// Reads the file's bytes of a direct read into the block (outside the lock).
void LoadDirect(ReadBuffer* b, bool seek) {
  const int64_t rounded = (int64_t(b->readBytes) + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
  const DWORD size = DWORD(std::min<int64_t>(rounded, b->capacity));
  DWORD got = 0;
  BOOL ok = FALSE;
  if (seek) {
    LARGE_INTEGER at;
    at.QuadPart = b->fileOffset;
    ok = SetFilePointerEx(b->file, at, nullptr, FILE_BEGIN) && ReadFile(b->file, b->data, size, &got, nullptr);
  } else {
    // A positional read (reading on past the file's end is a short read, not a failure).
    ok = SUCCEEDED(QzFileHandle_ReadAt(b->file, b->fileOffset, b->data, size, &got));
  }
  if (!ok) {
    b->result = QZ_E_DISKREADER_READ;
    b->samples = 0;
    b->validBytes = 0;
  } else {
    // What the file did not have (a short file) is silence.
    if (got < DWORD(b->readBytes)) std::fill(b->data + got, b->data + b->readBytes, uint8_t(0));
    b->result = S_OK;
  }
  EndDirect(b);
}

// Reads the block through its stream (outside the lock).
void Load(ReadBuffer* b) {
  if (b->file) return LoadDirect(b, b->owner->seekReads);
  _qzmemorytoken token;
  QzMemoryToken_Init(&token, b->begin, uint32_t(b->capacity));
  int32_t read = 0;
  const int32_t frames = b->capacity / b->blockAlign;
  HRESULT hr = b->stream->ReadSamples(b->firstSample, token, frames, &read);
  // The end of the data is success; a reader's failure stays a failure even
  // without samples, so that a broken read is never passed off as silence.
  if (hr == kEndOfStream || hr == kReaderEndOfData || (SUCCEEDED(hr) && read <= 0)) {
    if (read <= 0) {
      // Nothing there (past the end): silence, and the block counts as full.
      std::fill(b->begin, b->begin + b->capacity, uint8_t(0));
      read = frames;
    }
    hr = S_OK;
  }
  if (FAILED(hr)) read = 0;
  b->samples = read;
  b->validBytes = read * b->blockAlign;
  b->result = hr;
}

// Under the lock.
bool StreamBeingRead(const DiskReader* r, const IQzReadAudioStream* stream) {
  return std::any_of(r->reading.begin(), r->reading.end(), [&](const ReadBuffer* b) { return b->stream == stream; });
}

// Under the lock: whether a load of the stream may start now. Reads of one
// stream stay one after another unless "Allow multiple audio reads per stream" is on.
bool MayStartRead(const DiskReader* r, const IQzReadAudioStream* stream) {
  return r->multipleReadsPerStream || !StreamBeingRead(r, stream);
}

// Under the lock: the most urgent queued load whose stream may be read now
// (`awaitedOnly`: of those a thread waits for).
std::vector<ReadBuffer*>::iterator PickNext(DiskReader* r, bool awaitedOnly = false) {
  auto best = r->queue.end();
  for (auto it = r->queue.begin(); it != r->queue.end(); ++it)
    if ((best == r->queue.end() || (*it)->priority < (*best)->priority) && MayStartRead(r, (*it)->stream) &&
        (!awaitedOnly || Awaited(r, *it)))
      best = it;
  return best;
}

// Under the lock: takes the queued block off the queue, loads it outside the
// lock and marks it loaded.
void LoadQueued(DiskReader* r, std::vector<ReadBuffer*>::iterator at) {
  ReadBuffer* b = *at;
  r->queue.erase(at);
  r->reading.push_back(b);
  LeaveCriticalSection(&r->lock);
  Load(b);
  EnterCriticalSection(&r->lock);
  r->reading.erase(std::find(r->reading.begin(), r->reading.end(), b));
  __atomic_store_n(&b->loading, 0, __ATOMIC_RELEASE);  // a waiter may look without the lock
  WakeLoadWaiters(r, b);
  // A load the thread held back for this stream may go now.
  if (!r->queue.empty()) WakeThread(r);
}

DWORD WINAPI ThreadProc(void* context) {
  auto* r = static_cast<DiskReader*>(context);
  // An exception on it is reported under its name.
  Thread_SetName("Audio5Reader");
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  EnterCriticalSection(&r->lock);
  for (;;) {
    // The most urgent load first; equal priorities keep the order of asking.
    // While the reader is busy only a load a thread waits for may start.
    auto next = r->queue.end();
    while (!r->quit && (next = PickNext(r, r->busy != 0)) == r->queue.end()) {
      ++r->threadsAsleep;
      SleepConditionVariableCS(&r->work, &r->lock, INFINITE);
      --r->threadsAsleep;
    }
    if (r->quit) break;
    LoadQueued(r, next);
  }
  LeaveCriticalSection(&r->lock);
  CoUninitialize();
  return 0;
}

// Under the lock: the block goes to the head of inUse, and into its stream's index.
void AddInUse(DiskReader* r, ReadBuffer* b) {
  r->inUse.push_front(b);
  b->recency = ++r->recency;
  r->byStream[b->stream].push_back(r->inUse.begin());
}

// Under the lock: the block at `it` leaves inUse and its stream's index; the next position.
std::list<ReadBuffer*>::iterator RemoveInUse(DiskReader* r, std::list<ReadBuffer*>::iterator it) {
  const auto found = r->byStream.find((*it)->stream);
  if (found != r->byStream.end()) {
    std::vector<std::list<ReadBuffer*>::iterator>& blocks = found->second;
    const auto at = std::find(blocks.begin(), blocks.end(), it);
    if (at != blocks.end()) {
      *at = blocks.back();
      blocks.pop_back();
    }
    if (blocks.empty()) r->byStream.erase(found);
  }
  return r->inUse.erase(it);
}

// Under the lock: the newest block of the stream covering the position, moved to the head.
ReadBuffer* Find(DiskReader* r, IQzReadAudioStream* stream, uint32_t stamp, int64_t position) {
  const auto found = r->byStream.find(stream);
  if (found == r->byStream.end()) return nullptr;
  std::list<ReadBuffer*>::iterator best;
  ReadBuffer* newest = nullptr;
  for (const auto& it : found->second) {
    ReadBuffer* b = *it;
    if (!b->stale && b->stamp == stamp && b->firstSample <= position && position < b->firstSample + b->samples &&
        (!newest || b->recency > newest->recency)) {
      newest = b;
      best = it;
    }
  }
  if (newest) {
    r->inUse.splice(r->inUse.begin(), r->inUse, best);  // the index's iterators stay valid
    newest->recency = ++r->recency;
  }
  return newest;
}

void Take(ReadBuffer* b, uint32_t useBits, uint32_t priority) {
  InterlockedIncrement(&b->references);
  b->useBits |= useBits & kUseBitsMask;
  b->priority = std::min(b->priority, priority);
}

// Under the lock: a free block, the least recently used unreferenced one, or a new one.
ReadBuffer* TakeFree(DiskReader* r) {
  if (!r->free.empty()) {
    ReadBuffer* b = r->free.front();
    r->free.pop_front();
    return b;
  }
  for (auto it = r->inUse.rbegin(); it != r->inUse.rend(); ++it) {
    ReadBuffer* b = *it;
    if (b->references == 0 && !b->loading) {
      RemoveInUse(r, std::next(it).base());
      Clear(b);
      return b;
    }
  }
  if (r->total < r->sizes.maxBlocks &&
      SUCCEEDED(Grow(r, std::min(r->sizes.growBlocks, r->sizes.maxBlocks - r->total)))) {
    ReadBuffer* b = r->free.front();
    r->free.pop_front();
    return b;
  }
  return nullptr;
}

// Under the lock: queued loads end cancelled and their blocks can never be found.
void CancelQueued(DiskReader* r, IQzReadAudioStream* stream) {
  for (auto it = r->queue.begin(); it != r->queue.end();) {
    ReadBuffer* b = *it;
    if (stream && b->stream != stream) {
      ++it;
      continue;
    }
    EndDirect(b);
    b->result = QZ_E_DISKREADER_CANCELLED;
    b->stale = 1;
    b->samples = 0;
    b->loading = 0;
    it = r->queue.erase(it);
  }
  WakeLoadWaiters(r, nullptr);
}

// Under the lock: a load that may read the file directly is mapped onto the
// file when the stream's reader lends it out. S_OK mapped (or no direct
// access), S_FALSE when the position lies outside the stream's data (the
// block is then a silent one, loaded).
HRESULT MapDirect(ReadBuffer* b, IQzReadAudioStream* stream, int64_t position) {
  int64_t offset = 0, size = 0;
  HANDLE file = INVALID_HANDLE_VALUE;
  if (FAILED(stream->GetDirectReadInfo(&offset, &size, &file)) || file == INVALID_HANDLE_VALUE || !file) return S_OK;
  const DiskDirectRange m = DiskReader_MapDirectRange(position, b->blockAlign, offset, size, b->capacity);
  if (!m.covers) {
    stream->ReleaseDirectRead(file);
    std::fill(b->data, b->data + b->capacity, uint8_t(0));
    b->begin = b->data;
    b->firstSample = position;
    b->samples = b->capacity / b->blockAlign;
    b->validBytes = b->samples * b->blockAlign;
    b->result = S_OK;
    return S_FALSE;
  }
  stream->AddRef();  // it gets the file back after the read
  b->file = file;
  b->fileOffset = m.fileOffset;
  b->readBytes = m.readBytes;
  b->begin = b->data + m.lead;
  b->firstSample = m.firstSample;
  b->samples = m.samples;
  b->validBytes = m.samples * b->blockAlign;
  return S_OK;
}

}  // namespace

DiskDirectRange DiskReader_MapDirectRange(int64_t position, int32_t align, int64_t dataOffset, int64_t dataSize,
                                          int32_t capacity) {
  DiskDirectRange m = {};
  if (align <= 0 || capacity <= 0) return m;
  const int64_t v = position * align + dataOffset;
  int64_t f = v;
  int64_t h = 0;
  if (v % kSectorBytes != 0) {
    f = v - PositiveModulo(v, kSectorBytes);
    h = PositiveModulo(f - dataOffset, align);
    // The first whole frame must not come after the position's.
    if (h != 0 && PositiveModulo(v, kSectorBytes) < h) {
      f -= kSectorBytes;
      h = PositiveModulo(f - dataOffset, align);
    }
  } else {
    h = PositiveModulo(f - dataOffset, align);
  }
  const int64_t lead = PositiveModulo(align - h, align);
  const int64_t end = dataOffset + dataSize;
  const int64_t readBytes = f + capacity <= end ? capacity : std::max<int64_t>(0, end - f);
  m.fileOffset = f;
  m.lead = int32_t(lead);
  m.readBytes = int32_t(readBytes);
  m.firstSample = (f - dataOffset + lead) / align;
  m.samples = int32_t(std::max<int64_t>(0, (readBytes - lead) / align));
  m.covers = position >= m.firstSample && position < m.firstSample + m.samples;
  return m;
}

DiskReaderSizes DiskReader_DeriveSizes(const DiskReaderSettings& s, int32_t mode) {
  DiskReaderSizes z;
  const int32_t wanted = mode == DISKREADER_MODE_RENDER ? s.renderBufferBytes : s.bufferBytes;
  int32_t b = std::clamp(wanted, kMinBlockBytes, kMaxBlockBytes);
  b = (b + kBlockRounding - 1) / kBlockRounding * kBlockRounding;
  const int32_t limit = mode == DISKREADER_MODE_RENDER ? s.renderPoolLimitBytes : s.poolLimitBytes;
  z.blockBytes = b;
  z.maxBlocks = std::clamp(limit / b, kMinBlocks, kMaxBlocks);
  z.growBlocks = std::clamp(s.poolGrowBytes / b, 1, z.maxBlocks);
  z.initialBlocks = std::min(z.maxBlocks, s.poolMinBytes / b);
  return z;
}

HRESULT DiskReader_Create(int32_t mode, const DiskReaderSettings* settings, DiskReader** out) {
  if (!out || (mode != DISKREADER_MODE_PLAYBACK && mode != DISKREADER_MODE_RENDER)) return E_INVALIDARG;
  *out = nullptr;
  const DiskReaderSettings defaults;
  auto* r = new (std::nothrow) DiskReader;
  if (!r) return E_OUTOFMEMORY;
  r->mode = mode;
  r->sizes = DiskReader_DeriveSizes(settings ? *settings : defaults, mode);
  r->seekReads = (settings ? *settings : defaults).disableOverlappedIO != 0;
  r->multipleReadsPerStream = (settings ? *settings : defaults).allowMultipleReadsPerStream != 0;
  InitializeCriticalSection(&r->lock);
  InitializeConditionVariable(&r->loaded);
  InitializeConditionVariable(&r->work);
  HRESULT hr = S_OK;
  EnterCriticalSection(&r->lock);
  while (SUCCEEDED(hr) && r->total < std::max(1, r->sizes.initialBlocks))
    hr = Grow(r, std::min(r->sizes.growBlocks, r->sizes.maxBlocks - r->total));
  LeaveCriticalSection(&r->lock);
  // A missing thread is no error: its loads are done on the caller.
  for (int32_t i = 0; SUCCEEDED(hr) && i < kReaderThreads; ++i) {
    HANDLE thread = CreateThread(nullptr, 0, &ThreadProc, r, 0, nullptr);
    if (!thread) break;
    try {
      r->threads.push_back(thread);
    } catch (const std::bad_alloc&) {
      EnterCriticalSection(&r->lock);
      r->quit = true;  // (no other thread has seen the reader yet)
      WakeAllConditionVariable(&r->work);
      LeaveCriticalSection(&r->lock);
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
      hr = E_OUTOFMEMORY;
    }
  }
  if (FAILED(hr)) {
    DiskReader_Destroy(&r);
    return hr;
  }
  *out = r;
  return S_OK;
}

void DiskReader_Destroy(DiskReader** reader) {
  if (!reader || !*reader) return;
  DiskReader* r = *reader;
  *reader = nullptr;
  EnterCriticalSection(&r->lock);
  CancelQueued(r, nullptr);
  r->quit = true;
  WakeAllConditionVariable(&r->work);
  LeaveCriticalSection(&r->lock);
  for (HANDLE thread : r->threads) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  for (ReadBuffer* recs : r->records) delete[] recs;
  for (uint8_t* m : r->memory) VirtualFree(m, 0, MEM_RELEASE);
  DeleteCriticalSection(&r->lock);
  delete r;
}

ReadBuffer* DiskReader_FindBlock(uint32_t useBits, DiskReader* r, IQzReadAudioStream* stream, uint32_t stamp,
                                 int64_t position, uint32_t priority) {
  if (!r || !stream) return nullptr;
  EnterCriticalSection(&r->lock);
  ReadBuffer* b = Find(r, stream, stamp, position);
  if (b) Take(b, useBits, priority);
  LeaveCriticalSection(&r->lock);
  return b;
}

ReadBuffer* DiskReader_GetBlock(const DiskReadRequest* q) {
  HRESULT scratch;
  HRESULT* result = q && q->result ? q->result : &scratch;
  *result = S_OK;
  if (!q || !q->reader || !q->stream) {
    *result = q && q->reader ? QZ_E_DISKREADER_NOSTREAM : E_INVALIDARG;
    return nullptr;
  }
  DiskReader* r = q->reader;
  int32_t align = 0;
  if (FAILED(q->stream->GetBlockAlign(&align)) || align <= 0 || align > r->sizes.blockBytes) {
    *result = QZ_E_DISKREADER_NOSTREAM;
    return nullptr;
  }
  EnterCriticalSection(&r->lock);
  if (ReadBuffer* b = Find(r, q->stream, q->stamp, q->position)) {
    Take(b, q->useBits, q->priority);
    *result = b->loading ? S_FALSE : S_OK;
    LeaveCriticalSection(&r->lock);
    return b;
  }
  ReadBuffer* b = TakeFree(r);
  if (!b) {
    *result = r->total == 0 ? E_OUTOFMEMORY : S_OK;
    LeaveCriticalSection(&r->lock);
    return nullptr;
  }
  b->stream = q->stream;
  b->stamp = q->stamp;
  b->firstSample = q->position;
  b->blockAlign = align;
  b->samples = b->capacity / align;
  b->validBytes = b->samples * align;
  b->priority = q->priority;
  b->references = 1;
  b->useBits = q->useBits & kUseBitsMask;
  if (q->loadMode == DISKREADER_LOAD_DIRECT && MapDirect(b, q->stream, q->position) == S_FALSE) {
    // Outside the stream's data: silence, at once.
    AddInUse(r, b);
    LeaveCriticalSection(&r->lock);
    return b;
  }
  if (q->loadMode < DISKREADER_LOAD_CALLER && !r->threads.empty()) {
    b->loading = 1;
    r->queue.push_back(b);
    AddInUse(r, b);
    if (!q->waitAtOnce) WakeThread(r);
    *result = S_FALSE;
    LeaveCriticalSection(&r->lock);
    return b;
  }
  // On the calling thread; the block is invisible until loaded.
  b->loading = 1;
  LeaveCriticalSection(&r->lock);
  Load(b);
  EnterCriticalSection(&r->lock);
  b->loading = 0;
  if (FAILED(b->result)) {
    *result = b->result;
    Clear(b);
    r->free.push_front(b);
    LeaveCriticalSection(&r->lock);
    return nullptr;
  }
  AddInUse(r, b);
  LeaveCriticalSection(&r->lock);
  return b;
}

ReadBuffer* DiskReader_RequestBlock(uint32_t useBits, DiskReader* reader, IQzReadAudioStream* stream,
                                    uint32_t stamp, int32_t loadMode, int64_t position, uint32_t priority,
                                    int32_t kind, HRESULT* result) {
  HRESULT scratch;
  if (!result) result = &scratch;
  *result = S_OK;
  if (kind < DISKREADER_QUEUE_ONLY || kind > DISKREADER_WAIT_LOADED) return nullptr;
  ReadBuffer* b = DiskReader_FindBlock(useBits, reader, stream, stamp, position, priority);
  if (!b) {
    const DiskReadRequest q = {useBits, reader,   stream, stamp, loadMode,
                               position, priority, result, kind == DISKREADER_WAIT_LOADED};
    b = DiskReader_GetBlock(&q);
    if (FAILED(*result)) return nullptr;
  }
  if (!b) return nullptr;
  if (kind == DISKREADER_QUEUE_ONLY) {
    DiskReader_ReleaseBlock(b);
    return nullptr;
  }
  if (kind == DISKREADER_WAIT_LOADED) *result = DiskReader_WaitBlock(b);
  else *result = DiskReader_IsLoaded(b) ? S_OK : S_FALSE;
  return b;
}

int32_t DiskReader_IsLoaded(ReadBuffer* b) {
  if (!b) return 0;
  EnterCriticalSection(&b->owner->lock);
  const int32_t done = b->loading ? 0 : 1;
  LeaveCriticalSection(&b->owner->lock);
  return done;
}

HRESULT DiskReader_WaitBlock(ReadBuffer* b) {
  if (!b) return E_INVALIDARG;
  DiskReader* r = b->owner;
  EnterCriticalSection(&r->lock);
  // A load still queued is read here rather than waited for: the caller
  // would only sleep until the reader thread came to it, and waiters on
  // several threads then load in parallel instead of one after another (a
  // held-back thread could not finish it at all).
  // A load another thread runs ends within a block's copy, tens of
  // microseconds, sooner than a sleep and a wake take on a busy machine: the
  // caller looks again for a while before it sleeps.
  int32_t spins = kWaitSpins;
  while (b->loading) {
    auto it = std::find(r->queue.begin(), r->queue.end(), b);
    if (it != r->queue.end() && MayStartRead(r, b->stream)) {
      LoadQueued(r, it);
    } else if (spins > 0 && std::find(r->reading.begin(), r->reading.end(), b) != r->reading.end()) {
      LeaveCriticalSection(&r->lock);
      while (spins-- > 0 && __atomic_load_n(&b->loading, __ATOMIC_ACQUIRE)) YieldProcessor();
      EnterCriticalSection(&r->lock);
    } else {
      SleepUntilLoaded(r);
    }
  }
  const HRESULT hr = b->result;
  LeaveCriticalSection(&r->lock);
  return hr;
}

HRESULT DiskReader_AwaitBlock(ReadBuffer* b) {
  if (!b) return E_INVALIDARG;
  DiskReader* r = b->owner;
  if (r->threads.empty()) return DiskReader_WaitBlock(b);
  EnterCriticalSection(&r->lock);
  DiskReader::BlockWait wait = {b, CONDITION_VARIABLE_INIT, nullptr};
  int32_t spins = kWaitSpins;
  while (b->loading) {
    if (spins > 0 && std::find(r->reading.begin(), r->reading.end(), b) != r->reading.end()) {
      // Being read: it ends within a block's copy (see DiskReader_WaitBlock).
      LeaveCriticalSection(&r->lock);
      while (spins-- > 0 && __atomic_load_n(&b->loading, __ATOMIC_ACQUIRE)) YieldProcessor();
      EnterCriticalSection(&r->lock);
      continue;
    }
    wait.next = r->blockWaits;
    r->blockWaits = &wait;
    // Queued: a reader thread takes it now, even in a pass.
    if (std::find(r->queue.begin(), r->queue.end(), b) != r->queue.end()) WakeThread(r);
    SleepConditionVariableCS(&wait.done, &r->lock, INFINITE);
    DiskReader::BlockWait** at = &r->blockWaits;
    while (*at != &wait) at = &(*at)->next;
    *at = wait.next;
  }
  const HRESULT hr = b->result;
  LeaveCriticalSection(&r->lock);
  return hr;
}

void DiskReader_AddRefBlock(ReadBuffer* b) {
  if (b) InterlockedIncrement(&b->references);
}

void DiskReader_ReleaseBlock(ReadBuffer* b) {
  if (b) InterlockedDecrement(&b->references);
}

void DiskReader_Flush(DiskReader* r) {
  if (!r) return;
  EnterCriticalSection(&r->lock);
  CancelQueued(r, nullptr);
  while (!r->reading.empty()) SleepUntilLoaded(r);
  LeaveCriticalSection(&r->lock);
}

void DiskReader_Purge(DiskReader* r, IQzReadAudioStream* stream) {
  if (!r) return;
  EnterCriticalSection(&r->lock);
  CancelQueued(r, stream);
  while (stream ? StreamBeingRead(r, stream) : !r->reading.empty())
    SleepUntilLoaded(r);
  for (auto it = r->inUse.begin(); it != r->inUse.end();) {
    ReadBuffer* b = *it;
    if (stream && b->stream != stream) {
      ++it;
      continue;
    }
    if (b->references == 0) {
      it = RemoveInUse(r, it);
      Clear(b);
      r->free.push_front(b);
    } else {
      // Still held: it stays readable for its holder but can no longer be found.
      b->stale = 1;
      ++it;
    }
  }
  LeaveCriticalSection(&r->lock);
}

void DiskReader_Drain(DiskReader* r) {
  if (!r) return;
  EnterCriticalSection(&r->lock);
  while (!r->queue.empty() || !r->reading.empty()) {
    auto next = PickNext(r);
    if (next != r->queue.end()) LoadQueued(r, next);
    else SleepUntilLoaded(r);
  }
  LeaveCriticalSection(&r->lock);
}

int32_t DiskReader_GetOutstanding(DiskReader* r) {
  if (!r) return 0;
  EnterCriticalSection(&r->lock);
  const int32_t n = int32_t(r->queue.size() + r->reading.size());
  LeaveCriticalSection(&r->lock);
  return n;
}

int32_t DiskReader_GetBlockSize(DiskReader* r) { return r ? r->sizes.blockBytes : 0; }

int32_t DiskReader_GetMaxBlocks(DiskReader* r) { return r ? r->sizes.maxBlocks : 0; }

int32_t DiskReader_GetTotalBlocks(DiskReader* r) {
  if (!r) return 0;
  EnterCriticalSection(&r->lock);
  const int32_t total = r->total;
  LeaveCriticalSection(&r->lock);
  return total;
}

void DiskReader_SetBusy(DiskReader* r, int32_t busy) {
  if (!r) return;
  EnterCriticalSection(&r->lock);
  r->busy += busy ? 1 : -1;
  if (r->busy < 0) r->busy = 0;
  WakeAllConditionVariable(&r->work);
  LeaveCriticalSection(&r->lock);
}
