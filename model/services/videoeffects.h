// What the model asks of the video effects host: the installed video plug-ins
// by id. The video effects host implements it; start-up installs it.
#pragma once

#include <windows.h>

struct IModelVideoEffects {
  // The plug-in of the kind (2: video effects) with the id; null when absent.
  virtual void* FindPluginById(const wchar_t* id, int kind) = 0;

 protected:
  ~IModelVideoEffects() = default;
};

// Installs the implementation (null takes it back). Without one, the model's
// calls below give the quiet answer stated beside each.
void ModelServices_SetVideoEffects(IModelVideoEffects* service);
IModelVideoEffects* ModelServices_GetVideoEffects();

// The video plug-in list's find by id; null without a host.
void* VideoPluginList_FindById(const wchar_t* id, int kind);
