/*
 * Answers script calls about a track, looking it up by id in the current project on each call, so
 * no track pointer outlives a call. Members publishes one table joined from the members listed
 * here and those of the mixing and group helpers; Call routes an id back to whichever of the three
 * owns it. Reads return straight from the model. Writes check the arguments, open a change, alter
 * the model, flag what changed and then call NotifyChange.
 */
#include "scripting/objects/track.h"

#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "kernel/vocabulary/refreshflags.h"
#include "framework/appprefs.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/lifecycle/eventfree.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "scripting/bstr.h"
#include "scripting/effects/effectobject.h"
#include "scripting/motion/motionobjects.h"
#include "scripting/objects/envelope.h"
#include "scripting/objects/metadata.h"
#include "scripting/objects/trackgroups.h"
#include "scripting/objects/trackmixing.h"
#include "scripting/objectkeys.h"
#include "scripting/paths.h"

namespace {

// These ids must stay outside the ranges of the mixing and group helpers, since Call asks those
// helpers first and would send them an id that overlaps.
enum : DISPID {
  kType = kFirstMemberId,
  kName,
  kSelected,
  kSolo,
  kEndTime,
  kEventCount,
  kEventId,
  kAddEvent,
  kDeleteEvent,
  kListIndex,
  kDisplayNumber,
  kEnvelopes,
  kEffects,
  kCompositeModeEffects,
  kParentCompositeEffects,
  kMotion,
  kMetadata,
};

constexpr ScriptMember kMembers[] = {
    {L"Type", kType},           {L"Name", kName},           {L"Selected", kSelected},
    {L"Solo", kSolo},           {L"EndTime", kEndTime},     {L"EventCount", kEventCount},
    {L"EventId", kEventId},     {L"AddEvent", kAddEvent},   {L"DeleteEvent", kDeleteEvent},
    {L"ListIndex", kListIndex}, {L"DisplayNumber", kDisplayNumber}, {L"Envelopes", kEnvelopes},
    {L"Effects", kEffects},
    {L"CompositeModeEffects", kCompositeModeEffects},
    {L"ParentCompositeEffects", kParentCompositeEffects},
    {L"Motion", kMotion},
    {L"Metadata", kMetadata},
};

// The track a read names: E_FAIL when it is not there.
HRESULT FindTrack(const ScriptArgs& args, QZTRACK** track) {
  *track = nullptr;
  LONG id = 0;
  const HRESULT hr = args.Long(0, &id);
  if (FAILED(hr)) return hr;
  *track = ScriptKey_Track(ScriptPath_CurrentProject(), id);
  return *track ? S_OK : E_FAIL;
}

// A track without an event list counts as having 0 events, which also lets EventId refuse any
// index before it touches the list.
int EventCount(const QZTRACK* track) { return track->events ? track->events->count : 0; }

}  // namespace

ScriptTrackObject* ScriptTrackObject::Create(ScriptRoot* root) { return new (std::nothrow) ScriptTrackObject(root); }

const ScriptMember* ScriptTrackObject::Members(int* count) const {
  // The track's own members, then those of its mix and compositing.
  static const std::vector<ScriptMember> all = [] {
    // Joined once, on the first call. The vector does not change afterwards, so the pointer handed
    // out stays valid for later callers.
    std::vector<ScriptMember> joined(std::begin(kMembers), std::end(kMembers));
    int mixingCount = 0;
    const ScriptMember* mixing = ScriptTrackMixing_Members(&mixingCount);
    joined.insert(joined.end(), mixing, mixing + mixingCount);
    int groupsCount = 0;
    const ScriptMember* groups = ScriptTrackGroups_Members(&groupsCount);
    joined.insert(joined.end(), groups, groups + groupsCount);
    return joined;
  }();
  *count = static_cast<int>(all.size());
  return all.data();
}

HRESULT ScriptTrackObject::Name(WORD flags, const ScriptArgs& args, VARIANT* result) {
  QZTRACK* track = nullptr;
  HRESULT hr = FindTrack(args, &track);
  if (FAILED(hr)) return hr;
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Text(result, Track_GetName(track));
  BSTR text = nullptr;
  if (FAILED(hr = args.Text(1, &text))) return hr;
  const BstrBuffer buffer(text);
  SysFreeString(text);
  // Opened after the name has been read, so a bad argument fails without a change. The object
  // stays in scope through the undo record, the write and the notice.
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  // Recorded before the write, so that undo has the old name to go back to.
  UndoRecordTrack(change.Project(), track, kUndoKindTrackHeader, 0);
  if (FAILED(Track_SetName(change.Project(), track, buffer.Text()))) return E_FAIL;
  Project_SetChanged(change.Project(), QZCHANGE_NAMES);
  RefreshFlags_Or(REFRESH_WORD_TRACK_HEADER, 1);
  return NotifyChange();
}

// Serves Selected and Solo, told apart by bit. A read tells whether that bit is set; a write takes
// a Boolean from argument 1.
HRESULT ScriptTrackObject::Flag(uint32_t bit, WORD flags, const ScriptArgs& args, VARIANT* result) {
  QZTRACK* track = nullptr;
  HRESULT hr = FindTrack(args, &track);
  if (FAILED(hr)) return hr;
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Bool(result, (track->flags & bit) != 0);
  bool on = false;
  if (FAILED(hr = args.Bool(1, &on))) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  UndoRecordTrack(change.Project(), track, kUndoKindTrackHeader, 0);
  // The value and the bit it concerns go in separately: on passes (bit, bit) and off passes (0,
  // bit), so clearing still names the flag meant.
  if (FAILED(hr = Track_SetFlags(track, on ? bit : 0, bit))) return hr;
  // Solo is announced under the code it shares with mute, selection as a plain flag change.
  Project_SetChanged(change.Project(), bit == QZTRACK_F_SOLO ? QZCHANGE_MUTE_SOLO : QZCHANGE_TRACK_FLAGS);
  RefreshFlags_Or(REFRESH_WORD_TRACK_HEADER, 1);
  return NotifyChange();
}

// Metadata(track, key): the track's text item of the GUID key.
HRESULT ScriptTrackObject::Metadata(bool put, const ScriptArgs& args, VARIANT* result) {
  QZTRACK* track = nullptr;
  HRESULT hr = FindTrack(args, &track);
  if (FAILED(hr)) return hr;
  GUID key{};
  // The key is read for both directions and before a change is opened, so an invalid key fails a
  // read and a write alike.
  if (FAILED(hr = ScriptMetadata_Key(args, 1, &key))) return hr;
  if (!put) return ScriptMetadata_Read(track->metadata, key, result);
  std::wstring text;
  if (FAILED(hr = ScriptArgs_CutText(args, 2, &text))) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  // Metadata goes under the track header's undo kind, like the name and the flags.
  UndoRecordTrack(change.Project(), track, kUndoKindTrackHeader, 0);
  if (FAILED(hr = ScriptMetadata_Write(track->metadata, key, text))) return hr;
  Project_SetChanged(change.Project(), QZCHANGE_TRACK_FLAGS);
  return NotifyChange();
}

HRESULT ScriptTrackObject::EventId(const ScriptArgs& args, VARIANT* result) {
  QZTRACK* track = nullptr;
  HRESULT hr = FindTrack(args, &track);
  if (FAILED(hr)) return hr;
  LONG index = 0;
  if (FAILED(hr = args.Long(1, &index))) return hr;
  // Indexes run from 0 to the count less one: with 3 events, 2 is the last and 3 is refused.
  if (index < 0 || index >= EventCount(track)) return E_INVALIDARG;
  // The list stores event pointers, so the item is the address of a pointer, and the pointer
  // itself is tested for null.
  const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, index);
  if (!event) return E_FAIL;
  return ScriptResult_EventId(result, event->identity);
}

// Adds an event that begins at start and returns its identity, the value EventId gives and
// DeleteEvent takes.
HRESULT ScriptTrackObject::AddEvent(const ScriptArgs& args, VARIANT* result) {
  QZTRACK* track = nullptr;
  HRESULT hr = FindTrack(args, &track);
  if (FAILED(hr)) return hr;
  int64_t start = 0, length = 0;
  if (FAILED(hr = args.Int64(1, &start))) return hr;
  // When left out, the length stays 0 and so gets the default described below; when given but
  // unreadable, the call fails.
  if (args.Has(2) && FAILED(hr = args.Int64(2, &length))) return hr;
  if (start < 0) return E_INVALIDARG;
  ScriptEventsChange change(track);
  if (FAILED(change.Result())) return change.Result();
  QZEVENT* event = nullptr;
  // A length of 0 or less takes the project's default event length.
  hr = Track_AddEvent(&event, change.Project(), track, start, length);
  if (FAILED(hr)) return E_FAIL;
  // Success without an event is treated as a failure, since the identity is read from it below.
  if (!event) return E_FAIL;
  ScriptKey_MarkEventsChanged(change.Project(), track, QZCHANGE_EVENTS_ADDED);
  // The identity is returned only after the notice has succeeded.
  if (FAILED(hr = NotifyChange())) return hr;
  return ScriptResult_EventId(result, event->identity);
}

HRESULT ScriptTrackObject::DeleteEvent(const ScriptArgs& args) {
  QZTRACK* track = nullptr;
  HRESULT hr = FindTrack(args, &track);
  if (FAILED(hr)) return hr;
  int64_t eventId = 0;
  if (FAILED(hr = ScriptArgs_EventId(args, 1, &eventId))) return hr;
  // Looked up by track id and identity together and before the change opens, so an unknown event
  // fails without one.
  QZEVENT* event = ScriptKey_Event(ScriptPath_CurrentProject(), track->id, eventId);
  if (!event) return E_FAIL;
  ScriptEventsChange change(track);
  if (FAILED(change.Result())) return change.Result();
  if (FAILED(hr = Track_DeleteEvent(change.Project(), event, 0))) return hr;
  ScriptKey_MarkEventsChanged(change.Project(), track, QZCHANGE_EVENT_CONTENT);
  return NotifyChange();
}

// Tries the id ranges of the mixing and group helpers first, then this object's own ids in two
// steps: the members that look up their track themselves, then the reads that share one lookup.
HRESULT ScriptTrackObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  if (ScriptTrackMixing_Owns(id)) {
    QZTRACK* track = nullptr;
    HRESULT hr = FindTrack(args, &track);
    if (FAILED(hr)) return hr;
    bool changed = false;
    hr = ScriptTrackMixing_Call(track, id, flags, args, result, &changed);
    // A success with nothing changed, S_FALSE included, goes back as it is. After a change the
    // result of NotifyChange takes its place.
    return SUCCEEDED(hr) && changed ? NotifyChange() : hr;
  }
  if (ScriptTrackGroups_Owns(id)) {
    bool changed = false;
    const HRESULT hr = ScriptTrackGroups_Call(id, flags, args, result, &changed);
    // Here changed is tested before hr, since muting or soloing a group can fail after some
    // members were already altered.
    if (!changed) return hr;
    // A change that stopped part way is reported as made, then its failure.
    const HRESULT notified = NotifyChange();
    return FAILED(hr) ? hr : notified;
  }
  const bool put = flags == DISPATCH_PROPERTYPUT;
  // Refused before any lookup, so writing a read-only member of a missing track gives
  // DISP_E_MEMBERNOTFOUND and not E_FAIL.
  if (put && id != kName && id != kSelected && id != kSolo && id != kMetadata) return DISP_E_MEMBERNOTFOUND;
  switch (id) {
    case kMetadata:
      return Metadata(put, args, result);
    case kName:
      return Name(flags, args, result);
    case kSelected:
      return Flag(QZTRACK_F_SELECTED, flags, args, result);
    case kSolo:
      return Flag(QZTRACK_F_SOLO, flags, args, result);
    case kEventId:
      return EventId(args, result);
    case kAddEvent:
      return AddEvent(args, result);
    case kDeleteEvent:
      return DeleteEvent(args);
    // Handled ahead of the shared lookup, because FindTrack would turn an unknown id into E_FAIL.
    case kListIndex: {
      // No project or no such track: -1, not a failure.
      LONG trackId = 0;
      const HRESULT hr = args.Long(0, &trackId);
      if (FAILED(hr)) return hr;
      QZPROJECT* project = ScriptPath_CurrentProject();
      QZTRACK* track = ScriptKey_Track(project, trackId);
      return ScriptResult_Long(result, track ? Project_FindTrackIndex(project, track) : -1);
    }
    default:
      break;
  }
  // What is left needs an existing track. An id unknown to both switches also passes through this
  // lookup and is refused at the end.
  QZTRACK* track = nullptr;
  const HRESULT hr = FindTrack(args, &track);
  if (FAILED(hr)) return hr;
  switch (id) {
    case kType:
      return ScriptResult_Long(result, track->type);
    case kEndTime:
      return ScriptResult_Int64(result, Track_GetEnd(track->project, track));
    case kEventCount:
      return ScriptResult_Long(result, EventCount(track));
    case kDisplayNumber:
      return ScriptResult_Long(result, track->displayNumber);
    case kEnvelopes: {
      // The new object gets the track's id, not its pointer, in keeping with the rule that a track
      // is found again when needed.
      ScriptEnvelopeObject* envelopes = ScriptEnvelopeObject::Create(Root(), track->id, 0);
      if (!envelopes) return E_OUTOFMEMORY;
      return ScriptResult_Object(result, envelopes);
    }
    case kEffects: {
      // A video track's effects or an audio track's plug-ins.
      ScriptFxOwnerKey owner;
      // Any type other than video is taken as an audio track here.
      owner.kind = track->type == QZTRACK_VIDEO ? ScriptFxOwnerKind::kVideoTrack : ScriptFxOwnerKind::kAudioTrack;
      owner.trackId = track->id;
      ScriptEffectObject* effects = ScriptEffectObject::Create(Root(), owner);
      if (!effects) return E_OUTOFMEMORY;
      return ScriptResult_Object(result, effects);
    }
    case kCompositeModeEffects:
    case kParentCompositeEffects: {
      // A video track's compositing-mode plug-in, or the compositor it applies to its child tracks.
      if (track->type != QZTRACK_VIDEO) return E_FAIL;
      ScriptFxOwnerKey owner;
      // Both members share the type check above and the creation below; the member id decides just
      // the owner kind.
      owner.kind = id == kCompositeModeEffects ? ScriptFxOwnerKind::kTrackCompositor
                                               : ScriptFxOwnerKind::kTrackParentCompositor;
      owner.trackId = track->id;
      ScriptEffectObject* effects = ScriptEffectObject::Create(Root(), owner);
      if (!effects) return E_OUTOFMEMORY;
      return ScriptResult_Object(result, effects);
    }
    case kMotion: {
      // A video track's motion.
      if (track->type != QZTRACK_VIDEO) return E_FAIL;
      ScriptTrackMotionObject* motion = ScriptTrackMotionObject::Create(Root(), track->id);
      if (!motion) return E_OUTOFMEMORY;
      return ScriptResult_Object(result, motion);
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
