/*
 * Plans where the selected media go on the timeline, then adds them there. Multicam_PlanLayout
 * groups them by tape name and turns their reference times into offsets; on the media themselves
 * it changes only the placed flag. Multicam_LayoutTracks runs that plan under the project lock and
 * inside one undo step, then passes each placement to TrackView_AddMediaAtCursor. The message
 * about left-out media and the list refresh follow once the lock is released.
 */
#include "mediapool/mediapoolmulticam.h"

#include <cwchar>
#include <limits>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "media/mediarecord.h"
#include "mediapool/mediapoolwindow.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/services/undorecorder.h"
#include "timeline/edit/addmedia.h"
#include "timeline/view/layout/maintimelinestate.h"

namespace {

constexpr uint32_t kMediaPlacedFlag = 0x20000;  // a mark of the layout only
constexpr int kUndoOpLayoutTracks = 1185;
constexpr UINT IDS_MULTICAM = 33203, IDS_NO_OFFSET = 33207;

bool Online(const QZMEDIA* m) { return (m->flags & QZMEDIA_F_OFFLINE) == 0; }
const wchar_t* TapeOf(const QZMEDIA* m) { return m->tapeName ? m->tapeName : L""; }

}  // namespace

int64_t Media_GetLayoutTime(const QZMEDIA* media, UINT command) {
  if (!media) return 0;
  if (command == kMulticamLayoutByTimecode) return media->timeCodeStart;
  // The two halves of the stamp are joined as unsigned values: high 1 and low 5 give 4294967301.
  if (command == kMulticamLayoutByDateTime)
    return static_cast<int64_t>((static_cast<uint64_t>(media->recordedTime.dwHighDateTime) << 32) |
                                media->recordedTime.dwLowDateTime);
  return 0;
}

MulticamLayout Multicam_PlanLayout(const std::vector<QZMEDIA*>& media, UINT command) {
  MulticamLayout layout;
  const bool byTime = command == kMulticamLayoutByTimecode || command == kMulticamLayoutByDateTime;
  int64_t earliest = std::numeric_limits<int64_t>::max();
  for (QZMEDIA* m : media) {
    // Marks from an earlier plan are cleared for the whole selection first, since the grouping
    // loop below skips any media that carries one.
    m->flags &= ~kMediaPlacedFlag;
    if (!byTime || !Online(m)) continue;
    const int64_t t = Media_GetLayoutTime(m, command);
    // A time of 0 means none and would otherwise win as the earliest. Times 5000 and 8000 give an
    // earliest of 5000 and offsets 0 and 3000.
    if (t != 0 && t < earliest) earliest = t;
  }
  for (QZMEDIA* q : media) {
    if (q->flags & kMediaPlacedFlag) continue;
    std::vector<MulticamPlacement> group;
    const int64_t qTime = Media_GetLayoutTime(q, command);
    for (QZMEDIA* r : media) {
      // Without a reference time q opens no group: every r is skipped, and the empty group is
      // dropped below.
      if (qTime == 0) {
        layout.missingTime = true;
        continue;
      }
      const bool sameTape = std::wcscmp(TapeOf(q), TapeOf(r)) == 0;
      // Two missing tape names compare equal, so a nameless media is allowed to match only itself.
      if (!sameTape || !(q == r || *TapeOf(q))) continue;
      if (r->flags & kMediaPlacedFlag) continue;  // already laid out with an earlier group
      if (Online(r)) group.push_back(MulticamPlacement{r, Media_GetLayoutTime(r, command) - earliest});
      r->flags |= kMediaPlacedFlag;
    }
    if (!group.empty()) layout.groups.push_back(std::move(group));
  }
  return layout;
}

HRESULT Multicam_LayoutTracks(MediaPoolWindow* pool, UINT command) {
  if (!pool || !pool->project) return E_POINTER;
  QZPROJECT* project = pool->project;
  MulticamLayout layout;
  bool placed = false;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    UndoBegin(project, kUndoOpLayoutTracks, L"Multicam_LayoutTracks");
    layout = Multicam_PlanLayout(MediaPool_GetSelectedMedia(pool), command);
    MainTimeline* timeline = MainTimeline_Current;
    for (const std::vector<MulticamPlacement>& group : layout.groups) {
      if (!timeline || !timeline->ctx) break;
      // The first of a group makes fresh tracks at the end (or the top); the
      // others go onto those tracks at their offsets.
      const int row = Project_GetInsertVideoTracksAtTop(project) ? 0 : TrackView_TrackCount(timeline->ctx);
      bool first = true;
      for (const MulticamPlacement& p : group) {
        MediaAddRequest request{};
        lstrcpynW(request.path, p.media->path, MAX_PATH);
        // Recordings of one moment line up to the unit, not to the frame.
        request.placement = kAddMediaTimeGiven | kAddMediaTimeExact;
        request.time = p.offset;
        request.length = -1;
        // Only the first placement appends tracks. The row for the others was taken before that:
        // with 3 tracks and insertion at the end it is 3, the index of the first new track.
        request.attached = first ? kAddMediaAppend : -1;
        const HRESULT hr = TrackView_AddMediaAtCursor(&request, nullptr, first ? -1 : row);
        if (hr == S_OK) placed = true;
        first = false;
      }
    }
    UndoMarkModified(project);
    // The step is kept even if some adds failed, so the media that were placed stay.
    UndoEnd(project, FALSE);
  }
  // The box waits for the user, so it is shown only after the block above has given up the lock
  // and closed the undo step.
  if (layout.missingTime) {
    const wchar_t* text = QzGetString(nullptr, IDS_NO_OFFSET);
    QzErrorHandler_ShowText(pool->window, QzGetString(nullptr, IDS_MULTICAM),
                            text && *text ? text : L"Some media had no valid offset information and were left out.",
                            MB_OK | MB_ICONINFORMATION);
  }
  if (placed) MediaPool_RefreshList(pool);
  return placed ? S_OK : S_FALSE;
}
