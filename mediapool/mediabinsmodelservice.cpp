#include "mediapool/mediabinsmodelservice.h"

#include "mediapool/mediabins.h"
#include "mediapool/mediabinsmedia.h"
#include "mediapool/mediapoolcurrentbin.h"

namespace {

class MediaPoolBins final : public IModelMediaBins {
 public:
  HRESULT CreateBin(QZPROJECT* project, MediaBinEntry* parent, const wchar_t* name, MediaBinEntry** bin) override {
    return MediaPool_CreateBin(project, parent, name, bin);
  }
  HRESULT DeleteBin(QZPROJECT* project, MediaBinEntry* bin) override { return MediaPool_DeleteBin(project, bin); }
  HRESULT RemoveMedia(QZPROJECT* project, int32_t mediaId) override { return MediaPool_RemoveMedia(project, mediaId); }
  HRESULT ReplaceMedia(QZMEDIA* oldMedia, QZMEDIA* newMedia, QZPROJECT* project) override {
    return MediaPool_ReplaceMedia(oldMedia, newMedia, project);
  }
  HRESULT AddMediaToCurrentBin(QZPROJECT* project, QZMEDIA* media) override {
    return MediaPool_AddMediaToCurrentBin(project, media);
  }
};

}  // namespace

IModelMediaBins* MediaBins_ModelService() {
  static MediaPoolBins bins;
  return &bins;
}
