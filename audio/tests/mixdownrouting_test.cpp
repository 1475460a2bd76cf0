/*
 * Runs mixdown passes against a kernel mixer with four buses and checks which buses a pass takes
 * in, where their outputs point during and after it, and which mix and file formats come out. The
 * fixture gives the mixer's buses and the project's audio properties the same routes, so a test
 * can compare the live output of a bus with the stored one. A pass opens with
 * HostMixerEngine_BeginMixdownRouting and closes with HostMixerEngine_EndMixdownRouting; in
 * between, the mixdown mixer can be queried. The host mixer is shared state, so a test that
 * detaches the engine has to attach it again before teardown.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "audio/hostmixer.h"
#include "audio/mixdownrouting.h"
#include "framework/engineprefs.h"
#include "model/mixer/audioproperties.h"
#include "model/tests/model_fixture.h"

namespace {

// The three subformats differ only in their first field, which carries the plain format tag: 1, 3
// or 6.
constexpr GUID kPcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID kFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID kAlaw = {0x00000006, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// A route with this flag leads into the mix; a route without it is a hardware port number, such as
// 1 or 2.
constexpr uint32_t kToMaster = kMixerRouteToBus;
constexpr uint32_t kHardwarePort1 = 1;

// Builds a stereo 48 kHz format and derives the sizes from the bit depth: 24 bits give a block of
// 24 / 8 * 2 = 6 bytes and 288000 bytes per second. The extension is filled only for the
// extensible tag, where 22 is the size it must announce; passing 0 makes a header that claims no
// extension although the fields are set.
WAVEFORMATEXTENSIBLE Target(WORD tag, WORD bits, const GUID& sub = GUID_NULL, WORD extra = 22) {
  WAVEFORMATEXTENSIBLE f = {};
  f.Format.wFormatTag = tag;
  f.Format.nChannels = 2;
  f.Format.nSamplesPerSec = 48000;
  f.Format.wBitsPerSample = bits;
  f.Format.nBlockAlign = WORD(bits / 8 * 2);
  f.Format.nAvgBytesPerSec = f.Format.nBlockAlign * 48000;
  if (tag == WAVE_FORMAT_EXTENSIBLE) {
    f.Format.cbSize = extra;
    f.Samples.wValidBitsPerSample = bits;
    f.dwChannelMask = 3;
    f.SubFormat = sub;
  }
  return f;
}

// Buses 0..3 of the project on the kernel mixer: 0 into the master, 1 on a
// hardware port, 2 into bus 1, 3 on a hardware port.
class MixdownRoutingTest : public ModelTest {
 protected:
  // The host mixer needs the engine, so the engine comes first. Each route goes both to a kernel
  // bus and to busOutputs, and the two must agree for the later comparisons. Only the reference
  // handed back by CreateBus is released; the buses stay reachable through the engine.
  void SetUp() override {
    ModelTest::SetUp();
    if (!project->audioProps) ASSERT_EQ(Project_CreateAudioProperties(project), S_OK);
    ASSERT_EQ(QzMixerEngine::Create(&engine, 4, 2), S_OK);
    ASSERT_EQ(HostMixer_Create(engine, FALSE), S_OK);
    const uint32_t routing[] = {kToMaster, kHardwarePort1, kMixerRouteToBus | 1, 2};
    project->audioProps->busCount = 4;
    for (int32_t i = 0; i < 4; ++i) {
      MixerChannel* bus = nullptr;
      ASSERT_EQ(engine->CreateBus(routing[i], &bus), S_OK);
      bus->Release();
      project->audioProps->busOutputs[i] = routing[i];
    }
  }
  // Closes a pass that a test left open, while project and engine still exist. The result is
  // ignored because many tests have no open pass by then.
  void TearDown() override {
    HostMixerEngine_EndMixdownRouting(project, kMixdownMaskAll, TRUE);
    HostMixer_Shutdown();
    engine->Release();
    ModelTest::TearDown();
  }
  // Reads the route from the kernel bus, not from the project. A failed lookup gives 0xDEAD, which
  // matches no route used here, so it shows up as a mismatch.
  uint32_t OutputOf(int32_t bus) {
    MixerChannel* channel = nullptr;
    if (FAILED(engine->GetChannel(kMixerBus, bus, &channel))) return 0xDEADu;
    const uint32_t out = static_cast<uint32_t>(channel->GetOutput(3));
    channel->Release();
    return out;
  }
  QzMixerEngine* engine = nullptr;
};

TEST_F(MixdownRoutingTest, EveryBusMeansTheMasterAndTheBusesThatFeedTheMix) {
  const WAVEFORMATEXTENSIBLE target = Target(WAVE_FORMAT_PCM, 16);
  // Taken as a baseline, since the setup may already have reset the mixer.
  const int32_t resets = engine->GetResetCount();
  ASSERT_EQ(HostMixerEngine_BeginMixdownRouting(project, &target.Format, 10000000, 50000000, kMixdownMaskAll, TRUE),
            S_OK);
  EXPECT_EQ(resets + 1, engine->GetResetCount()) << "the pass begins with the mixer's reset";
  EXPECT_FALSE(engine->IsGraphLive());
  const QzMixdownMixer* mixdown = HostMixer_GetMixdownMixer();
  ASSERT_NE(mixdown, nullptr);
  // Bit 0 is the master and bit n + 1 is bus n. Buses 1 and 3 name hardware ports, so 0x4 and 0x10
  // stay out.
  EXPECT_EQ(mixdown->GetMask(), 0x1 | 0x2 | 0x8);  // the master, bus 0 and bus 2
  EXPECT_EQ(HostMixer_GetMixdownState().mask, 0x1 | 0x2 | 0x8);
  EXPECT_EQ(mixdown->GetRenderStart(), 10000000);
  // The fourth argument is a length, not an end: 10000000 + 50000000 = 60000000.
  EXPECT_EQ(mixdown->GetRenderEnd(), 60000000);
  EXPECT_EQ(mixdown->GetLoop().active, 0u);  // a pass renders the range once
  EXPECT_EQ(mixdown->GetRecord().window, nullptr);
  // With every bus nothing is rerouted.
  for (int32_t bus = 0; bus < 4; ++bus) EXPECT_EQ(OutputOf(bus), project->audioProps->busOutputs[bus]) << bus;
  ASSERT_EQ(HostMixerEngine_EndMixdownRouting(project, kMixdownMaskAll, TRUE), S_OK);
  EXPECT_EQ(HostMixer_GetMixdownMixer(), nullptr);
  EXPECT_TRUE(engine->IsGraphLive());

  // Buses all on hardware ports: the master alone.
  for (int32_t bus = 0; bus < 4; ++bus) project->audioProps->busOutputs[bus] = kHardwarePort1;
  ASSERT_EQ(HostMixerEngine_BeginMixdownRouting(project, &target.Format, 0, 1, kMixdownMaskAll, TRUE), S_OK);
  EXPECT_EQ(HostMixer_GetMixdownMixer()->GetMask(), kMixdownMaskMaster);
}

TEST_F(MixdownRoutingTest, AnExplicitMaskReroutesOnlyItsBusesThatFeedTheMixAndGivesThemBack) {
  const WAVEFORMATEXTENSIBLE target = Target(WAVE_FORMAT_IEEE_FLOAT, 32);
  const int32_t mask = 0x2 | 0x4 | 0x8;  // buses 0, 1 and 2; not the master, not bus 3
  ASSERT_EQ(HostMixerEngine_BeginMixdownRouting(project, &target.Format, 0, 480000, mask, FALSE), S_OK);
  EXPECT_EQ(OutputOf(0), 0u);               // into the mixdown
  EXPECT_EQ(OutputOf(1), kHardwarePort1);   // on a hardware port: left alone
  EXPECT_EQ(OutputOf(2), 0u);
  EXPECT_EQ(OutputOf(3), 2u);               // not selected
  // The mask is kept as given, including 0x4 for bus 1, even though that bus was not rerouted.
  EXPECT_EQ(HostMixer_GetMixdownMixer()->GetMask(), mask);
  ASSERT_EQ(HostMixerEngine_EndMixdownRouting(project, mask, FALSE), S_OK);
  EXPECT_EQ(OutputOf(0), kToMaster);
  EXPECT_EQ(OutputOf(1), kHardwarePort1);
  EXPECT_EQ(OutputOf(2), kMixerRouteToBus | 1);
  EXPECT_FALSE(engine->IsGraphLive());  // without restore the live graph stays down
}

TEST_F(MixdownRoutingTest, TheMixAndFileFormatsFollowThePreferencesAndTheTarget) {
  struct Case {
    const char* name;
    WAVEFORMATEXTENSIBLE target;
    WORD fileTag, fileBits;  // 0: the file format is all zeros
  } cases[] = {
      {"pcm16", Target(WAVE_FORMAT_PCM, 16), WAVE_FORMAT_PCM, 16},
      {"float32", Target(WAVE_FORMAT_IEEE_FLOAT, 32), WAVE_FORMAT_IEEE_FLOAT, 32},
      {"extensible pcm24", Target(WAVE_FORMAT_EXTENSIBLE, 24, kPcm), WAVE_FORMAT_PCM, 24},
      {"extensible float", Target(WAVE_FORMAT_EXTENSIBLE, 32, kFloat), WAVE_FORMAT_IEEE_FLOAT, 32},
      {"extensible a-law", Target(WAVE_FORMAT_EXTENSIBLE, 8, kAlaw), 0, 0},
      {"extensible too short", Target(WAVE_FORMAT_EXTENSIBLE, 16, kPcm, 0), 0, 0},
  };
  // Set explicitly because the mix format's tag and depth come from these global preferences,
  // while its channels and rate come from the target.
  g_enginePrefs.mixFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  g_enginePrefs.mixBitDepth = 32;
  for (const Case& c : cases) {
    WAVEFORMATEX mix = {}, file = {};
    Mixdown_BuildFormats(c.target.Format, &mix, &file);
    EXPECT_EQ(mix.wFormatTag, WAVE_FORMAT_IEEE_FLOAT) << c.name;
    EXPECT_EQ(mix.nChannels, 2) << c.name;
    EXPECT_EQ(mix.nSamplesPerSec, 48000u) << c.name;
    // 32 / 8 * 2 channels = 8 bytes, and 8 * 48000 = 384000 bytes per second, even for targets
    // that yield no file format.
    EXPECT_EQ(mix.nBlockAlign, 8) << c.name;
    EXPECT_EQ(mix.nAvgBytesPerSec, 384000u) << c.name;
    const WAVEFORMATEX zero = {};
    if (c.fileTag == 0) {
      EXPECT_EQ(memcmp(&file, &zero, sizeof file), 0) << c.name;
      continue;
    }
    EXPECT_EQ(file.wFormatTag, c.fileTag) << c.name;
    EXPECT_EQ(file.wBitsPerSample, c.fileBits) << c.name;
    EXPECT_EQ(file.nBlockAlign, c.fileBits / 8 * 2) << c.name;
    EXPECT_EQ(file.nAvgBytesPerSec, file.nBlockAlign * 48000u) << c.name;
    // An extensible target is reduced to its plain tag, so no extension size remains.
    EXPECT_EQ(file.cbSize, 0) << c.name;
  }
  g_enginePrefs.mixFormatTag = WAVE_FORMAT_PCM;
  g_enginePrefs.mixBitDepth = 24;
  WAVEFORMATEX mix = {}, file = {};
  Mixdown_BuildFormats(cases[0].target.Format, &mix, &file);
  EXPECT_EQ(mix.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(mix.nBlockAlign, 6);
}

TEST_F(MixdownRoutingTest, AFailedOpenUndoesTheRoutingAndBringsTheGraphBack) {
  const WAVEFORMATEXTENSIBLE alaw = Target(WAVE_FORMAT_EXTENSIBLE, 8, kAlaw);
  // An explicit mask is needed here: with every bus selected nothing is rerouted, and the undo
  // could not be observed.
  const int32_t mask = 0x2;  // bus 0, routed into the master
  EXPECT_EQ(HostMixerEngine_BeginMixdownRouting(project, &alaw.Format, 0, 480000, mask, TRUE), E_INVALIDARG);
  EXPECT_EQ(HostMixer_GetMixdownMixer(), nullptr);
  EXPECT_FALSE(HostMixer_GetMixdownState().active);
  EXPECT_EQ(OutputOf(0), kToMaster);
  EXPECT_TRUE(engine->IsGraphLive());
  // Bad arguments change nothing; without a kernel mixer both calls refuse.
  const WAVEFORMATEXTENSIBLE pcm = Target(WAVE_FORMAT_PCM, 16);
  EXPECT_EQ(HostMixerEngine_BeginMixdownRouting(project, nullptr, 0, 1, mask, TRUE), E_POINTER);
  EXPECT_EQ(HostMixerEngine_BeginMixdownRouting(project, &pcm.Format, -1, 1, mask, TRUE), E_INVALIDARG);
  EXPECT_TRUE(engine->IsGraphLive());
  ASSERT_EQ(HostMixer_SetEngine(nullptr), S_OK);
  EXPECT_EQ(HostMixerEngine_BeginMixdownRouting(project, &pcm.Format, 0, 1, mask, TRUE), E_UNEXPECTED);
  EXPECT_EQ(HostMixerEngine_EndMixdownRouting(project, mask, TRUE), E_UNEXPECTED);
  // Teardown ends the routing and shuts the host mixer down, so the engine is attached again
  // first.
  ASSERT_EQ(HostMixer_SetEngine(engine), S_OK);
}

}  // namespace
