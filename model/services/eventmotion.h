// What the model asks of the pan/crop and video motion windows: letting go of
// an event whose motion data changed. The motion subsystem implements it;
// start-up installs it.
#pragma once

#include <windows.h>

struct QZEVENT;

struct IModelEventMotion {
  virtual void ReleasePanCropTarget(void* event) = 0;
  virtual void ReleaseVideoMotionTarget(void* event) = 0;
  // Opens the Event Pan/Crop window on a video event (animated from `from`,
  // screen pixels, when given).
  virtual HRESULT ShowPanCrop(QZEVENT* /*event*/, const RECT* /*from*/) { return E_NOTIMPL; }

 protected:
  ~IModelEventMotion() = default;
};

// Installs the implementation (null takes it back). Without one, the model's
// calls below do nothing (no window is open).
void ModelServices_SetEventMotion(IModelEventMotion* service);
IModelEventMotion* ModelServices_GetEventMotion();

// Makes an open pan/crop window let go of its event.
void EventPanCrop_ReleaseTarget(void* event);
// Makes an open video motion window let go of its event.
void VideoMotion_ReleaseTarget(void* event);
// Opens the Event Pan/Crop window on the event; E_POINTER without an event,
// E_NOTIMPL without a window to open.
HRESULT EventPanCrop_ShowForEvent(QZEVENT* event, const RECT* from);
