/*
 * Walks the size-and-type boxes of an MP4, both in memory and on disk. ReadMoov hops from header
 * to header through the file and loads just the "moov" body, which callers then search with Child
 * and Path. The spans these return point into the caller's buffer and own nothing, so the buffer
 * must outlive them. A missing box yields a null span that fails every non-empty Has check, which
 * lets lookups be chained.
 */
#include "kernel/fileio/systemdecoders/mp4boxes.h"

#include <windows.h>

#include <cstring>
#include <new>

namespace {

constexpr size_t kLargeBoxHeader = 16;
constexpr uint64_t kMaxMoovBytes = 64u << 20;
constexpr int kMaxTopBoxes = 1024;

}  // namespace

uint32_t QzMp4_Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t QzMp4_Be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint64_t QzMp4_Be64(const uint8_t* p) { return uint64_t(QzMp4_Be32(p)) << 32 | QzMp4_Be32(p + 4); }

QzMp4Span QzMp4_Child(QzMp4Span parent, const char* type, size_t from) {
  for (size_t at = from; parent.Has(at, kQzMp4BoxHeader);) {
    uint64_t size = QzMp4_Be32(parent.data + at);
    size_t header = kQzMp4BoxHeader;
    // Size 1 means a 64-bit size follows the type, and size 0 means the box runs to the end of its
    // parent.
    if (size == 1) {
      if (!parent.Has(at, kLargeBoxHeader)) return {};
      size = QzMp4_Be64(parent.data + at + 8);
      header = kLargeBoxHeader;
    } else if (size == 0) {
      size = parent.size - at;
    }
    // A size of at least the header also guarantees that `at` advances, so the loop ends.
    if (size < header || size > parent.size - at) return {};
    // A box with an empty body still returns non-null data, which tells it apart from a missing
    // one.
    if (std::memcmp(parent.data + at + 4, type, 4) == 0) return {parent.data + at + header, size_t(size) - header};
    at += size_t(size);
  }
  return {};
}

QzMp4Span QzMp4_Path(QzMp4Span box, std::initializer_list<const char*> types) {
  for (const char* type : types) {
    box = QzMp4_Child(box, type);
    if (!box.data) return {};
  }
  return box;
}

// `child` must be a span found inside `parent`, since the result is a pointer difference.
size_t QzMp4_After(QzMp4Span parent, QzMp4Span child) { return size_t(child.data - parent.data) + child.size; }

bool QzMp4_ReadMoov(const wchar_t* path, std::vector<uint8_t>* moov) {
  if (!path || !moov) return false;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool read = false;
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  uint64_t at = 0;
  for (int boxes = 0; boxes < kMaxTopBoxes && at + kQzMp4BoxHeader <= uint64_t(size.QuadPart); ++boxes) {
    uint8_t header[kLargeBoxHeader];
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(at);
    DWORD got = 0;
    if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN) || !ReadFile(file, header, kLargeBoxHeader, &got, nullptr) ||
        got < kQzMp4BoxHeader)
      break;
    uint64_t boxSize = QzMp4_Be32(header);
    size_t headerSize = kQzMp4BoxHeader;
    // If fewer than 16 bytes were left to read, the size stays 1 and the check below ends the
    // walk.
    if (boxSize == 1 && got == kLargeBoxHeader) {
      boxSize = QzMp4_Be64(header + 8);
      headerSize = kLargeBoxHeader;
    } else if (boxSize == 0) {
      boxSize = uint64_t(size.QuadPart) - at;
    }
    if (boxSize < headerSize || boxSize > uint64_t(size.QuadPart) - at) break;
    if (boxes == 0 && std::memcmp(header + 4, "ftyp", 4) != 0) break;  // not an MP4 file
    if (std::memcmp(header + 4, "moov", 4) == 0) {
      const uint64_t bodySize = boxSize - headerSize;
      // The cap bounds the allocation and keeps the body size within the DWORD that ReadFile
      // takes.
      if (bodySize > kMaxMoovBytes) break;
      try {
        moov->assign(size_t(bodySize), 0);
      } catch (const std::bad_alloc&) {
        break;
      }
      to.QuadPart = LONGLONG(at + headerSize);
      read = SetFilePointerEx(file, to, nullptr, FILE_BEGIN) &&
             ReadFile(file, moov->data(), DWORD(bodySize), &got, nullptr) && got == bodySize;
      break;
    }
    at += boxSize;
  }
  CloseHandle(file);
  return read;
}
