/*
 * Reads frames on background threads and hands them over through the buffer pool, where a SHA-1
 * key of stream and parameters finds them again. A prefetch puts a request in the queue; a reader
 * takes it, reads with the monitor free, and files the frame or a placeholder carrying the result
 * code. ReadFrame waits for that buffer instead of reading itself. Registrations move along with a
 * request: a count while it is queued or being read, buffer uses once it is filed. The monitor
 * guards queue, reader slots and thread handles; Init must come first.
 */
#include "video/sources/readerservice.h"

#include <objbase.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "video/buffers/imagebufferpool.h"
#include "video/lockorder.h"
#include "video/sources/mediaframeread.h"
#include "video/sha1hash.h"

namespace {

constexpr int kQueueGrowth = 16;
// How long a waiting ReadFrame sleeps before it checks that readers still run.
constexpr DWORD kReadWaitMilliseconds = 100;
constexpr float kFailedColour[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // opaque red
constexpr float kEmptyColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};   // transparent black

void ReleaseStream(IQzReadVideoStream* stream) {
  if (stream) stream->Release();
}

bool SameParams(const MediaReadParams& a, const MediaReadParams& b) {
  // A non-zero alternative value replaces the frame index: value 7 at frames 10 and 11 is the same
  // request, while 7 and 0 differ even at equal frames. AddToKey must make the same choice.
  const bool sameFrame = a.alternativeFrame != 0 || b.alternativeFrame != 0 ? a.alternativeFrame == b.alternativeFrame
                                                                             : a.frameIndex == b.frameIndex;
  return sameFrame && a.readFlags == b.readFlags && a.pixelType == b.pixelType &&
         a.bufferAttribute == b.bufferAttribute && a.levelOfDetail == b.levelOfDetail &&
         std::memcmp(a.region, b.region, sizeof(a.region)) == 0 && a.quality == b.quality;
}

}  // namespace

CReaderService::CReaderService() = default;

CReaderService::~CReaderService() {
  if (monitor_) StopThreads();
  if (queue_) {
    for (int i = 0; i < queue_->count; ++i) ReleaseStream(QueuedAt(i)->stream);
    QzList_Destroy(queue_);
  }
  delete monitor_;
}

HRESULT CReaderService::Init(CImageBufferPool* pool) {
  if (!pool) return E_INVALIDARG;
  if (monitor_) return S_OK;
  monitor_ = new (std::nothrow) VideoMonitor(kLockRankReaderService);
  if (!monitor_) return E_OUTOFMEMORY;
  if (FAILED(QzList_CreateEx(&queue_, sizeof(ReaderRequest), kQueueGrowth, kQueueGrowth, 0))) {
    // The other methods test monitor_, not the queue, before using the queue, so it must not stay
    // set without one.
    delete monitor_;
    monitor_ = nullptr;
    return E_OUTOFMEMORY;
  }
  pool_ = pool;
  return S_OK;
}

void CReaderService::AddToKey(IHash* key, IQzReadVideoStream* stream, int32_t streamValue,
                              const MediaReadParams& params) {
  if (!key) return;
  const uintptr_t pointer = reinterpret_cast<uintptr_t>(stream);
  key->AddBytes(&streamValue, sizeof(streamValue));
  key->AddBytes(&pointer, sizeof(pointer));
  key->AddBytes(&params.readFlags, sizeof(params.readFlags));
  if (params.alternativeFrame != 0)
    key->AddBytes(&params.alternativeFrame, sizeof(params.alternativeFrame));
  else
    key->AddBytes(&params.frameIndex, sizeof(params.frameIndex));
  key->AddBytes(&params.pixelType, sizeof(params.pixelType));
  key->AddBytes(&params.bufferAttribute, sizeof(params.bufferAttribute));
  key->AddBytes(&params.levelOfDetail, sizeof(params.levelOfDetail));
  key->AddBytes(params.region, sizeof(params.region));
  key->AddBytes(&params.quality, sizeof(params.quality));
}

IHash* CReaderService::MakeKey(IQzReadVideoStream* stream, int32_t streamValue, const MediaReadParams& params) {
  IHash* key = IHash_CreateSHA1();
  if (!key) return nullptr;
  AddToKey(key, stream, streamValue, params);
  key->GetDigest(nullptr);
  return key;
}

ReaderRequest* CReaderService::QueuedAt(int index) { return QzList_Item<ReaderRequest>(queue_, index); }

void CReaderService::QueueRequest(int32_t kind, IQzReadVideoStream* stream, int32_t streamValue,
                                  const MediaReadParams* params) {
  ReaderRequest request{};
  request.kind = kind;
  // For a prefetch this is its registration; for a direct ReadFrame, the one it takes off again on
  // finding the frame.
  request.prefetchCount = 1;
  request.stream = stream;
  request.streamValue = streamValue;
  if (params) request.params = *params;
  if (FAILED(QzList_InsertList(queue_, -1, &request, 1))) return;
  // The reference belongs to the queue entry; taken after the insert, it needs no undoing when
  // that fails.
  if (stream) stream->AddRef();
  work_.Post();
  // Readers waiting for a busy stream to come free look again too.
  monitor_->Broadcast();
}

void CReaderService::RemoveQueued(int index) {
  ReleaseStream(QueuedAt(index)->stream);
  QzList_DeleteList(queue_, index, 1, 0);
}

namespace {

struct Identity {
  IQzReadVideoStream* stream;
  int32_t streamValue;
  const MediaReadParams* params;
};

// Requests are compared by the inputs of their keys: equal inputs, equal keys.
bool Matches(const ReaderRequest& r, const Identity& id) {
  return r.kind == kReaderRequestRead && r.stream == id.stream && r.streamValue == id.streamValue &&
         SameParams(r.params, *id.params);
}

}  // namespace

CImageBuffer* CReaderService::FindCached(IHash* key, HRESULT* code) { return key ? pool_->Lookup(key, code) : nullptr; }

// Cuts the uses to the look-up's own before giving the buffer up: at 4 uses, 1 - 4 takes off 3.
// The null result lets AddPrefetch go on and queue a new read.
CImageBuffer* CReaderService::ForgetFailedRead(CImageBuffer* cached) {
  // Every registration goes with it: their reads are asked for again.
  const int32_t uses = pool_->CountUses(cached);
  if (uses > 1) pool_->AddUses(cached, 1 - uses);
  cached = pool_->MakeWritable(cached, cached->GetPixelType(), cached->GetGamma(), 0, 0);
  if (cached) pool_->Release(cached);
  return nullptr;
}

void CReaderService::AddPrefetch(IQzReadVideoStream* stream, int32_t streamValue, const MediaReadParams& params) {
  if (!monitor_ || !enabled_ || !stream) return;
  VideoMonitorScope hold(*monitor_);
  if (CountRunningReaders() == 0) return;
  const Identity id{stream, streamValue, &params};
  for (int i = 0; i < queue_->count; ++i)
    if (Matches(*QueuedAt(i), id)) {
      QueuedAt(i)->prefetchCount += 1;
      return;
    }
  for (int r = 0; r < kMaxReaders; ++r)
    if (busy_[r] && Matches(current_[r], id)) {
      // The read is under way; FileFrame turns the final count into uses of the buffer.
      current_[r].prefetchCount += 1;
      return;
    }
  IHash* key = MakeKey(stream, streamValue, params);
  HRESULT code = S_OK;
  CImageBuffer* cached = FindCached(key, &code);
  if (key) key->Release();
  if (cached && code == E_OUTOFMEMORY) cached = ForgetFailedRead(cached);
  if (cached) return;  // the use the look-up added is the registration
  QueueRequest(kReaderRequestRead, stream, streamValue, &params);
}

void CReaderService::RemovePrefetch(IQzReadVideoStream* stream, int32_t streamValue, const MediaReadParams& params) {
  if (!monitor_ || !enabled_ || !stream) return;
  VideoMonitorScope hold(*monitor_);
  if (CountRunningReaders() == 0) return;
  const Identity id{stream, streamValue, &params};
  for (int i = 0; i < queue_->count; ++i)
    if (Matches(*QueuedAt(i), id)) {
      if (--QueuedAt(i)->prefetchCount <= 0) RemoveQueued(i);
      return;
    }
  for (int r = 0; r < kMaxReaders; ++r)
    if (busy_[r] && Matches(current_[r], id)) {
      // The read is not cancelled. At a count of 0 FileFrame still files the frame, with no uses
      // added for registrations.
      current_[r].prefetchCount -= 1;
      return;
    }
  IHash* key = MakeKey(stream, streamValue, params);
  HRESULT code = S_OK;
  // A hit adds a use: with one registration there are then 2 and both go, with none just the
  // look-up's 1.
  CImageBuffer* cached = FindCached(key, &code);
  if (key) key->Release();
  if (cached && code == E_OUTOFMEMORY) {
    ForgetFailedRead(cached);
    return;
  }
  // The look-up's use and the registration go back; a frame nobody
  // registered for keeps the uses it has.
  if (cached) pool_->AddUses(cached, pool_->CountUses(cached) > 1 ? -2 : -1);
}

HRESULT CReaderService::ReadFrame(CImageBuffer** out, IQzReadVideoStream* stream, int32_t streamValue,
                                  const MediaReadParams& params) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!monitor_ || !enabled_ || !stream) return E_FAIL;
  IHash* key = MakeKey(stream, streamValue, params);
  if (!key) return E_OUTOFMEMORY;
  const Identity id{stream, streamValue, &params};
  CImageBuffer* frame = nullptr;
  HRESULT code = S_OK;
  {
    VideoMonitorScope hold(*monitor_);
    for (;;) {
      if (CountRunningReaders() == 0) {
        // The readers went away meanwhile: the caller reads the frame itself.
        for (int i = 0; i < queue_->count; ++i)
          if (Matches(*QueuedAt(i), id)) {
            RemoveQueued(i);
            break;
          }
        key->Release();
        return E_FAIL;
      }
      bool pending = false;
      for (int i = 0; i < queue_->count && !pending; ++i) pending = Matches(*QueuedAt(i), id);
      for (int r = 0; r < kMaxReaders && !pending; ++r) pending = busy_[r] && Matches(current_[r], id);
      if (pending) {
        // The timeout matters when readers are stopped: JoinReaders empties threads_ without a
        // broadcast, and the next round then sees no readers.
        monitor_->Wait(kReadWaitMilliseconds);
        continue;
      }
      frame = FindCached(key, &code);
      // With two registrations the look-up makes 3 uses; one comes off, leaving the caller's and
      // the other registration's.
      if (frame) {
        // The look-up's use is the caller's; one registration is taken.
        if (pool_->CountUses(frame) > 1) pool_->AddUses(frame, -1);
        break;
      }
      // Neither queued, being read nor in the pool: it was not prefetched, or its buffer is gone.
      // The loop then waits for this request like any other.
      QueueRequest(kReaderRequestRead, stream, streamValue, &params);
      monitor_->Wait(kReadWaitMilliseconds);
    }
  }
  key->Release();
  if (code != S_OK) {
    // A read that ran out of memory is not kept: the next request reads again.
    if (code == E_OUTOFMEMORY && frame) frame = pool_->MakeWritable(frame, frame->GetPixelType(), frame->GetGamma(), 0, 0);
    // Behind a code other than S_OK stands a placeholder, which the caller does not get: past the
    // end of a stream it receives 1 and null.
    if (frame) pool_->Release(frame);
    return code;
  }
  *out = frame;
  return S_OK;
}

// Counts handles, not live threads: once JoinReaders has taken them out the count is 0, even while
// reads are finishing.
int CReaderService::CountRunningReaders() const {
  int running = 0;
  for (HANDLE thread : threads_)
    if (thread) ++running;
  return running;
}

void CReaderService::StartReaders(int count) {
  for (int i = 0; i < count && i < kMaxReaders; ++i) {
    arguments_[i] = ThreadArgument{this, i};
    // Handles in these slots are overwritten, so earlier readers must have been joined first. A
    // failed start leaves null and is not counted.
    threads_[i] = CreateThread(nullptr, 0, ReaderThreadProc, &arguments_[i], 0, nullptr);
  }
}

HRESULT CReaderService::StartThreads() {
  if (!monitor_) return E_UNEXPECTED;
  {
    VideoMonitorScope hold(*monitor_);
    StartReaders(readerCount_);
  }
  return threads_[0] ? S_OK : E_OUTOFMEMORY;
}

void CReaderService::JoinReaders() {
  HANDLE ending[kMaxReaders] = {};
  {
    VideoMonitorScope hold(*monitor_);
    // The handles are taken out under the monitor but waited for without it: an ending reader
    // still needs it to file its read and take its stop request.
    for (int i = 0; i < kMaxReaders; ++i) std::swap(ending[i], threads_[i]);
  }
  for (HANDLE& thread : ending)
    if (thread) {
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
      thread = nullptr;
    }
}

void CReaderService::StopThreads() {
  if (!monitor_) return;
  {
    VideoMonitorScope hold(*monitor_);
    for (HANDLE thread : threads_)
      if (thread) QueueRequest(kReaderRequestStop, nullptr, 0, nullptr);
  }
  JoinReaders();
  // Stop requests left over (a reader that ended before taking one) go.
  VideoMonitorScope hold(*monitor_);
  // Going backwards keeps the indices still to visit valid after a removal. Read requests stay
  // queued for readers started later.
  for (int i = queue_->count - 1; i >= 0; --i)
    if (QueuedAt(i)->kind == kReaderRequestStop) RemoveQueued(i);
}

void CReaderService::SetReaderCount(int n) {
  if (!monitor_) return;
  readerCount_ = std::clamp(n, 1, kMaxReaders);
  StopThreads();
  VideoMonitorScope hold(*monitor_);
  StartReaders(readerCount_);
}

void CReaderService::Configure(int enabled, int n) {
  enabled_ = enabled ? 1 : 0;
  SetReaderCount(n);
}

DWORD WINAPI CReaderService::ReaderThreadProc(void* argument) {
  auto* arg = static_cast<ThreadArgument*>(argument);
  arg->service->ReaderLoop(arg->index);
  return 0;
}

// Counts up to kMaxReaders, the size of `seen`: below that limit, A, A, B and a stop request give
// 3.
int CReaderService::CountDistinctQueuedStreams() {
  IQzReadVideoStream* seen[kMaxReaders] = {};
  int distinct = 0;
  for (int i = 0; i < queue_->count && distinct < kMaxReaders; ++i) {
    const ReaderRequest* request = QueuedAt(i);
    // Stop requests count as distinct streams each.
    bool known = false;
    if (request->stream)
      for (int k = 0; k < distinct && !known; ++k) known = seen[k] == request->stream;
    if (!known) seen[distinct++] = request->stream;
  }
  return distinct;
}

int CReaderService::TakeRequest(int index) {
  for (int i = 0; i < queue_->count; ++i) {
    ReaderRequest* request = QueuedAt(i);
    bool blocked = false;
    // A stream is read by one reader at a time. With reader 0 on stream A and requests for A and B
    // queued, reader 1 passes over A and takes B. Stop requests have no stream and are not held
    // back.
    if (request->stream)
      for (int r = 0; r < kMaxReaders && !blocked; ++r)
        blocked = r != index && busy_[r] && current_[r].stream == request->stream;
    if (blocked) continue;
    current_[index] = *request;  // the stream's reference moves with it
    // Deleted directly, since RemoveQueued would release the reference that has just moved.
    QzList_DeleteList(queue_, i, 1, 0);
    if (current_[index].kind == kReaderRequestRead) busy_[index] = 1;
    return 1;
  }
  return 0;
}

void CReaderService::FileFrame(int index, HRESULT result, CImageBuffer* frame) {
  ReaderRequest& request = current_[index];
  if (FAILED(result) || result > 0 || !frame) {
    if (frame) pool_->Release(frame);
    // A read that delivered no frame is kept as "no frame" (1), so that
    // whoever waits for it hears so instead of asking again and again.
    if (SUCCEEDED(result) && result == S_OK) result = 1;
    // The result code needs a buffer to travel on, so a failure gets one too; with none filed, a
    // waiting ReadFrame would queue the read again.
    frame = pool_->AcquireFilled(kPlaceholderSize, kPlaceholderSize, 28, 0.0,
                                 FAILED(result) ? kFailedColour : kEmptyColour, 0);
  }
  if (!frame) return;
  IHash* key = MakeKey(request.stream, request.streamValue, request.params);
  if (!key) {
    pool_->Release(frame);
    return;
  }
  frame = pool_->Tag(frame, key, result, 0, 1);
  if (frame) {
    // Added before this thread's own use is released: a count of 3 leaves 3 uses, and the buffer
    // does not drop to 0 in between.
    if (request.prefetchCount > 0) pool_->AddUses(frame, request.prefetchCount);
    pool_->Release(frame);
  }
  key->Release();
}

void CReaderService::ReaderLoop(int index) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  int32_t lastKind = kReaderRequestRead;
  for (;;) {
    bool took = false, queueEmpty = false;
    {
      VideoMonitorScope hold(*monitor_);
      queueEmpty = queue_->count == 0;
      if (!queueEmpty && TakeRequest(index)) {
        took = true;
        lastKind = current_[index].kind;
      }
    }
    if (took && lastKind == kReaderRequestRead) {
      // Read without the monitor: while busy_ is set, other threads change only prefetchCount in
      // this slot, and that is not used here.
      const ReaderRequest& r = current_[index];
      CImageBuffer* frame = nullptr;
      HRESULT hr = E_FAIL;
      // An exception escaping the thread would end the process; as E_FAIL it reaches the waiting
      // caller instead.
      try {
        hr = MediaStream_ReadFrame(r.stream, pool_, r.params.pixelType, r.params.bufferAttribute,
                                   r.params.levelOfDetail, reinterpret_cast<const RECT*>(r.params.region),
                                   r.params.quality, &frame, nullptr, r.params.frameIndex, r.params.readFlags, nullptr);
      } catch (...) {
        hr = E_FAIL;
        frame = nullptr;
      }
      IQzReadVideoStream* stream = nullptr;
      {
        VideoMonitorScope hold(*monitor_);
        // Clearing the mark and filing share one hold; between them a waiter would find the
        // request neither pending nor cached and queue it twice. The stream pointer is part of the
        // key and is cleared after filing.
        busy_[index] = 0;
        FileFrame(index, hr, frame);
        stream = current_[index].stream;
        current_[index].stream = nullptr;
        monitor_->Broadcast();
      }
      ReleaseStream(stream);
    }
    if (took && lastKind == kReaderRequestStop) break;
    bool work = false, blocked = false;
    {
      VideoMonitorScope hold(*monitor_);
      if (took || queueEmpty) {
        work = queue_->count > 0;
      } else {
        // Everything queued waits for streams other readers are reading.
        blocked = true;
        // With only A, A and B queued, readers 0 and 1 wait on the monitor, which a finished read
        // broadcasts; reader 2 waits on work_ below.
        work = index < CountDistinctQueuedStreams();
        // Rather than spin, such a reader waits for a read to end or a
        // request to come.
        if (work) monitor_->Wait(kReadWaitMilliseconds);
      }
    }
    if (!work && !blocked) work_.Wait(INFINITE);
    else if (!work) work_.Wait(kReadWaitMilliseconds);
  }
  // S_FALSE is a success too and needs its balancing call; a failed initialisation must not have
  // one.
  if (SUCCEEDED(com)) CoUninitialize();
}
