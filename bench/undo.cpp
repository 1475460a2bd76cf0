// Times undo and redo of one event move, one track delete and a 1,000-event
// delete in projects of 10,000, 100,000 and 1,000,000 events (200 tracks,
// half audio and half video, as the model benchmark builds them). The cost of
// a step should follow the size of the change, not of the project.
#include <windows.h>

#include <cstdio>

#include "bench/benchproject.h"
#include "bench/benchutil.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/edit/trackremoval.h"
#include "model/services/undorecordkinds.h"
#include "persistence/undocommands.h"
#include "persistence/undorecordermodelservice.h"
#include "model/lifecycle/eventfree.h"

namespace {

constexpr int kTracks = 200;
constexpr int kBulkDelete = 1000;
constexpr int64_t kEventLength = 10000000;
constexpr int kFreeTextOp = 1111;
const int kEventsPerTrack[] = {50, 500, 5000};

// Wall-clock milliseconds for each phase of one step.
struct Times {
  double edit, undo, redo;
};

// Runs the edit between UndoBegin and UndoEnd so that it forms one undo step, then undoes and
// redoes that step. The edit time includes the recording. The project is left with the edit
// redone, and the next step starts from there.
template <typename EditFn>
Times TimeStep(QZPROJECT* project, EditFn edit) {
  Times t{};
  double t0 = bench::WallSeconds();
  UndoBegin(project, kFreeTextOp, L"bench");
  edit();
  UndoMarkModified(project);
  UndoEnd(project, FALSE);
  double t1 = bench::WallSeconds();
  Undo_OnCommand(project, kCmdEditUndo, 1);
  double t2 = bench::WallSeconds();
  Undo_OnCommand(project, kCmdEditRedo, 1);
  double t3 = bench::WallSeconds();
  t.edit = (t1 - t0) * 1e3, t.undo = (t2 - t1) * 1e3, t.redo = (t3 - t2) * 1e3;
  return t;
}

void Print(const char* what, const Times& t) {
  std::printf("  %-22s edit %9.2f ms   undo %9.2f ms   redo %9.2f ms\n", what, t.edit, t.undo, t.redo);
}

// The three steps share one project, so each works on what the one before left behind.
int Run(int eventsPerTrack) {
  QZPROJECT* project = Project_Create(FALSE, 0);
  if (!project) return 1;
  for (int t = 0; t < kTracks; ++t) {
    if (!bench::AddTrackOfEvents(project, t % 2 ? QZTRACK_VIDEO : QZTRACK_AUDIO, eventsPerTrack, [](int e) {
          return std::pair<int64_t, int64_t>{e * kEventLength, kEventLength};
        }))
      return 1;
  }
  std::printf("%d tracks x %d events (%d events)\n", kTracks, eventsPerTrack, kTracks * eventsPerTrack);
  QZTRACK* middle = *QzList_Item<QZTRACK*>(project->tracks, kTracks / 2);
  QZEVENT* event = *QzList_Item<QZEVENT*>(middle->events, eventsPerTrack / 2);
  Print("one event move", TimeStep(project, [&] {
          // The event is recorded before it moves, since undo needs the old state; the other two
          // steps keep the same order.
          UndoRecordEvent(project, event, kUndoKindEvent, 0);
          // Moves the event 3,333,333 units later, which makes it overlap the next one, as the
          // events lie end to end.
          Event_Move(project, event, event->start + kEventLength / 3, nullptr, FALSE);
        }));
  // Looked up only now, after the first step's undo and redo have run.
  QZTRACK* removed = *QzList_Item<QZTRACK*>(project->tracks, kTracks / 3);
  Print("one track delete", TimeStep(project, [&] {
          UndoRecordTrack(project, removed, kUndoKindTrackRemoved, 0);
          Project_RemoveTrack(project, removed, 0);
        }));
  // The 1,000 events come from as few tracks as hold them, whole event lists recorded.
  Print("1,000-event delete", TimeStep(project, [&] {
          // Counts down across tracks: at 50 events a track, 20 tracks are emptied; at 500, two;
          // at 5,000, the first track alone gives all 1,000 and keeps 4,000.
          int left = kBulkDelete;
          for (int t = 0; left > 0 && t < project->tracks->count; ++t) {
            QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
            UndoRecordTrack(project, track, kUndoKindEventList, 0);
            while (left > 0 && track->events->count > 0) {
              // Deleting from the end leaves the indexes of the remaining events unchanged.
              Track_DeleteEventAt(project, track, track->events->count - 1, 0, FALSE);
              --left;
            }
          }
        }));
  Project_Destroy(project, TRUE, TRUE);
  return 0;
}

}  // namespace

int main() {
  // The recorder must be in place before the first step, or there would be nothing to undo.
  ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
  for (int n : kEventsPerTrack)
    if (Run(n)) return 1;
  ModelServices_SetUndoRecorder(nullptr);
  return 0;
}
