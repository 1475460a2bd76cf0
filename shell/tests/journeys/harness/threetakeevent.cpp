/*
 * Builds the three-take event through the model functions alone: the project is opened from one
 * path, edited in memory and written to the other. Each step is checked by a fatal gtest
 * assertion, which returns from this function at the first failure, so the save is reached only
 * when the earlier steps held.
 */
#include "shell/tests/journeys/harness/threetakeevent.h"

#include <gtest/gtest.h>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/projectcontents.h"

namespace journey {
namespace {

constexpr int kMadeEvents = 2;  // one a clip
constexpr int kTakesGiven = 3;

}  // namespace

void SaveFirstEventWithThreeTakes(const std::wstring& made, const std::wstring& saved,
                                  const std::function<void(QZEVENT* first)>& more) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  QZTRACK* track = FirstVideoTrack(project);
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(track->events && track->events->count == kMadeEvents) << "events on the video track";
  QZEVENT* first = *QzList_Item<QZEVENT*>(track->events, 0);
  QZEVENT* second = *QzList_Item<QZEVENT*>(track->events, 1);
  // Both media pointers are read before any take is added, so neither depends on which take is
  // active after the adds.
  QZMEDIA* firstClip = first->activeTake->media;
  QZMEDIA* secondClip = second->activeTake->media;
  ASSERT_EQ(Event_AddTake(project, first, secondClip, first->activeTake, TRUE, FALSE), S_OK);
  ASSERT_EQ(Event_AddTake(project, first, firstClip, first->activeTake, TRUE, FALSE), S_OK);
  ASSERT_EQ(Event_GetTakeCount(first), kTakesGiven);
  more(first);
  // A fatal assertion inside `more` returns from that callback only; without this check the
  // half-edited project would still be saved.
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

}  // namespace journey
