#include "media/subclipmedia.h"

#include "media/metamediapath.h"

namespace {

int64_t SpanIn(int64_t streamLength, int64_t start, int64_t length) {
  int64_t rest = streamLength - start;
  if (rest < 0) rest = 0;
  return length > 0 && length < rest ? length : rest;
}

}  // namespace

HRESULT Media_InitSubclip(QZMEDIA* media, MediaList* list) {
  if (!media || !list) return E_POINTER;
  MetaMediaDescriptor d;
  HRESULT hr = MetaMediaPath_ParseSubclip(media->path, &d);
  if (FAILED(hr)) return hr;
  if (d.rangeStart < 0 || d.rangeLength < 0) return E_INVALIDARG;
  QZMEDIA* source = nullptr;
  hr = list->FindOrCreateByPath(d.name, &source);
  if (FAILED(hr)) return hr;
  if (source == media) return E_INVALIDARG;
  const int before = media->streamCount;
  for (int i = 0; i < source->streamCount; ++i) {
    const MediaStream original = source->streams[i];
    MediaStream* copy = media->AddStream(original.type, 0);
    if (!copy) {
      media->streamCount = before;
      return E_OUTOFMEMORY;
    }
    const int32_t index = copy->index;
    *copy = original;
    copy->media = media;
    copy->index = index;
    copy->length = SpanIn(original.length, d.rangeStart, d.rangeLength);
    copy->usedRanges = nullptr;
    copy->peakReader = nullptr;
    if (copy->type == 3) copy->SetFrameRate(copy->frameRate);
  }
  hr = list->AddRef(source, 1);
  if (FAILED(hr)) {
    media->streamCount = before;
    return hr;
  }
  media->flags |= QZMEDIA_F_PSEUDO;
  media->source = source;
  media->sourceStart = d.rangeStart;
  media->sourceLength = d.rangeLength > 0 ? d.rangeLength : SpanIn(source->streamCount ? source->streams[0].length : 0,
                                                                     d.rangeStart, 0);
  media->sourceReversed = d.values[0] != 0;
  return S_OK;
}

HRESULT Media_ReleaseSubclipSource(QZMEDIA* media, MediaList* list) {
  if (!media || !list) return E_POINTER;
  if (!(media->flags & QZMEDIA_F_PSEUDO) || !media->source) return S_FALSE;
  HRESULT hr = list->Release(media->source);
  media->source = nullptr;
  return hr;
}
