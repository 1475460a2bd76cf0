/*
 * Keeps a record per automated parameter, addressed by type and index, and moves it between the
 * off, read, armed and writing states. A new value first touches its parameter, which turns an
 * armed record into a writing one, and then goes either straight into the record or to the
 * automation writer. Releasing the touch leads back to armed and ends the pass, except for a
 * latched write during playback. Implicit touches have no release event of their own, so
 * ReleaseIdleTouches has to be called regularly to time them out. Derived classes supply the
 * parameter counts, and the edit group is one state shared by all objects.
 */
#include "model/automation/automation.h"

#include <cmath>

#include "model/services/transport.h"
#include "model/services/controlsurfacefeed.h"
#include "model/automation/automationwriter.h"
#include "model/core/envelopeeval.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/automation/videobusautomation.h"
#include "framework/appprefs.h"
#include "model/mixer/busrowcontext.h"
#include "model/services/timelinebusrows.h"
#include "model/services/timelineview.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/undorecorder.h"
#include "model/core/ganggeneration.h"

namespace {

// The automation edit group: while open, the envelope changes of one gesture
// share the undo step held for the project.
struct AutomationEditGroup {
  bool open;
  // The project whose undo step AutomationEditGroup_End will close, null while none is held.
  QZPROJECT* heldStep;
};
// A flag and not a counter, so groups do not nest: the first End closes the group however often
// Begin was called.
AutomationEditGroup g_editGroup = {false, nullptr};

// Envelope key of the first instance of a type, -1 for none.
int32_t BaseKeyOf(int32_t type) {
  // MapParamToEnvelopeKey adds the instance index to this base: FX send level 3 has key 64 + 3 =
  // 67. Types with no envelope of their own, such as the pan trim, fall to -1.
  switch (type) {
    case kParamVolume: return kEnvVolume;
    case kParamPan: return kEnvPan;
    case kParamSurroundFrontBack: return kEnvSurroundFrontBack;
    case kParamSurroundCenter: return kEnvSurroundCenter;
    case kParamSurroundSmoothness: return kEnvSurroundSmoothness;
    case kParamFxSendLevel: return 64;
    case kParamFxSendPan: return 424;
    case kParamBusSendLevel: return 3;
    case kParamBusSendPan: return 400;
    case kParamFxParameter: return 301;
    case kParamMute: return kEnvMute;
    case kParamCompositeLevel: return 29;
    case kParamFadeToColor: return 30;
    case kParamTransitionProgress: return kEnvTransition;
    case kParamMotionBlur: return 32;
    case kParamSupersampling: return 33;
    default: return -1;
  }
}

// Instances a type can have at most.
int32_t CapacityOf(int32_t type) {
  // Bounds the index so that base plus index stays in the type's key range: the last FX send level
  // is 64 + 31 = 95.
  switch (type) {
    case kParamFxSendLevel:
    case kParamFxSendPan:
      return 32;
    case kParamBusSendLevel:
    case kParamBusSendPan:
      return 26;
    case kParamFxParameter:
      return 100;
    default:
      return 1;
  }
}

// Types whose value is the record's.
bool HoldsRecordValue(int32_t type) {
  // For a type not listed here, GetValue of the base class answers 0 and StoreValue refuses the
  // write.
  switch (type) {
    case 1: case 3: case 5: case 7: case 9: case 10: case 12: case 14: case 16: case 19: case 21: case 23:
    case 25: case 26: case 27: case 28: case 29: case 30:
      return true;
    default:
      return false;
  }
}

bool SnapsToUnitValues(int32_t type) { return (type >= 1 && type <= 17) || (type >= 21 && type <= 23); }

// Values within a hair of -1, 0 and 1 become exactly those.
float SnapUnitValue(float value) {
  // 0.999995 becomes 1 while 0.9999 stays as it is. This lets later equality tests see the exact
  // centre and end positions.
  const double v = value;
  if (v >= static_cast<double>(-1.00001f) && v <= static_cast<double>(-0.99999f)) return -1.0f;
  if (v >= static_cast<double>(-0.00001f) && v <= static_cast<double>(0.00001f)) return 0.0f;
  if (v >= static_cast<double>(0.99999f) && v <= static_cast<double>(1.00001f)) return 1.0f;
  return value;
}

// Parameters released together with an implicit touch: pan with front/back, their trims.
int32_t TouchGroupOf(int32_t type) {
  // Members of one group may be held implicitly at the same time; SetParamTouch releases the
  // implicit touches outside it. The negative ids cannot collide with the type numbers NextParam
  // yields, which start at 0.
  if (type == kParamPan || type == kParamSurroundFrontBack) return -3;
  if (type == kParamPanTrim || type == kParamSurroundFrontBackTrim) return -4;
  return type;
}

// Control-surface change code of a released or taken touch; 0 for none.
uint32_t TouchNotifyCode(int32_t type) {
  // A result of 0 makes SetParamTouch skip the notification.
  if (type < 1 || type > 26 || (type >= 18 && type <= 20)) return 0;
  switch (type) {
    case 1: case 21: return kChangeMaskTouch | kChangeMaskVolume;
    case 2: case 22: return kChangeMaskAutomationValues | kChangeMaskTouch | kChangeMaskVolume;
    case 4: case 6: case 8: return kChangeMaskAutomationValues | kChangeMaskTouch | kChangeMaskPan;
    case 10: case 12: case 14: case 16: case 25: return kChangeMaskTouch | kChangeMaskSend;
    case 11: case 13: case 15: case 17: return kChangeMaskAutomationValues | kChangeMaskTouch | kChangeMaskSend;
    case 24: return kChangeMaskTouch | kChangeMaskTransitionProgress;
    case 26: return kChangeMaskTouch | kChangeMaskSupersampling;
    // Reached by types 3, 5, 7, 9 and 23.
    default: return kChangeMaskTouch | kChangeMaskPan;
  }
}

// A mute or an FX parameter of switch or single-step kind.
bool EnvelopeIsStepped(const Envelope* envelope) {
  if (!envelope) return false;
  if (envelope->typeKey == kEnvMute) return true;
  // The key range of FX parameters; the paramType and paramCaps fields are consulted for these
  // alone.
  if (envelope->typeKey >= 301 && envelope->typeKey <= 400)
    return envelope->paramType == 2 || envelope->paramType == 3 || (envelope->paramCaps & 1);
  return false;
}

float DefaultValueOf(int32_t type) {
  // Preferences are read at the call, so a changed default applies from the next reset on and
  // leaves stored values alone.
  const AppPrefs& prefs = g_appPrefs;
  switch (type) {
    case 1: case 9: case 21: case 22: case 26: return 1.0f;
    case 2: return prefs.defaultTrackVolume;
    case 3: case 4: return prefs.trackParam10636;
    case 5: case 6: return prefs.trackParam10637;
    case 7: case 8: return prefs.trackParam10638;
    case 10: case 14: return prefs.defaultSendLevel;
    default: return 0.0f;
  }
}

}  // namespace


// Without automation controls the first type of a pair gives way to the one numbered after it: 3
// becomes 4, and 4 stays 4. Applying it twice therefore changes nothing more.
int32_t EnvelopeType_SelectVariant(BOOL automationControls, int32_t type) {
  if (automationControls) return type;
  switch (type) {
    case 1: case 3: case 5: case 7: case 10: case 12: case 14: case 16: case 19: case 21:
      return type + 1;
    default:
      return type;
  }
}

// Goes from an envelope key back to type and index: key 70 is FX send level 6. Type 0 stands for
// no match, so an unknown key yields type 0, index 0 and E_INVALIDARG, while key 0 itself is valid
// and means volume. Either output pointer may be null.
HRESULT Automation_MapParamToEnvelopeType(int32_t key, int32_t* type, int32_t* index) {
  int32_t t = 0, i = 0;
  if (key == 0) t = kParamVolume;
  else if (key == 1) t = kParamPan;
  else if (key >= 3 && key <= 28) t = kParamBusSendLevel, i = key - 3;
  else if (key == 29) t = kParamCompositeLevel;
  else if (key == 30) t = kParamFadeToColor;
  else if (key == 31) t = kParamMute;
  else if (key == 32) t = kParamMotionBlur;
  else if (key == 33) t = kParamSupersampling;
  else if (key >= 64 && key <= 95) t = kParamFxSendLevel, i = key - 64;
  else if (key == 96) t = kParamSurroundFrontBack;
  else if (key == 97) t = kParamSurroundSmoothness;
  else if (key == 101) t = kParamSurroundCenter;
  else if (key == 200) t = kParamTransitionProgress;
  else if (key >= 301 && key <= 400) t = kParamFxParameter, i = key - 301;
  else if (key >= 401 && key <= 423) t = kParamBusSendPan, i = key - 400;
  else if (key >= 424 && key <= 455) t = kParamFxSendPan, i = key - 424;
  if (type) *type = t;
  if (index) *index = t ? i : 0;
  return t ? S_OK : E_INVALIDARG;
}

float AutomationParam_DefaultValue(int32_t type) { return DefaultValueOf(type); }

BOOL AutomationEditGroup_IsActive() { return g_editGroup.open ? TRUE : FALSE; }
// Opens no undo step itself; one is attached later through AutomationEditGroup_HoldStep.
void AutomationEditGroup_Begin() { g_editGroup.open = true; }
QZPROJECT* AutomationEditGroup_HeldStep() { return g_editGroup.heldStep; }
// Replaces the pointer without ending a step held before, so ask AutomationEditGroup_HeldStep
// first.
void AutomationEditGroup_HoldStep(QZPROJECT* project) { g_editGroup.heldStep = project; }

void AutomationEditGroup_End(BOOL rollback) {
  // A gesture that changed nothing may hold no step, and then just the flag is cleared. Clearing
  // the pointer as well keeps a second End from closing the same step twice.
  if (g_editGroup.heldStep) {
    UndoMarkModified(g_editGroup.heldStep);
    UndoEnd(g_editGroup.heldStep, rollback);
    g_editGroup.heldStep = nullptr;
  }
  g_editGroup.open = false;
}

void AutomationParam_Init(QZAUTOMATIONPARAM* record) {
  if (!record) return;
  *record = QZAUTOMATIONPARAM{};
  // -1 marks that no write has started, because 0 is a valid project time.
  record->writeStart = -1;
}

// Virtual operations.

HRESULT CAutomationInterface::SetWriteMode(int32_t mode, BOOL group) {
  // Any mode other than latch counts as touch. Reapplying the present state drops touches and
  // running writes, so nothing continues under the old mode; the result reports a change of state,
  // not of write mode.
  writeMode_ = mode == kWriteModeLatch ? kWriteModeLatch : kWriteModeTouch;
  return SetAutomationState(automationState_, group);
}

HRESULT CAutomationInterface::SetAdjustmentMode(int32_t mode, BOOL /*group*/) {
  // Normalised before the comparison, so an unknown mode while already in level mode returns
  // S_FALSE and raises no change.
  mode = mode == kAdjustTrim ? kAdjustTrim : kAdjustLevel;
  if (mode == adjustmentMode_) return S_FALSE;
  adjustmentMode_ = mode;
  if (IsCurrentProject()) ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskAutomationMode, GetOwner());
  ChangeWord(QZCHANGE_TRACK_FLAGS);
  return S_OK;
}

HRESULT CAutomationInterface::SetAutomationState(int32_t state, BOOL /*group*/) {
  if (state < kAutomationOff || state > kAutomationWrite) state = kAutomationOff;
  // An unchanged state still runs the whole reset below. SetWriteMode and
  // Project_ReapplyAutomationStates depend on that; the flag affects the notification and the
  // result.
  const bool changed = state != automationState_;
  automationState_ = state;
  // Write mode merely arms the parameters; a touch is what moves one on to writing.
  const int32_t paramState =
      state == kAutomationRead ? kParamStateRead : state == kAutomationWrite ? kParamStateArmed : kParamStateOff;
  const int64_t time = TransportClient_GetPosition(0);
  int32_t type = 0, index = 0;
  while (NextParam(&type, &index)) {
    // The state is set before the touch is dropped, so SetParamTouch no longer finds a writing
    // record and does not switch it to armed on its own.
    SetParamState(type, index, paramState, time);
    SetParamTouch(type, index, kTouchNone, time);
    if (QZAUTOMATIONPARAM* record = GetParamRecord(type, index)) {
      record->writeStart = -1;
      record->writeEnd = 0;
    }
  }
  if (changed && IsCurrentProject()) ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskAutomationMode, GetOwner());
  ChangeWord(QZCHANGE_TRACK_FLAGS);
  return changed ? S_OK : S_FALSE;
}

float CAutomationInterface::GetValue(int32_t type, int32_t index) {
  if (index < 0 || index >= GetParamCount(type) || !HoldsRecordValue(type)) return 0.0f;
  const QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
  return record ? record->value : 0.0f;
}

float CAutomationInterface::GetAutomationValue(int32_t type, int32_t index) { return GetValue(type, index); }

HRESULT CAutomationInterface::SetValueAt(int32_t type, int32_t index, int32_t source, int64_t time, float value,
                                         BOOL /*group*/) {
  // Refused before the touch, so a NaN neither starts a write pass nor reaches the record, where
  // it would count as a change on each store.
  if (std::isnan(value)) return E_INVALIDARG;
  QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
  if (!record) return S_OK;
  if (SnapsToUnitValues(type)) value = SnapUnitValue(value);
  // Comes before the value is passed on because it may turn an armed record into a writing one.
  // Its result is not needed: when an explicit holder refuses the implicit touch, the value goes
  // on under the caller's source.
  Touch(type, index, kTouchImplicit, TRUE, FALSE, time);
  if (record->touchHolder == kTouchImplicit) {
    // Restarts the idle period that ReleaseIdleTouches measures, so a control in steady motion
    // stays touched.
    record->lastImplicitChange = GetTickCount();
    source = kTouchImplicit;
  }
  // With automation off there is no envelope to write and the record takes the value directly; in
  // the other states the writer decides what becomes of it.
  if (automationState_ == kAutomationOff)
    StoreValue(type, index, source, value);
  else
    CAutomationWriter_WriteValue(this, type, index, source, time, value);
  return S_OK;
}

BOOL CAutomationInterface::StoreValue(int32_t type, int32_t index, int32_t /*source*/, float value) {
  // Types 27 to 30 can be read through GetValue but are not written here.
  if (!HoldsRecordValue(type) || type >= 27) return FALSE;
  QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
  if (!record) return FALSE;
  const float old = record->value;
  record->value = value;
  if (old == value) return FALSE;  // a NaN on either side counts as a change
  // Stays set until ReleaseTouch collects it. The exchange is atomic, so setting and collecting on
  // different threads cannot tear the flag.
  InterlockedExchange(&record->changed, 1);
  return TRUE;
}

HRESULT CAutomationInterface::TouchAtCursor(int32_t type, int32_t index, int32_t source, BOOL on, BOOL group) {
  return Touch(type, index, source, on, group, TransportClient_GetPosition(0));
}

HRESULT CAutomationInterface::Touch(int32_t type, int32_t index, int32_t source, BOOL on, BOOL /*group*/,
                                    int64_t time) {
  const QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
  if (!record) return S_OK;
  const int32_t holder = record->touchHolder;
  // The same rule guards release: while source 2 holds the parameter, an implicit touch or a
  // release from source 3 gets S_FALSE and changes nothing.
  if (holder != kTouchNone && holder != source) {
    // Only an explicit touch takes over an implicit one.
    if (!(holder == kTouchImplicit && on && source >= 2)) return S_FALSE;
  }
  SetParamTouch(type, index, on ? source : kTouchNone, time);
  return S_OK;
}

// Steps to the next existing instance: after index 2 of a type with three instances comes index 0
// of the next type that has any. Starting from type 0, index 0 resumes after that slot, so the
// loops here never visit it; a negative type starts with it. At the end the type is one past the
// last, and a further call returns FALSE again.
BOOL CAutomationInterface::NextParam(int32_t* type, int32_t* index) {
  if (!type || !index) return FALSE;
  int32_t t = *type < 0 ? 0 : *type;
  int32_t i = *type < 0 ? 0 : *index + 1;
  if (i < 0) i = 0;
  while (t <= kParamLastType) {
    if (i < GetParamCount(t)) {
      *type = t;
      *index = i;
      return TRUE;
    }
    ++t;
    i = 0;
  }
  *type = kParamLastType + 1;
  *index = 0;
  return FALSE;
}

int32_t CAutomationInterface::GetUndoOp(int32_t /*type*/, int32_t /*index*/) { return 0; }
void CAutomationInterface::BeginGroupEdit() {}
void CAutomationInterface::EndGroupEdit(BOOL /*rollback*/) {}

// The default has no keyframe rows; key is still set, so a caller that ignores the result reads
// -1.
BOOL CAutomationInterface::GetKeyframeRow(int32_t /*type*/, int32_t /*index*/, int32_t* key) {
  if (key) *key = -1;
  return FALSE;
}

// Serves one instance per type, so a class with several sends or FX parameters must override it.
// singleRecords_ needs kParamLastType + 1 entries, and the returned pointer is valid as long as
// that array is.
QZAUTOMATIONPARAM* CAutomationInterface::GetParamRecord(int32_t type, int32_t index) {
  if (!singleRecords_ || type < 0 || type > kParamLastType || index != 0) return nullptr;
  return &singleRecords_[type];
}

int32_t CAutomationInterface::InsertKeyframe(int32_t /*key*/, int64_t /*time*/) { return 0; }
int32_t CAutomationInterface::GetKeyframeCount(int32_t /*key*/) { return 0; }
int32_t CAutomationInterface::GetKeyframeIndexAt(int32_t /*key*/, int64_t /*time*/) { return 0; }
int64_t CAutomationInterface::GetKeyframeTime(int32_t /*key*/, int32_t /*index*/) { return 0; }
HRESULT CAutomationInterface::DeleteKeyframe(int32_t /*key*/, int32_t /*index*/) { return 0; }
HRESULT CAutomationInterface::CopyKeyframe(int32_t /*key*/, int32_t /*index*/, int64_t /*time*/) { return 0; }

BOOL CAutomationInterface::IsCurrentProject() {
  QZPROJECT* project = GetProject();
  // A null project never counts as current, even when no project is open and both pointers are
  // null.
  return project && project == App_CurrentProject ? TRUE : FALSE;
}

// With this default NextParam finds nothing and GetValue answers 0, so a derived class has to
// report its counts.
int32_t CAutomationInterface::GetParamCount(int32_t /*type*/) { return 0; }
void CAutomationInterface::AdjustTime(int64_t* /*time*/) {}
void CAutomationInterface::BeginParamUndo(int32_t /*type*/, int32_t /*index*/) {}

// Non-virtual operations.

HRESULT CAutomationInterface::MapParamToEnvelopeKey(int32_t type, int32_t index, int32_t* key) {
  // Set first, so a failed call leaves -1 and not an old key.
  if (key) *key = -1;
  const int32_t base = BaseKeyOf(type);
  // The count says which instances exist and the capacity how many keys the type has; an index
  // must satisfy both.
  if (base < 0 || index < 0 || index >= GetParamCount(type) || index >= CapacityOf(type)) return E_INVALIDARG;
  if (key) *key = base + index;
  return S_OK;
}

// Returns the record's automation state, one of the kParamState values, and not a parameter type.
// IsAutomated relies on this.
int32_t CAutomationInterface::GetParamType(int32_t type, int32_t index) {
  const QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
  return record ? record->state : 0;
}

float CAutomationInterface::GetValueAt(int32_t type, int32_t index, int64_t time) {
  const QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
  // While a parameter is being written its record answers, so the value just set is returned and
  // not the envelope under change.
  if (record && (record->state == kParamStateRead || record->state == kParamStateArmed))
    return GetEnvelopeValueAt(type, index, time);
  return GetValue(type, index);
}

float CAutomationInterface::GetEnvelopeValueAt(int32_t type, int32_t index, int64_t time) {
  Envelope* envelope = FindEnvelope(type, index);
  if (!envelope) return GetValue(type, index);
  QZEnvelopeReadProxy proxy(envelope);
  float value = proxy.GetValueAt(time);
  // Pan and mute envelopes run opposite to the control value, so the value is mirrored within its
  // limits: with limits -1 and 1, 0.25 becomes -0.25; with 0 and 1, 1 becomes 0.
  if (envelope->typeKey == kEnvPan || envelope->typeKey == kEnvMute)
    value = envelope->minimum + envelope->maximum - value;
  return value;
}

float CAutomationInterface::GetValueAtCursor(int32_t type, int32_t index) {
  return GetValueAt(type, index, TransportClient_GetPosition(0));
}

HRESULT CAutomationInterface::SetValueAtCursor(int32_t type, int32_t index, int32_t source, float value, BOOL group) {
  return SetValueAt(type, index, source, TransportClient_GetPosition(0), value, group);
}

// Null covers both a parameter that has no envelope key and one whose envelope does not exist yet.
Envelope* CAutomationInterface::FindEnvelope(int32_t type, int32_t index) {
  int32_t key = -1;
  if (FAILED(MapParamToEnvelopeKey(type, index, &key))) return nullptr;
  EnvelopeList* list = GetEnvelopeList();
  return list ? EnvelopeList_Find(list, key) : nullptr;
}

BOOL CAutomationInterface::IsAutomated(int32_t type, int32_t index) {
  const int32_t state = GetParamType(type, index);
  // The state alone is not enough; an envelope must exist too. A parameter in the writing state
  // answers FALSE.
  return (state == kParamStateRead || state == kParamStateArmed) && FindEnvelope(type, index) ? TRUE : FALSE;
}

BOOL CAutomationInterface::IsStepped(int32_t type, int32_t index) {
  // An FX parameter's kind is known from its envelope alone, so without one it counts as
  // continuous.
  if (type == kParamFxParameter) return EnvelopeIsStepped(FindEnvelope(type, index)) ? TRUE : FALSE;
  return type == kParamMute || type == kParamMuteTrim ? TRUE : FALSE;
}

BOOL CAutomationInterface::PanPairTouched(int32_t type) {
  // Other types have no partner to wait for and pass at once.
  if (type != kParamPan && type != kParamSurroundFrontBack) return TRUE;
  const QZAUTOMATIONPARAM* pan = GetParamRecord(kParamPan, 0);
  const QZAUTOMATIONPARAM* frontBack = GetParamRecord(kParamSurroundFrontBack, 0);
  return pan && frontBack && pan->touchHolder != kTouchNone && frontBack->touchHolder != kTouchNone ? TRUE : FALSE;
}

int64_t CAutomationInterface::GetLastValueTime(int32_t type, int32_t index) {
  const QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
  return record ? record->lastValueTime : 0;
}

void CAutomationInterface::SetLastValueTime(int32_t type, int32_t index, int64_t time) {
  if (QZAUTOMATIONPARAM* record = GetParamRecord(type, index)) record->lastValueTime = time;
}

int64_t CAutomationInterface::GetLastWritten(int32_t type, int32_t index) {
  const QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
  return record ? record->lastWritten : 0;
}

void CAutomationInterface::SetLastWritten(int32_t type, int32_t index, int64_t time) {
  QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
  if (!record) return;
  record->lastWritten = time;
  // The end of the written range only grows: with writeEnd at 500, a write at 300 sets lastWritten
  // to 300 and leaves writeEnd. SetAutomationState resets it to 0.
  if (time > record->writeEnd) record->writeEnd = time;
}

void CAutomationInterface::UpdateEnvelopeInactive(int32_t type, int32_t index, const QZAUTOMATIONPARAM* record) {
  Envelope* envelope = FindEnvelope(type, index);
  if (!envelope) return;
  // The writing state counts as inactive along with off. The record is read without a null check,
  // so callers pass one they have already found.
  if (record->state == kParamStateRead || record->state == kParamStateArmed)
    envelope->flags &= ~kEnvelopeInactive;
  else
    envelope->flags |= kEnvelopeInactive;
}

HRESULT CAutomationInterface::SetParamState(int32_t type, int32_t index, int32_t state, int64_t time) {
  QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
  if (!record) return S_OK;
  if (state < kParamStateOff || state > kParamStateWriting) state = kParamStateOff;
  // Entering the state already held starts or ends no pass, but the envelope flag below is
  // refreshed anyway, which covers an envelope added since.
  if (record->state != state) {
    record->state = state;
    if (state == kParamStateArmed) {
      // Armed is also entered from off and read, so the writer can be told to end when no pass was
      // begun.
      CAutomationWriter_End(this, type, index);
      ChangeWord(QZCHANGE_TRACK_FLAGS);
    } else if (state == kParamStateWriting) {
      CAutomationWriter_Begin(this, type, index, time, FALSE);
      // Without this flag ReleaseIdleTouches returns at once and never advances or ends the pass.
      writingActive_ = 1;
      ChangeWord(QZCHANGE_TRACK_FLAGS);
    } else if (state == kParamStateOff && g_appPrefs.automationReduceOnOff) {
      CAutomationWriter_End(this, type, index);
    }
  }
  UpdateEnvelopeInactive(type, index, record);
  return S_OK;
}

// Returns the holder now in effect, or 0 without a record. It does not check who held the
// parameter before; Touch applies that rule first.
int32_t CAutomationInterface::SetParamTouch(int32_t type, int32_t index, int32_t holder, int64_t time) {
  QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
  if (!record) return 0;
  if (holder < kTouchNone) holder = kTouchNone;
  const int32_t old = record->touchHolder;
  if (holder == old) return holder;
  record->touchHolder = holder;
  // Just the step from untouched to touched opens undo and a pass. An explicit touch taking over
  // an implicit one continues the pass already running.
  if (holder != kTouchNone && old == kTouchNone) {
    // Undo is opened before the writer begins, so the step covers what the writer changes.
    BeginParamUndo(type, index);
    if (record->state == kParamStateArmed) {
      // Repeats the writing branch of SetParamState; a change to one belongs in the other too.
      record->state = kParamStateWriting;
      CAutomationWriter_Begin(this, type, index, time, FALSE);
      writingActive_ = 1;
      ChangeWord(QZCHANGE_TRACK_FLAGS);
      UpdateEnvelopeInactive(type, index, record);
    }
  }
  if (holder == kTouchImplicit) {
    writingActive_ = 1;
    const int32_t group = TouchGroupOf(type);
    // Volume trims compare as one index, so touching one instance does not release another.
    const int32_t ownIndex = type == kParamVolumeTrim ? 0 : index;
    int32_t t = 0, i = 0;
    // An implicit touch marks the control moved last, so implicit touches elsewhere end now:
    // moving pan releases volume but keeps front/back. The nested calls pass kTouchNone and skip
    // this block, so the recursion goes one level deep.
    while (NextParam(&t, &i)) {
      if (t == type && i == index) continue;
      if (TouchGroupOf(t) == group && (t == kParamVolumeTrim ? 0 : i) == ownIndex) continue;
      const QZAUTOMATIONPARAM* other = GetParamRecord(t, i);
      if (other && other->touchHolder == kTouchImplicit) SetParamTouch(t, i, kTouchNone, time);
    }
  }
  // Runs after the new holder is stored. A record that is off or armed has no pass to finish and
  // needs nothing more.
  if (holder == kTouchNone && old != kTouchNone) {
    if (record->state == kParamStateRead) {
      ChangeWord(0x20000000);
    } else if (record->state == kParamStateWriting) {
      // A latched write goes on while playing.
      if (writeMode_ == kWriteModeTouch || !TransportClient_IsPlaying())
        SetParamState(type, index, kParamStateArmed, time);
    }
  }
  if (uint32_t code = TouchNotifyCode(type); code && IsCurrentProject())
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, code, GetOwner());
  return holder;
}

// Leaves the touch holder alone. In read and armed states it first brings the stored value up to
// the envelope at the given time, then takes and clears the changed flag in one atomic step, so a
// change is reported once.
BOOL CAutomationInterface::ReleaseTouch(int32_t type, int32_t index, int64_t time) {
  QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
  if (!record) return FALSE;
  if (record->state == kParamStateRead || record->state == kParamStateArmed)
    StoreValue(type, index, 0, GetEnvelopeValueAt(type, index, time));
  return InterlockedExchange(&record->changed, 0) != 0 ? TRUE : FALSE;
}

BOOL CAutomationInterface::ReleaseIdleTouches(int64_t time) {
  // Cheap exit for a regular caller when nothing is being touched or written.
  if (!writingActive_) return FALSE;
  const bool playing = TransportClient_IsPlaying() != FALSE;
  const bool mouseDown = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
  const DWORD now = GetTickCount();
  // A negative preference means release at once; cast unchanged it would become a huge unsigned
  // delay.
  const DWORD releaseMs = g_appPrefs.automationNonTouchReleaseMs < 0
                              ? 0
                              : static_cast<DWORD>(g_appPrefs.automationNonTouchReleaseMs);
  BOOL happened = FALSE;
  bool stillActive = false;
  int32_t type = 0, index = 0;
  while (NextParam(&type, &index)) {
    QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
    if (!record) continue;
    // A held mouse button keeps the touch even when the value rests. The unsigned subtraction
    // survives the wrap of GetTickCount: a last change at 0xFFFFFFF0 and now at 0x10 gives 32 ms.
    if (record->touchHolder == kTouchImplicit && !mouseDown && now - record->lastImplicitChange >= releaseMs) {
      Touch(type, index, kTouchImplicit, FALSE, FALSE, time);
      happened = TRUE;
    }
    // Checked after the release above, which may already have moved the record back to armed; a
    // latched write still advances here.
    if (playing && automationState_ == kAutomationWrite && record->state == kParamStateWriting &&
        CAutomationWriter_Advance(this, type, index, time))
      happened = TRUE;
    // Looks at the record as the steps above left it, so the flag falls in the same call that ends
    // the last activity.
    if (record->touchHolder == kTouchImplicit || record->state == kParamStateWriting) stillActive = true;
  }
  if (!stillActive) writingActive_ = 0;
  return happened;
}

void CAutomationInterface::ResetParam(int32_t type, int32_t index) {
  QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
  if (!record) return;
  // FX parameters and transition progress have no general default and keep their value. State and
  // touch are not reset here.
  if (type >= 1 && type <= 26 && type != kParamFxParameter && type != kParamTransitionProgress)
    StoreValue(type, index, 0, DefaultValueOf(type));
  // One behind the current generation, so a comparison with it fails until the record is given a
  // new one.
  record->gangGeneration = Automation_GetGangGeneration() - 1;
}

void CAutomationInterface::ResetAllParams() {
  int32_t type = 0, index = 0;
  while (NextParam(&type, &index)) ResetParam(type, index);
}

void CAutomationInterface::ChangeWord(uint32_t bits) { Project_SetChanged(GetProject(), bits); }

// Passing an object its own mode is not idle: SetAutomationState resets parameter states and
// touches even when the mode stays the same. Tracks come from the project but bus rows from the
// current track view, so the project should be the one that view shows.
HRESULT Project_ReapplyAutomationStates(QZPROJECT* project) {
  if (!project) return E_POINTER;
  if (project->tracks) {
    for (int32_t i = 0; i < project->tracks->count; ++i) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
      if (track && track->automation) track->automation->SetAutomationState(track->automation->GetAutomationMode(), FALSE);
    }
  }
  void* view = TrackView_Current;
  for (int row = 0, rows = TrackView_GetBusRowCount(view, TRUE); row < rows; ++row) {
    int videoRow = -1;
    // Video bus rows use the project's video bus interface, so they skip the bus context lookup
    // below.
    if (TrackView_GetVideoBusForRow(view, row, &videoRow, TRUE)) {
      if (CVideoBusAutomationInterface* videoBus = Project_GetVideoBusAutomation(project))
        videoBus->SetAutomationState(videoBus->GetAutomationMode(), FALSE);
      continue;
    }
    STrackViewBusContext* context = TrackView_GetBusContextForRow(view, row, TRUE);
    if (context && context->automation)
      context->automation->SetAutomationState(context->automation->GetAutomationMode(), FALSE);
  }
  return S_OK;
}
