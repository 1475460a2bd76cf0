/*
 * Decodes an AAC track span by span and serves reads from the samples of the span it holds. A read
 * finds the span of each position, makes a new decoder when the span changes, and feeds one coding
 * frame at a time until the position is covered or the decoder has been drained. The calls to the
 * decoder run through a guard, on shared objects that own what they use, and the cursor takes over
 * the results only after success. A failed decoder is dropped, so the next read starts its span
 * afresh.
 */
#include "kernel/fileio/systemdecoders/mfaaccursor.h"

#include <mferror.h>
#include <mftransform.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The system's AAC decoder transform.
constexpr GUID kAacDecoderClass = {0x32d186a7, 0x218f, 0x4c75, {0x88, 0x76, 0xdd, 0x77, 0x27, 0x3a, 0x89, 0x99}};
// The decoder's configuration record after the wave format: the payload
// type (0, raw frames), the profile and level (0xFE: none named), the
// structure type and reserved words, then the track's AudioSpecificConfig.
constexpr size_t kAacInfoBytes = 12;
constexpr uint8_t kNoProfileLevel = 0xFE;
constexpr size_t kAudioSpecificConfigBytes = 2;
constexpr uint32_t kChannelConfigEight = 7;  // channel configuration 7: 7.1
constexpr uint32_t kEightChannels = 8;
// Room for a coding frame's output when the decoder asks for none.
constexpr DWORD kLeastOutputBytes = DWORD(kQzAacFrameSamples) * kEightChannels * sizeof(float) * 2;

// Describes raw AAC frames to the decoder. Each step runs only while the ones before succeeded, so
// the first failure is the one returned.
HRESULT SetInputType(IMFTransform* decoder, const QzMp4AacTrack& track, const QzDecodedStreamInfo& info) {
  ComPtr<IMFMediaType> type;
  HRESULT hr = MFCreateMediaType(&type);
  if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_AAC);
  if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, info.channels);
  if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, info.sampleRate);
  if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, kQzPcm16SampleBits);
  if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, 1);
  if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AAC_PAYLOAD_TYPE, 0);
  if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION, kNoProfileLevel);
  uint8_t record[kAacInfoBytes + kAudioSpecificConfigBytes] = {};
  // The record starts with 16-bit little-endian words: bytes 0 and 1 stay zero for the payload
  // type, and byte 2 is the low half of the profile and level.
  record[2] = kNoProfileLevel;
  // Packs the 5, 4 and 4 bits of the AudioSpecificConfig from the top: object type 2, index 4 and
  // 2 channels give 0x1000 | 0x200 | 0x10 = 0x1210, stored as 0x12, 0x10.
  const uint32_t config = track.objectType << 11 | track.frequencyIndex << 7 | track.channelConfig << 3;
  record[kAacInfoBytes] = uint8_t(config >> 8);
  record[kAacInfoBytes + 1] = uint8_t(config);
  if (SUCCEEDED(hr)) hr = type->SetBlob(MF_MT_USER_DATA, record, sizeof(record));
  if (SUCCEEDED(hr)) hr = decoder->SetInputType(0, type.Get(), 0);
  return hr;
}

// The decoder's float output of the stream's channels, else its 16-bit PCM.
HRESULT SetOutputType(IMFTransform* decoder, const QzDecodedStreamInfo& info, bool* asFloat) {
  ComPtr<IMFMediaType> pcm;
  // Runs until the decoder has no further type to offer. The first float type that fits is taken
  // at once, while the first 16-bit one is only remembered, as a float type may still follow it.
  // The input type has to be set before this, since the decoder's offers depend on it.
  for (DWORD i = 0;; ++i) {
    ComPtr<IMFMediaType> type;
    if (FAILED(decoder->GetOutputAvailableType(0, i, &type))) break;
    GUID subtype = GUID_NULL;
    type->GetGUID(MF_MT_SUBTYPE, &subtype);
    if (MFGetAttributeUINT32(type.Get(), MF_MT_AUDIO_NUM_CHANNELS, 0) != info.channels) continue;
    const UINT32 bits = MFGetAttributeUINT32(type.Get(), MF_MT_AUDIO_BITS_PER_SAMPLE, 0);
    if (subtype == MFAudioFormat_Float && bits == kQzFloatSampleBits) {
      *asFloat = true;
      return decoder->SetOutputType(0, type.Get(), 0);
    }
    if (subtype == MFAudioFormat_PCM && bits == kQzPcm16SampleBits && !pcm) pcm = type;
  }
  if (!pcm) return MF_E_INVALIDMEDIATYPE;
  *asFloat = false;
  return decoder->SetOutputType(0, pcm.Get(), 0);
}

// One step of a decoder, run guarded: it owns all it touches.
struct DecodeStep {
  ComPtr<IMFTransform> decoder;
  std::vector<uint8_t> input;  // a coding frame; empty: drain
  int64_t time = 0;
  int64_t duration = 0;
  bool asFloat = true;
  std::vector<float> output;   // interleaved
};

// Collects all the decoder can give for now, appending to `output`, until it asks for more input.
// That is the normal end, and it may come with nothing added.
HRESULT TakeOutput(DecodeStep& step) {
  MFT_OUTPUT_STREAM_INFO stream{};
  HRESULT hr = step.decoder->GetOutputStreamInfo(0, &stream);
  if (FAILED(hr)) return hr;
  // Says who makes the output sample: the decoder, or this function with a buffer of its own.
  const bool provides = (stream.dwFlags & (MFT_OUTPUT_STREAM_PROVIDES_SAMPLES | MFT_OUTPUT_STREAM_CAN_PROVIDE_SAMPLES)) != 0;
  for (int pass = 0; pass < kQzMaxEmptyReads; ++pass) {
    MFT_OUTPUT_DATA_BUFFER out{};
    ComPtr<IMFSample> own;
    if (!provides) {
      ComPtr<IMFMediaBuffer> buffer;
      // At least 65536 bytes (1024 samples, 8 channels, 4 bytes, doubled), whatever smaller size
      // the decoder states.
      hr = MFCreateMemoryBuffer(std::max(stream.cbSize, kLeastOutputBytes), &buffer);
      if (SUCCEEDED(hr)) hr = MFCreateSample(&own);
      if (SUCCEEDED(hr)) hr = own->AddBuffer(buffer.Get());
      if (FAILED(hr)) return hr;
      out.pSample = own.Get();
    }
    DWORD status = 0;
    hr = step.decoder->ProcessOutput(0, 1, &out, &status);
    // Events handed back belong to the caller and would leak if not released, whether or not the
    // call succeeded.
    if (out.pEvents) out.pEvents->Release();
    ComPtr<IMFSample> got;
    // A sample from the decoder arrives with a reference that is now ours; attaching takes it over
    // without adding another.
    if (provides && out.pSample) got.Attach(out.pSample);
    else got = own;
    if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT) return S_OK;
    // Any other failure ends the step, a request to change the output format included.
    if (FAILED(hr)) return hr;
    ComPtr<IMFMediaBuffer> contiguous;
    hr = got ? got->ConvertToContiguousBuffer(&contiguous) : E_POINTER;
    BYTE* data = nullptr;
    DWORD length = 0;
    if (SUCCEEDED(hr)) hr = contiguous->Lock(&data, nullptr, &length);
    if (FAILED(hr)) return hr;
    const size_t at = step.output.size();
    try {
      if (step.asFloat) {
        // Only whole samples are taken; stray bytes at the end of the buffer are left out.
        step.output.resize(at + length / sizeof(float));
        std::memcpy(step.output.data() + at, data, (length / sizeof(float)) * sizeof(float));
      } else {
        const auto* pcm = reinterpret_cast<const int16_t*>(data);
        step.output.resize(at + length / sizeof(int16_t));
        for (size_t i = 0; i < length / sizeof(int16_t); ++i) step.output[at + i] = float(pcm[i]) / kQzPcm16Scale;
      }
    } catch (const std::bad_alloc&) {
      // The buffer has to be unlocked on this path too before it is released.
      contiguous->Unlock();
      return E_OUTOFMEMORY;
    }
    contiguous->Unlock();
  }
  // The decoder still had output after the largest number of passes, so it is given up as stalled
  // instead of looping on.
  return QZ_E_DECODERSTALLED;
}

HRESULT RunStep(DecodeStep& step) {
  // Draining makes the decoder give what it still holds of frames fed earlier.
  if (step.input.empty()) {
    const HRESULT hr = step.decoder->ProcessMessage(MFT_MESSAGE_COMMAND_DRAIN, 0);
    return FAILED(hr) ? hr : TakeOutput(step);
  }
  ComPtr<IMFMediaBuffer> buffer;
  HRESULT hr = MFCreateMemoryBuffer(DWORD(step.input.size()), &buffer);
  BYTE* data = nullptr;
  if (SUCCEEDED(hr)) hr = buffer->Lock(&data, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  std::memcpy(data, step.input.data(), step.input.size());
  buffer->Unlock();
  // A new buffer has a current length of 0, so without this the decoder would see an empty sample.
  hr = buffer->SetCurrentLength(DWORD(step.input.size()));
  ComPtr<IMFSample> sample;
  if (SUCCEEDED(hr)) hr = MFCreateSample(&sample);
  if (SUCCEEDED(hr)) hr = sample->AddBuffer(buffer.Get());
  if (SUCCEEDED(hr)) hr = sample->SetSampleTime(step.time);
  if (SUCCEEDED(hr)) hr = sample->SetSampleDuration(step.duration);
  if (SUCCEEDED(hr)) hr = step.decoder->ProcessInput(0, sample.Get(), 0);
  // Taking all output after each input leaves the decoder ready to accept the next frame.
  return FAILED(hr) ? hr : TakeOutput(step);
}

}  // namespace

QzMfAacCursor::QzMfAacCursor(const wchar_t* path, std::shared_ptr<const QzMp4AacTrack> track,
                             const QzDecodedStreamInfo& info, int64_t lead)
    : path_(path), track_(std::move(track)), info_(info), lead_(lead) {}

QzMfAacCursor::~QzMfAacCursor() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

HRESULT QzMfAacCursor::Start() {
  // Equal list lengths let one frame number index both places and sizes; channels and rate are
  // divisors later on.
  if (!track_ || track_->sizes.empty() || track_->offsets.size() != track_->sizes.size() || info_.channels == 0 ||
      info_.sampleRate == 0)
    return MF_E_INVALIDMEDIATYPE;
  // The configuration number equals the channel count except for eight channels, which is
  // configuration 7.
  if (track_->channelConfig != (info_.channels == kEightChannels ? kChannelConfigEight : info_.channels))
    return MF_E_INVALIDMEDIATYPE;
  // A second call keeps the open file and only starts over at the first span.
  if (file_ == INVALID_HANDLE_VALUE) {
    file_ = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  }
  return StartSpan(0);
}

HRESULT QzMfAacCursor::StartSpan(int64_t span) {
  // The old state is cleared first, so a failure below leaves no span and the next read tries
  // again.
  decoder_.Reset();
  span_ = -1;
  spanSamples_.clear();
  HRESULT hr = QzMf_Startup();
  if (FAILED(hr)) return hr;
  struct Made {
    ComPtr<IMFTransform> decoder;
    bool asFloat = true;
  };
  // The guarded call writes into this shared object and not into the cursor, whose members change
  // only once it has succeeded.
  auto made = std::make_shared<Made>();
  std::shared_ptr<const QzMp4AacTrack> track = track_;
  const QzDecodedStreamInfo info = info_;
  hr = QzMf_RunGuarded([made, track, info]() {
    HRESULT hr = CoCreateInstance(kAacDecoderClass, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&made->decoder));
    if (SUCCEEDED(hr)) hr = SetInputType(made->decoder.Get(), *track, info);
    if (SUCCEEDED(hr)) hr = SetOutputType(made->decoder.Get(), info, &made->asFloat);
    if (SUCCEEDED(hr)) hr = made->decoder->ProcessMessage(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, 0);
    if (FAILED(hr)) made->decoder.Reset();
    return hr;
  });
  if (FAILED(hr)) return hr;
  decoder_ = made->decoder;
  floatOutput_ = made->asFloat;
  span_ = span;
  // Span 1 starts at frame 128, so its decoder is fed from frame 126 and its first sample is 126 *
  // 1024 = 129024, which is 2048 before the span's start at 131072. Span 0 has nothing before it
  // and starts at frame 0.
  nextFrame_ = std::max<int64_t>(0, span * kQzAacSpanFrames - kQzAacSpanLeadIn);
  decodedEnd_ = nextFrame_ * kQzAacFrameSamples;
  drained_ = false;
  return S_OK;
}

// `frame` must lie within the track; it is not tested here.
HRESULT QzMfAacCursor::ReadCodingFrame(int64_t frame, std::vector<uint8_t>* bytes) const {
  const uint32_t size = track_->sizes[size_t(frame)];
  try {
    bytes->resize(size);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The place travels with the read as two 32-bit halves, which reaches beyond 4 GB and needs no
  // seek beforehand.
  OVERLAPPED at{};
  at.Offset = DWORD(track_->offsets[size_t(frame)]);
  at.OffsetHigh = DWORD(track_->offsets[size_t(frame)] >> 32);
  DWORD got = 0;
  if (!ReadFile(file_, bytes->data(), size, &got, &at)) return HRESULT_FROM_WIN32(GetLastError());
  // Fewer bytes than listed means the file ends inside the frame; a partial frame is not passed
  // on.
  return got == size ? S_OK : HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
}

HRESULT QzMfAacCursor::DecodeNext() {
  const int64_t count = int64_t(track_->sizes.size());
  auto step = std::make_shared<DecodeStep>();
  step->decoder = decoder_;
  step->asFloat = floatOutput_;
  // Past the last frame the input stays empty, which makes the step a drain. A span that begins
  // after the track's end therefore drains at once.
  if (nextFrame_ < count) {
    HRESULT hr = ReadCodingFrame(nextFrame_, &step->input);
    if (FAILED(hr)) return hr;
    // An empty frame would be mistaken for a drain.
    if (step->input.empty()) return MF_E_INVALID_STREAM_DATA;
    // Times count from the track's start, not the span's: frame 126 at 48 kHz is stamped 2.688 s.
    step->time = QzMf_ScaleRound(nextFrame_ * kQzAacFrameSamples, kQzUnitsPerSecond, info_.sampleRate);
    step->duration = QzMf_ScaleRound(kQzAacFrameSamples, kQzUnitsPerSecond, info_.sampleRate);
  }
  HRESULT hr = QzMf_RunGuarded([step]() { return RunStep(*step); });
  if (FAILED(hr)) {
    // A decoder that refused a frame or stalled is not fed again.
    decoder_.Reset();
    span_ = -1;
    return hr;
  }
  if (nextFrame_ < count) ++nextFrame_;
  else drained_ = true;
  const int channels = info_.channels;
  const int64_t given = int64_t(step->output.size()) / channels;
  // What lies before the span (its lead-in) is dropped.
  const int64_t spanStart = SpanStart(span_);
  // With span 1 and 1024 samples given a step, the first step lies 2048 before the span and is
  // dropped whole, the second 1024 before and dropped too, and the third is kept from its first
  // sample.
  const int64_t skip = std::clamp<int64_t>(spanStart - decodedEnd_, 0, given);
  try {
    spanSamples_.insert(spanSamples_.end(), step->output.begin() + skip * channels,
                        step->output.begin() + given * channels);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Counts dropped samples as well, which is what brings the skip down to 0 at the span's start.
  decodedEnd_ += given;
  return S_OK;
}

HRESULT QzMfAacCursor::Read(int64_t position, QzSampleLayout layout, void* buffer, int64_t frames,
                            int64_t* framesRead) {
  // Set only at the end otherwise, so a read that fails midway reports 0 even if part of the
  // buffer has been written.
  if (framesRead) *framesRead = 0;
  if (position < 0 || frames < 0 || (!buffer && frames > 0)) return E_INVALIDARG;
  // At or past the stream's end, or with nothing asked, no file or decoder is touched.
  if (position >= info_.length || frames == 0) return S_FALSE;
  if (file_ == INVALID_HANDLE_VALUE) {
    const HRESULT started = Start();
    if (FAILED(started)) return started;
  }
  // Cut to the stream's length before the lead is added, as the length does not count the priming.
  frames = std::min(frames, info_.length - position);
  position += lead_;  // from here on, positions of the decoder's samples
  const int channels = info_.channels;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const size_t outFrameBytes = static_cast<size_t>(QzSampleBytes(layout)) * channels;
  int64_t done = 0;
  int emptySteps = 0;
  while (done < frames) {
    const int64_t at = position + done;
    // A span is 128 * 1024 = 131072 samples. With a lead of 2112, stream position 130000 is
    // decoder sample 132112, so it lies in span 1 at offset 1040.
    const int64_t span = at / (kQzAacSpanFrames * kQzAacFrameSamples);
    // Any change of span makes a new decoder, even a step to the very next one, because the old
    // one would go on with a different noise sequence.
    if (span != span_ || !decoder_) {
      const HRESULT hr = StartSpan(span);
      if (FAILED(hr)) return hr;
      continue;
    }
    const int64_t spanStart = SpanStart(span_);
    const int64_t held = int64_t(spanSamples_.size()) / channels;
    int64_t take = 0;
    const float* from = nullptr;
    // `at` is never before the span's start, so a step back within the span is served from the
    // held samples without decoding.
    if (at < spanStart + held) {
      take = std::min(frames - done, spanStart + held - at);
      from = spanSamples_.data() + (at - spanStart) * channels;
    } else if (drained_) {
      // All that remains is filled at once, with `from` left null, since every coding frame has
      // been fed and later spans hold none.
      take = frames - done;  // the decoder ended before the stream's length: silence
    } else {
      const int64_t before = decodedEnd_;
      const HRESULT hr = DecodeNext();
      if (FAILED(hr)) return hr;
      // Lead-in steps move `decodedEnd_` though they keep nothing, so only steps without any
      // output count here, added up over the whole read.
      if (decodedEnd_ == before && ++emptySteps > kQzMaxEmptyReads) return QZ_E_DECODERSTALLED;
      continue;
    }
    // One read may cross spans; each piece lands after the ones already written, converted to the
    // layout asked for.
    uint8_t* dst = out + static_cast<size_t>(done) * outFrameBytes;
    QzAudio_CopyOut(dst, from, static_cast<size_t>(take) * channels, layout);
    done += take;
  }
  if (framesRead) *framesRead = done;
  return S_OK;
}
