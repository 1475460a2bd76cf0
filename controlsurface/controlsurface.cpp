/*
 * Passes calls from the rest of the program to whichever control-surface manager and modal
 * listener are installed at the time. The manager calls fetch the installed pointer afresh and do
 * nothing or answer with a neutral value when it is null, so callers work before installation and
 * after take-back. The modal side has a quiet default object instead and needs no such test.
 */
#include "controlsurface/controlsurface.h"

#include "kernel/base/qzservice.h"

namespace {
// No quiet manager: without one a change is not taken (S_FALSE) and the
// devices count as inactive.
QzService<IControlSurfaceManager> g_manager;

// Without an installed modal notice: nobody hears.
struct NoModalNotice final : IControlSurfaceModal {
  void ModalDialog(int, int) override {}
};
QzService<IControlSurfaceModal, NoModalNotice> g_modal;
}  // namespace

IControlSurfaceManager* ControlSurface_InstallManager(IControlSurfaceManager* manager) {
  return g_manager.Install(manager);
}

void ControlSurface_TakeBackManager(IControlSurfaceManager* manager) { g_manager.TakeBack(manager); }

HRESULT ControlSurfaceManager_QueueChange(const ControlSurfaceChangeEvent& change, void* object) {
  // Read once into a local, so the null test and the call use the same manager even if another is
  // installed in between.
  IControlSurfaceManager* manager = g_manager.Installed();
  if (!manager) return S_FALSE;
  manager->QueueChange(change, object);
  // S_OK says only that a manager was there to take the change, since its QueueChange returns
  // nothing.
  return S_OK;
}

int ControlSurfaceManager_IsActive() {
  IControlSurfaceManager* manager = g_manager.Installed();
  return manager ? manager->IsActive() : 0;
}

int ControlSurfaceManager_DeviceCount() {
  IControlSurfaceManager* manager = g_manager.Installed();
  return manager ? manager->DeviceCount() : 0;
}

uint32_t ControlSurfaceManager_TrackChannelGroup(const void* track) {
  IControlSurfaceManager* manager = g_manager.Installed();
  return manager ? manager->TrackChannelGroup(track) : 0;
}

void* ControlSurfaceManager_ChannelListAnchor() {
  IControlSurfaceManager* manager = g_manager.Installed();
  return manager ? manager->ChannelListAnchor() : nullptr;
}

void ControlSurfaceManager_RebuildInputChannels() {
  if (IControlSurfaceManager* manager = g_manager.Installed()) manager->RebuildInputChannels();
}

IControlSurfaceModal* ControlSurface_InstallModal(IControlSurfaceModal* modal) { return g_modal.Install(modal); }

void ControlSurface_SetModalDialog(int open, int second) { g_modal->ModalDialog(open, second); }
