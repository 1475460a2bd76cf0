// With the envelope tool the envelopes edited are the focus track's: a user
// who draws a time selection over two tracks' volume envelopes, moves the
// focus from the first track to the second with the track list's keys and
// presses Delete back in the event area takes the second track's points out
// (all but its first, which an envelope keeps) and leaves the first track's
// as they were (the saved file read back). Copied with Ctrl+C, the first
// track's points go with Ctrl+V to a second track that has no envelope yet:
// it gets a volume envelope holding them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/trackcopy.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedprojectedit.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kEnvelopeFocusTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr WPARAM kEnvelopeFocusToolCommand = 32179;  // Edit > Editing Tool > Envelope
constexpr int64_t kSecond = 10000000;
constexpr int kPointCount = 3;


ULONGLONG EnvelopeFocusWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Three volume points inside the tone (0.5, 1 and 1.5 s) on a track.
HRESULT AddVolumePoints(QZTRACK* track, float base) {
  tQZENVELOPE_PT points[kPointCount]{};
  for (int i = 0; i < kPointCount; ++i) {
    points[i].time = kSecond / 2 * (i + 1);
    points[i].value = base + 0.25f * static_cast<float>(i);
    points[i].curve = kCurveLinear;
  }
  return EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0, 2, 1, kEnvVolume, kPointCount, points);
}

// The saved one-track project made two tracks of the tone, the first with
// its volume points, the second with points of other values or, without
// `secondHasPoints`, with no envelope at all.
HRESULT MakeTwoTracks(const std::wstring& path, bool secondHasPoints) {
  return EditSavedProject(path, [secondHasPoints](QZPROJECT* project) {
    QZTRACK* first = Project_GetTrackAt(project, 0);
    QZTRACK* second = nullptr;
    HRESULT hr = first ? Project_DuplicateTrack(project, first, &second, 1) : E_FAIL;
    if (SUCCEEDED(hr) && !second) hr = E_FAIL;
    if (FAILED(hr)) return hr;
    EnvelopeList_Clear(&first->envelopes);
    EnvelopeList_Clear(&second->envelopes);
    hr = AddVolumePoints(first, 0.5f);
    if (SUCCEEDED(hr) && secondHasPoints) hr = AddVolumePoints(second, 1.0f);
    return hr;
  });
}

std::vector<PointSeen> VolumeOf(const ProjectSeen& seen, size_t track) {
  return track < seen.tracks.size() ? seen.tracks[track].volumePoints : std::vector<PointSeen>{};
}

// The tone's project saved by tavro.exe, made two tracks (see MakeTwoTracks)
// and read back into `*before`.
void SaveTwoTracks(const std::wstring& work, const std::wstring& saved, bool secondHasPoints, ProjectSeen* before) {
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT"))
      << maker.Failure();
  ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
  ASSERT_EQ(maker.WaitForExit(), 0u);
  ASSERT_EQ(MakeTwoTracks(saved, secondHasPoints), S_OK);
  *before = ReadProject(saved);
  ASSERT_EQ(before->trackCount, 2);
  ASSERT_EQ(VolumeOf(*before, 0).size(), size_t(kPointCount));
  ASSERT_EQ(VolumeOf(*before, 1).size(), secondHasPoints ? size_t(kPointCount) : 0u)
      << "the second track's volume points before the journey";
}

// The project opened, the event area focused and the envelope tool chosen,
// the time selection drawn from the start to the project's end.
void OpenWithEnvelopeTool(RunningProgram& program, const std::wstring& saved) {
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kEnvelopeFocusTrackViewClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  PostMessageW(program.Frame(), WM_COMMAND, kEnvelopeFocusToolCommand, 0);
  program.PressKeys({VK_SHIFT, VK_END});
}

// Ctrl+S, and the project read back once the file has changed.
ProjectSeen SaveAndRead(RunningProgram& program, const std::wstring& saved) {
  const ULONGLONG written = EnvelopeFocusWriteTime(saved);
  program.PressKeys({VK_CONTROL, 'S'});
  ProjectSeen after;
  EXPECT_TRUE(program.WaitUntil([&] {
    if (EnvelopeFocusWriteTime(saved) == written) return false;
    after = ReadProject(saved);
    return SUCCEEDED(after.opened);
  })) << program.Failure();
  return after;
}

void CloseWithoutSaving(RunningProgram& program) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(EnvelopeFocusJourney, DeleteWithTheEnvelopeToolTakesThePointsOfTheTrackTheFocusMovedTo) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"EnvelopeFocusJourney");
  const std::wstring saved = work + L"focus.tav";
  ProjectSeen before;
  ASSERT_NO_FATAL_FAILURE(SaveTwoTracks(work, saved, true, &before));

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(OpenWithEnvelopeTool(program, saved));
  // The track list takes the keys: the first track, then the second.
  program.PressKeys({VK_TAB});
  program.PressKeys({VK_HOME});
  program.PressKeys({VK_DOWN});
  // Back in the event area, Delete takes the selected time's points.
  program.PressKeys({VK_TAB});
  program.PressKeys({VK_DELETE});

  const ProjectSeen after = SaveAndRead(program, saved);
  ASSERT_EQ(after.trackCount, 2) << "a key went to the track list and deleted a track";
  const std::vector<PointSeen> kept = VolumeOf(after, 0), taken = VolumeOf(after, 1);
  ASSERT_EQ(kept.size(), size_t(kPointCount)) << "the first track lost points it no longer had the focus for";
  for (int i = 0; i < kPointCount; ++i) {
    EXPECT_EQ(kept[i].time, VolumeOf(before, 0)[i].time) << "point " << i;
    EXPECT_FLOAT_EQ(kept[i].value, VolumeOf(before, 0)[i].value) << "point " << i;
  }
  // An envelope keeps its first point: the two after it inside the selection go.
  ASSERT_EQ(taken.size(), 1u) << "Delete did not take the focus track's points inside the time selection";
  EXPECT_EQ(taken[0].time, VolumeOf(before, 1)[0].time);
  EXPECT_FLOAT_EQ(taken[0].value, VolumeOf(before, 1)[0].value);
  CloseWithoutSaving(program);
}

TEST(EnvelopeFocusJourney, PointsCopiedFromOneTrackArePastedIntoANewVolumeEnvelopeOfTheFocusTrack) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"EnvelopeFocusJourneyPaste");
  const std::wstring saved = work + L"paste.tav";
  ProjectSeen before;
  ASSERT_NO_FATAL_FAILURE(SaveTwoTracks(work, saved, false, &before));

  StoreSnapshot store;  // the pasted envelope's kind is stored as shown
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(OpenWithEnvelopeTool(program, saved));
  // The first track focused, its points of the selection copied.
  program.PressKeys({VK_TAB});
  program.PressKeys({VK_HOME});
  program.PressKeys({VK_TAB});
  program.PressKeys({VK_CONTROL, 'C'});
  // The second track focused, the points pasted at the selection's start.
  program.PressKeys({VK_TAB});
  program.PressKeys({VK_DOWN});
  program.PressKeys({VK_TAB});
  program.PressKeys({VK_CONTROL, 'V'});

  const ProjectSeen after = SaveAndRead(program, saved);
  ASSERT_EQ(after.trackCount, 2);
  const std::vector<PointSeen> source = VolumeOf(after, 0), pasted = VolumeOf(after, 1);
  ASSERT_EQ(source.size(), size_t(kPointCount)) << "the copy changed the first track's points";
  // The new envelope may hold its own first point at the start; the copied
  // points follow it at their times with their values.
  ASSERT_GE(pasted.size(), size_t(kPointCount)) << "Ctrl+V gave the focus track no volume points";
  const size_t first = pasted.size() - kPointCount;
  for (int i = 0; i < kPointCount; ++i) {
    EXPECT_EQ(pasted[first + i].time, VolumeOf(before, 0)[i].time) << "point " << i;
    EXPECT_FLOAT_EQ(pasted[first + i].value, VolumeOf(before, 0)[i].value) << "point " << i;
  }
  CloseWithoutSaving(program);
}

}  // namespace
}  // namespace journey
