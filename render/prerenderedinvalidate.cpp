// Moving prerendered video segments that no longer match the timeline to the stale list.
#include "render/prerenderedfiles.h"

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"

namespace {

bool OverlapsTrackEvents(const PrerenderedSegment* segment, const QZTRACK* track) {
  if (!track->events) return false;
  for (int i = 0; i < track->events->count; ++i) {
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    if (event->start >= segment->start + segment->length) break;
    if (event->start + event->length > segment->start) return true;
  }
  return false;
}

}  // namespace

void PrerenderedFiles_Invalidate(QZPROJECT* project, QZTRACK* track, DWORD /*flags*/) {
  if (!project || !project->prerendered[0] || !project->prerendered[1]) return;
  if (track && track->type != QZTRACK_VIDEO) return;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  tQZLIST* valid = project->prerendered[0];
  for (int i = valid->count - 1; i >= 0; --i) {
    PrerenderedSegment* segment = *QzList_Item<PrerenderedSegment*>(valid, i);
    if (!segment || (track && !OverlapsTrackEvents(segment, track))) continue;
    // Both lists own their segment blocks: the stale list gets a copy.
    void* copy = nullptr;
    if (FAILED(QzList_AllocAndInsertItem(project->prerendered[1], -1, sizeof(PrerenderedSegment), &copy)))
      continue;  // stays valid
    *static_cast<PrerenderedSegment*>(copy) = *segment;
    QzList_DeleteList(valid, i, 1, 0);
  }
}
