// The tape stamp of a captured AVI file: after a clip was captured from tape,
// the file gets the tape's name and the clip's start and end times as an INFO
// list in the free space between the header list and the movie data, patched
// in place so the media never move. Room is made by shrinking the streams'
// OpenDML super indexes, which capture writers reserve generously, to what
// they use plus a small reserve; the bytes freed become JUNK.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// One INFO item: a four-character id and its text (written in the ANSI code
// page with a terminating zero).
struct AviInfoItem {
  uint32_t id;
  std::wstring text;
};

// The ids of the stamp, in the order they are written.
constexpr uint32_t AviFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kAviInfoTape = AviFourCC('T', 'A', 'P', 'E');
constexpr uint32_t kAviInfoStart = AviFourCC('T', 'C', 'O', 'D');
constexpr uint32_t kAviInfoEnd = AviFourCC('T', 'C', 'D', 'O');
constexpr uint32_t kAviInfoMajor = AviFourCC('V', 'M', 'A', 'J');
constexpr uint32_t kAviInfoMinor = AviFourCC('V', 'M', 'I', 'N');

// Super index entries kept beyond those in use.
constexpr int32_t kAviSuperIndexReserve = 4;

// Stamps the file: the super indexes shrunk, then the INFO list (TAPE, TCOD,
// TCDO, VMAJ "3", VMIN "0") written after the header list. Items of an INFO
// list already there under other ids are kept, before the stamp's. S_OK;
// S_FALSE when there is no room for the list (the file keeps its media and
// indexes); QZ_E_FILEMISSING when the file cannot be opened for writing,
// QZ_E_SHORTRECORD on a failed read, QZ_E_WRITEFAILED on a failed write,
// E_INVALIDARG for a file whose header list is not one.
HRESULT CaptureFile_WriteTapeInfo(const wchar_t* path, const wchar_t* tape, const wchar_t* start,
                                  const wchar_t* end);

// Cuts every "indx" chunk of the header list's stream lists to its entries in
// use plus `reserve` (when that frees more than one entry), drops the JUNK
// inside the lists, and leaves the bytes freed as one JUNK chunk right after
// the header list (merged with a JUNK chunk that followed it). `freed` gets
// that chunk's data size. Results as above.
HRESULT Avi_ShrinkSuperIndexes(HANDLE file, int32_t reserve, int64_t* freed);

// Writes the items as an INFO list into the JUNK and INFO chunks that follow
// the header list, in order until the first that does not fit; the rest of
// the space stays JUNK. S_FALSE when those chunks hold less than 20 bytes.
HRESULT Avi_WriteInfoList(HANDLE file, const std::vector<AviInfoItem>& items);
