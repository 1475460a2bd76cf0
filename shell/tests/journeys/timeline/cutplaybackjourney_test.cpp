// Playing into an event that starts at another place of the file being
// played, end to end: the same H.264 clip twice on the command line goes onto
// the timeline as two touching events of one file; played from the start, a
// decoder is ready at the second event's start before the play reaches the
// cut (the picture record counts the reads that had to seek a decoder: none
// across the cut), and across the cut the Video Preview shows the engine's
// frames, pixel for pixel, with the second event's pictures after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "preview/previewwindow/previewpicture.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr int64_t kClipLength = 2 * kSecond;  // clip.mp4
constexpr int64_t kFramesPastTheCut = 40;  // of the second event's 60
constexpr DWORD kPlayTimeoutMs = 120000;  // every play from the start together


struct CutPlaybackJourneyPicture {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  bool ok = false;
};

CutPlaybackJourneyPicture Parse(const std::vector<uint8_t>& data) {
  CutPlaybackJourneyPicture seen;
  seen.ok = SplitPreviewPicture(data, &seen.head, &seen.shown, &seen.engine);
  return seen;
}

bool ShowsTheEnginesFrame(const CutPlaybackJourneyPicture& seen) {
  if (!seen.ok || seen.head.engineResult != S_OK) return false;
  double luma = 0;
  for (uint32_t p : seen.shown) luma += 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
  return seen.shown == seen.engine && luma / double(seen.shown.size()) > 16.0;
}

TEST(CutPlaybackJourney, TheSecondEventOfOneFileIsMadeReadyAheadAndPlaysTheEnginesFramesAcrossTheCut) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"CutPlayback");
  const std::wstring clip = work + L"clip.mp4", project = work + L"cut.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.mp4").c_str(), clip.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(clip) + L" " + Quoted(clip), project));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  HWND strip = program.FindChild(kTrackViewClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});  // the timeline takes the keys
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeys({VK_HOME});
  CutPlaybackJourneyPicture seen;
  ASSERT_STEP(program.WaitUntil([&] {
    seen = Parse(program.AskPreviewPicture());
    return seen.ok && seen.head.cursor == 0 && !seen.head.playing;
  }),
              program);
  const double rate = seen.head.frameRate;
  ASSERT_GT(rate, 0.0);
  const int64_t cut = int64_t(double(kClipLength) * rate / double(kSecond) + 0.5);

  // Played from the start: the pictures before and after the cut that equal
  // the engine's frames, and the reads that had to seek a decoder by then.
  // Which frames a look at the preview meets while it plays depends on the
  // machine's speed: a play that passed the frames after the cut unseen, or
  // ended, is played again from the start, until one play has shown a
  // picture on each side (bounded by the one timeout).
  std::vector<uint32_t> before, after;
  int64_t seeksBefore = -1, seeksAfter = -1, furthest = -1;
  int plays = 0;
  const DWORD started = GetTickCount();
  const auto timeLeft = [&] {
    return DWORD(std::max<int64_t>(0, int64_t(kPlayTimeoutMs) - int64_t(GetTickCount() - started)));
  };
  while ((before.empty() || after.empty()) && timeLeft() > 0) {
    ++plays;
    before.clear();
    after.clear();
    program.PressKeys({VK_HOME});
    ASSERT_STEP(program.WaitUntil([&] {
      seen = Parse(program.AskPreviewPicture());
      return seen.ok && seen.head.cursor == 0 && !seen.head.playing;
    }),
                program);
    program.PressKeys({VK_SPACE});
    ASSERT_STEP(program.WaitUntil([&] {
      seen = Parse(program.AskPreviewPicture());
      return seen.ok && seen.head.playing;
    }),
                program);
    program.WaitUntil(
        [&] {
          seen = Parse(program.AskPreviewPicture());
          if (!seen.ok) return false;
          furthest = std::max(furthest, seen.head.shownFrame);
          if (seen.head.playing && ShowsTheEnginesFrame(seen)) {
            if (seen.head.shownFrame < cut - 1) {
              before = seen.shown;
              seeksBefore = seen.head.readSeeks;
            }
            if (!before.empty() && seen.head.shownFrame > cut && seen.head.shownFrame <= cut + kFramesPastTheCut) {
              after = seen.shown;
              seeksAfter = seen.head.readSeeks;
            }
          }
          return !after.empty() || seen.head.shownFrame > cut + kFramesPastTheCut || !seen.head.playing;
        },
        timeLeft());
    if (seen.head.playing) program.PressKeys({VK_SPACE});
    ASSERT_STEP(program.WaitUntil([&] {
      seen = Parse(program.AskPreviewPicture());
      return seen.ok && !seen.head.playing;
    }),
                program);
  }
  ASSERT_FALSE(before.empty()) << "no picture of the first event equalled the engine's frame while playing (" << plays
                               << " plays); " << program.Failure();
  ASSERT_FALSE(after.empty()) << "no picture within " << kFramesPastTheCut << " frames after the cut at frame " << cut
                              << " equalled the engine's frame while playing (" << plays << " plays, furthest shown "
                              << furthest << "); " << program.Failure();
  // A decoder was at the second event's start when the play got there: one
  // made ready ahead, or one already there (the event's thumbnail's); a read
  // that waits for one being made ready seeks nothing of its own.
  EXPECT_EQ(seeksAfter, seeksBefore) << "the play seeked a decoder of its own at the cut (frame " << cut
                                     << "): no decoder was made ready ahead of the second event";
  EXPECT_NE(before, after) << "the second event shows the first event's picture";

  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
