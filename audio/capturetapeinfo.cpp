/*
 * Stamps tape details into an AVI file without moving its media. CaptureFile_WriteTapeInfo first
 * calls Avi_ShrinkSuperIndexes, which rebuilds the header list in memory and turns the bytes
 * gained into JUNK, then Avi_WriteInfoList, which fills that JUNK with the INFO list. Both find
 * their place through FindHeaderList and write back a block of exactly the size they read, which
 * is what keeps later offsets valid.
 */
#include "audio/capturetapeinfo.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kernel/fileio/qzfilehandle.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr uint32_t kRiff = AviFourCC('R', 'I', 'F', 'F');
constexpr uint32_t kList = AviFourCC('L', 'I', 'S', 'T');
constexpr uint32_t kHdrl = AviFourCC('h', 'd', 'r', 'l');
constexpr uint32_t kStrl = AviFourCC('s', 't', 'r', 'l');
constexpr uint32_t kIndx = AviFourCC('i', 'n', 'd', 'x');
constexpr uint32_t kJunk = AviFourCC('J', 'U', 'N', 'K');
constexpr uint32_t kInfo = AviFourCC('I', 'N', 'F', 'O');

constexpr int64_t kChunkHeader = 8;
constexpr int64_t kListHeader = 12;
constexpr int64_t kIndexHeader = 24;       // longs per entry .. reserved, before the entries
constexpr int64_t kMostInfoRegion = 0x3FFFF;
constexpr int64_t kLeastInfoRegion = 20;

// RIFF chunks start on even offsets, so an odd size takes one pad byte the size field does not
// count: 5 gives 6, 6 stays 6. Widening to 64 bits first keeps 0xFFFFFFFF from wrapping to 0.
int64_t Padded(uint32_t size) { return int64_t(size) + (size & 1); }

// Copied bytewise because chunk data need not be aligned for a 32-bit read. The host's
// little-endian order is also RIFF's, so the value compares directly with AviFourCC.
uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t U16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + 4);
}
void Patch32(std::vector<uint8_t>& out, size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); }

HRESULT ReadAt(HANDLE file, int64_t at, void* data, DWORD size) {
  DWORD got = 0;
  const HRESULT hr = QzFileHandle_ReadAt(file, at, data, size, &got);
  // A read that ends early counts as a failure, so callers never parse a partly filled buffer.
  return SUCCEEDED(hr) && got == size ? S_OK : QZ_E_SHORTRECORD;
}

HRESULT WriteAt(HANDLE file, int64_t at, const void* data, DWORD size) {
  if (FAILED(QzFileHandle_Seek(file, at, FILE_BEGIN, nullptr))) return QZ_E_WRITEFAILED;
  return SUCCEEDED(QzFileHandle_Write(file, data, size)) ? S_OK : QZ_E_WRITEFAILED;
}

// The header list among the first RIFF's chunks: where its header lies and
// where it ends (padded).
HRESULT FindHeaderList(HANDLE file, int64_t* at, int64_t* end) {
  uint8_t head[12];
  HRESULT hr = ReadAt(file, 0, head, sizeof head);
  if (FAILED(hr)) return hr;
  if (U32(head) != kRiff) return E_INVALIDARG;
  const int64_t riffEnd = kChunkHeader + int64_t(U32(head + 4));
  // Walks the top-level chunks from offset 12, behind the RIFF header and its form type. A list at
  // 12 with size 101 ends at 12 + 8 + 102 = 122, where the next chunk begins.
  for (int64_t pos = kListHeader; pos + kListHeader <= riffEnd;) {
    hr = ReadAt(file, pos, head, sizeof head);
    if (FAILED(hr)) return hr;
    if (U32(head) == kList && U32(head + 8) == kHdrl) {
      *at = pos;
      *end = pos + kChunkHeader + Padded(U32(head + 4));
      return S_OK;
    }
    pos += kChunkHeader + Padded(U32(head + 4));
  }
  return E_INVALIDARG;
}

// The shrinking of one list's children into `out`: indexes cut, JUNK taken
// out (a header-only JUNK stays while nothing was freed yet), `freed` counting.
bool CopyChildren(const uint8_t* data, int64_t size, int32_t reserve, bool streamList, std::vector<uint8_t>& out,
                  int64_t* freed) {
  for (int64_t pos = 0; pos < size;) {
    if (pos + kChunkHeader > size) return false;
    const uint32_t id = U32(data + pos), chunk = U32(data + pos + 4);
    const int64_t whole = kChunkHeader + Padded(chunk);
    // A child reaching past its list makes the whole copy fail; the caller then returns before
    // anything is written.
    if (pos + whole > size) return false;
    const uint8_t* body = data + pos + kChunkHeader;
    if (id == kJunk && !(whole <= kChunkHeader && *freed == 0)) {
      *freed += whole;
    } else if (streamList && id == kIndx && chunk >= kIndexHeader) {
      // Example: 4 longs make 16-byte entries, and a chunk of 4120 bytes holds (4120 - 24) / 16 =
      // 256 of them. With 10 in use and a reserve of 4, 14 are kept, 242 * 16 = 3872 bytes are
      // cut, and the chunk shrinks to 248. Zero longs per entry means no cut, which also avoids
      // the division by zero.
      const int64_t longs = U16(body), inUse = U32(body + 4);
      const int64_t entryBytes = 4 * longs;
      const int64_t entries = entryBytes > 0 ? (int64_t(chunk) - kIndexHeader) / entryBytes : 0;
      const int64_t keep = inUse + reserve;
      const int64_t cut = entryBytes > 0 && keep + 1 < entries ? (entries - keep) * entryBytes : 0;
      const uint32_t kept = uint32_t(int64_t(chunk) - cut);
      Put32(out, id);
      Put32(out, kept);
      out.insert(out.end(), body, body + Padded(kept));
      *freed += cut;
    } else if (!streamList && id == kList && chunk >= 4 && U32(body) == kStrl) {
      const size_t at = out.size();
      Put32(out, kList);
      // The size is unknown until the children are copied, so a zero holds its place and is
      // patched afterwards. Children are copied with their padding, so the new size is even.
      Put32(out, 0);
      Put32(out, kStrl);
      // Passing true limits index cutting to the direct children of a stream list; lists nested
      // deeper are copied unchanged.
      if (!CopyChildren(body + 4, int64_t(chunk) - 4, reserve, true, out, freed)) return false;
      Patch32(out, at + 4, uint32_t(out.size() - at - kChunkHeader));
    } else {
      out.insert(out.end(), data + pos, data + pos + whole);
    }
    pos += whole;
  }
  return true;
}

bool IsStampId(uint32_t id) {
  return id == kAviInfoTape || id == kAviInfoStart || id == kAviInfoEnd || id == kAviInfoMajor || id == kAviInfoMinor;
}

// The items of the INFO lists in the region whose ids the stamp does not write.
void KeptItems(const std::vector<uint8_t>& region, std::vector<std::pair<uint32_t, std::vector<uint8_t>>>* kept) {
  for (size_t pos = 0; pos + kListHeader <= region.size();) {
    const uint32_t id = U32(&region[pos]), size = U32(&region[pos + 4]);
    const size_t end = std::min(region.size(), pos + size_t(kChunkHeader + Padded(size)));
    if (id == kList && U32(&region[pos + 8]) == kInfo) {
      for (size_t item = pos + kListHeader; item + kChunkHeader <= end;) {
        const uint32_t itemId = U32(&region[item]), itemSize = U32(&region[item + 4]);
        if (item + kChunkHeader + itemSize > end) break;
        // Items of an earlier stamp are dropped here, so stamping a file again replaces them and
        // does not add a second set.
        if (!IsStampId(itemId))
          kept->emplace_back(itemId, std::vector<uint8_t>(region.begin() + item + kChunkHeader,
                                                          region.begin() + item + kChunkHeader + itemSize));
        item += size_t(kChunkHeader + Padded(itemSize));
      }
    }
    pos = end;
  }
}

std::vector<uint8_t> Ansi(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  // The explicit length makes WideCharToMultiByte leave out the terminator, so the extra zero byte
  // supplies it. Text that converts to nothing still yields that one byte.
  std::vector<uint8_t> bytes(size_t(std::max(n, 0)) + 1, 0);
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), reinterpret_cast<char*>(bytes.data()), n, nullptr,
                        nullptr);
  return bytes;
}

}  // namespace

HRESULT Avi_ShrinkSuperIndexes(HANDLE file, int32_t reserve, int64_t* freed) {
  if (freed) *freed = 0;
  if (!file || file == INVALID_HANDLE_VALUE || reserve < 0) return E_INVALIDARG;
  int64_t at = 0, end = 0;
  HRESULT hr = FindHeaderList(file, &at, &end);
  if (FAILED(hr)) return hr;
  // A JUNK chunk right after the header list is part of the region.
  uint8_t after[8];
  int64_t regionEnd = end;
  if (SUCCEEDED(ReadAt(file, end, after, sizeof after)) && U32(after) == kJunk)
    regionEnd = end + kChunkHeader + Padded(U32(after + 4));
  const int64_t size = regionEnd - at;
  // The upper limit lets the size go through the DWORD of a single read and write.
  if (size < kListHeader || (size & 1) || size > INT32_MAX) return E_INVALIDARG;
  std::vector<uint8_t> region;
  try {
    region.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  hr = ReadAt(file, at, region.data(), DWORD(size));
  if (FAILED(hr)) return hr;
  if (U32(&region[0]) != kList || U32(&region[8]) != kHdrl) return E_INVALIDARG;
  std::vector<uint8_t> out;
  int64_t gained = 0;
  try {
    out.reserve(region.size());
    Put32(out, kList);
    Put32(out, 0);
    Put32(out, kHdrl);
    const int64_t listEnd = end - at;
    if (!CopyChildren(region.data() + kListHeader, listEnd - kListHeader, reserve, false, out, &gained))
      return E_INVALIDARG;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Patched before the JUNK is appended, since the list's size must not take that chunk in.
  Patch32(out, 4, uint32_t(out.size() - kChunkHeader));
  // Includes the JUNK that followed the list: 3872 bytes cut plus an old chunk of 1008 bytes leave
  // 4880, of which 4872 are data of the new chunk.
  const int64_t free = size - int64_t(out.size());
  // Nothing freed, or too little for a chunk of its own: the file stays as it is.
  if (gained == 0 || free < kChunkHeader) {
    // The file is unchanged, so the room reported is the data size of the JUNK already there.
    if (freed && regionEnd > end) *freed = regionEnd - end - kChunkHeader;
    return S_OK;
  }
  Put32(out, kJunk);
  Put32(out, uint32_t(free - kChunkHeader));
  out.resize(size_t(size), 0);
  hr = WriteAt(file, at, out.data(), DWORD(size));
  if (FAILED(hr)) return hr;
  if (freed) *freed = free - kChunkHeader;
  return S_OK;
}

HRESULT Avi_WriteInfoList(HANDLE file, const std::vector<AviInfoItem>& items) {
  if (!file || file == INVALID_HANDLE_VALUE) return E_INVALIDARG;
  int64_t at = 0, end = 0;
  HRESULT hr = FindHeaderList(file, &at, &end);
  if (FAILED(hr)) return hr;
  // The JUNK and INFO chunks after the header list are the room.
  int64_t total = 0;
  for (;;) {
    uint8_t head[12];
    // A failed read, such as at the end of the file, only ends the search; the chunks found so far
    // still count.
    if (FAILED(ReadAt(file, end + total, head, sizeof head))) break;
    const uint32_t id = U32(head);
    if (id != kJunk && !(id == kList && U32(head + 8) == kInfo)) break;
    const int64_t whole = kChunkHeader + Padded(U32(head + 4));
    // A chunk that would take the room past the limit is left out whole, never split.
    if (total + whole > kMostInfoRegion) break;
    total += whole;
  }
  if (total < kLeastInfoRegion) return S_FALSE;
  std::vector<uint8_t> region;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> list;
  try {
    region.resize(size_t(total));
    hr = ReadAt(file, end, region.data(), DWORD(total));
    if (FAILED(hr)) return hr;
    KeptItems(region, &list);
    for (const AviInfoItem& item : items) list.emplace_back(item.id, Ansi(item.text));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  std::vector<uint8_t> out;
  try {
    out.reserve(region.size());
    Put32(out, kList);
    Put32(out, 0);
    Put32(out, kInfo);
    for (const auto& [id, text] : list) {
      const int64_t whole = kChunkHeader + Padded(uint32_t(text.size()));
      if (int64_t(out.size()) + whole > total) break;  // it and those after it stay out
      Put32(out, id);
      Put32(out, uint32_t(text.size()));
      out.insert(out.end(), text.begin(), text.end());
      if (text.size() & 1) out.push_back(0);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Both sizes are even, so the rest is too. With 100 bytes of room and 94 used, the 6 left cannot
  // hold a chunk header, and the list's size becomes 92 to cover them; with 80 used, a JUNK chunk
  // with 12 data bytes follows.
  const int64_t rest = total - int64_t(out.size());
  if (rest < kChunkHeader) {
    // Less than a chunk header left: the list reaches over it.
    Patch32(out, 4, uint32_t(total - kChunkHeader));
    out.resize(size_t(total), 0);
  } else {
    Patch32(out, 4, uint32_t(out.size() - kChunkHeader));
    Put32(out, kJunk);
    Put32(out, uint32_t(rest - kChunkHeader));
    out.resize(size_t(total), 0);
  }
  return WriteAt(file, end, out.data(), DWORD(total));
}

HRESULT CaptureFile_WriteTapeInfo(const wchar_t* path, const wchar_t* tape, const wchar_t* start,
                                  const wchar_t* end) {
  if (!path) return E_INVALIDARG;
  // Share mode 0 asks for the file alone, so another open handle also makes this fail and is
  // reported as a missing file.
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return QZ_E_FILEMISSING;
  // Must come first, as it makes the room the INFO list needs. If the second step fails, the
  // shrunk indexes stay in the file.
  HRESULT hr = Avi_ShrinkSuperIndexes(file, kAviSuperIndexReserve, nullptr);
  if (SUCCEEDED(hr)) {
    try {
      const std::vector<AviInfoItem> items = {{kAviInfoTape, tape ? tape : L""},
                                              {kAviInfoStart, start ? start : L""},
                                              {kAviInfoEnd, end ? end : L""},
                                              {kAviInfoMajor, L"3"},
                                              {kAviInfoMinor, L"0"}};
      hr = Avi_WriteInfoList(file, items);
    } catch (const std::bad_alloc&) {
      // Caught here and not passed on, so the handle below is closed on this path too.
      hr = E_OUTOFMEMORY;
    }
  }
  CloseHandle(file);
  return hr;
}
