// What the model asks of the track headers' record arming: arming a track and
// re-applying the inputs of the armed tracks. The timeline implements it;
// start-up installs it.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZTRACK;

struct IModelRecordArm {
  virtual HRESULT SetRecordArm(QZPROJECT* project, QZTRACK* track, BOOL arm) = 0;
  virtual HRESULT RefreshArmedInputs(QZPROJECT* project, void* view) = 0;

 protected:
  ~IModelRecordArm() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below are S_FALSE and change nothing.
void ModelServices_SetRecordArm(IModelRecordArm* service);
IModelRecordArm* ModelServices_GetRecordArm();

// Arms or disarms an audio track for recording.
HRESULT Track_SetRecordArm(QZPROJECT* project, QZTRACK* track, BOOL arm);
// Re-applies the inputs of the armed tracks. The view may be null.
HRESULT Project_RefreshArmedInputs(QZPROJECT* project, void* view);
