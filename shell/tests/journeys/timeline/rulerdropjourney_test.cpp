// Files dragged from the shell onto the time ruler and marker bars of the
// running program go onto new tracks inserted at the top, above the tracks
// that were there: a camera clip's picture on a new video track with its
// sound on a new audio track below it, in one step that Ctrl+Z takes back.
// With "Default Explorer Drag Mode" stored as across tracks (metric 10387),
// read when the program starts, two sounds dropped there get a track each,
// starting together, where the default mode puts them one after the other
// on one track, and so do they when Ctrl is tapped during a drag that
// started in the default mode. Ctrl+S shows each result in the saved project.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kDropLayoutMetric[] = L"10387";
constexpr DWORD kAcrossTracks = 1;
// The bars above the tracks begin at the strip's top.
constexpr int kBarsY = 3;


std::wstring Copy(const std::wstring& file, const std::wstring& folder, const std::wstring& name) {
  const std::wstring to = folder + name;
  CopyFileW(file.c_str(), to.c_str(), FALSE);
  return to;
}

std::string Describe(const ProjectSeen& project) {
  std::string text = std::to_string(project.trackCount) + " tracks:";
  for (size_t t = 0; t < project.tracks.size(); ++t)
    text += std::string(" ") + (project.tracks[t].type == QZTRACK_VIDEO ? "video" : "audio");
  for (const EventSeen& e : project.events)
    text += "; track " + std::to_string(e.trackIndex) + " at " + std::to_string(e.start) + " " + Narrow(e.mediaPath);
  return text;
}

std::vector<EventSeen> EventsOf(const ProjectSeen& project, const std::wstring& media) {
  std::vector<EventSeen> out;
  for (const EventSeen& e : project.events)
    if (lstrcmpiW(e.mediaPath.c_str(), media.c_str()) == 0) out.push_back(e);
  return out;
}

// The project as Ctrl+S saves it now.
ProjectSeen SaveAndRead(RunningProgram& program, const std::wstring& saved) {
  EXPECT_TRUE(SaveWithKeys(program, saved)) << program.Failure();
  ProjectSeen project;
  EXPECT_TRUE(program.WaitUntil([&] {
    project = ReadProject(saved);
    return project.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  })) << program.Failure();
  EXPECT_TRUE(SUCCEEDED(project.opened)) << Narrow(saved);
  return project;
}

// A point of the bars above the tracks, right of the track list, that no
// other window covers.
POINT BarsPoint(HWND strip) {
  RECT client{};
  GetClientRect(strip, &client);
  POINT at{client.right * 2 / 3, kBarsY};
  for (; at.x > client.right / 3; at.x -= 10) {
    POINT screen = at;
    ClientToScreen(strip, &screen);
    if (WindowFromPoint(screen) == strip) break;
  }
  return at;
}

// Starts the program on the project and waits until it is ready for a drop.
void StartOn(RunningProgram& program, const std::wstring& project, HWND* strip) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  *strip = program.FindChild(kTrackViewClass);
  ASSERT_NE(*strip, nullptr);
}

// A project of one audio track holding the tone, made by the program.
void MakeToneProject(const std::wstring& tone, const std::wstring& saved) {
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT")) << maker.Failure();
  ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
  ASSERT_EQ(maker.WaitForExit(), 0u);
  const ProjectSeen made = ReadProject(saved);
  ASSERT_EQ(made.trackCount, 1) << Describe(made);
  ASSERT_EQ(EventsOf(made, tone).size(), 1u) << Describe(made);
}

TEST(RulerDropJourney, ACameraClipDroppedOnTheBarsGoesOntoNewTracksAboveTheOthers) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  DeleteStored(kDropLayoutMetric);
  const std::wstring work = WorkFolder(L"RulerDrop");
  const std::wstring tone = Copy(MediaFolder() + L"tone.wav", work, L"tone.wav");
  const std::wstring camera = Copy(MediaFolder() + L"clip.dv", work, L"camera.dv");
  const std::wstring saved = work + L"bars.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(tone, saved));

  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartOn(program, saved, &strip));
  ASSERT_EQ(program.DropFiles(strip, BarsPoint(strip), {camera}), S_OK) << program.Failure();
  const ProjectSeen dropped = SaveAndRead(program, saved);
  ASSERT_EQ(dropped.tracks.size(), 3u) << Describe(dropped);
  EXPECT_EQ(dropped.tracks[0].type, QZTRACK_VIDEO) << Describe(dropped);
  EXPECT_EQ(dropped.tracks[1].type, QZTRACK_AUDIO) << Describe(dropped);
  EXPECT_EQ(dropped.tracks[2].type, QZTRACK_AUDIO) << Describe(dropped);
  const std::vector<EventSeen> clip = EventsOf(dropped, camera);
  ASSERT_EQ(clip.size(), 2u) << Describe(dropped);
  const EventSeen& picture = clip[0].trackType == QZTRACK_VIDEO ? clip[0] : clip[1];
  const EventSeen& sound = clip[0].trackType == QZTRACK_VIDEO ? clip[1] : clip[0];
  EXPECT_EQ(picture.trackIndex, 0) << Describe(dropped);
  EXPECT_EQ(sound.trackIndex, 1) << Describe(dropped);
  EXPECT_EQ(picture.start, sound.start) << Describe(dropped);
  EXPECT_GT(picture.start, 0) << "at the time under the pointer: " << Describe(dropped);
  const std::vector<EventSeen> toneEvents = EventsOf(dropped, tone);
  ASSERT_EQ(toneEvents.size(), 1u) << Describe(dropped);
  EXPECT_EQ(toneEvents[0].trackIndex, 2) << "the tone's track moved down: " << Describe(dropped);
  EXPECT_EQ(toneEvents[0].start, 0) << Describe(dropped);

  // One undo step takes the new tracks away again.
  program.PressKeys({VK_CONTROL, 'Z'});
  const ProjectSeen undone = SaveAndRead(program, saved);
  EXPECT_EQ(undone.trackCount, 1) << Describe(undone);
  EXPECT_TRUE(EventsOf(undone, camera).empty()) << Describe(undone);
  EXPECT_EQ(EventsOf(undone, tone).size(), 1u) << Describe(undone);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(RulerDropJourney, TheStoredDragModeLaysTwoSoundsAcrossTracks) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"RulerDropMode");
  const std::wstring tone = Copy(MediaFolder() + L"tone.wav", work, L"tone.wav");
  const std::wstring first = Copy(MediaFolder() + L"tone.wav", work, L"first.wav");
  const std::wstring second = Copy(MediaFolder() + L"tone.wav", work, L"second.wav");
  const std::wstring saved = work + L"mode.tav";

  struct Case {
    const char* name;
    long mode;  // -1: not stored
    int tracks;
    WORD tap;  // a key tapped during the drag
  } cases[] = {{"the default, across time", -1, 2, 0},
               {"stored across tracks", static_cast<long>(kAcrossTracks), 3, 0},
               {"the default, then Ctrl tapped: across tracks", -1, 3, VK_CONTROL}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.mode < 0) DeleteStored(kDropLayoutMetric);
    else StoreNumber(kDropLayoutMetric, static_cast<DWORD>(k.mode));
    ASSERT_NO_FATAL_FAILURE(MakeToneProject(tone, saved));
    RunningProgram program;
    HWND strip = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOn(program, saved, &strip));
    ASSERT_EQ(program.DropFiles(strip, BarsPoint(strip), {first, second}, k.tap), S_OK) << program.Failure();
    const ProjectSeen dropped = SaveAndRead(program, saved);
    ASSERT_EQ(dropped.trackCount, k.tracks) << Describe(dropped);
    const std::vector<EventSeen> a = EventsOf(dropped, first), b = EventsOf(dropped, second);
    ASSERT_EQ(a.size(), 1u) << Describe(dropped);
    ASSERT_EQ(b.size(), 1u) << Describe(dropped);
    EXPECT_EQ(a[0].trackIndex, 0) << Describe(dropped);
    if (k.tracks == 3) {
      EXPECT_EQ(b[0].trackIndex, 1) << Describe(dropped);
      EXPECT_EQ(b[0].start, a[0].start) << Describe(dropped);
    } else {
      EXPECT_EQ(b[0].trackIndex, 0) << Describe(dropped);
      EXPECT_GE(b[0].start, a[0].start + a[0].length) << "the second follows the first: " << Describe(dropped);
    }
    const std::vector<EventSeen> toneEvents = EventsOf(dropped, tone);
    ASSERT_EQ(toneEvents.size(), 1u) << Describe(dropped);
    EXPECT_EQ(toneEvents[0].trackIndex, k.tracks - 1) << Describe(dropped);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  DeleteStored(kDropLayoutMetric);
}

}  // namespace
}  // namespace journey
