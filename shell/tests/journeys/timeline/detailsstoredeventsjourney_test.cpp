// Events another program put on the clipboard one by one (each with the id of
// its track) pasted over the Edit Details rows: the whole grid selected by a
// click on its corner and Paste replaces the project's event with the stored
// ones, the one whose track id the project lacks on a new audio track at the
// end (the window's right-click menu's Paste); the saved project holds them
// on their tracks at their times, and one Ctrl+Z then Ctrl+S brings the first
// project back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/memorystream.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "model/storage/eventstream.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/clipboardbytes.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/detailswindow.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr wchar_t kStoredEventsFormat[] = L"Ulvo Tavro Data 5.0";
constexpr uint32_t kStoredEventsHeaderWords = 16;  // the 64-byte header
constexpr uint32_t kStoredEventsMagic = 48;
constexpr uint32_t kStoredEventsContent = 37;  // events stored one by one
constexpr uint32_t kStoredEventsViewWord = 10;
constexpr uint32_t kStoredEventsWholeRowsWord = 13;
constexpr uint32_t kStoredEventsEventsView = 1;
constexpr int32_t kStoredEventsUnknownId = 424242;
constexpr int64_t kStoredEventsSecond = 10000000;
constexpr int64_t kStoredEventsLaterStart = 3 * kStoredEventsSecond;


struct SeenEvent {
  int track;
  int type;
  int64_t start;
  int64_t length;
  bool operator==(const SeenEvent&) const = default;
};

// Every event of the saved project as (track, type, start, length); false
// until the file opens.
bool SavedEvents(const std::wstring& path, std::vector<SeenEvent>* events) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return false;
  events->clear();
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int e = 0; track->events && e < track->events->count; ++e) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      events->push_back({t, event->type, event->start, event->length});
    }
  }
  Project_Destroy(project, TRUE, FALSE);
  return true;
}

// The clip as a program that stores events one by one writes it: the tone's
// event on its own track (by that track's id) and again at 3 s on a track
// the project does not know.
std::vector<uint8_t> StoredEventsClip(const std::wstring& path, int64_t* length) {
  QZPROJECT* project = nullptr;
  std::vector<uint8_t> clip;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return clip;
  QZTRACK* track = project->tracks && project->tracks->count ? *QzList_Item<QZTRACK*>(project->tracks, 0) : nullptr;
  QZEVENT* event = track && track->events && track->events->count ? *QzList_Item<QZEVENT*>(track->events, 0) : nullptr;
  IQzMemoryBufferStream* stream = nullptr;
  if (event && SUCCEEDED(QzMemoryBufferStream_Create(&stream))) {
    *length = event->length;
    uint32_t header[kStoredEventsHeaderWords] = {kStoredEventsMagic, kStoredEventsContent, 2};
    header[kStoredEventsViewWord] = kStoredEventsEventsView;
    header[kStoredEventsWholeRowsWord] = 1;
    const int32_t ids[] = {track->id, kStoredEventsUnknownId};
    const uint32_t count = 2;
    bool ok = SUCCEEDED(stream->Write(header, sizeof(header), nullptr)) &&
              SUCCEEDED(stream->Write(&count, sizeof(count), nullptr)) &&
              SUCCEEDED(stream->Write(ids, sizeof(ids), nullptr));
    ok = ok && SUCCEEDED(stream->Write(&ids[0], sizeof(ids[0]), nullptr)) &&
         SUCCEEDED(Event_PersistRecord(event, stream, TRUE));
    event->start = kStoredEventsLaterStart;
    ok = ok && SUCCEEDED(stream->Write(&ids[1], sizeof(ids[1]), nullptr)) &&
         SUCCEEDED(Event_PersistRecord(event, stream, TRUE));
    void* data = nullptr;
    ULONG size = 0;
    stream->GetBuffer(&data, &size);
    if (ok) clip.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    stream->Release();
  }
  Project_Destroy(project, TRUE, FALSE);
  return clip;
}

bool PutOnClipboard(const std::vector<uint8_t>& clip) {
  const UINT format = RegisterClipboardFormatW(kStoredEventsFormat);
  return format && PutClipboardBlocks({{format, clip}});
}

// Ctrl+S until the saved file holds `expected` (keys typed while the command
// before them still runs can be lost on a loaded machine).
bool SaveHolds(RunningProgram& program, const std::wstring& path, const std::vector<SeenEvent>& expected,
               std::vector<SeenEvent>* seen) {
  return SaveUntilHolds(program, path, false, [&] { return SavedEvents(path, seen) && *seen == expected; });
}

TEST(DetailsStoredEventsJourney, EventsStoredOneByOnePasteOverTheRowsOntoTheTracksTheirIdsName) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring project = WorkFolder(L"DetailsStoredEvents") + L"tone.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), project));
  std::vector<SeenEvent> first;
  ASSERT_TRUE(SavedEvents(project, &first));
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(first[0].type, QZTRACK_AUDIO);
  int64_t length = 0;
  const std::vector<uint8_t> clip = StoredEventsClip(project, &length);
  ASSERT_FALSE(clip.empty());

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  HWND grid = OpenDetailsGrid(program);
  ASSERT_NE(grid, nullptr) << "no Edit Details window; " << program.Failure();
  ASSERT_TRUE(PutOnClipboard(clip));
  program.Click(grid, {4, 4});  // the corner: the whole grid
  ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == grid; })) << program.Failure();
  // The window's own menu: a right-click on the corner, then Paste by its letter.
  program.RightClick(grid, {4, 4});
  ASSERT_TRUE(program.WaitUntil([&] { return FindWindowW(L"#32768", nullptr) != nullptr; }))
      << "no menu; " << program.Failure();
  program.PressKeys({'P'});
  ASSERT_TRUE(program.WaitUntil([&] { return FindWindowW(L"#32768", nullptr) == nullptr; }))
      << "the menu stays; " << program.Failure();

  const std::vector<SeenEvent> pasted = {{0, QZTRACK_AUDIO, 0, length},
                                         {1, QZTRACK_AUDIO, kStoredEventsLaterStart, length}};
  std::vector<SeenEvent> seen;
  EXPECT_TRUE(SaveHolds(program, project, pasted, &seen))
      << seen.size() << " events saved; " << program.Failure();
  // One undo takes the paste back, new track and all.
  program.PressKeys({VK_CONTROL, 'Z'});
  EXPECT_TRUE(SaveHolds(program, project, first, &seen)) << seen.size() << " events saved; " << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
