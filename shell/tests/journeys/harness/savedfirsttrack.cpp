/*
 * Has the running program save its project, opens that file in this process and passes its first
 * track to the caller's reader.
 */
#include "shell/tests/journeys/harness/savedfirsttrack.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"

namespace journey {

int32_t SavedFirstAudioTrack(RunningProgram& program, const std::wstring& saved,
                             const std::function<int32_t(const QZTRACK& track)>& read) {
  // With the old file gone, the open below cannot succeed on an earlier save.
  DeleteFileW(saved.c_str());
  if (!program.HandOverAndWait(L"-SAVEAS:\"" + saved + L"\"")) {
    ADD_FAILURE() << "the save was not handed over: " << program.Failure();
    return kSavedTrackNotRead;
  }
  QZPROJECT* project = nullptr;
  program.WaitUntil([&] { return SUCCEEDED(Project_OpenFromPath(saved.c_str(), &project, FALSE)) && project; });
  if (!project) return kSavedTrackNotRead;
  const QZTRACK* track = Project_GetTrackAt(project, 0);
  // `read` must take its value out at once: the project is destroyed right after, and its track
  // should not be used beyond that.
  const int32_t value = track && track->type == QZTRACK_AUDIO ? read(*track) : kSavedTrackNotRead;
  Project_Destroy(project, TRUE, FALSE);
  return value;
}

}  // namespace journey
