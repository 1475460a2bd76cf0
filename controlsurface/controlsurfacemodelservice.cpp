/*
 * Adapts the model's change-feed interface to the control-surface functions, with one object
 * standing for all of them. It keeps no state of its own: the methods forward straight to free
 * functions, so the device count, activity and track answers follow whichever manager is installed
 * at that moment.
 */
#include "controlsurface/controlsurfacemodelservice.h"

#include "controlsurface/surfacechannels.h"
#include "controlsurface/controlsurface.h"

namespace {

class ControlSurfaceFeed final : public IModelControlSurfaceFeed {
 public:
  HRESULT NotifyChange(const ControlSurfaceChangeEvent& change, void* object) override {
    return ControlSurfaceManager_QueueChange(change, object);
  }
  int IsActive() override { return ControlSurfaceManager_IsActive(); }
  void RefreshChannelList() override { ControlSurfaceManager_RebuildChannelList(); }
  int DeviceCount() override { return ControlSurfaceManager_DeviceCount(); }
  uint32_t TrackChannelGroup(const void* track) override { return ControlSurfaceManager_TrackChannelGroup(track); }
  void* ChannelListAnchor() override { return ControlSurfaceManager_ChannelListAnchor(); }
  void RebuildInputChannels() override { ControlSurfaceManager_RebuildInputChannels(); }
  // The model's interface has no second word, so 0 fills it.
  void ModalDialog(int open) override { ControlSurface_SetModalDialog(open, 0); }
};

ControlSurfaceFeed g_feed;

}  // namespace

// The feed has static storage, so the pointer is not the caller's to delete.
IModelControlSurfaceFeed* ControlSurface_ModelService() { return &g_feed; }
