// The stored form of summary lists.
#include <new>

#include "kernel/fileio/qzsummary.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr uint32_t kMaxItems = 4096;
constexpr uint32_t kMaxTextBytes = 1u << 20;

HRESULT Write(IStream* stream, const void* data, ULONG size) {
  ULONG written = 0;
  HRESULT hr = stream->Write(data, size, &written);
  if (FAILED(hr)) return hr;
  return written == size ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT Read(IStream* stream, void* data, ULONG size) {
  ULONG read = 0;
  HRESULT hr = stream->Read(data, size, &read);
  if (FAILED(hr)) return hr;
  return read == size ? S_OK : QZ_E_SHORTRECORD;
}

// The bytes from the position to the stream's end (a stream narrowed to a
// chunk ends with it); the position is kept.
HRESULT BytesLeft(IStream* stream, uint64_t* left) {
  *left = 0;
  LARGE_INTEGER zero{};
  ULARGE_INTEGER here{}, end{};
  HRESULT hr = stream->Seek(zero, STREAM_SEEK_CUR, &here);
  if (SUCCEEDED(hr)) hr = stream->Seek(zero, STREAM_SEEK_END, &end);
  if (FAILED(hr)) return hr;
  LARGE_INTEGER back{};
  back.QuadPart = static_cast<LONGLONG>(here.QuadPart);
  hr = stream->Seek(back, STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr) && end.QuadPart > here.QuadPart) *left = end.QuadPart - here.QuadPart;
  return hr;
}

}  // namespace

HRESULT QzSummary_Persist(HQZSUMMARY summary, IStream* stream) {
  if (!stream) return E_POINTER;
  const uint32_t count = static_cast<uint32_t>(summary ? QzSummary_GetCount(summary) : 0);
  HRESULT hr = Write(stream, &count, sizeof count);
  for (uint32_t i = 0; i < count && SUCCEEDED(hr); ++i) {
    DWORD code = 0;
    const wchar_t* text = QzSummary_GetItemAt(summary, static_cast<int>(i), &code);
    const uint32_t head[2] = {code, static_cast<uint32_t>(lstrlenW(text) * sizeof(wchar_t))};
    hr = Write(stream, head, sizeof head);
    if (SUCCEEDED(hr)) hr = Write(stream, text, head[1]);
  }
  return hr;
}

HRESULT QzSummary_Load(IStream* stream, HQZSUMMARY* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!stream) return E_POINTER;
  uint32_t count = 0;
  HRESULT hr = Read(stream, &count, sizeof count);
  if (FAILED(hr)) return hr;
  if (count > kMaxItems) return QZ_E_MALFORMED;
  HQZSUMMARY summary = nullptr;
  hr = QzSummary_Create(&summary);
  if (FAILED(hr)) return hr;
  for (uint32_t i = 0; i < count && SUCCEEDED(hr); ++i) {
    uint32_t head[2] = {};
    hr = Read(stream, head, sizeof head);
    if (SUCCEEDED(hr) && (head[1] > kMaxTextBytes || (head[1] & 1))) hr = QZ_E_MALFORMED;
    // A text longer than what the record still holds is refused before its buffer is made.
    uint64_t left = 0;
    if (SUCCEEDED(hr)) hr = BytesLeft(stream, &left);
    if (SUCCEEDED(hr) && head[1] > left) hr = QZ_E_SHORTRECORD;
    if (FAILED(hr)) break;
    wchar_t* text = new (std::nothrow) wchar_t[head[1] / 2 + 1];
    if (!text) {
      hr = E_OUTOFMEMORY;
      break;
    }
    hr = Read(stream, text, head[1]);
    text[head[1] / 2] = 0;
    if (SUCCEEDED(hr)) hr = QzSummary_SetItem(summary, head[0], text);
    delete[] text;
  }
  if (FAILED(hr)) {
    QzSummary_Destroy(summary);
    return hr;
  }
  *out = summary;
  return S_OK;
}
