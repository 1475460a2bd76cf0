/*
 * Keeps a registry of live inputs, each with a reference-counted ring, and plays such a ring as
 * the head of a converter chain. Blocks come in through the recorder's or the clock's write, both
 * of which look the ring up under the registry's lock and append to it outside that lock. A worker
 * takes its own reference in Init, and its Process maps chain positions to ring positions through
 * an offset kept in the buffer. That offset is shared by all workers on the buffer and is set anew
 * by the first pull after a reset.
 */
#include "audio/engine/graph/recordmonitor.h"

#include <algorithm>
#include <new>
#include <vector>

#include "audio/engine/graph/formatstages.h"

namespace {

constexpr uint32_t kBlocksKept = 2;
constexpr uint32_t kMonitorChannels = 2;

// The registry of live inputs, in registration order.
struct Registry {
  Registry() { InitializeSRWLock(&lock); }
  SRWLOCK lock;
  std::vector<CQzRecordMonitorBuffer*> buffers;
};
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// The caller holds the registry's lock. Registration doesn't refuse a duplicate key, so the
// earliest registered buffer wins and hides later ones.
CQzRecordMonitorBuffer* FindLocked(int32_t device, int32_t kind) {
  for (CQzRecordMonitorBuffer* b : TheRegistry().buffers)
    if (b->inputDevice == device && b->inputKind == kind) return b;
  return nullptr;
}

struct CopyOut {
  QzAudioCopyFunction copy;
  uint8_t* to;
  uint32_t channels;
  uint32_t frameBytes;
};

// Counts arrive in frames but the copy takes samples, hence the multiplication. The target moves
// on so that a further run of the same read lands behind this one.
void CopyFrames(void* context, const void* frames, uint32_t count) {
  auto* c = static_cast<CopyOut*>(context);
  c->copy(c->to, frames, count * c->channels, 1.0f);
  c->to += size_t(count) * c->frameBytes;
}

}  // namespace

CQzRecordMonitorBuffer::~CQzRecordMonitorBuffer() { delete ring; }

LONG CQzRecordMonitorBuffer::Release() { return LONG(Drop()); }

HRESULT RecordMonitor_RegisterInput(int32_t inputDevice, int32_t inputKind, const WAVEFORMATEX* format,
                                    uint32_t framesPerBlock) {
  if (!format || !format->nBlockAlign || !format->nChannels || !format->nSamplesPerSec || !framesPerBlock)
    return E_INVALIDARG;
  auto* b = new (std::nothrow) CQzRecordMonitorBuffer;
  if (!b) return E_OUTOFMEMORY;
  b->inputDevice = inputDevice;
  b->inputKind = inputKind;
  b->format = *format;
  // Only the plain structure is copied, so extra bytes behind an extended format must not be
  // announced.
  b->format.cbSize = 0;
  b->capacity = kBlocksKept * framesPerBlock;
  HRESULT hr = QzAudioRingBuffer::Create(format->nBlockAlign, b->capacity, &b->ring);
  if (SUCCEEDED(hr)) {
    Registry& r = TheRegistry();
    AcquireSRWLockExclusive(&r.lock);
    try {
      r.buffers.push_back(b);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    ReleaseSRWLockExclusive(&r.lock);
  }
  // On failure this drops the only reference, and the ring goes with the buffer. On success that
  // reference belongs to the registry until the input is unregistered.
  if (FAILED(hr)) b->Release();
  return hr;
}

HRESULT RecordMonitor_UnregisterInput(int32_t inputDevice) {
  Registry& r = TheRegistry();
  CQzRecordMonitorBuffer* found = nullptr;
  AcquireSRWLockExclusive(&r.lock);
  auto it = std::find_if(r.buffers.begin(), r.buffers.end(),
                         [&](const CQzRecordMonitorBuffer* b) { return b->inputDevice == inputDevice; });
  if (it != r.buffers.end()) {
    found = *it;
    r.buffers.erase(it);
    if (r.buffers.empty()) r.buffers.shrink_to_fit();
  }
  // The buffer is released after the lock, so a destructor it triggers doesn't run while others
  // wait for the registry.
  ReleaseSRWLockExclusive(&r.lock);
  if (!found) return E_INVALIDARG;
  found->Release();  // chains over it keep it alive
  return S_OK;
}

namespace {

HRESULT Write(int32_t inputDevice, int32_t inputKind, const void* data, uint32_t frames, bool fromClock) {
  CQzRecordMonitorBuffer* b = RecordMonitor_FindInput(inputDevice, inputKind);
  if (!b) return E_INVALIDARG;
  HRESULT hr = S_FALSE;
  // Set before the append, so a recorder's write that tests the flag from here on leaves its copy
  // out and returns S_FALSE.
  if (fromClock) InterlockedExchange(&b->fed, 1);
  if (fromClock || !InterlockedCompareExchange(&b->fed, 0, 0)) {
    // With a capacity of 960 and an end at 4800, frames before 3840 go.
    b->ring->DiscardBefore(b->ring->GetEnd() - int64_t(b->capacity));
    hr = b->ring->Append(data, frames);
  }
  b->Release();
  return hr;
}

}  // namespace

HRESULT RecordMonitor_WriteInput(int32_t inputDevice, int32_t inputKind, const void* data, uint32_t frames) {
  return Write(inputDevice, inputKind, data, frames, false);
}

HRESULT RecordMonitor_FeedInput(int32_t inputDevice, int32_t inputKind, const void* data, uint32_t frames) {
  return Write(inputDevice, inputKind, data, frames, true);
}

void RecordMonitor_EndFeeds() {
  Registry& r = TheRegistry();
  AcquireSRWLockShared(&r.lock);
  for (CQzRecordMonitorBuffer* b : r.buffers) InterlockedExchange(&b->fed, 0);
  ReleaseSRWLockShared(&r.lock);
}

CQzRecordMonitorBuffer* RecordMonitor_FindInput(int32_t inputDevice, int32_t inputKind) {
  Registry& r = TheRegistry();
  AcquireSRWLockShared(&r.lock);
  CQzRecordMonitorBuffer* b = FindLocked(inputDevice, inputKind);
  // The reference is taken under the lock; otherwise an unregister could free the buffer between
  // finding it and counting it.
  if (b) b->AddRef();
  ReleaseSRWLockShared(&r.lock);
  return b;
}

bool RecordMonitor_GetInputFormat(int32_t inputDevice, int32_t inputKind, WAVEFORMATEX* format) {
  CQzRecordMonitorBuffer* b = RecordMonitor_FindInput(inputDevice, inputKind);
  if (!b) return false;
  if (format) *format = b->format;
  b->Release();
  return true;
}

void RecordMonitor_ResetAll() {
  Registry& r = TheRegistry();
  AcquireSRWLockShared(&r.lock);
  // The shared lock is enough, as the list itself stays unchanged and the flags are set by
  // interlocked calls.
  for (CQzRecordMonitorBuffer* b : r.buffers) {
    b->ring->Clear();
    InterlockedExchange64(&b->offset, 0);
    InterlockedExchange(&b->resync, 1);
  }
  ReleaseSRWLockShared(&r.lock);
}

int32_t RecordMonitor_GetInputCount() {
  Registry& r = TheRegistry();
  AcquireSRWLockShared(&r.lock);
  const int32_t n = int32_t(r.buffers.size());
  ReleaseSRWLockShared(&r.lock);
  return n;
}

ConverterRequest RecordMonitor_MakeRequest(int32_t inputDevice, int32_t inputKind, int32_t recordChannelMode,
                                           uint32_t rate, uint32_t resampleQuality) {
  ConverterRequest r = {};
  r.valid = 1;
  r.monitor = 1;
  r.monitorInputDevice = inputDevice;
  r.monitorInputKind = inputKind;
  r.pitchFactor = 1.0;
  r.tempoFactor = 1.0;
  r.resampleQuality = resampleQuality;
  r.channelMode = recordChannelMode == 1   ? CHANNELMODE_LEFT_ONLY
                  : recordChannelMode == 2 ? CHANNELMODE_RIGHT_ONLY
                  : recordChannelMode == 3 ? CHANNELMODE_MONO_MIX
                                           : CHANNELMODE_BOTH;
  r.outputFormat = ConverterFormat_Make(QZSAMPLE_FLOAT32, kMonitorChannels, rate);
  return r;
}

CQzRecordMonitorWorker::~CQzRecordMonitorWorker() {
  if (buffer_) buffer_->Release();
}

HRESULT CQzRecordMonitorWorker::Init(int32_t inputDevice, int32_t inputKind, int64_t startFrame,
                                     const WAVEFORMATEX* output) {
  if (buffer_) buffer_->Release();
  buffer_ = RecordMonitor_FindInput(inputDevice, inputKind);
  start_ = startFrame;
  if (!output) return E_INVALIDARG;
  format = *output;
  format.cbSize = 0;
  if (!buffer_) return E_INVALIDARG;
  bufferFormat_ = buffer_->format;
  // Only the sample type comes from the requested output. For a float stereo 48000 request over a
  // mono 44100 input the stage gives float mono 44100, leaving channels and rate to later stages.
  format = ConverterFormat_Make(QzAudio_GetSampleType(output), bufferFormat_.nChannels, bufferFormat_.nSamplesPerSec);
  copy_ = QzAudio_GetCopyFunction2(SampleType(), QzAudio_GetSampleType(&bufferFormat_));
  return copy_ ? S_OK : E_NOTIMPL;
}

HRESULT CQzRecordMonitorWorker::Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames,
                                        uint32_t /*flags*/, int32_t* framesOut, ConverterBufferDesc** out) {
  *out = &output;
  *framesOut = 0;
  ConverterPool_PickScratch(pool, nullptr, &output);
  if (frames <= 0) return S_OK;
  auto* to = static_cast<uint8_t*>(output.data);
  const uint32_t frameBytes = format.nBlockAlign;
  const QzSampleType type = SampleType();
  int64_t q = position - start_;
  int32_t left = frames;
  auto silence = [&](int32_t n) {
    QzAudio_FillSilence(to, type, uint32_t(n), format.nChannels);
    to += size_t(n) * frameBytes;
    q += n;
    left -= n;
  };
  // A worker whose Init found no buffer or copy routine still delivers the full count, as silence.
  if (!buffer_ || !copy_) {
    silence(left);
    *framesOut = frames;
    return S_OK;
  }
  QzAudioRingBuffer* ring = buffer_->ring;
  // The exchange lets one pull alone realign. With q 1000, passOffset 100 and the oldest frame at
  // 5000, the offset is 4100: the pass's first position, 900, falls on 5000.
  if (InterlockedExchange(&buffer_->resync, 0)) {
    // The pass's first position falls on the oldest frame held.
    InterlockedExchange64(&buffer_->offset, ring->GetFirst() + passOffset - q);
  }
  const int64_t offset = buffer_->offset;
  CopyOut copy = {copy_, nullptr, format.nChannels, frameBytes};
  while (left > 0) {
    // Read again each round, since the writer may move both ends meanwhile.
    const int64_t first = ring->GetFirst() - offset, end = ring->GetEnd() - offset;
    // These frames haven't arrived yet. The offset stays, so the positions missed are skipped, not
    // played late.
    if (q >= end) {
      silence(left);
      break;
    }
    // These frames are already gone from the ring. With q 100, first 160 and 480 left, 60 frames
    // are silent and the remaining 420 are tried from the ring.
    if (q < first) {
      silence(int32_t(std::min<int64_t>(left, first - q)));
      continue;
    }
    copy.to = to;
    // A read may give fewer frames than asked; the loop then goes on from the new position.
    const uint32_t n = ring->ReadAt(q + offset, uint32_t(left), &CopyFrames, &copy);
    if (n == 0) continue;  // the writer moved the ring on; look again
    to += size_t(n) * frameBytes;
    q += n;
    left -= int32_t(n);
  }
  *framesOut = frames;
  return S_OK;
}
