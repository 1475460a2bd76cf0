/*
 * Adapts the trimmer's free functions to two model-side interfaces through stateless objects that
 * forward each call and keep no copy of the answer.
 */
#include "preview/trimmermodelservice.h"

#include "preview/trimmer/trimmermarkers.h"
#include "preview/trimmer/trimmerpane.h"
#include "preview/trimmerpreview.h"

namespace {

class PreviewTrimmer final : public IModelTrimmer {
 public:
  HRESULT SaveRestoreMedia(QZPROJECT* project, int flag) override { return TrimmerMedia_SaveRestore(project, flag); }
  QZMEDIA* GetMedia() override { return Trimmer_CurrentMedia(); }
  BOOL IsPrivateTrack(const QZTRACK* track) override { return Trimmer_IsRowTrack(track); }
  // Either source suffices: the preview window's flag is read only when the pane's own check is
  // false.
  BOOL IsVideoInPreview() override { return Trimmer_IsPreviewShowing() || TrimmerPreview_IsVideoShown(); }
};

class TrimmerShownMarkers final : public IMediaShownMarkers {
 public:
  BOOL ShownMarkersOf(const QZMEDIA* media, MediaMarkerList* list) override {
    return TrimmerMarkers_ShownOf(media, list);
  }
};

}  // namespace

IModelTrimmer* Trimmer_ModelService() {
  // Built on the first call and shared by later ones; callers must not delete it.
  static PreviewTrimmer trimmer;
  return &trimmer;
}

IMediaShownMarkers* Trimmer_ShownMarkersService() {
  static TrimmerShownMarkers markers;
  return &markers;
}
