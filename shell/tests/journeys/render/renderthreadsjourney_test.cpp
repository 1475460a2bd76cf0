// The render thread preferences as a user leaves them in the store: with
// multi-core rendering switched off (no render thread: every frame is
// rendered where it is asked for), with one render thread, and with more
// threads asked for than there are processors (the count then follows the
// processors), a command-line render of a moving DV clip holds the clip's
// frames as ffmpeg decodes them.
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
constexpr double kRenderThreadsMinPsnr = 38.0;          // the plain render of the clip (renderjourneys)
const std::vector<int> kRenderThreadsFrames = {0, 9, 17, 28};  // across the clip's second

struct RenderThreadsCase {
  const char* what;
  const wchar_t* folder;
  DWORD multiCoreOff;
  DWORD minimum;
  DWORD maximum;
};

constexpr RenderThreadsCase kRenderThreadsCases[] = {
    {"multi-core rendering switched off", L"render threads off", 1, 1, 4},
    {"one render thread", L"render threads one", 0, 1, 1},
    {"more render threads than processors", L"render threads many", 0, 16, 16},
};

TEST(RenderThreadsJourney, EachStoredThreadCountRendersTheClipsFrames) {
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  ASSERT_TRUE(FileExists(clip)) << Narrow(clip);
  for (const RenderThreadsCase& c : kRenderThreadsCases) {
    SCOPED_TRACE(c.what);
    const StoreSnapshot store;  // the store back as it was after each case
    StoreNumber(kMultiCoreOffMetric, c.multiCoreOff);
    StoreNumber(kMinimumThreadsMetric, c.minimum);
    StoreNumber(kMaximumThreadsMetric, c.maximum);
    const std::wstring work = WorkFolder(c.folder);
    const std::wstring project = work + L"clip.tav", rendered = work + L"clip.avi";
    ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(clip), project));
    ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(project, rendered));
    ASSERT_NO_FATAL_FAILURE(
        ExpectFramesMatch(rendered, clip, {{kRenderThreadsFrames, "", c.what}}, kRenderThreadsMinPsnr, work));
    // The program stores the switch again at its end (nothing when it is off, the default).
    constexpr long kNotStored = -1;
    EXPECT_EQ(StoredNumber(kMultiCoreOffMetric), c.multiCoreOff ? static_cast<long>(c.multiCoreOff) : kNotStored)
        << "the program changed the switch";
  }
}

}  // namespace
}  // namespace journey
