#include "model/services/keyframehost.h"

#include <atomic>

namespace {
std::atomic<IModelKeyframeHost*> g_hosts{nullptr};
}  // namespace

void ModelServices_SetKeyframeHost(IModelKeyframeHost* service) { g_hosts.store(service); }
IModelKeyframeHost* ModelServices_GetKeyframeHost() { return g_hosts.load(); }

void KeyframeHost_Destroy(TrackKeyframeHost* host) {
  IModelKeyframeHost* hosts = g_hosts.load();
  if (hosts) hosts->Destroy(host);
}

IKeyframeRowSet* KeyframeHost_GetRows(TrackKeyframeHost* host) {
  IModelKeyframeHost* hosts = g_hosts.load();
  return hosts ? hosts->GetRows(host) : nullptr;
}

int KeyframeHost_GetRowCount(const TrackKeyframeHost* host) {
  IModelKeyframeHost* hosts = g_hosts.load();
  return hosts ? hosts->GetRowCount(host) : 0;
}
