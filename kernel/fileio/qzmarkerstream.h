// The marker stream of a reader's metadata (IQzReadMeta::GetMarkerStream),
// little-endian: a header (header size, at least 12; version, at most 100;
// record count; a larger header is skipped to its size), then per record its
// fixed part (record size, at least 28; position and length in 100-ns units,
// signed 64-bit; region flag, non-zero for a region; name size in bytes),
// the rest of the record up to its size, and the UTF-16 name.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

constexpr uint32_t kQzMarkerStreamHeaderBytes = 12;
constexpr uint32_t kQzMarkerStreamVersion = 1;
constexpr uint32_t kQzMarkerStreamMaxVersion = 100;
constexpr uint32_t kQzMarkerRecordBytes = 28;
constexpr uint32_t kQzMarkerMaxNameBytes = 2 * 4096;

#pragma pack(push, 4)
struct QzMarkerStreamHeader {
  uint32_t headerBytes;
  uint32_t version;
  uint32_t count;
};
struct QzMarkerStreamRecord {
  uint32_t recordBytes;
  int64_t position;
  int64_t length;
  uint32_t region;
  uint32_t nameBytes;
};
#pragma pack(pop)
static_assert(sizeof(QzMarkerStreamHeader) == kQzMarkerStreamHeaderBytes, "stored record");
static_assert(sizeof(QzMarkerStreamRecord) == kQzMarkerRecordBytes, "stored record");

// Writes one record with its name (`nameChars` characters) to the stream.
inline HRESULT QzMarkerStream_WriteRecord(IStream* stream, int64_t position, int64_t length, bool region,
                                          const wchar_t* name, uint32_t nameChars) {
  QzMarkerStreamRecord record{kQzMarkerRecordBytes, position, length, region ? 1u : 0u,
                              nameChars * static_cast<uint32_t>(sizeof(wchar_t))};
  HRESULT hr = stream->Write(&record, sizeof(record), nullptr);
  if (SUCCEEDED(hr) && nameChars) hr = stream->Write(name, record.nameBytes, nullptr);
  return hr;
}
