/*
 * Reduces audio to a minimum and a maximum per block and channel, keeps them in memory and in a
 * peak file, and merges them into one pair per pixel and channel. Build first tries to load a file
 * whose format, length and source time match; failing that it reads the stream in chunks, stores
 * each chunk's values under the lock and writes the file. GetPeaks may run meanwhile and serves
 * the blocks published so far. The free functions at the end read, write and stamp the files and
 * do the sample scans that the class builds on.
 */
#include "kernel/audio/qzaudiopeak.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/audio/qzpeakblocks.h"
#include "kernel/audio/qzpeakchunks.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"
#include "kernel/base/qzrefcounted.h"
#include "kernel/text/qzerrortext.h"

const IID IID_IQzAudioPeak = {0x36ab925f, 0x079a, 0x11d2, {0x8f, 0x84, 0x00, 0x00, 0xb4, 0x52, 0x9b, 0x0e}};

namespace {

constexpr HRESULT kPeakFileNotWritten = QZ_S_PEAKFILENOTWRITTEN;  // peaks kept in memory: no place took the file
// A whole number of blocks, 512 of them, so that no block is shared between two chunks.
constexpr int32_t kReadFrames = 512 * kQzPeakFramesPerBlock;
constexpr int32_t kPeakSettingBeside = 0;
constexpr uint64_t kMaxPeakEntries = 1ull << 31;  // values of a peak file we accept (4 GB of peaks)

int16_t To16(int32_t value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }
int16_t FloatTo16(double value) {
  // Scales by 32,768 and cuts towards zero: 0.5 gives 16384, -1.0 gives -32768 and 1.0 stops at
  // 32767. The test below is negated because NaN fails every ordered comparison; it must not reach
  // the integer cast, which is undefined for it.
  const double scaled = value * 32768.0;
  if (!(scaled > -32768.0)) return -32768;  // NaN counts as the low end
  if (scaled >= 32767.0) return 32767;
  return static_cast<int16_t>(scaled < 0 ? -static_cast<int32_t>(-scaled) : static_cast<int32_t>(scaled));
}

// Walks one channel at a time, stepping a whole frame, and turns each sample into 16 bits through
// get. lo and hi go in as starting values, so calls accumulate and zero frames change nothing.
template <typename Get>
void MinMaxOf(const uint8_t* p, uint32_t frames, uint32_t channels, uint32_t bytes, Get get, int16_t* lo,
              int16_t* hi) {
  for (uint32_t c = 0; c < channels; ++c) {
    int16_t mn = lo[c], mx = hi[c];
    const uint8_t* s = p + c * bytes;
    const size_t stride = size_t(channels) * bytes;
    for (uint32_t f = 0; f < frames; ++f, s += stride) {
      const int16_t v = get(s);
      mn = v < mn ? v : mn;
      mx = v > mx ? v : mx;
    }
    lo[c] = mn;
    hi[c] = mx;
  }
}

// 16-bit samples of 1, 2, 4 or 8 channels, eight at a time: lane k of the
// vectors holds channel k % channels.
void MinMax16Vector(const int16_t* s, uint32_t frames, uint32_t channels, int16_t* lo, int16_t* hi) {
  const size_t total = size_t(frames) * channels;
  size_t i = 0;
  __m128i mn = _mm_set1_epi16(kQzPeakEmptyMin), mx = _mm_set1_epi16(kQzPeakEmptyMax);
  // The channel count must divide 8, or a lane would change channel from one vector to the next:
  // with 2 channels lane 0 stays on channel 0, with 6 its second value would come from channel 2.
  for (; i + 8 <= total; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    mn = _mm_min_epi16(mn, v);
    mx = _mm_max_epi16(mx, v);
  }
  // The aligned stores below fault on an address that is not a multiple of 16; the source is read
  // with unaligned loads instead.
  alignas(16) int16_t lanesLo[8], lanesHi[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanesLo), mn);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanesHi), mx);
  for (int k = 0; k < 8; ++k) {
    const uint32_t c = k % channels;
    lo[c] = std::min(lo[c], lanesLo[k]);
    hi[c] = std::max(hi[c], lanesHi[k]);
  }
  for (; i < total; ++i) {  // the tail: fewer than eight samples
    // The vector loop stopped at a multiple of 8, so the remainder still names the channel: 5
    // stereo frames are 10 samples, and the tail's 8 and 9 are channels 0 and 1.
    const uint32_t c = i % channels;
    lo[c] = std::min(lo[c], s[i]);
    hi[c] = std::max(hi[c], s[i]);
  }
}

bool WriteAll(HANDLE file, const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (bytes) {
    // Pieces of at most 16 MB keep the byte count within a DWORD: 40 MB go out as 16, 16 and 8. A
    // short write counts as failure.
    const DWORD n = static_cast<DWORD>(std::min<size_t>(bytes, 1u << 24));
    DWORD written = 0;
    if (!WriteFile(file, p, n, &written, nullptr) || written != n) return false;
    p += n;
    bytes -= n;
  }
  return true;
}

bool ReadAll(HANDLE file, void* data, size_t bytes) {
  auto* p = static_cast<uint8_t*>(data);
  while (bytes) {
    const DWORD n = static_cast<DWORD>(std::min<size_t>(bytes, 1u << 24));
    DWORD got = 0;
    // Meeting the end of the file is no error to ReadFile, which just returns fewer bytes; the
    // count check turns that into a failure.
    if (!ReadFile(file, p, n, &got, nullptr) || got != n) return false;
    p += n;
    bytes -= n;
  }
  return true;
}

const wchar_t* FileNamePart(const wchar_t* path) {
  const wchar_t* name = path;
  // The colon covers a drive-relative path: "C:take.wav" gives "take.wav". A path that ends in a
  // separator gives an empty name.
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
  return name;
}

// Owns the stream reader from construction until DetachData or destruction. The lock guards the
// peak values and the count of finished blocks, which a build writes while GetPeaks reads them.
class QzAudioPeak final : public QzComObject<IQzAudioPeak, IID_IQzAudioPeak> {
 public:
  QzAudioPeak(CQzAudioPeakStreamReader* reader, int32_t setting) : reader_(reader), setting_(setting) {
    InitializeCriticalSection(&lock_);
  }
  HRESULT Init(const wchar_t* baseName, const wchar_t* folder) {
    const _qzwaveformat* format = reader_->Format();
    // The channel limit is what keeps the fixed arrays of the block scans large enough, so a wider
    // format is refused before a scan can run.
    if (!format || format->IsEmpty() || format->channels > kQzPeakMaxChannels ||
        QzSampleType_Bytes(static_cast<QzSampleType>(format->sampleType)) == 0)
      return E_INVALIDARG;
    format_ = *format;
    channels_ = format_.channels;
    HRESULT hr = QzAudioPeak_PeakFilePath(baseName, path_, MAX_PATH);
    if (FAILED(hr)) return hr;
    // The second place takes the same file name in another folder: "D:\peaks" and "take.qzk" give
    // "D:\peaks\take.qzk". A result that is too long leaves the path empty, which loading and
    // writing both treat as having no second place.
    if (folder && *folder) {
      const size_t n = wcslen(folder);
      const bool slash = folder[n - 1] == L'\\' || folder[n - 1] == L'/';
      wchar_t name[MAX_PATH];
      wcscpy_s(name, FileNamePart(path_));
      const std::wstring second = QzFormat(slash ? L"%s%s" : L"%s\\%s", folder, name);
      if (second.size() < MAX_PATH) wcscpy_s(secondPath_, second.c_str());
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE IsReady() override { return reader_ || complete_ ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetPeakFilePath(wchar_t* buffer, int32_t capacity) override {
    if (!buffer || capacity <= 0) return E_INVALIDARG;
    const wchar_t* path = usedSecond_ ? secondPath_ : path_;
    return wcscpy_s(buffer, capacity, path) == 0 ? S_OK : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE Build(BOOL rebuild, CQzPeakBuildProgress* progress) override;
  HRESULT STDMETHODCALLTYPE IsComplete() override { return complete_ ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE Restart() override {
    // The values stay allocated, but with no finished blocks GetPeaks returns none of them. The
    // next Build may load the peak file again unless it is told to rebuild.
    EnterCriticalSection(&lock_);
    blocksDone_ = 0;
    complete_ = false;
    stored_ = false;
    LeaveCriticalSection(&lock_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DetachData() override {
    EnterCriticalSection(&lock_);
    // The reader is taken out under the lock and closed after it, so closing does not hold up
    // GetPeaks. A second call finds null and closes nothing.
    CQzAudioPeakStreamReader* reader = reader_;
    reader_ = nullptr;
    // Swapping with an empty vector frees the memory; clear would keep the capacity.
    std::vector<int16_t>().swap(entries_);
    blocksDone_ = 0;
    complete_ = false;
    LeaveCriticalSection(&lock_);
    if (reader) {
      reader->Close();
      delete reader;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetChannels(int32_t* channels) override {
    if (!channels) return E_POINTER;
    *channels = static_cast<int32_t>(channels_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrames(int64_t* frames) override {
    if (!frames) return E_POINTER;
    *frames = frames_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPeaks(int64_t first, int64_t count, int16_t* records, int32_t pixels,
                                     int32_t* filled) override;
  HRESULT STDMETHODCALLTYPE Reserved14() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved15() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved16() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPeaksScaled(int64_t first, int64_t count, int16_t* records, int32_t pixels, DWORD,
                                           DWORD, double unitsPerPixel, int32_t* filled) override {
    if (unitsPerPixel > 0 && pixels > 0) {
      // Units run at ten million a second: 10,000 units a pixel at 48,000 Hz is 48 frames, so 100
      // pixels limit the range to 4,800 frames. The range is only ever shortened, never widened.
      const double step = unitsPerPixel * format_.sampleRate / 1e7;
      count = std::min<int64_t>(count, static_cast<int64_t>(step * pixels));
    }
    return GetPeaks(first, count, records, pixels, filled);
  }
  HRESULT STDMETHODCALLTYPE Commit() override {
    // Does work just when finished peaks have not reached a file, as after a build whose write
    // failed; this is the second try.
    if (!complete_ || stored_ || setting_ != kPeakSettingBeside) return S_OK;
    return WriteFileSomewhere();
  }

 private:
  ~QzAudioPeak() {
    // Detaching enters the lock, so the lock must be deleted after it.
    DetachData();
    DeleteCriticalSection(&lock_);
  }
  bool TryLoad(const wchar_t* path, uint32_t dosUtc);
  bool TailBlock(std::vector<int16_t>* entries);
  HRESULT WriteFileAt(const wchar_t* path);
  HRESULT WriteFileSomewhere();
  // Rounds up, so a partial last block counts: two full blocks and one frame make 3.
  uint64_t Blocks() const { return (static_cast<uint64_t>(frames_) + kQzPeakFramesPerBlock - 1) / kQzPeakFramesPerBlock; }

  CRITICAL_SECTION lock_;
  CQzAudioPeakStreamReader* reader_;
  int32_t setting_;
  _qzwaveformat format_{};
  uint32_t channels_ = 0;
  int64_t frames_ = 0;
  wchar_t path_[MAX_PATH] = {};
  wchar_t secondPath_[MAX_PATH] = {};
  bool usedSecond_ = false;
  uint32_t dosLocal_ = 0, dosUtc_ = 0;
  std::vector<int16_t> entries_;  // per block and channel: minimum, maximum
  uint64_t blocksDone_ = 0;       // under the lock
  volatile bool complete_ = false;
  bool stored_ = false;           // the peak file holds these peaks
};

bool QzAudioPeak::TryLoad(const wchar_t* path, uint32_t dosUtc) {
  if (!path[0]) return false;
  int16_t* entries = nullptr;
  uint64_t count = 0;
  // Compared with S_OK and not through SUCCEEDED: a well-formed file that belongs to other audio
  // answers S_FALSE, with no entries to take.
  if (QzAudioPeak_ReadFile(path, channels_, static_cast<uint64_t>(frames_), dosUtc, &entries, &count) != S_OK)
    return false;
  std::vector<int16_t> loaded(entries, entries + count);
  delete[] entries;
  // A file written by the recorder holds whole blocks only: the last partial
  // block is computed from the audio.
  const size_t entryValues = size_t(channels_) * 2;
  // One block short is the case to complete: stereo audio of 10 blocks needs 40 values, and a file
  // with 36 lacks the last block.
  if (loaded.size() + entryValues == Blocks() * entryValues) {
    if (!TailBlock(&loaded)) return false;
  }
  if (loaded.size() != Blocks() * entryValues) return false;
  // Everything was checked on the local copy, so readers see either the old values or the complete
  // new ones.
  EnterCriticalSection(&lock_);
  entries_.swap(loaded);
  blocksDone_ = Blocks();
  complete_ = true;
  stored_ = true;
  LeaveCriticalSection(&lock_);
  return true;
}

bool QzAudioPeak::TailBlock(std::vector<int16_t>* entries) {
  // Start of the partial block. The caller found one block missing and the file reader accepts no
  // fewer than the whole blocks, so at least one frame lies beyond this point.
  const int64_t from = int64_t(frames_ / kQzPeakFramesPerBlock) * kQzPeakFramesPerBlock;
  const int32_t want = static_cast<int32_t>(frames_ - from);
  const uint32_t align = format_.blockAlign;
  std::vector<uint8_t> buffer(size_t(kQzPeakFramesPerBlock) * align, 0);
  int32_t got = 0;
  // A read may give fewer frames than asked for, so it is repeated from where it stopped. An error
  // or an empty read ends the loop, and getting no frame at all rejects the peak file.
  while (got < want) {
    int32_t read = 0;
    if (FAILED(reader_->Read(from + got, want - got, buffer.data() + size_t(got) * align, want - got, &read)) ||
        read <= 0)
      break;
    got += read;
  }
  if (got == 0) return false;
  int16_t lo[kQzPeakMaxChannels], hi[kQzPeakMaxChannels];
  std::fill(lo, lo + channels_, kQzPeakEmptyMin);
  std::fill(hi, hi + channels_, kQzPeakEmptyMax);
  // Frames the stream could not give read as silence, as in a full build.
  QzAudioPeak_MinMax(buffer.data(), static_cast<QzSampleType>(format_.sampleType), static_cast<uint32_t>(want),
                     channels_, lo, hi);
  for (uint32_t c = 0; c < channels_; ++c) {
    entries->push_back(lo[c]);
    entries->push_back(hi[c]);
  }
  return true;
}

HRESULT QzAudioPeak::Build(BOOL rebuild, CQzPeakBuildProgress* progress) {
  if (!reader_) return E_UNEXPECTED;
  // An unknown, negative length counts as empty. The length must be set before loading, which
  // checks the file against it.
  frames_ = std::max<int64_t>(0, reader_->Length());
  wchar_t source[MAX_PATH] = {};
  // Without a source path both stamps stay 0, and a peak file is then accepted only if it holds 0
  // as well.
  dosLocal_ = dosUtc_ = 0;
  if (SUCCEEDED(reader_->SourcePath(source, MAX_PATH)) && source[0])
    QzAudioPeak_SourceStamp(source, &dosLocal_, &dosUtc_);
  if (progress && !progress->Start(frames_)) return QZ_E_CANCELLED;
  // The flag skips the stored files but does not discard finished peaks: those return below even
  // with it set, so computing them anew needs Restart first.
  if (!rebuild && !complete_) {
    if (TryLoad(path_, dosUtc_)) usedSecond_ = false;
    else if (TryLoad(secondPath_, dosUtc_)) usedSecond_ = true;
  }
  if (complete_) {
    if (progress) progress->End(S_OK);
    return S_OK;
  }
  const uint64_t blocks = Blocks();
  // Checked before allocating, at two values per block and channel.
  if (blocks * channels_ * 2 > kMaxPeakEntries) return E_OUTOFMEMORY;
  EnterCriticalSection(&lock_);
  std::vector<int16_t> fresh;
  HRESULT hr = S_OK;
  try {
    fresh.assign(blocks * channels_ * 2, 0);
  } catch (...) {
    hr = E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr)) {
    // The previous values move into the local vector and are freed when the function returns,
    // outside the lock. Finished blocks drop to 0 in the same step, so GetPeaks cannot take the
    // new zeros for peaks.
    entries_.swap(fresh);
    blocksDone_ = 0;
    stored_ = false;
  }
  LeaveCriticalSection(&lock_);
  if (FAILED(hr)) return hr;

  const QzSampleType type = static_cast<QzSampleType>(format_.sampleType);
  // Two threads read the chunks in turn, each finding the peaks of its own.
  const auto found = [&](const QzPeakChunk& c) {
    // Each call has its own buffer on the stack, so the scan runs without the lock and just the
    // copy into the shared values needs it.
    int16_t chunk[kReadFrames / kQzPeakFramesPerBlock * kQzPeakMaxChannels * 2];
    const uint32_t chunkBlocks = (static_cast<uint32_t>(c.frames) + kQzPeakFramesPerBlock - 1) / kQzPeakFramesPerBlock;
    QzPeakBlocks_Find(c.bytes, type, static_cast<uint32_t>(c.frames), channels_, chunk);
    HRESULT stored = S_OK;
    EnterCriticalSection(&lock_);
    const uint64_t firstBlock = static_cast<uint64_t>(c.first) / kQzPeakFramesPerBlock;
    // DetachData may have emptied the values since the scan began; the size check under the lock
    // prevents a copy into freed memory.
    if (entries_.size() >= (firstBlock + chunkBlocks) * channels_ * 2)
      std::memcpy(entries_.data() + firstBlock * channels_ * 2, chunk, size_t(chunkBlocks) * channels_ * 2 * sizeof(int16_t));
    else
      stored = E_UNEXPECTED;  // detached meanwhile
    LeaveCriticalSection(&lock_);
    return stored;
  };
  const auto done = [&](int64_t frames) {
    // The peaks before `frames` are all there.
    EnterCriticalSection(&lock_);
    // Publishes the blocks to GetPeaks. Rounding up makes the final count include the partial last
    // block.
    blocksDone_ = (static_cast<uint64_t>(frames) + kQzPeakFramesPerBlock - 1) / kQzPeakFramesPerBlock;
    LeaveCriticalSection(&lock_);
    return !progress || progress->Progress(frames) != 0;
  };
  hr = QzPeakChunks_Run(reader_, format_.blockAlign, frames_, kReadFrames, found, done);
  // S_FALSE is a success code and would otherwise pass the next test and mark a cancelled build as
  // complete.
  if (hr == S_FALSE) hr = QZ_E_CANCELLED;
  if (SUCCEEDED(hr)) {
    complete_ = true;
    // The peaks are complete before the file is tried, so a failed write costs the file and not
    // the result.
    hr = setting_ == kPeakSettingBeside ? WriteFileSomewhere() : kPeakFileNotWritten;
  }
  if (progress) progress->End(hr);
  return hr;
}

HRESULT QzAudioPeak::WriteFileAt(const wchar_t* path) {
  // Held for the whole write, so the values cannot be swapped or freed while they go to disk;
  // GetPeaks waits that long.
  EnterCriticalSection(&lock_);
  const HRESULT hr = QzAudioPeak_WriteFile(path, channels_, static_cast<uint64_t>(frames_), dosLocal_, dosUtc_,
                                           entries_.data(), entries_.size());
  LeaveCriticalSection(&lock_);
  return hr;
}

HRESULT QzAudioPeak::WriteFileSomewhere() {
  HRESULT hr = WriteFileAt(path_);
  usedSecond_ = false;
  if (FAILED(hr) && secondPath_[0]) {
    hr = WriteFileAt(secondPath_);
    usedSecond_ = SUCCEEDED(hr);
  }
  if (SUCCEEDED(hr)) {
    stored_ = true;
    return S_OK;
  }
  // The stored mark stays unset on this path, which lets Commit try again.
  return kPeakFileNotWritten;  // the peaks stay usable in memory
}

HRESULT QzAudioPeak::GetPeaks(int64_t first, int64_t count, int16_t* records, int32_t pixels, int32_t* filled) {
  // Set before the arguments are checked, so a refused call reports 0 pixels too.
  if (filled) *filled = 0;
  if (!records || pixels <= 0 || count < 0) return E_INVALIDARG;
  if (first < 0) return E_INVALIDARG;
  EnterCriticalSection(&lock_);
  // One snapshot serves the whole call. After DetachData it is 0, and the loop ends before it
  // touches the emptied values.
  const uint64_t known = blocksDone_;
  int32_t done = 0;
  for (; done < pixels; ++done) {
    // Each pixel starts where the one before ended, so rounding leaves no gap: 1,000 frames over 3
    // pixels split at 333 and 666.
    const int64_t start = first + count * done / pixels;
    const int64_t end = first + count * (done + 1) / pixels;
    const uint64_t b0 = static_cast<uint64_t>(start) / kQzPeakFramesPerBlock;
    uint64_t b1 = static_cast<uint64_t>(end + kQzPeakFramesPerBlock - 1) / kQzPeakFramesPerBlock;
    // With fewer frames than pixels a span can be empty and lie on a block boundary; it still
    // shows the block that starts there.
    if (b1 <= b0) b1 = b0 + 1;
    // The first pixel past the finished blocks or the audio ends the loop, and the filled count
    // tells the caller how many records are valid.
    if (b0 >= known || start >= frames_) break;
    b1 = std::min(b1, known);
    int16_t* out = records + size_t(done) * channels_ * 2;
    for (uint32_t c = 0; c < channels_; ++c) {
      int16_t mn = kQzPeakEmptyMin, mx = kQzPeakEmptyMax;
      for (uint64_t b = b0; b < b1; ++b) {
        // Values lie block by block, then channel by channel: in stereo, block 3 of channel 1 has
        // its minimum at 14 and its maximum at 15.
        mn = std::min(mn, entries_[(b * channels_ + c) * 2]);
        mx = std::max(mx, entries_[(b * channels_ + c) * 2 + 1]);
      }
      out[c * 2] = mn;
      out[c * 2 + 1] = mx;
    }
  }
  LeaveCriticalSection(&lock_);
  if (filled) *filled = done;
  return S_OK;
}

}  // namespace

HRESULT QzAudioPeak_PeakFilePath(const wchar_t* baseName, wchar_t* buffer, int32_t capacity) {
  if (!baseName || !*baseName || !buffer || capacity <= 0) return E_INVALIDARG;
  const wchar_t* name = FileNamePart(baseName);
  // The dot is looked for in the name alone, so a folder's dot is left be: "C:\a.b\take" becomes
  // "C:\a.b\take.qzk".
  const wchar_t* dot = wcsrchr(name, L'.');
  const size_t stem = dot ? size_t(dot - baseName) : wcslen(baseName);
  // Four characters of extension and the terminator must fit behind the stem.
  if (stem + 5 > size_t(capacity)) return E_INVALIDARG;
  wmemcpy(buffer, baseName, stem);
  wcscpy_s(buffer + stem, capacity - stem, L".qzk");
  return S_OK;
}

HRESULT QzAudioPeak_WriteFile(const wchar_t* path, uint32_t channels, uint64_t frames, uint32_t dosLocal,
                              uint32_t dosUtc, const int16_t* entries, uint64_t entryCount) {
  if (!path || !*path || (!entries && entryCount)) return E_POINTER;
  const uint64_t entryValues = uint64_t(channels) * 2;
  // Either the whole blocks alone or also the partial last one may be written; two full blocks and
  // one frame allow 2 or 3 entries per channel. Zero channels are refused first, before the
  // remainder would divide by zero.
  const uint64_t whole = frames / kQzPeakFramesPerBlock;
  const uint64_t all = (frames + kQzPeakFramesPerBlock - 1) / kQzPeakFramesPerBlock;
  if (channels == 0 || channels > kQzPeakMaxChannels || entryCount % entryValues != 0 ||
      entryCount / entryValues < whole || entryCount / entryValues > all)
    return E_INVALIDARG;
  // Keeps the system from showing a dialog when the drive is not ready; the previous mode returns
  // right after the open.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  SetErrorMode(oldMode);
  if (file == INVALID_HANDLE_VALUE) return QZ_E_PEAKFILECREATE;
  QzPeakFileHeader header{};
  header.magic = kQzPeakMagic;
  header.version = kQzPeakVersion;
  header.headerBytes = kQzPeakHeaderBytes;
  header.dosTimeLocal = dosLocal;
  header.bitsPerValue = kQzPeakBitsPerValue;
  header.channels = channels;
  header.framesPerBlock = kQzPeakFramesPerBlock;
  header.frames = frames;
  header.dosTimeUtc = dosUtc;
  const bool ok = WriteAll(file, &header, sizeof(header)) && WriteAll(file, entries, entryCount * sizeof(int16_t));
  CloseHandle(file);
  if (!ok) {
    DeleteFileW(path);  // a half-written peak file would be taken for a damaged one
    return QZ_E_PEAKFILEWRITE;
  }
  return S_OK;
}

HRESULT QzAudioPeak_SourceStamp(const wchar_t* path, uint32_t* dosLocal, uint32_t* dosUtc) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return QzErrorHandler_TranslateWin(GetLastError());
  WORD date = 0, time = 0;
  FileTimeToDosDateTime(&data.ftLastWriteTime, &date, &time);
  // Date in the high word, time in the low. DOS times step by two seconds, so two changes within
  // one step give the same stamp.
  if (dosUtc) *dosUtc = (uint32_t(date) << 16) | time;
  FILETIME local{};
  // The local time follows the machine's time zone settings, which is why a reader compares the
  // UTC stamp and ignores this one.
  FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
  date = time = 0;
  FileTimeToDosDateTime(&local, &date, &time);
  if (dosLocal) *dosLocal = (uint32_t(date) << 16) | time;
  return S_OK;
}

HRESULT QzAudioPeak_ReadFile(const wchar_t* path, uint32_t channels, uint64_t frames, uint32_t dosUtc,
                             int16_t** entries, uint64_t* entryCount) {
  if (!path || !entries || !entryCount) return E_POINTER;
  *entries = nullptr;
  *entryCount = 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return QzErrorHandler_TranslateWin(GetLastError());
  LARGE_INTEGER size{};
  QzPeakFileHeader header{};
  HRESULT hr = S_OK;
  // The size is tested before the header is read, and the later tests trust no header field until
  // the fixed ones match.
  if (!GetFileSizeEx(file, &size) || size.QuadPart < LONGLONG(sizeof(header)) || !ReadAll(file, &header, sizeof(header)))
    hr = QZ_E_MALFORMED;
  else if (header.magic != kQzPeakMagic || header.version != kQzPeakVersion ||
           header.headerBytes != kQzPeakHeaderBytes || header.bitsPerValue != kQzPeakBitsPerValue ||
           header.framesPerBlock != kQzPeakFramesPerBlock || header.channels == 0 ||
           header.channels > kQzPeakMaxChannels)
    hr = QZ_E_MALFORMED;
  const uint64_t dataBytes = SUCCEEDED(hr) ? uint64_t(size.QuadPart) - sizeof(header) : 0;
  if (SUCCEEDED(hr)) {
    const uint64_t whole = header.frames / kQzPeakFramesPerBlock;
    const uint64_t all = (header.frames + kQzPeakFramesPerBlock - 1) / kQzPeakFramesPerBlock;
    // Each channel has a 16-bit minimum and maximum per block, 4 bytes, so stereo data must be a
    // multiple of 8.
    const uint64_t entryBytes = uint64_t(header.channels) * 4;
    if (header.frames > (kMaxPeakEntries / 2) * kQzPeakFramesPerBlock || dataBytes % entryBytes != 0 ||
        dataBytes / entryBytes < whole || dataBytes / entryBytes > all)
      hr = QZ_E_MALFORMED;
    else if (header.channels != channels || header.frames != frames || header.dosTimeUtc != dosUtc)
      hr = S_FALSE;
  }
  // S_FALSE marks a sound file made for other channels, another length or another source time; its
  // values are not read.
  if (hr == S_OK) {
    const uint64_t count = dataBytes / sizeof(int16_t);
    // On success the caller owns the array and must free it with delete[]; a failed read frees it
    // here and leaves the outputs empty.
    int16_t* data = new (std::nothrow) int16_t[count ? count : 1];
    if (!data) hr = E_OUTOFMEMORY;
    else if (!ReadAll(file, data, dataBytes)) {
      delete[] data;
      hr = QZ_E_MALFORMED;
    } else {
      *entries = data;
      *entryCount = count;
    }
  }
  CloseHandle(file);
  return hr;
}

// Widens the ranges already in lo and hi, so the caller must set them to the empty values before
// the first call on a block. An unknown type leaves them as they are.
void QzAudioPeak_MinMax(const void* samples, QzSampleType type, uint32_t frames, uint32_t channels, int16_t* lo,
                        int16_t* hi) {
  const auto* p = static_cast<const uint8_t*>(samples);
  switch (type) {
    case QZSAMPLE_PCM16:
      if (channels == 1 || channels == 2 || channels == 4 || channels == 8)
        return MinMax16Vector(reinterpret_cast<const int16_t*>(p), frames, channels, lo, hi);
      return MinMaxOf(p, frames, channels, 2, [](const uint8_t* s) {
        int16_t v;
        std::memcpy(&v, s, 2);
        return v;
      }, lo, hi);
    case QZSAMPLE_PCM8:
      // Unsigned 8-bit samples centre on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
      // 32512.
      return MinMaxOf(p, frames, channels, 1, [](const uint8_t* s) { return To16((int32_t(*s) - 128) * 256); }, lo, hi);
    case QZSAMPLE_PCM24:
      return MinMaxOf(p, frames, channels, 3, [](const uint8_t* s) {
        // Keeps the upper two of the three little-endian bytes, which drops the lowest 8 bits.
        return static_cast<int16_t>(static_cast<int16_t>(s[1] | (s[2] << 8)));
      }, lo, hi);
    case QZSAMPLE_PCM32:
    case QZSAMPLE_PCM24IN32:
      return MinMaxOf(p, frames, channels, 4, [](const uint8_t* s) {
        int32_t v;
        std::memcpy(&v, s, 4);
        // The shift keeps the sign and the upper 16 bits.
        return static_cast<int16_t>(v >> 16);
      }, lo, hi);
    case QZSAMPLE_FLOAT32:
      return MinMaxOf(p, frames, channels, 4, [](const uint8_t* s) {
        float v;
        std::memcpy(&v, s, 4);
        return FloatTo16(v);
      }, lo, hi);
    case QZSAMPLE_FLOAT64:
      return MinMaxOf(p, frames, channels, 8, [](const uint8_t* s) {
        double v;
        std::memcpy(&v, s, 8);
        return FloatTo16(v);
      }, lo, hi);
    default:
      return;
  }
}

namespace {

// Fixes the sample type at compile time, so each instance has the plain signature that a function
// pointer needs.
template <QzSampleType Type>
void MinMaxOfType(const void* samples, uint32_t frames, uint32_t channels, int16_t* minimum, int16_t* maximum) {
  QzAudioPeak_MinMax(samples, Type, frames, channels, minimum, maximum);
}

}  // namespace

QzAudioPeakMinMaxFunction QzAudioPeak_GetMinMaxFunction(int32_t kind, QzSampleType source) {
  // Results exist in 16 bits alone; another kind or an unknown source type gives null, which the
  // caller must check.
  if (kind != QZSAMPLE_PCM16) return nullptr;
  switch (source) {
    case QZSAMPLE_PCM8: return &MinMaxOfType<QZSAMPLE_PCM8>;
    case QZSAMPLE_PCM16: return &MinMaxOfType<QZSAMPLE_PCM16>;
    case QZSAMPLE_PCM24: return &MinMaxOfType<QZSAMPLE_PCM24>;
    case QZSAMPLE_PCM32: return &MinMaxOfType<QZSAMPLE_PCM32>;
    case QZSAMPLE_PCM24IN32: return &MinMaxOfType<QZSAMPLE_PCM24IN32>;
    case QZSAMPLE_FLOAT32: return &MinMaxOfType<QZSAMPLE_FLOAT32>;
    case QZSAMPLE_FLOAT64: return &MinMaxOfType<QZSAMPLE_FLOAT64>;
    default: return nullptr;
  }
}

void QzAudioPeak_InitMinMaxArray(int16_t* minimum, int16_t* maximum, uint32_t channels) {
  // Either array may be null, for a caller that needs just one of them.
  for (uint32_t c = 0; c < channels; ++c) {
    if (minimum) minimum[c] = kQzPeakEmptyMin;
    if (maximum) maximum[c] = kQzPeakEmptyMax;
  }
}

// Takes over the reader even when it fails, so the caller must not use or delete it afterwards. A
// failed Init is undone by releasing the object, whose destructor closes and deletes the reader;
// deleting it here as well would free it twice.
HRESULT QzAudioPeak_CreateInstance(CQzAudioPeakStreamReader* reader, const wchar_t* baseName, int32_t peakSetting,
                                   const wchar_t* peakFolder, IQzAudioPeak** peak) {
  if (peak) *peak = nullptr;
  if (!reader) return E_INVALIDARG;
  if (!peak || !baseName || !*baseName) {
    delete reader;
    return E_INVALIDARG;
  }
  auto* object = new (std::nothrow) QzAudioPeak(reader, peakSetting);
  if (!object) {
    delete reader;
    return E_OUTOFMEMORY;
  }
  const HRESULT hr = object->Init(baseName, peakFolder);
  if (FAILED(hr)) {
    object->Release();  // destroys the reader with it
    return hr;
  }
  *peak = object;
  return S_OK;
}
