// A project opened while another plays, as a user meets it: the play stops as
// the opened project takes the old one's place, and the opened project then
// plays (the program did not go on mixing the project it freed).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace openwhileplaying {

// Two projects, each made from its own 30-second tone, go through one running program: the first
// is opened and played, the second is handed over while it plays, and playback is polled through
// the preview picture's header. Posted commands return before they take effect, so each is
// followed by a wait on what the program then shows. The steps depend on their order, since a
// later wait could otherwise be met by the state an earlier step left.
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kToneSeconds = 30;  // longer than the journey plays either
constexpr int64_t kPlayedFor = 1 * kSecond;

struct PlaySeen {
  bool playing = false;
  int64_t position = 0;
};

// An answer that does not split counts as not playing, whatever its header holds; the position is
// passed on unchecked, so callers test `playing` first.
PlaySeen LookAtPlayback(RunningProgram& program) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  PlaySeen seen;
  const bool ok = SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine);
  seen.playing = ok && head.playing != 0;
  seen.position = head.transportPosition;
  return seen;
}

// Matches the name anywhere in the frame's title, so text around it does not matter.
bool TitleNames(RunningProgram& program, const wchar_t* name) {
  return WindowText(program.Frame()).find(name) != std::wstring::npos;
}

TEST(OpenWhilePlayingJourney, TheOpenStopsThePlayAndTheOpenedProjectPlays) {
  const std::wstring work = WorkFolder(L"open while playing");
  const std::wstring low = work + L"low.wav", high = work + L"high.wav";
  const std::wstring first = work + L"first.tav", second = work + L"second.tav";
  WriteToneWav(low, 48000, kToneSeconds, 220.0);
  WriteToneWav(high, 48000, kToneSeconds, 880.0);
  // A fatal assertion inside a helper returns only from that helper; this wrapper ends the test
  // too.
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(low), first));
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(high), second));

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(first))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitUntil([&] { return TitleNames(program, L"first.tav"); }), program);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
  PlaySeen seen;
  // `seen` lives outside the lambda so that the failure message can give the last position polled.
  ASSERT_STEP(program.WaitUntil([&] {
    seen = LookAtPlayback(program);
    return seen.playing && seen.position >= kPlayedFor;
  }), program) << "the first project does not play: at " << seen.position;

  ASSERT_STEP(program.HandOverAndWait(Quoted(second)), program);
  ASSERT_STEP(program.WaitUntil([&] { return TitleNames(program, L"second.tav"); }), program)
      << Narrow(WindowText(program.Frame()));
  // The stop must be seen before Play is posted again: the first project, already past
  // `kPlayedFor`, could otherwise satisfy the last wait.
  ASSERT_STEP(program.WaitUntil([&] { return !LookAtPlayback(program).playing; }), program)
      << "the freed project still plays";

  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] {
    seen = LookAtPlayback(program);
    return seen.playing && seen.position >= kPlayedFor;
  }), program) << "the opened project does not play: at " << seen.position;
  // Set before `Close`, so that a "Save changes" box raised by closing is answered No.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace openwhileplaying
}  // namespace journey
