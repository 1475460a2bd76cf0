// Adding files as CD tracks when the timeline cannot take the file: the time
// the add opened, the CD tracks it moved and any event it split go back, and
// no undo step is left.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "disc/cdaddfiles.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/markerstreams.h"
#include "model/services/undorecorder.h"
#include "persistence/markerstreamsmodelservice.h"
#include "persistence/undobuffer.h"
#include "persistence/undorecordermodelservice.h"
#include "timeline/view/layout/maintimelinestate.h"

namespace cdaddfiles_test {

constexpr int64_t kUnitsPerSecond = 10000000;
using Spans = std::vector<std::pair<int64_t, int64_t>>;  // (start, length) in units

// Gives each test a project with one 30-second audio event, two CD tracks over it, an undo store
// and a current timeline that has no view. The global services, the undo folder and the current
// timeline are replaced in SetUp and put back or cleared in TearDown.
class CdAddFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test programs running at the same time out of each other's folder.
    folder_ = std::wstring(temp) + L"tavro-cdaddfiles-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    UndoFiles_SetFolder(folder_.c_str());
    ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
    ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
    project_ = Project_Create(FALSE, 0);
    ASSERT_NE(project_, nullptr);
    // The test reads its change count through this store, so set-up stops here if there is none.
    ASSERT_NE(UndoBuffer_Store(project_), nullptr);
    // A listed record with one second of sound, as the file's opening makes it.
    wave_ = folder_ + L"\\song.wav";
    // No file is written under this path; the media record alone stands for it.
    QZMEDIA* media = Media_Create(wave_.c_str());
    ASSERT_NE(media, nullptr);
    media->AddStream(kMediaStreamAudio, kUnitsPerSecond);
    ASSERT_TRUE(SUCCEEDED(project_->mediaList.Add(media)));
    QZTRACK* audio = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&audio, project_, QZTRACK_AUDIO, -1, nullptr, TRUE)));
    QZEVENT* event = nullptr;
    ASSERT_EQ(Track_AddEvent(&event, project_, audio, 0, 30 * kUnitsPerSecond), S_OK);
    Project_UpdateLength(project_, TRUE, FALSE);
    // The tracks cover 0 to 10 s and 12 to 20 s, with a two-second gap between them. Each is
    // inserted at the list's count, which appends it and keeps them in time order.
    for (const auto& [at, length] : Spans{{0, 10 * kUnitsPerSecond}, {12 * kUnitsPerSecond, 8 * kUnitsPerSecond}}) {
      _qzmarker* m = nullptr;
      ASSERT_EQ(Marker_Create(&m, at, length, QZMARKER_F_REGION, nullptr, nullptr), S_OK);
      tQZLIST* list = Project_GetCDTrackList(project_);
      ASSERT_EQ(QzList_InsertList(list, list->count, &m, 1), S_OK);
    }
    // A timeline whose view the drop cannot find: the timeline's own add fails
    // after the CD add has opened its time.
    ctx_.project = project_;
    ctx_.focusTrack = 0;
    timeline_.ctx = &ctx_;
    // The current timeline is a global, so the previous one is kept for TearDown to restore.
    saved_ = MainTimeline_Current;
    MainTimeline_Current = &timeline_;
  }
  void TearDown() override {
    MainTimeline_Current = saved_;
    // Destroyed while the undo recorder, the marker streams and the undo folder are still set. The
    // pointer is null if SetUp stopped early, as TearDown runs even then.
    if (project_) Project_Destroy(project_, TRUE, TRUE);
    ModelServices_SetUndoRecorder(nullptr);
    ModelServices_SetMarkerStreams(nullptr);
    UndoFiles_SetFolder(nullptr);
    WIN32_FIND_DATAW found;
    HANDLE walk = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (walk != INVALID_HANDLE_VALUE) {
      // RemoveDirectoryW only takes an empty folder, so the files go first. The walk also returns
      // the entries "." and "..", on which DeleteFileW merely fails.
      do DeleteFileW((folder_ + L"\\" + found.cFileName).c_str());
      while (FindNextFileW(walk, &found));
      FindClose(walk);
    }
    RemoveDirectoryW(folder_.c_str());
  }
  // Flattens the events of all tracks in list order, taking a missing list as empty. A split left
  // behind would show as an extra entry: the event cut at 17 s would read (0, 17 s) and (17 s, 13
  // s).
  Spans Events() const {
    Spans out;
    const tQZLIST* tracks = project_->tracks;
    for (int t = 0; tracks && t < tracks->count; ++t) {
      const QZTRACK* track = *QzList_Item<QZTRACK*>(tracks, t);
      for (int i = 0; track->events && i < track->events->count; ++i) {
        const QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
        out.push_back({e->start, e->length});
      }
    }
    return out;
  }
  // Reads the marker list in its own order, so a track that was moved, resized or reordered makes
  // the comparison fail.
  Spans CdTracks() const {
    Spans out;
    const tQZLIST* list = Project_GetCDTrackList(project_);
    for (int i = 0; list && i < list->count; ++i) {
      const _qzmarker* m = *QzList_Item<_qzmarker*>(list, i);
      out.push_back({m->position, m->length});
    }
    return out;
  }
  std::wstring folder_, wave_;
  QZPROJECT* project_ = nullptr;
  TrackViewContext ctx_{};
  MainTimeline timeline_{};
  MainTimeline* saved_ = nullptr;
};

TEST_F(CdAddFiles, AFileTheTimelineCannotTakeLeavesTheProjectAsItWas) {
  const struct {
    const char* name;
    int64_t cursor;
  } cases[] = {
      {"at the disc's start (the first track moves)", 0},
      {"after the tracks (the event is split there)", 17 * kUnitsPerSecond},
  };
  // Taken once, before the loop: the second case runs on the same project, so anything left over
  // from the first would show there as well.
  const Spans events = Events(), tracks = CdTracks();
  // Counted separately because Events() cannot show an added track that holds no events.
  const int trackCount = project_->tracks->count;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both fields are set for each case, so nothing that an earlier add did to the cursor or
    // selection carries over.
    ctx_.cursor = c.cursor, ctx_.selectionLength = 0;
    const HRESULT hr = CD_AddFilesToCDLayout({CdLayoutFile{wave_.c_str()}, CdLayoutFile{wave_.c_str()}});
    // Any failure code will do; what matters is the state of the project afterwards.
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    EXPECT_EQ(Events(), events);
    EXPECT_EQ(CdTracks(), tracks);
    EXPECT_EQ(project_->tracks->count, trackCount);
    // The set-up's own edits are not counted here, so 0 means that the failed add left no step.
    EXPECT_EQ(UndoBuffer_Store(project_)->changesSinceSave, 0);
  }
}

}  // namespace cdaddfiles_test
