#include "media/mediarecord.h"

#include "media/usedranges.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "kernel/qzlist.h"

static LONG g_mediaIdCounter;

void MediaStream::SetFrameRate(double rate) {
  frameRate = rate;
  firstFrame = 0;
  endFrame = rate > 0 ? static_cast<int64_t>(std::ceil(length * 1e-7 * rate - 1e-6)) : 1;
}

MediaStream* QZMEDIA::FindStream(int type) const { return GetStreamOfType(type, 0); }

MediaStream* QZMEDIA::GetStreamOfType(int type, int index) const {
  if (index < 0) return nullptr;
  for (int i = 0; i < streamCount; ++i)
    if (streams[i].type == type && index-- == 0) return &streams[i];
  return nullptr;
}

int QZMEDIA::CountStreamsOfType(int type) const {
  int count = 0;
  for (int i = 0; i < streamCount; ++i) count += streams[i].type == type;
  return count;
}

MediaStream* QZMEDIA::AddStream(int type, int64_t length) {
  auto* grown = static_cast<MediaStream*>(std::realloc(streams, sizeof(MediaStream) * (streamCount + 1)));
  if (!grown) return nullptr;
  streams = grown;
  MediaStream* stream = &streams[streamCount];
  *stream = MediaStream{};
  stream->type = type;
  stream->media = this;
  stream->index = CountStreamsOfType(type);
  stream->length = length;
  stream->pixelAspect = 1.0;
  ++streamCount;
  for (int i = 0; i < streamCount; ++i) streams[i].media = this;
  return stream;
}

void QZMEDIA::GetName(wchar_t* buffer, int size, int /*options*/) const {
  if (!buffer || size <= 0) return;
  const wchar_t* text = name;
  if (!text) {
    text = path;
    for (const wchar_t* p = path; *p; ++p)
      if (*p == L'\\' || *p == L'/') text = p + 1;
  }
  lstrcpynW(buffer, text, size);
}

HRESULT QZMEDIA::SetName(const wchar_t* text, BOOL pseudoOnly) {
  if (pseudoOnly && !(flags & QZMEDIA_F_PSEUDO)) return E_UNEXPECTED;
  std::free(name);
  name = nullptr;
  if (text && *text) {
    int length = lstrlenW(text);
    if (length > 255) length = 255;
    name = static_cast<wchar_t*>(std::calloc(length + 1, sizeof(wchar_t)));
    if (!name) return E_OUTOFMEMORY;
    lstrcpynW(name, text, length + 1);
  }
  flags |= QZMEDIA_F_REFRESH;
  return S_OK;
}

HRESULT QZMEDIA::GetSourceMedia(QZMEDIA** parent, int64_t* start, int64_t* length, int32_t* reversed) const {
  if (!(flags & QZMEDIA_F_PSEUDO)) return E_UNEXPECTED;
  if (parent) *parent = source;
  if (start) *start = sourceStart;
  if (length) *length = sourceLength;
  if (reversed) *reversed = sourceReversed;
  return S_OK;
}

void Media_NoteStoredId(int32_t id) {
  LONG seen = g_mediaIdCounter;
  while (id > seen) {
    const LONG before = InterlockedCompareExchange(&g_mediaIdCounter, id, seen);
    if (before == seen) break;
    seen = before;
  }
}

QZMEDIA* Media_Create(const wchar_t* path) {
  auto* media = static_cast<QZMEDIA*>(std::calloc(1, sizeof(QZMEDIA)));
  if (!media) return nullptr;
  media->id = InterlockedIncrement(&g_mediaIdCounter);
  lstrcpynW(media->path, path ? path : L"", 260);
  media->posterFrame = -1;
  return media;
}

void Media_Destroy(QZMEDIA* media) {
  if (!media) return;
  if (media->reader) media->reader->Release();
  for (int i = 0; media->streams && i < media->streamCount; ++i) UsedRangeList_Destroy(&media->streams[i].usedRanges);
  for (tQZLIST* list : media->syncEvents)
    if (list) QzList_Destroy(list);
  std::free(media->streams);
  std::free(media->name);
  Media_FreeProperties(media);
  std::free(media);
}

HRESULT GenericMetadataContainer_Init(GenericMetadataContainer** container) {
  if (!container) return E_POINTER;
  *container = static_cast<GenericMetadataContainer*>(std::calloc(1, sizeof(GenericMetadataContainer)));
  return *container ? S_OK : E_OUTOFMEMORY;
}

void GenericMetadataContainer_Free(GenericMetadataContainer* container) { std::free(container); }
