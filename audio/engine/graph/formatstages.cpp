/*
 * Implements stages of a converter chain, in which a pull for a range of frames travels down to
 * the disk reader and the audio comes back up. The reader answers from disk blocks; the other
 * stages call source->Process and then pick, mix, reverse or spread channels. Each stage hands on
 * its `output` descriptor, which may point at a disk block, the source's own buffer or pool
 * scratch, so read-only input is moved to scratch before a stage writes. Init has to succeed
 * before Process is of use, except for the channel remap, which passes audio through after a
 * refusal.
 */
#include "audio/engine/graph/formatstages.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/graph/playbackgaps.h"

namespace {

constexpr float kUnityGain = 1.0f;
constexpr uint32_t kFormatStagesStereo = 2;

// Channel counts may differ: the stages that call this change the count but neither the sample
// type nor the rate.
bool SameShape(const WAVEFORMATEX* a, const WAVEFORMATEX* b) {
  return QzAudio_GetSampleType(a) == QzAudio_GetSampleType(b) && a->nSamplesPerSec == b->nSamplesPerSec &&
         a->wBitsPerSample == b->wBitsPerSample;
}

// The % operator keeps the sign of v, hence the second step: -3 in a length of 10 gives 7. A
// length of 0 or less leaves v as it is.
int64_t Wrap(int64_t v, int64_t length) { return length > 0 ? ((v % length) + length) % length : v; }

// Pulls the source; picks where this stage writes: in place when the data may
// be written, else a scratch buffer.
HRESULT PullSource(CQzDataConverterWorker* self, ConverterPool* pool, int64_t position, int32_t passOffset,
                   int32_t frames, uint32_t flags, int32_t* got, ConverterBufferDesc** in) {
  *got = 0;
  *in = nullptr;
  if (!self->source) return E_UNEXPECTED;
  const HRESULT hr = self->source->Process(pool, position, passOffset, frames, flags, got, in);
  // Success without a buffer becomes E_UNEXPECTED, so callers can use `in` whenever the result is
  // a success.
  if (FAILED(hr) || !*in) return FAILED(hr) ? hr : E_UNEXPECTED;
  // Writable input is reused, so afterwards output.data and the input may be the same address.
  if ((*in)->readOnly) ConverterPool_PickScratch(pool, *in, &self->output);
  else self->output = **in;
  return hr;
}

}  // namespace

uint32_t ChannelMode_OutputChannels(uint32_t mode) {
  return mode == CHANNELMODE_RIGHT_ONLY || mode == CHANNELMODE_LEFT_ONLY || mode == CHANNELMODE_MONO_MIX ? 1 : 2;
}

// ---- reader ----

CQzReaderWorker::~CQzReaderWorker() {
  Release();
  if (stream_) stream_->Release();
}

// An output that points straight into the held block must not be read after this.
void CQzReaderWorker::Release() {
  DiskReader_ReleaseBlock(held_);
  held_ = nullptr;
}

HRESULT CQzReaderWorker::Init(DiskReader* reader, IQzReadAudioStream* stream, uint32_t stamp, int64_t startFrame,
                              int32_t loadMode, bool loop, const WAVEFORMATEX* outputFormat, uint32_t useBits,
                              DiskBlockRequester* requester) {
  Release();
  if (stream_) stream_->Release();
  stream_ = nullptr;
  if (!reader || !stream || !outputFormat) return E_INVALIDARG;
  _QZFILESTREAMFORMATINFOv2 info = {};
  info.size = sizeof info;
  HRESULT hr = stream->GetFormat(&info);
  if (FAILED(hr)) return hr;
  int64_t length = 0;
  hr = stream->GetSampleCount(&length);
  if (FAILED(hr)) return hr;
  streamType_ = QzSampleType(info.format.wave.sampleType);
  streamAlign_ = info.format.wave.blockAlign;
  format = *outputFormat;
  format.cbSize = 0;
  // Only the sample type is converted. Process copies format.nChannels samples for each frame, so
  // the output format needs the stream's channel count.
  copy_ = QzAudio_GetCopyFunction2(SampleType(), streamType_);
  if (!copy_ || !streamAlign_) return E_NOTIMPL;
  // stream_ is set once all checks have passed. After a failed Init it is null, and Process
  // answers E_UNEXPECTED.
  stream->AddRef();
  stream_ = stream;
  reader_ = reader;
  requester_ = requester;
  stamp_ = stamp;
  start_ = startFrame;
  loadMode_ = loadMode;
  loop_ = loop;
  useBits_ = useBits;
  length_ = length;
  return S_OK;
}

// Makes held_ the block that covers `at`. The block already held is kept while `at` lies inside
// it, so a run of small pulls costs one request.
HRESULT CQzReaderWorker::Fetch(int64_t at, bool wait) {
  if (held_ && held_->firstSample <= at && at < held_->firstSample + held_->samples) return S_OK;
  Release();
  HRESULT hr = S_OK;
  const int32_t kind = wait ? DISKREADER_WAIT_LOADED : DISKREADER_WAIT_ISSUED;
  held_ = requester_ ? requester_->RequestBlock(useBits_, stream_, stamp_, loadMode_, at, 0, kind, &hr)
                     : DiskReader_RequestBlock(useBits_, reader_, stream_, stamp_, loadMode_, at, 0, kind, &hr);
  if (!held_) return FAILED(hr) ? hr : E_FAIL;
  // Without waiting, a block still loading is dropped and reported as E_FAIL; Process plays
  // silence for it and a later pull asks again.
  if (!DiskReader_IsLoaded(held_)) {
    if (!wait) {
      Release();
      return E_FAIL;
    }
    DiskReader_WaitBlock(held_);
  }
  // Checked after the load has finished. A block without samples counts as failed, since it cannot
  // cover `at`.
  if (FAILED(held_->result) || held_->samples <= 0) {
    hr = FAILED(held_->result) ? held_->result : E_FAIL;
    Release();
    return hr;
  }
  return S_OK;
}

HRESULT CQzReaderWorker::Process(ConverterPool* pool, int64_t position, int32_t, int32_t frames, uint32_t flags,
                                 int32_t* framesOut, ConverterBufferDesc** out) {
  *framesOut = 0;
  *out = &output;
  if (!stream_) return E_UNEXPECTED;
  const bool wait = (flags & CONVERTER_FLAG_WAITDISK) != 0;
  const uint32_t channels = format.nChannels;
  const uint32_t align = format.nBlockAlign;
  int64_t v = start_ + position;
  int64_t e = v + frames;
  // Both ends wrap: in a loop of 1000 frames, a pull of 200 from 900 gives v 900 and e 100, and e
  // below v sends it to the copy path.
  if (loop_) v = Wrap(v, length_), e = Wrap(e, length_);
  HRESULT direct = S_OK;
  // Plain playback hands out the disk block itself.
  if (streamType_ == SampleType() && v >= 0 && e >= v && e < length_) {
    direct = Fetch(v, wait);
    // The whole pull has to lie in one block; one that crosses into the next is pieced together
    // below.
    if (SUCCEEDED(direct) && v + frames <= held_->firstSample + held_->samples) {
      // Marked read-only, so a stage that writes moves to scratch. The pointer holds while this
      // reader keeps the block.
      output = {held_->begin + size_t(v - held_->firstSample) * streamAlign_, -1, 1};
      *framesOut = frames;
      return S_OK;
    }
  }
  ConverterPool_PickScratch(pool, nullptr, &output);
  auto* dst = static_cast<uint8_t*>(output.data);
  int32_t f = 0;
  // A position before the media starts: from v = -100, a pull of 256 frames gets 100 silent frames
  // and then 156 from frame 0 on.
  if (v < 0) {
    const int32_t silent = int32_t(std::min<int64_t>(-v, frames));
    QzAudio_FillSilence(dst, SampleType(), silent, channels);
    f = silent;
    v += silent;
  }
  while (f < frames) {
    // S_FALSE stands for the end of the media. That is silence too, but neither a late block nor
    // an error.
    const HRESULT fetched = v >= length_ ? S_FALSE : Fetch(v, wait);
    if (fetched != S_OK) {
      QzAudio_FillSilence(dst + size_t(f) * align, SampleType(), frames - f, channels);
      if (!wait && fetched != S_FALSE) PlaybackGaps_CountLateBlock();
      // Playback plays a late block as silence; a pull that waits for the disk
      // (a render) reports the failed read instead of rendering silence.
      if (wait && FAILED(fetched)) return fetched;
      break;
    }
    int64_t m = std::min<int64_t>(frames - f, held_->firstSample + held_->samples - v);
    // Ends the copy at the loop's end, so that the next pass picks up at frame 0.
    if (loop_) m = std::min<int64_t>(m, length_ - v);
    copy_(dst + size_t(f) * align, held_->begin + size_t(v - held_->firstSample) * streamAlign_,
          uint32_t(m) * channels, kUnityGain);
    f += int32_t(m);
    v += m;
    if (loop_ && v >= length_) v = 0;
  }
  *framesOut = frames;
  // A direct fetch that failed was tried again by the loop above, which filled the gap with audio
  // or silence, so the pull counts as a success.
  return FAILED(direct) ? S_OK : direct;
}

// ---- multichannel adapter ----

HRESULT CQzMultiChannelAdapter::Init(const WAVEFORMATEX* input, const WAVEFORMATEX* outputFormat, uint16_t first,
                                     uint16_t count) {
  input_ = *input;
  format = *outputFormat;
  first_ = first;
  count_ = count;
  // The chosen channels must exist in the input: of 6 channels, first 4 with count 2 is accepted
  // and first 5 with count 2 is refused.
  active = input->nChannels > 2 && (outputFormat->nChannels == 1 || outputFormat->nChannels == 2) &&
           input->nChannels >= first + count && count <= 2 && SameShape(input, outputFormat);
  return active ? S_OK : E_INVALIDARG;
}

HRESULT CQzMultiChannelAdapter::Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames,
                                        uint32_t flags, int32_t* framesOut, ConverterBufferDesc** out) {
  ConverterBufferDesc* in = nullptr;
  *out = &output;
  const HRESULT hr = PullSource(this, pool, position, passOffset, frames, flags, framesOut, &in);
  if (FAILED(hr)) return hr;
  const QzSampleType t = QzAudio_GetSampleType(&input_);
  // A count of 0 gets through Init and comes out as silence.
  if (count_ == 1) QzAudio_ExtractChannel(output.data, in->data, t, *framesOut, input_.nChannels, first_);
  else if (count_ == 2) QzAudio_ExtractChannelPair(output.data, in->data, t, *framesOut, input_.nChannels, first_);
  else QzAudio_FillSilence(output.data, t, *framesOut, format.nChannels);
  return hr;
}

// ---- channel remap ----

HRESULT CQzChannelRemapWorker::Init(const WAVEFORMATEX* input, const WAVEFORMATEX* outputFormat, uint32_t mode) {
  input_ = *input;
  format = *outputFormat;
  mode_ = mode ? mode : CHANNELMODE_BOTH;
  // The members are set before this check because a refused remap still runs.
  active = input->nChannels == kFormatStagesStereo && (outputFormat->nChannels == 1 || outputFormat->nChannels == 2) &&
           SameShape(input, outputFormat);
  return active ? S_OK : E_INVALIDARG;
}

HRESULT CQzChannelRemapWorker::Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames,
                                       uint32_t flags, int32_t* framesOut, ConverterBufferDesc** out) {
  ConverterBufferDesc* in = nullptr;
  *out = &output;
  const HRESULT hr = PullSource(this, pool, position, passOffset, frames, flags, framesOut, &in);
  if (FAILED(hr)) return hr;
  // A refused set-up passes the audio on as it is.
  if (!active) {
    output = *in;
    return hr;
  }
  const QzSampleType t = SampleType();
  const uint32_t n = uint32_t(*framesOut);
  void* d = output.data;
  const void* s = in->data;
  const bool inPlace = d == s;
  if (format.nChannels == 1) {
    if (mode_ == CHANNELMODE_RIGHT_ONLY) QzAudio_ExtractChannel(d, s, t, n, kFormatStagesStereo, 1);
    else if (mode_ == CHANNELMODE_LEFT_ONLY) QzAudio_ExtractChannel(d, s, t, n, kFormatStagesStereo, 0);
    else if (mode_ == CHANNELMODE_MONO_MIX) QzAudio_ChannelChangeAvg(d, s, t, n, kFormatStagesStereo);
    else if (!inPlace) std::memcpy(d, s, size_t(n) * input_.nBlockAlign);
    return hr;
  }
  // The mute and one-sided modes work on the destination alone, so the input has to be there
  // first. Swap and mono mix read the source themselves.
  if (!inPlace && mode_ != CHANNELMODE_SWAPPED && mode_ != CHANNELMODE_MONO_MIX)
    std::memcpy(d, s, size_t(n) * input_.nBlockAlign);
  switch (mode_) {
    // The right channel is written over the left, so both sides carry it; the next case is the
    // mirror image.
    case CHANNELMODE_RIGHT_ONLY: QzAudio_CopyChannelToChannel(d, t, n, kFormatStagesStereo, 1, 0); break;
    case CHANNELMODE_LEFT_ONLY: QzAudio_CopyChannelToChannel(d, t, n, kFormatStagesStereo, 0, 1); break;
    case CHANNELMODE_LEFT_MUTED: QzAudio_MuteChannel(d, t, n, kFormatStagesStereo, 0); break;
    case CHANNELMODE_RIGHT_MUTED: QzAudio_MuteChannel(d, t, n, kFormatStagesStereo, 1); break;
    case CHANNELMODE_MONO_MIX: QzAudio_MonoChannel(d, s, t, n, kFormatStagesStereo); break;
    case CHANNELMODE_SWAPPED: QzAudio_CopySwapStereoChannels(d, s, t, n); break;
    default: break;
  }
  return hr;
}

// ---- reverse ----

HRESULT CQzReverseWorker::Init(const WAVEFORMATEX* f) {
  format = *f;
  return S_OK;
}

// Output frame p is source frame -p - 1. A pull of 4 frames at 0 reads source frames -4 to -1 and
// flips them, and the next, at 4, reads -8 to -5, so consecutive pulls join without a gap.
HRESULT CQzReverseWorker::Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames,
                                  uint32_t flags, int32_t* framesOut, ConverterBufferDesc** out) {
  *out = &output;
  *framesOut = 0;
  ConverterBufferDesc* in = nullptr;
  int32_t got = 0;
  // A failed source is reported as success with null data and no frames, so the caller has to go
  // by framesOut.
  if (!source || FAILED(source->Process(pool, -(position + frames), passOffset, frames, flags, &got, &in)) || !in) {
    output = {nullptr, -1, 0};
    return S_OK;
  }
  // Takes scratch even for writable input, unlike PullSource, because the frames are written in a
  // different order from the one they are read in.
  ConverterPool_PickScratch(pool, in, &output);
  QzAudio_Reverse(output.data, in->data, SampleType(), uint32_t(got), format.nChannels);
  *framesOut = got;
  return S_OK;
}

// ---- mono mapper ----

HRESULT CQzMonoMapperWorker::Init(const WAVEFORMATEX* input, uint32_t channel, uint32_t outputChannels) {
  input_ = *input;
  // Channels count from 0, so channel 2 of a stereo input is refused.
  if (channel >= input->nChannels || outputChannels == 0) return E_INVALIDARG;
  channel_ = channel;
  format = ConverterFormat_Make(QzAudio_GetSampleType(input), outputChannels, input->nSamplesPerSec);
  return S_OK;
}

HRESULT CQzMonoMapperWorker::Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames,
                                     uint32_t flags, int32_t* framesOut, ConverterBufferDesc** out) {
  ConverterBufferDesc* in = nullptr;
  *out = &output;
  const HRESULT hr = PullSource(this, pool, position, passOffset, frames, flags, framesOut, &in);
  if (FAILED(hr)) return hr;
  // One input channel feeds all the output channels; the input's other channels are dropped.
  QzAudio_CopyChannelToMultiMono(output.data, in->data, SampleType(), uint32_t(*framesOut), input_.nChannels,
                                 channel_, format.nChannels);
  return hr;
}
