#include "model/services/mediabins.h"

#include <atomic>

namespace {
std::atomic<IModelMediaBins*> g_bins{nullptr};
}  // namespace

void ModelServices_SetMediaBins(IModelMediaBins* service) { g_bins.store(service); }
IModelMediaBins* ModelServices_GetMediaBins() { return g_bins.load(); }

HRESULT MediaBins_CreateBin(QZPROJECT* project, MediaBinEntry* parent, const wchar_t* name, MediaBinEntry** bin) {
  IModelMediaBins* bins = g_bins.load();
  if (bins) return bins->CreateBin(project, parent, name, bin);
  if (bin) *bin = nullptr;
  return S_FALSE;
}

HRESULT MediaBins_DeleteBin(QZPROJECT* project, MediaBinEntry* bin) {
  IModelMediaBins* bins = g_bins.load();
  return bins ? bins->DeleteBin(project, bin) : S_FALSE;
}

HRESULT MediaBins_RemoveMedia(QZPROJECT* project, int32_t mediaId) {
  IModelMediaBins* bins = g_bins.load();
  return bins ? bins->RemoveMedia(project, mediaId) : S_FALSE;
}

HRESULT MediaBins_ReplaceMedia(QZMEDIA* oldMedia, QZMEDIA* newMedia, QZPROJECT* project) {
  IModelMediaBins* bins = g_bins.load();
  return bins ? bins->ReplaceMedia(oldMedia, newMedia, project) : S_FALSE;
}

HRESULT MediaBins_AddMediaToCurrentBin(QZPROJECT* project, QZMEDIA* media) {
  IModelMediaBins* bins = g_bins.load();
  return bins ? bins->AddMediaToCurrentBin(project, media) : S_FALSE;
}
