// Four driver threads write at random into the channel list while the user
// deletes tracks and undoes on the program's thread, which replays what the
// drivers queued. Every write answers S_OK or "unknown object", nothing is
// left queued, the channel list walks exactly the project's tracks, every
// track holds values of the fader's and the pan's ranges, and undoing every
// step brings back the tracks the seed began with at the gains and mute they had.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "controlsurface/channels/channellist.h"
#include "controlsurface/manager/controlsurfacemanager.h"
#include "controlsurface/scales/surfacescales.h"
#include "model/automation/automation.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/edit/trackremoval.h"
#include "model/tests/mixer_fixture.h"
#include "persistence/undobuffer.h"
#include "persistence/undocommands.h"
#include "timeline/headers/trackcommands.h"

namespace {

constexpr int kThreads = 4, kWritesPerThread = 10000, kTracks = 12;
constexpr int kMostWriteRounds = 50;  // at most this many times the writes, waiting for the user
constexpr uint32_t kFirstSeed = 1, kLastSeed = 20;

class ChannelStressTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    savedCurrent_ = App_CurrentProject;
    App_CurrentProject = project;
    ASSERT_EQ(CControlSurface::Create(nullptr, &surface), S_OK);
    list = surface->ChannelList();
  }
  void TearDown() override {
    surface->TearDown();
    surface->Release();
    App_CurrentProject = savedCurrent_;
    MixerTest::TearDown();
  }
  float Gain(QZTRACK* track) {
    return track->automation ? track->automation->GetValue(kParamVolumeTrim, 0) : track->audio.volume;
  }
  // The handles of the audio tracks a driver's walk finds, in order.
  std::vector<uint32_t> Walk() {
    std::vector<uint32_t> handles;
    ChannelObjectId id{};
    ChannelInfo info{};
    uint32_t cursor = 0;
    if (list->GetFirst(&id, kChannelObjectChannel, &info, &cursor, kChannelFilterAudioTracks, 0) != S_OK) return {};
    while (id.channel) {
      handles.push_back(id.channel);
      if (!cursor || list->GetNext(&id, kChannelObjectChannel, &info, &cursor, kChannelFilterAudioTracks, 0) != S_OK)
        break;
    }
    return handles;
  }
  // A user's delete of one track, an undo step of its own.
  void DeleteTrack(QZTRACK* track) {
    ASSERT_TRUE(SUCCEEDED(Project_Lock(project, QZLOCK_MODIFY)));
    EXPECT_TRUE(SUCCEEDED(Track_DeleteSelected(project, track)));
    Project_Unlock(project, QZLOCK_MODIFY);
  }

  CControlSurface* surface = nullptr;
  CMPCtrlChannelList* list = nullptr;

 private:
  QZPROJECT* savedCurrent_ = nullptr;
};

TEST_F(ChannelStressTest, DriverWritesAgainstDeletesAndUndoKeepTheModelWhole) {
  const double top = Fader_PositionToGain(1.0f, kFaderFloorDb, kFaderTrimTopDb);
  for (uint32_t seed = kFirstSeed; seed <= kLastSeed; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<uint32_t> handles;
    std::vector<int32_t> made;
    for (int i = 0; i < kTracks; ++i) {
      QZTRACK* track = AddTrack(QZTRACK_AUDIO);
      ASSERT_NE(track, nullptr);
      handles.push_back(ChannelList_HandleOf(track));
      made.push_back(track->id);
    }
    const std::set<int32_t> ids(made.begin(), made.end());
    ASSERT_EQ(UndoBuffer_ClearHistory(project), S_OK);
    std::atomic<int> bad{0}, running{kThreads};
    // The drivers write on until the user has deleted a track and undone a
    // step among their writes: on a machine with few cores they could
    // otherwise be done before the user's thread had its first turn.
    std::atomic<bool> userActed{false};
    std::vector<std::thread> drivers;
    for (int t = 0; t < kThreads; ++t) {
      drivers.emplace_back([&, t] {
        std::mt19937 random(seed * 31 + t);
        for (int i = 0; i < kWritesPerThread || (!userActed && i < kWritesPerThread * kMostWriteRounds); ++i) {
          ChannelObjectId id{handles[random() % handles.size()], 0, 0, 0};
          ChannelInfo info{};
          info.volume = static_cast<float>(random() % 1001) / 1000.0f;
          info.pan = static_cast<float>(random() % 1001) / 1000.0f;
          info.state = random() % 4;  // solo and mute bits
          static constexpr uint32_t kRequests[] = {kChannelRequestVolume, kChannelRequestPan, kChannelRequestState};
          const HRESULT hr = list->SetInfo(&id, kChannelObjectChannel, &info, kRequests[random() % 3]);
          if (hr != S_OK && hr != kSurfaceUnknownObject) ++bad;
        }
        --running;
      });
    }
    std::mt19937 user(seed);
    int deleted = 0, undone = 0;
    while (running > 0) {
      const int count = Project_GetTrackCount(project);
      // The first turn deletes and the next undoes, so that both meet the
      // drivers' writes however few turns a loaded machine gives the user;
      // then the user goes on at random.
      const bool firstTurns = deleted == 0 || undone == 0;
      if (count > 2 && (deleted == 0 || (!firstTurns && user() % 3 == 0))) {
        DeleteTrack(Project_GetTrackAt(project, static_cast<int>(user() % count)));
        ++deleted;
      } else if ((firstTurns || user() % 2 == 0) && Undo_OnCommand(project, kCmdEditUndo, 0) == S_OK) {
        ++undone;
      }
      if (deleted > 0 && undone > 0) userActed = true;
      surface->OnFrameMessage(kSurfaceFrameDrainChannelCalls, 0);
      Sleep(1);  // the user's pace: the drivers get the project between edits
    }
    for (std::thread& d : drivers) d.join();
    surface->OnFrameMessage(kSurfaceFrameDrainChannelCalls, 0);
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(list->QueuedCount(), 0u);
    EXPECT_GT(deleted, 0) << "the user deleted nothing while the drivers wrote";
    EXPECT_GT(undone, 0) << "the user undid nothing while the drivers wrote";

    // What the drivers and the user left: the channel list walks the project's tracks.
    std::vector<uint32_t> expected;
    std::set<int32_t> seen;
    for (int i = 0; i < Project_GetTrackCount(project); ++i) {
      QZTRACK* track = Project_GetTrackAt(project, i);
      expected.push_back(ChannelList_HandleOf(track));
      EXPECT_TRUE(ids.count(track->id)) << "a track the seed did not make: " << track->id;
      EXPECT_TRUE(seen.insert(track->id).second) << "track " << track->id << " twice in the list";
      const float gain = Gain(track);
      EXPECT_TRUE(gain >= 0.0f && gain <= top + 1e-6) << "gain " << gain;
      ChannelObjectId id{ChannelList_HandleOf(track), 0, 0, 0};
      ChannelInfo info{};
      ASSERT_EQ(list->GetInfo(&id, kChannelObjectChannel, &info, 0, kChannelRequestPan), S_OK);
      EXPECT_TRUE(info.pan >= 0.0f && info.pan <= 1.0f) << "pan " << info.pan;
    }
    EXPECT_EQ(Walk(), expected);

    // Undoing every step gives back the seed's tracks in their order, at the
    // values they were made with (solo is no part of undo, as the header's
    // solo button makes no undo step).
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndoAll, 0)));
    surface->OnFrameMessage(kSurfaceFrameDrainChannelCalls, 0);
    ASSERT_EQ(Project_GetTrackCount(project), kTracks) << deleted << " deleted, " << undone << " undone";
    for (int i = 0; i < kTracks; ++i) {
      QZTRACK* track = Project_GetTrackAt(project, i);
      EXPECT_EQ(Gain(track), 1.0f) << "track " << i;
      ChannelObjectId id{ChannelList_HandleOf(track), 0, 0, 0};
      ChannelInfo info{};
      ASSERT_EQ(list->GetInfo(&id, kChannelObjectChannel, &info, 0, kChannelRequestState), S_OK);
      EXPECT_EQ(info.state & kChannelStateMute, 0u) << "track " << i;
      EXPECT_EQ(track->id, made[i]) << "track " << i << " came back in its place";
    }
    while (Project_GetTrackCount(project) > 0) Project_RemoveTrack(project, Project_GetTrackAt(project, 0), 0);
  }
}

}  // namespace
