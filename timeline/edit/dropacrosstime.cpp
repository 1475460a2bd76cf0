#include "timeline/edit/dropacrosstime.h"

#include <windows.h>

#include "media/mediarecord.h"
#include "model/core/track.h"
#include "timeline/edit/timelinedrop.h"
#include "timeline/view/layout/maintimelinestate.h"

namespace {

struct KindRow {
  int row;
  bool insert;
};

int TypeOf(const DropItem& item) { return item.streamType == kMediaStreamVideo ? QZTRACK_VIDEO : QZTRACK_AUDIO; }

bool TrackOfTypeAt(TrackViewContext* ctx, int row, int type) {
  if (row < 0 || row >= TrackView_TrackCount(ctx)) return false;
  const QZTRACK* track = TrackView_TrackAt(ctx, row);
  return track && track->type == type;
}

// Where the streams of one kind go, looking from `row`; `*next` is where the
// next kind looks from (the track below the one taken, or the track a new
// one goes in above).
KindRow RowForKind(TrackViewContext* ctx, int type, int row, int* newRows, int* next) {
  const int count = TrackView_TrackCount(ctx);
  if (row >= count) {
    // Below the last track: a new track of its own.
    const KindRow placed{count + (*newRows)++, false};
    *next = placed.row + 1;
    return placed;
  }
  if (TrackOfTypeAt(ctx, row, type)) {
    *next = row + 1;
    return KindRow{row, false};
  }
  if (type == QZTRACK_VIDEO) {
    // Video over an audio track: the video track just above, or a new one above the audio track.
    if (TrackOfTypeAt(ctx, row - 1, type)) {
      *next = row;
      return KindRow{row - 1, false};
    }
    *next = row;
    return KindRow{row, true};
  }
  // Audio over a video track: the audio track just below, or a new one below the video track.
  const int below = row + 1;
  *next = below + 1;
  if (below >= count) return KindRow{count + (*newRows)++, false};
  if (TrackOfTypeAt(ctx, below, type)) return KindRow{below, false};
  *next = below;
  return KindRow{below, true};
}

}  // namespace

bool DropPlan_PlaceAcrossTime(TrackViewContext* ctx, DropPlan* plan, int row) {
  bool kinds[2] = {false, false};  // video, audio
  for (int i = 0; i < plan->count; ++i) {
    if (plan->items[i].ordinal > 0) return false;
    kinds[TypeOf(plan->items[i]) == QZTRACK_VIDEO ? 0 : 1] = true;
  }
  int newRows = 0;
  int next = row;
  constexpr int kOrder[2] = {QZTRACK_VIDEO, QZTRACK_AUDIO};
  for (int k = 0; k < 2; ++k) {
    if (!kinds[k]) continue;
    const KindRow placed = RowForKind(ctx, kOrder[k], next, &newRows, &next);
    for (int i = 0; i < plan->count; ++i) {
      DropItem& item = plan->items[i];
      if (TypeOf(item) != kOrder[k]) continue;
      item.row = placed.row;
      item.insert = placed.insert ? 1 : 0;
    }
  }
  return true;
}
