/*
 * Connects the model to the keyframe hosts of tracks and buses through two separately installed
 * services. The maker creates both kinds of host and also destroys and counts rows for bus hosts,
 * while the other service handles destruction and rows of existing track hosts. A track host
 * therefore needs both services over its life.
 */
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

// This slot is independent of g_maker below: installing or taking back one leaves the other as it
// was.
QzService<IModelKeyframeHost, QuietKeyframeHost> g_hosts;

// Without a maker nothing has a host.
struct QuietKeyframeHostMaker final : IModelKeyframeHostMaker {
  TrackKeyframeHost* CreateForTrack(QZTRACK*) override { return nullptr; }
  BusKeyframeHost* CreateForBus(MixerChannel*) override { return nullptr; }
  void DestroyBusHost(BusKeyframeHost*) override {}
  int BusRowCount(BusKeyframeHost*) override { return 0; }
};

QzService<IModelKeyframeHostMaker, QuietKeyframeHostMaker> g_maker;
}  // namespace

void ModelServices_SetKeyframeHostMaker(IModelKeyframeHostMaker* maker) { g_maker.Install(maker); }
IModelKeyframeHostMaker* ModelServices_GetKeyframeHostMaker() { return g_maker.Installed(); }
// Null can mean no track, no maker or a track without keyframe rows, so callers treat it as an
// ordinary result.
TrackKeyframeHost* KeyframeHost_CreateForTrack(QZTRACK* track) { return track ? g_maker->CreateForTrack(track) : nullptr; }
BusKeyframeHost* KeyframeHost_CreateForBus(MixerChannel* bus) { return bus ? g_maker->CreateForBus(bus) : nullptr; }
void KeyframeHost_DestroyBusHost(BusKeyframeHost* host) {
  if (host) g_maker->DestroyBusHost(host);
}
int KeyframeHost_BusRowCount(BusKeyframeHost* host) { return host ? g_maker->BusRowCount(host) : 0; }

void ModelServices_SetKeyframeHost(IModelKeyframeHost* service) { g_hosts.Install(service); }
IModelKeyframeHost* ModelServices_GetKeyframeHost() { return g_hosts.Installed(); }

// Unlike the bus functions above, the track host functions pass a null host on to the service.
void KeyframeHost_Destroy(TrackKeyframeHost* host) { g_hosts->Destroy(host); }

IKeyframeRowSet* KeyframeHost_GetRows(TrackKeyframeHost* host) { return g_hosts->GetRows(host); }

int KeyframeHost_GetRowCount(const TrackKeyframeHost* host) { return g_hosts->GetRowCount(host); }
