#include "timeline/view/clipboard/eventclipboardmedia.h"

#include <cstring>
#include <cmath>
#include <cwchar>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "media/mediacopy.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "timeline/view/clipboard/eventclipboard.h"


namespace {

constexpr int32_t kEventClipboardMediaAudio = 2;
constexpr int32_t kEventClipboardMediaVideo = 3;
constexpr int32_t kChannelWordFirst = 1002;
constexpr int32_t kChannelWordSecond = 1001;

int32_t EventClipboardMediaKindOf(const void* item) { return *static_cast<const int32_t*>(item); }
void* EventClipboardMediaItemAt(const tQZLIST* list, int i) { return *QzList_Item<void*>(list, i); }

ClipEventItem* EventItemAt(const tQZLIST* list, int i) {
  void* item = EventClipboardMediaItemAt(list, i);
  return EventClipboardMediaKindOf(item) == kClipItemEvent ? static_cast<ClipEventItem*>(item) : nullptr;
}

bool HasMediaItemFor(const tQZLIST* list, int from, const wchar_t* path) {
  for (int i = from; i < list->count; ++i) {
    const void* item = EventClipboardMediaItemAt(list, i);
    if (EventClipboardMediaKindOf(item) == kClipItemMedia && lstrcmpiW(static_cast<const ClipMediaItem*>(item)->path, path) == 0)
      return true;
  }
  return false;
}

// The video frame rate of the take's stream, else of the media's first video stream.
double VideoRateOf(const ClipTake& take) {
  const MediaStream* stream = take.media->GetStream(take.pattern.streamIndex);
  if (!stream || stream->type != kMediaStreamVideo) stream = take.media->FindStream(kMediaStreamVideo);
  return stream ? stream->frameRate : 0.0;
}

}  // namespace

HRESULT EventClipboard_AddMediaRecords(tQZLIST* list) {
  if (!list) return E_INVALIDARG;
  const int firstAdded = list->count;  // the media items of this call follow the items there were
  for (int i = 0; i < firstAdded; ++i) {
    const ClipEventItem* item = EventItemAt(list, i);
    if (!item || !item->body) continue;
    for (const ClipTake& take : item->body->takes) {
      QZMEDIA* media = take.media;
      if (!media || !(media->flags & (QZMEDIA_F_GENERATED | QZMEDIA_F_WHOLE))) continue;
      if (HasMediaItemFor(list, firstAdded, media->path)) continue;
      HRESULT hr;
      if (media->flags & QZMEDIA_F_GENERATED) {
        QZMEDIA* snapshot = nullptr;
        hr = Media_Snapshot(&snapshot, media);
        if (SUCCEEDED(hr)) hr = EventClipboard_AppendWholeMediaItem(list, snapshot, TRUE);
      } else {
        hr = EventClipboard_AppendMediaItem(list, media->path, VideoRateOf(take));
      }
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

ClipMediaItem* EventClipboard_FindMediaItem(const tQZLIST* list, const wchar_t* path) {
  for (int i = 0; list && path && i < list->count; ++i) {
    void* item = EventClipboardMediaItemAt(list, i);
    if (EventClipboardMediaKindOf(item) != kClipItemMedia) continue;
    auto* media = static_cast<ClipMediaItem*>(item);
    if ((media->flags & kClipMediaWhole) && media->media && lstrcmpiW(media->path, path) == 0) return media;
  }
  return nullptr;
}

HRESULT EventClipboard_ResolveMedia(tQZLIST* list) {
  if (!list) return E_INVALIDARG;
  MediaList* global = MediaList_GetGlobal();
  if (!global) return E_OUTOFMEMORY;
  bool any = false;
  HRESULT result = S_OK;
  for (int i = 0; i < list->count; ++i) {
    void* raw = EventClipboardMediaItemAt(list, i);
    if (EventClipboardMediaKindOf(raw) != kClipItemMedia) continue;
    auto* item = static_cast<ClipMediaItem*>(raw);
    if ((item->flags & kClipMediaWhole) && item->media) {
      any = true;
      auto* carried = static_cast<QZMEDIA*>(item->media);
      QZMEDIA* copy = nullptr;
      const HRESULT hr = Media_Copy(&copy, carried, TRUE);
      if (FAILED(hr)) {
        // The takes keep what reading found under the path.
        result = hr;
        if (item->ownsMedia) Media_Destroy(carried);
        item->media = nullptr;
        item->ownsMedia = 0;
        continue;
      }
      if (item->ownsMedia) Media_Destroy(carried);
      item->media = copy;  // the program-wide list holds it
      item->ownsMedia = 0;
    } else if ((item->flags & kClipMediaByPath) && item->frameRate != 0.0) {
      any = true;
      QZMEDIA* media = nullptr;
      if (FAILED(global->FindByPath(item->path, &media)) || !media || (media->flags & QZMEDIA_F_OFFLINE)) continue;
      MediaStream* video = media->FindStream(kMediaStreamVideo);
      if (!video) continue;
      video->SetFrameRate(item->frameRate);
      media->flags |= QZMEDIA_F_RATEAPPLIED;
    }
  }
  if (!any) return S_FALSE;
  for (int i = 0; i < list->count; ++i) {
    ClipEventItem* event = EventItemAt(list, i);
    if (!event || !event->body) continue;
    for (ClipTake& take : event->body->takes) {
      if (!take.media) continue;
      const ClipMediaItem* carried = EventClipboard_FindMediaItem(list, take.media->path);
      if (!carried) continue;
      auto* copy = static_cast<QZMEDIA*>(carried->media);
      if (copy == take.media) continue;
      const HRESULT hr = global->AddRef(copy, 1);
      if (FAILED(hr)) return hr;
      global->Release(take.media);
      take.media = copy;
    }
  }
  return result;
}

HRESULT EventClipboard_AddMediaEvent(tQZLIST* list, const QZTAKE* description, int32_t mediaType, int32_t sourceTrack,
                                     int32_t group, double rate, int32_t channel) {
  if (!list || !description || !description->media || rate <= 0.0) return E_INVALIDARG;
  ClipEventHead head{};
  head.kind = kClipItemEvent;
  head.mediaType = mediaType;
  head.fromDescription = -1;
  head.group = group;
  head.sourceTrack = sourceTrack;
  head.eventFlags = Event_GetDefaultFlags(mediaType);
  head.length = rate == 1.0 ? description->length : std::llround(double(description->length) / rate);
  // The fades and gain of a new event of the kind (an item copied from an
  // event carries that event's).
  QZFADERECORD fades{};
  Event_InitFadeRecord(&fades, mediaType);
  static_assert(sizeof(fades) == sizeof(head.fades), "the item keeps the whole fade record");
  memcpy(head.fades, &fades, sizeof(fades));
  head.rate = rate;
  head.activeTake = 0;
  head.takeCount = 1;
  ClipEventBody* body = ClipEventBody_Create();
  if (!body) return E_OUTOFMEMORY;
  QZTAKE pattern = *description;
  if (channel >= 0 && mediaType == kEventClipboardMediaAudio) {
    if (g_appPrefs.editing.monoClipsByChannelWord) {
      body->audio.channelMode = channel == 0 ? kChannelWordFirst : kChannelWordSecond;
    } else {
      pattern.firstChannel = static_cast<uint16_t>(description->firstChannel + channel);
      pattern.channelCount = 1;
    }
  }
  const HRESULT hr = ClipEventBody_AddTake(body, description->media, pattern, description->name);
  if (FAILED(hr)) {
    ClipEventBody_Free(body);
    return hr;
  }
  return EventClipboard_AppendEventItemWithBody(list, head, nullptr, body);
}

HRESULT EventClipboard_SetFromMedia(tQZLIST* list, const QZTAKE* audio, const QZTAKE* video, double rate, BOOL split) {
  if (!list) return E_INVALIDARG;
  EventClipboard_Clear(list);
  if (!audio && !video) return S_FALSE;
  const int32_t group = video && audio ? 0 : -1;
  HRESULT hr = S_OK;
  if (video) hr = EventClipboard_AddMediaEvent(list, video, kEventClipboardMediaVideo, 0, group, rate, -1);
  const int32_t audioTrack = video ? 1 : 0;
  if (SUCCEEDED(hr) && audio) {
    const MediaStream* stream = audio->media ? audio->media->GetStream(audio->streamIndex) : nullptr;
    const int channels = audio->channelCount ? audio->channelCount : (stream ? stream->channels : 0);
    if (split && channels == 2) {
      hr = EventClipboard_AddMediaEvent(list, audio, kEventClipboardMediaAudio, audioTrack, group, rate, 0);
      if (SUCCEEDED(hr)) hr = EventClipboard_AddMediaEvent(list, audio, kEventClipboardMediaAudio, audioTrack + 1, group, rate, 1);
    } else {
      hr = EventClipboard_AddMediaEvent(list, audio, kEventClipboardMediaAudio, audioTrack, group, rate, -1);
    }
  }
  if (SUCCEEDED(hr)) hr = EventClipboard_AddHeader(list, 0, 0);
  if (FAILED(hr)) EventClipboard_Clear(list);
  return hr;
}
