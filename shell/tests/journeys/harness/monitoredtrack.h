// A project made for a journey given a first audio track that records from
// the program's first input (the test signal when no recording device is
// there) into the work folder, and monitors that input.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/core/tracklist.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "persistence/projectsave.h"

namespace journey {

constexpr int32_t kFirstRecordInput = 0;  // the test signal on a machine with no recording device
constexpr uint32_t kTrackMonitorOn = 0x2;  // the track's input monitoring, in any mode

struct MonitoredInput {
  uint32_t monitorMode = 0;                 // bits 2 to 4 of the track's monitor field
  std::optional<int32_t> channelMode;       // the input's channels; unset: the preference's
};

// The project at `made`, holding one track, saved to `saved` with a first
// track named Voice that records into `work` and monitors its input.
inline void AddMonitoredInputTrack(const std::wstring& made, const std::wstring& saved, const std::wstring& work,
                                   const MonitoredInput& input = {}) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  const int tracks = Project_GetTrackCount(project);
  QZTRACK* track = nullptr;
  const bool added =
      tracks == 1 && SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, 0, L"Voice", FALSE)) && track;
  const bool first = added && Project_GetTrackAt(project, 0) == track;
  if (!first) Project_Destroy(project, TRUE, FALSE);
  ASSERT_EQ(tracks, 1) << "the made project's one track";
  ASSERT_TRUE(added) << "the monitored track";
  ASSERT_TRUE(first) << "the monitored track comes first";
  track->audio.recordInput = kFirstRecordInput;
  track->audio.recordInputKind = QZINPUT_DEVICE;
  if (input.channelMode) track->audio.recordChannelMode = *input.channelMode;
  track->audio.monitorPhase |= kTrackMonitorOn | input.monitorMode;
  const HRESULT folder = Project_SetFolderPath(work.c_str(), project, QZFOLDER_RECORD);
  const HRESULT save = SUCCEEDED(folder) ? Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE)
                                         : folder;
  Project_Destroy(project, TRUE, FALSE);
  EXPECT_EQ(folder, S_OK) << "the record folder";
  EXPECT_EQ(save, S_OK) << "the saved project";
}

}  // namespace journey
