#include "timeline/trackgroupheader.h"

#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/timelineservices.h"

QZTRACK* TrackGroups_GetHeader(void* view, QZTRACK* track, int index) {
  int first = -1, last = -1;
  if (!view || !track || !TrackGroups_IsInGroup(view, track, index, &first, &last)) return nullptr;
  // A group is headed by its first track.
  const tQZLIST* tracks = track->project ? track->project->tracks : nullptr;
  if (!tracks || first < 0 || first >= tracks->count) return nullptr;
  return *QzList_Item<QZTRACK*>(tracks, first);
}
