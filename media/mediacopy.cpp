#include "media/mediacopy.h"

#include "framework/memorystream.h"
#include "media/medialist.h"
#include "media/mediapersist.h"
#include "media/mediarecord.h"
#include "media/readers/metamediapath.h"
#include "media/readers/generated.h"

namespace {

// The path of the medium under the media number the next generated medium takes.
HRESULT NextGeneratedPath(const QZMEDIA* media, wchar_t* path, int capacity) {
  MetaMediaDescriptor d{};
  if (!IsMetaMediaPath(media->path) || FAILED(MetaMediaPath_Parse(media->path, &d)) || d.kind != kMetaMediaGenerator)
    return E_INVALIDARG;
  d.number = GeneratedMedia_TakeNumber(nullptr, 0, nullptr, FALSE);
  const HRESULT hr = MetaMediaPath_BuildFromParsed(&d, capacity, path);
  return hr == S_OK ? S_OK : (FAILED(hr) ? hr : E_INVALIDARG);
}

// Writes the record (under `path` and a new id when given) and reads it back
// as a record of no list.
HRESULT WriteAndRead(QZMEDIA* media, const wchar_t* path, QZMEDIA** out) {
  IQzMemoryBufferStream* stream = nullptr;
  HRESULT hr = QzMemoryBufferStream_Create(&stream);
  if (FAILED(hr)) return hr;
  // A generator's block takes the new number as it is written.
  hr = Media_Persist(media, stream, path, path != nullptr);
  LARGE_INTEGER start{};
  if (SUCCEEDED(hr)) hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  QZMEDIA* made = nullptr;
  if (SUCCEEDED(hr)) hr = Media_LoadFromStream(stream, nullptr, &made, TRUE, TRUE, media->detachedValue);
  stream->Release();
  if (FAILED(hr)) {
    if (made) Media_Destroy(made);
    return hr;
  }
  if (!made) return E_FAIL;
  *out = made;
  return S_OK;
}

}  // namespace

HRESULT Media_Snapshot(QZMEDIA** copy, QZMEDIA* media) {
  if (!copy) return E_POINTER;
  *copy = nullptr;
  if (!media) return E_POINTER;
  return WriteAndRead(media, nullptr, copy);
}

HRESULT Media_Copy(QZMEDIA** copy, QZMEDIA* media, BOOL registerGlobal) {
  if (!copy) return E_POINTER;
  *copy = nullptr;
  if (!media) return E_POINTER;
  wchar_t path[kMediaPathChars];
  HRESULT hr = NextGeneratedPath(media, path, kMediaPathChars);
  if (FAILED(hr)) return hr;
  QZMEDIA* made = nullptr;
  hr = WriteAndRead(media, path, &made);
  if (FAILED(hr)) return hr;
  if (registerGlobal) {
    MediaList* global = MediaList_GetGlobal();
    hr = global ? global->Add(made) : E_OUTOFMEMORY;
    if (FAILED(hr)) {
      Media_Destroy(made);
      return hr;
    }
  }
  *copy = made;
  return S_OK;
}
