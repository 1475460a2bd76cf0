// The automation interface of a bus: volume, pan, surround pan, mute and the
// parameters of the bus's FX chain, with its envelopes in the bus row's list.
#pragma once

#include "model/automation/automation.h"
#include "model/mixer/busrowcontext.h"

class CBusAutomationInterface : public CAutomationInterface {
 public:
  CBusAutomationInterface(QZPROJECT* project, STrackViewBusContext* context) : project_(project), context_(context) {
    for (QZAUTOMATIONPARAM& record : records_) AutomationParam_Init(&record);
    for (QZAUTOMATIONPARAM& record : fxRecords_) AutomationParam_Init(&record);
    singleRecords_ = records_;
  }

  // Envelopes are created by the bus rows; this finds the parameter's envelope.
  Envelope* GetOrCreateEnvelope(int32_t type, int32_t index) override { return FindEnvelope(type, index); }
  void* GetOwner() override { return context_ ? static_cast<void*>(context_->channel) : nullptr; }
  QZPROJECT* GetProject() override { return project_; }
  EnvelopeList* GetEnvelopeList() override { return context_ ? &context_->envelopes : nullptr; }

  QZAUTOMATIONPARAM* GetParamRecord(int32_t type, int32_t index) override {
    if (index < 0 || index >= GetParamCount(type)) return nullptr;
    return type == kParamFxParameter ? &fxRecords_[index] : &records_[type];
  }

  int32_t GetParamCount(int32_t type) override {
    if ((type >= kParamVolume && type <= kParamSurroundSmoothness) || type == kParamMute || type == kParamMuteTrim)
      return 1;
    return type == kParamFxParameter ? 100 : 0;
  }

 private:
  QZPROJECT* project_;
  STrackViewBusContext* context_;
  QZAUTOMATIONPARAM records_[kParamLastType + 1];
  QZAUTOMATIONPARAM fxRecords_[100];
};
