/*
 * Connects a media record to the reader object that supplies its streams and frames. The reader is
 * stored as a plain IUnknown; refreshing the streams and opening a frame source ask it by
 * QueryInterface for the interface they need and release that interface again. A refresh builds a
 * new stream array beside the old one and swaps it in after the last stream has been read, so a
 * failure leaves the record as it was.
 */
#include "media/mediareader.h"

#include <cstdlib>

#include "kernel/qzresult.h"
#include "media/mediastreamopen.h"

// {6C1F0E52-3B7D-4D61-A0C2-5E8F19B4D301}
const IID IID_IQzMediaReader = {0x6c1f0e52, 0x3b7d, 0x4d61, {0xa0, 0xc2, 0x5e, 0x8f, 0x19, 0xb4, 0xd3, 0x01}};
// {6C1F0E52-3B7D-4D61-A0C2-5E8F19B4D302}
const IID IID_IQzVideoFrameSource = {0x6c1f0e52, 0x3b7d, 0x4d61, {0xa0, 0xc2, 0x5e, 0x8f, 0x19, 0xb4, 0xd3, 0x02}};
// {6C1F0E52-3B7D-4D61-A0C2-5E8F19B4D303}
const IID IID_IQzVideoFrameSourceFactory = {0x6c1f0e52, 0x3b7d, 0x4d61, {0xa0, 0xc2, 0x5e, 0x8f, 0x19, 0xb4, 0xd3, 0x03}};
const IID IID_IQzGeneratorState = {0x2a9bb781, 0x8ad2, 0x46a6, {0x9d, 0xf4, 0x29, 0x39, 0x42, 0xf4, 0x83, 0xa1}};
const IID IID_IQzSequenceState = {0x787f2d47, 0xd4a2, 0x48f6, {0x8d, 0xe3, 0x72, 0x05, 0xb7, 0xd9, 0xfe, 0xc7}};

void Media_SetReader(QZMEDIA* media, IUnknown* reader) {
  if (!media) return;
  // The new reference is taken before the old one is dropped, so setting the same reader again
  // cannot destroy it in between.
  if (reader) reader->AddRef();
  if (media->reader) media->reader->Release();
  media->reader = reader;
}

HRESULT Media_RefreshFromReader(QZMEDIA* media) {
  if (!media) return E_POINTER;
  if (!media->reader) return E_UNEXPECTED;
  IQzMediaReader* reader = nullptr;
  HRESULT hr = media->reader->QueryInterface(IID_IQzMediaReader, reinterpret_cast<void**>(&reader));
  if (FAILED(hr)) return hr;
  int32_t count = 0;
  hr = reader->GetStreamCount(&count);
  if (SUCCEEDED(hr) && (count < 0 || count > 4096)) hr = QZ_E_MALFORMED;
  MediaStream* streams = nullptr;
  if (SUCCEEDED(hr) && count > 0) {
    streams = static_cast<MediaStream*>(std::calloc(static_cast<size_t>(count), sizeof(MediaStream)));
    if (!streams) hr = E_OUTOFMEMORY;
  }
  for (int32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
    MediaStream& s = streams[i];
    // Set beforehand, so a reader that leaves the aspect alone yields square pixels instead of the
    // zero from calloc.
    s.pixelAspect = 1.0;
    hr = reader->GetStreamInfo(i, &s);
    if (SUCCEEDED(hr) && s.type != 2 && s.type != 3) hr = QZ_E_MALFORMED;
    if (FAILED(hr)) break;
    s.media = media;
    s.index = 0;
    // Counts the earlier streams of the same type: audio, video, audio gives the ordinals 0, 0, 1.
    for (int32_t j = 0; j < i; ++j) s.index += streams[j].type == s.type;
    if (const MediaStream* old = media->GetStreamOfType(s.type, s.index)) s.flags = old->flags;
  }
  reader->Release();
  if (FAILED(hr)) {
    std::free(streams);
    return hr;
  }
  // The old array must last until here, because the loop above looks up the kept flags in it.
  for (int i = 0; i < media->streamCount; ++i) MediaStream_Close(&media->streams[i]);
  std::free(media->streams);
  media->streams = streams;
  media->streamCount = count;
  return S_OK;
}

HRESULT VideoStream_OpenFrameSource(const MediaStream* stream, IQzVideoFrameSource** source) {
  if (!source) return E_POINTER;
  *source = nullptr;
  if (!stream || !stream->media) return E_POINTER;
  if (stream->type != 3) return E_INVALIDARG;
  if (!stream->media->reader) return E_NOINTERFACE;
  IQzVideoFrameSourceFactory* factory = nullptr;
  HRESULT hr = stream->media->reader->QueryInterface(IID_IQzVideoFrameSourceFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  // The factory takes the ordinal among the video streams, not the position in the record's array.
  hr = factory->OpenFrameSource(stream->index, source);
  factory->Release();
  if (SUCCEEDED(hr) && !*source) hr = E_FAIL;
  return hr;
}
