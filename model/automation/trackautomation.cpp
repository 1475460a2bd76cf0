/*
 * Gives a track's parameters one interface in which a type and an index name each value, held
 * either in the track's own fields or in a parameter record. GetParamCount decides which pairs
 * exist for the track's kind, and the reading, storing and record lookups test against it first.
 * Edits come in through SetValueAt and Touch, which pick the target tracks and pass each one to
 * the base class; StoreValue puts a value in place and sends the change notices. Group edits share
 * one undo step, held between BeginGroupEdit and EndGroupEdit. The object lives in a zeroed block,
 * so it has to be created and freed through the two Track functions at the end.
 */
#include "model/automation/trackautomation.h"

#include <cmath>
#include <new>
#include <vector>

#include "model/services/transport.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/services/controlsurfacefeed.h"
#include "model/mixer/audioproperties.h"
#include "model/automation/automationenvelopes.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/trackfx.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/undorecordkinds.h"
#include "model/core/ganggeneration.h"

namespace {

// For these types GetValue reads the track's own fields, such as audio.volume for 2 or the mute
// flag for 20, rather than a record.
bool IsTrimType(int32_t type) {
  switch (type) {
    case 2: case 4: case 6: case 8: case 11: case 13: case 15: case 17: case 20: case 22:
      return true;
    default:
      return false;
  }
}

bool IsKeyframeType(int32_t type) { return type >= 27 && type <= 30; }

// The range a group change keeps every track in.
struct GangRule {
  // When false, SetValueAt returns S_FALSE and writes nothing.
  bool valid;
  bool ratio;  // may scale instead of offset
  bool group;  // may act on other selected tracks
  // When false, a value reaches the base class unbounded, whatever minimum and maximum say.
  bool clamp;
  float minimum, maximum;
};

// Types with a 0-based gain range scale together, while types such as pan (3, -1 to 1) move by an
// equal offset, since a ratio has no use around a zero centre. Type 18 and the keyframe types stay
// on their own track. Types not listed, such as 0 or 25, come back invalid.
GangRule GangRuleOf(int32_t type) {
  switch (type) {
    case 1: case 10: case 14: return {true, true, true, true, 0.0f, 2.0f};
    case 2: case 11: case 15: return {true, true, true, true, 0.0f, 4.0f};
    case 21: case 22: return {true, true, true, true, 0.0f, 1.0f};
    case 3: case 4: case 5: case 6: case 12: case 13: case 16: case 17: case 23:
      return {true, false, true, true, -1.0f, 1.0f};
    case 7: case 9: case 19: case 20: case 24: return {true, false, true, true, 0.0f, 1.0f};
    case 8: return {true, false, true, true, 0.0f, 4.0f};
    case 18: case 27: case 28: case 29: case 30: return {true, false, false, false, 0.0f, 1.0f};
    default: return {false, false, false, false, 0.0f, 0.0f};
  }
}

// NaN on either side counts as a change, so overwriting a field that holds NaN is reported.
bool Differs(float a, float b) { return a != b || std::isnan(a) || std::isnan(b); }

// The gang reference of a record, taken anew in each generation.
float GangReference(CAutomationInterface* automation, QZAUTOMATIONPARAM* record, int32_t type, int32_t index,
                    int64_t time) {
  // Within one generation the first value read stays the reference, so repeated edits are measured
  // from the start and don't add up. Starting at 0.5, edits to 0.6 and then 0.7 give offsets of
  // 0.1 and 0.2. `time` matters just for the first call of a generation.
  const LONG generation = Automation_GetGangGeneration();
  if (record->gangGeneration != generation) {
    record->gangReference = automation->GetValueAt(type, index, time);
    record->gangGeneration = generation;
  }
  return record->gangReference;
}

}  // namespace

CTrackAutomationInterface::CTrackAutomationInterface(QZTRACK* track) : track_(track) {
  for (auto& r : single_) AutomationParam_Init(&r);
  for (auto& r : fxSendLevels_) AutomationParam_Init(&r);
  for (auto& r : fxSendLevelTrims_) AutomationParam_Init(&r);
  for (auto& r : busSendLevels_) AutomationParam_Init(&r);
  for (auto& r : busSendLevelTrims_) AutomationParam_Init(&r);
  for (auto& r : fxParams_) AutomationParam_Init(&r);
  for (auto& r : keyframed_) AutomationParam_Init(&r);
  for (auto& r : motion_) AutomationParam_Init(&r);
  singleRecords_ = single_;
}

CTrackAutomationInterface::~CTrackAutomationInterface() {
  // These four tables are separate allocations; the other record arrays are part of the object and
  // go with it.
  for (QZAUTOMATIONPARAM** table : {&fxSendPans_, &fxSendPanTrims_, &busSendPans_, &busSendPanTrims_}) {
    App_FreeZeroed(*table);
    *table = nullptr;
  }
}

// Tables that exist are kept, so a second call fills in just the missing ones. The counts have to
// match those in GetParamCount and GetParamRecord.
void CTrackAutomationInterface::AllocateSendTables() {
  const struct {
    QZAUTOMATIONPARAM** table;
    int32_t count;
  } tables[] = {{&fxSendPans_, 32}, {&fxSendPanTrims_, 32}, {&busSendPans_, 26}, {&busSendPanTrims_, 26}};
  for (const auto& t : tables) {
    if (*t.table) continue;
    *t.table = static_cast<QZAUTOMATIONPARAM*>(App_AllocZeroed(sizeof(QZAUTOMATIONPARAM) * t.count));
    // A failed allocation leaves the pointer null, and GetParamRecord then reports no record for
    // that type.
    if (*t.table)
      for (int32_t i = 0; i < t.count; ++i) AutomationParam_Init(&(*t.table)[i]);
  }
}

bool CTrackAutomationInterface::IsAudio() const { return track_ && track_->type == QZTRACK_AUDIO; }

// Yields at least one target, so `capacity` must be 1 or more. A group forms only if this track is
// itself selected; it then takes the selected tracks that have an automation interface, in list
// order. Otherwise the change stays with this track.
void CTrackAutomationInterface::Targets(BOOL group, CTrackAutomationInterface** out, int32_t* count,
                                        int32_t capacity) {
  *count = 0;
  QZPROJECT* project = track_ ? track_->project : nullptr;
  if (group && track_ && (track_->flags & QZTRACK_F_SELECTED) && project && project->tracks) {
    for (int32_t i = 0; i < project->tracks->count && *count < capacity; ++i) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
      if (track && (track->flags & QZTRACK_F_SELECTED) && track->automation)
        out[(*count)++] = static_cast<CTrackAutomationInterface*>(track->automation);
    }
    if (*count) return;
  }
  out[0] = this;
  *count = 1;
}

void CTrackAutomationInterface::Report(int32_t /*type*/, uint32_t code) {
  if (code) ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, code, track_);
}

namespace {
// Targets stops at this many, so it also limits how many selected tracks one group change reaches.
constexpr int32_t kMaxTargets = 1024;
}

HRESULT CTrackAutomationInterface::SetWriteMode(int32_t mode, BOOL group) {
  const int32_t before = GetWriteMode();
  std::vector<CTrackAutomationInterface*> targets(kMaxTargets);
  int32_t n = 0;
  Targets(group, targets.data(), &n, kMaxTargets);
  // The qualified call with FALSE runs the base version for one track; a virtual call with `group`
  // set would spread the change again from each target.
  for (int32_t i = 0; i < n; ++i) targets[i]->CAutomationInterface::SetWriteMode(mode, FALSE);
  if (GetWriteMode() != before && IsCurrentProject()) ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskAutomationMode, track_);
  // The result and the notice describe this track alone, even when other targets changed.
  return GetWriteMode() != before ? S_OK : S_FALSE;
}

HRESULT CTrackAutomationInterface::SetAdjustmentMode(int32_t mode, BOOL group) {
  std::vector<CTrackAutomationInterface*> targets(kMaxTargets);
  int32_t n = 0;
  Targets(group, targets.data(), &n, kMaxTargets);
  // Unlike SetWriteMode, S_OK here means that at least one target changed, not necessarily this
  // one.
  HRESULT result = S_FALSE;
  for (int32_t i = 0; i < n; ++i)
    if (targets[i]->CAutomationInterface::SetAdjustmentMode(mode, FALSE) == S_OK) result = S_OK;
  return result;
}

HRESULT CTrackAutomationInterface::SetAutomationState(int32_t state, BOOL group) {
  std::vector<CTrackAutomationInterface*> targets(kMaxTargets);
  int32_t n = 0;
  Targets(group, targets.data(), &n, kMaxTargets);
  HRESULT result = S_FALSE;
  for (int32_t i = 0; i < n; ++i)
    if (targets[i]->CAutomationInterface::SetAutomationState(state, FALSE) == S_OK) result = S_OK;
  return result;
}

// A type the track's kind lacks reads as 0, because GetParamCount returns 0 for it: type 22 on an
// audio track ends here.
float CTrackAutomationInterface::GetValue(int32_t type, int32_t index) {
  if (!track_ || index < 0 || index >= GetParamCount(type)) return 0.0f;
  const QZTRACK* t = track_;
  if (IsAudio()) {
    switch (type) {
      case 2: return t->audio.volume;
      // Three types share params[0], so a store through one of them shows up in the other two.
      case 4: case 13: case 17: return t->audio.params[0];
      case 6: return t->audio.params[1];
      case 8: return t->audio.params[2];
      case 11: return t->audio.fxSends[index].value;
      case 15: return t->audio.busSends[index].value;
      case 18: {
        // The index finds an envelope, and that envelope names the effect slot and parameter.
        // Without an envelope the parameter reads as 0.
        const Envelope* envelope = FindEnvelope(type, index);
        float value = 0.0f;
        if (!envelope || FAILED(Track_GetAudioFxParam(track_, envelope->effectSlot,
                                                      static_cast<DWORD>(envelope->paramIndex), &value)))
          return 0.0f;
        return value;
      }
      case 20: return (t->flags & QZTRACK_F_MUTE) ? 1.0f : 0.0f;
      default: return type <= 20 ? CAutomationInterface::GetValue(type, index) : 0.0f;
    }
  }
  switch (type) {
    case 20: return (t->flags & QZTRACK_F_MUTE) ? 1.0f : 0.0f;
    case 22: return t->video.blocks[0].level;
    case 19: case 21: case 23: case 27: case 28: case 29: case 30: return CAutomationInterface::GetValue(type, index);
    default: return 0.0f;
  }
}

float CTrackAutomationInterface::GetAutomationValue(int32_t type, int32_t index) {
  switch (type) {
    case 1: case 3: case 5: case 7: case 9: case 19: case 10: case 12: case 14: case 16: {
      // Automated types are read straight from their record; the rest go through GetValue.
      const QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
      return record ? record->value : 0.0f;
    }
    default:
      return GetValue(type, index);
  }
}

// TRUE means the stored value changed. An equal value ends before the notices and leaves the
// record's `changed` flag alone.
BOOL CTrackAutomationInterface::StoreValue(int32_t type, int32_t index, int32_t source, float value) {
  if (!track_ || index < 0 || index >= GetParamCount(type)) return FALSE;
  QZTRACK* t = track_;
  BOOL changed = FALSE;
  // Compares before it overwrites; the other order would never find a difference.
  auto store = [&](float& field) {
    changed = Differs(field, value) ? TRUE : FALSE;
    field = value;
  };
  if (IsAudio()) {
    switch (type) {
      case 2: store(t->audio.volume); break;  // the mixer reads the track's volume on its next pass
      case 4: case 13: case 17: store(t->audio.params[0]); break;
      case 6: store(t->audio.params[1]); break;
      case 8: store(t->audio.params[2]); break;
      case 11: store(t->audio.fxSends[index].value); break;
      case 15: store(t->audio.busSends[index].value); break;
      case 18: {
        if (const Envelope* envelope = FindEnvelope(type, index))
          Track_SetAudioFxParam(track_, envelope->effectSlot, static_cast<DWORD>(envelope->paramIndex), value);
        // Effect parameters mark the project here and return FALSE, which skips the shared notices
        // and the record flag below.
        Project_SetChanged(t->project, 0x4000000);
        return FALSE;
      }
      case 20: {
        const uint32_t before = t->flags;
        // Any nonzero value mutes, so 0.3 acts like 1. Comparing the whole flag word shows whether
        // the mute bit really flipped.
        t->flags = value != 0.0f ? before | QZTRACK_F_MUTE : before & ~QZTRACK_F_MUTE;
        changed = t->flags != before ? TRUE : FALSE;
        break;
      }
      default:
        if (type > 20) return FALSE;
        changed = CAutomationInterface::StoreValue(type, index, source, value);
        break;
    }
  } else {
    switch (type) {
      case 19: case 21: case 23: changed = CAutomationInterface::StoreValue(type, index, source, value); break;
      case 20: {
        const uint32_t before = t->flags;
        t->flags = value != 0.0f ? before | QZTRACK_F_MUTE : before & ~QZTRACK_F_MUTE;
        changed = t->flags != before ? TRUE : FALSE;
        break;
      }
      case 22: store(t->video.blocks[0].level); break;
      // Nothing is stored here for keyframe types; TRUE just lets the project mark and the record
      // flag below take effect.
      case 27: case 28: case 29: case 30: changed = TRUE; break;
      default: return FALSE;
    }
  }
  if (!changed) return FALSE;
  QZPROJECT* project = t->project;
  if (IsCurrentProject()) {
    // While the transport plays or records, most automated types send no report, whereas the trim
    // types still do.
    const bool running = TransportClient_IsPlaying() || TransportClient_IsRecording();
    const bool surround = project->audioProps && project->audioProps->masterBusMode == kMasterModeSurround;
    const bool automationOff = GetAutomationMode() == kAutomationOff;
    // A trim's code is its automated partner's plus 2048: 8 and 2056 for types 1 and 2, 16 and
    // 2064 for 3 and 4, 32 and 2080 for 10 and 11, 1 and 2049 for 19 and 20.
    switch (type) {
      case 1: if (!running) Report(type, 8); break;
      case 2: case 22:
        Report(type, 2056);
        if (!running && type == 22) RefreshFlags_Or(REFRESH_WORD_UI, 0x1000000);
        break;
      case 3: case 5: case 7: case 9:
        if (!running) {
          Report(type, 16);
          if (surround) Project_SetChanged(project, QZCHANGE_ENVELOPES);
        }
        break;
      case 4: case 6: case 8:
        Report(type, 2064);
        if (!running && surround) Project_SetChanged(project, QZCHANGE_ENVELOPES);
        break;
      case 10: case 12: case 14: case 16: if (!running) Report(type, 32); break;
      case 11: case 13: case 15: case 17: Report(type, 2080); break;
      case 19:
        if (!running) Report(type, 1);
        if (automationOff) Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
        break;
      case 20:
        Report(type, 2049);
        Project_SetChanged(project, QZCHANGE_MUTE_SOLO);
        break;
      case 21: case 23:
        if (!running) {
          Report(type, type == 21 ? 8 : 16);
          RefreshFlags_Or(REFRESH_WORD_UI, 0x1000000);
        }
        break;
      default: break;  // keyframe strips refresh with the tool windows' own change masks
    }
    Project_SetChanged(project, 0x20000000);
  }
  // Raised after the value is stored, and for projects other than the current one as well. The
  // exchange is a full memory barrier, so a thread that sees the flag also sees the value.
  if (QZAUTOMATIONPARAM* record = GetParamRecord(type, index)) InterlockedExchange(&record->changed, 1);
  return TRUE;
}

// Turns the new value into a change against the gang reference, narrows that change to fit all
// targets, then writes each target through the base class.
HRESULT CTrackAutomationInterface::SetValueAt(int32_t type, int32_t index, int32_t source, int64_t time, float value,
                                              BOOL group) {
  // The clamp below can't catch NaN, since every comparison with it is false.
  if (std::isnan(value)) return E_INVALIDARG;
  QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
  const GangRule rule = GangRuleOf(type);
  if (!record || !rule.valid) return S_FALSE;
  bool grouped = group && track_ && (track_->flags & QZTRACK_F_SELECTED) && rule.group;
  const double reference = GangReference(this, record, type, index, time);
  bool ratio = false;
  double d;
  // Scaling keeps the balance between tracks: with references 1.0 and 0.5, setting the first to
  // 1.5 gives d = 1.5 and moves the second to 0.75.
  if (rule.ratio && grouped && reference != 0.0) {
    ratio = true;
    d = value / reference;
  } else {
    d = static_cast<double>(value) - reference;
    // A gain whose reference is 0 has no ratio to share, so the edit falls back to this track
    // alone.
    if (rule.ratio) grouped = false;
  }
  std::vector<CTrackAutomationInterface*> targets(kMaxTargets);
  int32_t n = 0;
  if (grouped) {
    Targets(TRUE, targets.data(), &n, kMaxTargets);
  } else {
    targets[0] = this;
    n = 1;
  }
  // All references are collected before the first write, so no target's starting value is read
  // after the edit has begun.
  std::vector<double> references(static_cast<size_t>(n), 0.0);
  for (int32_t i = 0; i < n; ++i) {
    QZAUTOMATIONPARAM* r = targets[i]->GetParamRecord(type, index);
    references[static_cast<size_t>(i)] = r ? GangReference(targets[i], r, type, index, time) : 0.0;
  }
  if (grouped) {
    BeginGroupEdit();
    // Narrow the common change until every target stays in range.
    for (int32_t i = 0; i < n; ++i) {
      // Offset example in a 0 to 1 range: references 0.2 and 0.8 with value 0.6 give d = 0.4. The
      // second would reach 1.2, so d drops to 0.2 and the tracks end at 0.4 and 1.0. With
      // references in range, a cut only brings d closer to no change, so targets checked earlier
      // still fit.
      const double r = references[static_cast<size_t>(i)];
      // A zero reference stays zero under any ratio, and the limit divisions below would divide by
      // it.
      if (ratio && r == 0.0) continue;
      const double target = ratio ? r * d : r + d;
      if (target > rule.maximum) d = ratio ? rule.maximum / r : rule.maximum - r;
      else if (target < rule.minimum) d = ratio ? rule.minimum / r : rule.minimum - r;
    }
  }
  HRESULT result = S_OK;
  for (int32_t i = 0; i < n; ++i) {
    const double r = references[static_cast<size_t>(i)];
    if (ratio && r == 0.0) continue;
    double target = !grouped ? value : ratio ? r * d : r + d;
    // Applies to single edits too: 1.4 for type 3 is written as 1.0.
    if (rule.clamp) target = target < rule.minimum ? rule.minimum : target > rule.maximum ? rule.maximum : target;
    const HRESULT hr =
        targets[i]->CAutomationInterface::SetValueAt(type, index, source, time, static_cast<float>(target), FALSE);
    // One failure doesn't stop the others; the last error is the one returned.
    if (FAILED(hr)) result = hr;
  }
  if (grouped) EndGroupEdit(FALSE);
  return result;
}

HRESULT CTrackAutomationInterface::Touch(int32_t type, int32_t index, int32_t source, BOOL on, BOOL group,
                                         int64_t time) {
  // Leaves out the types whose gang rule has `group` false, so touching and writing agree on which
  // tracks take part.
  const bool grouped = group && track_ && (track_->flags & QZTRACK_F_SELECTED) && type != kParamFxParameter &&
                       !IsKeyframeType(type);
  std::vector<CTrackAutomationInterface*> targets(kMaxTargets);
  int32_t n = 0;
  Targets(grouped ? TRUE : FALSE, targets.data(), &n, kMaxTargets);
  if (grouped) BeginGroupEdit();
  HRESULT result = S_OK;
  for (int32_t i = 0; i < n; ++i) {
    const HRESULT hr = targets[i]->CAutomationInterface::Touch(type, index, source, on, FALSE, time);
    // The caller learns the outcome for this track; results from other targets are dropped.
    if (targets[i] == this) result = hr;
  }
  if (grouped) EndGroupEdit(FALSE);
  return result;
}

// Returns the undo operation number, or 0 for types that BeginParamUndo then skips. Send
// operations carry their index: 112 + 31 = 143 is the last for type 10, so the range starting at
// 144 for type 14 doesn't collide.
int32_t CTrackAutomationInterface::GetUndoOp(int32_t type, int32_t index) {
  switch (type) {
    case 1: case 2: return 103;
    case 3: case 4: {
      QZPROJECT* project = GetProject();
      // The pan step takes a different number when the master bus is in surround mode and the
      // envelope list's owner can pan in surround.
      const bool surround = project && project->audioProps &&
                            project->audioProps->masterBusMode == kMasterModeSurround &&
                            EnvelopeList_OwnerCanSurroundPan(GetEnvelopeList());
      return surround ? 108 : 104;
    }
    case 7: case 8: return 109;
    case 9: return 110;
    case 10: case 11: return 112 + index;
    case 14: case 15: return 144 + index;
    case 18: return 97;
    case 19: return 98;
    case 21: case 22: return 1152;
    case 23: return 1153;
    default: return 0;
  }
}

void CTrackAutomationInterface::BeginGroupEdit() { AutomationEditGroup_Begin(); }
void CTrackAutomationInterface::EndGroupEdit(BOOL rollback) { AutomationEditGroup_End(rollback); }

// An existing envelope is returned in any mode, but a new one is made just in write mode;
// otherwise the result is null and callers must allow for that.
Envelope* CTrackAutomationInterface::GetOrCreateEnvelope(int32_t type, int32_t index) {
  if (Envelope* envelope = FindEnvelope(type, index)) return envelope;
  int32_t key = -1;
  if (!track_ || GetAutomationMode() != kAutomationWrite || FAILED(MapParamToEnvelopeKey(type, index, &key)))
    return nullptr;
  // Success codes other than S_OK count as not created.
  if (EnvelopeList_CreateTyped(track_->project, &track_->envelopes, track_->type, key, this) != S_OK) return nullptr;
  RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_COMMAND_STATE);
  return FindEnvelope(type, index);
}

// The returned pointer refers to storage owned by this object. Null means a type or index the
// track doesn't have, or a send pan table that was not allocated.
QZAUTOMATIONPARAM* CTrackAutomationInterface::GetParamRecord(int32_t type, int32_t index) {
  if (index < 0 || index >= GetParamCount(type)) return nullptr;
  QZAUTOMATIONPARAM* storage;
  int32_t capacity;
  switch (type) {
    case 10: storage = fxSendLevels_, capacity = 32; break;
    case 11: storage = fxSendLevelTrims_, capacity = 32; break;
    case 12: storage = fxSendPans_, capacity = 32; break;
    case 13: storage = fxSendPanTrims_, capacity = 32; break;
    case 14: storage = busSendLevels_, capacity = 26; break;
    case 15: storage = busSendLevelTrims_, capacity = 26; break;
    case 16: storage = busSendPans_, capacity = 26; break;
    case 17: storage = busSendPanTrims_, capacity = 26; break;
    case 18: storage = fxParams_, capacity = 100; break;
    case 27: storage = keyframed_, capacity = 100; break;
    case 30: storage = motion_, capacity = 3; break;
    default:
      if (type < 0 || type > kParamLastType) return nullptr;
      storage = &single_[type], capacity = 1;
      break;
  }
  if (!storage || index >= capacity) return nullptr;
  if (IsTrimType(type)) storage[0].state = kParamStateOff;  // trims are never automated
  return &storage[index];
}

void* CTrackAutomationInterface::GetOwner() { return track_; }
QZPROJECT* CTrackAutomationInterface::GetProject() { return track_ ? track_->project : nullptr; }
EnvelopeList* CTrackAutomationInterface::GetEnvelopeList() { return track_ ? &track_->envelopes : nullptr; }

// The one place that says which parameters a track kind has. A larger count here also needs a
// larger record array and a matching capacity in GetParamRecord, and for send pans a larger table
// in AllocateSendTables.
int32_t CTrackAutomationInterface::GetParamCount(int32_t type) {
  if (!track_) return 0;
  if (track_->type == QZTRACK_AUDIO) {
    if ((type >= 1 && type <= 9) || type == 19 || type == 20) return 1;
    if (type >= 10 && type <= 13) return 32;
    if (type >= 14 && type <= 17) return 26;
    if (type == 18) return 100;
    return 0;
  }
  if (track_->type == QZTRACK_VIDEO) {
    if ((type >= 19 && type <= 24) || type == 28 || type == 29) return 1;
    if (type == 27) return 100;
    if (type == 30) return 3;
  }
  return 0;
}

// Records the track's state for undo. The step is opened here unless a group edit already holds
// one, in which case this record joins it.
void CTrackAutomationInterface::BeginParamUndo(int32_t type, int32_t index) {
  const int32_t op = GetUndoOp(type, index);
  const int kind = IsAudio() ? kUndoKindAudioTrackData : kUndoKindVideoTrackData;
  QZPROJECT* project = GetProject();
  if (!op || !project) return;
  if (!AutomationEditGroup_HeldStep()) UndoBegin(project, op, nullptr);
  UndoRecordTrack(project, track_, kind, 0);
  if (const QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
      record && (record->state == kParamStateArmed || record->state == kParamStateWriting)) {
    // The envelopes are recorded before one may be created, so the recorded state doesn't contain
    // the new envelope.
    UndoRecordTrack(project, track_, kUndoKindEnvelopes, 0);
    GetOrCreateEnvelope(type, index);
  }
  if (AutomationEditGroup_IsActive()) {
    if (!AutomationEditGroup_HeldStep()) AutomationEditGroup_HoldStep(project);  // closed by EndGroupEdit
    return;
  }
  // A held step belongs to whoever holds it, so it is not closed here.
  if (AutomationEditGroup_HeldStep()) return;
  UndoMarkModified(project);
  UndoEnd(project, FALSE);
}

HRESULT Track_CreateAutomationInterface(QZTRACK* track) {
  void* block = App_AllocZeroed(sizeof(CTrackAutomationInterface));
  if (!block) return E_OUTOFMEMORY;
  if (!track) {
    App_FreeZeroed(block);
    return E_UNEXPECTED;
  }
  // Built in place because the memory comes from App_AllocZeroed; from here the track's
  // `automation` field is what keeps the object reachable.
  auto* automation = new (block) CTrackAutomationInterface(track);
  // Send types 10 to 17 exist on audio tracks alone, so other tracks do without the tables.
  if (track->type == QZTRACK_AUDIO) automation->AllocateSendTables();
  track->automation = automation;
  return S_OK;
}

void Track_FreeAutomationInterface(QZTRACK* track) {
  if (!track || !track->automation) return;
  auto* automation = static_cast<CTrackAutomationInterface*>(track->automation);
  // Cleared first, so the track doesn't point to an object being torn down.
  track->automation = nullptr;
  // Placement new needs an explicit destructor call, and the block goes back to the allocator it
  // came from; `delete` would not match it.
  automation->~CTrackAutomationInterface();
  App_FreeZeroed(automation);
}
