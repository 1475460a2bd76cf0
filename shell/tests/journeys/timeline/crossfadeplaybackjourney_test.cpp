// Playing into a crossfade between two events of one H.264 file, end to end:
// the same clip twice on the command line goes onto the timeline as two
// touching events of one file, the crossfade is inserted at the cut with the
// keys a user types and saved; played from the start, a decoder is ready at
// the second event's start before the play reaches the crossfade (the
// picture record counts the reads that had to seek a decoder: none from a
// frame before the crossfade to one inside it), and inside the crossfade the
// Video Preview shows the engine's frames, pixel for pixel, not the first
// event's picture alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/crossfadedcut.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr DWORD kCrossfadePlaybackTimeoutMs = 120000;  // every play from the start together
constexpr int kCrossfadePlaybackSaveTries = 10;
constexpr DWORD kCrossfadePlaybackSaveWaitMs = 3000;


struct CrossfadePlaybackPicture {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  bool ok = false;
};

CrossfadePlaybackPicture CrossfadePlaybackParse(const std::vector<uint8_t>& data) {
  CrossfadePlaybackPicture seen;
  seen.ok = SplitPreviewPicture(data, &seen.head, &seen.shown, &seen.engine);
  return seen;
}

bool CrossfadePlaybackShowsTheEnginesFrame(const CrossfadePlaybackPicture& seen) {
  if (!seen.ok || seen.head.engineResult != S_OK) return false;
  double luma = 0;
  for (uint32_t p : seen.shown) luma += 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
  return seen.shown == seen.engine && luma / double(seen.shown.size()) > 16.0;
}

TEST(CrossfadePlaybackJourney, TheSecondEventOfOneFileIsMadeReadyAheadAndTheCrossfadePlaysTheEnginesFrames) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"CrossfadePlayback");
  const std::wstring clip = work + L"clip.mp4", project = work + L"crossfade.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.mp4").c_str(), clip.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(
      MakeProjectOf(Quoted(clip) + L" " + Quoted(clip), project));
  RunningProgram program;
  // The edit cursor to the cut, and the first transition slot there: the plain crossfade; saved.
  HWND strip = StartWithCrossfadeAtCut(program, project);
  ASSERT_NE(strip, nullptr) << program.Failure();
  const ULONGLONG written = WriteTime(project);
  for (int i = 0; i < kCrossfadePlaybackSaveTries && WriteTime(project) == written; ++i) {
    program.PressKeys({VK_CONTROL, 'S'});
    program.WaitUntil([&] { return WriteTime(project) != written; }, kCrossfadePlaybackSaveWaitMs);
  }
  ProjectSeen saved;
  program.WaitUntil([&] {
    saved = ReadProject(project);
    return saved.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  });
  ASSERT_TRUE(SUCCEEDED(saved.opened)) << "the saved project does not open: " << std::hex << saved.opened;
  std::vector<EventSeen> events;
  for (const EventSeen& e : saved.events)
    if (e.trackType == QZTRACK_VIDEO) events.push_back(e);
  std::sort(events.begin(), events.end(), [](const EventSeen& a, const EventSeen& b) { return a.start < b.start; });
  ASSERT_EQ(events.size(), 2u);
  const int64_t overlapStart = events[1].start, overlapEnd = events[0].start + events[0].length;
  ASSERT_LT(overlapStart, overlapEnd) << "the crossfade made the events overlap";

  program.PressKeys({VK_HOME});
  CrossfadePlaybackPicture seen;
  ASSERT_STEP(program.WaitUntil([&] {
    seen = CrossfadePlaybackParse(program.AskPreviewPicture());
    return seen.ok && seen.head.cursor == 0 && !seen.head.playing;
  }),
              program);
  const double rate = seen.head.frameRate;
  ASSERT_GT(rate, 0.0);
  const int64_t first = int64_t(double(overlapStart) * rate / double(kSecond)) + 1;
  const int64_t last = int64_t(double(overlapEnd) * rate / double(kSecond)) - 1;
  ASSERT_LT(first, last);

  // Played from the start: a picture before the crossfade and one inside it
  // that equal the engine's frames, and the reads that had to seek a decoder
  // by then. A play that passed the crossfade's frames unseen, or ended, is
  // played again from the start (bounded by the one timeout).
  std::vector<uint32_t> before, inside;
  int64_t seeksBefore = -1, seeksInside = -1, furthest = -1;
  int plays = 0;
  const DWORD started = GetTickCount();
  const auto timeLeft = [&] {
    return DWORD(std::max<int64_t>(0, int64_t(kCrossfadePlaybackTimeoutMs) - int64_t(GetTickCount() - started)));
  };
  while ((before.empty() || inside.empty()) && timeLeft() > 0) {
    ++plays;
    before.clear();
    inside.clear();
    program.PressKeys({VK_HOME});
    ASSERT_STEP(program.WaitUntil([&] {
      seen = CrossfadePlaybackParse(program.AskPreviewPicture());
      return seen.ok && seen.head.cursor == 0 && !seen.head.playing;
    }),
                program);
    program.PressKeys({VK_SPACE});
    ASSERT_STEP(program.WaitUntil([&] {
      seen = CrossfadePlaybackParse(program.AskPreviewPicture());
      return seen.ok && seen.head.playing;
    }),
                program);
    program.WaitUntil(
        [&] {
          seen = CrossfadePlaybackParse(program.AskPreviewPicture());
          if (!seen.ok) return false;
          furthest = std::max(furthest, seen.head.shownFrame);
          if (seen.head.playing && CrossfadePlaybackShowsTheEnginesFrame(seen)) {
            if (seen.head.shownFrame < first - 1) {
              before = seen.shown;
              seeksBefore = seen.head.readSeeks;
            }
            if (!before.empty() && seen.head.shownFrame >= first && seen.head.shownFrame <= last) {
              inside = seen.shown;
              seeksInside = seen.head.readSeeks;
            }
          }
          return !inside.empty() || seen.head.shownFrame > last || !seen.head.playing;
        },
        timeLeft());
    if (seen.head.playing) program.PressKeys({VK_SPACE});
    ASSERT_STEP(program.WaitUntil([&] {
      seen = CrossfadePlaybackParse(program.AskPreviewPicture());
      return seen.ok && !seen.head.playing;
    }),
                program);
  }
  ASSERT_FALSE(before.empty()) << "no picture before the crossfade equalled the engine's frame while playing ("
                               << plays << " plays); " << program.Failure();
  ASSERT_FALSE(inside.empty()) << "no picture of the crossfade (frames " << first << " to " << last
                               << ") equalled the engine's frame while playing (" << plays << " plays, furthest shown "
                               << furthest << "); " << program.Failure();
  EXPECT_EQ(seeksInside, seeksBefore) << "the play seeked a decoder of its own in the crossfade (from frame " << first
                                      << "): no decoder was made ready ahead of the second event";
  EXPECT_NE(before, inside) << "the crossfade shows the first event's picture alone";

  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
