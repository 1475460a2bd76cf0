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
  HRESULT AddMediaRef(QZPROJECT*, MediaBinEntry*, int, uint32_t, MediaBinEntry** ref) override {
    if (ref) *ref = nullptr;
    return S_FALSE;
  }
  HRESULT RemoveMedia(QZPROJECT*, int32_t) override { return S_FALSE; }
  HRESULT ReplaceMedia(QZMEDIA*, QZMEDIA*, QZPROJECT*) override { return S_FALSE; }
  HRESULT AddMediaToCurrentBin(QZPROJECT*, QZMEDIA*) override { return S_FALSE; }
  HRESULT WriteEntry(const MediaBinEntry*, uint32_t, IStream*) override { return S_FALSE; }
  HRESULT ReadEntry(IStream*, QZPROJECT*, MediaBinEntry*, MediaBinEntry** entry, int32_t* childCount) override {
    if (entry) *entry = nullptr;
    if (childCount) *childCount = 0;
    return S_FALSE;
  }
  HRESULT WriteTree(const MediaBinEntry*, IStream*) override { return S_FALSE; }
  HRESULT ReadTree(IStream*, QZPROJECT*, MediaBinEntry*) override { return S_FALSE; }
};

QzService<IModelMediaBins, QuietMediaBins> g_bins;
}  // namespace

void ModelServices_SetMediaBins(IModelMediaBins* service) { g_bins.Install(service); }
IModelMediaBins* ModelServices_GetMediaBins() { return g_bins.Installed(); }

HRESULT MediaBins_CreateBin(QZPROJECT* project, MediaBinEntry* parent, const wchar_t* name, MediaBinEntry** bin) {
  return g_bins->CreateBin(project, parent, name, bin);
}

HRESULT MediaBins_DeleteBin(QZPROJECT* project, MediaBinEntry* bin) { return g_bins->DeleteBin(project, bin); }

HRESULT MediaBins_AddMediaRef(QZPROJECT* project, MediaBinEntry* parent, int index, uint32_t mediaId,
                              MediaBinEntry** ref) {
  return g_bins->AddMediaRef(project, parent, index, mediaId, ref);
}

HRESULT MediaBins_RemoveMedia(QZPROJECT* project, int32_t mediaId) { return g_bins->RemoveMedia(project, mediaId); }

HRESULT MediaBins_ReplaceMedia(QZMEDIA* oldMedia, QZMEDIA* newMedia, QZPROJECT* project) {
  return g_bins->ReplaceMedia(oldMedia, newMedia, project);
}

HRESULT MediaBins_AddMediaToCurrentBin(QZPROJECT* project, QZMEDIA* media) {
  return g_bins->AddMediaToCurrentBin(project, media);
}

HRESULT MediaBins_WriteEntry(const MediaBinEntry* entry, uint32_t storedId, IStream* stream) {
  return g_bins->WriteEntry(entry, storedId, stream);
}

HRESULT MediaBins_ReadEntry(IStream* stream, QZPROJECT* project, MediaBinEntry* parent, MediaBinEntry** entry,
                            int32_t* childCount) {
  return g_bins->ReadEntry(stream, project, parent, entry, childCount);
}

HRESULT MediaBins_WriteTree(const MediaBinEntry* bin, IStream* stream) { return g_bins->WriteTree(bin, stream); }
HRESULT MediaBins_ReadTree(IStream* stream, QZPROJECT* project, MediaBinEntry* bin) {
  return g_bins->ReadTree(stream, project, bin);
}

int MediaBins_CountRefs(const MediaBinEntry* bin, uint32_t mediaId) {
  int count = 0;
  for (int i = 0; i < MediaBins_ChildCount(bin); ++i) {
    const MediaBinEntry* e = MediaBins_ChildAt(bin, i);
    if (e->kind == kMediaBinKindRef && e->mediaId == mediaId) ++count;
  }
  return count;
}
