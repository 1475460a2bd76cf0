#include "model/services/controlsurfacefeed.h"

#include <atomic>

#include "kernel/vocabulary/changecodes.h"
#include "kernel/base/qzservice.h"
#include "model/services/livemixchanges.h"

namespace {
constexpr uint32_t kPerChannelMark = 1;

// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietControlSurfaceFeed final : IModelControlSurfaceFeed {
  HRESULT NotifyChange(const ControlSurfaceChangeEvent&, void*) override { return S_FALSE; }
  int IsActive() override { return 0; }
  void RefreshChannelList() override {}
};

QzService<IModelControlSurfaceFeed, QuietControlSurfaceFeed> g_feed;
}  // namespace

void ModelServices_SetControlSurfaceFeed(IModelControlSurfaceFeed* service) { g_feed.Install(service); }
IModelControlSurfaceFeed* ModelServices_GetControlSurfaceFeed() { return g_feed.Installed(); }

HRESULT ControlSurface_NotifyChange(int type, uint32_t scope, uint32_t mask, void* object, uint32_t w1, uint32_t w2,
                                    uint32_t w3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7) {
  // A running play hears a changed fader, pan, mute, solo, send or routing at once.
  if (LiveMix_IsMixChange(type, mask)) LiveMix_NoteChange();
  IModelControlSurfaceFeed* feed = g_feed.Installed();  // builds the change only for a listener
  if (!feed) return S_FALSE;
  ControlSurfaceChangeEvent change{type, scope, mask, {0, w1, w2, w3, w4, w5, w6, w7}};
  change.words[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));  // low word; the pointer goes beside
  return feed->NotifyChange(change, object);
}

HRESULT ControlSurface_NotifyChannelChange(void* object, int32_t channel, uint32_t scope, uint32_t mask) {
  return ControlSurface_NotifyChange(kChangeKindObject, scope, mask, object, static_cast<uint32_t>(channel),
                                     kPerChannelMark);
}

int ControlSurface_IsActive() { return g_feed->IsActive(); }

void ControlSurface_RefreshChannelList() { g_feed->RefreshChannelList(); }

int ControlSurface_GetDeviceCount() { return g_feed->DeviceCount(); }

uint32_t ControlSurface_GetTrackChannelGroup(const void* track) { return track ? g_feed->TrackChannelGroup(track) : 0; }

void* ControlSurface_GetChannelListAnchor() { return g_feed->ChannelListAnchor(); }

void ControlSurface_RebuildInputChannels() { g_feed->RebuildInputChannels(); }

void ControlSurface_NotifyModalDialog(int open) { g_feed->ModalDialog(open ? 1 : 0); }
