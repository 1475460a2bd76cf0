/*
 * Copies frames of a media stream out of the disk reader's blocks for peak building. A read waits
 * for the block that holds its first frame, copies from that block alone and references the
 * following ones in slots so they can load meanwhile. Each reader is listed in a process-wide
 * registry until it is destroyed, which is how a switch of the disk reader reaches it. The
 * registry's lock guards the list, a reader's own lock its disk reader pointer and slots; where
 * both are held, the registry's is taken first.
 */
#include "audio/engine/peakstreamreader.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "audio/engine/engine.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"

namespace {

// Peak reads are the engine's single-event kind of disk use.
constexpr uint32_t kPeakUseBits = 4;
constexpr uint32_t kPeakPriority = 0;

bool Holds(const ReadBuffer* b, int64_t frame) {
  return b && b->firstSample <= frame && frame < b->firstSample + b->samples;
}

class CQzTavroAudioPeakStreamReader;

// Every reader alive, so that a disk reader about to go can be taken from them.
SRWLOCK g_registryLock = SRWLOCK_INIT;
// Allocated once and not freed, so the list still exists for readers destroyed while the process
// shuts down. Callers hold g_registryLock.
std::vector<CQzTavroAudioPeakStreamReader*>& Registry() {
  static auto* readers = new std::vector<CQzTavroAudioPeakStreamReader*>;
  return *readers;
}

class CQzTavroAudioPeakStreamReader final : public CQzAudioPeakStreamReader {
 public:
  CQzTavroAudioPeakStreamReader(DiskReader* reader, IQzReadAudioStream* stream, const _qzwaveformat& format,
                                int64_t length, int32_t index, const wchar_t* path)
      : reader_(reader), stream_(stream), format_(format), length_(length), index_(index) {
    stream_->AddRef();
    // path_ starts zeroed and the copy stops one short of its end, so a path cut to fit still ends
    // in a null.
    wcsncpy(path_, path ? path : L"", kMediaPathChars - 1);
  }
  ~CQzTavroAudioPeakStreamReader() override {
    // Leaves the registry first: taking its lock exclusively waits out a switch in progress, and
    // no later switch can reach an object being torn down.
    Unregister();
    Close();
    stream_->Release();
  }
  // False when memory runs out (the reader is then not made).
  bool Register() {
    AcquireSRWLockExclusive(&g_registryLock);
    bool done = true;
    try {
      Registry().push_back(this);
    } catch (const std::bad_alloc&) {
      done = false;
    }
    ReleaseSRWLockExclusive(&g_registryLock);
    return done;
  }
  // Under the registry's lock: a reader reading through `old` lets go of its
  // blocks and reads through `replacement` from now on.
  void SwitchReader(DiskReader* old, DiskReader* replacement) {
    AcquireSRWLockExclusive(&lock_);
    if (reader_ == old) {
      ReleaseAhead();
      reader_ = replacement;
    }
    ReleaseSRWLockExclusive(&lock_);
  }

  HRESULT Read(int64_t first, int32_t frames, void* destination, int32_t capacity, int32_t* read) override {
    if (!read) return E_POINTER;
    *read = 0;
    if (!destination || frames < 0 || capacity < 0) return E_INVALIDARG;
    AcquireSRWLockExclusive(&lock_);
    const HRESULT hr = ReadLocked(first, frames, destination, capacity, read);
    ReleaseSRWLockExclusive(&lock_);
    return hr;
  }
  HRESULT Close() override {
    AcquireSRWLockExclusive(&lock_);
    // Drops only the read-ahead references; the reader stays registered, and a later read fills
    // the slots again.
    ReleaseAhead();
    ReleaseSRWLockExclusive(&lock_);
    return S_OK;
  }
  const _qzwaveformat* Format() override { return &format_; }
  int32_t StreamIndex() override { return index_; }
  int64_t Length() override { return length_; }
  HRESULT SourcePath(wchar_t* buffer, int32_t capacity) override {
    if (!buffer || capacity <= 0) return E_INVALIDARG;
    // The terminator needs room too: a path of 10 characters takes a capacity of 11.
    if (int32_t(wcslen(path_)) >= capacity) {
      buffer[0] = 0;
      return E_UNEXPECTED;
    }
    wcscpy(buffer, path_);
    return S_OK;
  }

 private:
  void Unregister() {
    AcquireSRWLockExclusive(&g_registryLock);
    std::vector<CQzTavroAudioPeakStreamReader*>& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    ReleaseSRWLockExclusive(&g_registryLock);
  }
  void ReleaseAhead() {
    for (ReadBuffer*& b : ahead_) {
      DiskReader_ReleaseBlock(b);
      b = nullptr;
    }
  }

  HRESULT ReadLocked(int64_t first, int32_t frames, void* destination, int32_t capacity, int32_t* read) {
    const int32_t align = format_.blockAlign;
    // A start outside the stream is no error: the caller gets S_OK with 0 frames read.
    if (first < 0 || first >= length_) return S_OK;
    if (!reader_) return QZ_E_PEAKREADER_NODATA;
    HRESULT hr = S_OK;
    // Waits for the load because the data is copied below; lock_ stays held meanwhile, so a switch
    // of the disk reader waits as well.
    ReadBuffer* block = DiskReader_RequestBlock(kPeakUseBits, reader_, stream_, 0, DISKREADER_LOAD_THREAD, first,
                                                kPeakPriority, DISKREADER_WAIT_LOADED, &hr);
    if (!block) return FAILED(hr) ? hr : QZ_E_PEAKREADER_NODATA;
    // A block can come back with a failed load, and its reference must be given up all the same.
    if (FAILED(hr) || FAILED(block->result)) {
      const HRESULT failure = FAILED(hr) ? hr : block->result;
      DiskReader_ReleaseBlock(block);
      return failure;
    }
    frames = int32_t(std::min<int64_t>(frames, length_ - first));
    // Frames left in the block from `first` on. With a block of 500 frames from 1000, a read of
    // 300 at 1400 gets 100, and the blocks covering 1500 to 1699 are requested ahead.
    const int64_t inBlock = block->firstSample + block->samples - first;
    if (inBlock < frames) ReadAhead(block->firstSample + block->samples, first + frames);
    const int64_t n = std::min<int64_t>({inBlock, int64_t(capacity), int64_t(frames)});
    if (n <= 0) {
      DiskReader_ReleaseBlock(block);
      return QZ_E_PEAKREADER_NODATA;
    }
    std::memcpy(destination, block->begin + size_t(first - block->firstSample) * align, size_t(n) * align);
    *read = int32_t(n);
    DiskReader_ReleaseBlock(block);
    return S_OK;
  }

  // Keeps the blocks from `from` on referenced, one per slot, until `to` is covered.
  void ReadAhead(int64_t from, int64_t to) {
    // The slots follow the blocks in order, slot 0 holding the one right after the current block.
    // A slot that already starts at `from` is kept.
    for (ReadBuffer*& slot : ahead_) {
      if (from >= to || from >= length_) return;
      if (!slot || slot->firstSample != from) {
        HRESULT hr = S_OK;
        ReadBuffer* next = DiskReader_RequestBlock(kPeakUseBits, reader_, stream_, 0, DISKREADER_LOAD_THREAD, from,
                                                   kPeakPriority, DISKREADER_WAIT_ISSUED, &hr);
        if (!next) return;
        // The new block is in hand before the old one goes, so a failed request leaves the slot as
        // it was.
        DiskReader_ReleaseBlock(slot);
        slot = next;
      }
      // A block still loading has no extent yet: step by the reader's block size.
      const int64_t step = DiskReader_IsLoaded(slot) && slot->samples > 0
                               ? slot->samples
                               : DiskReader_GetBlockSize(reader_) / std::max<int32_t>(1, format_.blockAlign);
      // With blocks of 65536 bytes and 4 bytes a frame, a slot still loading moves `from` on by
      // 16384 frames.
      from = slot->firstSample + step;
    }
  }

  SRWLOCK lock_ = SRWLOCK_INIT;  // reader_ and ahead_: a read against a switch of the disk reader
  DiskReader* reader_;
  IQzReadAudioStream* stream_;
  _qzwaveformat format_;
  int64_t length_;
  int32_t index_;
  wchar_t path_[kMediaPathChars] = {};
  ReadBuffer* ahead_[PEAKREADER_AHEAD_SLOTS] = {};
};

}  // namespace

CQzAudioPeakStreamReader* PeakStreamReader_Create(DiskReader* reader, IQzReadAudioStream* stream, int32_t index,
                                                  const wchar_t* path) {
  if (!reader || !stream) return nullptr;
  _QZFILESTREAMFORMATINFOv2 info = {};
  info.size = sizeof info;
  int64_t length = 0;
  // A format with blockAlign 0 is refused, since byte offsets and copy sizes are multiples of it.
  if (FAILED(stream->GetFormat(&info)) || FAILED(stream->GetSampleCount(&length)) || !info.format.wave.blockAlign)
    return nullptr;
  auto* out = new (std::nothrow) CQzTavroAudioPeakStreamReader(reader, stream, info.format.wave, length, index, path);
  if (out && !out->Register()) {
    // Deleting also releases the stream reference the constructor took; removing an unlisted
    // reader from the registry does nothing.
    delete out;
    out = nullptr;
  }
  return out;
}

void PeakStreamReader_SwitchDiskReader(DiskReader* old, DiskReader* replacement) {
  // A null `old` would otherwise match readers already left without a disk reader.
  if (!old) return;
  // Shared is enough, as the list is only read, and it keeps the listed readers alive until the
  // loop ends. By then each has let go of `old`, after any read in progress.
  AcquireSRWLockShared(&g_registryLock);
  for (CQzTavroAudioPeakStreamReader* r : Registry()) r->SwitchReader(old, replacement);
  ReleaseSRWLockShared(&g_registryLock);
}

namespace {

CQzAudioPeakStreamReader* CreateForMediaWith(DiskReader* reader, MediaStream* stream) {
  if (!reader || !stream || !stream->media) return nullptr;
  IQzReadAudioStream* audio = nullptr;
  if (FAILED(MediaStream_GetAudioStream(stream, &audio)) || !audio) return nullptr;
  QZMEDIA* media = stream->media;
  const int32_t index = media->CountStreamsOfType(kMediaStreamAudio) > 1 ? stream->index : -1;
  wchar_t source[kMediaPathChars];
  media->GetName(source, kMediaPathChars, kMediaNameSourcePath);
  CQzAudioPeakStreamReader* out = PeakStreamReader_Create(reader, audio, index, source);
  audio->Release();
  return out;
}

}  // namespace

CQzAudioPeakStreamReader* PeakStreamReader_CreateForMedia(MediaStream* stream) {
  CQZAudio5Engine* engine = AudioEngine_Current();
  if (!engine) return nullptr;
  // Made and registered before a restart of the reader can move it to the new one.
  engine->HoldReader();
  CQzAudioPeakStreamReader* out = CreateForMediaWith(engine->GetDiskReader(), stream);
  engine->ReleaseReader();
  return out;
}
