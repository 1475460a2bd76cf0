/*
 * Lets the media record code store and reload a media item's effect chain through an interface,
 * with one stateless object passing the calls on to the video chain functions.
 * MediaFxChain_InstallPersist registers or removes that object.
 */
#include "model/storage/mediafxchainstream.h"

#include "kernel/text/qzlang.h"
#include "media/mediapersist.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/media/mediafxchain.h"
#include "model/storage/subrecordstream.h"

namespace {

const wchar_t* MediaFilterLabel() {
  const wchar_t* text = QzGetString(nullptr, IDS_LABEL_MEDIA_FILTER);
  return text ? text : L"";
}

// The chain's effects inside the media record's block: each instance in its
// own stored record, read back attached to the record.
class MediaFxChainPersist final : public IMediaFxChainPersist {
 public:
  int EffectCount(const QZMEDIA* media) override { return Media_FxChainCount(media); }
  HRESULT Persist(const QZMEDIA* media, IStream* stream) override {
    return media ? VideoFxChain_PersistInstances(media->fxChain, stream) : E_POINTER;
  }
  // The number of effects comes from the caller, so it must match what was written.
  HRESULT Load(QZMEDIA* media, IStream* stream, int32_t effectCount) override {
    CVideoEffectChain** slot = Media_GetFxChainSlot(media);
    if (!slot) return E_POINTER;
    return VideoFxChain_LoadInstances(stream, effectCount, 0, slot, media, kVideoFxOwnerMedia,
                                      Media_FxOwnerLength(media), 0, MediaFilterLabel());
  }
  void Clear(QZMEDIA* media) override {
    // Empties the chain but keeps the chain object, so media->fxChain stays valid.
    if (media && media->fxChain) media->fxChain->RemoveAll();
  }
};
MediaFxChainPersist g_persist;

}  // namespace

void MediaFxChain_InstallPersist(BOOL install) {
  // The registered object has static storage, so the pointer needs no owner; FALSE replaces it
  // with null.
  Media_SetFxChainPersist(install ? &g_persist : nullptr);
}
