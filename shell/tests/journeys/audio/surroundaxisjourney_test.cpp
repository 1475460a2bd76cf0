// A track of a 5.1 project whose surround pan has one of its two movement
// envelopes switched off moves along the other: tavro.exe makes a 5.1
// project of a tone; the track is given a pan, a front/back and a centre
// envelope, one of the first two switched off (inactive), and tavro.exe
// renders the project to a six-channel wave file (the wave format's 5.1
// template). sox reads the front and rear speakers out of the file, and the
// tone's level in them moves as the envelope that is on says: left to right
// with the pan envelope, front to rear with the front/back envelope, while
// the other axis holds the track's static pan (centred).
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/renderedproject.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

constexpr wchar_t kStoredMasterMode[] = L"10151";  // the master bus mode of new projects
constexpr wchar_t kStoredRate[] = L"10115";        // the sample rate of new projects
constexpr DWORD kSurroundMode = 2;
constexpr int kAxisRate = 48000;  // the new project's rate and the template's: the render needs no conversion
constexpr wchar_t kAxisTemplate[] = L"48,000 Hz, 24 Bit, 5.1 Surround, PCM";  // the wave format's six channels
constexpr int kAxisSeconds = 3;
constexpr double kAxisTone = 1000.0;
constexpr int64_t kAxisSecond = 10000000;  // envelope times are in 100-ns units
// The speakers sox reads out of the render, in the file's order (from 1):
// front left, front right, surround left, surround right.
constexpr char kSpeakers[] = "1 2 5 6";
constexpr int kSpeakerCount = 4;
enum Speaker { kFrontLeft = 0, kFrontRight = 1, kRearLeft = 2, kRearRight = 3 };
// The level windows: the first and last fifth of a second, and the middle.
constexpr int64_t kWindow = kAxisRate / 5;
// How far one side of the axis the envelope moves along is over the other at
// its ends, and how near the two sides are where it passes the middle.
constexpr double kEndsApartDb = 12.0;
constexpr double kMiddleNearDb = 3.0;
constexpr double kHeldDriftDb = 1.0;


struct AxisCase {
  const char* name;
  int32_t movingKey;   // the envelope that is on: it runs from +1 to -1 over the tone
  int32_t offKey;      // the one switched off
  Speaker from[2];     // the side of the moving axis the tone starts on
  Speaker to[2];       // and the side it ends on
  Speaker held[2][2];  // the two sides of the held axis
};

void AddEnvelope(QZTRACK* track, int32_t key, float minimum, float maximum, float from, float to, bool on) {
  tQZENVELOPE_PT points[2] = {};
  points[0].value = from;
  points[0].curve = kCurveLinear;
  points[1].time = kAxisSeconds * kAxisSecond;
  points[1].value = to;
  points[1].curve = kCurveLinear;
  ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, minimum, maximum, 0.0f, key, 2, points), S_OK);
  Envelope* envelope = EnvelopeList_Find(&track->envelopes, key);
  ASSERT_NE(envelope, nullptr);
  if (!on) envelope->flags |= kEnvelopeInactive;
}

// The project tavro.exe made, saved with the case's envelopes; read back to
// see that the switched-off envelope stays off in the file.
void GiveTheTrackItsEnvelopes(const std::wstring& made, const std::wstring& saved, const AxisCase& c) {
  {
    QZPROJECT* project = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(Project_GetTrackCount(project), 1);
    QZTRACK* track = Project_GetTrackAt(project, 0);
    ASSERT_EQ(track->audio.outputSelection, 0) << "the track plays on the master";
    // Pan envelope values run opposite to the pan: +1 is full left. Front/back: +1 is the front.
    ASSERT_NO_FATAL_FAILURE(AddEnvelope(track, c.movingKey, -1.0f, 1.0f, 1.0f, -1.0f, true));
    ASSERT_NO_FATAL_FAILURE(AddEnvelope(track, c.offKey, -1.0f, 1.0f, 1.0f, -1.0f, false));
    ASSERT_NO_FATAL_FAILURE(AddEnvelope(track, kEnvSurroundCenter, 0.0f, 1.0f, 1.0f, 1.0f, true));
    ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    Project_Destroy(project, TRUE, FALSE);
  }
  QZPROJECT* reread = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &reread, FALSE)));
  ASSERT_NE(reread, nullptr);
  QZTRACK* track = Project_GetTrackAt(reread, 0);
  const Envelope* off = EnvelopeList_Find(&track->envelopes, c.offKey);
  const Envelope* moving = EnvelopeList_Find(&track->envelopes, c.movingKey);
  const bool stored = off && (off->flags & kEnvelopeInactive) && moving && !(moving->flags & kEnvelopeInactive) &&
                      EnvelopeList_Find(&track->envelopes, kEnvSurroundCenter);
  Project_Destroy(reread, TRUE, FALSE);
  ASSERT_TRUE(stored) << "the saved project keeps the envelopes with the one switched off";
}

// The render of the saved project, its front and rear speakers as sox reads them.
Sound RenderedSpeakers(const std::wstring& work, const std::wstring& saved) {
  const std::wstring out = work + L"axis.wav", speakers = work + L"speakers.f32";
  DeleteFileW(out.c_str());
  EXPECT_TRUE(RenderProjectInProgram(saved, out, kAxisTemplate));
  const Sound ours = ReadWave(out);
  EXPECT_EQ(ours.channels, 6) << "a 5.1 project renders six channels";
  std::vector<std::string> remix = {UnixPath(out), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(speakers),
                                    "remix"};
  for (const char* s = kSpeakers; *s; ++s)
    if (*s != ' ') remix.push_back(std::string(1, *s));
  EXPECT_EQ(RunHostProgram("sox", remix, work), 0u);
  return ReadRawFloats(speakers, kAxisRate, kSpeakerCount);
}

// The tone's level over a window of the speakers A and B together.
double PairLevelDb(const Sound& sound, Speaker a, Speaker b, int64_t from) {
  const double la = ToneLevelDb(sound, a, kAxisTone, from, from + kWindow);
  const double lb = ToneLevelDb(sound, b, kAxisTone, from, from + kWindow);
  return 10.0 * std::log10(std::pow(10.0, la / 10.0) + std::pow(10.0, lb / 10.0));
}

TEST(SurroundAxisJourney, TheEnvelopeLeftOnMovesItsAxisAndTheOtherHoldsTheStaticPan) {
  const std::wstring work = WorkFolder(L"surround axis");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", saved = work + L"axis.tav";
  const StoreSnapshot store;
  StoreNumber(kStoredMasterMode, kSurroundMode);
  StoreNumber(kStoredRate, DWORD(kAxisRate));
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", std::to_string(kAxisRate), "-b", "16", "-c", "2", UnixPath(tone),
                                   "synth", std::to_string(kAxisSeconds), "sine", std::to_string(int(kAxisTone)),
                                   "vol", "0.25"},
                           work),
            0u);
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const AxisCase cases[] = {
      {"the pan envelope on, front/back off", kEnvPan, kEnvSurroundFrontBack, {kFrontLeft, kRearLeft},
       {kFrontRight, kRearRight}, {{kFrontLeft, kFrontRight}, {kRearLeft, kRearRight}}},
      {"the front/back envelope on, pan off", kEnvSurroundFrontBack, kEnvPan, {kFrontLeft, kFrontRight},
       {kRearLeft, kRearRight}, {{kFrontLeft, kRearLeft}, {kFrontRight, kRearRight}}},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(GiveTheTrackItsEnvelopes(made, saved, c));
    const Sound speakers = RenderedSpeakers(work, saved);
    ASSERT_GE(speakers.Frames(), int64_t(kAxisSeconds) * kAxisRate) << "the render holds the whole tone";
    // One side of an axis against the other, in a window from `from`.
    auto apart = [&](const Speaker* one, const Speaker* other, int64_t from) {
      return PairLevelDb(speakers, one[0], one[1], from) - PairLevelDb(speakers, other[0], other[1], from);
    };
    const int64_t end = int64_t(kAxisSeconds) * kAxisRate;
    const int64_t middle = end / 2 - kWindow / 2, last = end - kWindow;
    const double atStart = apart(c.from, c.to, 0), atMiddle = apart(c.from, c.to, middle),
                 atEnd = apart(c.from, c.to, last);
    const double heldStart = apart(c.held[0], c.held[1], 0), heldEnd = apart(c.held[0], c.held[1], last);
    std::printf("%s: moving axis %.1f, %.1f, %.1f dB; held axis %.1f, %.1f dB\n", c.name, atStart, atMiddle, atEnd,
                heldStart, heldEnd);
    EXPECT_GT(atStart, kEndsApartDb) << "at the start the tone is on the side the envelope starts at";
    EXPECT_LT(std::fabs(atMiddle), kMiddleNearDb) << "half way the tone is between the two sides";
    EXPECT_LT(atEnd, -kEndsApartDb) << "at the end the tone is on the side the envelope ends at";
    // The axis without its envelope holds the track's static pan all along.
    EXPECT_NEAR(heldStart, heldEnd, kHeldDriftDb) << "the held axis stays where the static pan puts it";
  }
}

}  // namespace
}  // namespace journey
