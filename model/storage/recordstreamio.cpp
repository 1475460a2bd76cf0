#include "model/storage/recordstreamio.h"

#include <new>

#include "framework/memorystream.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr ULONG kCopyPiece = 65536;

}  // namespace

HRESULT RecordStream_New(IStream** out) {
  if (!out) return E_INVALIDARG;
  IQzMemoryBufferStream* made = nullptr;
  HRESULT hr = QzMemoryBufferStream_Create(&made);
  *out = made;
  return hr;
}

HRESULT RecordStream_Put(IStream* s, const void* data, ULONG size) {
  if (!size) return S_OK;
  ULONG written = 0;
  HRESULT hr = s->Write(data, size, &written);
  if (SUCCEEDED(hr) && written != size) hr = STG_E_MEDIUMFULL;
  return hr;
}

HRESULT RecordStream_PutU32(IStream* s, uint32_t value) { return RecordStream_Put(s, &value, sizeof value); }

HRESULT RecordStream_ReadExact(IStream* s, void* data, ULONG size) {
  if (!size) return S_OK;
  ULONG got = 0;
  const HRESULT hr = s->Read(data, size, &got);
  // A memory stream answers a read at its end with E_FAIL.
  if (FAILED(hr) && hr != E_FAIL) return hr;
  return got == size ? S_OK : QZ_E_SHORTRECORD;
}

HRESULT RecordStream_Length(IStream* stream, uint64_t* length) {
  LARGE_INTEGER zero{};
  ULARGE_INTEGER end{};
  HRESULT hr = stream->Seek(zero, STREAM_SEEK_END, &end);
  if (SUCCEEDED(hr)) hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  *length = end.QuadPart;
  return hr;
}

HRESULT RecordStream_Position(IStream* stream, uint64_t* position) {
  LARGE_INTEGER zero{};
  ULARGE_INTEGER at{};
  HRESULT hr = stream->Seek(zero, STREAM_SEEK_CUR, &at);
  *position = at.QuadPart;
  return hr;
}

HRESULT RecordStream_SeekTo(IStream* stream, uint64_t position) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  return stream->Seek(to, STREAM_SEEK_SET, nullptr);
}

HRESULT RecordStream_Copy(IStream* from, IStream* to, uint64_t size) {
  if (!size) return S_OK;
  uint8_t* piece = new (std::nothrow) uint8_t[kCopyPiece];
  if (!piece) return E_OUTOFMEMORY;
  HRESULT hr = S_OK;
  for (uint64_t done = 0; SUCCEEDED(hr) && done < size;) {
    const ULONG n = static_cast<ULONG>(size - done < kCopyPiece ? size - done : kCopyPiece);
    hr = RecordStream_ReadExact(from, piece, n);
    if (SUCCEEDED(hr)) hr = RecordStream_Put(to, piece, n);
    done += n;
  }
  delete[] piece;
  return hr;
}

HRESULT RecordStream_PutBlock(IStream* s, IStream* block) {
  uint64_t length = 0;
  HRESULT hr = block ? RecordStream_Length(block, &length) : S_OK;
  if (SUCCEEDED(hr)) hr = RecordStream_Put(s, &length, sizeof length);
  if (SUCCEEDED(hr) && length) hr = RecordStream_Copy(block, s, length);
  return hr;
}

HRESULT RecordStream_ReadBlock(IStream* s, uint64_t limit, IStream** out) {
  *out = nullptr;
  uint64_t length = 0;
  HRESULT hr = RecordStream_ReadExact(s, &length, sizeof length);
  if (FAILED(hr)) return hr;
  if (length > limit) return QZ_E_MALFORMED;
  if (!length) return S_OK;
  IStream* made = nullptr;
  hr = RecordStream_New(&made);
  if (SUCCEEDED(hr)) hr = RecordStream_Copy(s, made, length);
  if (SUCCEEDED(hr)) hr = RecordStream_SeekTo(made, 0);
  if (FAILED(hr)) {
    if (made) made->Release();
    return hr;
  }
  *out = made;
  return S_OK;
}
