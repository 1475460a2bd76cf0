#include "kernel/fileio/systemdecoders/mfaudiocursor.h"

#include <mferror.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// Compressed audio decodes each block from its predecessor too (overlapping
// transforms, bit reservoirs): a seek starts this far before the position so
// that the samples delivered equal those of a decode from the start. Opus's
// decoder starts from a state that differs from one run to the next and
// settles only after about 0.4 s (a quarter of a second left it up to five
// 16-bit steps off the decode from the start).
constexpr int64_t kPrerollUnits = kQzUnitsPerSecond / 2;
constexpr int kMaxSeekAttempts = 8;
// Blocks after a seek decoded until one matches a block of the index.
constexpr int kMaxBlocksToAlign = 64;
// Samples ahead of the decoded block that are decoded rather than sought to.
constexpr int64_t kForwardSeconds = 2;

std::atomic<int64_t> g_decodedFrames{0};

}  // namespace

int64_t QzMfAudioCursor_DecodedFrames() { return g_decodedFrames.load(); }

QzMfAudioCursor::QzMfAudioCursor(const wchar_t* path, DWORD readerStream, const QzDecodedStreamInfo& info,
                                 int64_t lead, std::shared_ptr<QzMfAudioIndex> index)
    : path_(path),
      readerStream_(readerStream),
      info_(info),
      lead_(lead),
      index_(index ? std::move(index) : std::make_shared<QzMfAudioIndex>()) {}

HRESULT QzMfAudioCursor::SetOutputType(bool asFloat) {
  ComPtr<IMFMediaType> type;
  const UINT32 bits = asFloat ? kQzFloatSampleBits : kQzPcm16SampleBits;
  const UINT32 block = info_.channels * bits / 8;
  HRESULT hr = MFCreateMediaType(&type);
  if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_SUBTYPE, asFloat ? MFAudioFormat_Float : MFAudioFormat_PCM);
  if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, info_.channels);
  if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, info_.sampleRate);
  if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, bits);
  if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, block);
  if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, block * info_.sampleRate);
  if (SUCCEEDED(hr)) hr = QzMf_SetOutputType(reader_.Get(), readerStream_, type.Get());
  return hr;
}

HRESULT QzMfAudioCursor::EnsureReader() {
  if (reader_) return S_OK;
  if (info_.channels == 0 || info_.sampleRate == 0) return MF_E_INVALIDMEDIATYPE;
  HRESULT hr = QzMf_OpenSourceReader(path_.c_str(), readerStream_, &reader_);
  if (SUCCEEDED(hr)) {
    floatOutput_ = true;
    hr = SetOutputType(true);
    if (FAILED(hr) && hr != E_OUTOFMEMORY) {
      floatOutput_ = false;
      hr = SetOutputType(false);
    }
  }
  positioned_ = false;
  if (SUCCEEDED(hr)) hr = FindOrigin();
  if (FAILED(hr)) reader_.Reset();
  return hr;
}

HRESULT QzMfAudioCursor::FindOrigin() {
  exact_ = false;
  QzMfSample first;
  HRESULT hr = QzMf_NextSample(reader_.Get(), &first);
  if (FAILED(hr)) return hr;
  if (!first.sample) {
    atEnd_ = true;  // no samples at all: every read gives silence
    positioned_ = true;
    return S_OK;
  }
  // The stream's first cursor finds the origin; the others take it, and
  // their first block is the index's first.
  if (!index_->originKnown) {
    index_->origin = QzMf_ScaleRound(first.time, info_.sampleRate, kQzUnitsPerSecond);
    index_->originKnown = true;
    index_->entries.clear();
  }
  origin_ = index_->origin;
  return NextBlock(&first);
}

HRESULT QzMfAudioCursor::NextBlock(const QzMfSample* pulled) {
  const HRESULT hr = TakeBlock(pulled);
  if (FAILED(hr)) {
    // The block may have been pulled and lost: the one after it is no
    // longer the next in sequence, so the next read seeks to a known block
    // rather than handing out samples at the wrong place.
    positioned_ = false;
    exact_ = false;
    blockFrames_ = 0;
  }
  return hr;
}

HRESULT QzMfAudioCursor::TakeBlock(const QzMfSample* pulled) {
  QzMfSample next;
  HRESULT hr = pulled ? S_OK : QzMf_NextSample(reader_.Get(), &next);
  if (pulled) next = *pulled;
  if (FAILED(hr)) return hr;
  if (!next.sample) {
    atEnd_ = true;
    return S_OK;
  }
  ComPtr<IMFMediaBuffer> buffer;
  hr = next.sample->ConvertToContiguousBuffer(&buffer);
  BYTE* data = nullptr;
  DWORD length = 0;
  if (SUCCEEDED(hr)) hr = buffer->Lock(&data, nullptr, &length);
  if (FAILED(hr)) return hr;
  const size_t sampleBytes = floatOutput_ ? sizeof(float) : sizeof(int16_t);
  const size_t frameBytes = sampleBytes * info_.channels;
  const int64_t frames = static_cast<int64_t>(length / frameBytes);
  try {
    block_.resize(static_cast<size_t>(frames) * info_.channels);
  } catch (const std::bad_alloc&) {
    buffer->Unlock();
    return E_OUTOFMEMORY;
  }
  if (floatOutput_) {
    std::memcpy(block_.data(), data, block_.size() * sizeof(float));
  } else {
    const int16_t* pcm = reinterpret_cast<const int16_t*>(data);
    for (size_t i = 0; i < block_.size(); ++i) block_[i] = static_cast<float>(pcm[i]) / kQzPcm16Scale;
  }
  buffer->Unlock();
  const int64_t stamped = QzMf_ScaleRound(next.time, info_.sampleRate, kQzUnitsPerSecond) - origin_;
  if (positioned_ && exact_) {
    blockStart_ = BlockEnd();  // the decode goes on in sequence
  } else if (const IndexEntry* known = FindInIndex(next.time); known && known->frames == frames) {
    // A whole block decoded before (the first after a seek may be cut short).
    blockStart_ = known->start;
    exact_ = true;
  } else {
    blockStart_ = stamped;
    exact_ = index_->entries.empty();  // the first block of all
  }
  blockFrames_ = frames;
  positioned_ = true;
  g_decodedFrames += frames;
  if (exact_ && frames > 0 && blockStart_ == IndexedEnd()) {
    try {
      index_->entries.push_back({next.time, blockStart_, frames});
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  return S_OK;
}

const QzMfAudioCursor::IndexEntry* QzMfAudioCursor::FindInIndex(int64_t time) const {
  const std::vector<IndexEntry>& entries = index_->entries;
  if (entries.empty()) return nullptr;
  auto after = std::lower_bound(entries.begin(), entries.end(), time,
                                [](const IndexEntry& e, int64_t t) { return e.time < t; });
  const IndexEntry* best = nullptr;
  int64_t bestDistance = INT64_MAX;
  for (auto it : {after, after == entries.begin() ? entries.end() : after - 1}) {
    if (it == entries.end()) continue;
    const int64_t distance = std::llabs(it->time - time);
    if (distance < bestDistance) bestDistance = distance, best = &*it;
  }
  // Within half a block: the same block, stamped a little differently after a seek.
  const int64_t halfBlock = QzMf_ScaleRound(best->frames, kQzUnitsPerSecond, info_.sampleRate) / 2;
  return bestDistance <= halfBlock ? best : nullptr;
}

HRESULT QzMfAudioCursor::SeekToTime(int64_t time) {
  positioned_ = false;
  exact_ = false;
  atEnd_ = false;
  blockFrames_ = 0;
  HRESULT hr = QzMf_Seek(reader_.Get(), time);
  if (SUCCEEDED(hr)) hr = NextBlock();
  for (int block = 0; SUCCEEDED(hr) && !exact_ && !atEnd_ && block < kMaxBlocksToAlign; ++block) hr = NextBlock();
  return hr;
}

HRESULT QzMfAudioCursor::SeekBefore(int64_t position) {
  if (position >= IndexedEnd()) {
    // Beyond what was decoded in sequence: go on from the end of the index.
    if (positioned_ && exact_ && BlockEnd() <= position) return S_OK;
    if (index_->entries.empty()) return SeekToTime(0);
    HRESULT hr = SeekToTime(index_->entries.back().time);
    if (SUCCEEDED(hr) && !exact_) hr = SeekToTime(0);  // the source did not land on the block: start over
    if (SUCCEEDED(hr) && !exact_) hr = QZ_E_DECODERSTALLED;
    return hr;
  }
  const int64_t target = QzMf_ScaleRound(position + origin_, kQzUnitsPerSecond, info_.sampleRate);
  int64_t backoff = kPrerollUnits;
  for (int attempt = 0; attempt < kMaxSeekAttempts; ++attempt) {
    const int64_t aim = std::max<int64_t>(0, target - backoff);
    const HRESULT hr = SeekToTime(aim);
    if (FAILED(hr)) return hr;
    if (exact_ && blockStart_ <= position) return S_OK;
    if (aim == 0) break;
    backoff *= 2;
  }
  // No seek lands on a known block: decode from the start.
  const HRESULT hr = SeekToTime(0);
  return FAILED(hr) ? hr : exact_ ? S_OK : QZ_E_DECODERSTALLED;
}

HRESULT QzMfAudioCursor::Read(int64_t position, QzSampleLayout layout, void* buffer, int64_t frames,
                              int64_t* framesRead) {
  if (framesRead) *framesRead = 0;
  if (position < 0 || frames < 0 || (!buffer && frames > 0)) return E_INVALIDARG;
  if (position >= info_.length || frames == 0) return S_FALSE;
  HRESULT hr = EnsureReader();
  if (FAILED(hr)) return hr;
  frames = std::min(frames, info_.length - position);
  position += lead_;  // from here on, positions of the decoder's samples
  const int channels = info_.channels;
  const int64_t forwardLimit = kForwardSeconds * info_.sampleRate;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const size_t outFrameBytes = static_cast<size_t>(QzSampleBytes(layout)) * channels;
  int64_t done = 0;
  bool sought = false;
  int emptyBlocks = 0;
  while (done < frames) {
    const int64_t at = position + done;
    int64_t take = 0;
    const float* from = nullptr;
    if (positioned_ && at >= blockStart_ && at < BlockEnd()) {
      take = std::min(frames - done, BlockEnd() - at);
      from = block_.data() + (at - blockStart_) * channels;
    } else if (positioned_ && at < blockStart_ && sought) {
      take = std::min(frames - done, blockStart_ - at);  // before the decoder's first sample: silence
    } else if (positioned_ && atEnd_ && at >= BlockEnd()) {
      take = frames - done;  // the decoder ended before the stream's length: silence
    } else if (positioned_ && at >= BlockEnd() && (sought || at - BlockEnd() <= forwardLimit)) {
      hr = NextBlock();
      if (FAILED(hr)) return hr;
      if (blockFrames_ == 0 && !atEnd_ && ++emptyBlocks > kQzMaxEmptyReads) return QZ_E_DECODERSTALLED;
      continue;
    } else {
      if (sought) return QZ_E_DECODERSTALLED;  // a second seek for the same read: the source moves back
      hr = SeekBefore(at);
      if (FAILED(hr)) return hr;
      sought = true;
      continue;
    }
    uint8_t* dst = out + static_cast<size_t>(done) * outFrameBytes;
    QzAudio_CopyOut(dst, from, static_cast<size_t>(take) * channels, layout);
    done += take;
  }
  if (framesRead) *framesRead = done;
  return S_OK;
}
