// A 5.1 project rendered to a stereo file folds its speakers by the stored
// downmix ratios: a project whose bus 1 plays only into the rear pair is
// rendered once to a 5.1 file (the rear channels the reference) and, for each
// case of the table, to a stereo file by a program started with the case's
// stored ratios and normalisation. The stereo file's left channel holds the
// rear-left tone scaled by the case's rear gain: with the factory settings
// the normalised 1/sqrt(2) / (1 + 2/sqrt(2)), about -10.7 dB; with a rear
// ratio of 0.5 and the normalisation off, -6 dB.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/mixer/busmenus.h"
#include "audio/projectmixer.h"
#include "model/core/project.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "prefs/table/prefstable.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/audio/busfedproject.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace surround_downmix {

constexpr wchar_t kDownmixStoredMasterMode[] = L"10151";  // the master bus mode of new projects
constexpr wchar_t kDownmixStoredRate[] = L"10115";        // the sample rate of new projects
constexpr DWORD kDownmixSurroundMode = 2;
constexpr long kDownmixRate = 48000;
constexpr wchar_t kDownmixSurroundTemplate[] = L"48,000 Hz, 24 Bit, 5.1 Surround, PCM";
constexpr wchar_t kDownmixStereoTemplate[] = L"48,000 Hz, 16 Bit, Stereo, PCM";
constexpr uint32_t kDownmixRearPair = 0x30;  // the bus's speakers: rear left and right
constexpr int kDownmixRearLeft = 4;          // of front left, front right, centre, LFE, rear left, rear right
constexpr double kDownmixToneHz = 440;
constexpr int64_t kDownmixFrom = kDownmixRate / 4, kDownmixTo = kDownmixRate * 7 / 4;
constexpr double kDownmixSpreadDb = 0.2;

struct DownmixCase {
  const char* name;
  bool stored;  // false: the factory settings
  float front, rear, centre;
  DWORD normalize;
  double rearGain;  // what the rear left reaches the stereo left with
};

const double kFactoryRear = 1 / std::sqrt(2.0) / (1 + 2 / std::sqrt(2.0));
const DownmixCase kDownmixCases[] = {
    {"factory settings, normalised", false, 0, 0, 0, 0, kFactoryRear},
    {"rear ratio 0.5, not normalised", true, 1.0f, 0.5f, 0.7f, 0, 0.5},
};


DWORD DownmixBits(float value) {
  DWORD bits = 0;
  memcpy(&bits, &value, sizeof(bits));
  return bits;
}

void StoreDownmix(const DownmixCase& c) {
  const std::wstring front = std::to_wstring(kPrefMetricDownmixFrontRatio),
                     rear = std::to_wstring(kPrefMetricDownmixRearRatio),
                     centre = std::to_wstring(kPrefMetricDownmixCenterRatio),
                     normalize = std::to_wstring(kPrefMetricNormalizeDownmixLevels);
  if (!c.stored) {
    for (const std::wstring& name : {front, rear, centre, normalize}) DeleteStored(name.c_str());
    return;
  }
  StoreNumber(front.c_str(), DownmixBits(c.front));
  StoreNumber(rear.c_str(), DownmixBits(c.rear));
  StoreNumber(centre.c_str(), DownmixBits(c.centre));
  StoreNumber(normalize.c_str(), c.normalize);
}

// tavro.exe opens `project` and renders it to `out` with `format`, then leaves.
void RenderDownmix(const std::wstring& project, const std::wstring& out, const wchar_t* format) {
  DeleteFileW(out.c_str());
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Init Complete") && program.WaitForStatus(L"Idle")) << program.Failure();
  program.AllowBoxes(true);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(out + L"|" + format) + L" -EXIT"), 0u);
  ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
}

TEST(SurroundDownmixJourney, AStereoRenderOfA51ProjectFoldsTheRearPairByTheStoredRatios) {
  const StoreSnapshot snapshot;  // every stored value put back afterwards
  const std::wstring work = WorkFolder(L"surround downmix");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", rear = work + L"rear.tav";
  const std::wstring surround = work + L"surround.wav";
  StoreNumber(kDownmixStoredMasterMode, kDownmixSurroundMode);
  StoreNumber(kDownmixStoredRate, DWORD(kDownmixRate));
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", std::to_string(kDownmixRate), "-b", "16", "-c", "2", UnixPath(tone),
                                   "synth", "2", "sine", "440", "vol", "0.25"},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(SaveToneProject(tone, made));
  BusFedProject how;
  how.edit = [](QZPROJECT* project) {
    ASSERT_EQ(project->audioProps->masterBusMode, kMasterModeSurround) << "the stored master mode";
    MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1);
    ASSERT_NE(bus, nullptr);
    ASSERT_EQ(Bus_SetSurroundPanMode(project, bus, kDownmixRearPair), S_OK);
  };
  ASSERT_NO_FATAL_FAILURE(SaveBusFedProject(made, rear, how));

  StoreDownmix(kDownmixCases[0]);
  ASSERT_NO_FATAL_FAILURE(RenderDownmix(rear, surround, kDownmixSurroundTemplate));
  const Sound six = ReadWave(surround);
  ASSERT_EQ(six.channels, 6) << "a 5.1 render";
  ASSERT_GE(six.Frames(), kDownmixTo);
  const double rearLevel = ToneLevelDb(six, kDownmixRearLeft, kDownmixToneHz, kDownmixFrom, kDownmixTo);
  ASSERT_GT(rearLevel, -30.0) << "the tone reaches the rear left";
  EXPECT_LT(ToneLevelDb(six, 0, kDownmixToneHz, kDownmixFrom, kDownmixTo), rearLevel - 40) << "nothing in the front";

  for (const DownmixCase& c : kDownmixCases) {
    SCOPED_TRACE(c.name);
    StoreDownmix(c);
    const std::wstring stereo = work + L"stereo.wav";
    ASSERT_NO_FATAL_FAILURE(RenderDownmix(rear, stereo, kDownmixStereoTemplate));
    const Sound two = ReadWave(stereo);
    ASSERT_EQ(two.channels, 2) << "a stereo render";
    ASSERT_GE(two.Frames(), kDownmixTo);
    const double level = ToneLevelDb(two, 0, kDownmixToneHz, kDownmixFrom, kDownmixTo);
    const double expected = rearLevel + 20 * std::log10(c.rearGain);
    std::printf("%s: %.2f dB (rear %.2f dB, expected %.2f dB)\n", c.name, level, rearLevel, expected);
    EXPECT_NEAR(level, expected, kDownmixSpreadDb) << "the rear left folded into the left";
  }
}

}  // namespace surround_downmix
}  // namespace journey
