// The audio writers: WAV (RIFF, with cue points, regions and an INFO list),
// Wave64 and AIFF/AIFC. Samples come from the stream in the template's wave
// format; AIFF stores them big-endian.
#include "kernel/fileio/writers/audiowriters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kernel/fileio/writers/renderformat.h"
#include "kernel/fileio/writers/wavemarkerchunks.h"
#include "kernel/fileio/writers/writerbase.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr uint32_t Le4(char a, char b, char c, char d) { return QzRenderFourCC(a, b, c, d); }
constexpr uint32_t kAudioWritersRiff = Le4('R', 'I', 'F', 'F');
constexpr uint32_t kAudioWritersWave = Le4('W', 'A', 'V', 'E');
constexpr uint32_t kAudioWritersFmt = Le4('f', 'm', 't', ' ');
constexpr uint32_t kAudioWritersData = Le4('d', 'a', 't', 'a');
constexpr uint32_t kAudioWritersList = Le4('L', 'I', 'S', 'T');
constexpr uint32_t kAudioWritersInfo = Le4('I', 'N', 'F', 'O');
// Just under 4 GB, the most a 32-bit chunk size can state.
constexpr uint32_t kMaxRiffBytes = 0xFFFFFFF0u;
constexpr uint32_t kAudioWritersRf64 = Le4('R', 'F', '6', '4');
constexpr uint32_t kAudioWritersDs64 = Le4('d', 's', '6', '4');
constexpr uint32_t kDs64Bytes = 28;            // RIFF size, data size, sample count, table length 0
constexpr uint32_t kAudioWritersSizeInDs64 = 0xFFFFFFFFu;  // a 32-bit size the ds64 chunk holds
// Samples past this many bytes (room left for the chunks around them) make an RF64 file.
std::atomic<int64_t> g_rf64Above{int64_t(kMaxRiffBytes) - (1 << 20)};

// These ids are written as the 16 raw bytes of the struct, so the GUID's layout in memory is its
// layout in the file.
const GUID kAudioWritersW64Riff = {0x66666972, 0x912e, 0x11cf, {0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0x00, 0x00}};
const GUID kAudioWritersW64Wave = {0x65766177, 0xacf3, 0x11d3, {0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a}};
const GUID kAudioWritersW64Fmt = {0x20746d66, 0xacf3, 0x11d3, {0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a}};
const GUID kAudioWritersW64Data = {0x61746164, 0xacf3, 0x11d3, {0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a}};


// Swaps unconditionally, which relies on a little-endian machine. Be(Be4('F', 'O', 'R', 'M')) puts
// 'F' in the lowest byte, so the letters reach the file in reading order.
uint32_t Be(uint32_t v) { return _byteswap_ulong(v); }
constexpr uint32_t Be4(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d));
}

// Asks for the length first, then converts. The lengths passed exclude the terminator, so the
// result's size is the text's bytes alone; a failed conversion gives an empty string.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Size of the fmt chunk's body. PCM drops the 2-byte cbSize field, giving 18 - 2 = 16; other
// formats keep it and add their extra bytes, so a cbSize of 22 gives 18 + 22 = 40.
uint32_t FormatBytes(const WAVEFORMATEX& w) {
  return sizeof(WAVEFORMATEX) + (w.wFormatTag == WAVE_FORMAT_PCM ? 0 : w.cbSize) - (w.wFormatTag == WAVE_FORMAT_PCM ? 2 : 0);
}

// Writes one audio stream as RIFF, RF64 or Wave64. WriteFile settles the length and the container,
// then one of two layout methods writes the header, pumps the samples and patches the total size
// that was unknown at the start.
class WaveWriter final : public QzRenderFileBase {
 public:
  explicit WaveWriter(const QZTEMPLATE& format) : QzRenderFileBase(format) {}

 protected:
  HRESULT WriteFile(const std::wstring& path, IQzRenderProgress* progress) override {
    if (audio_.size() != 1) return E_UNEXPECTED;
    const WAVEFORMATEX& wave = *QzFio_TemplateWaveFormat(&template_);
    int64_t frames = 0;
    // Comes before the file is created, because the frame count decides the layout and a failure
    // here should leave the path untouched.
    HRESULT hr = PrepareAudio(audio_[0], wave, &frames);
    if (FAILED(hr)) return hr;
    if (progress) progress->Begin(0, uint64_t(frames));
    QzOutFile out;
    hr = out.Create(path);
    if (FAILED(hr)) return hr;
    const int64_t dataBytes = frames * wave.nBlockAlign;
    // Decided once per file, so a threshold changed during the write doesn't affect it. A data
    // size equal to the threshold still gives plain RIFF.
    const bool w64 = template_.container == QZCONTAINER_WAVE64;
    // A RIFF file holds 4 GB; more makes the file RF64.
    const bool rf64 = !w64 && dataBytes > g_rf64Above;
    hr = w64 ? WriteWave64(out, wave, frames, progress) : WriteRiff(out, wave, frames, progress, rf64);
    // The file is closed after a failure too, and the earlier error is the one returned.
    const HRESULT closed = out.Close();
    return FAILED(hr) ? hr : closed;
  }

 private:
  HRESULT Pump(QzOutFile& out, const WAVEFORMATEX& wave, int64_t frames, IQzRenderProgress* progress) {
    // No conversion function and a sample size of 0: the samples go out in the byte order they
    // arrive in.
    return PumpAudio(audio_[0], frames, wave.nBlockAlign, out, progress, nullptr, 0);
  }

  // The individual header writes aren't checked; out.Result() at the end is what reports on them.
  HRESULT WriteRiff(QzOutFile& out, const WAVEFORMATEX& wave, int64_t frames, IQzRenderProgress* progress,
                    bool rf64) {
    const uint32_t formatBytes = FormatBytes(wave);
    out.WriteFourCC(rf64 ? kAudioWritersRf64 : kAudioWritersRiff);
    out.Write32(rf64 ? kAudioWritersSizeInDs64 : 0);
    out.WriteFourCC(kAudioWritersWave);
    int64_t ds64At = -1;
    if (rf64) {
      out.WriteFourCC(kAudioWritersDs64);
      out.Write32(kDs64Bytes);
      // Remembers where the 64-bit RIFF size lies: 12 bytes of file header and 8 of chunk header
      // put it at offset 20.
      ds64At = out.Tell();
      out.Write64(0);  // the RIFF size, patched at the end
      out.Write64(uint64_t(frames) * wave.nBlockAlign);
      out.Write64(uint64_t(frames));
      out.Write32(0);
    }
    out.WriteFourCC(kAudioWritersFmt);
    out.Write32(formatBytes);
    out.Write(&wave, formatBytes);
    WriteInfo(out);
    out.WriteFourCC(kAudioWritersData);
    const uint64_t dataBytes = uint64_t(frames) * wave.nBlockAlign;
    // The data size is written before the samples, so it rests on the frame count from
    // PrepareAudio.
    out.Write32(rf64 ? kAudioWritersSizeInDs64 : uint32_t(dataBytes));
    HRESULT hr = Pump(out, wave, frames, progress);
    if (FAILED(hr)) return hr;
    // RIFF chunks start at even offsets. The pad byte isn't part of the chunk's stated size, but
    // it does count in the RIFF size.
    if (dataBytes & 1) out.Pad(1);
    WriteMarkers(out, wave.nSamplesPerSec, frames);
    linkInFile_ = QzWriter_WriteListChunks(meta_, out, false);  // the markers are in the cue list
    // Must follow the last chunk, since Tell() gives the file's length. The 8 bytes taken off are
    // the leading id and size field: a 56-byte file states 48.
    if (rf64)
      out.Patch64(ds64At, uint64_t(out.Tell() - 8));
    else
      out.Patch32(4, uint32_t(out.Tell() - 8));
    return out.Result();
  }

  void WriteInfo(QzOutFile& out) {
    std::vector<std::pair<DWORD, std::string>> items;
    for (const QzWriterSummaryItem& s : QzWriter_ReadSummary(meta_))
      if ((s.key & 0xFF) == 'I' && !s.text.empty()) items.emplace_back(s.key, Utf8(s.text));
    if (items.empty()) return;
    // Starts at 4 for the INFO id. Each item adds 8 header bytes and its text with terminator,
    // rounded up to even: "Title" alone makes 4 + 8 + 6 = 18.
    uint32_t bytes = 4;
    for (const auto& i : items) bytes += 8 + uint32_t(i.second.size() + 1 + ((i.second.size() + 1) & 1));
    out.WriteFourCC(kAudioWritersList);
    out.Write32(bytes);
    out.WriteFourCC(kAudioWritersInfo);
    for (const auto& i : items) {
      const uint32_t n = uint32_t(i.second.size() + 1);
      out.Write32(i.first);
      // An item's own size includes the terminator but not the pad byte, while the list's size
      // above counts both.
      out.Write32(n);
      out.Write(i.second.c_str(), n);
      if (n & 1) out.Pad(1);
    }
  }

  void WriteMarkers(QzOutFile& out, uint32_t rate, int64_t frames) {
    // The packed bytes are written as they are, and an empty result adds nothing to the file.
    const std::vector<uint8_t> chunks = QzWave_PackMarkerChunks(QzWriter_ReadMarkers(meta_), {}, rate, frames);
    if (!chunks.empty()) out.Write(chunks.data(), chunks.size());
  }

  // Unlike RIFF, a Wave64 size includes the chunk's own 24-byte header (16 for the id, 8 for the
  // size), and chunks are aligned to 8 bytes. Twelve bytes of samples give a size of 36, then 4
  // bytes of padding that the size leaves out.
  HRESULT WriteWave64(QzOutFile& out, const WAVEFORMATEX& wave, int64_t frames, IQzRenderProgress* progress) {
    const uint32_t formatBytes = FormatBytes(wave);
    out.Write(&kAudioWritersW64Riff, 16);
    out.Write64(0);
    out.Write(&kAudioWritersW64Wave, 16);
    out.Write(&kAudioWritersW64Fmt, 16);
    out.Write64(24 + formatBytes);
    out.Write(&wave, formatBytes);
    out.Pad(((formatBytes + 7) & ~7u) - formatBytes);
    out.Write(&kAudioWritersW64Data, 16);
    const uint64_t dataBytes = uint64_t(frames) * wave.nBlockAlign;
    out.Write64(24 + dataBytes);
    HRESULT hr = Pump(out, wave, frames, progress);
    if (FAILED(hr)) return hr;
    out.Pad(size_t(((dataBytes + 7) & ~uint64_t(7)) - dataBytes));
    // The size after the first id, at offset 16, covers the whole file, so nothing is subtracted.
    out.Patch64(16, uint64_t(out.Tell()));
    return out.Result();
  }
};

// 80-bit IEEE extended of a sample rate, big-endian.
void Extended(uint32_t rate, uint8_t out[10]) {
  // Shifts the rate until its top bit is bit 63, lowering the exponent by one per step. 44100
  // needs 16 shifts, so the exponent is 15, the biased value 16398 (0x400E), and the bytes are 40
  // 0E AC 44 and six zeros. A rate of 0 has no top bit to find and would loop forever, hence the
  // early return.
  std::memset(out, 0, 10);
  if (rate == 0) return;
  int exponent = 31;
  uint64_t mantissa = uint64_t(rate) << 32;
  while (!(mantissa & (uint64_t(1) << 63))) {
    mantissa <<= 1;
    --exponent;
  }
  const uint16_t e = uint16_t(16383 + exponent);
  out[0] = uint8_t(e >> 8);
  out[1] = uint8_t(e);
  for (int i = 0; i < 8; ++i) out[2 + i] = uint8_t(mantissa >> (56 - 8 * i));
}

// Writes one audio stream with every header number and sample big-endian. Integer samples make an
// AIFF form, 32-bit float an AIFC one, whose COMM chunk also names the sample coding.
class AiffWriter final : public QzRenderFileBase {
 public:
  explicit AiffWriter(const QZTEMPLATE& format) : QzRenderFileBase(format) {}

 protected:
  HRESULT WriteFile(const std::wstring& path, IQzRenderProgress* progress) override {
    if (audio_.size() != 1) return E_UNEXPECTED;
    const WAVEFORMATEX& wave = *QzFio_TemplateWaveFormat(&template_);
    _qzwaveformat qz{};
    HRESULT hr = qz.InitAsWfx(&wave, sizeof(WAVEFORMATEX) + wave.cbSize);
    if (FAILED(hr)) return hr;
    const bool isFloat = qz.sampleType == QZSAMPLE_FLOAT32;
    const int sampleBytes = QzSampleType_Bytes(QzSampleType(qz.sampleType));
    // Any sample type besides these three and float is refused before the stream is prepared or a
    // file created.
    if (!isFloat && qz.sampleType != QZSAMPLE_PCM16 && qz.sampleType != QZSAMPLE_PCM24 &&
        qz.sampleType != QZSAMPLE_PCM32)
      return QZ_E_UNKNOWNFORMAT;
    int64_t frames = 0;
    hr = PrepareAudio(audio_[0], wave, &frames);
    if (FAILED(hr)) return hr;
    if (progress) progress->Begin(0, uint64_t(frames));
    const uint64_t dataBytes = uint64_t(frames) * wave.nBlockAlign;
    // There is no 64-bit variant to fall back on here, so a stream too long for 32-bit sizes is
    // refused before the file is created.
    if (dataBytes > kMaxRiffBytes - (1 << 20)) return QZ_E_WRITEFAILED;
    QzOutFile out;
    hr = out.Create(path);
    if (FAILED(hr)) return hr;
    out.Write32(Be(Be4('F', 'O', 'R', 'M')));
    out.Write32(0);
    out.Write32(Be(isFloat ? Be4('A', 'I', 'F', 'C') : Be4('A', 'I', 'F', 'F')));
    if (isFloat) {
      out.Write32(Be(Be4('F', 'V', 'E', 'R')));
      out.Write32(Be(4));
      out.Write32(Be(0xA2805140u));
    }
    static const char kFloatName[] = "\x0b" "32-bit float";  // a Pascal string, padded to even
    const uint32_t commBytes = 18 + (isFloat ? 4 + uint32_t(sizeof(kFloatName) - 1) + 1 : 0);
    out.Write32(Be(Be4('C', 'O', 'M', 'M')));
    out.Write32(Be(commBytes));
    out.Write16(_byteswap_ushort(uint16_t(qz.channels)));
    // Fits in 32 bits: a frame takes at least 2 bytes and the data size was limited above.
    out.Write32(Be(uint32_t(frames)));
    out.Write16(_byteswap_ushort(uint16_t(sampleBytes * 8)));
    uint8_t rate[10];
    Extended(qz.sampleRate, rate);
    out.Write(rate, 10);
    if (isFloat) {
      out.Write32(Be(Be4('f', 'l', '3', '2')));
      out.Write(kFloatName, sizeof(kFloatName) - 1);
      out.Pad(1);
    }
    out.Write32(Be(Be4('S', 'S', 'N', 'D')));
    // The 8 extra bytes are the two zero fields that follow, the offset and the block size.
    out.Write32(Be(uint32_t(8 + dataBytes)));
    out.Write32(0);
    out.Write32(0);
    // SwapBytes turns each sample round in the buffer on its way to the file.
    hr = PumpAudio(audio_[0], frames, wave.nBlockAlign, out, progress, &SwapBytes, sampleBytes);
    if (SUCCEEDED(hr) && (dataBytes & 1)) out.Pad(1);
    if (SUCCEEDED(hr)) out.Patch32(4, Be(uint32_t(out.Tell() - 8)));
    const HRESULT closed = out.Close();
    return FAILED(hr) ? hr : closed;
  }

 private:
  static void SwapBytes(uint8_t* p, size_t bytes, int sampleBytes) {
    // Reverses whole samples only: 01 02 03 becomes 03 02 01 for 24 bits, and a partial sample at
    // the end of the buffer stays as it is.
    for (size_t i = 0; i + sampleBytes <= bytes; i += sampleBytes) std::reverse(p + i, p + i + sampleBytes);
  }
};

}  // namespace

// Both pointers must be valid, as they are used unchecked. When memory runs out, *file is null.
HRESULT QzWaveWriter_Create(const QZTEMPLATE* format, IQzRenderFile** file) {
  *file = new (std::nothrow) WaveWriter(*format);
  return *file ? S_OK : E_OUTOFMEMORY;
}

HRESULT QzAiffWriter_Create(const QZTEMPLATE* format, IQzRenderFile** file) {
  *file = new (std::nothrow) AiffWriter(*format);
  return *file ? S_OK : E_OUTOFMEMORY;
}

int64_t QzWaveWriter_SetRf64Threshold(int64_t bytes) {
  // Sets the limit for every wave writer in the process and returns the former one, so a caller
  // can put it back. Zero or less restores the default; a limit of 1000 makes 1001 bytes of
  // samples an RF64 file.
  return g_rf64Above.exchange(bytes > 0 ? bytes : int64_t(kMaxRiffBytes) - (1 << 20));
}
