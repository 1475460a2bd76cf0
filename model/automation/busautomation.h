// The automation interface of a bus: volume, pan, surround pan, the levels
// and pans of its sends to FX sends and buses, mute and the parameters of the
// bus's FX chain. Each control has an automation value (kept in the records
// here, driven by the envelope in the bus row's list) and, but for the FX
// parameters, a static partner: the bus channel's own state, read from and
// written to the kernel mixer channel. GUI thread.
#pragma once

#include "model/automation/automation.h"
#include "model/mixer/busrowcontext.h"

class CBusAutomationInterface : public CAutomationInterface {
 public:
  // The interface works on the bus row's project, else on `project`, else on the current one.
  CBusAutomationInterface(QZPROJECT* project, STrackViewBusContext* context);

  HRESULT SetAutomationState(int32_t state, BOOL group) override;
  float GetValue(int32_t type, int32_t index) override;
  float GetAutomationValue(int32_t type, int32_t index) override;
  // True when an automation value changed or a send level was set.
  BOOL StoreValue(int32_t type, int32_t index, int32_t source, float value) override;
  HRESULT Touch(int32_t type, int32_t index, int32_t source, BOOL on, BOOL group, int64_t time) override;
  // Only buses and soft synths enumerate the send parameters.
  BOOL NextParam(int32_t* type, int32_t* index) override;
  int32_t GetUndoOp(int32_t type, int32_t index) override;
  void BeginGroupEdit() override;
  void EndGroupEdit(BOOL rollback) override;
  // The parameter's envelope; created (once) only in write mode.
  Envelope* GetOrCreateEnvelope(int32_t type, int32_t index) override;
  QZAUTOMATIONPARAM* GetParamRecord(int32_t type, int32_t index) override;
  void* GetOwner() override;
  QZPROJECT* GetProject() override;
  EnvelopeList* GetEnvelopeList() override;
  int32_t GetParamCount(int32_t type) override;
  // Opens (or joins) the undo step of a user edit and records the bus's prior state.
  void BeginParamUndo(int32_t type, int32_t index) override;

  // Every automation value to its default; the bus channel is left as it is.
  void ResetAutomationValues();

 private:
  MixerChannel* Bus() const;
  bool SendsEnumerated() const;
  bool IsSurroundMaster();
  // The kernel send of a send parameter: its target kind and index; false without one.
  bool SendTarget(int32_t type, int32_t index, int32_t* kind, int32_t* target);
  // The control-surface and other-component reports of a changed value.
  void NotifyChange(int32_t type, int32_t originKind);

  QZPROJECT* project_;
  STrackViewBusContext* context_;
  QZAUTOMATIONPARAM records_[kParamLastType + 1];
  QZAUTOMATIONPARAM channelGains_[6];
  QZAUTOMATIONPARAM fxSendLevels_[32];
  QZAUTOMATIONPARAM fxSendLevelTrims_[32];
  QZAUTOMATIONPARAM fxSendPans_[32];
  QZAUTOMATIONPARAM fxSendPanTrims_[32];
  QZAUTOMATIONPARAM busSendLevels_[26];
  QZAUTOMATIONPARAM busSendLevelTrims_[26];
  QZAUTOMATIONPARAM busSendPans_[26];
  QZAUTOMATIONPARAM busSendPanTrims_[26];
  QZAUTOMATIONPARAM fxRecords_[100];
};

// Installs the maker of bus contexts' automation interfaces
// (model/mixer/busrowcontext.h) when none is installed.
void BusAutomation_InstallMaker();
