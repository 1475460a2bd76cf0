// The automation interface of a project's video bus: mute, the bus switch
// (mute trim), fade to colour, motion blur and supersampling, with their
// envelopes in the project's own envelope list.
#pragma once

#include "model/automation/automation.h"

struct QZPROJECT;

class CVideoBusAutomationInterface : public CAutomationInterface {
 public:
  // A null project makes the interface work on the current project.
  explicit CVideoBusAutomationInterface(QZPROJECT* project);

  float GetValue(int32_t type, int32_t index) override;
  BOOL StoreValue(int32_t type, int32_t index, int32_t source, float value) override;
  Envelope* GetOrCreateEnvelope(int32_t type, int32_t index) override;
  QZAUTOMATIONPARAM* GetParamRecord(int32_t type, int32_t index) override;
  void* GetOwner() override;
  QZPROJECT* GetProject() override;
  EnvelopeList* GetEnvelopeList() override;
  int32_t GetParamCount(int32_t type) override;
  void BeginParamUndo(int32_t type, int32_t index) override;

 private:
  QZPROJECT* project_;
  QZAUTOMATIONPARAM records_[kParamLastType + 1];
};

// The project's video bus interface, or null.
CVideoBusAutomationInterface* Project_GetVideoBusAutomation(const QZPROJECT* project);
// Builds the project's interface with the video automation preferences and
// every parameter at its default; E_OUTOFMEMORY leaves the project without one.
HRESULT Project_CreateVideoBusAutomation(QZPROJECT* project);
void Project_FreeVideoBusAutomation(QZPROJECT* project);
