// The boxes of an MP4 (QuickTime) file as the readers of its tracks walk
// them: a span of bytes every read checks, a box's children by type, and
// the file's "moov" box read whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

constexpr size_t kQzMp4BoxHeader = 8;

struct QzMp4Span {
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool Has(size_t at, size_t bytes) const { return at <= size && bytes <= size - at; }
};

uint32_t QzMp4_Be16(const uint8_t* p);
uint32_t QzMp4_Be32(const uint8_t* p);
uint64_t QzMp4_Be64(const uint8_t* p);
// The content of the first child box of `type` in `parent` at or after the
// byte `from`; an empty span when there is none or the boxes do not hold together.
QzMp4Span QzMp4_Child(QzMp4Span parent, const char* type, size_t from = 0);
// The box reached from `box` through children of these types in turn.
QzMp4Span QzMp4_Path(QzMp4Span box, std::initializer_list<const char*> types);
// The bytes of `parent` after the child whose content is `child`.
size_t QzMp4_After(QzMp4Span parent, QzMp4Span child);
// The content of the file's "moov" box (a file that starts with "ftyp");
// false when the file is no MP4 file, has no such box or it is too large.
bool QzMp4_ReadMoov(const wchar_t* path, std::vector<uint8_t>* moov);
