/*
 * Turns the ids a script passes into the project's tracks, events and media, and gives event
 * changes their common start and end. Each lookup searches the project afresh and answers null
 * when the object is not there. An event call reads its key with ScriptEventKey::Find, opens a
 * ScriptEventsChange, edits, and then calls ScriptKey_MarkEventsChanged, so the old events are
 * recorded before they change.
 */
#include "scripting/objectkeys.h"

#include <oleauto.h>

#include <cwchar>

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

// Spaces around the number and one sign are taken, so " -12 " gives -12; "12a", "2.5" and a sign
// with no digit are refused, and `out` is then left as it was.
bool ParseWhole(const wchar_t* text, int64_t* out) {
  if (!text) return false;
  while (*text == L' ') ++text;
  const bool negative = *text == L'-';
  if (negative || *text == L'+') ++text;
  if (*text < L'0' || *text > L'9') return false;
  uint64_t value = 0;
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    const uint64_t next = value * 10 + static_cast<uint64_t>(*text - L'0');
    // A product that wrapped past 64 bits no longer divides back to the old value.
    if (next / 10 != value) return false;  // overflow
    value = next;
  }
  while (*text == L' ') ++text;
  if (*text) return false;
  *out = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  return true;
}

}  // namespace

HRESULT ScriptArgs_EventId(const ScriptArgs& args, UINT index, int64_t* id) {
  BSTR text = nullptr;
  HRESULT hr = args.Text(index, &text);
  if (FAILED(hr)) return hr;
  const bool parsed = ParseWhole(text, id);
  SysFreeString(text);
  if (parsed) return S_OK;
  // A number that converts to text as "1.5E+19" or "2.5" is no identity.
  return DISP_E_TYPEMISMATCH;
}

HRESULT ScriptResult_EventId(VARIANT* result, int64_t id) {
  // The longest text, -9223372036854775808, takes 20 characters and the ending null.
  wchar_t text[24];
  swprintf(text, 24, L"%lld", static_cast<long long>(id));
  return ScriptResult_Text(result, text);
}

QZTRACK* ScriptKey_Track(const QZPROJECT* project, LONG trackId) {
  return project ? Project_FindTrackById(project, trackId) : nullptr;
}

QZEVENT* ScriptKey_Event(const QZPROJECT* project, LONG trackId, int64_t eventId) {
  const QZTRACK* track = ScriptKey_Track(project, trackId);
  if (!track || !track->events || eventId == 0) return nullptr;
  QZEVENT* event = Project_FindEventById(project, track, EventIdentity_Low(eventId), EventIdentity_High(eventId));
  // Both ids must agree: an event that sits on another track is not answered.
  return event && event->track == track ? event : nullptr;
}

QZMEDIA* ScriptKey_Media(QZPROJECT* project, LONG mediaId) {
  if (!project) return nullptr;
  QZMEDIA* media = nullptr;
  return SUCCEEDED(project->mediaList.FindById(mediaId, &media)) ? media : nullptr;
}

HRESULT ScriptEventKey::Find(const ScriptArgs& args) {
  HRESULT hr = args.Long(0, &trackId);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = ScriptArgs_EventId(args, 1, &eventId))) return hr;
  project = ScriptPath_CurrentProject();
  event = ScriptKey_Event(project, trackId, eventId);
  track = event ? event->track : nullptr;
  return event ? S_OK : E_FAIL;
}

ScriptEventsChange::ScriptEventsChange(QZTRACK* track) {
  // Nothing is recorded when the change was refused; the caller checks Result() before it edits.
  if (SUCCEEDED(change_.Result()) && track) Also(track);
}

HRESULT ScriptEventsChange::Also(QZTRACK* track) {
  QZPROJECT* project = change_.Project();
  if (!project || !track) return E_FAIL;
  // Outside an undo step (edits outside undo allowed) nothing is recorded.
  if (!ScriptPath_UndoOpen(project)) return S_OK;
  UndoRecordTrack(project, track, kUndoKindEventList, 0);
  UndoRecordEventGroups(project);
  return S_OK;
}

void ScriptKey_MarkEventsChanged(QZPROJECT* project, QZTRACK* track, uint32_t changeBits) {
  // With no track, only the project's change word and the refresh are set.
  if (track) {
    track->flags |= QZTRACK_F_DIRTY;
    Track_MarkEventsChanged(track);
  }
  Project_SetChanged(project, changeBits | QZCHANGE_TRACK_EVENTS | QZCHANGE_TRACK_SWITCHES);
  RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_COMMAND_STATE);
}
