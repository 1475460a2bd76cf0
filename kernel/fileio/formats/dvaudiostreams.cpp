/*
 * Finds the sound inside DV frames and describes it as audio streams of 16-bit stereo, without
 * decoding any of it. QzDV_AddAudioStreams reads the packs of both audio areas from the first
 * non-empty frame and picks one 16-bit stream or up to two 12-bit pairs. AddStream then walks the
 * stored frames for each pick, rereads their packs and records where each frame's samples start
 * and how many there are. The codec service supplies the allowed counts per frame, so without it
 * no stream is added. Sound that is absent or unsupported yields S_OK, while read and memory
 * failures are returned.
 */
#include "kernel/fileio/formats/dvaudiostreams.h"

#include <new>

#include "kernel/fileio/formats/dvframes.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr int kSequenceBytes = 12000;
constexpr int kAudioBlocksStart = 480;  // header, two subcode and three VAUX blocks
constexpr int kAudioBlockStride = 1280;  // one audio block and fifteen video blocks
constexpr int kBlockBytes = 80;
constexpr int kAudioSectionType = 3;
constexpr uint8_t kAauxSourceHeader = 0x50;
// In even sequences the pack sits in audio block 3, in odd ones in block 0.
constexpr int kPackBlockEven = 3, kPackBlockOdd = 0;
// An audio block keeps 72 of its 80 bytes for sound, after a 3-byte id and a 5-byte pack: 36
// two-byte samples, or 24 three-byte pairs at 12 bits.
constexpr int kSamplesPerArea16 = 9 * 36;  // per sequence
constexpr int kPairsPerArea12 = 9 * 24;

// An area is half a frame: 120000 / 12000 gives 10 sequences, so 5 each, and 144000 / 12000 gives
// 12, so 6 each.
int SequencesPerArea(bool is625) { return is625 ? 6 : 5; }

// Whether two packs describe the same kind of sound.
bool SameSound(const QzDVAudioSource& a, const QzDVAudioSource& b) {
  // Only `b` is tested for presence and mode, so `a` must be a pack already accepted.
  return b.present && b.mode != kQzDVNoAudioMode && a.is625 == b.is625 && a.rateCode == b.rateCode &&
         a.quantisation == b.quantisation;
}

struct Planned {
  QzDVAudioLayout layout;
  int area;  // whose packs give the frames' counts
};

HRESULT AddStream(const QzFileAccess& file, const QzParsedVideo& video, bool is625, const QzDVAudioSource& first,
                  const Planned& plan, IQzDVCodecService* codec, QzParsedMedia* media) {
  const int rate = QzDV_AudioRate(first.rateCode);
  int least = 0, most = 0, locked = 0;
  if (FAILED(codec->AudioFrameSamples(rate, is625, 0, &least, &most, &locked))) return S_OK;
  const int capacity = SequencesPerArea(is625) *
                       (plan.layout == QzDVAudioLayout::kStereo16 ? kSamplesPerArea16 : kPairsPerArea12);
  // At 48 kHz a 525 frame needs about 1602 pairs, but a 12-bit area holds 5 * 216 = 1080. The
  // check also keeps later counts within uint16_t, as no capacity exceeds 6 * 324 = 1944.
  if (most > capacity) return S_OK;  // a rate this coding cannot carry: not sound we read
  QzParsedStream stream;
  stream.type = QZSTREAM_AUDIO;
  QzParsedAudio& a = stream.audio;
  a.coding = QzSampleCoding::kDVFrames;
  a.wave.Init(QZSAMPLE_PCM16, uint32_t(rate), 2);
  a.dv.layout = plan.layout;
  a.dv.frameBytes = is625 ? kQzDVFrameBytes625 : kQzDVFrameBytes525;
  a.dv.mostSamples = uint16_t(most);
  try {
    a.dv.frames.reserve(video.frames.size());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  int64_t total = 0;
  for (const QzVideoFrameRef& f : video.frames) {
    if (!f.size) continue;  // a dropped frame carries no sound
    QzDVAudioSource pack;
    HRESULT hr = QzDV_ReadAudioSource(file, f.offset, is625, plan.area, &pack);
    if (FAILED(hr)) return hr;
    // The index counts stored frames, not video frames, because empty ones were skipped above.
    const int64_t index = int64_t(a.dv.frames.size());
    hr = codec->AudioFrameSamples(rate, is625, index, &least, &most, &locked);
    if (FAILED(hr)) return hr;
    const bool good = SameSound(first, pack) && least + pack.extraSamples <= most;
    // The pack stores only the excess over the least count: with a least of 1580, an excess of 20
    // means 1600 samples. A frame that fails the test still takes up the locked count, so later
    // sound keeps its place.
    const int samples = good ? least + pack.extraSamples : locked;
    // `total` is still the sum of the earlier frames here, which makes it this frame's first
    // sample; it must grow only afterwards.
    a.dv.frames.push_back({f.offset, total, uint16_t(samples), !good});
    total += samples;
  }
  if (total == 0) return S_OK;
  a.totalBytes = total * a.wave.blockAlign;
  HRESULT hr = QzParsed_FinishAudio(&a);
  if (FAILED(hr)) return hr;
  try {
    media->streams.push_back(std::move(stream));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace

int QzDV_AudioRate(int rateCode) {
  static const int kRates[] = {48000, 44100, 32000};
  return rateCode >= 0 && rateCode < 3 ? kRates[rateCode] : 0;
}

HRESULT QzDV_ReadAudioSource(const QzFileAccess& file, int64_t frameOffset, bool is625, int area,
                             QzDVAudioSource* source) {
  *source = {};
  const int sequences = SequencesPerArea(is625);
  // In a 525 frame area 0 covers sequences 0 to 4 and area 1 covers 5 to 9.
  for (int d = area * sequences; d < (area + 1) * sequences; ++d) {
    const int k = (d & 1) ? kPackBlockOdd : kPackBlockEven;
    // Sequence 0 uses block 3, at 480 + 3 * 1280 = 4320 from the frame start; sequence 1 uses
    // block 0, at 12000 + 480 = 12480.
    const int64_t at = frameOffset + int64_t(d) * kSequenceBytes + kAudioBlocksStart + int64_t(k) * kAudioBlockStride;
    uint8_t b[kBlockBytes];
    if (!file.Holds(at, sizeof(b))) return S_OK;
    HRESULT hr = file.ReadAt(at, b, sizeof(b));
    if (FAILED(hr)) return hr;
    // The block's id must name an audio block of this sequence and number.
    if ((b[0] >> 5) != kAudioSectionType || (b[1] >> 4) != d || b[2] != k || b[3] != kAauxSourceHeader) continue;
    // The pack's four data bytes follow its header at b[3]. A last byte of 0x11 gives rate code 2
    // and quantisation 1, which is 32 kHz at 12 bits.
    source->present = true;
    source->extraSamples = b[4] & 0x3F;
    source->mode = b[5] & 0x0F;
    source->is625 = (b[6] & 0x20) != 0;
    source->rateCode = (b[7] >> 3) & 7;
    source->quantisation = b[7] & 7;
    return S_OK;
  }
  return S_OK;
}

HRESULT QzDV_AddAudioStreams(const QzFileAccess& file, const QzParsedVideo& video, QzParsedMedia* media) {
  IQzDVCodecService* codec = QzFio_GetDVCodecService();
  if (!codec) return S_OK;  // the video reports the missing codec
  const QzVideoFrameRef* first = nullptr;
  for (const QzVideoFrameRef& f : video.frames)
    if (f.size) {
      first = &f;
      break;
    }
  if (!first) return S_OK;
  // Relies on the height QzDV_DescribeVideo sets, so the video must have been described first.
  const bool is625 = video.native.biHeight == 576;
  QzDVAudioSource packs[2];
  for (int area = 0; area < 2; ++area) {
    HRESULT hr = QzDV_ReadAudioSource(file, first->offset, is625, area, &packs[area]);
    if (FAILED(hr)) return hr;
  }
  const QzDVAudioSource& p = packs[0];
  if (!p.present || p.mode == kQzDVNoAudioMode || p.is625 != is625 || !QzDV_AudioRate(p.rateCode)) return S_OK;
  if (p.quantisation == 0) return AddStream(file, video, is625, p, {QzDVAudioLayout::kStereo16, 0}, codec, media);
  if (p.quantisation != 1) return S_OK;  // 20-bit sound is not carried by these frames
  HRESULT hr = AddStream(file, video, is625, p, {QzDVAudioLayout::kPair12First, 0}, codec, media);
  // The second pair is added only if area 1 describes the same kind of sound; otherwise the first
  // pair stands alone.
  if (FAILED(hr) || !SameSound(p, packs[1])) return hr;
  return AddStream(file, video, is625, packs[1], {QzDVAudioLayout::kPair12Second, 1}, codec, media);
}
