// Stream helpers of the mixer's stored records: exact reads that tell a short
// stream from a failing one, stream blocks (a u64 byte count and the bytes)
// and memory streams.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

// The largest stream block a reader takes into memory.
constexpr uint64_t kRecordMaxStreamBlock = 256u << 20;

// A new empty memory stream with one reference.
HRESULT RecordStream_New(IStream** out);
// Writes all bytes; a short write is STG_E_MEDIUMFULL.
HRESULT RecordStream_Put(IStream* s, const void* data, ULONG size);
HRESULT RecordStream_PutU32(IStream* s, uint32_t value);
// Exactly `size` bytes, or QZ_E_SHORTRECORD when the stream ends first.
HRESULT RecordStream_ReadExact(IStream* s, void* data, ULONG size);
// The stream's length; the stream is left at its start.
HRESULT RecordStream_Length(IStream* stream, uint64_t* length);
// The stream's current position.
HRESULT RecordStream_Position(IStream* stream, uint64_t* position);
HRESULT RecordStream_SeekTo(IStream* stream, uint64_t position);
// A stream block of the whole of `block` (null: an empty block).
HRESULT RecordStream_PutBlock(IStream* s, IStream* block);
// Reads a stream block into a new memory stream at its start (null for an
// empty block). A count above `limit` is QZ_E_MALFORMED.
HRESULT RecordStream_ReadBlock(IStream* s, uint64_t limit, IStream** out);
// Copies `size` bytes from the position of `from` to `to`; QZ_E_SHORTRECORD
// when `from` ends first.
HRESULT RecordStream_Copy(IStream* from, IStream* to, uint64_t size);
