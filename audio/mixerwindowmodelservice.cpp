/*
 * Adapts the model's mixer window interface to the audio layer's free functions: each override
 * forwards its arguments unchanged, and the accessor hands out one static object without data of
 * its own, which callers share and must not delete.
 */
#include "audio/mixerwindowmodelservice.h"

#include "audio/buscontext.h"
#include "audio/mixerwindownotify.h"
#include "audio/surroundpanner.h"

namespace {

class MixerWindowService final : public IModelMixerWindow {
 public:
  SProjBusContext* CreateStripContext(QZPROJECT* project, IStream* stream, MixerChannel* channel,
                                      int32_t flag) override {
    return MixerWindow_CreateStripContext(project, stream, channel, flag);
  }
  HRESULT NotifyChannelsChanged(int32_t changeCode) override { return MixerWindow_SignalChannelsChanged(changeCode); }
  void ReleaseSurroundPannerTrack(QZTRACK* track) override { SurroundPannerWindow_ReleaseTrack(track); }
};

MixerWindowService g_mixerWindowModelServiceService;

}  // namespace

IModelMixerWindow* MixerWindow_ModelService() { return &g_mixerWindowModelServiceService; }
