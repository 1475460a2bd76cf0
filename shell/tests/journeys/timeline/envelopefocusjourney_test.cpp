// With the envelope tool the envelopes edited are the focus track's: a user
// who draws a time selection over two tracks' volume envelopes, moves the
// focus from the first track to the second with the track list's keys and
// presses Delete back in the event area takes the second track's points out
// (all but its first, which an envelope keeps) and leaves the first track's
// as they were (the saved file read back).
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

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kEnvelopeFocusTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr WPARAM kEnvelopeFocusToolCommand = 32179;  // Edit > Editing Tool > Envelope
constexpr int64_t kSecond = 10000000;
constexpr int kPointCount = 3;

std::wstring EnvelopeFocusQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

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

// The saved one-track project made two tracks of the tone, each with its
// volume points (the second track's values apart from the first's).
HRESULT MakeTwoTracks(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  HRESULT hr = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(hr)) return hr;
  QZTRACK* first = Project_GetTrackAt(project, 0);
  QZTRACK* second = nullptr;
  hr = first ? Project_DuplicateTrack(project, first, &second, 1) : E_FAIL;
  if (SUCCEEDED(hr) && second) {
    EnvelopeList_Clear(&first->envelopes);
    EnvelopeList_Clear(&second->envelopes);
    hr = AddVolumePoints(first, 0.5f);
    if (SUCCEEDED(hr)) hr = AddVolumePoints(second, 1.0f);
  } else if (SUCCEEDED(hr)) {
    hr = E_FAIL;
  }
  if (SUCCEEDED(hr)) hr = Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(project, TRUE, FALSE);
  return hr;
}

std::vector<PointSeen> VolumeOf(const ProjectSeen& seen, size_t track) {
  return track < seen.tracks.size() ? seen.tracks[track].volumePoints : std::vector<PointSeen>{};
}

TEST(EnvelopeFocusJourney, DeleteWithTheEnvelopeToolTakesThePointsOfTheTrackTheFocusMovedTo) {
  const std::wstring media = MediaFolder();
  if (media.empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"EnvelopeFocusJourney");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((media + L"tone.wav").c_str(), tone.c_str(), FALSE));
  const std::wstring saved = work + L"focus.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(EnvelopeFocusQuoted(tone) + L" -SAVEAS:" + EnvelopeFocusQuoted(saved) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_EQ(MakeTwoTracks(saved), S_OK);
  const ProjectSeen before = ReadProject(saved);
  ASSERT_EQ(before.trackCount, 2);
  ASSERT_EQ(VolumeOf(before, 0).size(), size_t(kPointCount));
  ASSERT_EQ(VolumeOf(before, 1).size(), size_t(kPointCount));

  RunningProgram program;
  ASSERT_TRUE(program.Start(EnvelopeFocusQuoted(saved))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kEnvelopeFocusTrackViewClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  PostMessageW(program.Frame(), WM_COMMAND, kEnvelopeFocusToolCommand, 0);
  // The time selection from the cursor at the start to the project's end.
  program.PressKeys({VK_SHIFT, VK_END});
  // The track list takes the keys: the first track, then the second.
  program.PressKeys({VK_TAB});
  program.PressKeys({VK_HOME});
  program.PressKeys({VK_DOWN});
  // Back in the event area, Delete takes the selected time's points.
  program.PressKeys({VK_TAB});
  program.PressKeys({VK_DELETE});

  const ULONGLONG written = EnvelopeFocusWriteTime(saved);
  program.PressKeys({VK_CONTROL, 'S'});
  ProjectSeen after;
  ASSERT_STEP(program.WaitUntil([&] {
                if (EnvelopeFocusWriteTime(saved) == written) return false;
                after = ReadProject(saved);
                return SUCCEEDED(after.opened);
              }),
              program);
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

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
