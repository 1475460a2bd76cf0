#include "model/services/markerstreams.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietMarkerStreams final : IModelMarkerStreams {
  HRESULT Persist(const _qzmarker*, IStream*) override { return E_NOTIMPL; }
  HRESULT Load(IStream*, tQZLIST*, int) override { return E_NOTIMPL; }
};

QzService<IModelMarkerStreams, QuietMarkerStreams> g_markerStreams;
}  // namespace

void ModelServices_SetMarkerStreams(IModelMarkerStreams* service) { g_markerStreams.Install(service); }
IModelMarkerStreams* ModelServices_GetMarkerStreams() { return g_markerStreams.Installed(); }

HRESULT MarkerStreams_Persist(const _qzmarker* marker, IStream* stream) {
  return g_markerStreams->Persist(marker, stream);
}

HRESULT MarkerStreams_Load(IStream* stream, tQZLIST* list, int index) {
  return g_markerStreams->Load(stream, list, index);
}
