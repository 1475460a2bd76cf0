// The render engine's thread preferences as a user leaves them in the store:
// with multi-core rendering switched off (no render thread: every frame is
// rendered where it is asked for), with one render thread, and with more
// threads asked for than there are processors (the count then follows the
// processors); and the media readers' ("Use Video Reader Thread" off: each
// frame reads its media itself; one reader; more readers than the engine
// keeps, which is eight). Each time a command-line render of a moving DV
// clip holds the clip's frames as ffmpeg decodes them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr wchar_t kMinimumThreadsMetric[] = L"11340";   // "Minimum Video Render Threads"
constexpr wchar_t kMaximumThreadsMetric[] = L"11341";   // "Maximum Video Render Threads"
constexpr wchar_t kMultiCoreOffMetric[] = L"11342";     // "Disable multi-core rendering"
constexpr wchar_t kUseReadersMetric[] = L"11346";       // "Use Video Reader Thread"
constexpr wchar_t kReaderMaxMetric[] = L"11347";        // "Reader thread Max"
constexpr double kRenderThreadsMinPsnr = 38.0;          // the plain render of the clip (renderjourneys)
const std::vector<int> kRenderThreadsFrames = {0, 9, 17, 28};  // across the clip's second

struct StoredSetting {
  const wchar_t* metric;
  DWORD value;
  DWORD byDefault;  // the program stores nothing at its end for this value
};

struct RenderThreadsCase {
  const char* what;
  const wchar_t* folder;
  std::vector<StoredSetting> settings;
};

const RenderThreadsCase kRenderThreadsCases[] = {
    {"multi-core rendering switched off", L"render threads off",
     {{kMultiCoreOffMetric, 1, 0}, {kMinimumThreadsMetric, 1, 1}, {kMaximumThreadsMetric, 4, 4}}},
    {"one render thread", L"render threads one",
     {{kMultiCoreOffMetric, 0, 0}, {kMinimumThreadsMetric, 1, 1}, {kMaximumThreadsMetric, 1, 4}}},
    {"more render threads than processors", L"render threads many",
     {{kMultiCoreOffMetric, 0, 0}, {kMinimumThreadsMetric, 16, 1}, {kMaximumThreadsMetric, 16, 4}}},
    {"reader threads switched off", L"reader threads off", {{kUseReadersMetric, 0, 1}, {kReaderMaxMetric, 4, 4}}},
    {"one reader thread", L"reader threads one", {{kUseReadersMetric, 1, 1}, {kReaderMaxMetric, 1, 4}}},
    {"more reader threads than the engine keeps", L"reader threads many",
     {{kUseReadersMetric, 1, 1}, {kReaderMaxMetric, 12, 4}}},
};

TEST(RenderThreadsJourney, EachStoredThreadCountRendersTheClipsFrames) {
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  ASSERT_TRUE(FileExists(clip)) << Narrow(clip);
  for (const RenderThreadsCase& c : kRenderThreadsCases) {
    SCOPED_TRACE(c.what);
    const StoreSnapshot store;  // the store back as it was after each case
    for (const StoredSetting& s : c.settings) StoreNumber(s.metric, s.value);
    const std::wstring work = WorkFolder(c.folder);
    const std::wstring project = work + L"clip.tav", rendered = work + L"clip.avi";
    ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(clip), project));
    ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(project, rendered));
    ASSERT_NO_FATAL_FAILURE(
        ExpectFramesMatch(rendered, clip, {{kRenderThreadsFrames, "", c.what}}, kRenderThreadsMinPsnr, work));
    // The program stores the switches again at its end (nothing for their defaults).
    constexpr long kNotStored = -1;
    for (const wchar_t* metric : {kMultiCoreOffMetric, kUseReadersMetric})
      for (const StoredSetting& s : c.settings)
        if (s.metric == metric)
          EXPECT_EQ(StoredNumber(metric), s.value == s.byDefault ? kNotStored : static_cast<long>(s.value))
              << "the program changed the switch " << Narrow(metric);
  }
}

}  // namespace
}  // namespace journey
