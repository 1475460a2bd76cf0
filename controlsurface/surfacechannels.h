// The control-surface manager's channel list: rebuilt when the mixer's channels change.
#pragma once

#include <windows.h>

// The manager's rebuild of its channel list.
struct IControlSurfaceChannelList {
  virtual void Rebuild() = 0;

 protected:
  ~IControlSurfaceChannelList() = default;
};
// Installs the manager's channel list (null takes it back) and returns the one
// it replaces; without one the manager keeps no list.
IControlSurfaceChannelList* ControlSurface_InstallChannelList(IControlSurfaceChannelList* list);
// Rebuilds the manager's channel list when a manager with a list exists.
void ControlSurfaceManager_RebuildChannelList();
