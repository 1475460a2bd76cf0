/*
 * Tests rendering a mixdown into a memory stream, and the switch of the mixer into and out of
 * mixdown routing. Instead of real audio, a source function fills each buffer with a number made
 * from the bus id, so the samples written show which bus landed on which channel. It also records
 * the thread, priority and project it was called with in a Pull, which the fixture shares with it
 * through a global. The fixture must set that global before a render starts, and the tests read
 * the record once the render has returned.
 */
#include "model/tests/mixer_fixture.h"

#include <vector>

#include "audio/mixdownrouting.h"
#include "model/mixer/mixdown.h"
#include "model/mixer/mixdownrender.h"
#include "framework/appprefs.h"

namespace {

struct Pull {
  std::vector<int32_t> buses;
  DWORD thread = 0;
  int priority = 0;
  void* project = nullptr;
};
Pull* g_pull = nullptr;

// Every sample is the bus id + 1; records who asked.
HRESULT BusSource(void* context, void* project, int32_t busId, int64_t, float* buffer, int32_t frames,
                  int32_t channels) {
  // The render call is given the address of the Pull as its context, and that pointer has to
  // arrive here unchanged.
  EXPECT_EQ(context, g_pull);
  g_pull->buses.push_back(busId);
  g_pull->thread = GetCurrentThreadId();
  g_pull->priority = GetThreadPriority(GetCurrentThread());
  g_pull->project = project;
  // Bus 0 gives samples of 1 and bus 1 samples of 2. The added 1 keeps the master apart from
  // silence.
  for (int32_t i = 0; i < frames * channels; ++i) buffer[i] = static_cast<float>(busId + 1);
  return S_OK;
}

class MixdownRenderTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    g_pull = &pull;
    // Static, so that the address handed over stays valid after SetUp returns.
    static const AudioEngine_RenderCallbacks callbacks = {BusSource, BusSource, nullptr};
    AudioEngine_InstallRenderCallbacks(&callbacks);
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &out), S_OK);
  }
  void TearDown() override {
    out->Release();
    AudioEngine_InstallRenderCallbacks(nullptr);
    g_pull = nullptr;
    MixerTest::TearDown();
  }
  // Returns the whole stream as floats, whatever the position was. It leaves the position at the
  // end, so a test that writes again has to rewind first.
  std::vector<float> Samples() {
    STATSTG stat{};
    out->Stat(&stat, STATFLAG_NONAME);
    std::vector<float> samples(static_cast<size_t>(stat.cbSize.QuadPart / sizeof(float)));
    LARGE_INTEGER zero{};
    out->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    if (!samples.empty()) out->Read(samples.data(), static_cast<ULONG>(samples.size() * sizeof(float)), &read);
    return samples;
  }
  Pull pull;
  IStream* out = nullptr;
};

TEST_F(MixdownRenderTest, RenderingPreferencesSetTheOptions) {
  struct Case {
    int32_t threaded, highPriority;
    bool otherThread;
    int priority;
  } cases[] = {{0, 0, false, THREAD_PRIORITY_NORMAL},
               {1, 0, true, THREAD_PRIORITY_NORMAL},
               {0, 1, false, THREAD_PRIORITY_HIGHEST},
               {1, 1, true, THREAD_PRIORITY_HIGHEST}};
  // The two preferences work independently: the first moves the source to another thread, the
  // second raises the priority of whichever thread does the work.
  for (const Case& c : cases) {
    g_appPrefs.useThreadedRenderingMixer = c.threaded;
    g_appPrefs.useHighPriorityRenderThread = c.highPriority;
    ASSERT_EQ(Project_RenderMixdown(project, out, -1, 0, L"mix.wav", 0, 8, 2, &pull, 0, 0, 0), S_OK);
    EXPECT_EQ(pull.thread != GetCurrentThreadId(), c.otherThread) << c.threaded << c.highPriority;
    EXPECT_EQ(pull.priority, c.priority) << c.threaded << c.highPriority;
    EXPECT_EQ(pull.project, project);
  }
  // In the third case the calling thread itself was raised to the highest priority, so this checks
  // that the render puts it back.
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}

TEST_F(MixdownRenderTest, MultiStreamRenderPlacesEveryBusOnItsChannels) {
  ASSERT_NE(Create(kMixerBus), nullptr);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  ASSERT_EQ(Project_RenderMixdownToStreams(project, out, 0, nullptr, 0, 2, 2, 0, 0, &pull, 0, TRUE), S_OK);
  // Two frames of four channels: the master's 1, 1 on the first pair and the bus's 2, 2 on the
  // second, repeated for the second frame.
  EXPECT_EQ(Samples(), (std::vector<float>{1, 1, 2, 2, 1, 1, 2, 2}));
  pull.buses.clear();
  // Changing the size does not move the stream position. Without the seek below, the next render
  // would start writing at byte 32 and leave a gap in front.
  ASSERT_EQ(out->SetSize(ULARGE_INTEGER{}), S_OK);
  LARGE_INTEGER zero{};
  out->Seek(zero, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(Project_RenderMixdownToStreams(project, out, 0, nullptr, 0, 2, 2, 0, 0, &pull, 0, FALSE), S_OK);
  // With FALSE only bus 0 is asked, and 2 frames of 2 channels make 4 samples.
  EXPECT_EQ(pull.buses, std::vector<int32_t>{0});
  EXPECT_EQ(Samples().size(), 4u);
}

TEST_F(MixdownRenderTest, RenderFailsWithoutMixerOrTarget) {
  EXPECT_EQ(Project_RenderMixdown(project, nullptr, -1, 0, nullptr, 0, 8, 2, &pull, 0, 0, 0), E_POINTER);
  // Takes the engine away while the project stays, which gives an error of its own. It is put back
  // at the end so that the fixture is taken down in the state it was set up in.
  ASSERT_EQ(HostMixer_SetEngine(nullptr), S_OK);
  EXPECT_EQ(Project_RenderMixdown(project, out, -1, 0, nullptr, 0, 8, 2, &pull, 0, 0, 0), E_NOINTERFACE);
  ASSERT_EQ(HostMixer_SetEngine(engine), S_OK);
}

TEST_F(MixdownRenderTest, MixdownRoutingTakesTheGraphDownUntilItEnds) {
  // The derived fields must agree: 2 channels of 16 bits are 4 bytes a frame, and 48000 frames a
  // second make 192000 bytes.
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
  ASSERT_EQ(Project_BeginMixdownRouting(project, &format, 0, 480000, -1, 1), S_OK);
  EXPECT_FALSE(engine->IsGraphLive());
  EXPECT_TRUE(HostMixer_GetMixdownState().active);
  EXPECT_EQ(HostMixer_GetMixdownState().format.nSamplesPerSec, 48000u);
  // Only one mixdown can be active. The second request is refused as busy and the first one stays
  // in force until it is ended.
  EXPECT_EQ(Project_BeginMixdownRouting(project, &format, 0, 1, -1, 1), HRESULT_FROM_WIN32(ERROR_BUSY));
  EXPECT_EQ(Project_EndMixdownRouting(project, -1, 1), S_OK);
  EXPECT_TRUE(engine->IsGraphLive());
  EXPECT_FALSE(HostMixer_GetMixdownState().active);
  EXPECT_EQ(Project_BeginMixdownRouting(project, nullptr, 0, 1, -1, 1), E_POINTER);
  ASSERT_EQ(HostMixer_SetEngine(nullptr), S_OK);
  // Without an engine neither begin nor end can work, even with a valid format.
  EXPECT_EQ(Project_BeginMixdownRouting(project, &format, 0, 1, -1, 1), E_UNEXPECTED);
  EXPECT_EQ(Project_EndMixdownRouting(project, -1, 1), E_UNEXPECTED);
  ASSERT_EQ(HostMixer_SetEngine(engine), S_OK);
}

TEST_F(MixdownRenderTest, MixerFlagIsClearWithoutPendingChanges) {
  EXPECT_TRUE(Project_IsMixerFlagClear(project));
  project->mixerStateWord = 4;
  EXPECT_FALSE(Project_IsMixerFlagClear(project));
  project->mixerStateWord = 0;
  // A null project gives FALSE although nothing is pending, so FALSE alone does not prove that
  // there are changes.
  EXPECT_FALSE(Project_IsMixerFlagClear(nullptr));
}

}  // namespace
