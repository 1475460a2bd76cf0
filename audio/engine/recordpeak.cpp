/*
 * Turns recorded PCM into per-block minimum/maximum pairs, sample by sample, and hands them out as
 * pixel records or as a peak file it lays out itself. AddSamples converts through Sample, and each
 * full block goes into the ring at block_ modulo the capacity, after Grow has tried to make room.
 * GetPeaks merges finished blocks for each pixel, and WritePeakFile puts a header before the same
 * ring data. Init has to succeed before samples are kept or peaks answered. Growing, drawing and
 * the ring's write to disk exclude one another through lock_.
 */
#include "audio/engine/recordpeak.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <string>

namespace {
// Reversed extremes, so that the first sample of a block replaces both: a block holding only -5
// ends as -5/-5. A pair still reversed means nothing was merged into it.
constexpr int16_t kEmptyMinimum = 32767;
constexpr int16_t kEmptyMaximum = -32768;
}  // namespace

RecordPeak::RecordPeak() { InitializeCriticalSection(&lock_); }
RecordPeak::~RecordPeak() { DeleteCriticalSection(&lock_); }

HRESULT RecordPeak::Init(const WAVEFORMATEX* fileFormat, uint32_t ringStep) {
  if (!fileFormat) return E_POINTER;
  if (fileFormat->wFormatTag != WAVE_FORMAT_PCM || (fileFormat->wBitsPerSample != 16 && fileFormat->wBitsPerSample != 24) ||
      fileFormat->nChannels < 1 || fileFormat->nChannels > 2 || ringStep < 4u * fileFormat->nChannels)
    return E_INVALIDARG;
  format_ = *fileFormat;
  format_.cbSize = 0;
  ringStep_ = ringStep;
  try {
    // At least one entry fits, because ringStep covers two 16-bit values per channel; the modulo
    // by capacity in AddSamples relies on that.
    ring_.assign(ringStep_ / sizeof(int16_t), 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  minimum_[0] = minimum_[1] = kEmptyMinimum;
  maximum_[0] = maximum_[1] = kEmptyMaximum;
  ready_ = true;
  return S_OK;
}

int32_t RecordPeak::Sample(const uint8_t* frame, uint32_t channel) const {
  if (format_.wBitsPerSample == 16) {
    int16_t v;
    // Copied rather than read through a cast pointer, as the byte buffer need not be aligned for
    // 16-bit access.
    std::memcpy(&v, frame + channel * 2, 2);
    return v;
  }
  const uint8_t* p = frame + channel * 3;
  // The three bytes go into the top of the word so that the sign lands in bit 31, and the shift
  // back extends it. Bytes 34 12 FF become -60876 here and -238 after the second shift, which
  // drops the lowest byte.
  const int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
  return v >> 8;  // the peak values are 16-bit
}

bool RecordPeak::Grow(int64_t entriesNeeded) {
  const size_t values = size_t(entriesNeeded) * 2 * format_.nChannels;
  if (values <= ring_.size()) return true;
  if (cannotGrow_) return false;
  EnterCriticalSection(&lock_);
  bool grown = true;
  try {
    // Grows by whole steps: in mono, a step of 65536 bytes holds 16384 blocks, so block 16384
    // doubles the first allocation. If memory runs out, the ring keeps its size and contents and
    // wraps from then on.
    size_t size = ring_.size();
    while (size < values) size += ringStep_ / sizeof(int16_t);
    ring_.resize(size, 0);
  } catch (const std::bad_alloc&) {
    cannotGrow_ = true;
    grown = false;
  }
  LeaveCriticalSection(&lock_);
  return grown;
}

HRESULT RecordPeak::AddSamples(const void* samples, uint32_t frames, int64_t position) {
  if (!ready_) return S_OK;
  if (!samples && frames) return E_POINTER;
  (void)position;  // blocks follow one another: the recorder feeds gap-free data
  const auto* bytes = static_cast<const uint8_t*>(samples);
  const uint32_t channels = format_.nChannels;
  for (uint32_t f = 0; f < frames; ++f) {
    // The stride is nBlockAlign, taken from the caller's format in Init, while Sample finds the
    // channel within the frame by its sample width.
    const uint8_t* frame = bytes + size_t(f) * format_.nBlockAlign;
    for (uint32_t c = 0; c < channels; ++c) {
      const int32_t v = Sample(frame, c);
      if (v < minimum_[c]) minimum_[c] = v;
      if (v > maximum_[c]) maximum_[c] = v;
    }
    if (++inBlock_ == kRecordPeakFrames) {
      const size_t entries = ring_.size() / (2 * channels);
      if (int64_t(entries) <= block_) Grow(block_ + 1);
      // Taken afresh because Grow may have failed; the modulo then puts the new block over the
      // oldest one.
      const size_t capacity = ring_.size() / (2 * channels);
      const size_t at = size_t(block_ % int64_t(capacity)) * 2 * channels;
      for (uint32_t c = 0; c < channels; ++c) {
        ring_[at + 2 * c] = static_cast<int16_t>(minimum_[c]);
        ring_[at + 2 * c + 1] = static_cast<int16_t>(maximum_[c]);
        minimum_[c] = kEmptyMinimum;
        maximum_[c] = kEmptyMaximum;
      }
      inBlock_ = 0;
      ++block_;
    }
  }
  // Counts frames of the unfinished block too, so it can run up to 511 frames ahead of the
  // finished blocks.
  framesReceived_ += frames;
  return S_OK;
}

int32_t RecordPeak::GetPeaks(int64_t first, int64_t count, int16_t* out, int32_t pixels) {
  if (!ready_ || !out || pixels <= 0 || count <= 0 || first < 0) return 0;
  const uint32_t channels = format_.nChannels;
  EnterCriticalSection(&lock_);
  const int64_t entries = int64_t(ring_.size() / (2 * channels));
  const int64_t blocksDone = block_;
  if (first + count > framesReceived_) count = framesReceived_ - first;
  int32_t filled = 0;
  // Worked out after count was cut to the received frames, so the recorded part is spread over all
  // the pixels: 5120 received frames over 10 pixels give 512 each, even if 10240 were asked for.
  const double step = double(count) / pixels;
  for (int32_t i = 0; i < pixels && count > 0; ++i) {
    const int64_t start = first + int64_t(step * i);
    const int64_t next = first + int64_t(step * (i + 1));
    int64_t b0 = start / kRecordPeakFrames, b1 = next / kRecordPeakFrames;
    // A pixel narrower than a block still reads one whole block.
    if (b1 <= b0) b1 = b0 + 1;
    if (b0 >= blocksDone) break;
    int16_t* record = out + size_t(i) * 2 * channels;
    for (uint32_t c = 0; c < channels; ++c) {
      record[2 * c] = kEmptyMinimum;
      record[2 * c + 1] = kEmptyMaximum;
    }
    for (int64_t b = b0; b < b1 && b < blocksDone; ++b) {
      // Skipped one by one, so a pixel can still show the blocks that survive. If all of its
      // blocks are gone it keeps the empty record, yet counts as filled.
      if (blocksDone - b > entries) continue;  // overwritten in the ring
      const size_t at = size_t(b % entries) * 2 * channels;
      for (uint32_t c = 0; c < channels; ++c) {
        if (ring_[at + 2 * c] < record[2 * c]) record[2 * c] = ring_[at + 2 * c];
        if (ring_[at + 2 * c + 1] > record[2 * c + 1]) record[2 * c + 1] = ring_[at + 2 * c + 1];
      }
    }
    ++filled;
  }
  LeaveCriticalSection(&lock_);
  return filled;
}

void RecordPeak_PeakFilePath(const wchar_t* recordedPath, wchar_t* out, size_t capacity) {
  if (!out || !capacity) return;
  out[0] = 0;
  if (!recordedPath) return;
  std::wstring path = recordedPath;
  const size_t slash = path.find_last_of(L"\\/");
  const size_t dot = path.find_last_of(L'.');
  // A dot counts only after the last separator: in "a.b\take" it belongs to the folder, and the
  // result is "a.b\take.qzk".
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) path.resize(dot);
  path += L".qzk";
  // The extra one is for the terminator. A path that does not fit leaves out empty, which
  // WritePeakFile takes as failure.
  if (path.size() + 1 > capacity) return;
  wcscpy(out, path.c_str());
}

HRESULT RecordPeak::WritePeakFile(const wchar_t* recordedPath, int64_t frames) {
  if (!ready_ || !recordedPath) return E_UNEXPECTED;
  const uint32_t channels = format_.nChannels;
  const int64_t blocks = frames / kRecordPeakFrames;
  const int64_t entries = int64_t(ring_.size() / (2 * channels));
  // Either the ring is too small for that many blocks or they were never finished; no file is
  // created then.
  if (blocks > entries || blocks > block_) return S_FALSE;
  wchar_t peakPath[MAX_PATH];
  RecordPeak_PeakFilePath(recordedPath, peakPath, MAX_PATH);
  if (!peakPath[0]) return static_cast<HRESULT>(0x8004E007);

  // Zeroed first, so fields not set below read as 0, including both times when the recorded file
  // cannot be opened or queried.
  uint8_t header[kPeakFileHeaderBytes] = {};
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(header + at, &v, 4); };
  std::memcpy(header, "QZPK", 4);
  put32(4, 1);
  put32(8, kPeakFileHeaderBytes);
  // The recorded file's time, local and UTC, in MS-DOS form.
  HANDLE recorded = CreateFileW(recordedPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  if (recorded != INVALID_HANDLE_VALUE) {
    FILETIME utc, local;
    if (GetFileTime(recorded, nullptr, nullptr, &utc)) {
      WORD date = 0, time = 0;
      FileTimeToLocalFileTime(&utc, &local);
      // The date takes the upper 16 bits and the time the lower; local time goes to offset 12 and
      // UTC to 36.
      if (FileTimeToDosDateTime(&local, &date, &time)) put32(12, uint32_t(date) << 16 | time);
      if (FileTimeToDosDateTime(&utc, &date, &time)) put32(36, uint32_t(date) << 16 | time);
    }
    CloseHandle(recorded);
  }
  put32(16, 16);
  put32(20, channels);
  put32(24, kRecordPeakFrames);
  put32(28, static_cast<uint32_t>(frames));  // the upper 32 bits stay 0
  HANDLE file = CreateFileW(peakPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<HRESULT>(0x8004E007);
  DWORD written = 0;
  bool ok = WriteFile(file, header, kPeakFileHeaderBytes, &written, nullptr) && written == kPeakFileHeaderBytes;
  // Two 16-bit values per channel and block: 1300 stereo frames are 2 blocks, or 16 bytes. Under
  // one block this is 0, and the file consists of the header alone.
  const DWORD bytes = static_cast<DWORD>(blocks * channels * 4);
  // Keeps Grow from moving the ring's storage while it is written out.
  EnterCriticalSection(&lock_);
  if (ok && bytes) ok = WriteFile(file, ring_.data(), bytes, &written, nullptr) && written == bytes;
  LeaveCriticalSection(&lock_);
  CloseHandle(file);
  return ok ? S_OK : static_cast<HRESULT>(0x8004E009);
}
