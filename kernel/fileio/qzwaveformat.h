// The kernel's audio format record, the sample types of uncompressed audio and
// the audio extension that travels with it in a stream format record.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

// Sample types of interleaved uncompressed audio. 0 is a format the kernel does
// not handle sample by sample (compressed or unknown).
enum QzSampleType : uint16_t {
  QZSAMPLE_NONE = 0,
  QZSAMPLE_PCM8 = 16,      // unsigned 8-bit
  QZSAMPLE_PCM16 = 17,     // signed 16-bit little-endian
  QZSAMPLE_PCM24 = 18,     // signed 24-bit little-endian, packed
  QZSAMPLE_PCM32 = 19,     // signed 32-bit little-endian
  QZSAMPLE_FLOAT32 = 64,   // IEEE float
  QZSAMPLE_FLOAT64 = 65,   // IEEE double
  QZSAMPLE_PCM24IN32 = 66, // 24 valid bits in a 32-bit container
};

// The sample type of PCM or float samples of that many bits; QZSAMPLE_NONE when none.
QzSampleType QzSampleType_FromBits(bool isFloat, int bitsPerSample);
// Bytes of one sample of the type; 0 for QZSAMPLE_NONE.
int QzSampleType_Bytes(QzSampleType type);

constexpr uint32_t QZWAVEFORMAT_SIZE = 40;

#pragma pack(push, 4)
// 40 bytes at offset 88 of an audio stream format record.
struct _qzwaveformat {
  uint32_t size;            // +0: 40; 0 in an empty record
  uint16_t sampleType;      // +4: QzSampleType
  uint16_t formatTag;       // +6: WAVE_FORMAT_PCM, WAVE_FORMAT_IEEE_FLOAT or a codec's tag
  uint32_t sampleRate;      // +8
  uint16_t channels;        // +12
  uint16_t blockAlign;      // +14: bytes per sample frame
  uint32_t channelMask;     // +16: speaker positions (SPEAKER_*), 0 when not given
  uint16_t bitsPerSample;   // +20
  uint16_t validBits;       // +22: valid bits per sample, at most bitsPerSample
  uint32_t bytesPerSecond;  // +24
  uint8_t reserved[12];

  // Fills the record for interleaved samples of a sample type (`type` 0 leaves it
  // empty). The channel mask is kept.
  void Init(QzSampleType type, uint32_t rate, uint16_t channelCount);
  // Fills it from a wave format (WAVEFORMATEXTENSIBLE included; `bytes` the
  // size of what `format` points at). E_INVALIDARG for a format that does not
  // hold together (no channels, no rate, a block align too small).
  HRESULT InitAsWfx(const WAVEFORMATEX* format, uint32_t bytes);
  // The wave format of the record: WAVEFORMATEXTENSIBLE when it has more than
  // two channels, a channel mask or more than 16 bits, else a WAVEFORMATEX.
  void ToWfx(WAVEFORMATEXTENSIBLE* out) const;
  uint16_t FormatTag() const { return formatTag; }
  uint16_t BitsPerSample() const { return bitsPerSample; }
  bool IsEmpty() const { return size == 0 || sampleRate == 0 || channels == 0; }
  // The same delivered samples: sample type, rate, channels and block align.
  bool SameSamples(const _qzwaveformat& other) const;
};
static_assert(sizeof(_qzwaveformat) == QZWAVEFORMAT_SIZE, "exchanged record");

constexpr uint32_t QZAUDIOEXTENSION_SIZE = 32;

// 32 bytes at offset 24 of an audio stream format record: the channel record.
struct tQZAUDIOEXTENSION {
  uint32_t size;         // 32
  uint32_t channelMask;
  uint16_t channels;
  uint16_t validBits;
  GUID subFormat;        // KSDATAFORMAT_SUBTYPE_* of an extensible format, else zero
  uint32_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(tQZAUDIOEXTENSION) == QZAUDIOEXTENSION_SIZE, "exchanged record");
