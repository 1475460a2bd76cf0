/*
 * Converts, mixes and rearranges blocks of audio samples in seven storage types. Changes of type
 * or gain go through a double in -1..1: a ReadSample for the source, the gain, then a WriteSample
 * for the destination, with SSE2 and SSSE3 shortcuts for integers to 32-bit floats at unity gain.
 * Functions that only move samples between channels or frames copy bytes by sample size and never
 * convert. Those that average channels pick a reader and a writer at run time. No state is kept
 * between calls except a cached processor check.
 */
#include "kernel/audio/qzaudiosamples.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kernel/base/qzcpu.h"

namespace {

// Each scale is 2^(bits-1), so the lowest integer reads as exactly -1.0 and the highest as just
// under 1.0: 32767 / 32768 for 16 bits.
constexpr double kScale8 = 128.0;
constexpr double kScale16 = 32768.0;
constexpr double kScale24 = 8388608.0;
constexpr double kScale32 = 2147483648.0;
constexpr uint8_t kSilence8 = 0x80;

// Reading one sample as a double in -1..1 (floats as they are).
template <QzSampleType T> double ReadSample(const uint8_t* p);
// 8-bit samples are unsigned with their middle at 128: byte 0 reads as -1.0, 128 as 0 and 255 as
// 127/128.
template <> double ReadSample<QZSAMPLE_PCM8>(const uint8_t* p) { return (double(p[0]) - kScale8) / kScale8; }
template <> double ReadSample<QZSAMPLE_PCM16>(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, sizeof v);
  return v / kScale16;
}
template <> double ReadSample<QZSAMPLE_PCM24>(const uint8_t* p) {
  // The three little-endian bytes go to the top of the word so that the shift down by 8 carries
  // the sign: FF FF FF becomes 0xFFFFFF00, then -1.
  int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
  return v / kScale24;
}
template <> double ReadSample<QZSAMPLE_PCM32>(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v / kScale32;
}
template <> double ReadSample<QZSAMPLE_FLOAT32>(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <> double ReadSample<QZSAMPLE_FLOAT64>(const uint8_t* p) {
  double v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Rounded to nearest and saturated to [-scale, scale - 1]; NaN gives 0.
// Held to the range first (both ends are whole numbers, so rounding the held
// value gives what saturating the rounded one would), then rounded by the
// processor's conversion in its default mode, ties to even as nearbyint
// rounds: one instruction where the runtime's nearbyint is a call a sample.
int64_t ToInteger(double value, double scale) {
  // NaN has to leave here, because fmax returns its other argument for a NaN and the sample would
  // come out as full negative scale.
  if (!(value == value)) return 0;
  // At 16 bits, 1.0 scales to 32768 and is held to 32767, while -1.0 gives -32768 unchanged. The
  // upper end of the 32-bit range, 2147483647, is exact in a double, so the later narrowing casts
  // cannot overflow.
  const double held = std::fmin(std::fmax(value * scale, -scale), scale - 1.0);
  return _mm_cvtsd_si64(_mm_set_sd(held));
}

template <QzSampleType T> void WriteSample(uint8_t* p, double v);
// The signed result, -128 to 127, is moved up by 128 to the unsigned range 0 to 255.
template <> void WriteSample<QZSAMPLE_PCM8>(uint8_t* p, double v) { p[0] = uint8_t(ToInteger(v, kScale8) + 128); }
template <> void WriteSample<QZSAMPLE_PCM16>(uint8_t* p, double v) {
  int16_t s = int16_t(ToInteger(v, kScale16));
  std::memcpy(p, &s, sizeof s);
}
template <> void WriteSample<QZSAMPLE_PCM24>(uint8_t* p, double v) {
  uint32_t s = uint32_t(int32_t(ToInteger(v, kScale24)));
  p[0] = uint8_t(s);
  p[1] = uint8_t(s >> 8);
  p[2] = uint8_t(s >> 16);
}
template <> void WriteSample<QZSAMPLE_PCM32>(uint8_t* p, double v) {
  int32_t s = int32_t(ToInteger(v, kScale32));
  std::memcpy(p, &s, sizeof s);
}
// Floats are not held to -1..1: a value pushed past full scale by the gain stays as it is, and is
// only saturated if it is later written as an integer.
template <> void WriteSample<QZSAMPLE_FLOAT32>(uint8_t* p, double v) {
  float s = float(v);
  std::memcpy(p, &s, sizeof s);
}
template <> void WriteSample<QZSAMPLE_FLOAT64>(uint8_t* p, double v) { std::memcpy(p, &v, sizeof v); }

// Bytes one sample takes in memory. The 0 for an unlisted type is what Known tests, so a new type
// has to be added here as well as to the reader, writer and copy tables.
constexpr uint32_t Size(QzSampleType t) {
  switch (t) {
    case QZSAMPLE_PCM8: return 1;
    case QZSAMPLE_PCM16: return 2;
    case QZSAMPLE_PCM24: return 3;
    case QZSAMPLE_PCM32:
    case QZSAMPLE_PCM24IN32:
    case QZSAMPLE_FLOAT32: return 4;
    case QZSAMPLE_FLOAT64: return 8;
    default: return 0;
  }
}

// Integers to floats at unity gain, the reader stage's conversion of every
// file's samples. value x 2^-(bits-1) is what the general path makes of
// value / 2^(bits-1) x 1.0 rounded to a float: scaling by a power of two is
// exact, so both round the integer once, to the same float.
constexpr float kFloatScale16 = 1.0f / 32768.0f;
constexpr float kFloatScale24 = 1.0f / 8388608.0f;
constexpr float kFloatScale32 = 1.0f / 2147483648.0f;

void Pcm16ToFloat(float* d, const uint8_t* s, uint32_t samples) {
  uint32_t i = 0;
  const __m128 scale = _mm_set1_ps(kFloatScale16);
  for (; i + 8 <= samples; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + size_t(i) * 2));
    // Pairing each sample with itself puts it in the upper half of a 32-bit lane, and the
    // arithmetic shift brings it down with its sign: 0x8000 becomes 0x80008000, then 0xFFFF8000,
    // which is -32768 and scales to -1.0.
    const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
    const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
    _mm_storeu_ps(d + i, _mm_mul_ps(_mm_cvtepi32_ps(lo), scale));
    _mm_storeu_ps(d + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), scale));
  }
  for (; i < samples; ++i) {
    int16_t v;
    std::memcpy(&v, s + size_t(i) * 2, 2);
    d[i] = float(v) * kFloatScale16;
  }
}

// Sixteen 24-bit samples (48 bytes) at a time: each group of three bytes goes
// to the top of a 32-bit lane, then an arithmetic shift extends its sign.
__attribute__((target("ssse3"))) uint32_t Pcm24ToFloatSsse3(float* d, const uint8_t* s, uint32_t samples) {
  // An index of -1 makes the shuffle write a zero, so every lane gets a cleared low byte below its
  // three sample bytes.
  const __m128i spread = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
  const __m128 scale = _mm_set1_ps(kFloatScale24);
  uint32_t i = 0;
  // Each load reads 16 bytes of which 12 are used: the last group stops 4 bytes early.
  for (; i + 16 <= samples && (samples - i) * 3 >= 52; i += 16) {
    const uint8_t* p = s + size_t(i) * 3;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12 * k));
      const __m128i w = _mm_srai_epi32(_mm_shuffle_epi8(v, spread), 8);
      _mm_storeu_ps(d + i + 4 * k, _mm_mul_ps(_mm_cvtepi32_ps(w), scale));
    }
  }
  // The count done, a multiple of 16; the caller converts the rest from there.
  return i;
}

void Pcm24ToFloat(float* d, const uint8_t* s, uint32_t samples) {
  // The processor is asked once, on the first call. Without SSSE3 the count starts at 0 and the
  // plain loop below converts everything.
  static const bool ssse3 = (QzGetCPUSupport(QZCPU_SSSE3) & QZCPU_SSSE3) != 0;
  uint32_t i = ssse3 ? Pcm24ToFloatSsse3(d, s, samples) : 0;
  for (; i < samples; ++i) {
    const uint8_t* p = s + size_t(i) * 3;
    const int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
    d[i] = float(v) * kFloatScale24;
  }
}

void Pcm32ToFloat(float* d, const uint8_t* s, uint32_t samples) {
  uint32_t i = 0;
  const __m128 scale = _mm_set1_ps(kFloatScale32);
  for (; i + 4 <= samples; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + size_t(i) * 4));
    // A float holds 24 significant bits, so large 32-bit samples are rounded here: 2147483647
    // becomes 2147483648.0 and the output is exactly 1.0.
    _mm_storeu_ps(d + i, _mm_mul_ps(_mm_cvtepi32_ps(v), scale));
  }
  for (; i < samples; ++i) {
    int32_t v;
    std::memcpy(&v, s + size_t(i) * 4, 4);
    d[i] = float(v) * kFloatScale32;
  }
}

// The unity-gain integer-to-float routines above, for buffers apart.
template <QzSampleType S>
bool FastToFloat(void* destination, const void* source, uint32_t samples) {
  auto* d = static_cast<uint8_t*>(destination);
  auto* s = static_cast<const uint8_t*>(source);
  const size_t in = size_t(samples) * Size(S), out = size_t(samples) * sizeof(float);
  // The vector loops load several samples ahead of their stores, and going forwards the wider
  // output would run over input not yet read. Buffers that merely touch end to end pass this test.
  if (d < s + in && s < d + out) return false;  // overlapping: the general path
  auto* f = reinterpret_cast<float*>(d);
  if constexpr (S == QZSAMPLE_PCM16) Pcm16ToFloat(f, s, samples);
  else if constexpr (S == QZSAMPLE_PCM24) Pcm24ToFloat(f, s, samples);
  else if constexpr (S == QZSAMPLE_PCM32) Pcm32ToFloat(f, s, samples);
  else return false;
  return true;
}

// One instance exists for each pair of types. The gain is applied to the double before rounding
// and saturation, so an integer result is rounded once and clips at full scale without wrapping.
template <QzSampleType D, QzSampleType S>
void CopyConvert(void* destination, const void* source, uint32_t samples, float gain) {
  if constexpr (D == QZSAMPLE_FLOAT32 && (S == QZSAMPLE_PCM16 || S == QZSAMPLE_PCM24 || S == QZSAMPLE_PCM32)) {
    if (gain == 1.0f && FastToFloat<S>(destination, source, samples)) return;
  }
  auto* d = static_cast<uint8_t*>(destination);
  auto* s = static_cast<const uint8_t*>(source);
  if (D == S && gain == 1.0f) {
    // Equal types at unity gain are moved as bytes, which keeps each bit, NaN floats included, and
    // allows any overlap.
    std::memmove(d, s, size_t(samples) * Size(S));
    return;
  }
  const double g = gain;
  // Converting into a wider type in place must run from the end.
  if (Size(D) > Size(S) && d >= s && d < s + size_t(samples) * Size(S)) {
    for (uint32_t i = samples; i-- > 0;)
      WriteSample<D>(d + size_t(i) * Size(D), ReadSample<S>(s + size_t(i) * Size(S)) * g);
    return;
  }
  // With equal or narrower output in place, sample i is written no further on than where it was
  // read, so forwards is the right order.
  for (uint32_t i = 0; i < samples; ++i) WriteSample<D>(d + size_t(i) * Size(D), ReadSample<S>(s + size_t(i) * Size(S)) * g);
}

// Second half of the type lookup: the destination is already fixed as D and the source picks the
// instance. An unlisted source gives null.
template <QzSampleType D>
QzAudioCopyFunction FromSource(QzSampleType source) {
  switch (source) {
    case QZSAMPLE_PCM8: return &CopyConvert<D, QZSAMPLE_PCM8>;
    case QZSAMPLE_PCM16: return &CopyConvert<D, QZSAMPLE_PCM16>;
    case QZSAMPLE_PCM24: return &CopyConvert<D, QZSAMPLE_PCM24>;
    case QZSAMPLE_PCM32:
    // 24-in-32 samples share the 32-bit code, so they are scaled by 2^31 and their low byte is
    // read as part of the value.
    case QZSAMPLE_PCM24IN32: return &CopyConvert<D, QZSAMPLE_PCM32>;
    case QZSAMPLE_FLOAT32: return &CopyConvert<D, QZSAMPLE_FLOAT32>;
    case QZSAMPLE_FLOAT64: return &CopyConvert<D, QZSAMPLE_FLOAT64>;
    default: return nullptr;
  }
}

using Reader = double (*)(const uint8_t*);
using Writer = void (*)(uint8_t*, double);
// Readers and writers chosen at run time, for the averaging functions, which cost a call through a
// pointer for each sample. ReaderOf and WriterOf list the same types, so a caller that has tested
// one for null has tested both.
Reader ReaderOf(QzSampleType t) {
  switch (t) {
    case QZSAMPLE_PCM8: return &ReadSample<QZSAMPLE_PCM8>;
    case QZSAMPLE_PCM16: return &ReadSample<QZSAMPLE_PCM16>;
    case QZSAMPLE_PCM24: return &ReadSample<QZSAMPLE_PCM24>;
    case QZSAMPLE_PCM32:
    case QZSAMPLE_PCM24IN32: return &ReadSample<QZSAMPLE_PCM32>;
    case QZSAMPLE_FLOAT32: return &ReadSample<QZSAMPLE_FLOAT32>;
    case QZSAMPLE_FLOAT64: return &ReadSample<QZSAMPLE_FLOAT64>;
    default: return nullptr;
  }
}
Writer WriterOf(QzSampleType t) {
  switch (t) {
    case QZSAMPLE_PCM8: return &WriteSample<QZSAMPLE_PCM8>;
    case QZSAMPLE_PCM16: return &WriteSample<QZSAMPLE_PCM16>;
    case QZSAMPLE_PCM24: return &WriteSample<QZSAMPLE_PCM24>;
    case QZSAMPLE_PCM32:
    case QZSAMPLE_PCM24IN32: return &WriteSample<QZSAMPLE_PCM32>;
    case QZSAMPLE_FLOAT32: return &WriteSample<QZSAMPLE_FLOAT32>;
    case QZSAMPLE_FLOAT64: return &WriteSample<QZSAMPLE_FLOAT64>;
    default: return nullptr;
  }
}

void SilenceSample(uint8_t* p, QzSampleType type) {
  if (type == QZSAMPLE_PCM8) *p = kSilence8;
  else std::memset(p, 0, Size(type));
}

bool Known(QzSampleType t) { return Size(t) != 0; }

}  // namespace

// Maps a wave format to a sample type by its tag and container size; a null or unsupported format
// gives QZSAMPLE_NONE. The valid-bits field of an extensible format is not read, so 24 valid bits
// in a 32-bit container give QZSAMPLE_PCM32.
QzSampleType QzAudio_GetSampleType(const WAVEFORMATEX* format) {
  if (!format) return QZSAMPLE_NONE;
  WORD tag = format->wFormatTag;
  // SubFormat lies beyond the plain structure, so it may be read only when cbSize says the extra
  // bytes are there.
  if (tag == WAVE_FORMAT_EXTENSIBLE && format->cbSize >= sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) {
    const auto* ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format);
    // Subformats are {tag-0000-0010-8000-00AA00389B71}.
    static const GUID kBase = {0, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    GUID sub = ext->SubFormat;
    const DWORD subTag = sub.Data1;
    // With the first field cleared, one comparison checks the fixed part of the GUID; the saved
    // field then serves as an ordinary tag below.
    sub.Data1 = 0;
    if (!IsEqualGUID(sub, kBase) || subTag > 0xFFFF) return QZSAMPLE_NONE;
    tag = WORD(subTag);
  }
  if (tag == WAVE_FORMAT_PCM) {
    switch (format->wBitsPerSample) {
      case 8: return QZSAMPLE_PCM8;
      case 16: return QZSAMPLE_PCM16;
      case 24: return QZSAMPLE_PCM24;
      case 32: return QZSAMPLE_PCM32;
      default: return QZSAMPLE_NONE;
    }
  }
  if (tag == WAVE_FORMAT_IEEE_FLOAT) {
    if (format->wBitsPerSample == 32) return QZSAMPLE_FLOAT32;
    if (format->wBitsPerSample == 64) return QZSAMPLE_FLOAT64;
  }
  return QZSAMPLE_NONE;
}

uint32_t QzAudio_SampleBytes(QzSampleType type) { return Known(type) ? Size(type) : 0; }

QzAudioCopyFunction QzAudio_GetCopyFunction2(QzSampleType destinationType, QzSampleType sourceType) {
  switch (destinationType) {
    case QZSAMPLE_PCM8: return FromSource<QZSAMPLE_PCM8>(sourceType);
    case QZSAMPLE_PCM16: return FromSource<QZSAMPLE_PCM16>(sourceType);
    case QZSAMPLE_PCM24: return FromSource<QZSAMPLE_PCM24>(sourceType);
    case QZSAMPLE_PCM32:
    case QZSAMPLE_PCM24IN32: return FromSource<QZSAMPLE_PCM32>(sourceType);
    case QZSAMPLE_FLOAT32: return FromSource<QZSAMPLE_FLOAT32>(sourceType);
    case QZSAMPLE_FLOAT64: return FromSource<QZSAMPLE_FLOAT64>(sourceType);
    default: return nullptr;
  }
}

HRESULT QzAudio_Copy(void* destination, QzSampleType destinationType, const void* source, QzSampleType sourceType,
                     uint32_t frames, uint32_t channels, float gain) {
  QzAudioCopyFunction copy = QzAudio_GetCopyFunction2(destinationType, sourceType);
  // Null buffers are accepted when there are no frames to copy; an unknown type on either side is
  // refused even then.
  if (!copy || (frames && (!destination || !source))) return E_INVALIDARG;
  copy(destination, source, frames * channels, gain);
  return S_OK;
}

void QzAudio_FillSilence(void* destination, QzSampleType type, uint32_t frames, uint32_t channels) {
  if (!Known(type) || !destination) return;
  const size_t bytes = size_t(frames) * channels * Size(type);
  // Silence is one repeated byte in every type, so a single fill does for samples of any width.
  std::memset(destination, type == QZSAMPLE_PCM8 ? kSilence8 : 0, bytes);
}

// Adds to what the destination already holds, so it must be filled beforehand, with silence or an
// earlier mix. Sums are not limited and may pass 1.0.
void QzAudio_Mix(float* destination, const float* source, uint32_t frames, uint32_t channels, float gain) {
  const size_t n = size_t(frames) * channels;
  for (size_t i = 0; i < n; ++i) destination[i] += gain * source[i];
}

void QzAudio_MixChannels(float* destination, uint32_t destinationChannels, uint32_t destinationChannel,
                         const float* source, uint32_t sourceChannels, uint32_t sourceChannel, uint32_t frames,
                         float gain) {
  // The two strides are independent: with a mono source and a stereo destination, channel 1, frame
  // 3 adds source[3] to destination[7]. Both channel indexes must be below their channel counts.
  for (uint32_t f = 0; f < frames; ++f)
    destination[size_t(f) * destinationChannels + destinationChannel] +=
        gain * source[size_t(f) * sourceChannels + sourceChannel];
}

// Each plane needs room for `frames` samples and must lie apart from the interleaved data. For
// 24-bit stereo, frame 2 of channel 1 is read at byte (2 * 2 + 1) * 3 = 15. An unknown type has
// size 0, so nothing is copied.
void QzAudio_Deinterleave(void* const* planes, const void* interleaved, QzSampleType type, uint32_t frames,
                          uint32_t channels) {
  const uint32_t b = QzAudio_SampleBytes(type);
  const auto* s = static_cast<const uint8_t*>(interleaved);
  for (uint32_t c = 0; c < channels; ++c) {
    auto* d = static_cast<uint8_t*>(planes[c]);
    for (uint32_t f = 0; f < frames; ++f) std::memcpy(d + size_t(f) * b, s + (size_t(f) * channels + c) * b, b);
  }
}

// The inverse of QzAudio_Deinterleave, with the same layout and the same need for separate
// buffers.
void QzAudio_Interleave(void* interleaved, const void* const* planes, QzSampleType type, uint32_t frames,
                        uint32_t channels) {
  const uint32_t b = QzAudio_SampleBytes(type);
  auto* d = static_cast<uint8_t*>(interleaved);
  for (uint32_t c = 0; c < channels; ++c) {
    const auto* s = static_cast<const uint8_t*>(planes[c]);
    for (uint32_t f = 0; f < frames; ++f) std::memcpy(d + (size_t(f) * channels + c) * b, s + size_t(f) * b, b);
  }
}

void QzAudio_ExtractChannel(void* destination, const void* source, QzSampleType type, uint32_t frames,
                            uint32_t channels, uint32_t channel) {
  const uint32_t b = QzAudio_SampleBytes(type);
  auto* d = static_cast<uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  // Forwards is safe in place: frame f is written at or before where it was read.
  for (uint32_t f = 0; f < frames; ++f) std::memmove(d + size_t(f) * b, s + (size_t(f) * channels + channel) * b, b);
}

// Takes channels `first` and `first` + 1 of each frame as one block, so `first` + 1 must be below
// `channels`. In place this works forwards, as frame f is written at sample 2f and read at
// `channels` * f + `first`, never earlier.
void QzAudio_ExtractChannelPair(void* destination, const void* source, QzSampleType type, uint32_t frames,
                                uint32_t channels, uint32_t first) {
  const uint32_t b = QzAudio_SampleBytes(type);
  auto* d = static_cast<uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  for (uint32_t f = 0; f < frames; ++f)
    std::memmove(d + size_t(f) * 2 * b, s + (size_t(f) * channels + first) * b, 2 * size_t(b));
}

void QzAudio_CopyChannelToChannel(void* buffer, QzSampleType type, uint32_t frames, uint32_t channels, uint32_t from,
                                  uint32_t to) {
  const uint32_t b = QzAudio_SampleBytes(type);
  auto* p = static_cast<uint8_t*>(buffer);
  for (uint32_t f = 0; f < frames; ++f)
    std::memcpy(p + (size_t(f) * channels + to) * b, p + (size_t(f) * channels + from) * b, b);
}

// Goes sample by sample, since the silent bytes lie between those of other channels, which keep
// their values.
void QzAudio_MuteChannel(void* buffer, QzSampleType type, uint32_t frames, uint32_t channels, uint32_t channel) {
  if (!Known(type)) return;
  const uint32_t b = Size(type);
  auto* p = static_cast<uint8_t*>(buffer);
  for (uint32_t f = 0; f < frames; ++f) SilenceSample(p + (size_t(f) * channels + channel) * b, type);
}

// Every output channel gets the mean of its frame. The whole frame is read before any of it is
// written, so source and destination may be the same buffer.
void QzAudio_MonoChannel(void* destination, const void* source, QzSampleType type, uint32_t frames,
                         uint32_t channels) {
  Reader read = ReaderOf(type);
  Writer write = WriterOf(type);
  if (!read || !channels) return;
  const uint32_t b = Size(type);
  auto* d = static_cast<uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  for (uint32_t f = 0; f < frames; ++f) {
    double sum = 0;
    for (uint32_t c = 0; c < channels; ++c) sum += read(s + (size_t(f) * channels + c) * b);
    // The sum is kept in a double and divided before writing, so loud channels do not clip on the
    // way: 16-bit samples 16384 and 0 read as 0.5 and 0, and both become 0.25, or 8192.
    const double mean = sum / channels;
    for (uint32_t c = 0; c < channels; ++c) write(d + (size_t(f) * channels + c) * b, mean);
  }
}

// Folds each frame to a single averaged sample. It also works in place, since output sample f
// never lies past the start of input frame f, and that frame has been read by then.
void QzAudio_ChannelChangeAvg(void* destination, const void* source, QzSampleType type, uint32_t frames,
                              uint32_t sourceChannels) {
  Reader read = ReaderOf(type);
  Writer write = WriterOf(type);
  if (!read || !sourceChannels) return;
  const uint32_t b = Size(type);
  auto* d = static_cast<uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  for (uint32_t f = 0; f < frames; ++f) {
    double sum = 0;
    for (uint32_t c = 0; c < sourceChannels; ++c) sum += read(s + (size_t(f) * sourceChannels + c) * b);
    write(d + size_t(f) * b, sum / sourceChannels);
  }
}

void QzAudio_SwapStereoChannels(void* buffer, QzSampleType type, uint32_t frames) {
  QzAudio_CopySwapStereoChannels(buffer, buffer, type, frames);
}

void QzAudio_CopySwapStereoChannels(void* destination, const void* source, QzSampleType type, uint32_t frames) {
  const uint32_t b = QzAudio_SampleBytes(type);
  auto* d = static_cast<uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  // Eight bytes hold the widest sample, a 64-bit float.
  uint8_t left[8];
  for (uint32_t f = 0; f < frames; ++f) {
    const uint8_t* in = s + size_t(f) * 2 * b;
    uint8_t* out = d + size_t(f) * 2 * b;
    // When both buffers are the same, the next copy overwrites the left sample, so it is kept
    // aside first.
    std::memcpy(left, in, b);
    std::memmove(out, in + b, b);
    std::memcpy(out + b, left, b);
  }
}

void QzAudio_CopyChannelToAll(void* destination, const void* source, QzSampleType type, uint32_t frames,
                              uint32_t channels, uint32_t channel) {
  // As many channels go out as come in, so in place each frame is rewritten where it stands.
  QzAudio_CopyChannelToMultiMono(destination, source, type, frames, channels, channel, channels);
}

void QzAudio_CopyChannelToMultiMono(void* destination, const void* source, QzSampleType type, uint32_t frames,
                                    uint32_t sourceChannels, uint32_t channel, uint32_t outputChannels) {
  const uint32_t b = QzAudio_SampleBytes(type);
  auto* d = static_cast<uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  uint8_t sample[8];
  auto one = [&](uint32_t f) {
    // The sample is taken out before the fan-out because in place the first writes may land on it.
    std::memcpy(sample, s + (size_t(f) * sourceChannels + channel) * b, b);
    for (uint32_t c = 0; c < outputChannels; ++c) std::memcpy(d + (size_t(f) * outputChannels + c) * b, sample, b);
  };
  // A wider output in place must run from the end, a narrower one from the start.
  if (outputChannels > sourceChannels) {
    // Mono to stereo in place: forwards, frame 0 would fill slots 0 and 1 and destroy frame 1,
    // which sits in slot 1. From the end, frame f fills slots 2f and 2f + 1, beyond every frame
    // still unread.
    for (uint32_t f = frames; f-- > 0;) one(f);
  } else {
    for (uint32_t f = 0; f < frames; ++f) one(f);
  }
}

// Reverses the order of frames while the channels inside each frame keep theirs. The buffers must
// be either the same or fully apart, since partly overlapping ones would have frames overwritten
// before they are read.
void QzAudio_Reverse(void* destination, const void* source, QzSampleType type, uint32_t frames, uint32_t channels) {
  const size_t frame = size_t(QzAudio_SampleBytes(type)) * channels;
  // Leaving on zero frames also keeps frames - 1 below from wrapping round.
  if (!frame || !frames) return;
  auto* d = static_cast<uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  if (d == s) {
    std::vector<uint8_t> t(frame);
    // Swaps from both ends inwards, with one frame of scratch space; of 5 frames, 0 and 4 then 1
    // and 3 change places, and the middle one stays.
    for (uint32_t i = 0, j = frames - 1; i < j; ++i, --j) {
      std::memcpy(t.data(), d + i * frame, frame);
      std::memcpy(d + i * frame, d + size_t(j) * frame, frame);
      std::memcpy(d + size_t(j) * frame, t.data(), frame);
    }
    return;
  }
  for (uint32_t i = 0; i < frames; ++i) std::memcpy(d + size_t(i) * frame, s + size_t(frames - 1 - i) * frame, frame);
}
