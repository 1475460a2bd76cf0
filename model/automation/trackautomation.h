// The automation interface of a track: volume, pan, surround pan, sends,
// trims, FX parameters, mute and composite level. Group calls act on every
// selected track at once.
#pragma once

#include "model/automation/automation.h"

struct QZTRACK;

class CTrackAutomationInterface : public CAutomationInterface {
 public:
  explicit CTrackAutomationInterface(QZTRACK* track);
  ~CTrackAutomationInterface() override;

  HRESULT SetWriteMode(int32_t mode, BOOL group) override;
  HRESULT SetAdjustmentMode(int32_t mode, BOOL group) override;
  HRESULT SetAutomationState(int32_t state, BOOL group) override;
  float GetValue(int32_t type, int32_t index) override;
  float GetAutomationValue(int32_t type, int32_t index) override;
  HRESULT SetValueAt(int32_t type, int32_t index, int32_t source, int64_t time, float value, BOOL group) override;
  BOOL StoreValue(int32_t type, int32_t index, int32_t source, float value) override;
  HRESULT Touch(int32_t type, int32_t index, int32_t source, BOOL on, BOOL group, int64_t time) override;
  int32_t GetUndoOp(int32_t type, int32_t index) override;
  void BeginGroupEdit() override;
  void EndGroupEdit(BOOL rollback) override;
  Envelope* GetOrCreateEnvelope(int32_t type, int32_t index) override;
  QZAUTOMATIONPARAM* GetParamRecord(int32_t type, int32_t index) override;
  void* GetOwner() override;
  BOOL GetKeyframeRow(int32_t type, int32_t index, int32_t* key) override;
  int32_t InsertKeyframe(int32_t key, int64_t time) override;
  int32_t GetKeyframeCount(int32_t key) override;
  int32_t GetKeyframeIndexAt(int32_t key, int64_t time) override;
  int64_t GetKeyframeTime(int32_t key, int32_t index) override;
  HRESULT DeleteKeyframe(int32_t key, int32_t index) override;
  HRESULT CopyKeyframe(int32_t key, int32_t index, int64_t time) override;
  QZPROJECT* GetProject() override;
  EnvelopeList* GetEnvelopeList() override;
  int32_t GetParamCount(int32_t type) override;
  void BeginParamUndo(int32_t type, int32_t index) override;

  // The send-pan tables of an audio track; a table that cannot be had stays missing.
  void AllocateSendTables();
  QZTRACK* Track() const { return track_; }

 private:
  bool IsAudio() const;
  // The tracks a group call acts on: the selected ones when grouped from a selected track.
  void Targets(BOOL group, CTrackAutomationInterface** out, int32_t* count, int32_t capacity);
  void Report(int32_t type, uint32_t code);

  QZTRACK* track_;
  QZAUTOMATIONPARAM single_[kParamLastType + 1];
  QZAUTOMATIONPARAM fxSendLevels_[32];
  QZAUTOMATIONPARAM* fxSendPans_ = nullptr;  // type 12, 32 records
  QZAUTOMATIONPARAM fxSendLevelTrims_[32];
  QZAUTOMATIONPARAM* fxSendPanTrims_ = nullptr;  // type 13
  QZAUTOMATIONPARAM busSendLevels_[26];
  QZAUTOMATIONPARAM* busSendPans_ = nullptr;  // type 16, 26 records
  QZAUTOMATIONPARAM busSendLevelTrims_[26];
  QZAUTOMATIONPARAM* busSendPanTrims_ = nullptr;  // type 17
  QZAUTOMATIONPARAM fxParams_[100];
  QZAUTOMATIONPARAM keyframed_[100];  // type 27
  QZAUTOMATIONPARAM motion_[3];       // type 30
};

// Creates the track's interface (E_UNEXPECTED without a track, E_OUTOFMEMORY).
HRESULT Track_CreateAutomationInterface(QZTRACK* track);
void Track_FreeAutomationInterface(QZTRACK* track);
