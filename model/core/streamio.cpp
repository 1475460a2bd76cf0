/*
 * Wraps the COM stream calls that persist code needs and handles texts whose byte size is stored
 * apart from them. Reading consumes the whole stored size even when the buffer is shorter, so the
 * next field is read from its right place. The heap variant sizes its buffer from the stored size
 * and leaves the actual reading to the fixed-buffer one.
 */
#include "model/core/streamio.h"

#include <cstdlib>

#include "kernel/vocabulary/results.h"
#include "framework/streampeek.h"

HRESULT Stream_CreateOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, IStream** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return CreateStreamOnHGlobal(memory, deleteOnRelease, out);
}

void Stream_Release(IStream* stream) {
  if (stream) stream->Release();
}

HRESULT Stream_GetPosition(IStream* stream, DWORD* out) {
  if (!out) return E_POINTER;
  *out = 0;
  if (!stream) return E_POINTER;
  LARGE_INTEGER zero{};
  ULARGE_INTEGER position{};
  HRESULT hr = stream->Seek(zero, STREAM_SEEK_CUR, &position);
  if (SUCCEEDED(hr)) *out = static_cast<DWORD>(position.QuadPart);
  return hr;
}

HRESULT Stream_WriteText(uint32_t size, const wchar_t* text, IStream* stream) {
  if (!text || !stream) return E_POINTER;
  return Stream_WriteAll(stream, text, size);
}

HRESULT Stream_ReadText(uint32_t size, IStream* stream, wchar_t* out, int capacity) {
  if (!stream || !out) return E_POINTER;
  if (capacity <= 0) return E_INVALIDARG;
  out[0] = 0;
  // What fits goes straight into the buffer; the rest is read in pieces and dropped.
  const uint32_t fit = static_cast<uint32_t>(capacity - 1) * sizeof(wchar_t);
  // Rounded down to whole characters. With capacity 10 and size 30, fit and direct are both 18
  // bytes: 9 characters, the terminator at index 9, and 12 bytes left to drop.
  const uint32_t direct = (size < fit ? size : fit) & ~1u;
  HRESULT hr = Stream_ReadExact(stream, out, direct, QZ_E_SHORTRECORD);
  if (FAILED(hr)) {
    out[0] = 0;
    return hr;
  }
  out[direct / sizeof(wchar_t)] = 0;
  uint8_t scratch[512];
  for (uint32_t left = size - direct; left > 0;) {
    const uint32_t n = left < sizeof(scratch) ? left : static_cast<uint32_t>(sizeof(scratch));
    hr = Stream_ReadExact(stream, scratch, n, QZ_E_SHORTRECORD);
    if (FAILED(hr)) {
      out[0] = 0;
      return hr;
    }
    left -= n;
  }
  return S_OK;
}

HRESULT Stream_ReadHeapText(uint32_t size, IStream* stream, wchar_t** out, int maxChars) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (size == 0) return S_OK;
  // The extra character leaves room for a stored terminator: with maxChars 259, 520 bytes pass and
  // 522 are refused, before anything is read.
  if (size / 2 > static_cast<uint32_t>(maxChars) + 1) return QZ_E_MALFORMED;
  const int capacity = static_cast<int>(size / 2) + 1;
  auto* text = static_cast<wchar_t*>(std::malloc(capacity * sizeof(wchar_t)));
  if (!text) return E_OUTOFMEMORY;
  HRESULT hr = Stream_ReadText(size, stream, text, capacity);
  if (FAILED(hr)) {
    std::free(text);
    return hr;
  }
  // An empty text comes back as null with S_OK, just like size 0, so callers have one case for "no
  // text".
  if (!text[0]) {
    std::free(text);
    return S_OK;
  }
  *out = text;
  return S_OK;
}
