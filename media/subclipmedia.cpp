#include "media/subclipmedia.h"

#include "media/mediaopen.h"
#include "media/readers/metamediapath.h"

namespace {

constexpr int64_t kTimeUnitsPerSecond = 10000000;  // stream lengths are in 100-ns units

int64_t SpanIn(int64_t streamLength, int64_t start, int64_t length) {
  int64_t rest = streamLength - start;
  if (rest < 0) rest = 0;
  return length > 0 && length < rest ? length : rest;
}

}  // namespace

HRESULT Media_InitSubclip(QZMEDIA* media, MediaList* list) {
  if (!media || !list) return E_POINTER;
  MetaMediaDescriptor d;
  HRESULT hr = MetaMediaPath_Parse(media->path, &d);
  if (FAILED(hr)) return hr;
  if (d.kind != kMetaMediaSubClip || !d.name[0]) return E_INVALIDARG;
  for (wchar_t* bar = d.name; *bar; ++bar)
    if (*bar == L'|') *bar = 0;  // the first source plays
  const int64_t rangeStart = d.starts[0], rangeLength = d.length;
  if (rangeStart < 0 || rangeLength < 0) return E_INVALIDARG;
  QZMEDIA* source = nullptr;
  hr = list->FindOrCreateByPath(d.name, &source);
  if (FAILED(hr)) return hr;
  if (source == media) return E_INVALIDARG;
  const int before = media->streamCount;
  // Reads go through the sub-clip reader over the source's file; a source
  // that no reader opens (offline, or a record without a file) gives the
  // sub-clip the shape of the source's streams cut to the span.
  IQzReadFile* reader = nullptr;
  bool readable = !before && !media->reader && SUCCEEDED(Media_OpenSubClipReader(media, list, &reader));
  if (reader) reader->Release();  // the record holds it
  if (readable && FAILED(Media_BuildStreams(media))) {
    const uint32_t flags = media->flags;
    Media_ReleaseReaders(media, FALSE);
    media->flags = flags;
    media->streamCount = before;
    readable = false;
  }
  // Only a record that gained no streams from a reader takes the source's
  // shape, and then every stream of it (sound and picture alike).
  const bool shapeFromSource = media->streamCount == 0;
  for (int i = 0; shapeFromSource && i < source->streamCount; ++i) {
    const MediaStream original = source->streams[i];
    MediaStream* copy = media->AddStream(original.type, 0);
    if (!copy) {
      media->streamCount = before;
      return E_OUTOFMEMORY;
    }
    const int32_t index = copy->index, streamId = copy->streamId;
    *copy = original;
    copy->media = media;
    copy->index = index;
    copy->streamId = streamId;  // a stream of its own, not the source's
    copy->length = SpanIn(original.length, rangeStart, rangeLength);
    copy->usedRanges = nullptr;
    copy->peakReader = nullptr;
    copy->streamInterface = nullptr;
    copy->typedInterface = nullptr;
    copy->sideReader = nullptr;
    copy->audioSide = nullptr;  // the source's peaks and loop data stay the source's
    if (copy->type == kMediaStreamVideo) {
      copy->SetFrameRate(copy->frameRate);
      copy->frameCount = copy->endFrame;
    } else if (copy->type == kMediaStreamAudio && copy->sampleRate > 0) {
      copy->sampleCount = (copy->length * copy->sampleRate + kTimeUnitsPerSecond / 2) / kTimeUnitsPerSecond;
    }
  }
  hr = list->AddRef(source, 1);
  if (FAILED(hr)) {
    media->streamCount = before;
    return hr;
  }
  media->flags |= QZMEDIA_F_PSEUDO;
  media->source = source;
  if (!readable) {  // the reader keeps its quantized span
    media->sourceStart = rangeStart;
    media->sourceLength = rangeLength > 0 ? rangeLength
                                          : SpanIn(source->streamCount ? source->streams[0].length : 0, rangeStart, 0);
    media->sourceStarts[0] = rangeStart;
  }
  media->sourceReversed = d.reversed != 0;
  media->sourceCount = d.rangeCount > 0 ? d.rangeCount : 1;
  media->layout = d.layout;
  return S_OK;
}

HRESULT Media_ReleaseSubclipSource(QZMEDIA* media, MediaList* list) {
  if (!media || !list) return E_POINTER;
  if (!(media->flags & QZMEDIA_F_PSEUDO) || !media->source) return S_FALSE;
  HRESULT hr = list->Release(media->source);
  media->source = nullptr;
  return hr;
}
