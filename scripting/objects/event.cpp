/*
 * Gives scripts their way to read and edit the events of a project's tracks. The object's methods
 * work on an event key that Call looks up from the script's leading arguments on each call, so the
 * other arguments begin at index 2. Call then routes by member id: first to the type settings and
 * sync helpers, then to the metadata, the property setters, the editing methods and last Read. An
 * edit checks its arguments, opens a ScriptEventsChange on the track it alters and stops if that
 * failed, changes the model, then marks the track changed and sends the notification. Reading
 * members open no change.
 */
#include "scripting/objects/event.h"

#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "kernel/vocabulary/refreshflags.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventedges.h"
#include "model/edit/eventedit.h"
#include "model/edit/eventplacement.h"
#include "model/edit/eventsettings.h"
#include "model/edit/eventsplit.h"
#include "model/edit/takeedit.h"
#include "model/edit/trackcopy.h"
#include "model/lifecycle/eventfree.h"
#include "scripting/bstr.h"
#include "scripting/effects/effectobject.h"
#include "scripting/motion/motionobjects.h"
#include "scripting/objects/envelope.h"
#include "scripting/objects/eventsettings.h"
#include "scripting/objects/eventsync.h"
#include "scripting/objects/metadata.h"
#include "scripting/objectkeys.h"
#include "scripting/paths.h"

namespace {

// These ids must not overlap those of the settings and sync helpers: Call asks both helpers first,
// so an id claimed by either would not reach the code for events below.
enum : DISPID {
  kEventIndexInTrack = kFirstMemberId,
  kEventType,
  kEventName,
  kEventStart,
  kEventLength,
  kEventSetStartAndLength,
  kEventPlaybackRate,
  kEventMute,
  kEventLocked,
  kEventLoop,
  kEventSelected,
  kEventFadeLength,
  kEventLevel,
  kEventTakeCount,
  kEventAddTake,
  kEventDeleteTake,
  kEventActiveTake,
  kEventMoveToTrack,
  kEventSplit,
  kEventCopyToTrack,
  kEventGroupCount,
  kEventGroup,
  kEventEnvelopes,
  kEventEffects,
  kEventTransitionEffects,
  kEventTransitionEnvelopes,
  kEventPanCrop,
  kEventMetadata,
};

// A name listed here also needs a branch in Call or a case in Read. Without one the script can
// find the member, but calling it ends in DISP_E_MEMBERNOTFOUND.
constexpr ScriptMember kEventMembers[] = {
    {L"IndexInTrack", kEventIndexInTrack},
    {L"Type", kEventType},
    {L"Name", kEventName},
    {L"Start", kEventStart},
    {L"Length", kEventLength},
    {L"SetStartAndLength", kEventSetStartAndLength},
    {L"PlaybackRate", kEventPlaybackRate},
    {L"Mute", kEventMute},
    {L"Locked", kEventLocked},
    {L"Loop", kEventLoop},
    {L"Selected", kEventSelected},
    {L"FadeLength", kEventFadeLength},
    {L"Level", kEventLevel},
    {L"TakeCount", kEventTakeCount},
    {L"AddTake", kEventAddTake},
    {L"DeleteTake", kEventDeleteTake},
    {L"ActiveTake", kEventActiveTake},
    {L"MoveToTrack", kEventMoveToTrack},
    {L"Split", kEventSplit},
    {L"CopyToTrack", kEventCopyToTrack},
    {L"GroupCount", kEventGroupCount},
    {L"Group", kEventGroup},
    {L"Envelopes", kEventEnvelopes},
    {L"Effects", kEventEffects},
    {L"TransitionEffects", kEventTransitionEffects},
    {L"TransitionEnvelopes", kEventTransitionEnvelopes},
    {L"PanCrop", kEventPanCrop},
    {L"Metadata", kEventMetadata},
};

// Pairs a boolean member with the one bit of the event's flags that it reads and writes.
struct FlagMember {
  DISPID id;
  uint32_t bit;
};
// One row is enough to make a flag both readable and assignable, since Read, Assignable and the
// put branch of Call all go through FlagBit.
constexpr FlagMember kEventFlagMembers[] = {
    {kEventMute, QZEVENT_F_MUTE},
    {kEventLocked, QZEVENT_F_LOCKED},
    {kEventLoop, QZEVENT_F_LOOP},
    {kEventSelected, QZEVENT_F_SELECTED},
};

uint32_t FlagBit(DISPID id) {
  for (const FlagMember& m : kEventFlagMembers)
    if (m.id == id) return m.bit;
  // Zero means that the member is no flag. Callers test the result as a condition, so no row of
  // the table may hold a bit of 0.
  return 0;
}

// Members a script may assign to, the value being the last argument.
bool Assignable(DISPID id) {
  // Call refuses a put of any event member not named here before it looks for the event. A new
  // writable member must be added both here and to the put switch in Call.
  return id == kEventName || id == kEventPlaybackRate || id == kEventFadeLength || id == kEventLevel || id == kEventActiveTake || id == kEventMetadata ||
         FlagBit(id) != 0;
}

// Audio events whose time-stretch method ignores the rate read 1.
constexpr uint32_t kStretchMethodMask = 0xC;
// Both bits of the mask must be set for a match: a stretch value of 0x1C masks to 0xC and matches,
// while 0x14 masks to 0x4 and does not.
constexpr uint32_t kStretchIgnoresRate = 0xC;

// Reads a fade side from the arguments. An argument that cannot be read returns its own error, and
// a number that is neither side returns E_FAIL. The number is already in kind by then, so callers
// must go by the result.
HRESULT FadeKind(const ScriptArgs& args, UINT index, LONG* kind) {
  const HRESULT hr = args.Long(index, kind);
  if (FAILED(hr)) return hr;
  return *kind == kScriptFadeIn || *kind == kScriptFadeOut ? S_OK : E_FAIL;
}

}  // namespace

// The non-throwing new gives null when memory runs out, so the caller has to check the pointer.
ScriptEventObject* ScriptEventObject::Create(ScriptRoot* root) { return new (std::nothrow) ScriptEventObject(root); }

// The joined table is built on the first call and kept in a static that nothing alters afterwards,
// so the returned pointer stays valid for the life of the program. The count covers the sync
// members as well, which come last.
const ScriptMember* ScriptEventObject::Members(int* count) const {
  // The event's own members, then those of its type settings.
  static const std::vector<ScriptMember> all = [] {
    std::vector<ScriptMember> joined(std::begin(kEventMembers), std::end(kEventMembers));
    int settingsCount = 0;
    const ScriptMember* settings = ScriptEventSettings_Members(&settingsCount);
    joined.insert(joined.end(), settings, settings + settingsCount);
    int syncCount = 0;
    const ScriptMember* sync = ScriptEventSync_Members(&syncCount);
    joined.insert(joined.end(), sync, sync + syncCount);
    return joined;
  }();
  *count = static_cast<int>(all.size());
  return all.data();
}

// Shared ending of the edits that touch one track. Marking comes before the notification, so
// whoever is notified finds the track already marked. The notification's result becomes the
// script's result, so a failure here can follow an edit that is already in the model.
HRESULT ScriptEventObject::Commit(QZPROJECT* project, QZTRACK* track, uint32_t changeBits) {
  ScriptKey_MarkEventsChanged(project, track, changeBits);
  return NotifyChange();
}

// Answers the reading members, and is where Call sends ids it has no branch for. Objects made here
// are given the track and event ids, not the event pointer, so they do not depend on this key
// after the call.
HRESULT ScriptEventObject::Read(DISPID id, const ScriptEventKey& key, const ScriptArgs& args, VARIANT* result) {
  const QZEVENT* event = key.event;
  // The flag members have no case in the switch, so they must be answered before it.
  if (const uint32_t bit = FlagBit(id)) return ScriptResult_Bool(result, (event->flags & bit) != 0);
  switch (id) {
    case kEventType:
      return ScriptResult_Long(result, event->type);
    case kEventName:
      return ScriptResult_Text(result, event->name);
    case kEventStart:
      return ScriptResult_Int64(result, event->start);
    case kEventLength:
      return ScriptResult_Int64(result, event->length);
    case kEventPlaybackRate: {
      // The type is tested first, so the stretch field counts for audio events alone. An audio
      // event with a stored rate of 2.0 and both method bits set reads 1.0; its stored rate is
      // left as it is.
      const bool ignored = event->type == QZTRACK_AUDIO && (event->audio.stretch & kStretchMethodMask) == kStretchIgnoresRate;
      return ScriptResult_Double(result, ignored ? 1.0 : event->rate);
    }
    case kEventFadeLength: {
      LONG kind = 0;
      const HRESULT hr = FadeKind(args, 2, &kind);
      if (FAILED(hr)) return hr;
      return ScriptResult_Int64(result, kind == kScriptFadeIn ? event->fade.fadeIn : event->fade.fadeOut);
    }
    case kEventLevel:
      return ScriptResult_Double(result, event->fade.gain);
    case kEventTakeCount:
      return ScriptResult_Long(result, Event_GetTakeCount(event));
    case kEventActiveTake:
      return ScriptResult_Long(result, Event_GetActiveTakeIndex(event));
    case kEventGroupCount:
      return ScriptResult_Long(result, event->groupCount);
    // Unlike the effects and pan/crop members, this one has no test for a video track, so audio
    // events get an envelope object too.
    case kEventEnvelopes: {
      ScriptEnvelopeObject* envelopes = ScriptEnvelopeObject::Create(Root(), key.trackId, key.eventId);
      if (!envelopes) return E_OUTOFMEMORY;
      return ScriptResult_Object(result, envelopes);
    }
    case kEventEffects: {
      // The event's video effects (an audio event has none here).
      if (!key.track || key.track->type != QZTRACK_VIDEO) return E_FAIL;
      ScriptFxOwnerKey owner;
      owner.kind = ScriptFxOwnerKind::kVideoEvent;
      owner.trackId = key.trackId;
      owner.eventId = key.eventId;
      ScriptEffectObject* effects = ScriptEffectObject::Create(Root(), owner);
      if (!effects) return E_OUTOFMEMORY;
      return ScriptResult_Object(result, effects);
    }
    case kEventTransitionEffects: {
      // The fade-in (7) or fade-out (8) transition of a video event.
      if (!key.track || key.track->type != QZTRACK_VIDEO) return E_FAIL;
      LONG which = 0;
      const HRESULT hr = args.Long(2, &which);
      if (FAILED(hr)) return hr;
      // A number that is neither side is told apart from a track of the wrong type: E_INVALIDARG
      // here, E_FAIL above.
      if (which != kScriptFadeIn && which != kScriptFadeOut) return E_INVALIDARG;
      ScriptFxOwnerKey owner;
      owner.kind = which == kScriptFadeIn ? ScriptFxOwnerKind::kVideoFadeIn : ScriptFxOwnerKind::kVideoFadeOut;
      owner.trackId = key.trackId;
      owner.eventId = key.eventId;
      ScriptEffectObject* effects = ScriptEffectObject::Create(Root(), owner);
      if (!effects) return E_OUTOFMEMORY;
      return ScriptResult_Object(result, effects);
    }
    case kEventTransitionEnvelopes: {
      // The envelopes of a video event's fade-in (7) or fade-out (8) transition.
      LONG which = 0;
      // The argument is read before the track type is tested, so a missing side is reported first
      // even on an audio track. Both refusals after it give E_UNEXPECTED, unlike the effects
      // member above.
      const HRESULT hr = args.Long(2, &which);
      if (FAILED(hr)) return hr;
      if (!key.track || key.track->type != QZTRACK_VIDEO) return E_UNEXPECTED;
      if (which != kScriptFadeIn && which != kScriptFadeOut) return E_UNEXPECTED;
      ScriptEnvelopeObject* envelopes = ScriptEnvelopeObject::CreateForTransition(Root(), key.trackId, key.eventId, which);
      if (!envelopes) return E_OUTOFMEMORY;
      return ScriptResult_Object(result, envelopes);
    }
    case kEventPanCrop: {
      // A video event's pan/crop.
      if (!key.track || key.track->type != QZTRACK_VIDEO) return E_FAIL;
      ScriptPanCropObject* panCrop = ScriptPanCropObject::Create(Root(), key.trackId, key.eventId);
      if (!panCrop) return E_OUTOFMEMORY;
      return ScriptResult_Object(result, panCrop);
    }
    case kEventGroup: {
      int position = 0;
      // The call needs somewhere to put the position, which is not used here. An event in no group
      // reads -1.
      const QZEVENTGROUP* group = Project_FindGroupOfEvent(key.project, &position, event);
      return ScriptResult_Long(result, group ? group->id : -1);
    }
    default:
      // Ids that Call answers by itself, such as kEventIndexInTrack, have no case above and would
      // end here if they were passed on.
      return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT ScriptEventObject::SetName(const ScriptEventKey& key, const ScriptArgs& args) {
  BSTR text = nullptr;
  const HRESULT hr = args.Text(2, &text);
  if (FAILED(hr)) return hr;
  // The string from args.Text belongs to this method, which frees it right after filling the
  // buffer. The name is read from the buffer later, so the buffer has to hold its own copy.
  const BstrBuffer buffer(text);
  SysFreeString(text);
  ScriptEventsChange change(key.track);
  if (FAILED(change.Result())) return change.Result();
  if (FAILED(Event_SetName(change.Project(), key.track, key.event, buffer.Text()))) return E_FAIL;
  return Commit(change.Project(), key.track, QZCHANGE_NAMES);
}

HRESULT ScriptEventObject::SetStartAndLength(const ScriptEventKey& key, const ScriptArgs& args) {
  int64_t start = 0, length = 0;
  HRESULT hr = args.Int64(2, &start);
  // The second argument is read only if the first succeeded, so hr holds the first error met.
  if (FAILED(hr) || FAILED(hr = args.Int64(3, &length))) return hr;
  // An event may start at 0 but not before it, and must have some length: start 0 with length 1
  // passes, start 0 with length 0 is refused.
  if (start < 0 || length <= 0) return E_INVALIDARG;
  ScriptEventsChange change(key.track);
  if (FAILED(change.Result())) return change.Result();
  hr = Event_SetStartAndLength(key.event, &start, &length, 0, nullptr, FALSE, FALSE);
  if (FAILED(hr)) return E_FAIL;
  return Commit(change.Project(), key.track, QZCHANGE_EVENT_POSITION);
}

HRESULT ScriptEventObject::SetPlaybackRate(const ScriptEventKey& key, const ScriptArgs& args) {
  double rate = 0;
  HRESULT hr = args.Double(2, &rate);
  if (FAILED(hr)) return hr;
  bool rescale = false;
  // The rescale choice is optional. With three arguments it stays false and only the rate is
  // handed on.
  if (args.Count() > 3 && FAILED(hr = args.Bool(3, &rescale))) return hr;
  ScriptEventsChange change(key.track);
  if (FAILED(change.Result())) return change.Result();
  // The model keeps the rate within 0.25 to 4.
  if (FAILED(hr = Event_SetPlaybackRate(key.event, rate, rescale ? TRUE : FALSE))) return hr;
  return Commit(change.Project(), key.track, QZCHANGE_EVENT_PLAYBACK);
}

// The bit comes from FlagBit and is not 0. All the flag members share this path and so commit with
// the same change bits, whichever flag was set.
HRESULT ScriptEventObject::SetFlag(const ScriptEventKey& key, uint32_t bit, const ScriptArgs& args) {
  bool on = false;
  HRESULT hr = args.Bool(2, &on);
  if (FAILED(hr)) return hr;
  ScriptEventsChange change(key.track);
  if (FAILED(change.Result())) return change.Result();
  if (FAILED(hr = Event_ChangeFlagsAndTouch(key.event, bit, on ? TRUE : FALSE))) return hr;
  return Commit(change.Project(), key.track, QZCHANGE_EVENT_PLAYBACK);
}

HRESULT ScriptEventObject::SetFadeLength(const ScriptEventKey& key, const ScriptArgs& args) {
  LONG kind = 0;
  HRESULT hr = FadeKind(args, 2, &kind);
  if (FAILED(hr)) return hr;
  int64_t length = 0;
  if (FAILED(hr = args.Int64(3, &length))) return hr;
  ScriptEventsChange change(key.track);
  if (FAILED(change.Result())) return change.Result();
  // The whole record is copied because the model takes it back whole: the other fade and the gain
  // must go in unchanged. With fades of 100 and 50, setting the fade-in to -5 writes 0 and 50.
  QZFADERECORD record = key.event->fade;
  (kind == kScriptFadeIn ? record.fadeIn : record.fadeOut) = length < 0 ? 0 : length;
  // The model keeps both fades within the event.
  if (FAILED(Event_SetFadeRecord(key.event, &record))) return E_FAIL;
  return Commit(change.Project(), key.track, QZCHANGE_EVENT_CONTENT);
}

HRESULT ScriptEventObject::SetLevel(const ScriptEventKey& key, const ScriptArgs& args) {
  double level = 0;
  HRESULT hr = args.Double(2, &level);
  if (FAILED(hr)) return hr;
  // Comparisons with NaN are false, so a plain test for level < 0 would let it through; negating
  // the opposite test catches it.
  if (!(level >= 0.0) || level > 1e6) return E_INVALIDARG;  // NaN too
  ScriptEventsChange change(key.track);
  if (FAILED(change.Result())) return change.Result();
  QZFADERECORD record = key.event->fade;
  // The level is narrowed to float, so it may not read back exactly as given: 0.1 goes in as about
  // 0.1000000015.
  record.gain = static_cast<float>(level);
  if (FAILED(Event_SetFadeRecord(key.event, &record))) return E_FAIL;
  return Commit(change.Project(), key.track, QZCHANGE_EVENT_CONTENT);
}

// Only the path is required. The stream index defaults to 0 and the new take becomes the active
// one unless the script passes false.
HRESULT ScriptEventObject::AddTake(const ScriptEventKey& key, const ScriptArgs& args, VARIANT* result) {
  BSTR path = nullptr;
  HRESULT hr = args.Text(2, &path);
  if (FAILED(hr)) return hr;
  const BstrBuffer buffer(path);
  SysFreeString(path);
  LONG streamIndex = 0;
  bool makeActive = true;
  if (args.Has(3) && FAILED(hr = args.Long(3, &streamIndex))) return hr;
  if (args.Has(4) && FAILED(hr = args.Bool(4, &makeActive))) return hr;
  // The media must be in the project already (Tavro.Media.Add) with a stream
  // of the event's type at the index.
  QZMEDIA* media = nullptr;
  if (FAILED(key.project->mediaList.FindByPath(buffer.Text(), &media)) || !media) return E_FAIL;
  const MediaStream* stream = media->GetStreamOfType(key.event->type, streamIndex);
  if (!stream) return E_FAIL;
  ScriptEventsChange change(key.track);
  if (FAILED(change.Result())) return change.Result();
  // Fields not set here go in as zero. The take gets the event's present length, not that of the
  // media.
  QZTAKE pattern{};
  pattern.length = key.event->length;
  pattern.streamIndex = streamIndex;
  if (FAILED(Event_AddTake(change.Project(), key.event, media, &pattern, TRUE, makeActive ? TRUE : FALSE))) return E_FAIL;
  if (FAILED(hr = Commit(change.Project(), key.track, QZCHANGE_EVENT_CONTENT))) return hr;
  // Takes the new take to be the last one: an event that had two takes now counts three, and the
  // script gets index 2.
  return ScriptResult_Long(result, Event_GetTakeCount(key.event) - 1);
}

HRESULT ScriptEventObject::DeleteTake(const ScriptEventKey& key, const ScriptArgs& args) {
  LONG index = 0;
  HRESULT hr = args.Long(2, &index);
  if (FAILED(hr)) return hr;
  // A negative index means the active take. No such take, or no active one, ends in E_FAIL before
  // a change is opened.
  QZTAKE* take = index < 0 ? key.event->activeTake : Event_GetTake(key.event, index);
  if (!take) return E_FAIL;
  ScriptEventsChange change(key.track);
  if (FAILED(change.Result())) return change.Result();
  // This must be settled before the delete, because afterwards the pointer no longer stands for a
  // take of the event.
  const bool wasActive = take == key.event->activeTake;
  if (FAILED(hr = Event_DeleteTake(change.Project(), key.event, take))) return hr;
  // The first take plays when the one playing went.
  if (wasActive && Event_GetTakeCount(key.event) > 0) Event_SetActiveTake(change.Project(), key.event, 0);
  return Commit(change.Project(), key.track, QZCHANGE_EVENT_CONTENT);
}

HRESULT ScriptEventObject::SetActiveTake(const ScriptEventKey& key, const ScriptArgs& args) {
  LONG index = 0;
  HRESULT hr = args.Long(2, &index);
  if (FAILED(hr)) return hr;
  // A negative index has no special meaning here, unlike in DeleteTake. With three takes, 0 to 2
  // are accepted.
  if (index < 0 || index >= Event_GetTakeCount(key.event)) return E_FAIL;
  ScriptEventsChange change(key.track);
  if (FAILED(change.Result())) return change.Result();
  if (FAILED(hr = Event_SetActiveTake(change.Project(), key.event, index))) return hr;
  return Commit(change.Project(), key.track, QZCHANGE_EVENT_CONTENT);
}

HRESULT ScriptEventObject::MoveToTrack(const ScriptEventKey& key, const ScriptArgs& args) {
  LONG targetId = 0;
  HRESULT hr = args.Long(2, &targetId);
  if (FAILED(hr)) return hr;
  QZTRACK* target = ScriptKey_Track(key.project, targetId);
  if (!target) return E_FAIL;
  // Moving an event to the track it is on counts as success, but S_FALSE tells that nothing was
  // done. No change is opened and no notification is sent.
  if (target == key.track) return S_FALSE;
  if (target->type != key.event->type) return E_FAIL;
  ScriptEventsChange change(key.track);
  if (FAILED(change.Result())) return change.Result();
  // The move alters two tracks, so the target has to join the change before the model is touched.
  change.Also(target);
  hr = Event_MoveToTrack(change.Project(), target, key.event, key.event->start, 0);
  if (FAILED(hr)) return hr;
  // The source track is marked directly and the target through Commit, so both are marked and a
  // single notification follows.
  ScriptKey_MarkEventsChanged(change.Project(), key.track, QZCHANGE_EVENT_POSITION);
  return Commit(change.Project(), target, QZCHANGE_EVENT_POSITION);
}

HRESULT ScriptEventObject::Split(const ScriptEventKey& key, const ScriptArgs& args, VARIANT* result) {
  int64_t offset = 0;
  HRESULT hr = args.Int64(2, &offset);
  if (FAILED(hr)) return hr;
  ScriptEventsChange change(key.track);
  if (FAILED(change.Result())) return change.Result();
  // Past the end: nothing split, no new event, and no failure.
  if (offset > key.event->length) return ScriptResult_EventId(result, kScriptNoEvent);
  QZEVENT* right = nullptr;
  // The script's offset counts from the event's start while the model wants a project position: an
  // event starting at 1000 and split at offset 150 is cut at 1150. Offsets of zero, below zero or
  // equal to the length are left for the model to judge.
  hr = Event_SplitAt(change.Project(), key.event, key.event->start + offset, 0, FALSE, &right, 0, 0);
  if (FAILED(hr)) return E_FAIL;
  if (FAILED(hr = Commit(change.Project(), key.track, QZCHANGE_EVENTS_ADDED))) return hr;
  // A split that succeeds without making a right-hand event also returns kScriptNoEvent, so a
  // script must check the id it gets.
  return ScriptResult_EventId(result, right ? right->identity : kScriptNoEvent);
}

HRESULT ScriptEventObject::CopyToTrack(const ScriptEventKey& key, const ScriptArgs& args, VARIANT* result) {
  LONG targetId = 0;
  HRESULT hr = args.Long(2, &targetId);
  if (FAILED(hr)) return hr;
  // Without a fourth argument the copy keeps the start of its source.
  int64_t start = key.event->start;
  if (args.Has(3) && FAILED(hr = args.Int64(3, &start))) return hr;
  if (start < 0) return E_INVALIDARG;
  QZTRACK* target = ScriptKey_Track(key.project, targetId);
  if (!target) return E_FAIL;
  if (target->type != key.event->type) return E_FAIL;
  // The change is opened on the target, the only track altered, as the source event is just read.
  // The target may be the source's own track; unlike MoveToTrack, nothing here turns that away.
  ScriptEventsChange change(target);
  if (FAILED(change.Result())) return change.Result();
  QZEVENT* copy = nullptr;
  hr = Event_CopyToTrack(change.Project(), target, key.event, &copy);
  // The copy is made first and moved only if it is not yet where the script wants it: a copy that
  // lands at 500 when 800 was asked for is moved, one already at 800 is not.
  if (SUCCEEDED(hr) && copy && copy->start != start) hr = Event_Move(change.Project(), copy, start, nullptr, FALSE);
  if (FAILED(hr)) {
    // A part-made copy does not stay behind.
    if (copy) Track_DeleteEvent(change.Project(), copy, 0);
    // The script gets the error of the copy or the move, not the outcome of the clean-up.
    return hr;
  }
  if (!copy) return E_FAIL;
  if (FAILED(hr = Commit(change.Project(), target, QZCHANGE_EVENTS_ADDED))) return hr;
  return ScriptResult_EventId(result, copy->identity);
}

// Metadata(track, event, key): the event's text item of the GUID key.
HRESULT ScriptEventObject::Metadata(const ScriptEventKey& key, bool put, const ScriptArgs& args, VARIANT* result) {
  GUID item{};
  HRESULT hr = ScriptMetadata_Key(args, 2, &item);
  if (FAILED(hr)) return hr;
  // Reading ends here, before the text argument is looked at and before a change is opened.
  if (!put) return ScriptMetadata_Read(key.event->metadata, item, result);
  std::wstring text;
  if (FAILED(hr = ScriptArgs_CutText(args, 3, &text))) return hr;
  ScriptEventsChange change(key.track);
  if (FAILED(change.Result())) return change.Result();
  if (FAILED(hr = ScriptMetadata_Write(key.event->metadata, item, text))) return hr;
  ScriptKey_MarkEventsChanged(change.Project(), key.track, QZCHANGE_EVENT_CONTENT);
  return NotifyChange();
}

// The order of the branches matters: the helpers claim their ids first, puts are screened before
// the event is looked up, and the remaining members run with a key that was found, except
// IndexInTrack, which judges the lookup itself.
HRESULT ScriptEventObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  if (ScriptEventSettings_Owns(id)) {
    ScriptEventKey key;
    HRESULT hr = key.Find(args);
    if (FAILED(hr)) return hr;
    bool changed = false;
    hr = ScriptEventSettings_Call(key, id, flags, args, result, &changed);
    // A notification goes out only if the helper both succeeded and reported a change, so plain
    // reads send none. Otherwise the helper's own result is returned.
    return SUCCEEDED(hr) && changed ? NotifyChange() : hr;
  }
  if (ScriptEventSync_Owns(id)) {
    ScriptEventKey key;
    HRESULT hr = key.Find(args);
    if (FAILED(hr)) return hr;
    bool changed = false;
    hr = ScriptEventSync_Call(key, id, flags, args, result, &changed);
    if (!changed) return hr;
    // Events moved before a failure stay moved (the run's step takes them back).
    const HRESULT notified = NotifyChange();
    // The helper's failure outranks the notification's result, so the script learns why its call
    // failed.
    return FAILED(hr) ? hr : notified;
  }
  // The flags are compared whole. A call marked as both method and property get, as some script
  // hosts send it, is therefore not a put.
  const bool put = flags == DISPATCH_PROPERTYPUT;
  if (put && !Assignable(id)) return DISP_E_MEMBERNOTFOUND;
  ScriptEventKey key;
  const HRESULT found = key.Find(args);
  if (id == kEventIndexInTrack) {
    // Not there: -1, not a failure.
    if (found == E_FAIL) return ScriptResult_Long(result, -1);
    if (FAILED(found)) return found;
    return ScriptResult_Long(result, Track_IndexOfEvent(key.track, key.event));
  }
  if (FAILED(found)) return found;
  // Handles reading and writing alike, so it must come before the put switch, which has no case
  // for metadata.
  if (id == kEventMetadata) return Metadata(key, put, args, result);
  if (put) {
    if (const uint32_t bit = FlagBit(id)) return SetFlag(key, bit, args);
    switch (id) {
      case kEventName: return SetName(key, args);
      case kEventPlaybackRate: return SetPlaybackRate(key, args);
      case kEventFadeLength: return SetFadeLength(key, args);
      case kEventLevel: return SetLevel(key, args);
      case kEventActiveTake: return SetActiveTake(key, args);
      // Assignable has already turned other ids away, so this is reached only if a member is made
      // assignable without a setter being added here.
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }
  // The flags are not looked at again, so an editing method runs even if the host invokes it as a
  // property get. Ids without a case here are left to Read.
  switch (id) {
    case kEventSetStartAndLength: return SetStartAndLength(key, args);
    case kEventAddTake: return AddTake(key, args, result);
    case kEventDeleteTake: return DeleteTake(key, args);
    case kEventMoveToTrack: return MoveToTrack(key, args);
    case kEventSplit: return Split(key, args, result);
    case kEventCopyToTrack: return CopyToTrack(key, args, result);
    default: return Read(id, key, args, result);
  }
}
