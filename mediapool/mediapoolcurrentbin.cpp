/*
 * Remembers one chosen bin with its project and resolves from that pair where added media go. Each
 * lookup checks the bin against the project's tree again and falls back to the root bin, so adding
 * works before any choice is made. That check walks the stored bin's parent links, so
 * MediaPool_ForgetCurrentBin has to run while a bin being deleted is still linked.
 */
#include "mediapool/mediapoolcurrentbin.h"

#include "framework/appprefs.h"
#include "kernel/vocabulary/results.h"
#include "mediapool/mediabins.h"
#include "media/medialist.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"

namespace {

// GUI thread only, like the pool window that sets it.
QZPROJECT* g_currentProject = nullptr;
MediaBinEntry* g_currentBin = nullptr;

// Climbs the parent links from the bin, so a bin counts as inside itself and a null tree holds
// nothing.
bool Contains(MediaBinEntry* tree, MediaBinEntry* bin) {
  for (MediaBinEntry* b = bin; b; b = b->parent) {
    if (b == tree) return true;
  }
  return false;
}

}  // namespace

void MediaPool_SetCurrentBin(QZPROJECT* project, MediaBinEntry* bin) {
  // Only a bin of the project's own tree can be current.
  if (!project || !bin || !Contains(project->mediaBins, bin)) bin = nullptr;
  g_currentProject = bin ? project : nullptr;
  g_currentBin = bin;
}

MediaBinEntry* MediaPool_GetCurrentBin(QZPROJECT* project) {
  if (!project) return nullptr;
  if (g_currentBin && g_currentProject == project && Contains(project->mediaBins, g_currentBin)) return g_currentBin;
  return project->mediaBins;
}

void MediaPool_ForgetCurrentBin(MediaBinEntry* bin) {
  if (bin && g_currentBin && Contains(bin, g_currentBin)) {
    g_currentBin = nullptr;
    g_currentProject = nullptr;
  }
}

HRESULT MediaPool_AddMediaToCurrentBin(QZPROJECT* project, QZMEDIA* media) {
  return MediaPool_AddMediaToBin(project, nullptr, media);
}

HRESULT MediaPool_AddMediaToBin(QZPROJECT* project, MediaBinEntry* target, QZMEDIA* media) {
  if (!project || !media) return E_POINTER;
  HRESULT hr = S_OK;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    // Choosing the bin, the duplicate test and the insert share one lock.
    MediaBinEntry* bin = target && Contains(project->mediaBins, target) ? target : MediaPool_GetCurrentBin(project);
    if (!bin || !bin->children) return QZ_E_NOTFOUND;
    if (MediaBins_CountRefs(bin, static_cast<uint32_t>(media->id)) > 0) return S_FALSE;
    hr = MediaPool_AddMediaRef(project, bin, -1, static_cast<uint32_t>(media->id), nullptr);
  }
  if (FAILED(hr)) return hr;
  // Reached only after a successful add; a duplicate returns earlier and raises no refresh.
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  return S_OK;
}
