/*
 * Reads and stores video bus values through the base class, except the mute trim, which goes
 * straight to the project's bus switch for its active video context. One test of supported types
 * decides both the parameter count and the record lookup, so an unsupported type reads as 0 and
 * refuses a store. A store that changes something announces it if the project is the current one,
 * and then flags the parameter's record in either case. The object lives in a block from the
 * application's allocator, so its creation and release must go through the paired functions at the
 * end.
 */
#include "model/automation/videobusautomation.h"

#include <new>

#include "model/services/transport.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/services/controlsurfacefeed.h"
#include "model/automation/automationenvelopes.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/video/videocontext.h"
#include "kernel/vocabulary/changecodes.h"

namespace {

// Guards the indexing of records_, since GetParamRecord uses the type as subscript only after this
// test. Composite level has no record here, although UndoOpOf knows an operation for it.
bool HasInstance(int32_t type) {
  return type == kParamMute || type == kParamMuteTrim || type == kParamFadeToColor || type == kParamMotionBlur ||
         type == kParamSupersampling;
}

// A result of 0 makes BeginParamUndo return without opening an undo step, which is the case for
// the mute trim.
int32_t UndoOpOf(int32_t type) {
  switch (type) {
    case kParamMute: return 98;
    case kParamCompositeLevel:
    case kParamCompositeLevelTrim: return 1152;
    case kParamFadeToColor: return 1153;
    case kParamMotionBlur: return 1157;
    case kParamSupersampling: return 1158;
    default: return 0;
  }
}

// Control-surface code of a stored value while the transport is stopped.
uint32_t StoppedCode(int32_t type) {
  switch (type) {
    case kParamMute: return kChangeMaskState;
    case kParamMuteTrim: return kChangeMaskAutomationValues | kChangeMaskState;
    case kParamFadeToColor: return kChangeMaskFadeToColor;
    case kParamMotionBlur: return kChangeMaskMotionBlur;
    case kParamSupersampling: return kChangeMaskSupersampling;
    default: return 0;
  }
}

}  // namespace

CVideoBusAutomationInterface::CVideoBusAutomationInterface(QZPROJECT* project) : project_(project) {
  for (QZAUTOMATIONPARAM& record : records_) AutomationParam_Init(&record);
  // The pointer leads into this object, so the object must stay at one address for its whole life.
  singleRecords_ = records_;
}

float CVideoBusAutomationInterface::GetValue(int32_t type, int32_t index) {
  if (index < 0 || index >= GetParamCount(type)) return 0.0f;
  if (type != kParamMuteTrim) return CAutomationInterface::GetValue(type, index);
  QZPROJECT* project = GetProject();
  if (!project) return 0.0f;
  return Project_GetVideoBusSwitch(project, Project_GetActiveVideoContext(project, FALSE)) ? 1.0f : 0.0f;
}

BOOL CVideoBusAutomationInterface::StoreValue(int32_t type, int32_t index, int32_t source, float value) {
  if (index < 0 || index >= GetParamCount(type)) return FALSE;
  QZPROJECT* project = GetProject();
  BOOL changed = FALSE;
  if (type == kParamMuteTrim) {
    if (!project) return FALSE;
    const int context = Project_GetActiveVideoContext(project, FALSE);
    const BOOL on = value != 0.0f;
    // Both sides are reduced to TRUE or FALSE before the comparison: a value of 0.5 with the
    // switch already on counts as no change and returns FALSE, so nothing is announced.
    if ((Project_GetVideoBusSwitch(project, context) ? TRUE : FALSE) == on) return FALSE;
    if (FAILED(Project_SetVideoBusSwitch(project, context, on))) return FALSE;
    changed = TRUE;
  } else {
    changed = CAutomationInterface::StoreValue(type, index, source, value);
  }
  if (!changed) return FALSE;
  if (IsCurrentProject()) {
    // While playing or recording, only the mute trim reaches the control surfaces from here; the
    // other types are announced only when the transport is stopped.
    if (TransportClient_IsPlaying() || TransportClient_IsRecording()) {
      if (type == kParamMute && GetAutomationMode() == kAutomationOff) Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
      if (type == kParamMuteTrim) ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, StoppedCode(kParamMuteTrim), GetOwner());
    } else {
      if (type == kParamMute && GetAutomationMode() == kAutomationOff) Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
      if (const uint32_t code = StoppedCode(type)) ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, code, GetOwner());
      RefreshFlags_Or(REFRESH_WORD_UI, 0x1000000);
    }
    Project_SetChanged(project, 0x20000000);
  }
  // Set atomically and after the value is stored, also when the project is not the current one.
  if (QZAUTOMATIONPARAM* record = GetParamRecord(type, index)) InterlockedExchange(&record->changed, 1);
  return TRUE;
}

Envelope* CVideoBusAutomationInterface::GetOrCreateEnvelope(int32_t type, int32_t index) {
  if (Envelope* envelope = FindEnvelope(type, index)) return envelope;
  int32_t key = -1;
  // An existing envelope is returned in any mode, but a new one is created only in write mode.
  if (GetAutomationMode() != kAutomationWrite || FAILED(MapParamToEnvelopeKey(type, index, &key))) return nullptr;
  // Only S_OK counts as created, so another success code also gives null. The call hands back no
  // envelope, hence the second search below.
  if (EnvelopeList_CreateTyped(GetProject(), GetEnvelopeList(), QZTRACK_VIDEO, key, this) != S_OK) return nullptr;
  RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_COMMAND_STATE);
  return FindEnvelope(type, index);
}

QZAUTOMATIONPARAM* CVideoBusAutomationInterface::GetParamRecord(int32_t type, int32_t index) {
  return index == 0 && HasInstance(type) ? &records_[type] : nullptr;
}

// The channel handle the control surfaces know the video bus by; this layer
// reports the interface itself, as the control-surface manager offers no query.
void* CVideoBusAutomationInterface::GetOwner() { return this; }

// The fallback is looked up on each call, so an interface built without a project follows the
// current one; the result can be null.
QZPROJECT* CVideoBusAutomationInterface::GetProject() { return project_ ? project_ : App_CurrentProject; }

EnvelopeList* CVideoBusAutomationInterface::GetEnvelopeList() {
  QZPROJECT* project = GetProject();
  return project ? &project->envelopes : nullptr;
}

int32_t CVideoBusAutomationInterface::GetParamCount(int32_t type) { return HasInstance(type) ? 1 : 0; }

void CVideoBusAutomationInterface::BeginParamUndo(int32_t type, int32_t index) {
  const int32_t op = UndoOpOf(type);
  QZPROJECT* project = GetProject();
  if (!op || !project) return;
  // The undo step opens before the envelope is created, so that the creation falls inside it.
  UndoBegin(project, op, nullptr);
  if (const QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
      record && (record->state == kParamStateArmed || record->state == kParamStateWriting))
    GetOrCreateEnvelope(type, index);
  UndoMarkModified(project);
  UndoEnd(project, FALSE);
}

CVideoBusAutomationInterface* Project_GetVideoBusAutomation(const QZPROJECT* project) {
  return project ? project->videoBusAutomation : nullptr;
}

HRESULT Project_CreateVideoBusAutomation(QZPROJECT* project) {
  if (!project) return E_POINTER;
  if (project->videoBusAutomation) return S_FALSE;
  // Memory from this allocator needs the placement new below and, on release, an explicit
  // destructor call followed by App_FreeZeroed; a plain delete would not match it.
  void* block = App_AllocZeroed(sizeof(CVideoBusAutomationInterface));
  if (!block) return E_OUTOFMEMORY;
  auto* automation = new (block) CVideoBusAutomationInterface(project);
  project->videoBusAutomation = automation;
  const AppPrefs& prefs = g_appPrefs;
  project->videoBusRow.showAutomationControls = prefs.videoShowAutomationCtrls ? 1 : 0;
  automation->SetWriteMode(prefs.videoAutomationWriteMode, FALSE);
  automation->SetAdjustmentMode(prefs.videoAutomationAdjustment, FALSE);
  automation->SetAutomationState(prefs.videoAutomationState, FALSE);
  automation->ResetAllParams();
  Project_SetChanged(project, 0x20000000);
  return S_OK;
}

void Project_FreeVideoBusAutomation(QZPROJECT* project) {
  if (!project || !project->videoBusAutomation) return;
  CVideoBusAutomationInterface* automation = project->videoBusAutomation;
  // Cleared before the destructor runs, so Project_GetVideoBusAutomation gives null rather than a
  // half-destroyed object.
  project->videoBusAutomation = nullptr;
  automation->~CVideoBusAutomationInterface();
  App_FreeZeroed(automation);
}
