/*
 * Recognises how transport packets are laid out in a file and walks the file in windows of whole
 * packets, looking for clock references. Opening reads a first block to learn the layout and then
 * rewinds; each later read advances `position` by what the previous one filled and publishes its
 * packets in `range`. The search works on such a range and hands a packet to the caller's parser
 * before comparing its id, so the parser can learn the PCR packet id in the same pass. A seek
 * clears the range, so a read has to follow before packets are looked at.
 */
#include "model/media/tsscan.h"

#include "kernel/vocabulary/results.h"

namespace {

constexpr TsPacketLayout kLayouts[] = {
    {0, 188},  // plain transport stream
    {4, 192},  // 4-byte prefix (time stamp) before each packet
    {0, 204},  // 16 parity bytes after each packet
};
constexpr uint32_t kMinPackets = 3;

void ClearRange(TsPacketRange* range) { *range = TsPacketRange{}; }

bool SeekFile(HANDLE file, int64_t position) {
  LARGE_INTEGER to;
  to.QuadPart = position;
  return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

bool TsProbe_DetectPacketLayout(const uint8_t* data, uint32_t size, TsPacketLayout* layout) {
  if (!data || !layout) return false;
  for (const TsPacketLayout& l : kLayouts) {
    // Whole packets count and a tail is ignored: 1000 bytes hold 5 packets of 188 or of 192, but 4
    // of 204.
    const uint32_t count = size / static_cast<uint32_t>(l.packetSize);
    if (count < kMinPackets) continue;
    bool all = true;
    for (uint32_t i = 0; i < count && all; ++i)
      all = data[static_cast<size_t>(i) * l.packetSize + l.syncOffset] == kTsSyncByte;
    if (all) {
      *layout = l;
      return true;
    }
  }
  return false;
}

// Also serves the failure path of the open, so it copes with a window that is partly set up;
// zeroing it makes a second close harmless.
void TsFileWindow_Close(TsFileWindow* window) {
  if (!window) return;
  if (window->file && window->file != INVALID_HANDLE_VALUE) CloseHandle(window->file);
  if (window->buffer) VirtualFree(window->buffer, 0, MEM_RELEASE);
  *window = TsFileWindow{};
}

HRESULT TsFileWindow_Open(const wchar_t* path, TsFileWindow* window) {
  if (!window) return E_POINTER;
  *window = TsFileWindow{};
  if (!path) return E_POINTER;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  window->file = file;
  LARGE_INTEGER size{};
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  window->capacity = info.dwAllocationGranularity ? info.dwAllocationGranularity : 65536;
  window->buffer = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, window->capacity, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  HRESULT hr = S_OK;
  if (!window->buffer) hr = E_OUTOFMEMORY;
  else if (!GetFileSizeEx(file, &size)) hr = HRESULT_FROM_WIN32(GetLastError());
  DWORD got = 0;
  if (SUCCEEDED(hr)) {
    const DWORD want = size.QuadPart < window->capacity ? static_cast<DWORD>(size.QuadPart)
                                                        : window->capacity;
    if (!ReadFile(file, window->buffer, want, &got, nullptr) || got != want) hr = QZ_E_SHORTRECORD;
  }
  TsPacketLayout layout{};
  // Below 3 * 188 = 564 bytes no layout can match; testing this first reports a short file as
  // short, not as malformed.
  if (SUCCEEDED(hr) && got < kMinPackets * kTsPacketBytes) hr = QZ_E_SHORTRECORD;
  if (SUCCEEDED(hr) && !TsProbe_DetectPacketLayout(window->buffer, got, &layout)) hr = QZ_E_MALFORMED;
  // The probe moved the file pointer, and TsFileWindow_ReadNext reads from wherever the pointer
  // stands.
  if (SUCCEEDED(hr) && !SeekFile(file, 0)) hr = HRESULT_FROM_WIN32(GetLastError());
  if (FAILED(hr)) {
    TsFileWindow_Close(window);
    return hr;
  }
  window->syncOffset = layout.syncOffset;
  window->packetSize = layout.packetSize;
  // A window ends on a packet boundary: 65536 bytes read with 188-byte packets give 348 packets,
  // 65424 bytes.
  window->windowSize = got - got % layout.packetSize;
  window->fileSize = size.QuadPart - size.QuadPart % layout.packetSize;
  window->position = 0;
  window->filled = 0;
  return S_OK;
}

HRESULT TsFileWindow_SeekToPacket(TsFileWindow* window, int64_t packetIndex) {
  if (!window || !window->file || window->packetSize <= 0) return E_POINTER;
  const int64_t packets = window->fileSize / window->packetSize;
  if (packetIndex < 0) packetIndex = 0;
  // The packet count itself is allowed and puts the window at the end, where the next read answers
  // S_FALSE.
  if (packetIndex > packets) packetIndex = packets;
  const int64_t position = packetIndex * window->packetSize;
  if (!SeekFile(window->file, position)) return HRESULT_FROM_WIN32(GetLastError());
  window->position = position;
  // Left nonzero, this would be added to the new position by the next read.
  window->filled = 0;
  ClearRange(&window->range);
  return S_OK;
}

HRESULT TsFileWindow_ReadNext(TsFileWindow* window) {
  if (!window || !window->file || !window->buffer) return E_POINTER;
  window->position += window->filled;
  if (window->position >= window->fileSize) {
    ClearRange(&window->range);
    window->filled = 0;
    return S_FALSE;
  }
  const int64_t left = window->fileSize - window->position;
  const DWORD want = left < window->windowSize ? static_cast<DWORD>(left) : window->windowSize;
  DWORD got = 0;
  if (!ReadFile(window->file, window->buffer, want, &got, nullptr) || got != want) {
    // Leave the window where a retry reads the same bytes again.
    window->filled = 0;
    SeekFile(window->file, window->position);
    return QZ_E_SHORTRECORD;
  }
  window->filled = got;
  TsPacketRange& r = window->range;
  r.streamPosition = window->position + window->syncOffset;
  r.begin = window->buffer + window->syncOffset;
  // Keeps end - begin a whole number of packets. With a 4-byte prefix `end` lies 4 bytes past the
  // data read, yet the last packet's 188 bytes still fit.
  r.end = r.begin + got;
  r.packetSize = window->packetSize;
  return S_OK;
}

bool TsPacket_ReadPcr(const uint8_t* p, int64_t* pcr) {
  if (!p || p[0] != kTsSyncByte) return false;
  // A PCR needs an adaptation field of at least 7 bytes, one for flags and six for the clock.
  if (!(p[3] & 0x20) || p[4] < 7 || !(p[5] & 0x10)) return false;
  const uint64_t base = static_cast<uint64_t>(p[6]) << 25 | static_cast<uint64_t>(p[7]) << 17 |
                        static_cast<uint64_t>(p[8]) << 9 | static_cast<uint64_t>(p[9]) << 1 |
                        (p[10] >> 7);
  const uint64_t extension = static_cast<uint64_t>(p[10] & 1) << 8 | p[11];
  // The 9-bit extension stays below 512, so the parts never overlap: base 2 with extension 5 gives
  // 1029.
  if (pcr) *pcr = static_cast<int64_t>(base * 512 + extension);
  return true;
}

HRESULT TsPacketRange_FindPcr(const TsPacketRange* range, TsPacketParser* parser, BOOL fromEnd,
                              int64_t* pcr) {
  if (!range || !parser || !parser->parse || !pcr) return E_POINTER;
  // A cleared range has packet size 0 and ends here, before the division.
  if (range->packetSize < kTsPacketBytes || !range->begin || range->end < range->begin)
    return S_FALSE;
  const int64_t n = (range->end - range->begin) / range->packetSize;
  for (int64_t k = 0; k < n; ++k) {
    const int64_t index = fromEnd ? n - 1 - k : k;
    const uint8_t* p = range->begin + index * range->packetSize;
    const HRESULT hr = parser->parse(parser, p);
    if (FAILED(hr)) return hr;
    if (hr == 0) continue;
    const int32_t pid = (p[1] & 0x1F) << 8 | p[2];
    int64_t value = 0;
    if (pid == parser->pcrPid && TsPacket_ReadPcr(p, &value)) {
      *pcr = value;
      return S_OK;
    }
  }
  return S_FALSE;
}
