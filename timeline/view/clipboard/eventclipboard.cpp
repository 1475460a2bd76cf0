#include "timeline/view/clipboard/eventclipboard.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "kernel/base/qzlist.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/eventsubrecords.h"
#include "model/core/motiondata.h"
#include "model/core/videoeffectchain.h"
#include "model/core/track.h"

const wchar_t kEventClipboardDataFormat[] = L"Ulvo Tavro Data 5.0";
const wchar_t kEventClipboardMetaFormat[] = L"Ulvo Tavro Meta-Data 5.0";

namespace {

constexpr int64_t kNoStart = int64_t(1) << 61;
constexpr int kMetaKinds = 8;
constexpr int32_t kAudio = 2;
constexpr int32_t kVideo = 3;

int32_t KindOf(const void* item) { return *static_cast<const int32_t*>(item); }
void* ItemAt(const tQZLIST* list, int i) { return *QzList_Item<void*>(list, i); }
bool IsRanged(int32_t kind) { return kind == kClipItemEvent || kind == kClipItemEnvelope; }

}  // namespace

void ClipItem_Free(void* item) {
  if (!item) return;
  switch (KindOf(item)) {
    case kClipItemHeader:
      delete static_cast<ClipHeader*>(item);
      break;
    case kClipItemEvent:
    case kClipItemEnvelope: {
      auto* event = static_cast<ClipEventItem*>(item);
      ClipEventBody_Free(event->body);
      delete[] event->name;
      delete event;
      break;
    }
    case kClipItemMedia: {
      auto* media = static_cast<ClipMediaItem*>(item);
      if (media->ownsMedia && media->media) Media_Destroy(static_cast<QZMEDIA*>(media->media));
      delete media;
      break;
    }
    default:
      break;
  }
}

HRESULT EventClipboard_AppendItem(tQZLIST* list, void* item) {
  if (!list) {
    ClipItem_Free(item);
    return E_INVALIDARG;
  }
  const HRESULT hr = QzList_InsertList(list, -1, &item, 1);
  if (FAILED(hr)) ClipItem_Free(item);
  return hr;
}

namespace {

struct Extent {
  int64_t earliest = kNoStart, latest = 0;
  int32_t lowTrack = INT32_MAX, highTrack = INT32_MIN;
  int events = 0, envelopes = 0;
  int onTracks = 0;  // event and envelope items of tracks
};

Extent Measure(const tQZLIST* list) {
  Extent e;
  for (int i = 0; list && i < list->count; ++i) {
    const void* item = ItemAt(list, i);
    if (!IsRanged(KindOf(item))) continue;
    const ClipEventHead& head = static_cast<const ClipEventItem*>(item)->head;
    (head.kind == kClipItemEvent ? e.events : e.envelopes)++;
    e.earliest = std::min(e.earliest, head.start);
    e.latest = std::max(e.latest, head.start + head.length);
    // A bus's or the video bus's index is no track: the clip's tracks are
    // those of its events and track envelopes.
    const ClipEventBody* body = static_cast<const ClipEventItem*>(item)->body;
    const int32_t owner = body ? body->ownerTag : ClipEnvelopeItem_OwnerTag(head);
    if (head.kind == kClipItemEnvelope && owner != kClipOwnerTrack) continue;
    ++e.onTracks;
    e.lowTrack = std::min(e.lowTrack, head.sourceTrack);
    e.highTrack = std::max(e.highTrack, head.sourceTrack);
  }
  return e;
}

int32_t ContentKind(const Extent& e) {
  return e.envelopes == 1 && e.events == 0 ? kClipItemEnvelope : kClipItemEvent;
}

}  // namespace

UINT EventClipboard_DataFormat() {
  static const UINT format = RegisterClipboardFormatW(kEventClipboardDataFormat);
  return format;
}

UINT EventClipboard_MetaFormat() {
  static const UINT format = RegisterClipboardFormatW(kEventClipboardMetaFormat);
  return format;
}

HRESULT EventClipboard_CreateList(tQZLIST** list) {
  if (!list) return E_INVALIDARG;
  return QzList_CreateEx(list, sizeof(void*), 16, 16, 0);
}

void EventClipboard_Clear(tQZLIST* list) {
  if (!list) return;
  for (int i = 0; i < list->count; ++i) ClipItem_Free(ItemAt(list, i));
  QzList_DeleteList(list, 0, list->count, 0);
}

void EventClipboard_DestroyList(tQZLIST* list) {
  EventClipboard_Clear(list);
  if (list) QzList_Destroy(list);
}

ClipEventBody* ClipEventBody_Create() {
  auto* body = new (std::nothrow) ClipEventBody{};
  if (!body) return nullptr;
  Event_InitAudioRecord(&body->audio);
  body->audio.fxGraph = nullptr;
  Event_InitVideoRecord(&body->video, nullptr);
  EnvelopeList_Init(&body->envelopes, nullptr);
  return body;
}

HRESULT ClipEventBody_AddTake(ClipEventBody* body, QZMEDIA* media, const QZTAKE& pattern, const wchar_t* name) {
  if (!body) return E_INVALIDARG;
  ClipTake take{};
  take.pattern = pattern;
  take.pattern.event = nullptr;
  take.pattern.media = nullptr;
  take.pattern.name = nullptr;
  if (name && *name) {
    take.name = new (std::nothrow) wchar_t[wcslen(name) + 1];
    if (!take.name) return E_OUTOFMEMORY;
    wcscpy(take.name, name);
  }
  try {
    body->takes.push_back(take);
  } catch (const std::bad_alloc&) {
    delete[] take.name;
    return E_OUTOFMEMORY;
  }
  if (media && SUCCEEDED(MediaList_GetGlobal()->AddRef(media, 1))) body->takes.back().media = media;
  return S_OK;
}

void ClipVideoRecord_Free(QZVIDEOEVENTREC* record) {
  if (!record) return;
  for (CVideoEffectChain* chain : {record->fxChain, record->fadeInChain, record->fadeOutChain}) delete chain;
  EventPanCrop_FreeData(&record->panCrop);
  VideoMotion_FreeData(&record->motion, FALSE);
  for (EnvelopeList& list : record->transitionEnvelopes) EnvelopeList_Clear(&list);
  *record = QZVIDEOEVENTREC{};
}

void ClipEventBody_Free(ClipEventBody* body) {
  if (!body) return;
  AudioGraph_Release(body->audio.fxGraph);
  body->audio.fxGraph = nullptr;
  ClipVideoRecord_Free(&body->video);
  EnvelopeList_Clear(&body->envelopes);
  for (ClipTake& take : body->takes) {
    if (take.media) MediaList_GetGlobal()->Release(take.media);
    delete[] take.name;
  }
  delete body;
}

HRESULT EventClipboard_AppendEventItem(tQZLIST* list, const ClipEventHead& head, const wchar_t* name) {
  return EventClipboard_AppendEventItemWithBody(list, head, name, nullptr);
}

HRESULT EventClipboard_AppendEventItemWithBody(tQZLIST* list, const ClipEventHead& head, const wchar_t* name,
                                               ClipEventBody* body) {
  if (!IsRanged(head.kind)) {
    ClipEventBody_Free(body);
    return E_INVALIDARG;
  }
  auto* item = new (std::nothrow) ClipEventItem{};
  if (!item) {
    ClipEventBody_Free(body);
    return E_OUTOFMEMORY;
  }
  item->body = body;
  item->head = head;
  item->head.nameBytes = 0;
  if (name && *name) {
    const size_t chars = wcslen(name) + 1;
    item->name = new (std::nothrow) wchar_t[chars];
    if (!item->name) {
      ClipItem_Free(item);
      return E_OUTOFMEMORY;
    }
    wcscpy(item->name, name);
    item->head.nameBytes = static_cast<int32_t>(chars * sizeof(wchar_t));
  }
  return EventClipboard_AppendItem(list, item);
}

HRESULT EventClipboard_AppendMediaItem(tQZLIST* list, const wchar_t* path, double frameRate) {
  if (!path) return E_INVALIDARG;
  auto* item = new (std::nothrow) ClipMediaItem{};
  if (!item) return E_OUTOFMEMORY;
  item->kind = kClipItemMedia;
  item->flags = kClipMediaByPath;
  item->frameRate = frameRate;
  wcsncpy(item->path, path, kClipMediaPathChars - 1);
  return EventClipboard_AppendItem(list, item);
}

HRESULT EventClipboard_AppendWholeMediaItem(tQZLIST* list, QZMEDIA* media, BOOL ownsMedia) {
  if (!media) return E_INVALIDARG;
  auto* item = new (std::nothrow) ClipMediaItem{};
  if (!item) {
    if (ownsMedia) Media_Destroy(media);
    return E_OUTOFMEMORY;
  }
  item->kind = kClipItemMedia;
  item->flags = kClipMediaWhole;
  item->ownsMedia = ownsMedia ? 1 : 0;
  item->media = media;
  wcsncpy(item->path, media->path, kClipMediaPathChars - 1);
  return EventClipboard_AppendItem(list, item);
}

HRESULT EventClipboard_AddHeader(tQZLIST* list, int64_t selectionStart, int64_t selectionLength) {
  if (!list) return E_INVALIDARG;
  if (list->count > 0 && KindOf(ItemAt(list, 0)) == kClipItemHeader) {
    ClipItem_Free(ItemAt(list, 0));
    QzList_DeleteList(list, 0, 1, 0);
  }
  const Extent e = Measure(list);
  auto* header = new (std::nothrow) ClipHeader{};
  if (!header) return E_OUTOFMEMORY;
  header->kind = kClipItemHeader;
  header->contentKind = ContentKind(e);
  header->itemCount = list->count;
  const bool ranged = e.onTracks > 0;
  header->firstTrack = ranged ? e.lowTrack : 0;
  header->trackSpan = ranged ? e.highTrack - e.lowTrack + 1 : 0;
  if (selectionLength != 0) {
    header->start = selectionStart;
    header->length = selectionLength;
  } else {
    const bool any = e.events + e.envelopes > 0;
    header->start = any ? e.earliest : 0;
    header->length = any ? std::max<int64_t>(0, e.latest - e.earliest) : 0;
  }
  header->one40 = 1;
  header->one52 = 1;
  void* item = header;
  const HRESULT hr = QzList_InsertList(list, 0, &item, 1);
  if (FAILED(hr)) delete header;
  return hr;
}

int32_t ClipEnvelopeItem_OwnerTag(const ClipEventHead& head) {
  if (head.rate != kClipBusOwnerRate) return kClipOwnerTrack;
  return head.mediaType == QZTRACK_VIDEO && head.sourceTrack == 0 ? kClipOwnerVideoBus : kClipOwnerBus;
}

int ClipItem_Compare(void*, const void* a, const void* b) {
  const void* x = *static_cast<void* const*>(a);
  const void* y = *static_cast<void* const*>(b);
  const int32_t kx = KindOf(x), ky = KindOf(y);
  if (IsRanged(kx) && IsRanged(ky)) {
    const int32_t tx = static_cast<const ClipEventItem*>(x)->head.sourceTrack;
    const int32_t ty = static_cast<const ClipEventItem*>(y)->head.sourceTrack;
    return (tx > ty) - (tx < ty);
  }
  if (kx != ky) return kx < ky ? -1 : 1;
  return 1;  // two headers or two media items: their order is not kept
}

void EventClipboard_Summarize(const tQZLIST* list, ClipSummary* out) {
  if (!out) return;
  *out = {};
  if (list && list->count > 0 && KindOf(ItemAt(list, 0)) == kClipItemHeader) {
    const auto* header = static_cast<const ClipHeader*>(ItemAt(list, 0));
    *out = {header->start, header->firstTrack, header->length, header->trackSpan, header->contentKind, header};
    return;
  }
  const Extent e = Measure(list);
  const bool ranged = e.onTracks > 0;
  out->start = std::min(e.earliest, e.latest);
  out->length = std::max<int64_t>(0, e.latest - e.earliest);
  out->firstTrack = ranged ? e.lowTrack : 0;
  out->trackSpan = ranged ? e.highTrack - e.lowTrack + 1 : 0;
  out->contentKind = ContentKind(e);
}

void EventClipboard_BuildMetaData(ClipMetaData* record, const tQZLIST* list) {
  if (!record) return;
  *record = {};
  record->processId = GetCurrentProcessId();
  for (int i = 0; list && i < list->count; ++i) {
    const void* item = ItemAt(list, i);
    const int32_t kind = KindOf(item);
    if (record->kindCount < kMetaKinds && (record->kindCount == 0 || record->kinds[record->kindCount - 1] != kind))
      record->kinds[record->kindCount++] = kind;
    if (kind == kClipItemEvent) {
      const int32_t type = static_cast<const ClipEventItem*>(item)->head.mediaType;
      if (type == kVideo) ++record->videoEvents;
      if (type == kAudio) ++record->audioEvents;
    }
  }
  record->itemCount = list ? list->count : 0;
}

bool EventClipboard_HasSeveralSourceTracks(const tQZLIST* list) {
  bool seen = false;
  int32_t track = 0;
  for (int i = 0; list && i < list->count; ++i) {
    const void* item = ItemAt(list, i);
    if (KindOf(item) != kClipItemEvent) continue;
    const int32_t t = static_cast<const ClipEventItem*>(item)->head.sourceTrack;
    if (seen && t != track) return true;
    seen = true;
    track = t;
  }
  return false;
}

int64_t Stream_Tell(IStream* stream) {
  if (!stream) return 0;
  LARGE_INTEGER zero = {};
  ULARGE_INTEGER position = {};
  if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &position))) return 0;
  return static_cast<int64_t>(position.QuadPart);
}
