// The media reader preferences as a user leaves them in the store: with the
// reader threads switched off ("Use Video Reader Thread" 0: each frame reads
// its media itself), with one reader, and with more readers asked for than
// the engine keeps (it keeps eight), a command-line render of a moving DV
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

constexpr wchar_t kUseReadersMetric[] = L"11346";  // "Use Video Reader Thread"
constexpr wchar_t kReaderMaxMetric[] = L"11347";   // "Reader thread Max"
constexpr double kReaderThreadsMinPsnr = 38.0;     // the plain render of the clip (renderjourneys)
const std::vector<int> kReaderThreadsFrames = {0, 9, 17, 28};  // across the clip's second

struct ReaderThreadsCase {
  const char* what;
  const wchar_t* folder;
  DWORD useReaders;
  DWORD readers;
};

constexpr ReaderThreadsCase kReaderThreadsCases[] = {
    {"reader threads switched off", L"reader threads off", 0, 4},
    {"one reader thread", L"reader threads one", 1, 1},
    {"more reader threads than the engine keeps", L"reader threads many", 1, 12},
};

TEST(ReaderThreadsJourney, EachStoredReaderSettingRendersTheClipsFrames) {
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  ASSERT_TRUE(FileExists(clip)) << Narrow(clip);
  for (const ReaderThreadsCase& c : kReaderThreadsCases) {
    SCOPED_TRACE(c.what);
    const StoreSnapshot store;  // the store back as it was after each case
    StoreNumber(kUseReadersMetric, c.useReaders);
    StoreNumber(kReaderMaxMetric, c.readers);
    const std::wstring work = WorkFolder(c.folder);
    const std::wstring project = work + L"clip.tav", rendered = work + L"clip.avi";
    ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(clip), project));
    ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(project, rendered));
    ASSERT_NO_FATAL_FAILURE(
        ExpectFramesMatch(rendered, clip, {{kReaderThreadsFrames, "", c.what}}, kReaderThreadsMinPsnr, work));
    // The program stores the switch again at its end (nothing when it is on, the default).
    constexpr long kNotStored = -1;
    EXPECT_EQ(StoredNumber(kUseReadersMetric), c.useReaders ? kNotStored : static_cast<long>(c.useReaders))
        << "the program changed the switch";
  }
}

}  // namespace
}  // namespace journey
