/*
 * Lays out the fixed-size header of a record file in memory, puts it in place on disk, and later
 * closes the file off and can append cue regions to it. Both header writers and the finaliser go
 * through one builder, which fills a zeroed buffer with a running cursor and sizes the junk chunk
 * so that the samples' offset stays put. No state is kept between calls: the caller brings the
 * format, the byte count and the handle or path. Regions come last, because they are placed at the
 * end of the file and need its even, final length.
 */
#include "audio/engine/recording/recordfile.h"

#include <cstring>
#include <new>

namespace {

// Chunk ids of Wave64 (the riff GUID and the wave, fmt, junk and data GUIDs).
constexpr GUID kW64Riff = {0x66666972, 0x912E, 0x11CF, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};
constexpr GUID kW64Wave = {0x65766177, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
constexpr GUID kW64Fmt = {0x20746D66, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
constexpr GUID kW64Junk = {0x6B6E756A, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
constexpr GUID kW64Data = {0x61746164, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};

constexpr uint32_t kFormatBaseBytes = 18;  // WAVEFORMATEX without padding
constexpr uint32_t kBextDateOffset = 320;
constexpr uint32_t kBextTimeOffset = 330;
constexpr uint32_t kBextReferenceOffset = 338;
constexpr uint32_t kBextVersionOffset = 346;

// A cursor over a caller's buffer that checks no bounds, so sizes must be checked before anything
// is written through it. Integers go out in the machine's byte order, which on Windows is the
// little-endian order both formats use.
class Writer {
 public:
  explicit Writer(uint8_t* out) : out_(out) {}
  void Bytes(const void* data, size_t size) {
    std::memcpy(out_ + at_, data, size);
    at_ += size;
  }
  void Tag(const char* tag) { Bytes(tag, 4); }
  void U16(uint16_t v) { Bytes(&v, 2); }
  void U32(uint32_t v) { Bytes(&v, 4); }
  void U64(uint64_t v) { Bytes(&v, 8); }
  void Guid(const GUID& g) {
    U32(g.Data1);
    U16(g.Data2);
    U16(g.Data3);
    Bytes(g.Data4, 8);
  }
  void Zero(size_t size) { at_ += size; }  // the buffer starts zeroed
  size_t At() const { return at_; }

 private:
  uint8_t* out_;
  size_t at_ = 0;
};

// The 18-byte format and its extra bytes, padded with zeros to `size`.
void WriteFormat(Writer& w, const WAVEFORMATEX* format, uint32_t size) {
  w.Bytes(format, kFormatBaseBytes);
  w.Bytes(reinterpret_cast<const uint8_t*>(format) + kFormatBaseBytes, format->cbSize);
  w.Zero(size - kFormatBaseBytes - format->cbSize);
}

// Adds 610 bytes: the 8-byte chunk head and the body, whose unset fields stay zero. The clock is
// read on every call, so each header rewrite stamps a new date and time.
void WriteBext(Writer& w, int64_t timeReference) {
  uint8_t body[kBextBytes] = {};
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t date[16] = {}, time[16] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, 0, &now, L"yyyy'-'MM'-'dd", date, 16);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, L"HH':'mm':'ss", time, 16);
  // The date and time fields are exactly 10 and 8 characters wide and take no terminator; the
  // digits and separators fit one byte each.
  for (int i = 0; i < 10; ++i) body[kBextDateOffset + i] = static_cast<uint8_t>(date[i]);
  for (int i = 0; i < 8; ++i) body[kBextTimeOffset + i] = static_cast<uint8_t>(time[i]);
  const uint64_t reference = timeReference < 0 ? 0 : static_cast<uint64_t>(timeReference);
  // The 64-bit sample position is stored as two halves, low first: 0x100000005 gives low 5 and
  // high 1.
  const uint32_t low = static_cast<uint32_t>(reference), high = static_cast<uint32_t>(reference >> 32);
  std::memcpy(body + kBextReferenceOffset, &low, 4);
  std::memcpy(body + kBextReferenceOffset + 4, &high, 4);
  const uint16_t version = 1;
  std::memcpy(body + kBextVersionOffset, &version, 2);
  w.Tag("bext");
  w.U32(kBextBytes);
  w.Bytes(body, kBextBytes);
}

// A short write counts as a failure too. The file pointer is left after the written bytes, so
// whoever appends samples next must seek first.
bool WriteAt(HANDLE file, int64_t offset, const void* data, DWORD size) {
  LARGE_INTEGER at;
  at.QuadPart = offset;
  DWORD written = 0;
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && WriteFile(file, data, size, &written, nullptr) &&
         written == size;
}

// The header records the size without padding, and *dataSize grows only once the pad is on disk.
// To rewrite the header as a take grows, pass the plain sample byte count, since a returned padded
// total would count the pad as samples.
HRESULT WriteHeader(HANDLE file, const RecordHeaderInfo& info, int64_t* dataSize, bool wave64) {
  if (!dataSize) return E_POINTER;
  uint8_t header[kRecordHeaderBytes];
  HRESULT hr = RecordFile_BuildHeader(info, *dataSize, wave64, header);
  if (FAILED(hr)) return hr;
  if (!WriteAt(file, 0, header, kRecordHeaderBytes)) return kRecordWriteFailed;
  const uint32_t pad = RecordFile_PadBytes(*dataSize, wave64);
  if (pad) {
    const uint8_t zeros[8] = {};
    if (!WriteAt(file, kRecordHeaderBytes + *dataSize, zeros, pad)) return kRecordWriteFailed;
    *dataSize += pad;
  }
  return S_OK;
}

}  // namespace

uint32_t RecordFile_PadBytes(int64_t dataSize, bool wave64) {
  // The outer remainder turns 8 into 0 for sizes already aligned: 16 bytes need 0, 13 bytes need
  // 3.
  if (wave64) return static_cast<uint32_t>((8 - dataSize % 8) % 8);
  return static_cast<uint32_t>(dataSize & 1);
}

HRESULT RecordFile_BuildHeader(const RecordHeaderInfo& info, int64_t dataSize, bool wave64,
                               uint8_t header[kRecordHeaderBytes]) {
  if (!info.format || !header) return E_POINTER;
  if (dataSize < 0) return E_INVALIDARG;
  std::memset(header, 0, kRecordHeaderBytes);
  Writer w(header);
  const uint32_t extra = info.format->cbSize;
  if (!wave64) {
    // RIFF chunks start on even offsets, so an odd format size gains a zero byte: 1 extra byte
    // makes 19, stored as 20.
    const uint32_t f = (kFormatBaseBytes + extra + 1) & ~1u;
    const bool bext = info.broadcastWave != FALSE;
    // The tags and sizes take 36 bytes and "bext" another 610, so junk is what remains of 1,024. A
    // plain 18-byte format leaves 970 bytes, or 360 with "bext".
    const int64_t junk = (bext ? 378 : 988) - int64_t(f);
    // Both checks must precede the writes: a negative junk would run past the buffer, and the RIFF
    // size below adds up to 1,017 to the data size in 32 bits.
    if (junk < 0 || dataSize > 0xFFFFFFFFll - 1017) return E_INVALIDARG;
    w.Tag("RIFF");
    w.U32(static_cast<uint32_t>(dataSize + 1016 + (dataSize & 1)));
    w.Tag("WAVE");
    w.Tag("fmt ");
    w.U32(f);
    WriteFormat(w, info.format, f);
    if (bext) WriteBext(w, info.timeReference);
    w.Tag("JUNK");
    w.U32(static_cast<uint32_t>(junk));
    w.Zero(static_cast<size_t>(junk));
    w.Tag("data");
    w.U32(static_cast<uint32_t>(dataSize));
  } else {
    // Wave64 chunk sizes include their own 24-byte head and chunks align to 8. Head and format
    // make 42 bytes, so no extra bytes give 48 and 22 extra bytes give 64.
    const uint32_t s = (42 + extra + 7) & ~7u;
    // A larger format chunk would make the unsigned junk length below wrap around.
    if (s > 936) return E_INVALIDARG;
    const uint32_t pad = RecordFile_PadBytes(dataSize, true);
    w.Guid(kW64Riff);
    // This size covers the whole file with its pad, while the data chunk's size counts its head
    // and samples but not the pad.
    w.U64(static_cast<uint64_t>(kRecordHeaderBytes + dataSize + pad));
    w.Guid(kW64Wave);
    w.Guid(kW64Fmt);
    w.U64(s);
    WriteFormat(w, info.format, s - 24);
    w.Guid(kW64Junk);
    w.U64(960 - s);
    w.Zero(936 - s);
    w.Guid(kW64Data);
    w.U64(static_cast<uint64_t>(dataSize + 24));
  }
  // Confirms that the chunk sizes add up, so that the samples really begin where the data chunk
  // says.
  return w.At() == kRecordHeaderBytes ? S_OK : E_UNEXPECTED;
}

HRESULT RecordFile_WriteWaveHeader(HANDLE file, const RecordHeaderInfo& info, int64_t* dataSize) {
  return WriteHeader(file, info, dataSize, false);
}

HRESULT RecordFile_WriteWave64Header(HANDLE file, const RecordHeaderInfo& info, int64_t* dataSize) {
  return WriteHeader(file, info, dataSize, true);
}

// The handle that wrote the samples must be closed first, as this open does not share writing. The
// file keeps its name; `wave64` (may be null) tells the caller which format was chosen.
HRESULT RecordFile_Finalize(const wchar_t* path, const RecordHeaderInfo& info, int64_t dataSize,
                            int64_t wavSizeLimit, bool* wave64) {
  // Shared for reading, as the file was while it was written: a program that
  // reads it as it grows (a player, a file indexer) keeps its handle.
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kRecordOpenFailed;
  // Data of exactly the limit stays WAV; one byte more makes it Wave64.
  const bool w64 = dataSize > wavSizeLimit;
  int64_t size = dataSize;
  const HRESULT hr = w64 ? RecordFile_WriteWave64Header(file, info, &size) : RecordFile_WriteWaveHeader(file, info, &size);
  if (FAILED(hr)) size = dataSize;  // a header that failed still leaves the samples; cut after them
  LARGE_INTEGER end;
  end.QuadPart = kRecordHeaderBytes + size;
  // SetEndOfFile cuts at the file pointer, so this seek has to come first. Five WAV data bytes and
  // their pad end the file at 1,030.
  SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  CloseHandle(file);
  if (wave64) *wave64 = w64;
  return S_OK;
}

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + 4);
}
void PutId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

// The length is passed explicitly, so no terminator is counted. Empty text or a failed conversion
// gives an empty string, which the caller treats as no label.
std::string Utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Rounds to the nearest frame, takes negative times as 0 and caps at the largest 32-bit value,
// because converting a larger double would be undefined.
uint32_t Frames(int64_t time, uint32_t rate) {
  const double frames = double(time < 0 ? 0 : time) * 1e-7 * double(rate) + 0.5;
  return frames >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(frames);
}

}  // namespace

// All chunks are built in memory before the file is opened, so running out of memory leaves it
// untouched. Earlier cue chunks are not looked for: a second call would add a second set.
HRESULT RecordFile_AppendRegions(const wchar_t* path, uint32_t rate, const std::vector<RecordRegion>& regions) {
  if (regions.empty()) return S_FALSE;
  if (!path || !rate) return E_INVALIDARG;
  std::vector<uint8_t> chunks;
  try {
    PutId(chunks, "cue ");
    Put32(chunks, uint32_t(4 + 24 * regions.size()));
    Put32(chunks, uint32_t(regions.size()));
    for (size_t i = 0; i < regions.size(); ++i) {
      // Cue ids count from 1, and the region texts and labels below refer to them by the same
      // number.
      const uint32_t at = Frames(regions[i].position, rate);
      Put32(chunks, uint32_t(i + 1)), Put32(chunks, at), PutId(chunks, "data"), Put32(chunks, 0), Put32(chunks, 0),
          Put32(chunks, at);
    }
    std::vector<uint8_t> adtl;
    PutId(adtl, "adtl");
    for (size_t i = 0; i < regions.size(); ++i) {
      const std::string name = Utf8(regions[i].name);
      // The length is the difference of the rounded ends, so adjoining regions meet without a gap.
      // At 48,000 Hz, regions of 300 units at 0 and 300 get 1 and 2 frames; rounding each length
      // alone would give 1 and 1.
      const uint32_t frames = Frames(regions[i].position + regions[i].length, rate) - Frames(regions[i].position, rate);
      PutId(adtl, "ltxt");
      Put32(adtl, 20);
      Put32(adtl, uint32_t(i + 1)), Put32(adtl, frames), PutId(adtl, "rgn "), Put32(adtl, 0), Put32(adtl, 0);
      // An unnamed region keeps its cue point and length and just gets no label.
      if (name.empty()) continue;
      const uint32_t size = uint32_t(4 + name.size() + 1);
      PutId(adtl, "labl");
      Put32(adtl, size);
      Put32(adtl, uint32_t(i + 1));
      adtl.insert(adtl.end(), name.begin(), name.end());
      adtl.push_back(0);
      // The pad is left out of the chunk's size: a 6-byte name gives size 11 and one pad byte.
      if (size & 1) adtl.push_back(0);
    }
    PutId(chunks, "LIST");
    Put32(chunks, uint32_t(adtl.size()));
    chunks.insert(chunks.end(), adtl.begin(), adtl.end());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Opened without sharing, so this fails while any other handle to the file is open.
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return kRecordOpenFailed;
  uint8_t head[12] = {};
  DWORD got = 0;
  LARGE_INTEGER size = {};
  HRESULT hr = S_OK;
  // The order matters, as the size is known only after GetFileSizeEx. A Wave64 file fails the tag
  // test, an odd length would misalign the new chunks, and the total must fit the 32-bit RIFF
  // size.
  if (!ReadFile(file, head, sizeof head, &got, nullptr) || got != sizeof head || std::memcmp(head, "RIFF", 4) ||
      std::memcmp(head + 8, "WAVE", 4) || !GetFileSizeEx(file, &size) || (size.QuadPart & 1) ||
      size.QuadPart + int64_t(chunks.size()) > 0xFFFFFFFFll) {
    hr = E_INVALIDARG;
  } else {
    DWORD written = 0;
    const uint32_t riff = uint32_t(size.QuadPart + int64_t(chunks.size()) - 8);
    LARGE_INTEGER at;
    at.QuadPart = 4;
    // The chunks go in before the RIFF size is raised, so if appending fails the old size still
    // describes the original contents.
    if (!SetFilePointerEx(file, size, nullptr, FILE_BEGIN) ||
        !WriteFile(file, chunks.data(), DWORD(chunks.size()), &written, nullptr) || written != chunks.size() ||
        !SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !WriteFile(file, &riff, 4, &written, nullptr) ||
        written != 4)
      hr = kRecordWriteFailed;
  }
  CloseHandle(file);
  return hr;
}
