/*
 * Keeps the records of single tracks: making and freeing them, ids, names, the store of removed
 * tracks, and the change marks on tracks and their events. Text for a track name or group name
 * takes one path, through PrepareTrackName into a heap string that SetTrackText swaps into the
 * record under the modify lock. Ids come from one program-wide counter that is checked against the
 * project's tracks. An undoable rename wraps the plain one, so the undo record is taken while the
 * old name still stands.
 */
#include "model/core/track.h"

#include <ole2.h>

#include <cstdlib>
#include <new>

#include "model/services/audioengine.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/recordinputs.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzname.h"
#include "kernel/text/qzprintf.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/videoeffectchain.h"
#include "model/services/videoeffects.h"
#include "model/services/timelineview.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/undorecordkinds.h"

namespace {

int32_t g_trackIdCounter = 1;

bool ProjectHasTrackId(const QZPROJECT* project, int32_t id) { return Project_FindTrackById(project, id) != nullptr; }

// A heap copy of the prepared text, cut to the name limit; null for no name.
HRESULT PrepareTrackName(const wchar_t* text, wchar_t** out) {
  *out = nullptr;
  // A text of 200 characters gives length 127, so the buffer has room for 128 and the copy below
  // takes 127 characters and the terminator.
  int length = lstrlenW(text);
  if (length > QZTRACK_NAME_MAX) length = QZTRACK_NAME_MAX;
  auto* buffer = static_cast<wchar_t*>(std::calloc(length + 1, sizeof(wchar_t)));
  if (!buffer) return E_OUTOFMEMORY;
  wchar_t cut[QZTRACK_NAME_MAX + 1];
  lstrcpynW(cut, text, length + 1);
  if (!QzPrepareName(cut, buffer, length + 1)) {
    std::free(buffer);
    return S_OK;
  }
  *out = buffer;
  return S_OK;
}

// Takes the field by reference, so one routine serves both the name and the group name. The field
// owns its heap string.
HRESULT SetTrackText(QZPROJECT* project, wchar_t*& field, const wchar_t* text) {
  Project_Lock(project, QZLOCK_MODIFY);
  HRESULT hr = S_OK;
  if (!text) {
    std::free(field);
    field = nullptr;
  } else {
    wchar_t* prepared = nullptr;
    hr = PrepareTrackName(text, &prepared);
    // The old string is freed only once the new one is ready; when memory runs out the track keeps
    // its former text. A text that prepares to nothing succeeds with null and so clears the field.
    if (SUCCEEDED(hr)) {
      std::free(field);
      field = prepared;
    }
    Project_SetChanged(project, QZCHANGE_NAMES);
  }
  Project_Unlock(project, QZLOCK_MODIFY);
  return hr;
}

}  // namespace

namespace {
volatile LONG g_liveTracks = 0;
}  // namespace

QZTRACK* Track_AllocRecord() {
  auto* track = static_cast<QZTRACK*>(App_AllocZeroed(sizeof(QZTRACK)));
  // Counted only when the allocation succeeded, to match Track_FreeRecord, which leaves the count
  // alone for null.
  if (track) InterlockedIncrement(&g_liveTracks);
  return track;
}

void Track_FreeRecord(QZTRACK* track) {
  if (!track) return;
  App_FreeZeroed(track);
  InterlockedDecrement(&g_liveTracks);
}

int32_t Track_LiveCount() { return g_liveTracks; }

void Track_SetIdCounter(int32_t next) { g_trackIdCounter = next; }

// Tries counter values until one is neither 0 nor taken by a track in the project's list. The
// counter moves on for refused values too, so a later call doesn't try them again until it wraps.
HRESULT Track_AssignUniqueId(QZTRACK* track, QZPROJECT* project) {
  if (!track) return E_POINTER;
  for (;;) {
    int32_t id = g_trackIdCounter;
    // Steps from the largest positive value to the smallest negative one by hand, since signed
    // overflow is undefined in C++. The ids then climb through the negatives to 0, which is
    // skipped because Project_FindTrackById treats it as no track.
    g_trackIdCounter = id == 0x7FFFFFFF ? static_cast<int32_t>(0x80000000) : id + 1;
    if (id != 0 && !ProjectHasTrackId(project, id)) {
      track->id = id;
      return S_OK;
    }
  }
}

QZTRACK* Project_FindTrackById(const QZPROJECT* project, int32_t id) {
  if (!project || !project->tracks || id == 0) return nullptr;
  for (int i = 0; i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track->id == id) return track;
  }
  return nullptr;
}

int Project_FindTrackIndex(QZPROJECT* project, const QZTRACK* track) {
  if (!project || !project->tracks || !track) return -1;
  Project_Lock(project, QZLOCK_READ);
  int index = QzList_FindSpecificItemRange(project->tracks, 0, -1, track);
  Project_Unlock(project, QZLOCK_READ);
  return index;
}

HRESULT Project_KeepRemovedTrack(QZPROJECT* project, QZTRACK* track) {
  if (!project || !track) return E_POINTER;
  if (!project->removedTracks) return QZ_E_NOLIST;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // The list takes the pointer itself, hence the address of the local. The removed flag is set
  // only after the insert succeeds, so a failed call leaves the track as it was.
  HRESULT hr = QzList_InsertList(project->removedTracks, -1, &track, 1);
  if (FAILED(hr)) return hr;
  track->flags |= QZTRACK_F_REMOVED;
  Project_SetChanged(project, QZCHANGE_TRACK_REMOVED);
  return S_OK;
}

HRESULT Track_SetName(QZPROJECT* project, QZTRACK* track, const wchar_t* text) {
  if (!track) return E_POINTER;
  // Must be worked out before SetTrackText, which frees the string that Track_GetName returns
  // here. Null text compares as the empty name.
  const bool renamed = lstrcmpW(Track_GetName(track), text ? text : L"") != 0;
  HRESULT hr = SetTrackText(project, track->name, text);
  // The audio settings share a union with the video settings, so the type is checked before this
  // field is touched.
  if (track->type == QZTRACK_AUDIO) track->audio.cachedNameWord = 0;
  // The file made ready for the next take bears the old name: the take is made ready anew.
  if (renamed && track->type == QZTRACK_AUDIO) AudioEngine_ClosePendingTake(track);
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskName, track);
  return hr;
}

HRESULT Track_SetGroupName(QZPROJECT* project, QZTRACK* track, const wchar_t* text) {
  if (!track) return E_POINTER;
  return SetTrackText(project, track->groupName, text);
}

const wchar_t* Track_GetName(const QZTRACK* track) { return track && track->name ? track->name : L""; }
const wchar_t* Track_GetGroupName(const QZTRACK* track) {
  return track && track->groupName ? track->groupName : L"";
}

HRESULT Track_SetNameUndoable(QZPROJECT* project, QZTRACK* track, const wchar_t* text) {
  if (!track || !text) return E_UNEXPECTED;
  UndoBegin(project, QZUNDO_OP_TRACK_NAME, QzGetString(nullptr, IDS_TRACK_NAME_STEP));
  // Records the track header before the rename; taken later, the record would hold the new name.
  UndoRecordTrack(project, track, kUndoKindTrackHeader, 0);
  HRESULT hr = Track_SetName(project, track, text);
  if (hr == S_OK) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  return S_OK;
}

const wchar_t* Track_GetDisplayName(const QZTRACK* track) {
  static wchar_t buffer[64];
  if (track && track->name && track->name[0]) return track->name;
  wchar_t format[32];
  QzLoadString(nullptr, IDS_TRACK_DEFAULT_NAME, format, 32);
  if (!format[0]) lstrcpyW(format, L"Track $d");
  // The list index counts from 0, so the first track shows as 1. A null track shows as 0.
  QzPrintF(buffer, format, track ? track->listIndex + 1 : 0);
  return buffer;
}

HRESULT Track_ClearEventMarks(QZTRACK* track, BOOL all) {
  if (!track) return E_POINTER;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  for (int i = 0; track->events && i < track->events->count; ++i) {
    QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    // Clears bits 7 and 9 of the fade flags on each event; the two marks in the event's own flags
    // go only when all is set.
    event->fade.flags &= ~0x280u;
    if (all) event->flags &= ~(QZEVENT_F_MARK40 | QZEVENT_F_MARK80);
  }
  return S_OK;
}

void Track_MarkEventsChanged(QZTRACK* track) {
  if (!track) return;
  track->flags |= QZTRACK_F_DIRTY;
  Project_SetChanged(track->project, QZCHANGE_TRACK_EVENTS);
}
