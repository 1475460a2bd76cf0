/*
 * Removes or redirects the references to one media throughout the project's bin tree. Both
 * commands search the tree recursively under the project lock and set the bins change bit only if
 * something was found. Replacing has a second pass, because a bin that held both media would
 * otherwise list the new one twice.
 */
#include "mediapool/mediabinsmedia.h"

#include "framework/appprefs.h"
#include "mediapool/mediabins.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"

namespace {

// Removes the references to the media below the bin, depth first.
bool RemoveRefs(QZPROJECT* project, MediaBinEntry* bin, uint32_t mediaId) {
  bool found = false;
  // Freeing a reference takes it out of this very list, so the walk runs backwards to keep the
  // indexes still to come valid.
  for (int i = MediaBins_ChildCount(bin) - 1; i >= 0; --i) {
    MediaBinEntry* child = MediaBins_ChildAt(bin, i);
    if (child->kind == kMediaBinKindBin) {
      found |= RemoveRefs(project, child, mediaId);
    } else if (child->mediaId == mediaId) {
      MediaPool_FreeMediaRef(project, child);
      found = true;
    }
  }
  return found;
}

// A bin holding both ids after a replace keeps one reference.
void DropDoubles(QZPROJECT* project, MediaBinEntry* bin, uint32_t mediaId) {
  bool seen = false;
  for (int i = 0; i < MediaBins_ChildCount(bin); ++i) {
    MediaBinEntry* child = MediaBins_ChildAt(bin, i);
    if (child->kind == kMediaBinKindBin) {
      DropDoubles(project, child, mediaId);
    } else if (child->mediaId == mediaId) {
      if (seen) {
        MediaPool_FreeMediaRef(project, child);
        // The next child has moved into this index and must be looked at too. For ids 7, 7, 9 the
        // second 7 goes at index 1, and the loop then finds 9 there.
        --i;
      }
      seen = true;
    }
  }
}

}  // namespace

HRESULT MediaPool_RemoveMedia(QZPROJECT* project, int32_t mediaId) {
  if (!project) return E_POINTER;
  bool found = false;
  {
    ProjectLockGuard lock(project, QZLOCK_READ);
    found = RemoveRefs(project, project->mediaBins, static_cast<uint32_t>(mediaId));
  }
  if (!found) return S_FALSE;
  Project_SetChanged(project, QZCHANGE_MEDIABINS);
  return S_OK;
}

HRESULT MediaPool_ReplaceMedia(QZMEDIA* oldMedia, QZMEDIA* newMedia, QZPROJECT* project) {
  if (!oldMedia || !newMedia) return E_POINTER;
  if (!project) project = App_CurrentProject;
  // Replacing a media by itself would count references as changed without any effect.
  if (!project || oldMedia == newMedia) return S_FALSE;
  int changed = 0;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    changed = MediaPool_ReplaceMediaId(project, project->mediaBins, static_cast<uint32_t>(oldMedia->id),
                                       static_cast<uint32_t>(newMedia->id));
    // Doubles are looked for within each bin separately; the same media in two different bins
    // stays in both.
    if (changed) DropDoubles(project, project->mediaBins, static_cast<uint32_t>(newMedia->id));
  }
  if (!changed) return S_FALSE;
  Project_SetChanged(project, QZCHANGE_MEDIABINS);
  return S_OK;
}
