#include "preview/trimmermodelservice.h"

#include "preview/trimmer.h"
#include "preview/trimmerpreview.h"

namespace {

class PreviewTrimmer final : public IModelTrimmer {
 public:
  HRESULT SaveRestoreMedia(QZPROJECT* project, int flag) override { return TrimmerMedia_SaveRestore(project, flag); }
  QZMEDIA* GetMedia() override { return TrimmerMedia_Get(); }
  BOOL IsPrivateTrack(const QZTRACK* track) override { return TrimmerTracks_IsPrivate(track); }
  BOOL IsVideoInPreview() override { return TrimmerPreview_IsVideoShown(); }
};

}  // namespace

IModelTrimmer* Trimmer_ModelService() {
  static PreviewTrimmer trimmer;
  return &trimmer;
}
