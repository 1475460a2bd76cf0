/*
 * Builds a project through the model's own calls and reads one back the same way, inside the
 * test's process. The making starts from an empty project the program saved and adds medium,
 * track, event and take, each later step using objects the earlier ones returned, then saves under
 * a second path. The reading copies plain values out of the opened project, so its result stays
 * good after the project is destroyed.
 */
#include "shell/tests/journeys/harness/generatedmediaproject.h"

#include <gtest/gtest.h>

#include "kernel/base/qzlist.h"
#include "media/mediarecord.h"
#include "model/automation/automation.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/media/generatedmedia.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/journeyplugins.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

void MakeGeneratedMediaProject(const std::wstring& work, const std::wstring& path, const GeneratedProjectShape& shape) {
  // `work` is joined to the name as it stands, so it has to end in a backslash.
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(L"", made));
  ASSERT_TRUE(FileExists(made));
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  QZMEDIA* media = nullptr;
  ASSERT_EQ(Project_CreateGeneratedMedia(project, kTestColourGenerator, shape.length, &media, -1), S_OK);
  ASSERT_NE(media, nullptr);
  QZTRACK* track = nullptr;
  ASSERT_EQ(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE), S_OK);
  ASSERT_NE(track, nullptr);
  // Zero is a level like any other and is stored; only a negative one leaves the track's
  // automation alone.
  if (shape.compositeLevel >= 0) {
    ASSERT_NE(track->automation, nullptr);
    track->automation->StoreValue(kParamCompositeLevel, 0, 0, shape.compositeLevel);
  }
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, shape.length), S_OK);
  QZTAKE pattern{};
  pattern.length = shape.length;
  ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
  if (shape.rulerOffset) project->time.rulerOffset = shape.rulerOffset;
  if (shape.trackHeight) track->height = shape.trackHeight;
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

SavedGeneratedMedium ReadSavedGeneratedMedium(const std::wstring& path) {
  SavedGeneratedMedium seen;
  // Made before the project is opened, so that it goes only on return, after Project_Destroy has
  // run.
  const JourneyPlugIns plugIns;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  // A failed open leaves the lengths at -1 and the width at 0, with the reason in `opened`.
  if (FAILED(seen.opened) || !project) return seen;
  seen.time = project->time;
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    // Tracks of another type or without events are passed over. With no track left, the lengths
    // stay -1, which tells a medium that was not found from one of length 0; an event without an
    // active take likewise fills in only its own length.
    if (track->type != QZTRACK_VIDEO || !track->events || track->events->count < 1) continue;
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
    seen.event = event->length;
    if (const QZTAKE* take = event->activeTake) {
      seen.take = take->length;
      if (const MediaStream* stream = take->media ? take->media->GetStream(0) : nullptr) {
        seen.medium = stream->length;
        seen.width = stream->width;
      }
    }
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

}  // namespace journey
