// What the model and the timeline tell the media database: media that joined
// a project (a take placed on the timeline with media of its own). The media
// database component implements it; start-up installs it when the component
// is loaded.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZMEDIA;

struct IModelMediaDatabase {
  virtual void NotifyMediaAdded(QZPROJECT* project, QZMEDIA* media) = 0;

 protected:
  ~IModelMediaDatabase() = default;
};

// Installs the implementation (null takes it back).
void ModelServices_SetMediaDatabase(IModelMediaDatabase* service);
IModelMediaDatabase* ModelServices_GetMediaDatabase();

// Tells the media database that the media joined the project; nothing
// without the component.
void VaultryMgr_NotifyMediaAdded(QZPROJECT* project, QZMEDIA* media);
