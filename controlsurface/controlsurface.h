// The control-surface manager's hold on the change feed: the manager installs
// itself and every reported change is handed to it.
#pragma once

#include <windows.h>
#include <cstdint>

#include "model/services/controlsurfacefeed.h"

// The object the control-surface manager hands each change to.
struct IControlSurfaceManager {
  virtual void QueueChange(const ControlSurfaceChangeEvent& change, void* object) = 0;
  // -1 when the devices are active and this instance owns them, else 0.
  virtual int IsActive() { return -1; }
  // The device host's devices, the devices that show a track (a bit per
  // device) and the channel list's video output anchor.
  virtual int DeviceCount() { return 0; }
  virtual uint32_t TrackChannelGroup(const void*) { return 0; }
  virtual void* ChannelListAnchor() { return nullptr; }
  virtual void RebuildInputChannels() {}

 protected:
  ~IControlSurfaceManager() = default;
};
// Installs the manager (null takes it back) and returns the one it replaces.
IControlSurfaceManager* ControlSurface_InstallManager(IControlSurfaceManager* manager);
// Takes the manager back if it is still the installed one.
void ControlSurface_TakeBackManager(IControlSurfaceManager* manager);
// Hands a change to the manager; S_FALSE without one.
HRESULT ControlSurfaceManager_QueueChange(const ControlSurfaceChangeEvent& change, void* object);
// -1 when a manager exists, its devices are active and this instance owns them, else 0.
int ControlSurfaceManager_IsActive();
// The same three questions of the installed manager; 0 or null without one.
int ControlSurfaceManager_DeviceCount();
uint32_t ControlSurfaceManager_TrackChannelGroup(const void* track);
void* ControlSurfaceManager_ChannelListAnchor();
void ControlSurfaceManager_RebuildInputChannels();

// What the manager hears of the program's modal dialogs: 1 when one opens, 0
// when it closed, with a second word (0 from the program's own dialogs).
struct IControlSurfaceModal {
  virtual void ModalDialog(int open, int second) = 0;

 protected:
  ~IControlSurfaceModal() = default;
};
// Installs the manager's modal notice (null takes it back) and returns the one
// it replaces; without one nobody hears.
IControlSurfaceModal* ControlSurface_InstallModal(IControlSurfaceModal* modal);
// Tells the manager that a modal dialog opens or closed; nothing without one.
void ControlSurface_SetModalDialog(int open, int second);
