/*
 * Finds an event by its running number, by walking the tracks and subtracting each one's event
 * count.
 */
#include "timeline/view/layout/paneitemevents.h"

#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"

const QZEVENT* PaneItem_EventAt(const QZPROJECT* project, int item, int* trackIndex) {
  if (!project || item < 0) return nullptr;
  for (int t = 0; t < Project_GetTrackCount(project); ++t) {
    const QZTRACK* track = Project_GetTrackAt(project, t);
    const int count = track && track->events ? track->events->count : 0;
    // With tracks of 3 and 2 events, item 4 becomes 1 and names the second event of track 1.
    if (item >= count) {
      item -= count;
      continue;
    }
    if (trackIndex) *trackIndex = t;
    return *QzList_Item<QZEVENT*>(track->events, item);
  }
  return nullptr;
}
