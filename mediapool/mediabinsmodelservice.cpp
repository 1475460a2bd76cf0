/*
 * Offers the media pool's bin functions to the model through an interface, so that model code can
 * use them without calling the media pool directly. Each method passes its arguments on unchanged
 * and returns the result as it is. Checks, locking and change marking therefore belong to the
 * functions behind it, not here.
 */
#include "mediapool/mediabinsmodelservice.h"

#include "mediapool/mediabinrecords.h"
#include "mediapool/mediabins.h"
#include "mediapool/mediabinsmedia.h"
#include "mediapool/mediapoolcurrentbin.h"

namespace {

// Holds no data of its own, so one object can serve every project.
class MediaPoolBins final : public IModelMediaBins {
 public:
  HRESULT CreateBin(QZPROJECT* project, MediaBinEntry* parent, const wchar_t* name, MediaBinEntry** bin) override {
    return MediaPool_CreateBin(project, parent, name, bin);
  }
  HRESULT DeleteBin(QZPROJECT* project, MediaBinEntry* bin) override { return MediaPool_DeleteBin(project, bin); }
  HRESULT AddMediaRef(QZPROJECT* project, MediaBinEntry* parent, int index, uint32_t mediaId,
                      MediaBinEntry** ref) override {
    return MediaPool_AddMediaRef(project, parent, index, mediaId, ref);
  }
  HRESULT RemoveMedia(QZPROJECT* project, int32_t mediaId) override { return MediaPool_RemoveMedia(project, mediaId); }
  HRESULT ReplaceMedia(QZMEDIA* oldMedia, QZMEDIA* newMedia, QZPROJECT* project) override {
    return MediaPool_ReplaceMedia(oldMedia, newMedia, project);
  }
  HRESULT AddMediaToCurrentBin(QZPROJECT* project, QZMEDIA* media) override {
    return MediaPool_AddMediaToCurrentBin(project, media);
  }
  HRESULT WriteEntry(const MediaBinEntry* entry, uint32_t storedId, IStream* stream) override {
    return MediaPool_WriteEntryRecord(entry, storedId, stream);
  }
  HRESULT ReadEntry(IStream* stream, QZPROJECT* project, MediaBinEntry* parent, MediaBinEntry** entry,
                    int32_t* childCount) override {
    return MediaPool_ReadEntryRecord(stream, project, parent, entry, childCount);
  }
  HRESULT WriteTree(const MediaBinEntry* bin, IStream* stream) override { return MediaPool_WriteSubtree(bin, stream); }
  HRESULT ReadTree(IStream* stream, QZPROJECT* project, MediaBinEntry* bin) override {
    return MediaPool_ReadSubtree(stream, project, bin);
  }
};

}  // namespace

IModelMediaBins* MediaBins_ModelService() {
  // Built on the first call and kept until the program ends. Callers get the same pointer each
  // time, do not own it and must not delete it.
  static MediaPoolBins bins;
  return &bins;
}
