// WAV (RIFF), RF64 and BW64 (64-bit sizes in a ds64 chunk) and Wave64 (GUID
// chunks with 64-bit sizes): uncompressed PCM and float audio.
#include <cstring>

#include "kernel/fileio/formats/builtinformats.h"
#include "kernel/fileio/formats/wavemarkers.h"
#include "kernel/fileio/readers/mediafile.h"
#include "kernel/fileio/readers/riffinfo.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr uint32_t kWaveFormatRiff = QzFourCC('R', 'I', 'F', 'F');
constexpr uint32_t kRf64 = QzFourCC('R', 'F', '6', '4');
constexpr uint32_t kBw64 = QzFourCC('B', 'W', '6', '4');
constexpr uint32_t kWave = QzFourCC('W', 'A', 'V', 'E');
constexpr uint32_t kFmt = QzFourCC('f', 'm', 't', ' ');
constexpr uint32_t kData = QzFourCC('d', 'a', 't', 'a');
constexpr uint32_t kDs64 = QzFourCC('d', 's', '6', '4');
constexpr uint32_t kWaveFormatList = QzFourCC('L', 'I', 'S', 'T');
constexpr uint32_t kWaveFormatInfo = QzFourCC('I', 'N', 'F', 'O');
// A 32-bit data size with this value in RF64 or BW64 means that the real size stands in the ds64
// chunk.
constexpr uint32_t kSizeInDs64 = 0xFFFFFFFFu;
constexpr uint32_t kWaveFormatMaxFormatBytes = 1024;
// Bounds the walk through a file made of a great many tiny chunks.
constexpr int kWaveFormatMaxChunks = 100000;

// Wave64 chunk ids.
const GUID kW64Riff = {0x66666972, 0x912e, 0x11cf, {0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0x00, 0x00}};
const GUID kW64Wave = {0x65766177, 0xacf3, 0x11d3, {0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a}};
const GUID kW64Fmt = {0x20746d66, 0xacf3, 0x11d3, {0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a}};
const GUID kW64Data = {0x61746164, 0xacf3, 0x11d3, {0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a}};
// A 16-byte GUID and a 64-bit size. The stored size counts these 24 bytes too, unlike a RIFF chunk
// size.
constexpr int64_t kW64HeaderBytes = 24;

// Reads a format chunk for both parsers, which first check that it lies inside the file. Anything
// beyond kWaveFormatMaxFormatBytes is ignored.
HRESULT TakeFormat(const QzFileAccess& file, int64_t offset, int64_t size, QzParsedAudio* audio) {
  if (size < 16) return QZ_E_MALFORMED;
  uint8_t bytes[kWaveFormatMaxFormatBytes] = {};
  const uint32_t n = size > kWaveFormatMaxFormatBytes ? kWaveFormatMaxFormatBytes : static_cast<uint32_t>(size);
  HRESULT hr = file.ReadAt(offset, bytes, n);
  if (FAILED(hr)) return hr;
  WAVEFORMATEXTENSIBLE format{};
  std::memcpy(&format, bytes, n < sizeof(format) ? n : sizeof(format));
  // The plain 16-byte PCM format ends before cbSize, and 17 bytes would bring in only half of it,
  // so the field counts as 0 below 18 bytes.
  if (n < sizeof(WAVEFORMATEX)) format.Format.cbSize = 0;
  const WORD tag = format.Format.wFormatTag;
  // Without this check a cut-off extensible format would be judged by a SubFormat partly filled
  // with zeros.
  if (tag == WAVE_FORMAT_EXTENSIBLE && n < sizeof(WAVEFORMATEXTENSIBLE)) return QZ_E_MALFORMED;
  hr = audio->wave.InitAsWfx(&format.Format, n);
  if (FAILED(hr)) return QZ_E_MALFORMED;
  if (audio->wave.sampleType == QZSAMPLE_NONE) return QZ_E_NOCODEC;  // compressed: not ours to decode
  return S_OK;
}

// An offset of -1 means no data chunk was met. A chunk that is present but empty has a valid
// offset and size 0.
struct DataChunk {
  int64_t offset = -1;
  int64_t size = 0;
};

// Walks the chunks once, noting the format, the place of the samples and the marker chunks, and
// builds the stream only after the walk, because marker chunks may come before or after the data.
// QZ_E_NOREADER means the file is not RIFF WAVE at all; QZ_E_MALFORMED means it is one but broken.
HRESULT ParseRiffWave(const QzFileAccess& file, QzParsedMedia* media) {
  uint8_t head[12];
  HRESULT hr = file.ReadAt(0, head, sizeof(head));
  if (FAILED(hr)) return hr;
  const uint32_t magic = QzLe32(head);
  if ((magic != kWaveFormatRiff && magic != kRf64 && magic != kBw64) || QzLe32(head + 8) != kWave) return QZ_E_NOREADER;
  const bool wide = magic != kWaveFormatRiff;
  int64_t dataSize64 = -1;
  QzParsedStream stream;
  stream.type = QZSTREAM_AUDIO;
  bool haveFormat = false;
  DataChunk data;
  QzWaveMarkerReader markers;
  int64_t at = 12;
  for (int chunks = 0; at + 8 <= file.Size() && chunks < kWaveFormatMaxChunks; ++chunks) {
    uint8_t ch[8];
    hr = file.ReadAt(at, ch, sizeof(ch));
    if (FAILED(hr)) return hr;
    const uint32_t id = QzLe32(ch);
    int64_t size = QzLe32(ch + 4);
    const int64_t body = at + 8;
    if (id == kDs64 && wide) {
      uint8_t ds[24];
      if (size < 24 || FAILED(file.ReadAt(body, ds, sizeof(ds)))) return QZ_E_MALFORMED;
      // The ds64 body begins with the 64-bit RIFF size, so the data size is at offset 8. A value
      // above INT64_MAX turns negative and is refused.
      dataSize64 = static_cast<int64_t>(QzLe64(ds + 8));
      if (dataSize64 < 0) return QZ_E_MALFORMED;
    }
    if (id == kData && wide && size == kSizeInDs64) {
      // The ds64 chunk has to come before the data chunk that relies on it; otherwise dataSize64
      // is still -1 here.
      if (dataSize64 < 0) return QZ_E_MALFORMED;
      size = dataSize64;
    }
    const int64_t left = file.Size() - body;
    if (id == kData) {
      // A recording cut short keeps the samples it has.
      data.offset = body;
      // With a stated size of 1000 and 600 bytes left, 600 are kept and the walk ends, since
      // nothing can follow.
      data.size = size > left ? left : size;
      if (size >= left) break;
    } else if (id == kFmt) {
      // Samples may be cut short, but a format that runs past the end of the file cannot be relied
      // on, so it fails the file.
      if (size > left) return QZ_E_MALFORMED;
      hr = TakeFormat(file, body, size, &stream.audio);
      if (FAILED(hr)) return hr;
      haveFormat = true;
    } else if (id == kWaveFormatList && size >= 4 && size <= left) {
      uint8_t type[4];
      if (SUCCEEDED(file.ReadAt(body, type, 4)) && QzLe32(type) == kWaveFormatInfo)
        QzRiff_ReadInfoList(file, body + 4, size - 4, media);
      else if (QzLe32(type) == kWaveAdtlList)
        markers.ReadAdtl(file, body + 4, size - 4);
    } else if (id == kWaveCueChunk && size <= left) {
      markers.ReadCue(file, body, size);
    } else if (id == kWaveSamplerChunk && size <= left) {
      markers.ReadSampler(file, body, size);
    } else if (id == kWaveLoopChunk && size <= left) {
      markers.ReadLoopInfo(file, body, size, media);
    } else if (size <= left) {
      QzParsed_TakeMetaChunk(file, id, body, size, media);
    }
    // Another chunk that overruns the file ends the walk without an error. Past this line size is
    // at most left, so the sum below cannot overflow.
    if (size > left) break;
    // RIFF chunks start on even offsets, and the pad byte is not counted in the size: a body at 20
    // of 5 bytes puts the next chunk at 26.
    at = body + size + (size & 1);
  }
  if (!haveFormat || data.offset < 0) return QZ_E_MALFORMED;
  hr = QzParsed_AddSegment(&stream.audio, data.offset, data.size);
  if (SUCCEEDED(hr)) hr = QzParsed_FinishAudio(&stream.audio);
  if (FAILED(hr)) return hr;
  // Markers are clipped to the stream's frames, so this waits until the audio is complete: 176400
  // bytes with a block align of 4 are 44100 frames.
  markers.Finish(stream.audio.totalBytes / stream.audio.wave.blockAlign, media);
  media->formatName = magic == kWaveFormatRiff ? L"Wave (Microsoft)" : magic == kRf64 ? L"Wave (RF64)" : L"Wave (BW64)";
  media->streams.push_back(std::move(stream));
  return S_OK;
}

GUID GuidAt(const uint8_t* p) {
  GUID g;
  std::memcpy(&g, p, sizeof(g));
  return g;
}

// The same walk for Wave64, picking up just the format and data chunks. The file header takes 40
// bytes: the RIFF GUID, a 64-bit size and the WAVE GUID at offset 24.
HRESULT ParseWave64(const QzFileAccess& file, QzParsedMedia* media) {
  uint8_t head[40];
  HRESULT hr = file.ReadAt(0, head, sizeof(head));
  if (FAILED(hr)) return hr;
  if (GuidAt(head) != kW64Riff || GuidAt(head + 24) != kW64Wave) return QZ_E_NOREADER;
  QzParsedStream stream;
  stream.type = QZSTREAM_AUDIO;
  bool haveFormat = false;
  DataChunk data;
  int64_t at = 40;
  for (int chunks = 0; at + kW64HeaderBytes <= file.Size() && chunks < kWaveFormatMaxChunks; ++chunks) {
    uint8_t ch[kW64HeaderBytes];
    hr = file.ReadAt(at, ch, sizeof(ch));
    if (FAILED(hr)) return hr;
    const GUID id = GuidAt(ch);
    const uint64_t whole = QzLe64(ch + 16);
    // A size below 24 would make the body negative and could keep the walk from moving forward.
    if (whole < uint64_t(kW64HeaderBytes) || whole > uint64_t(INT64_MAX)) return QZ_E_MALFORMED;
    const int64_t size = static_cast<int64_t>(whole) - kW64HeaderBytes;
    const int64_t body = at + kW64HeaderBytes;
    const int64_t left = file.Size() - body;
    if (id == kW64Data) {
      data.offset = body;
      data.size = size > left ? left : size;
      if (size >= left) break;
    } else if (id == kW64Fmt) {
      if (size > left) return QZ_E_MALFORMED;
      hr = TakeFormat(file, body, size, &stream.audio);
      if (FAILED(hr)) return hr;
      haveFormat = true;
    }
    if (size > left) break;
    // Wave64 chunks are aligned to 8 bytes: a body of 18 bytes takes up 24. As the header is 24
    // bytes and the first chunk starts at 40, rounding the body alone keeps each chunk aligned.
    at = body + ((size + 7) & ~int64_t(7));
  }
  if (!haveFormat || data.offset < 0) return QZ_E_MALFORMED;
  hr = QzParsed_AddSegment(&stream.audio, data.offset, data.size);
  if (SUCCEEDED(hr)) hr = QzParsed_FinishAudio(&stream.audio);
  if (FAILED(hr)) return hr;
  media->formatName = L"Wave64 (Sony)";
  media->streams.push_back(std::move(stream));
  return S_OK;
}

HRESULT ParseWave(const QzFileAccess& file, QzParsedMedia* media) {
  uint8_t head[16];
  if (file.Size() < 16) return QZ_E_MALFORMED;
  HRESULT hr = file.ReadAt(0, head, sizeof(head));
  if (FAILED(hr)) return hr;
  return GuidAt(head) == kW64Riff ? ParseWave64(file, media) : ParseRiffWave(file, media);
}

// Wave64 needs 40 bytes to be recognised and the RIFF kinds need 12; a shorter head gives
// QZPROBE_NO.
int32_t ProbeWave(const BYTE* head, uint32_t bytes, int64_t /*fileSize*/) {
  if (bytes >= 40 && GuidAt(head) == kW64Riff && GuidAt(head + 24) == kW64Wave) return QZPROBE_CERTAIN;
  if (bytes < 12 || QzLe32(head + 8) != kWave) return QZPROBE_NO;
  const uint32_t magic = QzLe32(head);
  return magic == kWaveFormatRiff || magic == kRf64 || magic == kBw64 ? QZPROBE_CERTAIN : QZPROBE_NO;
}

HRESULT CreateWaveReader(IQzReadFile** reader) { return QzMediaFile::Create(ParseWave, reader); }

}  // namespace

const QzFileFormat kQzWaveFormat = {&CLSID_QzWaveFileClass, L"Wave (Microsoft)", L".wav;.bwf;.rf64;.w64",
                                    ProbeWave, CreateWaveReader, nullptr};
