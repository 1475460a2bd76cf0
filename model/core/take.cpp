#include "model/core/take.h"

#include <cstdlib>

#include "kernel/text/qzlang.h"
#include "kernel/text/qzname.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/edit/eventedit.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/motiondata.h"
#include "model/services/videoengine.h"
#include "model/services/trimmer.h"

namespace {

HRESULT CreateTakeList(QZEVENT* event) {
  if (event->takes) return S_OK;
  HRESULT hr = QzList_CreateEx(&event->takes, sizeof(void*), 2, 4, QZLIST_F_ZEROED);
  if (FAILED(hr)) {
    event->takes = nullptr;
    return hr;
  }
  if (event->activeTake) {
    hr = QzList_InsertList(event->takes, -1, &event->activeTake, 1);
    if (FAILED(hr)) {
      QzList_Destroy(event->takes);
      event->takes = nullptr;
    }
  }
  return hr;
}

void NotifyTakeChange(QZEVENT* event) {
  if (event->callbackRecord.notify) event->callbackRecord.notify(event);
  if (event->type == 3) VideoEngine_NotifyEventMediaChanged(event);
}

void FitLengthToTake(QZEVENT* event, const QZTAKE* take) {
  if (event->length > 0) return;
  int64_t length = take->length > 0 ? take->length : 1;
  Event_SetStartAndLength(event, nullptr, &length, 0, nullptr, TRUE, FALSE);
  Event_ApplyAutoFades(event, 3);
}

void FitPanCrop(QZEVENT* event, const QZTAKE* take) {
  if (event->type != 3) return;
  const MediaStream* stream = Take_GetStream(take);
  if (stream && stream->hasVideoFormat)
    PanCrop_RescaleToFrameSize(&event->video.panCrop, stream->width, stream->height, stream->pixelAspect);
}

}  // namespace

MediaStream* Take_GetStream(const QZTAKE* take) {
  if (!take || !take->media || !take->event) return nullptr;
  return take->media->GetStreamOfType(take->event->type, take->streamIndex);
}

MediaList* Event_GetMediaList(const QZEVENT* event) {
  const QZTRACK* track = event ? event->track : nullptr;
  if (!track || !track->project || Trimmer_IsPrivateTrack(track) || (track->flags & QZTRACK_F_REMOVED))
    return MediaList_GetGlobal();
  return &track->project->mediaList;
}

double Event_GetEffectiveRate(const QZEVENT* event) {
  if (!event) return 1.0;
  if (event->type == 2 && (event->audio.stretch & 0xC) == 0xC) return 1.0;
  return event->rate > 0 ? event->rate : 1.0;
}

int64_t Take_MediaSpan(const QZEVENT* event, const QZTAKE* take) {
  const MediaStream* stream = Take_GetStream(take);
  if (!stream) return 0;
  return static_cast<int64_t>(stream->length / Event_GetEffectiveRate(event) + 0.5);
}

namespace {
volatile LONG g_liveTakes = 0;
}  // namespace

QZTAKE* Take_AllocRecord() {
  auto* take = static_cast<QZTAKE*>(std::calloc(1, sizeof(QZTAKE)));
  if (take) InterlockedIncrement(&g_liveTakes);
  return take;
}

void Take_Free(QZTAKE* take) {
  if (!take) return;
  std::free(take->name);
  std::free(take);
  InterlockedDecrement(&g_liveTakes);
}

int32_t Take_LiveCount() { return g_liveTakes; }

int Event_GetTakeCount(const QZEVENT* event) {
  if (!event) return 0;
  if (event->takes && event->takes->count > 0) return event->takes->count;
  return event->activeTake ? 1 : 0;
}

QZTAKE* Event_GetTake(const QZEVENT* event, int index) {
  if (!event) return nullptr;
  if (index < 0) return event->activeTake;
  if (!event->takes) return index == 0 ? event->activeTake : nullptr;
  if (index >= event->takes->count) return nullptr;
  return *QzList_Item<QZTAKE*>(event->takes, index);
}

int Event_GetActiveTakeIndex(const QZEVENT* event) {
  if (!event || !event->activeTake) return -1;
  if (!event->takes) return 0;
  int index = QzList_FindSpecificItemRange(event->takes, 0, -1, event->activeTake);
  return index < 0 ? event->takes->count : index;
}

HRESULT Take_SetName(QZTAKE* take, const wchar_t* text) {
  if (!take) return E_POINTER;
  std::free(take->name);
  take->name = nullptr;
  HRESULT hr = S_OK;
  wchar_t buffer[260];
  if (QzPrepareName(text, buffer, 260) && lstrcmpW(buffer, QzGetString(nullptr, IDS_UNNAMED_TAKE)) != 0) {
    take->name = static_cast<wchar_t*>(std::malloc((lstrlenW(buffer) + 1) * sizeof(wchar_t)));
    if (take->name)
      lstrcpyW(take->name, buffer);
    else
      hr = E_OUTOFMEMORY;
  }
  if (QZPROJECT* project = Event_GetProject(take->event)) Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  return hr;
}

HRESULT Take_CreateCopy(QZEVENT* event, QZMEDIA* media, const QZTAKE* templateTake, QZTAKE** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!templateTake) return E_POINTER;
  if (media && media->streams && media->streamCount == 0) return E_OUTOFMEMORY;
  QZTAKE* take = Take_AllocRecord();
  if (!take) return E_OUTOFMEMORY;
  *take = *templateTake;
  take->tag = QZTAKE_TAG;
  take->event = event;
  take->media = media;
  take->name = nullptr;
  if (FAILED(Take_SetName(take, templateTake->name))) {
    Take_Free(take);
    return E_OUTOFMEMORY;
  }
  *out = take;
  return S_OK;
}

HRESULT Event_InsertTake(QZPROJECT* project, QZEVENT* event, QZTAKE* take, BOOL atEnd, BOOL makeActive) {
  if (!event || !take) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  take->event = event;
  HRESULT hr = S_OK;
  if (Event_GetTakeCount(event) == 0 && !event->takes && makeActive) {
    event->activeTake = take;
    Track_MarkEventsChanged(event->track);
    FitLengthToTake(event, take);
  } else {
    hr = CreateTakeList(event);
    if (SUCCEEDED(hr)) hr = QzList_InsertList(event->takes, atEnd ? -1 : 0, &take, 1);
    if (SUCCEEDED(hr) && makeActive) {
      hr = Event_SetActiveTake(project, event, QzList_FindSpecificItemRange(event->takes, 0, -1, take));
    } else if (FAILED(hr)) {
      Event_DropTakeListIfSingle(project, event);
    }
  }
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  Event_ApplyChangeRule(event);
  return hr;
}

HRESULT Event_AddTake(QZPROJECT* project, QZEVENT* event, QZMEDIA* media, const QZTAKE* templateTake, BOOL atEnd,
                      BOOL makeActive) {
  if (!event || !templateTake) return E_POINTER;
  QZTAKE* take = nullptr;
  HRESULT hr = Take_CreateCopy(event, media, templateTake, &take);
  if (FAILED(hr)) return hr;
  hr = Event_InsertTake(project, event, take, atEnd, makeActive);
  if (FAILED(hr)) {
    if (event->activeTake == take) event->activeTake = nullptr;
    Take_Free(take);
    return hr;
  }
  if (makeActive) {
    Revision_Bump(event->revision);
    if (event->type == 3 && media && (media->flags & QZMEDIA_F_GENERATED) && !(event->video.switches & 0x100)) {
      event->video.switches |= 0x100;
      Revision_Bump(event->revision);
    }
  }
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  Event_ApplyChangeRule(event);
  if (media) Event_GetMediaList(event)->AddRef(media, 1);
  return hr;
}

HRESULT Event_SetActiveTake(QZPROJECT* project, QZEVENT* event, int index) {
  if (!event) return E_POINTER;
  QZTAKE* take = nullptr;
  if (index >= 0) {
    take = Event_GetTake(event, index);
    if (!take) return E_FAIL;
  }
  event->flags &= ~QZEVENT_F_TAKE_SWITCHED;
  if (take == event->activeTake) return S_OK;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  NotifyTakeChange(event);
  HRESULT hr = S_OK;
  if (!take && event->activeTake && !event->takes) {
    hr = CreateTakeList(event);  // the old take stays owned by the list
    if (FAILED(hr)) return hr;
  }
  event->activeTake = take;
  Revision_Bump(event->revision);
  Track_MarkEventsChanged(event->track);
  if (take) FitLengthToTake(event, take);
  hr = Event_DropTakeListIfSingle(project, event);
  if (take) FitPanCrop(event, take);
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  Event_ApplyChangeRule(event);
  return hr;
}

HRESULT Event_DeleteTake(QZPROJECT* project, QZEVENT* event, QZTAKE* take) {
  if (!event || !take) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  int listIndex = event->takes ? QzList_FindSpecificItemRange(event->takes, 0, -1, take) : -1;
  if (listIndex < 0 && event->activeTake != take) return E_FAIL;
  if (take == event->activeTake) {
    NotifyTakeChange(event);
    Revision_Bump(event->revision);
    event->flags |= QZEVENT_F_AUTOFADES;
    event->activeTake = nullptr;
    Track_MarkEventsChanged(event->track);
  }
  HRESULT hr = S_OK;
  if (listIndex >= 0) hr = QzList_DeleteList(event->takes, listIndex, 1, 1);
  if (take->media) {
    HRESULT released = Event_GetMediaList(event)->Release(take->media);
    if (FAILED(released)) hr = released;
  }
  Take_Free(take);
  if (event->takes && (event->takes->count == 0 || (event->takes->count == 1 && event->activeTake))) {
    QzList_Destroy(event->takes);
    event->takes = nullptr;
  }
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  Event_ApplyChangeRule(event);
  return hr;
}

HRESULT Event_DropTakeListIfSingle(QZPROJECT* project, QZEVENT* event) {
  if (!event) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  if (event->takes && (event->takes->count <= 0 || (event->takes->count == 1 && event->activeTake))) {
    QzList_Destroy(event->takes);
    event->takes = nullptr;
  }
  return S_OK;
}

HRESULT Event_GetTakeRange(QZPROJECT* project, const QZEVENT* event, const QZTAKE* take, int64_t* offset,
                           int64_t* length, BOOL fromMedia) {
  if (!event || !offset || !length) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_READ);
  *offset = -1;
  *length = -1;
  if (!event->activeTake) return S_OK;
  if (event->type == 3) {
    const MediaStream* stream = Take_GetStream(event->activeTake);
    if (stream && stream->frameRate == 0) return S_OK;  // a still image
  }
  if (!take) take = event->activeTake;
  if (fromMedia) {
    *offset = 0;
    if (Take_GetStream(take)) *length = Take_MediaSpan(event, take);
  } else {
    *offset = take->offset;
    *length = take->length;
  }
  return S_OK;
}

HRESULT Event_SetTakeRange(QZEVENT* event, QZTAKE* take, int64_t* offset, int64_t* length) {
  if (!event) return E_POINTER;
  if (!take) take = event->activeTake;
  const MediaStream* stream = Take_GetStream(take);
  if (!take || !stream || (event->type == 3 && stream->frameRate == 0)) return S_FALSE;
  bool active = take == event->activeTake;
  QZPROJECT* project = Event_GetProject(event);
  if (project) Project_Lock(project, QZLOCK_MODIFY);
  int64_t span = Take_MediaSpan(event, take);
  int edges = 0;
  bool loop = (event->flags & QZEVENT_F_LOOP) != 0;
  if (span > 0) {
    int64_t newOffset = offset ? *offset : take->offset;
    if (loop) {
      newOffset %= span;
      if (newOffset < 0) newOffset += span;
    } else {
      newOffset = newOffset < 0 ? 0 : newOffset > span - 1 ? span - 1 : newOffset;
    }
    if (newOffset != take->offset) {
      take->offset = newOffset;
      edges |= 3;
    }
    int64_t newLength = length ? *length : take->length;
    if (loop) {
      newLength = span - newOffset;
      edges |= 2;
    }
    if (newLength > span - newOffset) newLength = span - newOffset;
    if (newLength < 0) newLength = 0;
    if (newLength != take->length) {
      take->length = newLength;
      edges |= 2;
    }
    if (active && edges) Event_ApplyAutoFades(event, edges);
  }
  if (offset) *offset = take->offset;
  if (length) *length = take->length;
  if (project) {
    if (edges) {
      Revision_Bump(event->revision);
      Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
      if (active) {
        Track_MarkEventsChanged(event->track);
        Event_ApplyChangeRule(event);
      }
    }
    Project_Unlock(project, QZLOCK_MODIFY);
  }
  return S_OK;
}

HRESULT Take_ReplaceMedia(QZTAKE* take, QZMEDIA* media) {
  if (!take || !media || !take->event) return E_POINTER;
  QZEVENT* event = take->event;
  QZPROJECT* project = Event_GetProject(event);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  MediaStream* stream = media->GetStreamOfType(event->type, take->streamIndex);
  if (!stream && take->streamIndex > 0 && (stream = media->GetStreamOfType(event->type, 0)) != nullptr)
    take->streamIndex = 0;
  if (!stream) return Event_DeleteTake(project, event, take);
  if (take->media && take->name) {
    wchar_t oldName[260];
    take->media->GetDisplayName(oldName, 260);
    if (lstrcmpW(oldName, take->name) == 0) {
      wchar_t newName[260];
      media->GetDisplayName(newName, 260);
      Take_SetName(take, newName);
    }
  }
  MediaList* list = Event_GetMediaList(event);
  HRESULT hr = list->AddRef(media, 1);
  if (FAILED(hr)) return hr;
  if (take->media) list->Release(take->media);
  take->media = media;
  int64_t length = stream->length;
  hr = Event_SetTakeRange(event, take, nullptr, &length);
  FitPanCrop(event, take);
  if (take == event->activeTake) {
    NotifyTakeChange(event);
    Track_MarkEventsChanged(event->track);
  }
  RefreshFlags_Or(2, 0x40);
  return hr;
}

HRESULT Event_Reverse(QZPROJECT* project, QZEVENT* event) {
  if (!event) return E_POINTER;
  QZTAKE* take = event->activeTake;
  if (!take || !take->media || (take->media->flags & QZMEDIA_F_OFFLINE)) return S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // The reversed copy is a pseudo media of the same path, marked reversed.
  wchar_t path[260];
  wsprintfW(path, L"%.240s|reverse", take->media->path);
  QZMEDIA* reversed = nullptr;
  MediaList* list = Event_GetMediaList(event);
  if (FAILED(list->FindOrCreateByPath(path, &reversed)) || !reversed) return S_FALSE;
  const MediaStream* source = Take_GetStream(take);
  if (!source) return S_FALSE;
  if (!reversed->streamCount) {
    for (int i = 0; i < take->media->streamCount; ++i) {
      MediaStream* copy = reversed->AddStream(take->media->streams[i].type, take->media->streams[i].length);
      if (!copy) return E_OUTOFMEMORY;
      MediaStream keep = *copy;
      *copy = take->media->streams[i];
      copy->media = keep.media;
      copy->index = keep.index;
      // The copy reads through the source's open interfaces, each with a
      // reference of its own; what a media owns and frees (its used ranges,
      // its audio side and the peak reader kept there) stays with the source.
      if (copy->streamInterface) copy->streamInterface->AddRef();
      if (copy->typedInterface) copy->typedInterface->AddRef();
      if (copy->sideReader) copy->sideReader->AddRef();
      copy->usedRanges = keep.usedRanges;
      copy->audioSide = keep.audioSide;
      copy->peakReader = keep.peakReader;
    }
    reversed->flags |= QZMEDIA_F_PSEUDO;
    reversed->source = take->media;
    reversed->sourceLength = source->length;
    reversed->sourceReversed = 1;
  }
  const MediaStream* stream = reversed->GetStreamOfType(event->type, take->streamIndex);
  if (!stream) return S_FALSE;
  double r = Event_GetEffectiveRate(event);
  int64_t m = static_cast<int64_t>(stream->length + 0.5);
  int64_t offset = static_cast<int64_t>(m / r - static_cast<double>(take->offset + event->length) + 0.5);
  if (offset < 0) {
    int64_t scaled = static_cast<int64_t>(offset * r + 0.5);
    scaled = m ? scaled % m + m : 0;
    offset = static_cast<int64_t>(scaled / r);
  }
  int64_t maxOffset = static_cast<int64_t>(m / r + 0.5) - 1;
  if (offset > maxOffset) offset = maxOffset;
  if (offset < 0) offset = 0;
  QZTAKE pattern = *take;
  pattern.offset = offset;
  pattern.length = m - offset;
  wchar_t name[260];
  reversed->GetDisplayName(name, 260);
  pattern.name = name;
  return Event_AddTake(project, event, reversed, &pattern, TRUE, TRUE);
}

double Event_GetTakeVideoFormat(QZPROJECT* /*project*/, const QZEVENT* event, int takeIndex, int* pixelType,
                                tQZVIDEOEXTENSION* extension, SIZE* frameSize) {
  const QZTAKE* take = nullptr;
  if (event) take = event->takes && takeIndex >= 0 && takeIndex < event->takes->count ? Event_GetTake(event, takeIndex)
                                                                                      : event->activeTake;
  const MediaStream* stream = take ? Take_GetStream(take) : nullptr;
  if (stream && stream->hasVideoFormat) {
    if (pixelType) *pixelType = stream->pixelFormat;
    if (extension) *extension = stream->videoExtension;
    int width = stream->width, height = stream->height;
    if (stream->stereoLayout == 3) width /= 2;
    if (stream->stereoLayout == 5) height /= 2;
    if (stream->rotation == 90 || stream->rotation == 270) {
      int swap = width;
      width = height;
      height = swap;
      if (extension && extension->pixelAspect != 0) extension->pixelAspect = 1.0 / extension->pixelAspect;
    }
    if (frameSize) *frameSize = {width, height};
    return stream->frameRate;
  }
  // No usable stream (or no take: the video context's format comes with the contexts).
  if (pixelType) *pixelType = 27;
  if (extension) {
    *extension = tQZVIDEOEXTENSION{};
    extension->size = sizeof(tQZVIDEOEXTENSION);
    extension->frameRate = 15.0;
    extension->pixelAspect = 1.0;
  }
  if (frameSize) *frameSize = {320, 240};
  return 15.0;
}
