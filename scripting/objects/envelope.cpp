/*
 * Lets scripts read and edit the envelopes of one owner: a track, an event, one side of a video
 * event's transition, an audio bus or the video bus. The object stores only the owner's key, and
 * Call resolves it anew each time into an Owner whose pointers are meant for that call alone.
 * Reads are answered in Call itself; writes go on to Change, which opens the project change, has
 * the old state recorded for undo, edits, and ends in Commit. Envelopes are named by their type
 * key, and points by their index in time order.
 */
#include "scripting/objects/envelope.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <new>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/envelope.h"
#include "model/core/envelopeeval.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/projectaccessors.h"
#include "model/automation/videobusautomation.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/buscontext.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/busundokinds.h"
#include "model/mixer/channelviews.h"
#include "model/edit/eventsettings.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "scripting/objectkeys.h"
#include "scripting/objects/event.h"
#include "scripting/paths.h"
#include "timeline/envelopes/envelopeedit.h"
#include "timeline/envelopes/envelopetoggles.h"

namespace {

enum : DISPID {
  kEnvelopeCount = kFirstMemberId,
  kKeyAt,
  kPosition,
  kEnvelopeAdd,
  kEnvelopeRemove,
  kMinimum,
  kMaximum,
  kNeutral,
  kPointCount,
  kPointTime,
  kPointValue,
  kPointCurve,
  kFindPoint,
  kAddPoint,
  kDeletePoint,
  kValueAt,
  kOwnerText,
  kMovePoint,
};

constexpr ScriptMember kEnvelopeMembers[] = {
    {L"Count", kEnvelopeCount},           {L"KeyAt", kKeyAt},           {L"Position", kPosition},
    {L"Add", kEnvelopeAdd},               {L"Remove", kEnvelopeRemove},         {L"Minimum", kMinimum},
    {L"Maximum", kMaximum},       {L"Neutral", kNeutral},       {L"PointCount", kPointCount},
    {L"PointTime", kPointTime},   {L"PointValue", kPointValue}, {L"PointCurve", kPointCurve},
    {L"FindPoint", kFindPoint},   {L"AddPoint", kAddPoint},     {L"DeletePoint", kDeletePoint},
    {L"ValueAt", kValueAt},       {L"OwnerText", kOwnerText},   {L"MovePoint", kMovePoint},
};

// The views' refresh bit for changed envelopes.
constexpr uint32_t kRefreshEnvelopes = 0x40000;
// The project change word's bit for an event's envelopes.
constexpr uint32_t kChangeEventEnvelopes = 0x800000;
// The other surround pan envelopes that go with the pan envelope.
constexpr int32_t kPanCompanions[] = {kEnvSurroundFrontBack, kEnvSurroundCenter, kEnvSurroundSmoothness};

// The pan envelope and the front/back pan envelope gain and lose points together.
int32_t PanPartner(int32_t key) {
  // A key without a partner gives -1, which the callers pass straight to EnvelopeList_Find, so no
  // envelope type may use -1 as its key.
  return key == kEnvPan ? kEnvSurroundFrontBack : key == kEnvSurroundFrontBack ? kEnvPan : -1;
}

int64_t ListPosition(const EnvelopeList* list, const Envelope* envelope) {
  for (int32_t i = 0; i < EnvelopeList_Count(list); ++i)
    if (EnvelopeList_At(list, i) == envelope) return i;
  return -1;
}

// A time inside the owner: 0 up to its length less one unit.
int64_t LimitTime(const EnvelopeList* list, int64_t time) {
  // With a length of 1000, a time of 1000 or more becomes 999 and -5 becomes 0. An endless owner,
  // or one whose length is not above 0, has no upper limit.
  if (time < 0) return 0;
  if (list->length != kEnvelopeEndless && list->length > 0 && time >= list->length) return list->length - 1;
  return time;
}

}  // namespace

ScriptEnvelopeObject* ScriptEnvelopeObject::Create(ScriptRoot* root, LONG trackId, int64_t eventId) {
  return new (std::nothrow) ScriptEnvelopeObject(root, trackId, eventId, false);
}

// The bus key takes the place of the track id, and the flag tells Resolve to read it so. The event
// identity is unused here.
ScriptEnvelopeObject* ScriptEnvelopeObject::CreateForBus(ScriptRoot* root, LONG bus) {
  return new (std::nothrow) ScriptEnvelopeObject(root, bus, 0, true);
}

ScriptEnvelopeObject* ScriptEnvelopeObject::CreateForTransition(ScriptRoot* root, LONG trackId, int64_t eventId,
                                                                LONG side) {
  return new (std::nothrow) ScriptEnvelopeObject(root, trackId, eventId, false, side);
}

const ScriptMember* ScriptEnvelopeObject::Members(int* count) const {
  *count = static_cast<int>(sizeof(kEnvelopeMembers) / sizeof(kEnvelopeMembers[0]));
  return kEnvelopeMembers;
}

// Fills the owner for one call. The order of the tests matters: a bus key sits in trackId_, so
// ofBus_ has to be looked at before that number is taken for a track. An event identity of 0 means
// the track's own envelopes.
HRESULT ScriptEnvelopeObject::Resolve(Owner* owner) const {
  owner->project = ScriptPath_CurrentProject();
  if (!owner->project) return E_FAIL;
  if (ofBus_) {
    if (trackId_ == kScriptVideoBus) {
      owner->videoBus = true;
      owner->list = Project_GetEnvelopeList(owner->project);
      return owner->list ? S_OK : E_FAIL;
    }
    owner->bus = Project_GetBus(owner->project, trackId_);
    if (!owner->bus) return E_FAIL;
    // The bus's row keeps its envelopes (made with the row when the bus has none yet).
    ChannelComponentFindArgs find{owner->project, owner->bus, kContextBusTrack, TRUE};
    auto* row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
    if (!row) return E_FAIL;
    owner->list = &row->envelopes;
    return S_OK;
  }
  if (eventId_) {
    owner->event = ScriptKey_Event(owner->project, trackId_, eventId_);
    if (!owner->event) return E_FAIL;
    owner->track = owner->event->track;
    owner->list = &owner->event->envelopes;
    // The event's own list is replaced by one of its two transition lists: 0 for the fade in, 1
    // for the fade out. owner->event stays set, so undo and the change marks still go by the
    // event.
    if (side_) {
      // Only a video event has transitions.
      if (!owner->track || owner->track->type != QZTRACK_VIDEO) return E_UNEXPECTED;
      if (side_ != kScriptFadeIn && side_ != kScriptFadeOut) return E_UNEXPECTED;
      owner->list = &owner->event->video.transitionEnvelopes[side_ == kScriptFadeIn ? 0 : 1];
    }
  } else {
    owner->track = ScriptKey_Track(owner->project, trackId_);
    if (!owner->track) return E_FAIL;
    owner->list = &owner->track->envelopes;
  }
  return S_OK;
}

// Has to run before the edit, as it saves the state an undo returns to. Outside an undo step it
// does nothing. An event's envelopes are saved with the track's event list, a track's own
// envelopes by themselves.
void ScriptEnvelopeObject::RecordForUndo(const Owner& owner) {
  if (!ScriptPath_UndoOpen(owner.project)) return;
  if (owner.videoBus) {
    UndoRecordProjectPart(owner.project, kUndoPartVideoBus, FALSE);
  } else if (owner.bus) {
    UndoRecordMixerBus(owner.project, owner.bus->GetKind(), owner.bus->GetIndex(), kUndoMixerSendEnvelopes);
  } else if (owner.event) {
    UndoRecordTrack(owner.project, owner.track, kUndoKindEventList, 0);
  } else {
    UndoRecordTrack(owner.project, owner.track, kUndoKindEnvelopes, 0);
  }
}

// Runs after the edit has succeeded: it asks for a refresh, sets the change bits for the kind of
// owner and tells the root through NotifyChange, whose result becomes the answer. A bus returns
// early because it has no track to mark.
HRESULT ScriptEnvelopeObject::Commit(const Owner& owner) {
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshEnvelopes);
  if (owner.videoBus || owner.bus) {
    Project_SetChanged(owner.project, owner.videoBus ? QZCHANGE_BUSES : QZCHANGE_TRACK_FLAGS);
    return NotifyChange();
  }
  Project_SetChanged(owner.project, QZCHANGE_TRACK_EVENTS | (owner.event ? kChangeEventEnvelopes
                                                                          : QZCHANGE_EVENT_CONTENT | QZCHANGE_EVENT_PLAYBACK));
  if (owner.track) {
    owner.track->flags |= QZTRACK_F_DIRTY;
    Track_MarkEventsChanged(owner.track);
  }
  return NotifyChange();
}

HRESULT ScriptEnvelopeObject::AddEnvelope(const Owner& owner, LONG key, VARIANT* result) {
  HRESULT hr = S_OK;
  if (owner.videoBus || owner.bus) {
    if (EnvelopeList_Find(owner.list, key)) return E_FAIL;
    // As the bus row's envelope commands add them (recorded into the run's step).
    hr = owner.videoBus ? VideoBus_AddEnvelope(owner.project, owner.list, key)
                        : Bus_AddEnvelope(owner.project, owner.bus, owner.list, key);
    if (FAILED(hr)) return E_FAIL;
  } else if (owner.event) {
    // A transition's list holds only its progress envelope (added to both sides at once).
    if (side_ && key != kEnvTransition) return E_FAIL;
    if (FAILED(Event_AddEnvelope(owner.project, owner.event, key))) return E_FAIL;
  } else {
    if (ScriptPath_UndoOpen(owner.project) && owner.track->type == QZTRACK_AUDIO)
      UndoRecordTrack(owner.project, owner.track, kUndoKindTrackSettings, 0);
    // An audio track in surround mode gets all four pan envelopes for a pan key.
    if (FAILED(Track_AddEnvelopeSurroundAware(owner.project, owner.track, key))) return E_FAIL;
    Project_SetChanged(owner.project, QZCHANGE_TRACK_FLAGS);
  }
  // The add calls return only a status, so the envelope is looked up by key again; -1 is answered
  // when this owner's list does not hold it.
  const Envelope* added = EnvelopeList_Find(owner.list, key);
  if (FAILED(hr = Commit(owner))) return hr;
  return ScriptResult_Long(result, static_cast<LONG>(added ? ListPosition(owner.list, added) : -1));
}

HRESULT ScriptEnvelopeObject::RemoveEnvelope(const Owner& owner, LONG key) {
  // The surround pan envelopes go only with the pan envelope.
  if (key == kEnvSurroundFrontBack || key == kEnvSurroundCenter || key == kEnvSurroundSmoothness) return E_FAIL;
  if (!EnvelopeList_Find(owner.list, key)) return E_FAIL;
  if (owner.videoBus) {
    // Change skips the recording for both kinds of bus. The video bus is recorded here, the audio
    // bus by Bus_RemoveEnvelope.
    RecordForUndo(owner);
    if (!EnvelopeList_Remove(owner.list, Project_GetVideoBusAutomation(owner.project), key)) return E_FAIL;
    return Commit(owner);
  }
  if (owner.bus) {
    // Compared with S_OK itself, so a success code such as S_FALSE also ends in E_FAIL.
    if (Bus_RemoveEnvelope(owner.project, owner.bus, key) != S_OK) return E_FAIL;
    return Commit(owner);
  }
  // Only a track hands its automation to the list; for an event null is passed.
  void* automation = owner.event ? nullptr : owner.track->automation;
  if (!EnvelopeList_Remove(owner.list, automation, key)) return E_FAIL;
  if (key == kEnvPan)
    for (int32_t companion : kPanCompanions) EnvelopeList_Remove(owner.list, automation, companion);
  return Commit(owner);
}

// MovePoint(key, index, time): the point goes to the time (kept within the
// owner) and takes its place in time order; the answer is its new index, or
// -1 with nothing changed when a point lies at that time already. A time the
// owner's limits put on another point's goes one unit later.
HRESULT ScriptEnvelopeObject::MovePoint(const Owner& owner, Envelope* envelope, const ScriptArgs& args, VARIANT* result) {
  LONG index = 0;
  int64_t time = 0;
  HRESULT hr = args.Long(1, &index);
  if (SUCCEEDED(hr)) hr = args.Int64(2, &time);
  if (FAILED(hr)) return hr;
  // The test uses the time as the script gave it, before LimitTime, and counts the moved point
  // too: moving a point to its own time gives -1. It also comes before the index check, so a bad
  // index with a taken time gives -1 rather than E_FAIL.
  if (Envelope_HasPointAtTime(envelope, time)) return ScriptResult_Long(result, -1);
  const int32_t count = Envelope_PointCount(envelope);
  if (index < 0 || index >= count) return E_FAIL;
  // The move is worked out on a copy, so the envelope stays as it was until Envelope_ReplacePoints
  // takes the whole list.
  std::vector<tQZENVELOPE_PT> points(Envelope_Points(envelope), Envelope_Points(envelope) + count);
  tQZENVELOPE_PT moved = points[index];
  points.erase(points.begin() + index);
  // Take points at 0, 100 and 200, with index 2 moved to -5: the time becomes 0, which is taken,
  // so it goes to 1. The list is then 0, 1, 100 and the answer is 1.
  moved.time = LimitTime(owner.list, time);
  auto taken = [&](int64_t at) {
    return std::any_of(points.begin(), points.end(), [at](const tQZENVELOPE_PT& p) { return p.time == at; });
  };
  while (taken(moved.time)) ++moved.time;
  // Finds the first point later than the moved one, which keeps the list in time order. The place
  // is turned into an index before the insert, because insert makes the iterator invalid.
  const auto place = std::upper_bound(points.begin(), points.end(), moved.time,
                                      [](int64_t at, const tQZENVELOPE_PT& p) { return at < p.time; });
  const auto newIndex = static_cast<LONG>(place - points.begin());
  points.insert(place, moved);
  if (FAILED(hr = Envelope_ReplacePoints(envelope, points.data(), count))) return hr;
  if (FAILED(hr = Commit(owner))) return hr;
  return ScriptResult_Long(result, newIndex);
}

// The one way in for all edits. The key is read before the change is opened, so a bad argument
// leaves no change begun.
HRESULT ScriptEnvelopeObject::Change(DISPID id, const Owner& owner, const ScriptArgs& args, VARIANT* result) {
  LONG key = 0;
  HRESULT hr = args.Long(0, &key);
  if (FAILED(hr)) return hr;
  // Stands before RecordForUndo, which asks whether an undo step is open, and lives until the
  // method returns, so that the edit and its Commit happen inside it.
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  // A bus's envelopes are added (and an audio bus's removed) as its row's commands do, which record them.
  if ((id != kEnvelopeAdd && id != kEnvelopeRemove) || !(owner.videoBus || owner.bus)) RecordForUndo(owner);
  if (id == kEnvelopeAdd) return AddEnvelope(owner, key, result);
  if (id == kEnvelopeRemove) return RemoveEnvelope(owner, key);
  // Looked up only now because Add works on a key that may have no envelope yet.
  Envelope* envelope = EnvelopeList_Find(owner.list, key);
  if (!envelope) return E_FAIL;
  if (id == kMovePoint) return MovePoint(owner, envelope, args, result);
  const int32_t count = Envelope_PointCount(envelope);
  auto pointAt = [&](UINT argument, LONG* index) -> HRESULT {
    const HRESULT read = args.Long(argument, index);
    if (FAILED(read)) return read;
    return *index >= 0 && *index < count ? S_OK : E_FAIL;
  };
  switch (id) {
    case kAddPoint: {
      int64_t time = 0;
      double value = 0;
      LONG curve = envelope->defaultCurve;
      if (FAILED(hr = args.Int64(1, &time))) return hr;
      const bool valued = args.Has(2);
      if (valued && FAILED(hr = args.Double(2, &value))) return hr;
      if (args.Has(3) && FAILED(hr = args.Long(3, &curve))) return hr;
      // NaN fails every comparison, so std::clamp would let it through into the envelope.
      if (valued && std::isnan(value)) return E_INVALIDARG;
      time = LimitTime(owner.list, time);
      const int32_t index = Envelope_AddPointAt(owner.list, envelope, time, FALSE);
      if (index < 0) return ScriptResult_Long(result, -1);  // a point is there already
      // A given value is brought into the envelope's range: with a range of 0 to 1, 1.5 is stored
      // as 1. Without one, the point keeps the value Envelope_AddPointAt gave it.
      const float stored = valued ? static_cast<float>(std::clamp(value, double(envelope->minimum), double(envelope->maximum)))
                                  : Envelope_Points(envelope)[index].value;
      if (FAILED(hr = Envelope_SetPointValueAndCurve(envelope, time, stored, curve))) return hr;
      // The partner's point gets the time only, not the value or curve given for this envelope.
      // The result is not looked at, since the partner may have a point there already.
      if (Envelope* partner = EnvelopeList_Find(owner.list, PanPartner(key))) Envelope_AddPointAt(owner.list, partner, time, FALSE);
      if (FAILED(hr = Commit(owner))) return hr;
      return ScriptResult_Long(result, index);
    }
    case kDeletePoint: {
      LONG index = 0;
      if (FAILED(hr = pointAt(1, &index))) return hr;
      // The first point stays.
      if (!Envelope_DeletePoint(owner.list, envelope, index)) return E_FAIL;
      if (Envelope* partner = EnvelopeList_Find(owner.list, PanPartner(key)))
        if (index < Envelope_PointCount(partner)) Envelope_DeletePoint(owner.list, partner, index);
      return Commit(owner);
    }
    case kPointValue:
    case kPointCurve: {
      LONG index = 0;
      if (FAILED(hr = pointAt(1, &index))) return hr;
      // Copied because value and curve are written together: the one the script did not name goes
      // back unchanged.
      const tQZENVELOPE_PT point = Envelope_Points(envelope)[index];
      float value = point.value;
      int32_t curve = point.curve;
      if (id == kPointValue) {
        double wanted = 0;
        if (FAILED(hr = args.Double(2, &wanted))) return hr;
        if (std::isnan(wanted)) return E_INVALIDARG;
        value = static_cast<float>(std::clamp(wanted, double(envelope->minimum), double(envelope->maximum)));
      } else {
        LONG wanted = 0;
        if (FAILED(hr = args.Long(2, &wanted))) return hr;
        curve = wanted;
      }
      if (FAILED(hr = Envelope_SetPointValueAndCurve(envelope, point.time, value, curve))) return hr;
      return Commit(owner);
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT ScriptEnvelopeObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  const bool put = flags == DISPATCH_PROPERTYPUT;
  if (put && id != kPointValue && id != kPointCurve) return DISP_E_MEMBERNOTFOUND;
  // Resolved for each call, so a member fails when the owner is gone, even OwnerText, which prints
  // only the stored key.
  Owner owner;
  HRESULT hr = Resolve(&owner);
  if (FAILED(hr)) return hr;
  // PointValue and PointCurve go to Change only as a put; when read, they are answered by the
  // cases below.
  if (put || id == kEnvelopeAdd || id == kEnvelopeRemove || id == kAddPoint || id == kDeletePoint || id == kMovePoint)
    return Change(id, owner, args, result);
  switch (id) {
    case kEnvelopeCount:
      return ScriptResult_Long(result, EnvelopeList_Count(owner.list));
    case kOwnerText: {
      wchar_t text[96];
      // A track with id 7 gives "Track:7" and the video bus "BusTrack:-2". The side is tested
      // before the event, because a transition has owner.event set too.
      if (ofBus_) {
        swprintf(text, 96, L"BusTrack:%ld", static_cast<long>(trackId_));
      } else if (side_) {
        swprintf(text, 96, L"Tx:%ld:%lu:%lu:%ld", static_cast<long>(trackId_),
                 static_cast<unsigned long>(EventIdentity_Low(eventId_)), static_cast<unsigned long>(EventIdentity_High(eventId_)),
                 static_cast<long>(side_));
      } else if (owner.event) {
        swprintf(text, 96, L"Event:%ld:%lu:%lu", static_cast<long>(trackId_),
                 static_cast<unsigned long>(EventIdentity_Low(eventId_)), static_cast<unsigned long>(EventIdentity_High(eventId_)));
      } else {
        swprintf(text, 96, L"Track:%ld", static_cast<long>(trackId_));
      }
      return ScriptResult_Text(result, text);
    }
    // Takes a position, not a type key, so it is answered before the first argument is read as a
    // key below. Going from 0 to Count - 1 gives the key of each envelope.
    case kKeyAt: {
      LONG position = 0;
      if (FAILED(hr = args.Long(0, &position))) return hr;
      const Envelope* envelope =
          position >= 0 && position < EnvelopeList_Count(owner.list) ? EnvelopeList_At(owner.list, position) : nullptr;
      return envelope ? ScriptResult_Long(result, envelope->typeKey) : E_FAIL;
    }
    default:
      break;
  }
  LONG key = 0;
  if (FAILED(hr = args.Long(0, &key))) return hr;
  const Envelope* envelope = EnvelopeList_Find(owner.list, key);
  // Answered before a missing envelope becomes a failure, so a script can test for a key: -1 means
  // the owner has none.
  if (id == kPosition) return ScriptResult_Long(result, envelope ? static_cast<LONG>(ListPosition(owner.list, envelope)) : -1);
  if (!envelope) return E_FAIL;
  const int32_t count = Envelope_PointCount(envelope);
  const tQZENVELOPE_PT* points = Envelope_Points(envelope);
  // The reading twin of pointAt in Change: argument 1 is the index, and `out` is set only when it
  // is in range.
  auto point = [&](const tQZENVELOPE_PT** out) -> HRESULT {
    LONG index = 0;
    const HRESULT read = args.Long(1, &index);
    if (FAILED(read)) return read;
    if (index < 0 || index >= count) return E_FAIL;
    *out = &points[index];
    return S_OK;
  };
  const tQZENVELOPE_PT* at = nullptr;
  switch (id) {
    case kMinimum:
      return ScriptResult_Double(result, envelope->minimum);
    case kMaximum:
      return ScriptResult_Double(result, envelope->maximum);
    case kNeutral:
      return ScriptResult_Double(result, envelope->defaultValue);
    case kPointCount:
      return ScriptResult_Long(result, count);
    case kPointTime:
      return FAILED(hr = point(&at)) ? hr : ScriptResult_Int64(result, at->time);
    case kPointValue:
      return FAILED(hr = point(&at)) ? hr : ScriptResult_Double(result, at->value);
    case kPointCurve:
      return FAILED(hr = point(&at)) ? hr : ScriptResult_Long(result, at->curve);
    // Only an exact match counts: with points at 0 and 100, time 100 gives 1 and time 50 gives -1.
    case kFindPoint: {
      int64_t time = 0;
      if (FAILED(hr = args.Int64(1, &time))) return hr;
      for (int32_t i = 0; i < count; ++i)
        if (points[i].time == time) return ScriptResult_Long(result, i);
      return ScriptResult_Long(result, -1);
    }
    // The time need not be that of a point, and it is passed on as given, without LimitTime.
    case kValueAt: {
      int64_t time = 0;
      if (FAILED(hr = args.Int64(1, &time))) return hr;
      return ScriptResult_Double(result, Envelope_ValueAtTime(envelope, time));
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
