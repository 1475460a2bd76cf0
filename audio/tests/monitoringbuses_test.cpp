// Record monitoring while the transport stands goes through the mix as
// playback does: a monitored track on a bus with an effect is heard through
// the bus's effect and fader, its sends to an FX send before and after its
// fader reach the FX send, a muted bus is silent and the master's fader
// shapes everything (on a stereo and a 5.1 master). Each case is compared
// with the engine's playback mix of the same routing, with an event on the
// track holding the test signal's samples: the same samples bit for bit, and
// the same readings on the meters of the buses and the master, which show
// nothing once monitoring ends. A change to a bus, the FX send or the master
// is heard from the first block begun after the refresh that finds it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

#include "audio/engine/graph/diskreader.h"
#include "audio/engine/enginemixer.h"
#include "audio/engine/mixing/mixmeters.h"
#include "audio/engine/projectmixplan.h"
#include "audio/hostmixer.h"
#include "audio/hostmixermodelservice.h"
#include "audio/tests/monitoringfixture.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/base/qzmemorytoken.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/mixer/qzmixerengine.h"
#include "model/mixer/audioproperties.h"
#include "model/edit/buses.h"
#include "model/mixer/channellist.h"
#include "model/services/hostmixer.h"

namespace {

using namespace monitoring;

// {3B7D51A2-6C84-4F19-B2E0-94A1D7C3E5F8}
const CLSID kMonitoringBusesGainClass = {0x3b7d51a2, 0x6c84, 0x4f19, {0xb2, 0xe0, 0x94, 0xa1, 0xd7, 0xc3, 0xe5, 0xf8}};
constexpr float kFxGain = 0.375f;
void Gain(const float*, float* data, uint32_t frames, uint32_t channels, uint32_t) {
  for (uint32_t i = 0; i < frames * channels; ++i) data[i] *= kFxGain;
}

constexpr uint32_t kSendPostFader = 0x4;
constexpr int64_t kSignalFrames = int64_t(1) << 31;  // far beyond any clock count a test reaches
constexpr int32_t kBytesPerSample = 3;

// The test signal as a 24-bit stereo stream from frame 0 on: at each frame
// what the input device gives at that clock count.
class TestSignalStream final : public IQzReadAudioStream {
 public:
  explicit TestSignalStream(int32_t signal) : signal_(signal) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives in the fixture
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* f) override { *f = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t*, int32_t*, int32_t*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* l) override { *l = kSignalFrames * 10000000 / kRate; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* s) override { *s = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSampleCount(int64_t* n) override { *n = kSignalFrames; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetBlockAlign(int32_t* b) override { *b = 2 * kBytesPerSample; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* f) override {
    std::memset(f, 0, sizeof *f);
    f->size = sizeof *f;
    f->type = QZSTREAM_AUDIO;
    f->length = kSignalFrames;
    f->format.wave.Init(QZSAMPLE_PCM24, kRate, 2);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* f) override { return GetFormat(f); }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReadSamples(int64_t position, _qzmemorytoken buffer, int32_t frames,
                                        int32_t* read) override {
    *read = 0;
    if (position >= kSignalFrames) return S_FALSE;
    const int64_t n = std::min<int64_t>(frames, kSignalFrames - position);
    auto* out = reinterpret_cast<uint8_t*>(uintptr_t(buffer.offset));
    for (int64_t f = 0; f < n; ++f)
      for (uint32_t c = 0; c < 2; ++c) {
        const int32_t v = QzTestSignal_InputSample(signal_, c, position + f);
        for (int32_t b = 0; b < kBytesPerSample; ++b) *out++ = uint8_t(v >> (8 * b));
      }
    *read = int32_t(n);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDirectReadInfo(int64_t*, int64_t*, HANDLE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseDirectRead(HANDLE) override { return S_OK; }

 private:
  int32_t signal_;
};

// One monitored track's routing in a project of one bus and one FX send.
struct Routing {
  const char* name;
  TrackSetup track;
  int32_t output = 0;        // 0 the master, 1 bus 1
  bool busEffect = false;    // bus 1's chain: the gain plug-in (after its fader)
  float busFader = 1.0f;
  bool busMuted = false;
  uint32_t sendFlags = 0;    // the track's send to the FX send: before its fader, or kSendPostFader
  float sendLevel = 0.0f;    // 0: no send
  float masterFader = 1.0f;
  bool surround = false;     // a 5.1 master
};
void PrintTo(const Routing& r, std::ostream* os) { *os << r.name; }

// The meters compared: bus 1, the FX send (the plan's bus after the buses) and the master.
constexpr int32_t kMeteredRings[] = {0, 1, MIXPLAN_MASTER};
constexpr size_t kRings = sizeof kMeteredRings / sizeof kMeteredRings[0];
struct Readings {
  bool has[kRings] = {};
  MeterRingReading reading[kRings] = {};
};
Readings ReadMeters() {
  Readings r;
  for (size_t k = 0; k < kRings; ++k) {
    const MeterRing* ring = MixMeters_BusRing(kMeteredRings[k]);
    r.has[k] = ring && ring->HasEntries() && ring->ReadAt(-1, &r.reading[k]);
  }
  return r;
}

class MonitoringThroughBuses : public MonitoringFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MonitoringFixture::SetUp());
    ASSERT_EQ(S_OK, QzPlugIn_RegisterClass(kMonitoringBusesGainClass, L"Gain", 0, FALSE, &Gain));
    savedHostMixer_ = ModelServices_GetHostMixer();
    ModelServices_SetHostMixer(HostMixer_ModelService());
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&kernelMixer_, 2, 2));
    ASSERT_EQ(S_OK, HostMixer_Create(kernelMixer_, FALSE));
    ASSERT_EQ(S_OK, Project_BuildChannelLists(project_, 0));
    ASSERT_EQ(S_OK, Project_AddBus(project_, kMixerBus, nullptr, FALSE));
    ASSERT_EQ(S_OK, Project_AddFxSendChannel(project_, nullptr, FALSE));
    bus_ = Project_GetBusByKind(project_, kMixerBus, 1);
    fxSend_ = Project_GetFxSendBus(project_, 0);
    master_ = Project_GetMasterBus(project_);
    ASSERT_TRUE(bus_ && fxSend_ && master_);
    ASSERT_EQ(S_OK, QzAudio_CreateGraphObject(&chain_));
    ASSERT_EQ(S_OK, chain_->Init());
    ASSERT_EQ(S_OK, chain_->AddByClassId(kMonitoringBusesGainClass, L"Gain", -1));
    DiskReaderSettings settings;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &reader_));
  }
  void TearDown() override {
    Dispatch(AUDIOMIXER_MSG_STOP_MONITORING);
    if (bus_) bus_->SetFxChain(nullptr);
    if (chain_) chain_->Release();
    if (reader_) {
      DiskReader_Purge(reader_, nullptr);
      DiskReader_Destroy(&reader_);
    }
    Project_ReleaseChannelLists(project_, 0, TRUE);
    HostMixer_Shutdown();
    if (kernelMixer_) kernelMixer_->Release();
    ModelServices_SetHostMixer(savedHostMixer_);
    MonitoringFixture::TearDown();
    QzPlugIn_UnregisterClass(kMonitoringBusesGainClass);
  }

  QZTRACK* Apply(const Routing& r) {
    QZTRACK* track = MonitoredTrack(r.track);
    if (!track) return nullptr;
    track->audio.outputSelection = r.output;
    if (r.sendLevel > 0.0f) track->audio.fxSends[0] = {r.sendFlags, r.sendLevel};
    EXPECT_EQ(S_OK, bus_->SetLevel(r.busFader, 0));
    EXPECT_EQ(S_OK, bus_->SetMute(r.busMuted));
    if (r.busEffect) bus_->SetFxChain(chain_);
    EXPECT_EQ(S_OK, master_->SetLevel(r.masterFader, 0));
    if (r.surround) project_->audioProps->masterBusMode = kMasterModeSurround;
    signals_.push_back({track, r.track.signal});
    return track;
  }

  // Blocks [from, to) are what the engine's playback mix of the project as
  // it is now gives at their clock counts, every monitored track playing an
  // event of its input's samples instead of hearing the input; `played`
  // gets the meters' readings after that mix. Monitoring must have ended.
  void ExpectAsPlayed(size_t from, size_t to, Readings* played) {
    ASSERT_FALSE(EngineMonitor_IsRunning());
    std::vector<MonitorSeen> blocks;
    {
      std::lock_guard<std::mutex> guard(captured_.lock);
      ASSERT_LE(to, captured_.blocks.size());
      blocks.assign(captured_.blocks.begin() + from, captured_.blocks.begin() + to);
    }
    ProjectMixPlan built;
    ASSERT_EQ(S_OK, built.Build(project_, kRate, true));
    MixPlan plan = built.Plan();  // the built plan keeps the references
    plan.live = false;            // every chunk rendered, none left out
    for (MixPlanTrack& t : plan.tracks) {
      if (!t.monitor.active) continue;
      t.monitor.active = false;
      for (const auto& [track, signal] : signals_)
        if (track == t.owner) t.events.push_back(MixPlanEvent_Make(&streams_[signal], 0, kSignalFrames));
    }
    EngineMixer* mixer = nullptr;
    ASSERT_EQ(S_OK, EngineMixer::Create(&plan, reader_, 1, &mixer));
    std::vector<float> out(size_t(QZTRANSPORT_BLOCK) * 2);
    bool silent = true;
    for (size_t b = 0; b < blocks.size(); ++b) {
      const MonitorSeen& seen = blocks[b];
      ASSERT_EQ(out.size(), seen.out.size());
      ASSERT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, seen.sample, out.data(), int32_t(QZTRANSPORT_BLOCK), 2));
      for (size_t i = 0; i < out.size(); ++i) {
        silent = silent && out[i] == 0.0f;
        ASSERT_EQ(out[i], seen.out[i]) << "block " << from + b << " at count " << seen.sample << ", frame " << i / 2
                                       << ", channel " << i % 2;
      }
    }
    EXPECT_FALSE(silent) << "every case is heard";
    *played = ReadMeters();
    delete mixer;
  }

  MixerChannel* bus_ = nullptr;
  MixerChannel* fxSend_ = nullptr;
  MixerChannel* master_ = nullptr;
  CQzAudioGraph* chain_ = nullptr;

 private:
  IModelHostMixer* savedHostMixer_ = nullptr;
  QzMixerEngine* kernelMixer_ = nullptr;
  DiskReader* reader_ = nullptr;
  TestSignalStream streams_[kTestSignals] = {TestSignalStream(0), TestSignalStream(1)};
  std::vector<std::pair<QZTRACK*, int32_t>> signals_;
};

const Routing kRoutings[] = {
    {.name = "through a bus with a gain effect", .track = {0, 0.8f, 0.5f}, .output = 1, .busEffect = true,
     .busFader = 0.5f},
    {.name = "a send to the FX send before the fader", .track = {1, 0.25f, -0.5f}, .sendLevel = 0.5f},
    {.name = "a muted tracks send before the fader", .track = {0, 1.0f, 0.0f, true}, .sendLevel = 0.75f},
    {.name = "a send to the FX send after the fader", .track = {1, 0.5f, 0.5f}, .sendFlags = kSendPostFader,
     .sendLevel = 0.75f},
    {.name = "the master fader", .track = {0, 1.0f, -0.25f}, .masterFader = 0.25f},
    {.name = "a muted bus with the FX send heard", .track = {0, 0.8f, 0.0f}, .output = 1, .busMuted = true,
     .sendFlags = kSendPostFader, .sendLevel = 0.5f},
    {.name = "a track on a 51 master", .track = {1, 0.5f, 0.5f}, .masterFader = 0.5f, .surround = true},
    {.name = "a bus with its effect on a 51 master", .track = {0, 1.0f, -0.5f}, .output = 1, .busEffect = true,
     .busFader = 0.75f, .surround = true},
};

class MonitoringRoutes : public MonitoringThroughBuses, public ::testing::WithParamInterface<Routing> {};

TEST_P(MonitoringRoutes, IsHeardAndMeteredAsPlaybackMixesTheSameRouting) {
  ASSERT_NE(nullptr, Apply(GetParam()));
  ASSERT_NO_FATAL_FAILURE(StartMonitoring());
  ASSERT_TRUE(WaitMonitored(kBlocksCompared));
  const Readings monitored = ReadMeters();
  Dispatch(AUDIOMIXER_MSG_STOP_MONITORING);
  const Readings after = ReadMeters();
  for (size_t k = 0; k < kRings; ++k) EXPECT_FALSE(after.has[k]) << "meter " << k << " once monitoring ended";

  Readings played;
  ASSERT_NO_FATAL_FAILURE(ExpectAsPlayed(0, kBlocksCompared, &played));
  for (size_t k = 0; k < kRings; ++k) {
    SCOPED_TRACE(testing::Message() << "meter " << k);
    ASSERT_TRUE(played.has[k]);
    ASSERT_TRUE(monitored.has[k]) << "metered while monitoring";
    ASSERT_EQ(played.reading[k].pairs, monitored.reading[k].pairs);
    for (int32_t c = 0; c < 2 * played.reading[k].pairs; ++c)
      EXPECT_NEAR(played.reading[k].peaks[c], monitored.reading[k].peaks[c], 1e-6) << "channel " << c;
  }
}

INSTANTIATE_TEST_SUITE_P(Routings, MonitoringRoutes, ::testing::ValuesIn(kRoutings),
                         [](const ::testing::TestParamInfo<Routing>& info) { return TestName(info.param.name); });

// A track on bus 1 with a send after its fader to the FX send; the change is
// made to the buses or the master while monitoring runs.
struct MixChannels {
  MixerChannel* bus;
  MixerChannel* fxSend;
  MixerChannel* master;
  CQzAudioGraph* chain;
};
struct BusChange {
  const char* name;
  void (*apply)(const MixChannels& m);
};
void PrintTo(const BusChange& c, std::ostream* os) { *os << c.name; }

const BusChange kBusChanges[] = {
    {"the buss fader moved", [](const MixChannels& m) { ASSERT_EQ(S_OK, m.bus->SetLevel(0.25, 0)); }},
    {"the bus muted", [](const MixChannels& m) { ASSERT_EQ(S_OK, m.bus->SetMute(TRUE)); }},
    {"an effect put on the bus", [](const MixChannels& m) { m.bus->SetFxChain(m.chain); }},
    {"the FX sends fader moved", [](const MixChannels& m) { ASSERT_EQ(S_OK, m.fxSend->SetLevel(0.125, 0)); }},
    {"the masters fader moved", [](const MixChannels& m) { ASSERT_EQ(S_OK, m.master->SetLevel(0.5, 0)); }},
};

class MonitoringBusRefresh : public MonitoringThroughBuses, public ::testing::WithParamInterface<BusChange> {};

TEST_P(MonitoringBusRefresh, AChangeIsHeardFromTheFirstBlockBegunAfterTheRefresh) {
  const Routing start = {.name = "", .track = {0, 0.8f, -0.5f}, .output = 1, .busFader = 0.75f,
                         .sendFlags = kSendPostFader, .sendLevel = 0.5f};
  ASSERT_NE(nullptr, Apply(start));
  ASSERT_NO_FATAL_FAILURE(StartMonitoring());
  ASSERT_TRUE(WaitMonitored(4));
  EXPECT_EQ(S_FALSE, EngineMonitor_Refresh(0)) << "nothing changed, nothing is handed over";
  ASSERT_NO_FATAL_FAILURE(GetParam().apply({bus_, fxSend_, master_, chain_}));
  ASSERT_EQ(S_OK, EngineMonitor_Refresh(0));
  const size_t changed = Seen() + 1;  // the block in hand may still be the old run's
  EXPECT_EQ(S_FALSE, EngineMonitor_Refresh(0)) << "handed over once";
  ASSERT_TRUE(WaitSeen(changed + kBlocksCompared));
  Dispatch(AUDIOMIXER_MSG_STOP_MONITORING);
  Readings played;
  ASSERT_NO_FATAL_FAILURE(ExpectAsPlayed(changed, changed + kBlocksCompared, &played));
}

INSTANTIATE_TEST_SUITE_P(Changes, MonitoringBusRefresh, ::testing::ValuesIn(kBusChanges),
                         [](const ::testing::TestParamInfo<BusChange>& info) { return TestName(info.param.name); });

}  // namespace
