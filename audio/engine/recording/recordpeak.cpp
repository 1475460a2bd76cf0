/*
 * Reduces incoming PCM to 16-bit minimum/maximum pairs per block and serves them as pixels or as a
 * peak file. AddSamples folds frames into the accumulators, and StoreBlock moves those into the
 * ring entry for block_, growing the ring or wrapping round it. Both GetPeaks forms and
 * GetPeaksScaled end in FillPeaks, which merges finished blocks per pixel. Init must succeed
 * first; until then samples are dropped and queries fill nothing. Once samples flow, ring_, block_
 * and framesReceived_ change under lock_, because drawing reads them together.
 */
#include "audio/engine/recording/recordpeak.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>

#include "kernel/audio/qzaudiosamples.h"
#include <string>

RecordPeak::RecordPeak() { InitializeCriticalSection(&lock_); }
RecordPeak::~RecordPeak() { DeleteCriticalSection(&lock_); }

HRESULT RecordPeak::Init(const WAVEFORMATEX* fileFormat, uint32_t ringStep, size_t ringLimit) {
  if (!fileFormat) return E_POINTER;
  if (fileFormat->wFormatTag != WAVE_FORMAT_PCM || (fileFormat->wBitsPerSample != 16 && fileFormat->wBitsPerSample != 24) ||
      fileFormat->nChannels < 1 || fileFormat->nChannels > 2 || ringStep < 4u * fileFormat->nChannels)
    return E_INVALIDARG;
  format_ = *fileFormat;
  format_.cbSize = 0;
  ringStep_ = ringStep;
  ringLimit_ = ringLimit;
  try {
    // The check on ringStep leaves room for at least one entry, so the modulo by capacity in
    // StoreBlock never divides by zero. 65536 bytes in stereo are 32768 values, or 8192 blocks.
    ring_.assign(ringStep_ / sizeof(int16_t), 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  minMax_ = QzAudioPeak_GetMinMaxFunction(QZSAMPLE_PCM16, QzAudio_GetSampleType(&format_));
  if (!minMax_) return E_INVALIDARG;
  QzAudioPeak_InitMinMaxArray(minimum_, maximum_, format_.nChannels);
  ready_ = true;
  return S_OK;
}

// Makes room for entriesNeeded blocks by whole ring steps. Once growth has failed it is never
// tried again: block n sits at n % capacity, so a capacity that changed after wrapping would
// misplace the stored blocks.
bool RecordPeak::Grow(int64_t entriesNeeded) {
  const size_t values = size_t(entriesNeeded) * 2 * format_.nChannels;
  if (values <= ring_.size()) return true;
  if (cannotGrow_) return false;
  size_t size = ring_.size();
  while (size < values) size += ringStep_ / sizeof(int16_t);
  // With a step of 65536 and a limit of 100000 bytes, the second step would need 131072, so the
  // ring stays at 65536.
  if (ringLimit_ && size * sizeof(int16_t) > ringLimit_) {
    cannotGrow_ = true;
    return false;
  }
  // resize may move the storage FillPeaks is reading. If it throws, the old contents stay intact
  // and the ring goes on at its old size.
  EnterCriticalSection(&lock_);
  bool grown = true;
  try {
    ring_.resize(size, 0);
  } catch (const std::bad_alloc&) {
    cannotGrow_ = true;
    grown = false;
  }
  LeaveCriticalSection(&lock_);
  return grown;
}

// The block in hand, complete or not, into its ring entry; the accumulators start afresh.
void RecordPeak::StoreBlock() {
  const uint32_t channels = format_.nChannels;
  const size_t entries = ring_.size() / (2 * channels);
  if (int64_t(entries) <= block_) Grow(block_ + 1);
  {
    // The drawing reads the entry and the block count under the lock.
    EnterCriticalSection(&lock_);
    // Read again because Grow may have refused. With 8192 entries and no growth, block 8192 lands
    // on entry 0 and replaces the oldest block.
    const size_t capacity = ring_.size() / (2 * channels);
    const size_t at = size_t(block_ % int64_t(capacity)) * 2 * channels;
    for (uint32_t c = 0; c < channels; ++c) {
      ring_[at + 2 * c] = minimum_[c];
      ring_[at + 2 * c + 1] = maximum_[c];
    }
    LeaveCriticalSection(&lock_);
  }
  QzAudioPeak_InitMinMaxArray(minimum_, maximum_, channels);
}

HRESULT RecordPeak::AddSamples(const void* samples, uint32_t frames, int64_t position) {
  if (!ready_) return S_OK;
  if (!samples && frames) return E_POINTER;
  const auto* bytes = static_cast<const uint8_t*>(samples);
  const uint32_t channels = format_.nChannels;
  // The samples go to the blocks of their position: after a gap the block in
  // hand is kept as far as it came and the blocks between stay empty.
  const int64_t place = block_ * kRecordPeakFrames + inBlock_;
  // A negative position means the samples simply follow on. Otherwise, with block 3 holding 100
  // frames, place is 1636; a position of 2600 stores block 3 as it is and continues in block 5 at
  // frame 40.
  if (position >= 0 && position != place) {
    const int64_t block = position / kRecordPeakFrames;
    if (inBlock_ > 0 && block != block_) StoreBlock();
    // A small gap inside the same block keeps what was gathered, while a step back within it
    // starts the block's peaks over.
    if (block != block_ || position < place) QzAudioPeak_InitMinMaxArray(minimum_, maximum_, channels);
    EnterCriticalSection(&lock_);
    block_ = block;
    LeaveCriticalSection(&lock_);
    inBlock_ = uint32_t(position % kRecordPeakFrames);
  }
  for (uint32_t f = 0; f < frames;) {
    // Stops at the block's end: with 500 frames in hand, 30 new ones are taken as 12 and then 18.
    const uint32_t n = std::min(frames - f, kRecordPeakFrames - inBlock_);
    minMax_(bytes + size_t(f) * format_.nBlockAlign, n, channels, minimum_, maximum_);
    f += n;
    inBlock_ += n;
    if (inBlock_ < kRecordPeakFrames) break;
    StoreBlock();
    // The count rises only after the entry is written, so a reader never takes an unwritten entry
    // for a finished block.
    EnterCriticalSection(&lock_);
    ++block_;
    LeaveCriticalSection(&lock_);
    inBlock_ = 0;
  }
  EnterCriticalSection(&lock_);
  // An overlap rewrites earlier frames, so the maximum keeps the received length from shrinking.
  framesReceived_ = position >= 0 ? std::max(framesReceived_, position + int64_t(frames)) : framesReceived_ + frames;
  LeaveCriticalSection(&lock_);
  return S_OK;
}

int64_t RecordPeak::FramesReceived() {
  EnterCriticalSection(&lock_);
  const int64_t frames = framesReceived_;
  LeaveCriticalSection(&lock_);
  return frames;
}

void RecordPeak::SetLoop(int64_t preroll, int64_t loopFrames) {
  EnterCriticalSection(&lock_);
  loopPreroll_ = preroll > 0 ? preroll : 0;
  loopFrames_ = loopFrames > 0 ? loopFrames : 0;
  LeaveCriticalSection(&lock_);
}

int32_t RecordPeak::GetPeaks(int64_t first, int64_t count, int16_t* out, int32_t pixels) {
  if (!ready_ || !out || pixels <= 0 || count <= 0 || first < 0) return 0;
  // The step comes from the requested count, before FillPeaks cuts it to what was received, so the
  // scale holds while the take grows. For 10240 frames over 10 pixels with 5120 received, 5 pixels
  // are filled.
  return FillPeaks(first, count, double(count) / pixels, out, pixels);
}

HRESULT RecordPeak::GetPeaks(int64_t first, int64_t count, int16_t* records, int32_t pixels, int32_t* filled) {
  if (filled) *filled = 0;
  if (!ready_) return S_FALSE;
  const int32_t n = GetPeaks(first, count, records, pixels);
  if (filled) *filled = n;
  return S_OK;
}

HRESULT RecordPeak::GetPeaksScaled(int64_t first, int64_t count, int16_t* records, int32_t pixels, DWORD, DWORD,
                                   double unitsPerPixel, int32_t* filled) {
  if (filled) *filled = 0;
  if (!ready_) return S_FALSE;
  // There are 1e7 units of 100 ns in a second: 100000 units per pixel at 48000 Hz give 480 frames.
  // The negated test below also turns away NaN.
  const double step = unitsPerPixel * format_.nSamplesPerSec / 1e7;
  if (!records || pixels <= 0 || count <= 0 || first < 0 || !(step > 0)) return S_OK;
  const int32_t n = FillPeaks(first, count, step, records, pixels);
  if (filled) *filled = n;
  return S_OK;
}

int32_t RecordPeak::FillPeaks(int64_t first, int64_t count, double step, int16_t* out, int32_t pixels) {
  const uint32_t channels = format_.nChannels;
  if (!drawn_) {
    for (int32_t i = 0; i < pixels; ++i)
      for (uint32_t c = 0; c < channels; ++c) {
        out[size_t(i) * 2 * channels + 2 * c] = kQzPeakEmptyMin;
        out[size_t(i) * 2 * channels + 2 * c + 1] = kQzPeakEmptyMax;
      }
    return pixels;
  }
  EnterCriticalSection(&lock_);
  const int64_t entries = int64_t(ring_.size() / (2 * channels));
  const int64_t blocksDone = block_;
  const int64_t received = framesReceived_;
  // A query starting beyond the received frames leaves count at zero or less, and the pixel loop
  // does not run.
  if (first + count > received) count = received - first;
  // Over a loop only the pass being recorded is drawn: a block of the
  // query (the event's place in its first pass) reads the same block of the
  // current pass, and what the pass has not reached yet is flat.
  const bool loop = loopFrames_ > 0 && received > loopPreroll_;
  int64_t shift = 0, reached = INT64_MAX;
  if (loop) {
    // With a preroll of 1024, a loop of 5120 and 7168 frames received, inPass is 1024, shift is 10
    // blocks and reached is 4. Query block 2, where the loop starts, therefore reads block 12,
    // where the second pass starts.
    const int64_t inPass = (received - loopPreroll_) % loopFrames_;
    shift = (received - inPass - loopPreroll_) / kRecordPeakFrames;
    reached = (loopPreroll_ + inPass) / kRecordPeakFrames;
  }
  int32_t filled = 0;
  for (int32_t i = 0; i < pixels && count > 0; ++i) {
    const int64_t start = first + int64_t(step * i);
    const int64_t next = first + int64_t(step * (i + 1));
    if (start >= first + count) break;
    int64_t b0 = start / kRecordPeakFrames, b1 = next / kRecordPeakFrames;
    // Zoomed in below one block per pixel, neighbouring pixels share a block: at 100 frames per
    // pixel, pixels 0 to 5 all read block 0.
    if (b1 <= b0) b1 = b0 + 1;
    // Without a loop the answer ends at the first unfinished block. In a loop such pixels are
    // written flat and counted, as later pixels still belong to the picture.
    if (!loop && b0 >= blocksDone) break;
    int16_t* record = out + size_t(i) * 2 * channels;
    ++filled;
    if (loop && (b0 > reached || b0 + shift >= blocksDone)) {
      for (uint32_t c = 0; c < 2 * channels; ++c) record[c] = 0;
      continue;
    }
    for (uint32_t c = 0; c < channels; ++c) {
      record[2 * c] = kQzPeakEmptyMin;
      record[2 * c + 1] = kQzPeakEmptyMax;
    }
    // With 8192 entries and 8200 finished blocks, block 7 is gone and block 8 is the oldest still
    // held. Testing the pixel's first block is enough, since the later ones are newer.
    if (blocksDone - (b0 + shift) > entries) {  // overwritten in the ring
      const int16_t height = (i & 1) ? kRecordPeakLostHeight : 0;
      for (uint32_t c = 0; c < channels; ++c) {
        record[2 * c] = int16_t(-height);
        record[2 * c + 1] = height;
      }
      continue;
    }
    for (int64_t b = b0; b < b1 && b + shift < blocksDone && b <= reached; ++b) {
      const size_t at = size_t((b + shift) % entries) * 2 * channels;
      for (uint32_t c = 0; c < channels; ++c) {
        if (ring_[at + 2 * c] < record[2 * c]) record[2 * c] = ring_[at + 2 * c];
        if (ring_[at + 2 * c + 1] > record[2 * c + 1]) record[2 * c + 1] = ring_[at + 2 * c + 1];
      }
    }
  }
  LeaveCriticalSection(&lock_);
  return filled;
}

void RecordPeak_PeakFilePath(const wchar_t* recordedPath, wchar_t* out, size_t capacity) {
  if (!out || !capacity) return;
  out[0] = 0;
  // An empty string is the failure signal WritePeakFile tests for.
  if (!recordedPath || FAILED(QzAudioPeak_PeakFilePath(recordedPath, out, static_cast<int32_t>(capacity)))) out[0] = 0;
}

HRESULT RecordPeak::WritePeakFile(const wchar_t* recordedPath, int64_t frames) {
  if (!ready_ || !recordedPath || frames < 0) return E_UNEXPECTED;
  const uint32_t channels = format_.nChannels;
  // Whole blocks only: 1300 frames give 2 blocks, though the full frame count is still handed to
  // the writer.
  const int64_t blocks = frames / kRecordPeakFrames;
  const int64_t entries = int64_t(ring_.size() / (2 * channels));
  if (blocks > entries || blocks > block_) return S_FALSE;  // peaks were lost: the media builds its own
  wchar_t peakPath[MAX_PATH];
  RecordPeak_PeakFilePath(recordedPath, peakPath, MAX_PATH);
  if (!peakPath[0]) return QZ_E_PEAKFILECREATE;
  // The recorded file's last write, which makes the peak file valid for it.
  uint32_t dosLocal = 0, dosUtc = 0;
  QzAudioPeak_SourceStamp(recordedPath, &dosLocal, &dosUtc);
  // Held across the write so that the ring's storage cannot move under it.
  EnterCriticalSection(&lock_);
  const HRESULT hr = QzAudioPeak_WriteFile(peakPath, channels, static_cast<uint64_t>(frames), dosLocal, dosUtc,
                                           ring_.data(), static_cast<uint64_t>(blocks) * channels * 2);
  LeaveCriticalSection(&lock_);
  return hr;
}
