// What the model asks of the audio event FX: copying an event's FX graph to
// another event (an event split in two). The effects user interface implements
// it; start-up installs it.
#pragma once

#include <windows.h>

struct QZEVENT;

struct IModelAudioEventFx {
  virtual HRESULT Copy(QZEVENT* destination, const QZEVENT* source) = 0;

 protected:
  ~IModelAudioEventFx() = default;
};

// Installs the implementation (null takes it back). Without one, the model's
// call below copies nothing and succeeds (no event carries an FX graph then).
void ModelServices_SetAudioEventFx(IModelAudioEventFx* service);
IModelAudioEventFx* ModelServices_GetAudioEventFx();

// Copies the audio FX of one event to another.
HRESULT AudioEventFx_Copy(QZEVENT* destination, const QZEVENT* source);
