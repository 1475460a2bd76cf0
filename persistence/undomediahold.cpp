/*
 * Gives a restored sub-clip its source back: the path is parsed, then either Media_InitSubclip
 * builds the whole record or the source is looked up, counted and linked here.
 */
#include "persistence/undomediahold.h"

#include "media/mediarecord.h"
#include "media/readers/metamediapath.h"
#include "media/subclipmedia.h"

HRESULT UndoMediaHold_Take(QZMEDIA* media, MediaList* list) {
  if (!media || !list) return E_POINTER;
  MetaMediaDescriptor d{};
  if (!IsMetaMediaPath(media->path) || FAILED(MetaMediaPath_Parse(media->path, &d)) || d.kind != kMetaMediaSubClip)
    return S_FALSE;
  // A source pointer the record kept from another list holds nothing here.
  media->source = nullptr;
  if (media->streamCount == 0 && !media->reader) return Media_InitSubclip(media, list);
  // A name such as a.wav|b.wav is cut to a.wav.
  for (wchar_t* bar = d.name; *bar; ++bar)
    if (*bar == L'|') *bar = 0;  // the first source plays
  if (!d.name[0] || d.starts[0] < 0 || d.length < 0) return E_INVALIDARG;
  QZMEDIA* source = nullptr;
  HRESULT hr = list->FindOrCreateByPath(d.name, &source);
  if (FAILED(hr)) return hr;
  if (!source || source == media) return E_INVALIDARG;
  // The use is counted before the link is set; nothing after this can fail, so no use is left
  // without its link.
  hr = list->AddRef(source, 1);
  if (FAILED(hr)) return hr;
  media->flags |= QZMEDIA_F_PSEUDO;
  media->source = source;
  if (!media->reader) {  // an open reader keeps its own span
    // A length of 0 means up to the source's end: 1,000 long from 300 gives 700, and from 1,200
    // gives 0.
    int64_t rest = (source->streamCount ? source->streams[0].length : 0) - d.starts[0];
    if (rest < 0) rest = 0;
    media->sourceStart = d.starts[0];
    media->sourceLength = d.length > 0 ? d.length : rest;
    media->sourceStarts[0] = d.starts[0];
  }
  media->sourceReversed = d.reversed != 0;
  media->sourceCount = d.rangeCount > 0 ? d.rangeCount : 1;
  media->layout = d.layout;
  return S_OK;
}
