// What the model asks of the control surfaces: to hear of every change an
// edit makes, and to rebuild their channel list when the mixer's channels
// change. The control-surface manager implements it; start-up installs it.
#pragma once

#include <windows.h>

#include <cstdint>

// One queued change (44 bytes).
struct ControlSurfaceChangeEvent {
  int32_t type;
  uint32_t scope;
  uint32_t mask;
  uint32_t words[8];  // the object word, then up to seven more
};
static_assert(sizeof(ControlSurfaceChangeEvent) == 44, "change event is 44 bytes");

struct IModelControlSurfaceFeed {
  // Queues the change; `object` is the changed object (its low word is words[0]).
  virtual HRESULT NotifyChange(const ControlSurfaceChangeEvent& change, void* object) = 0;
  // -1 when a manager exists and its devices are active, else 0.
  virtual int IsActive() = 0;
  // Rebuilds the manager's channel list when it keeps one.
  virtual void RefreshChannelList() = 0;
  // The number of devices of the manager's device host; 0 without a manager.
  virtual int DeviceCount() { return 0; }
  // The devices that show the track, one bit per device index; 0 when none does.
  virtual uint32_t TrackChannelGroup(const void* /*track*/) { return 0; }
  // The channel list's stand-in for the project's video output in change reports; null without one.
  virtual void* ChannelListAnchor() { return nullptr; }
  // Makes the channel list's audio-input channels again; nothing without a manager.
  virtual void RebuildInputChannels() {}
  // Tells the devices that a modal dialog of the program opens (1) or closed (0).
  virtual void ModalDialog(int /*open*/) {}

 protected:
  ~IModelControlSurfaceFeed() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each.
void ModelServices_SetControlSurfaceFeed(IModelControlSurfaceFeed* service);
IModelControlSurfaceFeed* ModelServices_GetControlSurfaceFeed();

// Reports a change to the control surfaces; S_FALSE without a feed.
HRESULT ControlSurface_NotifyChange(int type, uint32_t scope, uint32_t mask, void* object, uint32_t w1 = 0,
                                    uint32_t w2 = 0, uint32_t w3 = 0, uint32_t w4 = 0, uint32_t w5 = 0,
                                    uint32_t w6 = 0, uint32_t w7 = 0);
// A type-4 change of one channel of a channel strip (the surround master's
// channels): the object, the channel (a channel mask, or -1 for all) and the
// per-channel mark (1). S_FALSE without a feed.
HRESULT ControlSurface_NotifyChannelChange(void* object, int32_t channel, uint32_t scope, uint32_t mask);
// A modal dialog of the program opens (1) or closed (0); nothing without a feed.
void ControlSurface_NotifyModalDialog(int open);
// 0 without a feed.
int ControlSurface_IsActive();
// Nothing without a feed.
void ControlSurface_RefreshChannelList();
// 0 without a feed.
int ControlSurface_GetDeviceCount();
// The devices that show the track, one bit per device index (the track
// headers' surface strip); 0 without a feed or when no device shows it.
uint32_t ControlSurface_GetTrackChannelGroup(const void* track);
// The owner of the project-level changes (the video output's FX chain); null without a feed.
void* ControlSurface_GetChannelListAnchor();
// The control surfaces' audio-input channels follow the project's input
// ports (after a master bus mode or audio device change); nothing without a feed.
void ControlSurface_RebuildInputChannels();
