/*
 * Keeps one effect chain per media record in the record's fxChain slot. Creation and lookup share
 * that slot, so once a chain is in it later calls return the same one. The destroyer frees it with
 * plain delete, so a chain that a caller places in the slot must come from new as well.
 */
#include "model/media/mediafxchain.h"

#include <algorithm>
#include <new>

#include "model/core/videoeffectchain.h"

namespace {

struct ChainDestroyer final : IMediaFxChainDestroyer {
  void Destroy(CVideoEffectChain* chain) override { delete chain; }
};
ChainDestroyer g_chainDestroyer;

}  // namespace

void MediaFxChain_InstallDestroyer(BOOL install) {
  Media_InstallFxChainDestroyer(install ? &g_chainDestroyer : nullptr);
}

CVideoEffectChain** Media_GetFxChainSlot(QZMEDIA* media) {
  if (!media) return nullptr;
  return &media->fxChain;
}

CVideoEffectChain* Media_GetFxChain(QZMEDIA* media) {
  CVideoEffectChain** slot = Media_GetFxChainSlot(media);
  if (!slot) return nullptr;
  if (!*slot) {
    auto* chain = new (std::nothrow) CVideoEffectChain();
    // Only a valid chain reaches the slot; after a failure it stays null and the next call tries
    // again.
    if (!chain || !chain->IsValid()) {
      delete chain;
      return nullptr;
    }
    *slot = chain;
  }
  return *slot;
}

int Media_FxChainCount(const QZMEDIA* media) { return media ? VideoEffectChain_Count(media->fxChain) : 0; }

int64_t Media_FxOwnerLength(const QZMEDIA* media) {
  int64_t longest = 0;
  for (int i = 0; media && media->streams && i < media->streamCount; ++i) {
    const MediaStream& stream = media->streams[i];
    if (stream.type == kMediaStreamVideo) longest = std::max(longest, stream.length);
  }
  return longest;
}
