#include "interchange/aaf/aafessenceformat.h"

#include <cmath>
#include <cstring>

#include "kernel/fileio/readers/fileaccess.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr uint16_t kWavePcm = 1;
constexpr uint16_t kWaveFloat = 3;
constexpr size_t kRiffHeaderBytes = 12;
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kWaveFormatBytes = 16;  // through the bits per sample
constexpr size_t kAiffCommonBytes = 18;
// A channel count or rate past these is not a sound file's: the source keeps
// the defaults rather than make tracks of it.
constexpr int kEssenceMaxChannels = 64;
constexpr double kEssenceMaxRate = 1536000.0;

bool Tag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// The body of the first chunk of `id` after the form header; null when none.
// The chunk's size is as stored: the caller checks what it reads against
// `available`, the bytes the file holds after the chunk's header.
const uint8_t* FindChunk(const uint8_t* bytes, size_t size, const char* id, bool bigEndian, uint32_t* chunkSize,
                         size_t* available) {
  for (size_t at = kRiffHeaderBytes; at + kChunkHeaderBytes <= size;) {
    const uint32_t length = bigEndian ? QzBe32(bytes + at + 4) : QzLe32(bytes + at + 4);
    const size_t body = at + kChunkHeaderBytes;
    if (Tag(bytes + at, id)) {
      *chunkSize = length;
      *available = size - body;
      return bytes + body;
    }
    const uint64_t next = uint64_t(body) + length + (length & 1);
    if (next > size) break;
    at = static_cast<size_t>(next);
  }
  return nullptr;
}

bool Usable(int channels, double rate) {
  return channels > 0 && channels <= kEssenceMaxChannels && rate >= 1.0 && rate <= kEssenceMaxRate;
}

}  // namespace

HRESULT AAF_ReadWaveFormat(const uint8_t* bytes, size_t size, int* channels, AAF::Rational* rate) {
  if (!channels || !rate || (!bytes && size)) return E_POINTER;
  if (size < kRiffHeaderBytes || !Tag(bytes, "RIFF")) return QZ_E_NOTRIFF;
  if (!Tag(bytes + 8, "WAVE")) return QZ_E_MALFORMED;
  uint32_t formatSize = 0, dataSize = 0;
  size_t formatAvailable = 0, dataAvailable = 0;
  const uint8_t* format = FindChunk(bytes, size, "fmt ", false, &formatSize, &formatAvailable);
  if (!format || formatSize < kWaveFormatBytes || formatAvailable < kWaveFormatBytes) return QZ_E_SHORTRECORD;
  if (!FindChunk(bytes, size, "data", false, &dataSize, &dataAvailable)) return QZ_E_SHORTRECORD;
  const uint16_t tag = QzLe16(format);
  const int count = QzLe16(format + 2);
  const uint32_t samplesPerSecond = QzLe32(format + 4);
  const uint16_t blockAlign = QzLe16(format + 12);
  if ((tag == kWavePcm || tag == kWaveFloat) && blockAlign == 0) return QZ_E_MALFORMED;
  if (!Usable(count, samplesPerSecond)) return QZ_E_MALFORMED;
  *channels = count;
  *rate = AAF::Rational{static_cast<int32_t>(samplesPerSecond), 1};
  return S_OK;
}

HRESULT AAF_ReadAiffFormat(const uint8_t* bytes, size_t size, int* channels, AAF::Rational* rate) {
  if (!channels || !rate || (!bytes && size)) return E_POINTER;
  if (size < kRiffHeaderBytes || !Tag(bytes, "FORM") || !(Tag(bytes + 8, "AIFF") || Tag(bytes + 8, "AIFC")))
    return QZ_E_MALFORMED;
  uint32_t commonSize = 0;
  size_t available = 0;
  const uint8_t* common = FindChunk(bytes, size, "COMM", true, &commonSize, &available);
  if (!common) return QZ_E_NOTFOUND;
  if (commonSize < kAiffCommonBytes || available < kAiffCommonBytes) return QZ_E_SHORTRECORD;
  const int count = QzBe16(common);
  const double samplesPerSecond = QzBeExtended80(common + 8);
  if (!Usable(count, samplesPerSecond)) return QZ_E_MALFORMED;
  *channels = count;
  *rate = AAF::Rational{static_cast<int32_t>(std::lround(samplesPerSecond)), 1};
  return S_OK;
}
