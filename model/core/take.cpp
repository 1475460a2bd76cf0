/*
 * Manages the takes of an event: lookup, naming, copying, deletion, and the range and video format
 * they give. An event with one take may have no take list at all, only its active take, so the
 * lookups answer from either form. Stream lookups go through the take's event, whose type selects
 * the stream within the media. Deleting a take gives back its media reference and then frees the
 * record, while freeing alone leaves the reference untouched.
 */
#include "model/core/take.h"

#include <cstdlib>

#include "kernel/text/qzlang.h"
#include "kernel/text/qzname.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/vocabulary/refreshflags.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/motiondata.h"
#include "model/services/videoengine.h"
#include "model/services/trimmer.h"

namespace {

}  // namespace

void Event_NotifyTakeChange(QZEVENT* event) {
  if (event->callbackRecord.notify) event->callbackRecord.notify(event);
  if (event->type == 3) VideoEngine_NotifyEventMediaChanged(event);
}

MediaStream* Take_GetStream(const QZTAKE* take) {
  if (!take || !take->media || !take->event) return nullptr;
  return take->media->GetStreamOfType(take->event->type, take->streamIndex);
}

// Events without a project, on a private trimmer track or on a removed track use the global list.
// The choice follows the track's current state, so a reference has to be released while the event
// still resolves to the list that holds it.
MediaList* Event_GetMediaList(const QZEVENT* event) {
  const QZTRACK* track = event ? event->track : nullptr;
  if (!track || !track->project || Trimmer_IsPrivateTrack(track) || (track->flags & QZTRACK_F_REMOVED))
    return MediaList_GetGlobal();
  return &track->project->mediaList;
}

double Event_GetEffectiveRate(const QZEVENT* event) {
  if (!event) return 1.0;
  // Both stretch bits must be set for an audio event to ignore its rate; one alone is not enough.
  // The result is always above 0, so Take_MediaSpan can divide by it.
  if (event->type == 2 && (event->audio.stretch & 0xC) == 0xC) return 1.0;
  return event->rate > 0 ? event->rate : 1.0;
}

int64_t Take_MediaSpan(const QZEVENT* event, const QZTAKE* take) {
  const MediaStream* stream = Take_GetStream(take);
  if (!stream) return 0;
  // A stream length of 1000 at rate 1.5 gives 666.67 + 0.5, truncated to 667.
  return static_cast<int64_t>(stream->length / Event_GetEffectiveRate(event) + 0.5);
}

namespace {
volatile LONG g_liveTakes = 0;
}  // namespace

QZTAKE* Take_AllocRecord() {
  auto* take = static_cast<QZTAKE*>(std::calloc(1, sizeof(QZTAKE)));
  // Counted only when the allocation succeeds, and Take_Free ignores null, so the two stay
  // balanced; the interlocked calls allow this from several threads.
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
  // A negative index asks for the active take, whether or not there is a list.
  if (index < 0) return event->activeTake;
  if (!event->takes) return index == 0 ? event->activeTake : nullptr;
  if (index >= event->takes->count) return nullptr;
  return *QzList_Item<QZTAKE*>(event->takes, index);
}

int Event_GetActiveTakeIndex(const QZEVENT* event) {
  if (!event || !event->activeTake) return -1;
  if (!event->takes) return 0;
  int index = QzList_FindSpecificItemRange(event->takes, 0, -1, event->activeTake);
  // An active take missing from the list gives the count, one past the last valid index, for which
  // Event_GetTake returns null.
  return index < 0 ? event->takes->count : index;
}

HRESULT Take_SetName(QZTAKE* take, const wchar_t* text) {
  if (!take) return E_POINTER;
  std::free(take->name);
  take->name = nullptr;
  HRESULT hr = S_OK;
  wchar_t buffer[260];
  // The localized placeholder for unnamed takes is not stored as a name: such a take keeps a null
  // name, as does one whose text QzPrepareName rejects.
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

// The copy is not attached to the event, and no media reference is taken for it. Event_DeleteTake
// later releases one, so the caller must provide it.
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
  // After the struct copy this still points to the template's name, which Take_SetName would free.
  take->name = nullptr;
  if (FAILED(Take_SetName(take, templateTake->name))) {
    Take_Free(take);
    return E_OUTOFMEMORY;
  }
  *out = take;
  return S_OK;
}

HRESULT Event_DeleteTake(QZPROJECT* project, QZEVENT* event, QZTAKE* take) {
  if (!event || !take) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  int listIndex = event->takes ? QzList_FindSpecificItemRange(event->takes, 0, -1, take) : -1;
  // A take that is neither listed nor active is refused before anything changes.
  if (listIndex < 0 && event->activeTake != take) return E_FAIL;
  if (take == event->activeTake) {
    // Runs while the take is still active and allocated, so the callback can still look at it.
    Event_NotifyTakeChange(event);
    Revision_Bump(event->revision);
    event->flags |= QZEVENT_F_AUTOFADES;
    event->activeTake = nullptr;
    Track_MarkEventsChanged(event->track);
  }
  HRESULT hr = S_OK;
  if (listIndex >= 0) hr = QzList_DeleteList(event->takes, listIndex, 1, 1);
  if (take->media) {
    // Has to come before Take_Free, since the media pointer is read from the take. A failed
    // release is reported, but the take is freed all the same.
    HRESULT released = Event_GetMediaList(event)->Release(take->media);
    if (FAILED(released)) hr = released;
  }
  Take_Free(take);
  // A single remaining take needs no list once it is the active one. If the active take of two was
  // deleted, the list stays, because it is then the only holder of the other.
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

// An offset and length of -1 with S_OK mean there is no range, as for an event without an active
// take or a video event playing a still image. With `fromMedia` the range is the whole media;
// otherwise it is the one stored in the take.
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
  // Null stands for the active take.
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

double Event_GetTakeVideoFormat(QZPROJECT* /*project*/, const QZEVENT* event, int takeIndex, int* pixelType,
                                tQZVIDEOEXTENSION* extension, SIZE* frameSize) {
  const QZTAKE* take = nullptr;
  // An index outside the list falls back to the active take.
  if (event) take = event->takes && takeIndex >= 0 && takeIndex < event->takes->count ? Event_GetTake(event, takeIndex)
                                                                                      : event->activeTake;
  const MediaStream* stream = take ? Take_GetStream(take) : nullptr;
  if (stream && stream->hasVideoFormat) {
    if (pixelType) *pixelType = stream->pixelFormat;
    if (extension) *extension = stream->videoExtension;
    int width = stream->width, height = stream->height;
    // Halving comes before the rotation swap because the layout applies to the stored frame. A
    // 1920x1080 stream with layout 3 becomes 960x1080, and rotated by 90 it is reported as
    // 1080x960.
    if (stream->stereoLayout == 3) width /= 2;
    if (stream->stereoLayout == 5) height /= 2;
    if (stream->rotation == 90 || stream->rotation == 270) {
      int swap = width;
      width = height;
      height = swap;
      // A quarter turn also swaps the pixel's sides, so an aspect of 2.0 becomes 0.5; 0 is left
      // alone to avoid a division by zero.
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
