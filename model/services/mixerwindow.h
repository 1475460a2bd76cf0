// What the model asks of the mixer windows: a strip context for a channel
// while the mixer window exists, word that the channel list changed, and the
// surround panner letting go of a track. The audio engine's mixer windows
// implement it; start-up installs it.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

class MixerChannel;
class SProjBusContext;
struct QZPROJECT;
struct QZTRACK;

struct IModelMixerWindow {
  // A mixer-strip context for the channel (built from the stream when given);
  // null when the mixer window does not exist or memory runs out.
  virtual SProjBusContext* CreateStripContext(QZPROJECT* project, IStream* stream, MixerChannel* channel,
                                              int32_t flag) = 0;
  // The channel list changed, with the rebuild's change code.
  virtual HRESULT NotifyChannelsChanged(int32_t changeCode) = 0;
  // The surround panner window lets go of the track when it shows it.
  virtual void ReleaseSurroundPannerTrack(QZTRACK* track) = 0;

 protected:
  ~IModelMixerWindow() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each.
void ModelServices_SetMixerWindow(IModelMixerWindow* service);
IModelMixerWindow* ModelServices_GetMixerWindow();

SProjBusContext* MixerStripContext_Create(QZPROJECT* project, IStream* stream, MixerChannel* channel,
                                          int32_t flag);  // null, no window
HRESULT MixerWindow_NotifyChannelsChanged(int32_t changeCode);  // S_FALSE
void SurroundPanner_ReleaseTrack(QZTRACK* track);              // nothing
