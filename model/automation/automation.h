// Automation of mixer channels: every track, bus and the video bus exposes its
// automatable controls through one CAutomationInterface. A control is a
// parameter type and an index; each has a record with its live value, state,
// touch holder and write times. The interface as a whole has an automation
// state (off, read, write), a write mode (touch, latch) and an adjustment mode
// (level, trim).
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/envelope.h"
#include "model/core/automationmodes.h"
#include "model/core/ganggeneration.h"

struct QZPROJECT;

// Parameter types; in each pair the second is the trim of the first.
enum AutomationParamType : int32_t {
  kParamVolume = 1,
  kParamVolumeTrim = 2,
  kParamPan = 3,
  kParamPanTrim = 4,
  kParamSurroundFrontBack = 5,
  kParamSurroundFrontBackTrim = 6,
  kParamSurroundCenter = 7,
  kParamSurroundCenterTrim = 8,
  kParamSurroundSmoothness = 9,
  kParamFxSendLevel = 10,
  kParamFxSendLevelTrim = 11,
  kParamFxSendPan = 12,
  kParamFxSendPanTrim = 13,
  kParamBusSendLevel = 14,
  kParamBusSendLevelTrim = 15,
  kParamBusSendPan = 16,
  kParamBusSendPanTrim = 17,
  kParamFxParameter = 18,
  kParamMute = 19,
  kParamMuteTrim = 20,
  kParamCompositeLevel = 21,
  kParamCompositeLevelTrim = 22,
  kParamFadeToColor = 23,
  kParamTransitionProgress = 24,
  kParamMotionBlur = 25,
  kParamSupersampling = 26,
  kParamLastType = 50,
};


// Touch holders: 0 none, 1 an implicit touch (a value was set), 2 and up the
// id of a source that holds an explicit touch.
enum : int32_t {
  kTouchNone = 0,
  kTouchImplicit = 1,
  kTouchSurroundPanner = 6,
};

// One parameter's record.
struct QZAUTOMATIONPARAM {
  int32_t state;
  int32_t touchHolder;
  float value;
  float gangReference;        // value at the start of the current gang generation
  int32_t gangGeneration;
  uint32_t lastImplicitChange;  // tick count of the last value set under an implicit touch
  int64_t writeStart;         // -1 when no write runs
  int64_t writeEnd;           // latest time written (0 when none)
  int64_t lastWritten;        // time up to which the envelope is written
  int64_t lastValueTime;      // time of the last written value
  volatile LONG changed;      // set by StoreValue, cleared by ReleaseTouch
};


// The automation type when the automation controls are shown, else its trim.
int32_t EnvelopeType_SelectVariant(BOOL automationControls, int32_t type);
// Envelope key to (type, index); E_INVALIDARG with type 0 for a key without a parameter.
HRESULT Automation_MapParamToEnvelopeType(int32_t key, int32_t* type, int32_t* index);

class CAutomationInterface {
 public:
  CAutomationInterface() = default;
  virtual ~CAutomationInterface() = default;
  CAutomationInterface(const CAutomationInterface&) = delete;
  CAutomationInterface& operator=(const CAutomationInterface&) = delete;

  // Virtual operations, in slot order.
  virtual HRESULT SetWriteMode(int32_t mode, BOOL group);
  virtual HRESULT SetAdjustmentMode(int32_t mode, BOOL group);
  virtual HRESULT SetAutomationState(int32_t state, BOOL group);
  virtual float GetValue(int32_t type, int32_t index);
  virtual float GetAutomationValue(int32_t type, int32_t index);
  virtual HRESULT SetValueAt(int32_t type, int32_t index, int32_t source, int64_t time, float value, BOOL group);
  virtual BOOL StoreValue(int32_t type, int32_t index, int32_t source, float value);
  virtual HRESULT TouchAtCursor(int32_t type, int32_t index, int32_t source, BOOL on, BOOL group);
  virtual HRESULT Touch(int32_t type, int32_t index, int32_t source, BOOL on, BOOL group, int64_t time);
  virtual BOOL NextParam(int32_t* type, int32_t* index);
  virtual int32_t GetUndoOp(int32_t type, int32_t index);
  virtual void BeginGroupEdit();
  virtual void EndGroupEdit(BOOL rollback);
  virtual Envelope* GetOrCreateEnvelope(int32_t type, int32_t index) = 0;
  virtual BOOL GetKeyframeRow(int32_t type, int32_t index, int32_t* key);
  virtual QZAUTOMATIONPARAM* GetParamRecord(int32_t type, int32_t index);
  virtual void* GetOwner() = 0;
  virtual int32_t InsertKeyframe(int32_t key, int64_t time);
  virtual int32_t GetKeyframeCount(int32_t key);
  virtual int32_t GetKeyframeIndexAt(int32_t key, int64_t time);
  virtual int64_t GetKeyframeTime(int32_t key, int32_t index);
  virtual HRESULT DeleteKeyframe(int32_t key, int32_t index);
  virtual HRESULT CopyKeyframe(int32_t key, int32_t index, int64_t time);
  virtual QZPROJECT* GetProject() = 0;
  virtual BOOL IsCurrentProject();
  virtual EnvelopeList* GetEnvelopeList() = 0;
  virtual int32_t GetParamCount(int32_t type);
  virtual void AdjustTime(int64_t* time);
  virtual void BeginParamUndo(int32_t type, int32_t index);

  // Modes.
  int32_t GetAutomationMode() const { return automationState_; }
  int32_t GetWriteMode() const { return writeMode_; }
  int32_t GetAdjustmentMode() const { return adjustmentMode_; }
  BOOL IsWritingActive() const { return writingActive_ != 0; }

  // The envelope key of a parameter; E_INVALIDARG when the index is not below
  // the count or the type has no key.
  HRESULT MapParamToEnvelopeKey(int32_t type, int32_t index, int32_t* key);
  // The record's state, 0 without a record.
  int32_t GetParamType(int32_t type, int32_t index);
  // The envelope value in read and armed states, else the stored value.
  float GetValueAt(int32_t type, int32_t index, int64_t time);
  float GetEnvelopeValueAt(int32_t type, int32_t index, int64_t time);
  float GetValueAtCursor(int32_t type, int32_t index);
  HRESULT SetValueAtCursor(int32_t type, int32_t index, int32_t source, float value, BOOL group);
  Envelope* FindEnvelope(int32_t type, int32_t index);
  BOOL IsAutomated(int32_t type, int32_t index);
  BOOL IsStepped(int32_t type, int32_t index);
  BOOL PanPairTouched(int32_t type);

  int64_t GetLastValueTime(int32_t type, int32_t index);
  void SetLastValueTime(int32_t type, int32_t index, int64_t time);
  int64_t GetLastWritten(int32_t type, int32_t index);
  void SetLastWritten(int32_t type, int32_t index, int64_t time);

  HRESULT SetParamState(int32_t type, int32_t index, int32_t state, int64_t time);
  // Returns the holder now in force, 0 without a record.
  int32_t SetParamTouch(int32_t type, int32_t index, int32_t holder, int64_t time);
  BOOL ReleaseTouch(int32_t type, int32_t index, int64_t time);
  BOOL ReleaseIdleTouches(int64_t time);
  void ResetParam(int32_t type, int32_t index);
  void ResetAllParams();

 protected:
  // Marks the writing-active flag (the writers of envelope points set it too).
  void SetWritingActive() { writingActive_ = 1; }
  // The subclass's single records, the record of type t at position t (51 of them).
  QZAUTOMATIONPARAM* singleRecords_ = nullptr;

 private:
  void ChangeWord(uint32_t bits);
  void UpdateEnvelopeInactive(int32_t type, int32_t index, const QZAUTOMATIONPARAM* record);

  int32_t unusedWord_ = 0;
  int32_t writeMode_ = kWriteModeTouch;
  int32_t adjustmentMode_ = kAdjustLevel;
  int32_t automationState_ = kAutomationOff;
  int32_t writingActive_ = 0;
};

// Initialises a record: no write, no touch, state off.
void AutomationParam_Init(QZAUTOMATIONPARAM* record);
// The value a parameter of the type is reset to.
float AutomationParam_DefaultValue(int32_t type);

// The one edit group of the track and bus interfaces, program-wide (GUI
// thread): the undo step the group's first edit opens stays open until the
// group ends, whatever kind of object each edit touches.
BOOL AutomationEditGroup_IsActive();
void AutomationEditGroup_Begin();
// The project whose undo step the group holds open, or null.
QZPROJECT* AutomationEditGroup_HeldStep();
void AutomationEditGroup_HoldStep(QZPROJECT* project);
// Closes the held step (marked modified, ended with `rollback`) and the group.
void AutomationEditGroup_End(BOOL rollback);

// Re-applies every track's and bus row's automation state (playback start and stop).
HRESULT Project_ReapplyAutomationStates(QZPROJECT* project);
// The same for the transport, which calls it at each start, stop, record and
// punch so that touch and latch writing start afresh with it.
inline HRESULT Project_ReapplyAutomationWriteModes(QZPROJECT* project) {
  return Project_ReapplyAutomationStates(project);
}
