#include "kernel/fileio/writers/mpeg2writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/fileio/dvdmuxservice.h"
#include "kernel/fileio/writers/mpegaudioencoder.h"
#include "kernel/fileio/writers/mpegmux.h"
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/fileio/writers/writerbase.h"
#include "kernel/vocabulary/results.h"

namespace {

struct LevelRow {
  int32_t widest, tallest;
  int64_t bitRate;
  uint32_t vbvBufferBits;
  uint8_t profileLevel;
};
// Main profile at Main, High-1440 and High level; the rate is what a disc of
// the size plays (a DVD's video, HDV's and a Blu-ray disc's MPEG-2 stream).
constexpr LevelRow kLevels[] = {
    {720, 576, 8000000, 1835008, 0x48},
    {1440, 1152, 25000000, 7340032, 0x46},
    {1920, 1152, 25000000, 9781248, 0x44},
};
// The multiplex runs this much faster than the video it carries, and the
// sound's packets add this much to its rate.
constexpr double kMuxHeadroom = 1.25;
constexpr double kAudioPacketHeadroom = 1.1;
constexpr int64_t kPtsClock = 90000;
constexpr int32_t kDiscSampleRate = 48000;
// Layer II's rate a channel: HDV's 384 kbit/s for stereo.
constexpr int32_t kLayer2RatePerChannel = 192000;
constexpr int kMaxLayer2Channels = 2;
constexpr int kMaxLpcmChannels = 8;
constexpr int kSampleBytes = 2;
// A DVD's groups: at most 15 frames (PAL) or 18 (NTSC) a unit; the disc's
// authoring tools use 12 and 15.
constexpr int kPalGroup = 12, kNtscGroup = 15;
constexpr double kRateTolerance = 0.01;
constexpr double kDvdFilmRate = 24000.0 / 1001.0, kWholeFilmRate = 24.0;
constexpr int64_t kNtscRateNumerator = 30000, kNtscRateDenominator = 1001;
constexpr int64_t kPulldownFieldsPerPair = 5;  // three and two

// The sound of a program or transport stream: the template's PCM read from
// the audio stream, coded as the container carries it.
class SoundTrack {
 public:
  HRESULT Init(const QzMpegAudioTrack& track, int64_t frames) {
    track_ = track;
    frames_ = frames;
    if (track_.coding != QzMpegAudioCoding::kLayer2) return S_OK;
    // A decoder's output lags the coded sound by the filter banks' delay:
    // silence before the sound makes that up to one whole frame, which the
    // stream starts before its pictures (QzMpegAudioTrack::leadFrames), so
    // the sound is heard with its pictures sample for sample.
    try {
      waiting_.assign(size_t(QzMpegAudioEncoder::kSamplesPerFrame - QzMpegAudioEncoder::kDelay) *
                          size_t(track.channels),
                      0.0f);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return layer2_.Init(track.sampleRate, track.channels, track.bitRate);
  }
  // The sample frames of the period up to `until` (sample frames from the
  // start), read from `read` (a reader of PCM16 sample frames at a position).
  template <class Deliver, class Read>
  HRESULT AddUpTo(int64_t until, Deliver& muxer, Read read) {
    until = std::min(until, frames_);
    const size_t frameBytes = size_t(track_.channels) * kSampleBytes;
    while (read_ < until) {
      const int32_t n = int32_t(std::min<int64_t>(until - read_, kBlockFrames));
      try {
        pcm_.resize(size_t(n) * frameBytes);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      HRESULT hr = read(read_, pcm_.data(), n);
      if (FAILED(hr)) return hr;
      read_ += n;
      hr = track_.coding == QzMpegAudioCoding::kLpcm ? AddLpcm(muxer) : AddLayer2(muxer, false);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
  // Codes what is left of a last Layer II frame (with silence after it).
  template <class Deliver>
  HRESULT Finish(Deliver& muxer) {
    return track_.coding == QzMpegAudioCoding::kLayer2 ? AddLayer2(muxer, true) : S_OK;
  }

 private:
  static constexpr int32_t kBlockFrames = 4800;
  template <class Deliver>
  HRESULT AddLpcm(Deliver& muxer) {
    // Little-endian samples to the big-endian order of LPCM.
    for (size_t i = 0; i + 1 < pcm_.size(); i += 2) std::swap(pcm_[i], pcm_[i + 1]);
    return muxer.AddAudio(pcm_.data(), pcm_.size());
  }
  template <class Deliver>
  HRESULT AddLayer2(Deliver& muxer, bool last) {
    try {
      if (!last) {
        const size_t samples = pcm_.size() / kSampleBytes;
        waiting_.reserve(waiting_.size() + samples);
        for (size_t i = 0; i < samples; ++i) {
          int16_t v;
          std::memcpy(&v, &pcm_[i * kSampleBytes], sizeof v);
          waiting_.push_back(float(v) / 32768.0f);
        }
      }
      const size_t frameSamples = size_t(QzMpegAudioEncoder::kSamplesPerFrame) * size_t(track_.channels);
      if (last) {
        // The delay's length of silence after the end, so that the last sound is heard.
        waiting_.resize(waiting_.size() + size_t(QzMpegAudioEncoder::kDelay) * size_t(track_.channels), 0.0f);
        waiting_.resize((waiting_.size() + frameSamples - 1) / frameSamples * frameSamples, 0.0f);
      }
      size_t used = 0;
      HRESULT hr = S_OK;
      for (; SUCCEEDED(hr) && waiting_.size() - used >= frameSamples; used += frameSamples) {
        coded_.clear();
        layer2_.EncodeFrame(waiting_.data() + used, &coded_);
        hr = muxer.AddAudio(coded_.data(), coded_.size());
      }
      waiting_.erase(waiting_.begin(), waiting_.begin() + ptrdiff_t(used));
      return hr;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  QzMpegAudioTrack track_;
  int64_t frames_ = 0, read_ = 0;
  std::vector<uint8_t> pcm_, coded_;
  std::vector<float> waiting_;
  QzMpegAudioEncoder layer2_;
};

// When picture `f` is shown, in 90 kHz ticks: with 3:2 pulldown after the
// three fields and two in turn its pictures before showed.
int64_t PresentationTime(const QzMpeg2VideoSettings& settings, int64_t f) {
  if (!settings.pulldown) return int64_t(std::llround(double(f) * kPtsClock / settings.frameRate));
  const int64_t fields = (kPulldownFieldsPerPair * f + f % 2) / 2;
  return fields * kPtsClock * kNtscRateDenominator / (2 * kNtscRateNumerator);
}

// A DVD's multiplexer writes into the render's file: packs appended, its
// navigation packs rewritten in place at the end.
class DvdSink final : public IQzDvdMuxSink {
 public:
  explicit DvdSink(QzOutFile* out) : out_(out) {}
  HRESULT Append(const uint8_t* data, size_t bytes) override { return out_->Write(data, bytes); }
  HRESULT Overwrite(int64_t offset, const uint8_t* data, size_t bytes) override {
    return out_->PatchAt(offset, data, bytes);
  }

 private:
  QzOutFile* out_;
};

// The pictures and the sound of a render into the program, transport or
// elementary stream muxer, or into a DVD's multiplexer (a video object).
class StreamOut {
 public:
  StreamOut(QzMpegMuxer* muxer, IQzDvdMultiplexer* dvd, int groupLength)
      : muxer_(muxer), dvd_(dvd), groupLength_(groupLength > 1 ? groupLength : 1) {}
  HRESULT AddPicture(const std::vector<uint8_t>& coded, int64_t frame, int64_t presentation) {
    if (dvd_) return dvd_->AddVideo(coded.data(), coded.size(), true, frame % groupLength_ == 0);
    return muxer_->AddPicture(coded, presentation);
  }
  HRESULT AddEnd(const std::vector<uint8_t>& coded) {
    if (dvd_) return dvd_->AddVideo(coded.data(), coded.size(), false, false);
    return muxer_->AddPicture(coded, -1);
  }
  HRESULT AddAudio(const uint8_t* coded, size_t bytes) {
    return dvd_ ? dvd_->AddAudio(coded, bytes) : muxer_->AddAudio(coded, bytes);
  }
  HRESULT Finish() { return dvd_ ? dvd_->Finish() : muxer_->Finish(); }

 private:
  QzMpegMuxer* muxer_;
  IQzDvdMultiplexer* dvd_;
  int64_t groupLength_;
};

class Mpeg2Writer final : public QzRenderFileBase {
 public:
  explicit Mpeg2Writer(const QZTEMPLATE& format) : QzRenderFileBase(format) {}

 protected:
  HRESULT WriteFile(const std::wstring& path, IQzRenderProgress* progress) override {
    if (video_.size() != 1 || audio_.size() > 1) return E_UNEXPECTED;
    IQzMpeg2CodecService* codec = QzFio_GetMpeg2CodecService();
    if (!codec) return QZ_E_NOCODEC;
    const QzMpeg2VideoSettings settings = QzMpeg2_TemplateSettings(template_);
    if (settings.profileLevel == 0) return E_INVALIDARG;
    const QzMpegContainer container = QzMpeg_ContainerForPath(path_);
    const bool dvdObject = template_.container == QZCONTAINER_DVD && container == QzMpegContainer::kProgram;
    if (dvdObject && !QzFio_GetDvdMuxService()) return QZ_E_NOCODEC;
    // The pictures are taken at the rate they are shown (film on a DVD: 24,000/1,001).
    template_.videoExtension.frameRate = settings.frameRate;
    int64_t frames = 0;
    HRESULT hr = PrepareVideo(video_[0], 24, &frames);
    if (FAILED(hr)) return hr;
    QzMpegAudioTrack track;
    SoundTrack sound;
    WAVEFORMATEX wave{};
    if (!audio_.empty() && QzMpeg_AudioCodingFor(container) != QzMpegAudioCoding::kNone) {
      hr = SoundFormat(container, &track, &wave);
      int64_t samples = 0;
      if (SUCCEEDED(hr)) hr = PrepareAudio(audio_[0], wave, &samples);
      // As long as the pictures: the stream's end is filled with silence.
      const int64_t length = int64_t(std::llround(double(frames) * track.sampleRate / settings.frameRate));
      if (SUCCEEDED(hr)) hr = sound.Init(track, length);
      if (FAILED(hr)) return hr;
    }
    const bool hasSound = track.coding != QzMpegAudioCoding::kNone;
    auto readSound = [&](int64_t position, uint8_t* buffer, int32_t n) {
      return ReadAudio(audio_[0], position, buffer, n, wave.nBlockAlign);
    };
    void* encoder = nullptr;
    hr = codec->CreateEncoder(settings, &encoder);
    if (FAILED(hr)) return hr;
    QzOutFile out;
    hr = out.Create(path);
    if (progress) progress->Begin(0, uint64_t(frames));
    const double muxRate = double(settings.bitRate) * kMuxHeadroom + double(track.Rate()) * kAudioPacketHeadroom;
    QzMpegMuxer muxer(container, int64_t(muxRate), &out, track);
    // A DVD's video object: cut into units at the groups, with navigation packs.
    DvdSink dvdSink(&out);
    IQzDvdMultiplexer* dvd = nullptr;
    if (SUCCEEDED(hr) && dvdObject) {
      QzDvdMuxSettings dvdSettings;
      dvdSettings.frameRate = settings.frameRate;
      dvdSettings.sampleRate = hasSound ? track.sampleRate : 0;
      dvdSettings.channels = hasSound ? track.channels : 0;
      hr = QzFio_GetDvdMuxService()->CreateMultiplexer(dvdSettings, &dvdSink, &dvd);
    }
    StreamOut stream(&muxer, dvd, settings.groupLength);
    std::vector<uint8_t> coded;
    for (int64_t f = 0; SUCCEEDED(hr) && f < frames; ++f) {
      const uint8_t* pixels = nullptr;
      int32_t stride = 0;
      void* handle = nullptr;
      hr = LockFrame(video_[0], f, &pixels, &stride, &handle);
      if (FAILED(hr)) break;
      coded.clear();
      // Bottom-up rows: the top row is the last.
      const uint8_t* top = pixels + int64_t(stride) * (template_.height - 1);
      hr = codec->EncodeFrame(encoder, top, -stride, 24, &coded);
      video_[0]->UnlockFrame(handle);
      if (SUCCEEDED(hr)) hr = stream.AddPicture(coded, f, PresentationTime(settings, f));
      // The sound of the picture's period.
      if (SUCCEEDED(hr) && hasSound)
        hr = sound.AddUpTo(int64_t(std::llround(double(f + 1) * track.sampleRate / settings.frameRate)), stream,
                           readSound);
      if (SUCCEEDED(hr)) hr = Report(progress, uint64_t(f + 1));
    }
    if (SUCCEEDED(hr) && hasSound) hr = sound.Finish(stream);
    if (SUCCEEDED(hr)) {
      coded.clear();
      hr = codec->EndStream(encoder, &coded);
      if (SUCCEEDED(hr)) hr = stream.AddEnd(coded);
      if (SUCCEEDED(hr)) hr = stream.Finish();
    }
    if (dvd) dvd->Destroy();
    codec->DestroyEncoder(encoder);
    const HRESULT closed = out.Close();
    return FAILED(hr) ? hr : closed;
  }

 private:
  // 16-bit PCM at the template's channels and 48 kHz, coded as the container carries it.
  HRESULT SoundFormat(QzMpegContainer container, QzMpegAudioTrack* track, WAVEFORMATEX* wave) const {
    const WAVEFORMATEX* asked = QzFio_TemplateWaveFormat(&template_);
    track->coding = QzMpeg_AudioCodingFor(container);
    track->sampleRate = kDiscSampleRate;
    track->channels = asked && asked->nChannels > 0 ? asked->nChannels : 2;
    const int most = track->coding == QzMpegAudioCoding::kLayer2 ? kMaxLayer2Channels : kMaxLpcmChannels;
    if (track->channels > most) return QZ_E_UNKNOWNFORMAT;
    track->bitRate = track->coding == QzMpegAudioCoding::kLayer2 ? kLayer2RatePerChannel * track->channels : 0;
    track->leadFrames = track->coding == QzMpegAudioCoding::kLayer2 ? QzMpegAudioEncoder::kSamplesPerFrame : 0;
    wave->wFormatTag = WAVE_FORMAT_PCM;
    wave->nChannels = WORD(track->channels);
    wave->nSamplesPerSec = DWORD(track->sampleRate);
    wave->wBitsPerSample = 16;
    wave->nBlockAlign = WORD(track->channels * kSampleBytes);
    wave->nAvgBytesPerSec = wave->nSamplesPerSec * wave->nBlockAlign;
    return S_OK;
  }
};

}  // namespace

QzMpeg2VideoSettings QzMpeg2_TemplateSettings(const QZTEMPLATE& format) {
  QzMpeg2VideoSettings s;
  s.width = format.width;
  s.height = format.height;
  s.frameRate = format.videoExtension.frameRate;
  s.pixelAspect = format.videoExtension.pixelAspect > 0 ? format.videoExtension.pixelAspect : 1.0;
  s.fieldWord = format.videoExtension.fieldWord;
  s.groupLength = QzMpeg2_GroupLength(format);
  // A DVD holds film as 24,000/1,001 pictures a second shown at the NTSC
  // rate through 3:2 pulldown; a film row of 24 is taken at that rate.
  if (format.container == QZCONTAINER_DVD && (std::fabs(s.frameRate - kDvdFilmRate) < kRateTolerance ||
                                              std::fabs(s.frameRate - kWholeFilmRate) < kRateTolerance)) {
    s.frameRate = kDvdFilmRate;
    s.fieldWord = QZFIELDWORD_PROGRESSIVE;
    s.pulldown = true;
  }
  for (const LevelRow& row : kLevels)
    if (format.width <= row.widest && format.height <= row.tallest) {
      s.bitRate = row.bitRate;
      s.vbvBufferBits = row.vbvBufferBits;
      s.profileLevel = row.profileLevel;
      break;
    }
  return s;
}

int QzMpeg2_GroupLength(const QZTEMPLATE& format) {
  if (format.container != QZCONTAINER_DVD) return 1;
  const double rate = format.videoExtension.frameRate;
  const bool pal = std::fabs(rate - 25.0) < kRateTolerance || std::fabs(rate - 50.0) < kRateTolerance;
  return pal ? kPalGroup : kNtscGroup;
}

HRESULT QzMpeg2Writer_CheckEncoder() { return QzFio_GetMpeg2CodecService() ? S_OK : QZ_E_NOCODEC; }

HRESULT QzMpeg2Writer_Create(const QZTEMPLATE* format, IQzRenderFile** file) {
  *file = nullptr;
  if (!QzFio_GetMpeg2CodecService()) return QZ_E_NOCODEC;
  *file = new (std::nothrow) Mpeg2Writer(*format);
  return *file ? S_OK : E_OUTOFMEMORY;
}
