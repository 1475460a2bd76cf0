/*
 * Decides, for each clip item placed by a paste or a drag, whether it lands on an existing track
 * or needs a new one, and at which index. Neither mapper adds a track itself: the answer goes into
 * an EventMapDecision, and the track count passed to MapTrack has to include tracks created since.
 * Init sets the project, Begin resets the state of one pass, then MapTrack runs item by item. Both
 * remember the last source track, so items of one source track must arrive consecutively.
 */
#include "timeline/edit/clipboard/eventmapper.h"

#include <algorithm>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/timelineview.h"

namespace {

int32_t TrackCount(const QZPROJECT* project) {
  return project && project->tracks ? project->tracks->count : 0;
}

QZTRACK* TrackAt(const QZPROJECT* project, int32_t index) {
  if (index < 0 || index >= TrackCount(project)) return nullptr;
  return *QzList_Item<QZTRACK*>(project->tracks, index);
}

int32_t IndexOf(const QZPROJECT* project, const QZTRACK* track) {
  for (int32_t i = 0; track && i < TrackCount(project); ++i)
    if (TrackAt(project, i) == track) return i;
  return -1;
}

// A track folded away inside a collapsed group of the strip.
bool HiddenByGroup(void* view, QZTRACK* track, int32_t index) {
  // The flag alone is not enough: the strip must also find the track in a group, or it stays a
  // valid target.
  if (!track || !(track->flags & QZTRACK_F_GROUP_HIDDEN)) return false;
  int first = -1, last = -1;
  return TrackGroup_IsInGroup(view, track, index, &first, &last) != FALSE;
}

int32_t GroupLastTrack(void* view, QZTRACK* track, int32_t index) {
  int first = -1, last = -1;
  if (!TrackGroup_IsInGroup(view, track, index, &first, &last) || last < 0) return index;
  return last;
}

int32_t GroupHeaderIndex(const QZPROJECT* project, void* view, QZTRACK* track, int32_t index) {
  // IndexOf gives -1 for a null or unlisted header, and the track's own index is then kept.
  const int32_t header = IndexOf(project, TrackGroup_GetHeader(view, track, index));
  return header >= 0 ? header : index;
}

void Decide(EventMapDecision* out, int32_t useExisting, int32_t index) {
  out->useExisting = useExisting;
  out->index = index;
}

}  // namespace

bool Track_TypeAccepts(const QZPROJECT* project, int32_t index, int32_t mediaType) {
  const QZTRACK* track = TrackAt(project, index);
  // Type 0 accepts either media type; an index outside the list accepts nothing.
  return track && (track->type == mediaType || track->type == 0);
}

int32_t QZPasteEventMapper::Init(QZPROJECT* project, int32_t firstSourceTrack) {
  project_ = project;
  firstSourceTrack_ = firstSourceTrack;
  cancelled_ = 0;
  return 0;
}

int32_t QZPasteEventMapper::Begin(int32_t trackCount, int32_t baseTrack) {
  trackCount_ = trackCount;
  // An out-of-range base falls back to the first track.
  baseTrack_ = baseTrack >= 0 && baseTrack < trackCount ? baseTrack : 0;
  // Forgetting the last source track makes each copy decide anew; otherwise its first item could
  // reuse the previous copy's target.
  lastSourceTrack_ = -1;
  shift_ = 0;
  lastMediaType_ = 0;
  created_ = 0;
  lastTarget_ = -1;
  return 0;
}

int32_t QZPasteEventMapper::MapTrack(int32_t a, int32_t t, int32_t n, int64_t, int32_t, EventMapDecision* out) {
  if (!out) return 0;
  // Items of one source track follow each other and share its decision: the
  // track the first one created is the one they use.
  if (a == lastSourceTrack_) {
    Decide(out, 1, lastTarget_);
    return 0;
  }
  const int32_t previous = lastSourceTrack_;
  const bool typeChanged = t != lastMediaType_;
  lastSourceTrack_ = a;
  lastMediaType_ = t;
  void* view = view_;
  int32_t f = baseTrack_ + shift_ + (a - firstSourceTrack_);
  if (f >= n || f < 0) {
    // Index n appends below the last track.
    Decide(out, 0, n);
  } else {
    QZTRACK* s = TrackAt(project_, f);
    const bool hidden = HiddenByGroup(view, s, f);
    if (s && (s->type == t || s->type == 0) && !hidden) {
      Decide(out, 1, f);
    } else if (previous == -1 || a - previous > 1 || (typeChanged && t == QZTRACK_VIDEO)) {
      if (t == QZTRACK_AUDIO) {
        // Audio searches downwards, past a collapsed group.
        int32_t h = (hidden ? GroupLastTrack(view, s, f) : f) + 1;
        // The shift carries over to later source tracks, keeping their spacing. With base 2 and
        // first source 0, an audio item refused by track 2 moves to 3, and source track 1 then
        // aims at 4.
        shift_ += h - f;
        if (h < n && Track_TypeAccepts(project_, h, t) && !HiddenByGroup(view, TrackAt(project_, h), h))
          Decide(out, 1, h);
        else
          Decide(out, 0, h);
      } else {
        // Video searches upwards, above a collapsed group's header.
        if (hidden) f = GroupHeaderIndex(project_, view, s, f);
        if (f - 1 < 0) {
          Decide(out, 0, 0);
        } else if (Track_TypeAccepts(project_, f - 1, t) && !HiddenByGroup(view, TrackAt(project_, f - 1), f - 1)) {
          Decide(out, 1, f - 1);
          shift_ -= 1;
        } else {
          Decide(out, 0, f);
        }
      }
    } else {
      // The directly following source track gets a new track right at its wanted place, so
      // neighbours in the clip stay neighbours instead of skipping to a distant match.
      Decide(out, 0, hidden ? GroupHeaderIndex(project_, view, s, f) : f);
    }
  }
  created_ = out->useExisting ? 0 : 1;
  lastTarget_ = out->index;
  return 0;
}

int32_t QZPasteEventMapper::Cancel() {
  cancelled_ = 1;
  return 0;
}

int32_t QZDragEventMapper::Init(QZPROJECT* project, int32_t firstSourceTrack) {
  project_ = project;
  firstSourceTrack_ = firstSourceTrack;
  return 0;
}

int32_t QZDragEventMapper::Begin(int32_t n, int32_t anchorTarget, int32_t anchorMediaType, int64_t,
                                 int32_t anchorSourceTrack) {
  trackCount_ = n;
  anchorTarget_ = anchorTarget;
  lastSourceTrack_ = -1;
  appended_ = 0;
  delta_ = anchorTarget - anchorSourceTrack;
  direction_ = std::clamp(delta_, -1, 1);
  crushStop_ = -1;
  // Finds the first selected track from the anchor's target onwards in the drag direction; -1
  // means no stop.
  if (g_appPrefs.editing.crushDraggedToSelected && direction_ != 0 && anchorTarget >= 0) {
    for (int32_t i = anchorTarget; i >= 0 && i < n; i += direction_) {
      const QZTRACK* track = TrackAt(project_, i);
      if (track && (track->flags & QZTRACK_F_SELECTED)) {
        crushStop_ = i;
        break;
      }
    }
  }
  if (anchorTarget < 0) return anchorTarget != -2 ? 1 : 0;
  const QZTRACK* target = TrackAt(project_, anchorTarget);
  return target && anchorTarget < n && target->type != anchorMediaType ? 1 : 0;
}

int32_t QZDragEventMapper::MapTrack(int32_t a, int32_t t, int32_t m, int64_t, int32_t, EventMapDecision* out) {
  if (!out) return 0;
  const bool isNew = a != lastSourceTrack_;
  lastSourceTrack_ = a;
  const int32_t c = a + delta_;
  int32_t d = std::max(c, 0);
  const int32_t f = direction_, e = crushStop_;
  // Only tracks that start at or before the stop are held there. Moving down by 3 with the stop at
  // 4, source 3 aims at 6 and gets 4, while source 5 goes on to 8.
  if (e >= 0 && f * d > f * e && f * a <= f * e) d = e;
  if (d >= trackCount_) {
    d = g_appPrefs.editing.crushDraggedToBottom && anchorTarget_ >= 0 && anchorTarget_ < trackCount_ ? trackCount_ - 1 : c;
  }
  if (d >= 0 && d < m) {
    // Step back against the move to a track of the item's type; at the latest
    // the source track itself has it.
    if (f != 0)
      while (d != a && d >= 0 && d < m && TrackAt(project_, d)->type != t) d -= f;
    Decide(out, 1, std::clamp(d, 0, m - 1));
    return 0;
  }
  if (isNew) ++appended_;
  // New tracks are numbered on from the count at Begin, however far below the end the target lies:
  // with 5 tracks, the first overflowing source track gets index 5, the next 6. Further items of
  // the same source track reuse its index.
  Decide(out, isNew ? 0 : 1, trackCount_ + appended_ - 1);
  return 0;
}

int32_t QZDragEventMapper::Cancel() {
  cancelled_ = 1;
  return 0;
}
