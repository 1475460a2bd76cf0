/*
 * Saves and loads one marker as a header followed by its name, its comment and, for a CD track, a
 * fixed form with flags and ISRC. The header starts with its own size, which also tells whether a
 * tag is stored, so the reader peeks at it first. Loading either refills a marker already in the
 * list or makes a new one and appends it.
 */
#include "persistence/markerpersist.h"

#include <cstdlib>
#include <cstring>

#include "framework/streampeek.h"
#include "kernel/vocabulary/results.h"

namespace {

#pragma pack(push, 4)
// The form without a tag stores only the first kMarkerHeaderSize bytes of this struct, so the
// order of the fields is part of the file format.
struct MarkerHeader {
  uint32_t size;
  uint32_t zero;
  int64_t position;
  int64_t length;
  uint32_t number;
  uint32_t flags;
  uint32_t nameBytes;
  uint32_t commentBytes;
  uint32_t tag;
  uint32_t zero2;
};
#pragma pack(pop)
static_assert(sizeof(MarkerHeader) == kMarkerTaggedHeaderSize, "tagged marker header is 48 bytes");

// The terminator is counted: "abc" gives 8, and a null or empty text gives 2.
uint32_t TextBytes(const wchar_t* text) { return (static_cast<uint32_t>(text ? lstrlenW(text) : 0) + 1) * 2; }

// A text size is whole characters of at most the longest text; 0 is no text.
bool ValidTextSize(uint32_t bytes) {
  if (bytes == 0) return true;
  return bytes % 2 == 0 && bytes / 2 <= kMarkerMaxTextChars + 1;
}

// Reads `bytes` of stored UTF-16 into a new terminated heap text.
HRESULT ReadText(IStream* stream, uint32_t bytes, wchar_t** out) {
  *out = nullptr;
  auto* text = static_cast<wchar_t*>(std::calloc(bytes / 2 + 1, sizeof(wchar_t)));
  if (!text) return E_OUTOFMEMORY;
  HRESULT hr = Stream_ReadExact(stream, text, bytes, QZ_E_SHORTRECORD);
  if (FAILED(hr)) {
    std::free(text);
    return hr;
  }
  // The size must not be 0, or this would write before the buffer. The last stored character is
  // replaced whatever it was: of 8 bytes, text[3] becomes the terminator.
  text[bytes / 2 - 1] = L'\0';
  *out = text;
  return S_OK;
}

// Name, comment and CD track record after the header. A name of no bytes
// (our writer always writes the terminator) is read as an empty name.
HRESULT ReadBody(IStream* stream, const MarkerHeader& header, _qzmarker* marker) {
  wchar_t* name = nullptr;
  HRESULT hr = header.nameBytes ? ReadText(stream, header.nameBytes, &name) : S_OK;
  if (SUCCEEDED(hr) && !name) {
    name = static_cast<wchar_t*>(std::calloc(1, sizeof(wchar_t)));
    if (!name) hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr)) return hr;
  // The old name goes only once its replacement is complete, so a failure above leaves the pointer
  // as it was.
  std::free(marker->name);
  marker->name = name;
  if (header.commentBytes) {
    // ReadText overwrites the pointer without freeing it, so the marker must hold no comment by
    // now.
    hr = ReadText(stream, header.commentBytes, &marker->comment);
    if (FAILED(hr)) return hr;
  }
  if (header.size == kMarkerTaggedHeaderSize && marker->tag == QZMARKER_TAG_CDTRACK)
    return CDTrackExtra_Read(stream, marker);
  return S_OK;
}

}  // namespace

HRESULT Marker_PersistToStream(const _qzmarker* marker, IStream* stream, int) {
  if (!marker || !stream) return E_POINTER;
  MarkerHeader header{};
  header.size = marker->tag ? kMarkerTaggedHeaderSize : kMarkerHeaderSize;
  header.position = marker->position;
  header.length = marker->length;
  header.number = marker->number;
  header.flags = marker->flags;
  header.nameBytes = TextBytes(marker->name);
  header.commentBytes = marker->comment ? TextBytes(marker->comment) : 0;
  header.tag = marker->tag;
  HRESULT hr = Stream_WriteAll(stream, &header, header.size);
  // A missing name still goes out as a lone terminator of 2 bytes, while a missing comment writes
  // nothing, which its size of 0 records.
  if (SUCCEEDED(hr)) hr = Stream_WriteAll(stream, marker->name ? marker->name : L"", header.nameBytes);
  if (SUCCEEDED(hr) && header.commentBytes) hr = Stream_WriteAll(stream, marker->comment, header.commentBytes);
  if (SUCCEEDED(hr) && marker->tag == QZMARKER_TAG_CDTRACK) hr = CDTrackExtra_Write(stream, marker);
  return hr;
}

HRESULT Marker_CreateFromStream(IStream* stream, int, tQZLIST* list, int index, BOOL assignNumber) {
  if (!stream || !list) return E_POINTER;
  const DWORD size = Stream_PeekDword(stream);
  if (size != kMarkerHeaderSize && size != kMarkerTaggedHeaderSize) return QZ_E_UNKNOWNSIZE;
  _qzmarker* target = nullptr;
  // An index outside the list, such as -1, asks for a new marker at the end.
  const bool replacing = index >= 0 && index < list->count;
  if (replacing) {
    target = *QzList_Item<_qzmarker*>(list, index);
    if (!target) return E_FAIL;
    target->FreeData();
  }
  MarkerHeader header{};
  HRESULT hr = Stream_ReadExact(stream, &header, size, QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  if (!ValidTextSize(header.nameBytes) || !ValidTextSize(header.commentBytes)) return QZ_E_MALFORMED;
  if (!replacing) {
    hr = Marker_Create(&target, 0, 0, 0, nullptr, nullptr);
    if (FAILED(hr)) return hr;
  }
  target->position = header.position;
  target->length = header.length;
  target->number = header.number;
  // Stored as 32 bits but kept as 16: 0x10002 becomes 2.
  target->flags = static_cast<uint16_t>(header.flags);
  // Must be set before ReadBody, which decides by the marker's tag whether a CD track form
  // follows.
  target->tag = size == kMarkerTaggedHeaderSize ? header.tag : 0;
  hr = ReadBody(stream, header, target);
  if (SUCCEEDED(hr) && size == kMarkerHeaderSize && target->number == 0 && assignNumber)
    target->number = MarkerList_FindFreeNumber(list);
  // A refilled marker still belongs to the list, so it is not freed even on failure. A new one
  // passes to the list only when the insert succeeds, and is freed here otherwise.
  if (replacing) return hr;
  if (SUCCEEDED(hr)) hr = QzList_InsertList(list, list->count, &target, 1);
  if (FAILED(hr)) Marker_Free(target);
  return hr;
}

HRESULT CDTrackExtra_Write(IStream* stream, const _qzmarker* marker) {
  if (!stream || !marker) return E_POINTER;
  const auto* extra = static_cast<const QZCDTRACKEXTRA*>(marker->extra);
  if (!extra) return E_UNEXPECTED;
  uint8_t form[kCDTrackExtraFormSize] = {};
  std::memcpy(form, &extra->flags, sizeof(extra->flags));
  char isrc[QZMARKER_ISRC_CHARS + 1] = {};
  WideCharToMultiByte(CP_ACP, 0, extra->isrc, -1, isrc, sizeof(isrc), nullptr, nullptr);
  std::memcpy(form + sizeof(uint32_t), isrc, QZMARKER_ISRC_CHARS);
  return Stream_WriteAll(stream, form, sizeof(form));
}

HRESULT CDTrackExtra_Read(IStream* stream, _qzmarker* marker) {
  if (!stream || !marker) return E_POINTER;
  uint8_t form[kCDTrackExtraFormSize] = {};
  HRESULT hr = Stream_ReadExact(stream, form, sizeof(form), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  auto* extra = static_cast<QZCDTRACKEXTRA*>(marker->extra);
  if (!extra) {
    extra = static_cast<QZCDTRACKEXTRA*>(std::calloc(1, sizeof(QZCDTRACKEXTRA)));
    if (!extra) return E_OUTOFMEMORY;
    marker->extra = extra;
    marker->extraSize = sizeof(QZCDTRACKEXTRA);
  }
  *extra = QZCDTRACKEXTRA{};
  std::memcpy(&extra->flags, form, sizeof(extra->flags));
  // One longer than the stored ISRC, which has no terminator of its own: the zero left at the end
  // is where the conversion stops, as -1 makes it run to a terminator.
  char isrc[QZMARKER_ISRC_CHARS + 1] = {};
  std::memcpy(isrc, form + sizeof(uint32_t), QZMARKER_ISRC_CHARS);
  MultiByteToWideChar(CP_ACP, 0, isrc, -1, extra->isrc, QZMARKER_ISRC_CHARS + 1);
  extra->isrc[QZMARKER_ISRC_CHARS] = L'\0';
  return S_OK;
}
