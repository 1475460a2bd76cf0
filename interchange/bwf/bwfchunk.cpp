/*
 * Walks the chunks of a RIFF WAVE file once and gathers the format, the broadcast extension and
 * the size of the sound data, in whatever order they come. The walk sees bytes only through a
 * BwfSource, so an open file and a block of memory share the same parsing. Frames are worked out
 * after the walk, when both the data size and the block size are known. The two time functions
 * then turn the sample counts into 100-ns units, and need the sample rate that the walk filled in.
 */
#include "interchange/bwf/bwfchunk.h"

#include <cstring>
#include <vector>

#include "kernel/vocabulary/results.h"

namespace {

constexpr uint32_t kChunkHeader = 8;
constexpr uint32_t kFormatMinimum = 16;
// Offsets in the bext chunk.
constexpr size_t kDescription = 0, kDescriptionChars = 256;
constexpr size_t kOriginator = 256, kOriginatorChars = 32;
constexpr size_t kDate = 320, kDateChars = 10;
constexpr size_t kTime = 330, kTimeChars = 8;
constexpr size_t kTimeReference = 338;
constexpr size_t kBextTimeEnd = kTimeReference + 8;
constexpr size_t kBextRead = 602;  // through the reserved bytes; the coding history is not read
constexpr int64_t kUnitsPerSecond = 10000000;
// Times are held below this many seconds (about 29,000 years): no sum of them overflows.
constexpr uint64_t kLongestSeconds = 1ull << 39;
// Chunks walked before the file counts as damaged.
constexpr int kMaxChunks = 4096;

// Assembles little-endian bytes one by one, so the pointer needs no alignment. The top byte is
// widened to unsigned first, since shifting it as an int could reach the sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A field that fills its whole width has no terminating zero, so the length is bounded by the
// field as well. The first conversion call only measures; if it fails the text is empty.
std::wstring Text(const uint8_t* p, size_t chars) {
  size_t n = 0;
  while (n < chars && p[n]) ++n;
  std::wstring out;
  if (n == 0) return out;
  const int wide = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(p), static_cast<int>(n), nullptr, 0);
  out.resize(static_cast<size_t>(wide > 0 ? wide : 0));
  if (wide > 0) MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(p), static_cast<int>(n), out.data(), wide);
  return out;
}

class FileSource final : public BwfSource {
 public:
  explicit FileSource(HANDLE file) : file_(file) {}
  // Each read sets its own position, so calls may come in any order. A short read counts as a
  // failure.
  bool Read(uint64_t offset, void* buffer, size_t count) override {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD got = 0;
    return SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) &&
           ReadFile(file_, buffer, static_cast<DWORD>(count), &got, nullptr) && got == count;
  }
  uint64_t Size() override {
    LARGE_INTEGER size{};
    return GetFileSizeEx(file_, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
  }

 private:
  HANDLE file_;
};

class BytesSource final : public BwfSource {
 public:
  BytesSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Read(uint64_t offset, void* buffer, size_t count) override {
    // The offset is tested first so that the subtraction cannot wrap; adding offset and count
    // instead could overflow.
    if (offset > size_ || count > size_ - offset) return false;
    std::memcpy(buffer, data_ + offset, count);
    return true;
  }
  uint64_t Size() override { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

HRESULT Bwf_ReadInfo(BwfSource* source, BwfInfo* info) {
  if (!source || !info) return E_POINTER;
  *info = BwfInfo{};
  uint8_t head[12];
  if (!source->Read(0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return QZ_E_MALFORMED;
  const uint64_t size = source->Size();
  bool format = false, bext = false;
  uint16_t blockAlign = 0;
  uint64_t dataBytes = 0;
  uint64_t at = 12;
  for (int chunk = 0; chunk < kMaxChunks && at + kChunkHeader <= size; ++chunk) {
    uint8_t header[kChunkHeader];
    if (!source->Read(at, header, sizeof header)) break;
    const uint64_t declared = U32(header + 4);
    const uint64_t body = at + kChunkHeader;
    const uint64_t held = body + declared <= size ? declared : size - body;  // a size past the end is cut to the file
    if (std::memcmp(header, "fmt ", 4) == 0 && held >= kFormatMinimum) {
      uint8_t fmt[kFormatMinimum];
      if (source->Read(body, fmt, sizeof fmt)) {
        info->channels = U16(fmt + 2);
        info->sampleRate = U32(fmt + 4);
        blockAlign = U16(fmt + 12);
        format = info->channels > 0 && info->sampleRate > 0 && blockAlign > 0;
      }
    } else if (std::memcmp(header, "bext", 4) == 0 && !bext) {
      std::vector<uint8_t> b(kBextRead, 0);
      // A short extension is read as far as it goes, and the flags tell which parts were there:
      // the texts need 288 bytes, the date and time fields 346.
      const size_t take = static_cast<size_t>(held < kBextRead ? held : kBextRead);
      if (take > 0 && source->Read(body, b.data(), take)) {
        bext = true;
        if (take >= kOriginator + kOriginatorChars) {
          info->description = Text(b.data() + kDescription, kDescriptionChars);
          info->originator = Text(b.data() + kOriginator, kOriginatorChars);
          info->flags |= kBwfHasText;
        }
        if (take >= kBextTimeEnd) {
          info->date = Text(b.data() + kDate, kDateChars);
          info->time = Text(b.data() + kTime, kTimeChars);
          info->timeReference = U32(b.data() + kTimeReference) | (static_cast<uint64_t>(U32(b.data() + kTimeReference + 4)) << 32);
          info->flags |= kBwfHasTime;
        }
      }
    } else if (std::memcmp(header, "data", 4) == 0) {
      dataBytes = held;
    }
    // Steps by the declared size, not the cut one, so a chunk running past the end finishes the
    // walk. Chunks start at even distances: a body at 20 with 5 bytes is followed by a pad byte,
    // and the next header is at 26.
    at = body + declared + (declared & 1);
  }
  if (!format) return QZ_E_MALFORMED;
  // The format check above guarantees a block size above zero. Without an extension the format and
  // frames are still filled in, though the result is BWF_E_NOBEXT.
  info->frames = dataBytes / blockAlign;
  return bext ? S_OK : BWF_E_NOBEXT;
}

HRESULT BwfFile_ReadInfo(const wchar_t* path, BwfInfo* info) {
  if (!path || !info) return E_POINTER;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return QZ_E_FILEMISSING;
  FileSource source(file);
  const HRESULT hr = Bwf_ReadInfo(&source, info);
  CloseHandle(file);
  return hr;
}

HRESULT BwfBytes_ReadInfo(const uint8_t* data, size_t size, BwfInfo* info) {
  // Null data counts as empty, so the header read fails and the result is QZ_E_MALFORMED.
  BytesSource source(data, data ? size : 0);
  return Bwf_ReadInfo(&source, info);
}

int64_t Bwf_TimeStamp(const BwfInfo& info) {
  if (!(info.flags & kBwfHasTime) || info.sampleRate == 0) return 0;
  // Exact for any 64-bit reference: whole seconds and the rest apart.
  const uint64_t seconds = info.timeReference / info.sampleRate;
  const uint64_t rest = info.timeReference % info.sampleRate;
  if (seconds > kLongestSeconds) return static_cast<int64_t>(kLongestSeconds) * kUnitsPerSecond;
  // Adding half the rate rounds to nearest: one sample at 44,100 Hz is 226.76 units and gives 227.
  // Bwf_Length drops the fraction and gives 226.
  return static_cast<int64_t>(seconds * kUnitsPerSecond +
                              (rest * kUnitsPerSecond + info.sampleRate / 2) / info.sampleRate);
}

int64_t Bwf_Length(const BwfInfo& info) {
  if (info.sampleRate == 0) return 0;
  const uint64_t seconds = info.frames / info.sampleRate;
  const uint64_t rest = info.frames % info.sampleRate;
  if (seconds > kLongestSeconds) return static_cast<int64_t>(kLongestSeconds) * kUnitsPerSecond;
  return static_cast<int64_t>(seconds * kUnitsPerSecond + rest * kUnitsPerSecond / info.sampleRate);
}
