// The mixer's mix format as the Internal page stores it (metric 10110 the
// format tag, 10111 the bit depth) and a render from the command line: a
// format the mixer mixes in is kept, another is corrected when the program
// starts (the tag to float, the depth to the next one that holds it), and
// in every case the render of a 440 Hz tone's project holds the tone as sox
// makes it; the corrected format is what the program stores at its end
// (a default value as none).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace mix_format {

constexpr uint32_t kToneRate = 44100;  // MakeToneProject's
constexpr int kToneSeconds = 2;
constexpr int kToneHertz = 440;
constexpr wchar_t kTagName[] = L"10110";
constexpr wchar_t kDepthName[] = L"10111";
// The program stores no value that is its default (float, 32 bits).
constexpr long kDefaultTag = 3, kDefaultBits = 32;

long StoredOr(const wchar_t* name, long fallback) {
  const long stored = StoredNumber(name);
  return stored < 0 ? fallback : stored;
}

struct MixFormatCase {
  const char* name;
  DWORD tag, bits;              // as stored before the run
  long keptTag, keptBits;       // as the program stores them after it
};

const MixFormatCase kMixFormatCases[] = {
    {"tag 2 becomes float", 2, 32, 3, 32},
    {"PCM of 20 bits becomes 24", 1, 20, 1, 24},
    {"float of 24 bits becomes 32", 3, 24, 3, 32},
    {"PCM of 16 bits is kept", 1, 16, 1, 16},
    {"float of 64 bits is kept", 3, 64, 3, 64},
};

TEST(MixFormatJourney, EveryStoredMixFormatRendersTheToneAsSoxMakesIt) {
  StoreSnapshot store;
  const std::wstring work = WorkFolder(L"mix format");
  const std::wstring tone = work + L"tone.wav", project = work + L"tone.tav", raw = work + L"sox tone.f32";
  for (const std::wstring& old : {tone, project, raw}) DeleteFileW(old.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, kToneSeconds, kToneHertz, project));
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(raw)}, work),
            0u);
  const Sound theirs = ReadRawFloats(raw, kToneRate, 2);
  ASSERT_GT(theirs.Frames(), 0);

  int n = 0;
  for (const MixFormatCase& c : kMixFormatCases) {
    SCOPED_TRACE(c.name);
    StoreNumber(kTagName, c.tag);
    StoreNumber(kDepthName, c.bits);
    const std::wstring out = work + L"render " + std::to_wstring(++n) + L".wav";
    DeleteFileW(out.c_str());
    ASSERT_NO_FATAL_FAILURE(RenderFromCommandLine(project, out));
    ASSERT_TRUE(FileExists(out)) << "the render failed";
    const Sound ours = ReadWave(out);
    EXPECT_EQ(ours.rate, kToneRate);
    ASSERT_NO_FATAL_FAILURE(ExpectWithinAStepOfSox(ours, theirs));
    EXPECT_EQ(StoredOr(kTagName, kDefaultTag), c.keptTag);
    EXPECT_EQ(StoredOr(kDepthName, kDefaultBits), c.keptBits);
  }
}

}  // namespace mix_format
}  // namespace journey
