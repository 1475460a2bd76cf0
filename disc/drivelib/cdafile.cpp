/*
 * Converts between a CdaTrackFile and the 44 bytes of a CD track file, and keeps a folder's set of
 * such files in step with a disc's contents. Reading loads the bytes and leaves every check of
 * them to the parser; writing clears the folder's old track files, then builds and stores one file
 * for each track. Numbers are stored low byte first, put together byte by byte so that alignment
 * does not matter.
 */
#include "disc/drivelib/cdafile.h"

#include <cstdio>
#include <cstring>

#include "kernel/vocabulary/discresults.h"

namespace {

// The file's 44 bytes less the 8 of the RIFF tag and this size field.
constexpr uint32_t kRiffBodyBytes = 36;
// What follows the 20 bytes up to and including the chunk's own size field: 44 - 20.
constexpr uint32_t kFormatChunkBytes = 24;
constexpr uint16_t kCdaVersion = 1;
constexpr int64_t kCdaFileSectorsPerSecond = 75;
constexpr wchar_t kTrackFilePattern[] = L"Track??.cda";

void Put16(uint8_t* at, uint16_t v) { at[0] = uint8_t(v), at[1] = uint8_t(v >> 8); }
void Put32(uint8_t* at, uint32_t v) { Put16(at, uint16_t(v)), Put16(at + 2, uint16_t(v >> 16)); }
uint16_t Get16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }
// The high half is widened to unsigned before the shift, so a set top bit does not land in a
// signed int.
uint32_t Get32(const uint8_t* at) { return Get16(at) | uint32_t(Get16(at + 2)) << 16; }

void PutMsf(uint8_t* at, int64_t sectors) {
  // Frame, second, minute, in that order: sector 16,000 plus the lead-in's 150 is 16,150, stored
  // as 25, 35, 3.
  at[0] = uint8_t(sectors % kCdaFileSectorsPerSecond);
  at[1] = uint8_t(sectors / kCdaFileSectorsPerSecond % 60);
  at[2] = uint8_t(sectors / kCdaFileSectorsPerSecond / 60);
  at[3] = 0;
}

}  // namespace

HRESULT CdaFile_Parse(const uint8_t* data, size_t size, CdaTrackFile* out) {
  if (!out) return E_POINTER;
  // The size test comes before the compares and reads, which rely on all 44 bytes being there.
  if (!data || size != kCdaFileBytes || std::memcmp(data, "RIFF", 4) || Get32(data + 4) != kRiffBodyBytes ||
      std::memcmp(data + 8, "CDDA", 4) || std::memcmp(data + 12, "fmt ", 4) || Get32(data + 16) != kFormatChunkBytes)
    return QZ_E_DISC_BADIMAGE;
  CdaTrackFile t;
  t.track = Get16(data + 22);
  t.discId = Get32(data + 24);
  t.startSector = Get32(data + 28);
  t.sectors = Get32(data + 32);
  // The minute-second-frame copies at bytes 36 to 43 are not compared with the sector fields. The
  // caller's struct is written only once everything has passed.
  if (Get16(data + 20) != kCdaVersion || t.track < 1 || t.track > 99 || t.sectors == 0) return QZ_E_DISC_BADIMAGE;
  *out = t;
  return S_OK;
}

std::vector<uint8_t> CdaFile_Bytes(const CdaTrackFile& track) {
  std::vector<uint8_t> bytes(kCdaFileBytes, 0);
  std::memcpy(bytes.data(), "RIFF", 4);
  Put32(bytes.data() + 4, kRiffBodyBytes);
  std::memcpy(bytes.data() + 8, "CDDA", 4);
  std::memcpy(bytes.data() + 12, "fmt ", 4);
  Put32(bytes.data() + 16, kFormatChunkBytes);
  Put16(bytes.data() + 20, kCdaVersion);
  Put16(bytes.data() + 22, track.track);
  Put32(bytes.data() + 24, track.discId);
  Put32(bytes.data() + 28, track.startSector);
  Put32(bytes.data() + 32, track.sectors);
  PutMsf(bytes.data() + 36, int64_t(track.startSector) + kCdLeadInSectors);
  PutMsf(bytes.data() + 40, track.sectors);
  return bytes;
}

HRESULT CdaFile_Read(const wchar_t* path, CdaTrackFile* out) {
  if (!path || !out) return E_POINTER;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  // One byte more than a valid file, so a longer file reads as 45 bytes and fails the parser's
  // size test.
  uint8_t bytes[kCdaFileBytes + 1];
  DWORD read = 0;
  const BOOL ok = ReadFile(file, bytes, sizeof(bytes), &read, nullptr);
  CloseHandle(file);
  if (!ok) return HRESULT_FROM_WIN32(GetLastError());
  return CdaFile_Parse(bytes, read, out);
}

bool CdaFile_IsTrackPath(const wchar_t* path) {
  const size_t n = path ? wcslen(path) : 0;
  // The length test keeps the pointer from starting before the text; a null path counts as length
  // 0.
  return n >= 4 && _wcsicmp(path + n - 4, L".cda") == 0;
}

void CdaFile_RemoveDiscFiles(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\" + kTrackFilePattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    DeleteFileW((folder + L"\\" + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

HRESULT CdaFile_WriteDiscFiles(const std::wstring& folder, const CdToc& toc) {
  // Without this, a 10-track disc written after a 12-track one would still show Track11 and
  // Track12.
  CdaFile_RemoveDiscFiles(folder);
  for (const CdTocTrack& t : toc.tracks) {
    CdaTrackFile track;
    track.track = static_cast<uint16_t>(t.number);
    track.discId = toc.discId;
    track.startSector = static_cast<uint32_t>(t.startSector);
    track.sectors = static_cast<uint32_t>(t.sectors);
    const std::vector<uint8_t> bytes = CdaFile_Bytes(track);
    wchar_t name[32];
    _snwprintf(name, 32, L"\\Track%02d.cda", t.number);
    // _snwprintf adds no terminator when the text fills the buffer.
    name[31] = 0;
    HANDLE file = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    // The first failure ends the run; files already written stay in the folder.
    if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != bytes.size()) return QZ_E_WRITEFAILED;
  }
  return S_OK;
}
