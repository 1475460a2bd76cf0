#include "kernel/fileio/qzwaveformat.h"

#include <cstring>

namespace {

constexpr uint32_t kMaxChannels = 64;
constexpr uint32_t kMaxRate = 1536000;  // 8 x 192 kHz
// The wave sub-formats: the format tag in the first word of this base GUID.
const GUID kSubtypePcm = {WAVE_FORMAT_PCM, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const GUID kSubtypeFloat = {WAVE_FORMAT_IEEE_FLOAT, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

}  // namespace

QzSampleType QzSampleType_FromBits(bool isFloat, int bitsPerSample) {
  if (isFloat) {
    if (bitsPerSample == 32) return QZSAMPLE_FLOAT32;
    if (bitsPerSample == 64) return QZSAMPLE_FLOAT64;
    return QZSAMPLE_NONE;
  }
  switch (bitsPerSample) {
    case 8: return QZSAMPLE_PCM8;
    case 16: return QZSAMPLE_PCM16;
    case 24: return QZSAMPLE_PCM24;
    case 32: return QZSAMPLE_PCM32;
    default: return QZSAMPLE_NONE;
  }
}

int QzSampleType_Bytes(QzSampleType type) {
  switch (type) {
    case QZSAMPLE_PCM8: return 1;
    case QZSAMPLE_PCM16: return 2;
    case QZSAMPLE_PCM24: return 3;
    case QZSAMPLE_PCM32:
    case QZSAMPLE_FLOAT32:
    case QZSAMPLE_PCM24IN32: return 4;
    case QZSAMPLE_FLOAT64: return 8;
    default: return 0;
  }
}

void _qzwaveformat::Init(QzSampleType type, uint32_t rate, uint16_t channelCount) {
  const uint32_t mask = channelMask;
  std::memset(this, 0, sizeof(*this));
  channelMask = mask;
  const int bytes = QzSampleType_Bytes(type);
  if (!bytes) return;
  size = QZWAVEFORMAT_SIZE;
  sampleType = type;
  formatTag = (type == QZSAMPLE_FLOAT32 || type == QZSAMPLE_FLOAT64) ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
  sampleRate = rate;
  channels = channelCount;
  blockAlign = static_cast<uint16_t>(bytes * channelCount);
  bitsPerSample = static_cast<uint16_t>(bytes * 8);
  validBits = type == QZSAMPLE_PCM24IN32 ? 24 : bitsPerSample;
  bytesPerSecond = rate * blockAlign;
}

HRESULT _qzwaveformat::InitAsWfx(const WAVEFORMATEX* format, uint32_t bytes) {
  if (!format || bytes < sizeof(PCMWAVEFORMAT)) return E_INVALIDARG;
  if (format->nChannels == 0 || format->nChannels > kMaxChannels || format->nSamplesPerSec == 0 ||
      format->nSamplesPerSec > kMaxRate || format->nBlockAlign == 0)
    return E_INVALIDARG;
  WORD tag = format->wFormatTag;
  uint32_t mask = 0;
  uint16_t valid = format->wBitsPerSample;
  GUID subFormat{};
  if (tag == WAVE_FORMAT_EXTENSIBLE) {
    if (bytes < sizeof(WAVEFORMATEXTENSIBLE) || format->cbSize < 22) return E_INVALIDARG;
    const auto* ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format);
    subFormat = ext->SubFormat;
    mask = ext->dwChannelMask;
    if (ext->Samples.wValidBitsPerSample) valid = ext->Samples.wValidBitsPerSample;
    if (subFormat == kSubtypePcm)
      tag = WAVE_FORMAT_PCM;
    else if (subFormat == kSubtypeFloat)
      tag = WAVE_FORMAT_IEEE_FLOAT;
    else
      tag = static_cast<WORD>(subFormat.Data1);  // the tag a wave GUID carries in its first word
  }
  QzSampleType type = QZSAMPLE_NONE;
  if (tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT) {
    type = QzSampleType_FromBits(tag == WAVE_FORMAT_IEEE_FLOAT, format->wBitsPerSample);
    if (type == QZSAMPLE_PCM32 && valid == 24) type = QZSAMPLE_PCM24IN32;
    if (type == QZSAMPLE_NONE) return E_INVALIDARG;
    if (format->nBlockAlign != QzSampleType_Bytes(type) * format->nChannels) return E_INVALIDARG;
    if (valid == 0 || valid > format->wBitsPerSample) return E_INVALIDARG;
  }
  std::memset(this, 0, sizeof(*this));
  size = QZWAVEFORMAT_SIZE;
  sampleType = type;
  formatTag = tag;
  sampleRate = format->nSamplesPerSec;
  channels = format->nChannels;
  blockAlign = format->nBlockAlign;
  channelMask = mask;
  bitsPerSample = format->wBitsPerSample;
  validBits = valid;
  bytesPerSecond = format->nAvgBytesPerSec;
  return S_OK;
}

void _qzwaveformat::ToWfx(WAVEFORMATEXTENSIBLE* out) const {
  std::memset(out, 0, sizeof(*out));
  out->Format.nChannels = channels;
  out->Format.nSamplesPerSec = sampleRate;
  out->Format.nBlockAlign = blockAlign;
  out->Format.nAvgBytesPerSec = bytesPerSecond;
  out->Format.wBitsPerSample = bitsPerSample;
  const bool plain = formatTag == WAVE_FORMAT_PCM || formatTag == WAVE_FORMAT_IEEE_FLOAT;
  if (plain && (channels > 2 || channelMask != 0 || bitsPerSample > 16 || validBits != bitsPerSample)) {
    out->Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    out->Format.cbSize = 22;
    out->Samples.wValidBitsPerSample = validBits;
    out->dwChannelMask = channelMask;
    out->SubFormat = formatTag == WAVE_FORMAT_PCM ? kSubtypePcm : kSubtypeFloat;
  } else {
    out->Format.wFormatTag = formatTag;
  }
}

bool _qzwaveformat::SameSamples(const _qzwaveformat& other) const {
  return sampleType == other.sampleType && formatTag == other.formatTag && sampleRate == other.sampleRate &&
         channels == other.channels && blockAlign == other.blockAlign;
}
