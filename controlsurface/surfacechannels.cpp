#include "controlsurface/surfacechannels.h"

#include "kernel/base/qzservice.h"

namespace {

// Without an installed list: the manager keeps none, nothing to rebuild.
struct NoChannelList final : IControlSurfaceChannelList {
  void Rebuild() override {}
};
QzService<IControlSurfaceChannelList, NoChannelList> g_list;

}  // namespace

IControlSurfaceChannelList* ControlSurface_InstallChannelList(IControlSurfaceChannelList* list) {
  return g_list.Install(list);
}

void ControlSurfaceManager_RebuildChannelList() { g_list->Rebuild(); }
