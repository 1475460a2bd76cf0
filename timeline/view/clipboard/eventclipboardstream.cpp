// The stream form of the event clipboard list: the data another instance
// reads from the Windows clipboard. Items follow each other in list order;
// an item that cannot be written leaves the stream where the item began, and
// a damaged item ends reading with the items before it kept.
#include <algorithm>
#include <cwchar>
#include <new>

#include "framework/streampeek.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediapersist.h"
#include "media/mediarecord.h"
#include "model/core/eventsubrecords.h"
#include "model/core/project.h"
#include "model/core/videoeffectchain.h"
#include "model/storage/envelopestream.h"
#include "model/storage/eventstream.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "model/storage/eventsubrecordstream.h"

namespace {

constexpr HRESULT kNotAClip = QZ_E_SHORTRECORD;
constexpr HRESULT kShortWrite = QZ_E_WRITEFAILED;
constexpr int32_t kEventClipboardStreamAudio = 2;
constexpr int32_t kEventClipboardStreamVideo = 3;
// The longest name an item keeps; longer stored names are cut.
constexpr uint32_t kNameBufferBytes = (QZEVENT_NAME_MAX + 1) * sizeof(wchar_t);

int32_t EventClipboardStreamKindOf(const void* item) { return *static_cast<const int32_t*>(item); }
void* EventClipboardStreamItemAt(const tQZLIST* list, int i) { return *QzList_Item<void*>(list, i); }
bool EventClipboardStreamIsRanged(int32_t kind) { return kind == kClipItemEvent || kind == kClipItemEnvelope; }

HRESULT Write(IStream* stream, const void* data, ULONG size) {
  ULONG written = 0;
  const HRESULT hr = stream->Write(data, size, &written);
  if (FAILED(hr)) return hr;
  return written == size ? S_OK : kShortWrite;
}

HRESULT Read(IStream* stream, void* data, ULONG size) { return Stream_ReadExact(stream, data, size, kNotAClip); }

HRESULT SeekTo(IStream* stream, int64_t position) {
  LARGE_INTEGER to;
  to.QuadPart = position;
  return stream->Seek(to, STREAM_SEEK_SET, nullptr);
}

// Moves on by `bytes`; a damaged length pointing past the end is refused
// (memory streams would otherwise be positioned past their data).
HRESULT Skip(IStream* stream, uint32_t bytes) {
  STATSTG stat{};
  HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  const int64_t at = Stream_Tell(stream);
  if (at < 0 || static_cast<uint64_t>(at) + bytes > stat.cbSize.QuadPart) return kNotAClip;
  LARGE_INTEGER by;
  by.QuadPart = bytes;
  return stream->Seek(by, STREAM_SEEK_CUR, nullptr);
}

// ---- attributes ----

// An item without a body writes the attributes of a fresh event.
HRESULT SaveAttributes(int32_t mediaType, const ClipEventBody* body, IStream* stream) {
  if (mediaType == kEventClipboardStreamAudio) {
    if (body) return Event_PersistAudioRecord(&body->audio, stream, TRUE);
    QZAUDIOEVENTREC audio{};
    Event_InitAudioRecord(&audio);
    audio.fxGraph = nullptr;
    return Event_PersistAudioRecord(&audio, stream, TRUE);
  }
  if (mediaType == kEventClipboardStreamVideo) {
    if (body) return VideoEvent_PersistSettings(&body->video, stream, TRUE);
    QZVIDEOEVENTREC video{};
    Event_InitVideoRecord(&video, nullptr);
    const HRESULT hr = VideoEvent_PersistSettings(&video, stream, TRUE);
    ClipVideoRecord_Free(&video);
    return hr;
  }
  return S_OK;
}

// The stored attributes into the body: the audio settings with their graph,
// the whole video record (its chains belong to no event until placed).
HRESULT LoadAttributes(IStream* stream, QZPROJECT* project, int32_t mediaType, ClipEventBody* body) {
  if (mediaType == kEventClipboardStreamAudio) return Event_LoadAudioRecord(stream, TRUE, &body->audio);
  if (mediaType == kEventClipboardStreamVideo) return VideoEvent_LoadSettings(stream, TRUE, project, &body->video, nullptr);
  return S_OK;
}

// ---- event and envelope items ----

int CountStoredTakes(const ClipEventBody* body) {
  int n = 0;
  for (const ClipTake& t : body ? body->takes : std::vector<ClipTake>{})
    if (t.media) ++n;
  return n;
}

HRESULT SaveBody(const ClipEventItem& item, IStream* stream) {
  const ClipEventBody* body = item.body;
  HRESULT hr;
  if (body) {
    hr = EnvelopeList_Persist(&body->envelopes, stream, TRUE);
  } else {
    EnvelopeList empty{};
    EnvelopeList_Init(&empty, nullptr);
    hr = EnvelopeList_Persist(&empty, stream, TRUE);
    EnvelopeList_Clear(&empty);
  }
  for (size_t i = 0; SUCCEEDED(hr) && body && i < body->takes.size(); ++i) {
    const ClipTake& t = body->takes[i];
    if (!t.media) continue;  // a take without media has nothing to rebind to
    QZTAKE take = t.pattern;
    take.tag = QZTAKE_TAG;
    take.media = t.media;
    take.name = t.name;
    hr = Take_PersistForUndo(&take, stream);
  }
  if (SUCCEEDED(hr)) hr = SaveAttributes(item.head.mediaType, body, stream);
  return hr;
}

HRESULT ReadName(IStream* stream, int32_t nameBytes, wchar_t** name) {
  *name = nullptr;
  if (nameBytes < 0) return kNotAClip;
  const uint32_t stored = static_cast<uint32_t>(nameBytes) & ~1u;
  if (stored == 0) return S_OK;
  const uint32_t kept = std::min(stored, kNameBufferBytes);
  auto* text = new (std::nothrow) wchar_t[kept / sizeof(wchar_t) + 1];
  if (!text) return E_OUTOFMEMORY;
  HRESULT hr = Read(stream, text, kept);
  if (SUCCEEDED(hr) && stored > kept) hr = Skip(stream, stored - kept);
  if (SUCCEEDED(hr) && static_cast<uint32_t>(nameBytes) & 1u) hr = Skip(stream, 1);
  if (FAILED(hr)) {
    delete[] text;
    return hr;
  }
  text[kept / sizeof(wchar_t)] = 0;
  *name = text;
  return S_OK;
}

HRESULT LoadTakes(IStream* stream, QZPROJECT* project, int32_t count, ClipEventBody* body) {
  for (int32_t i = 0; i < count; ++i) {
    QZTAKE* take = nullptr;
    HRESULT hr = Take_LoadRecord(stream, project, TRUE, &take);
    if (hr == E_FAIL || hr == QZ_E_SHORTRECORD) hr = kNotAClip;
    if (FAILED(hr)) return hr;
    if (!take) continue;  // its media is gone: the item keeps its other takes
    hr = ClipEventBody_AddTake(body, take->media, *take, take->name);
    if (take->media) MediaList_GetGlobal()->Release(take->media);  // the body holds its own use
    Take_Free(take);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT LoadEventItem(IStream* stream, QZPROJECT* project, tQZLIST* list) {
  ClipEventHead head{};
  HRESULT hr = Read(stream, &head, sizeof(head));
  if (FAILED(hr)) return hr;
  if (!EventClipboardStreamIsRanged(head.kind) || head.takeCount < 0) return kNotAClip;
  wchar_t* name = nullptr;
  hr = ReadName(stream, head.nameBytes, &name);
  if (FAILED(hr)) return hr;
  ClipEventBody* body = ClipEventBody_Create();
  if (!body) hr = E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) hr = EnvelopeList_Load(stream, TRUE, project, &body->envelopes, nullptr);
  if (SUCCEEDED(hr)) hr = LoadTakes(stream, project, head.takeCount, body);
  if (SUCCEEDED(hr)) hr = LoadAttributes(stream, project, head.mediaType, body);
  if (SUCCEEDED(hr) && head.kind == kClipItemEnvelope) {
    // Bus and video-bus items keep a rate of 1.0 where a track's keep their
    // requested length (whose bits never make 1.0): the first video track is
    // a track, not the video bus, and an audio item with the rate is a bus's.
    body->ownerTag = ClipEnvelopeItem_OwnerTag(head);
    if (body->ownerTag == kClipOwnerBus) body->ownerBusKind = head.busKind;
  }
  if (FAILED(hr)) {
    if (hr == QZ_E_SHORTRECORD) hr = kNotAClip;
    ClipEventBody_Free(body);
    delete[] name;
    return hr;
  }
  hr = EventClipboard_AppendEventItemWithBody(list, head, name, body);
  delete[] name;
  return hr;
}

// ---- media items ----

HRESULT SaveMediaItem(const ClipMediaItem& item, IStream* stream) {
  const bool whole = (item.flags & kClipMediaWhole) != 0;
  if (whole && !item.media) return E_FAIL;
  HRESULT hr = Write(stream, &item.kind, sizeof(item.kind));
  if (SUCCEEDED(hr)) hr = Write(stream, &item.flags, sizeof(item.flags));
  if (SUCCEEDED(hr)) hr = Write(stream, &item.frameRate, sizeof(item.frameRate));
  if (SUCCEEDED(hr)) hr = Write(stream, item.path, sizeof(item.path));
  if (SUCCEEDED(hr) && whole) hr = Media_Persist(static_cast<QZMEDIA*>(item.media), stream, nullptr, FALSE);
  return hr;
}

HRESULT LoadMediaItem(tQZLIST* list, IStream* stream) {
  auto* item = new (std::nothrow) ClipMediaItem{};
  if (!item) return E_OUTOFMEMORY;
  HRESULT hr = Read(stream, &item->kind, sizeof(item->kind));
  if (SUCCEEDED(hr) && item->kind != kClipItemMedia) hr = E_UNEXPECTED;
  if (SUCCEEDED(hr)) hr = Read(stream, &item->flags, sizeof(item->flags));
  if (SUCCEEDED(hr)) hr = Read(stream, &item->frameRate, sizeof(item->frameRate));
  if (SUCCEEDED(hr)) hr = Read(stream, item->path, sizeof(item->path));
  if (SUCCEEDED(hr) && (item->flags & kClipMediaWhole)) {
    QZMEDIA* media = nullptr;
    hr = Media_LoadFromStream(stream, nullptr, &media, FALSE, FALSE, 1);
    if (SUCCEEDED(hr) && !media) hr = kNotAClip;
    if (FAILED(hr) && media) Media_Destroy(media);
    if (SUCCEEDED(hr)) {
      item->media = media;
      item->ownsMedia = 1;
    }
  }
  if (FAILED(hr)) {
    delete item;
    return hr;
  }
  item->path[kClipMediaPathChars - 1] = 0;
  return EventClipboard_AppendItem(list, item);
}

}  // namespace

HRESULT ClipItem_SaveToStream(const ClipEventItem* item, IStream* stream) {
  if (!item || !stream || !EventClipboardStreamIsRanged(item->head.kind)) return E_FAIL;
  ClipEventHead head = item->head;
  head.nameBytes = item->name && *item->name ? static_cast<int32_t>((wcslen(item->name) + 1) * sizeof(wchar_t)) : 0;
  head.takeCount = CountStoredTakes(item->body);
  HRESULT hr = Write(stream, &head, sizeof(head));
  if (SUCCEEDED(hr) && head.nameBytes) hr = Write(stream, item->name, static_cast<ULONG>(head.nameBytes));
  if (SUCCEEDED(hr)) hr = SaveBody(*item, stream);
  return hr;
}

HRESULT ClipItem_LoadFromStream(IStream* stream, QZPROJECT* project, tQZLIST* list) {
  if (!stream || !project || !list) return E_INVALIDARG;
  return LoadEventItem(stream, project, list);
}

HRESULT EventClipboard_SaveToStream(const tQZLIST* list, IStream* stream) {
  if (!list || !stream || list->count == 0) return E_FAIL;
  for (int i = 0; i < list->count; ++i) {
    const void* item = EventClipboardStreamItemAt(list, i);
    const int64_t begin = Stream_Tell(stream);
    HRESULT hr;
    switch (EventClipboardStreamKindOf(item)) {
      case kClipItemHeader:
        hr = Write(stream, item, sizeof(ClipHeader));
        break;
      case kClipItemMedia:
        hr = SaveMediaItem(*static_cast<const ClipMediaItem*>(item), stream);
        break;
      case kClipItemEvent:
      case kClipItemEnvelope:
        hr = ClipItem_SaveToStream(static_cast<const ClipEventItem*>(item), stream);
        break;
      default:
        hr = E_FAIL;
        break;
    }
    if (FAILED(hr)) {
      SeekTo(stream, begin);
      return hr;
    }
  }
  return S_OK;
}

HRESULT EventClipboard_LoadFromStream(QZPROJECT* project, tQZLIST* list, IStream* stream) {
  if (!project || !list || !stream) return E_INVALIDARG;
  const int64_t begin = Stream_Tell(stream);
  ClipHeader header;
  ULONG read = 0;
  if (FAILED(stream->Read(&header, sizeof(header), &read)) || read != sizeof(header)) return E_FAIL;
  if (header.kind != kClipItemHeader || header.itemCount < 0) {
    SeekTo(stream, begin);
    return kNotAClip;
  }
  auto* copy = new (std::nothrow) ClipHeader(header);
  if (!copy) return E_OUTOFMEMORY;
  HRESULT hr = EventClipboard_AppendItem(list, copy);
  if (FAILED(hr)) return hr;
  for (int i = 0; i < header.itemCount; ++i) {
    const int32_t kind = static_cast<int32_t>(Stream_PeekDword(stream));
    if (kind == kClipItemMedia)
      hr = LoadMediaItem(list, stream);
    else
      hr = LoadEventItem(stream, project, list);
    if (FAILED(hr)) return hr;  // the items read before it stay
  }
  return S_OK;
}
