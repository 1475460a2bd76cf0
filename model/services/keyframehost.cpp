#include "model/services/keyframehost.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietKeyframeHost final : IModelKeyframeHost {
  void Destroy(TrackKeyframeHost*) override {}
  IKeyframeRowSet* GetRows(TrackKeyframeHost*) override { return nullptr; }
  int GetRowCount(const TrackKeyframeHost*) override { return 0; }
};

QzService<IModelKeyframeHost, QuietKeyframeHost> g_hosts;
}  // namespace

void ModelServices_SetKeyframeHost(IModelKeyframeHost* service) { g_hosts.Install(service); }
IModelKeyframeHost* ModelServices_GetKeyframeHost() { return g_hosts.Installed(); }

void KeyframeHost_Destroy(TrackKeyframeHost* host) { g_hosts->Destroy(host); }

IKeyframeRowSet* KeyframeHost_GetRows(TrackKeyframeHost* host) { return g_hosts->GetRows(host); }

int KeyframeHost_GetRowCount(const TrackKeyframeHost* host) { return g_hosts->GetRowCount(host); }
