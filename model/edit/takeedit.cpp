/*
 * Adds takes to events, switches the active one, sets a take's media range, and swaps or reverses
 * the media behind takes. An event with one take may hold it in activeTake alone; a list is
 * created once more are needed, and the active take goes into it first. Event_AddTake copies a
 * template and passes the copy to Event_InsertTake, which activates it directly or through
 * Event_SetActiveTake; reversing and replacing in events both end there. Replacing in takes edits
 * them in place. Changes run under the project's modify lock, which nested calls take again, so it
 * has to be re-entrant.
 */
#include "model/edit/takeedit.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "kernel/vocabulary/refreshflags.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzname.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/core/motiondata.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/edit/shownframe.h"
#include "model/media/mediaranges.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/services/trimmer.h"
#include "model/services/videoengine.h"

namespace {

// Moves an event from the single-take form to the list form. The current active take becomes the
// list's first entry, so later code can find it by index. If that insertion fails, the list is
// destroyed and the event is back in its single-take form.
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

void FitLengthToTake(QZEVENT* event, const QZTAKE* take) {
  // Only an event without a length yet takes it from the take; an existing length is kept. A take
  // without a length gives 1, so the event does not stay empty.
  if (event->length > 0) return;
  int64_t length = take->length > 0 ? take->length : 1;
  Event_SetStartAndLength(event, nullptr, &length, 0, nullptr, TRUE, FALSE);
  Event_ApplyAutoFades(event, 3);
}

void FitPanCrop(QZEVENT* event, const QZTAKE* take) {
  if (event->type != 3) return;
  PanCropData& panCrop = event->video.panCrop;
  // The event's pan/crop starts from its active take's frame; later takes
  // only change its source size.
  if (!(panCrop.flags & kPanCropInitialised) && take == event->activeTake) PanCropData_Init(&panCrop, event, FALSE);
  // An inactive take must not disturb a pan/crop that is already set up, because the framing
  // belongs to the active take. For the active take the call goes on and rescales to its shown
  // frame.
  if (panCrop.flags & kPanCropInitialised && take != event->activeTake) return;
  PanCrop_FitToShownFrame(&panCrop, Take_GetStream(take));
}


// One planned step of Project_ReplaceMediaInEvents: the event, the template for its new take, and
// the take index to go back to on failure. The pattern's name points into a buffer local to that
// function, so a plan must not outlive the call.
struct Replacement {
  QZEVENT* event;
  QZTAKE pattern;
  int previousActive;
};

}  // namespace

HRESULT Event_InsertTake(QZPROJECT* project, QZEVENT* event, QZTAKE* take, BOOL atEnd, BOOL makeActive) {
  if (!event || !take) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  take->event = event;
  HRESULT hr = S_OK;
  // The first take of an event without a list is stored directly in activeTake, and no list is
  // made. A first take that is not to be active goes into a list instead, since activeTake would
  // otherwise be its only holder.
  if (Event_GetTakeCount(event) == 0 && !event->takes && makeActive) {
    event->activeTake = take;
    Track_MarkEventsChanged(event->track);
    FitLengthToTake(event, take);
    FitPanCrop(event, take);
  } else {
    hr = CreateTakeList(event);
    if (SUCCEEDED(hr)) hr = QzList_InsertList(event->takes, atEnd ? -1 : 0, &take, 1);
    if (SUCCEEDED(hr) && makeActive) {
      // Event_SetActiveTake works by index, so the take's position is looked up after the
      // insertion; it is 0 or the last one depending on atEnd.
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
    // The copy is freed next, so activeTake must not go on pointing at it.
    if (event->activeTake == take) event->activeTake = nullptr;
    Take_Free(take);
    return hr;
  }
  if (makeActive) {
    Revision_Bump(event->revision);
    // The switch is set once, when generated media becomes the active take of a type 3 event. An
    // event that has it already gets no second revision bump.
    if (event->type == 3 && media && (media->flags & QZMEDIA_F_GENERATED) && !(event->video.switches & 0x100)) {
      event->video.switches |= 0x100;
      Revision_Bump(event->revision);
    }
  }
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  Event_ApplyChangeRule(event);
  // Counted only after the insertion has succeeded, so the failure path above has no media
  // reference to give back.
  if (media) Event_GetMediaList(event)->AddRef(media, 1);
  return hr;
}

// Makes the take at the index active; a negative index leaves the event without an active take. An
// index without a take gives E_FAIL before anything changes. Choosing the take that is already
// active only clears the switched flag and returns S_OK, without lock or change marks.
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
  Event_NotifyTakeChange(event);
  HRESULT hr = S_OK;
  // Without a list, activeTake is the only pointer to the old take, and clearing it would lose the
  // take.
  if (!take && event->activeTake && !event->takes) {
    hr = CreateTakeList(event);  // the old take stays owned by the list
    if (FAILED(hr)) return hr;
  }
  // Must come before the fitting below: FitPanCrop compares the take with activeTake and would
  // treat the new one as inactive.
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

// Applies a wanted offset and length to a take, the active one when take is null. A null pointer
// keeps the present value; otherwise the value really applied is written back, which may differ
// from the one asked for. Without a positive media span the range stays as it is and the result is
// still S_OK.
HRESULT Event_SetTakeRange(QZEVENT* event, QZTAKE* take, int64_t* offset, int64_t* length) {
  if (!event) return E_POINTER;
  if (!take) take = event->activeTake;
  const MediaStream* stream = Take_GetStream(take);
  if (!take || !stream || (event->type == 3 && stream->frameRate == 0)) return S_FALSE;
  bool active = take == event->activeTake;
  QZPROJECT* project = Event_GetProject(event);
  // No return may be added between here and the unlock at the end, or the project stays locked.
  if (project) Project_Lock(project, QZLOCK_MODIFY);
  int64_t span = Take_MediaSpan(event, take);
  int edges = 0;
  bool loop = (event->flags & QZEVENT_F_LOOP) != 0;
  if (span > 0) {
    int64_t newOffset = offset ? *offset : take->offset;
    // A looped offset wraps round the span: with span 100, -30 becomes 70, and the length is then
    // forced to the remaining 30. Without looping the offset is clamped to 0..99, so offset 80
    // with length 50 ends as 80 and 20.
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
      // Set for a looped take even when its length does not change, so the change marks below
      // follow in that case too.
      edges |= 2;
    }
    if (newLength > span - newOffset) newLength = span - newOffset;
    if (newLength < 0) newLength = 0;
    if (newLength != take->length) {
      take->length = newLength;
      edges |= 2;
    }
    // The fades belong to the event, so only a change to its active take reapplies them.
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

// Points a take at other media while keeping the take itself. The stream with the same index is
// preferred, then the first of the event's type. When there is none, the take is deleted, so
// callers must not use it afterwards without checking.
HRESULT Take_ReplaceMedia(QZTAKE* take, QZMEDIA* media) {
  if (!take || !media || !take->event) return E_POINTER;
  QZEVENT* event = take->event;
  QZPROJECT* project = Event_GetProject(event);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  MediaStream* stream = media->GetStreamOfType(event->type, take->streamIndex);
  if (!stream && take->streamIndex > 0 && (stream = media->GetStreamOfType(event->type, 0)) != nullptr)
    take->streamIndex = 0;
  if (!stream) return Event_DeleteTake(project, event, take);
  // The name follows the media only while it still equals the old media's display name; a name
  // given otherwise is kept.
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
  // The new reference is taken before the old one is given back, so on failure the take still has
  // its old media with a valid reference.
  HRESULT hr = list->AddRef(media, 1);
  if (FAILED(hr)) return hr;
  if (take->media) list->Release(take->media);
  take->media = media;
  int64_t length = stream->length;
  // The null offset keeps the take's place, and the stream's full length is cut to what follows
  // it: with span 100 and offset 20, length 100 becomes 80. This needs the new media in place,
  // since the range is fitted to the take's stream.
  hr = Event_SetTakeRange(event, take, nullptr, &length);
  FitPanCrop(event, take);
  if (take == event->activeTake) {
    Event_NotifyTakeChange(event);
    Track_MarkEventsChanged(event->track);
  }
  RefreshFlags_Or(REFRESH_WORD_UI, 0x40);
  return hr;
}

HRESULT Event_Reverse(QZPROJECT* project, QZEVENT* event) {
  if (!event) return E_POINTER;
  QZTAKE* take = event->activeTake;
  if (!take || !take->media || (take->media->flags & QZMEDIA_F_OFFLINE)) return S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // The reversed copy is a pseudo media of the same path, marked reversed.
  wchar_t path[260];
  // The bar cannot occur in a Windows file name, so the path matches no real file. 240 characters
  // plus 8 for the suffix and the terminator make 249, which fits the buffer.
  wsprintfW(path, L"%.240s|reverse", take->media->path);
  QZMEDIA* reversed = nullptr;
  MediaList* list = Event_GetMediaList(event);
  if (FAILED(list->FindOrCreateByPath(path, &reversed)) || !reversed) return S_FALSE;
  const MediaStream* source = Take_GetStream(take);
  if (!source) return S_FALSE;
  // Reversing the same media again finds the existing record, whose streams are already filled in,
  // and skips the copying.
  if (!reversed->streamCount) {
    for (int i = 0; i < take->media->streamCount; ++i) {
      MediaStream* copy = reversed->AddStream(take->media->streams[i].type, take->media->streams[i].length);
      if (!copy) return E_OUTOFMEMORY;
      // The assignment below overwrites the whole stream, so the fields that tie it to its new
      // media are saved first and put back after it.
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
  // Mirrors the used part: with length 1000, rate 1, take offset 100 and event length 300, the
  // event covers 100 to 400, which lies at 600 to 900 in the reversed media, so the offset is 600.
  int64_t offset = static_cast<int64_t>(m / r - static_cast<double>(take->offset + event->length) + 0.5);
  // Negative when the event runs past the end of the media, as a looped one can. The offset is
  // then wrapped by the media length; the test of m avoids a division by zero.
  if (offset < 0) {
    int64_t scaled = static_cast<int64_t>(offset * r + 0.5);
    scaled = m ? scaled % m + m : 0;
    offset = static_cast<int64_t>(scaled / r);
  }
  int64_t maxOffset = static_cast<int64_t>(m / r + 0.5) - 1;
  if (offset > maxOffset) offset = maxOffset;
  // Needed for empty media: m = 0 makes maxOffset -1, which the line above would leave as the
  // offset.
  if (offset < 0) offset = 0;
  QZTAKE pattern = *take;
  pattern.offset = offset;
  pattern.length = m - offset;
  wchar_t name[260];
  reversed->GetDisplayName(name, 260);
  pattern.name = name;
  return Event_AddTake(project, event, reversed, &pattern, TRUE, TRUE);
}

// Gives each event whose active take plays oldMedia a new active take on newMedia; the old take
// stays in the event. It works in three passes, planning, undo records, then edits, so failures in
// the first two leave the events as they were. S_FALSE means that no event matched.
HRESULT Project_ReplaceMediaInEvents(QZPROJECT* project, QZMEDIA* oldMedia, QZMEDIA* newMedia, QZEVENT* except) {
  if (!project || !project->tracks || !oldMedia || !newMedia) return E_POINTER;
  if (oldMedia == newMedia) return S_FALSE;
  wchar_t name[260] = {};
  newMedia->GetDisplayName(name, 260);
  std::vector<Replacement> plan;
  // First every range, so that a failure changes nothing.
  try {
    for (int i = 0; i < project->tracks->count; ++i) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
      for (int j = 0; track->events && j < track->events->count; ++j) {
        QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, j);
        QZTAKE* take = event->activeTake;
        if (event == except || !take || take->media != oldMedia) continue;
        int64_t start = 0, length = 0;
        int32_t whole = 0;
        HRESULT hr = Event_GetUsedMediaRange(event, &start, &length, &whole, g_appPrefs.mediaHandleLength, FALSE);
        if (FAILED(hr)) return hr;
        Replacement r{event, *take, Event_GetActiveTakeIndex(event)};
        r.pattern.name = name;
        if (hr == S_OK && length > 0) {
          // The new media holds the used range: the event keeps its place inside it.
          double rate = Event_GetEffectiveRate(event);
          // Converts the offset to media time, makes it relative to the start of the used range
          // and converts it back. At rate 2, offset 50 is 100 in the media; with start 80 the new
          // offset is (100 - 80) / 2 = 10, and a length of 400 becomes 200.
          int64_t m0 = static_cast<int64_t>(std::llround(rate * static_cast<double>(take->offset)));
          r.pattern.offset = static_cast<int64_t>(std::llround((m0 - start) / rate));
          if (r.pattern.offset < 0) r.pattern.offset = 0;
          r.pattern.length = static_cast<int64_t>(std::llround(length / rate));
        }
        plan.push_back(r);
      }
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (plan.empty()) return S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  HRESULT hr = S_OK;
  // Every event is recorded before the first one is edited, so a failure here returns with no take
  // added.
  for (const Replacement& r : plan) {
    hr = UndoRecordEvent(project, r.event, kUndoKindEvent, 0);
    if (FAILED(hr)) return hr;
  }
  size_t done = 0;
  for (; done < plan.size(); ++done) {
    hr = Event_AddTake(project, plan[done].event, newMedia, &plan[done].pattern, TRUE, TRUE);
    if (FAILED(hr)) break;
  }
  if (SUCCEEDED(hr)) return S_OK;
  // Take the new takes out again.
  for (size_t i = 0; i < done; ++i) {
    QZEVENT* event = plan[i].event;
    if (event->activeTake && event->activeTake->media == newMedia) Event_DeleteTake(project, event, event->activeTake);
    // The saved index still fits because the new takes were appended at the end and shifted no
    // earlier take.
    Event_SetActiveTake(project, event, plan[i].previousActive);
  }
  return hr;
}

// Switches every take on one media to another in place, inactive takes included, without adding
// takes. All takes are collected and checked before the first is changed.
HRESULT Project_ReplaceMediaInTakes(QZPROJECT* project, QZMEDIA* from, QZMEDIA* to) {
  if (!project || !from || !to) return E_POINTER;
  if (from == to || !project->tracks) return S_FALSE;
  std::vector<QZTAKE*> takes;
  try {
    for (int i = 0; i < project->tracks->count; ++i) {
      const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
      for (int j = 0; track->events && j < track->events->count; ++j) {
        const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, j);
        // A list holds the active take as well, so activeTake is looked at only when there is no
        // list; otherwise that take would be collected twice.
        if (event->takes) {
          for (int k = 0; k < event->takes->count; ++k) {
            QZTAKE* take = *QzList_Item<QZTAKE*>(event->takes, k);
            if (take && take->media == from) takes.push_back(take);
          }
        } else if (event->activeTake && event->activeTake->media == from) {
          takes.push_back(event->activeTake);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (takes.empty()) return S_FALSE;
  // A file without the stream an event plays would cost the event its take: nothing changes then.
  for (const QZTAKE* take : takes)
    if (!to->GetStreamOfType(take->event->type, 0)) return QZ_E_STREAMSCHANGED;
  // The same material in another file: each take keeps its range, stream
  // and picture framing, and only plays the other record.
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // Both names are read before the loop starts giving back references to the old media.
  wchar_t oldName[260], newName[260];
  from->GetDisplayName(oldName, 260);
  to->GetDisplayName(newName, 260);
  for (QZTAKE* take : takes) {
    QZEVENT* event = take->event;
    MediaList* list = Event_GetMediaList(event);
    const HRESULT hr = list->AddRef(to, 1);
    if (FAILED(hr)) return hr;
    list->Release(from);
    take->media = to;
    // Stream 0 is known to exist, since the check above has found it for the type of each
    // collected take's event.
    if (!to->GetStreamOfType(event->type, take->streamIndex)) take->streamIndex = 0;
    if (take->name && lstrcmpW(take->name, oldName) == 0) Take_SetName(take, newName);
    if (take == event->activeTake) {
      // A pan/crop begun on a placeholder frame (the file was missing when
      // the event was read) takes the file's frame; one on the media's keeps it.
      if (event->type == 3 && !(event->video.panCrop.flags & kPanCropSizeFromMedia)) FitPanCrop(event, take);
      Event_NotifyTakeChange(event);
      Track_MarkEventsChanged(event->track);
    }
  }
  RefreshFlags_Or(REFRESH_WORD_UI, 0x40);
  return S_OK;
}
