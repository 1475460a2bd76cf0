// Metadata items a project file carries on the project, a track and an event
// (each item a key and its bytes): tavro.exe opens such a file and saves it
// again, and the saved file holds every item with its bytes, on the same
// owners, as the file it opened.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "media/metadataitems.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "framework/memorystream.h"
#include "framework/tests/streambytes.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

constexpr GUID kFirstKey = {0x6d1f0a01, 0x1111, 0x4a4a, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID kSecondKey = {0x6d1f0a02, 0x2222, 0x4b4b, {8, 7, 6, 5, 4, 3, 2, 1}};

// The metadata containers of a project: its own, its first track's and that
// track's first event's.
struct Owners {
  GenericMetadataContainer* project = nullptr;
  GenericMetadataContainer* track = nullptr;
  GenericMetadataContainer* event = nullptr;
};

Owners OwnersOf(QZPROJECT* project) {
  Owners owners;
  owners.project = project->metadata;
  QZTRACK* track = Project_GetTrackCount(project) > 0 ? Project_GetTrackAt(project, 0) : nullptr;
  if (!track) return owners;
  owners.track = track->metadata;
  if (track->events && track->events->count > 0)
    if (QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0)) owners.event = event->metadata;
  return owners;
}

// What each owner holds: its items in their stored form, in order.
std::string ItemsOf(const GenericMetadataContainer* container) {
  if (!container) return {};
  IQzMemoryBufferStream* stream = nullptr;
  if (FAILED(QzMemoryBufferStream_Create(&stream))) return {};
  container->WriteItems(stream, 0);
  std::string bytes = StreamBytes(stream);
  return std::to_string(container->count) + ":" + bytes;
}

struct Seen {
  HRESULT opened = E_FAIL;
  std::string project, track, event;
};

Seen ReadItems(const std::wstring& path) {
  Seen seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  const Owners owners = OwnersOf(project);
  seen.project = ItemsOf(owners.project);
  seen.track = ItemsOf(owners.track);
  seen.event = ItemsOf(owners.event);
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

// The project tavro.exe made, given items on each owner (two on the event).
void AddItems(const std::wstring& made, const std::wstring& saved) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  const Owners owners = OwnersOf(project);
  ASSERT_TRUE(owners.project && owners.track && owners.event) << "the tone's project, track and event";
  const std::string texts[] = {"project notes", "track notes", "event: scene 4, take 2", "event: circled"};
  ASSERT_TRUE(SUCCEEDED(owners.project->SetItem(kFirstKey, uint32_t(texts[0].size()), texts[0].data(), nullptr)));
  ASSERT_TRUE(SUCCEEDED(owners.track->SetItem(kFirstKey, uint32_t(texts[1].size()), texts[1].data(), nullptr)));
  ASSERT_TRUE(SUCCEEDED(owners.event->SetItem(kFirstKey, uint32_t(texts[2].size()), texts[2].data(), nullptr)));
  ASSERT_TRUE(SUCCEEDED(owners.event->SetItem(kSecondKey, uint32_t(texts[3].size()), texts[3].data(), nullptr)));
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

TEST(MetadataJourney, MetadataItemsOfTheProjectTracksAndEventsSurviveOpeningAndSavingAgain) {
  const std::wstring work = WorkFolder(L"metadata items");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", tagged = work + L"tagged.tav";
  const std::wstring again = work + L"again.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 440, made));
  ASSERT_NO_FATAL_FAILURE(AddItems(made, tagged));
  const Seen first = ReadItems(tagged);
  ASSERT_TRUE(SUCCEEDED(first.opened)) << std::hex << first.opened;
  ASSERT_EQ(first.project.substr(0, 2), "1:");
  ASSERT_EQ(first.track.substr(0, 2), "1:");
  ASSERT_EQ(first.event.substr(0, 2), "2:");
  {
    // The user opens the file and saves it under another name.
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(tagged) + L" -SAVEAS:" + Quoted(again) + L" -EXIT")) << program.Failure();
    ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << program.Failure();
    ASSERT_EQ(program.WaitForExit(), 0u);
  }
  const Seen saved = ReadItems(again);
  ASSERT_TRUE(SUCCEEDED(saved.opened)) << std::hex << saved.opened;
  EXPECT_EQ(saved.project, first.project);
  EXPECT_EQ(saved.track, first.track);
  EXPECT_EQ(saved.event, first.event);
}

}  // namespace
}  // namespace journey
