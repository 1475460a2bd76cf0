#include "model/services/mediabins.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietMediaBins final : IModelMediaBins {
  HRESULT CreateBin(QZPROJECT*, MediaBinEntry*, const wchar_t*, MediaBinEntry** bin) override {
    if (bin) *bin = nullptr;
    return S_FALSE;
  }
  HRESULT DeleteBin(QZPROJECT*, MediaBinEntry*) override { return S_FALSE; }
  HRESULT RemoveMedia(QZPROJECT*, int32_t) override { return S_FALSE; }
  HRESULT ReplaceMedia(QZMEDIA*, QZMEDIA*, QZPROJECT*) override { return S_FALSE; }
  HRESULT AddMediaToCurrentBin(QZPROJECT*, QZMEDIA*) override { return S_FALSE; }
};

QzService<IModelMediaBins, QuietMediaBins> g_bins;
}  // namespace

void ModelServices_SetMediaBins(IModelMediaBins* service) { g_bins.Install(service); }
IModelMediaBins* ModelServices_GetMediaBins() { return g_bins.Installed(); }

HRESULT MediaBins_CreateBin(QZPROJECT* project, MediaBinEntry* parent, const wchar_t* name, MediaBinEntry** bin) {
  return g_bins->CreateBin(project, parent, name, bin);
}

HRESULT MediaBins_DeleteBin(QZPROJECT* project, MediaBinEntry* bin) { return g_bins->DeleteBin(project, bin); }

HRESULT MediaBins_RemoveMedia(QZPROJECT* project, int32_t mediaId) { return g_bins->RemoveMedia(project, mediaId); }

HRESULT MediaBins_ReplaceMedia(QZMEDIA* oldMedia, QZMEDIA* newMedia, QZPROJECT* project) {
  return g_bins->ReplaceMedia(oldMedia, newMedia, project);
}

HRESULT MediaBins_AddMediaToCurrentBin(QZPROJECT* project, QZMEDIA* media) {
  return g_bins->AddMediaToCurrentBin(project, media);
}
