// What the model asks of the preview's video cache: a counted pause of its
// worker around edits of the events it reads. The preview implements it;
// start-up installs it.
#pragma once

struct IModelVideoCache {
  virtual void Pause() = 0;
  virtual void Resume() = 0;

 protected:
  ~IModelVideoCache() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below do nothing (there is no worker to pause).
void ModelServices_SetVideoCache(IModelVideoCache* service);
IModelVideoCache* ModelServices_GetVideoCache();

// Counted pause of the video cache worker.
void VideoCache_Pause();
// At pause count 0 the worker goes on.
void VideoCache_Resume();
