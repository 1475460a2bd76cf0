// A take key pressed while a multicamera project plays, as a user meets it:
// the project's first event holds two cameras (two DV clips ffmpeg makes, a
// test picture and its negative); in multicamera editing mode the timeline
// is clicked (the cursor goes there), the project plays, a Shift+wheel
// scroll of the timeline stops its following the play, and the take key 2
// is pressed. The switch is where the user's edit cursor stands, not where
// the play has got to: the saved project's first event keeps camera A up to
// the cursor's frame and shows camera B from there. Stopped, a take key
// gives the time selection its camera instead; with Ctrl, the default
// transition cross-fades the two cameras at the cut.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/detailswindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int64_t kMulticamSecond = 10000000;
constexpr int kCameraSeconds = 4;
constexpr int64_t kPlayedPast = kMulticamSecond / 2;  // how far the play gets past the cursor before the key
constexpr double kNtscRate = 30000.0 / 1001.0;
constexpr int kWheelNotch = 120;
constexpr DWORD kSavedReadMs = 10000;
constexpr int kClickSteps = 20, kFirstClickStep = 4;  // clicks at 4/20, 5/20 ... of the timeline's width
constexpr DWORD kClickSettleMs = 1500;
// Half a frame: the switch is on the cursor's frame, the play half a second further.
constexpr int64_t kFrameTolerance = kMulticamSecond / 60;


// A DV clip of the test picture (negated for the second camera), with a
// tone of its own when `withSound`.
void MakeCamera(const std::wstring& path, bool negative, const std::wstring& work, bool withSound) {
  const std::string seconds = std::to_string(kCameraSeconds);
  std::string source = "testsrc2=size=720x480:rate=30000/1001:duration=" + seconds;
  if (negative) source += ",format=rgb24,negate";
  std::vector<std::string> args = {"-hide_banner", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", source};
  if (withSound) {
    const std::string tone = std::string("sine=frequency=") + (negative ? "660" : "440") + ":sample_rate=48000:duration=" + seconds;
    args.insert(args.end(), {"-f", "lavfi", "-i", tone, "-c:a", "pcm_s16le", "-ac", "2"});
  }
  args.insert(args.end(), {"-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-f", "dv", UnixPath(path)});
  RunHostProgram("ffmpeg", args, work);
}

QZTRACK* FirstTrackOf(QZPROJECT* project, int type) {
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    QZTRACK* t = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (t->type == type) return t;
  }
  return nullptr;
}

// The first event of the track gets the second event's media as its second take.
void GiveTheFirstEventTheSecondCamera(QZPROJECT* project, QZTRACK* track) {
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(track->events && track->events->count == 2) << "events on the track of type " << track->type;
  QZEVENT* first = *QzList_Item<QZEVENT*>(track->events, 0);
  QZEVENT* second = *QzList_Item<QZEVENT*>(track->events, 1);
  ASSERT_EQ(Event_AddTake(project, first, second->activeTake->media, first->activeTake, TRUE, FALSE), S_OK);
  ASSERT_EQ(Event_GetTakeCount(first), 2);
  ASSERT_EQ(Event_GetActiveTakeIndex(first), 0);
}

// The project tavro.exe made of the two clips, its first event given the
// second clip as its second take (with sound, the audio event below it too).
void GiveTheFirstEventTwoCameras(const std::wstring& made, const std::wstring& saved, bool withSound) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  GiveTheFirstEventTheSecondCamera(project, FirstTrackOf(project, QZTRACK_VIDEO));
  if (withSound && !::testing::Test::HasFatalFailure()) {
    QZTRACK* below = project->tracks->count == 2 ? *QzList_Item<QZTRACK*>(project->tracks, 1) : nullptr;
    EXPECT_TRUE(below && below->type == QZTRACK_AUDIO) << "no audio track below the video track";
    if (below) GiveTheFirstEventTheSecondCamera(project, below);
  }
  if (!::testing::Test::HasFatalFailure())
    EXPECT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// An event of a saved track: its start and active take.
struct Piece {
  int64_t start;
  int take;
  bool operator==(const Piece&) const = default;
};

// What the first clip became on the track: every event before the second clip's, the track's last.
std::vector<Piece> SavedPieces(const std::wstring& path, int type = QZTRACK_VIDEO) {
  std::vector<Piece> pieces;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return pieces;
  if (QZTRACK* track = FirstTrackOf(project, type))
    for (int i = 0; track->events && i + 1 < track->events->count; ++i) {
      const QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
      pieces.push_back({e->start, Event_GetActiveTakeIndex(e)});
    }
  Project_Destroy(project, TRUE, FALSE);
  return pieces;
}

std::string Describe(const std::vector<Piece>& pieces) {
  std::string text;
  for (const Piece& p : pieces) text += "[" + std::to_string(p.start) + " take " + std::to_string(p.take) + "] ";
  return text.empty() ? "nothing" : text;
}

struct PlaySeen {
  bool ok = false, playing = false;
  int64_t position = 0, cursor = 0;
};

PlaySeen LookAtPlay(RunningProgram& program) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  PlaySeen seen;
  seen.ok = SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine);
  seen.playing = seen.ok && head.playing != 0;
  seen.position = head.transportPosition;
  seen.cursor = head.cursor;
  return seen;
}

ULONGLONG MulticamPlayWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// The two clips made by ffmpeg, opened and saved by tavro.exe, the first
// event given the second clip as its second camera: `*saved`.
void MakeTwoCameraProject(const std::wstring& work, std::wstring* saved, bool withSound) {
  const std::wstring cameraA = work + L"camera_a.dv", cameraB = work + L"camera_b.dv";
  MakeCamera(cameraA, false, work, withSound);
  MakeCamera(cameraB, true, work, withSound);
  ASSERT_TRUE(FileExists(cameraA) && FileExists(cameraB)) << "ffmpeg made no clips";
  const std::wstring made = work + L"made.tav";
  *saved = work + L"cameras.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(cameraA) + L" " + Quoted(cameraB) + L" -SAVEAS:" +
                            Quoted(made) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(GiveTheFirstEventTwoCameras(made, *saved, withSound));
}

// The project opened in multicamera editing mode, and a click on the
// timeline's events a little way in: the cursor goes there and the timeline
// takes the keys (clicks left of the events, on the track headers, move it
// not: the next click goes further right). `*cursor` is where it went.
void OpenAndPlaceTheCursor(RunningProgram& program, const std::wstring& saved, HWND* timeline, int64_t* cursor) {
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_MULTICAMERA_ENABLE_MULTICAMERA_EDITING, 0), 0);
  *timeline = program.FindChild(L"UlvoFerrantInc_TrackView");
  ASSERT_NE(*timeline, nullptr);
  RECT r{};
  GetClientRect(*timeline, &r);
  PlaySeen seen;
  for (int step = kFirstClickStep; step < kClickSteps; ++step) {
    program.Click(*timeline, POINT{r.right * step / kClickSteps, r.bottom / 2});
    if (program.WaitUntil([&] {
          seen = LookAtPlay(program);
          return seen.ok && seen.cursor > 0;
        }, kClickSettleMs))
      break;
  }
  const int64_t firstEnd = int64_t(kCameraSeconds) * kMulticamSecond;
  ASSERT_TRUE(seen.cursor > 0 && seen.cursor < firstEnd - kMulticamSecond)
      << "the clicks put the cursor at " << seen.cursor << "; " << program.Failure();
  *cursor = seen.cursor;
}

// Ctrl+S (after the keys before it), and the saved first event's pieces once `expected` holds for them.
std::vector<Piece> SaveAndWaitForPieces(RunningProgram& program, const std::wstring& saved,
                                        const std::function<bool(const std::vector<Piece>&)>& expected) {
  const ULONGLONG before = MulticamPlayWriteTime(saved);
  program.PressKeys({VK_CONTROL, 'S'});
  EXPECT_TRUE(program.WaitUntil([&] { return MulticamPlayWriteTime(saved) != before; })) << "not saved";
  std::vector<Piece> pieces;
  program.WaitUntil([&] {
    pieces = SavedPieces(saved);
    return expected(pieces);
  }, kSavedReadMs);
  return pieces;
}

// Each case: the two-camera project made in a folder of its own, open in
// tavro.exe with the cursor placed on the multicamera event (the program is
// started once the one that made the project has ended).
class MulticamPlayJourney : public ::testing::Test {
 protected:
  void Open(const wchar_t* folder, bool withSound) {
    ASSERT_NO_FATAL_FAILURE(MakeTwoCameraProject(WorkFolder(folder), &saved, withSound));
    running = std::make_unique<RunningProgram>();
    ASSERT_NO_FATAL_FAILURE(OpenAndPlaceTheCursor(*running, saved, &timeline, &cursor));
  }
  std::wstring saved;
  std::unique_ptr<RunningProgram> running;
  HWND timeline = nullptr;
  int64_t cursor = 0;
};

TEST_F(MulticamPlayJourney, ATakeKeyWhileThePlayIsNotFollowedSwitchesAtTheCursor) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  ASSERT_NO_FATAL_FAILURE(Open(L"MulticamPlay", false));
  RunningProgram& program = *running;
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
  PlaySeen seen;
  ASSERT_STEP(program.WaitUntil([&] {
    seen = LookAtPlay(program);
    return seen.playing && seen.position >= cursor + kPlayedPast;
  }), program) << "the project does not play: at " << seen.position;
  // Shift+wheel scrolls the timeline sideways, which stops its following the play.
  RECT r{};
  GetClientRect(timeline, &r);
  POINT inside{r.right / 2, r.bottom / 2};
  ClientToScreen(timeline, &inside);
  PostMessageW(timeline, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-kWheelNotch)),
               MAKELPARAM(inside.x, inside.y));
  program.PressKeys({'2'});
  ASSERT_STEP(program.WaitUntil([&] { return LookAtPlay(program).playing; }), program);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_STOP, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] { return !LookAtPlay(program).playing; }), program) << "the play did not stop";

  // The cursor's frame at the project's rate, as the switch quantizes it.
  const int64_t frame = int64_t(double(cursor) * kNtscRate / kMulticamSecond + 1e-6);
  const int64_t switchAt = int64_t(double(frame) * kMulticamSecond / kNtscRate + 0.5);
  const auto switched = [&](const std::vector<Piece>& p) {
    return p.size() == 2 && p[0] == Piece{0, 0} && p[1].take == 1 && std::llabs(p[1].start - switchAt) <= kFrameTolerance;
  };
  const std::vector<Piece> pieces = SaveAndWaitForPieces(program, saved, switched);
  EXPECT_TRUE(switched(pieces))
      << "the cursor was at " << cursor << " (frame start " << switchAt << "); the saved first event is "
      << Describe(pieces);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// Stopped, with a time selection from the cursor to the project's end, the
// take key 2 gives the selection's part of the multicamera event the second
// camera (the event cut at the selection's start); the key 1 on the same
// selection gives it the first camera back, and the two pieces, one camera
// again, are joined into the one event they were. The clips' sound below
// follows (Options > Multicamera audio with video is on as the program
// starts).
TEST_F(MulticamPlayJourney, ATakeKeyWhileStoppedGivesTheTimeSelectionTheCameraAndJoinsItBack) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  ASSERT_NO_FATAL_FAILURE(Open(L"MulticamSelection", true));
  RunningProgram& program = *running;
  program.PressKeys({VK_SHIFT, VK_END});

  const std::vector<Piece> cut = {{0, 0}, {cursor, 1}}, whole = {{0, 0}};
  program.PressKeys({'2'});
  std::vector<Piece> pieces = SaveAndWaitForPieces(program, saved, [&](const std::vector<Piece>& p) { return p == cut; });
  EXPECT_EQ(pieces, cut) << "the selection began at " << cursor << "; the saved first event is " << Describe(pieces);
  pieces = SavedPieces(saved, QZTRACK_AUDIO);
  EXPECT_EQ(pieces, cut) << "the sound below did not follow: " << Describe(pieces);

  program.PressKeys({'1'});
  pieces = SaveAndWaitForPieces(program, saved, [&](const std::vector<Piece>& p) { return p == whole; });
  EXPECT_EQ(pieces, whole) << "the first camera given back left " << Describe(pieces);
  pieces = SavedPieces(saved, QZTRACK_AUDIO);
  EXPECT_EQ(pieces, whole) << "the sound below was not joined back: " << Describe(pieces);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The saved first clip's two pieces around a cut: where each lies and its fades.
struct CutSeen {
  bool two = false;
  int64_t firstEnd = 0, secondStart = 0, fadeOut = 0, fadeIn = 0;
  int secondTake = -1;
};

CutSeen SavedCut(const std::wstring& path) {
  CutSeen seen;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return seen;
  QZTRACK* track = FirstTrackOf(project, QZTRACK_VIDEO);
  if (track && track->events && track->events->count == 3) {  // the two pieces and the second clip
    const QZEVENT* first = *QzList_Item<QZEVENT*>(track->events, 0);
    const QZEVENT* second = *QzList_Item<QZEVENT*>(track->events, 1);
    seen = {true, first->start + first->length, second->start, first->fade.fadeOut, second->fade.fadeIn,
            Event_GetActiveTakeIndex(second)};
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

// Ctrl with the take key 2, stopped and with no selection: the camera
// switches at the cursor and the default transition joins the two cameras
// there, the second camera's piece moved over the first's end by the
// transition's length, each faded over it; Ctrl+Z takes the transition back
// and leaves the cut.
TEST_F(MulticamPlayJourney, ControlWithATakeKeyCrossFadesTheCamerasAtTheCut) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  ASSERT_NO_FATAL_FAILURE(Open(L"MulticamTransition", false));
  RunningProgram& program = *running;
  program.PressKeys({VK_CONTROL, '2'});
  const auto crossFaded = [](const CutSeen& c) {
    const int64_t overlap = c.firstEnd - c.secondStart;
    return c.two && c.secondTake == 1 && overlap > 0 && c.fadeOut == overlap && c.fadeIn == overlap;
  };
  CutSeen cut;
  SaveUntilHolds(program, saved, false, [&] { return crossFaded(cut = SavedCut(saved)); });
  EXPECT_TRUE(crossFaded(cut)) << "the cursor was at " << cursor << "; the first piece ends at " << cut.firstEnd
                               << " faded out over " << cut.fadeOut << ", the second (take " << cut.secondTake
                               << ") starts at " << cut.secondStart << " faded in over " << cut.fadeIn;
  EXPECT_GT(cut.secondStart, 0);
  EXPECT_LT(cut.secondStart, cursor) << "the second camera's piece does not reach over the cut";
  EXPECT_GT(cut.firstEnd, cursor) << "the first camera's piece does not run past the cut";

  // Ctrl+Z: the transition alone goes (its own step); the cut at the cursor stays.
  ASSERT_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'}), program) << "Ctrl+Z";
  const auto plainCut = [&](const CutSeen& c) {
    return c.two && c.secondTake == 1 && c.firstEnd == c.secondStart && c.fadeOut == 0 && c.fadeIn == 0;
  };
  SaveUntilHolds(program, saved, false, [&] { return plainCut(cut = SavedCut(saved)); });
  EXPECT_TRUE(plainCut(cut)) << "after Ctrl+Z the first piece ends at " << cut.firstEnd << " (fade " << cut.fadeOut
                             << "), the second starts at " << cut.secondStart << " (fade " << cut.fadeIn << ")";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
