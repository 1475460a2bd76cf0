// What the model asks of the pan/crop and video motion windows: letting go of
// an event whose motion data changed. The motion subsystem implements it;
// start-up installs it.
#pragma once


struct IModelEventMotion {
  virtual void ReleasePanCropTarget(void* event) = 0;
  virtual void ReleaseVideoMotionTarget(void* event) = 0;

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
