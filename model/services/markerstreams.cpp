#include "model/services/markerstreams.h"

#include <atomic>

namespace {
std::atomic<IModelMarkerStreams*> g_markerStreams{nullptr};
}  // namespace

void ModelServices_SetMarkerStreams(IModelMarkerStreams* service) { g_markerStreams.store(service); }
IModelMarkerStreams* ModelServices_GetMarkerStreams() { return g_markerStreams.load(); }

HRESULT MarkerStreams_Persist(const _qzmarker* marker, IStream* stream) {
  IModelMarkerStreams* service = g_markerStreams.load();
  return service ? service->Persist(marker, stream) : E_NOTIMPL;
}

HRESULT MarkerStreams_Load(IStream* stream, tQZLIST* list, int index) {
  IModelMarkerStreams* service = g_markerStreams.load();
  return service ? service->Load(stream, list, index) : E_NOTIMPL;
}
