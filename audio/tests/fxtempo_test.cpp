/*
 * Tests the tempo and meter maps that plug-ins read and the tempo client calls they receive. The
 * fixture starts the effect host on a project, takes a host object from its factory and queries
 * both maps from that object. Reload writes a tempo, meter and ruler offset into the project and
 * has the map read them. The tests then compare conversions at 24576 ticks a quarter, or advance
 * the host in blocks and read what a fake plug-in was told. Loop point and absolute flag are
 * shared by the whole program, so they are reset after use.
 */
#include "audio/fxtempo.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/timeformat.h"
#include "kernel/audio/qzfxhostfactory.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

// One millisecond in 100 ns units, the unit of the ruler offset and of the times given to the
// host. The maps themselves work in whole milliseconds and ticks.
constexpr int64_t kMs = 10000;

// A plug-in that keeps what the host tells its tempo client.
class FakeTempoPlugin : public IFxTempoClient {
 public:
  // With hasClient off it still answers IUnknown but refuses the tempo client, like a plug-in that
  // takes no interest in tempo. A refusal takes no reference.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if ((IsEqualIID(iid, kIidFxTempoClient) && hasClient) || IsEqualIID(iid, IID_IUnknown)) {
      *out = static_cast<IFxTempoClient*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Only counts: the fake is a local of its test and does not delete itself. A value of 1 means
  // the host holds no reference.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
  // Notes only whether a map was handed over and keeps no reference to it.
  HRESULT STDMETHODCALLTYPE Connect(IMfxTempoMap* map) override {
    connected = map != nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Disconnect() override {
    connected = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPosition(LONG ticks) override {
    positions.push_back(ticks);
    return S_OK;
  }
  // Stored in the order of the arguments: the position after the jump first, the one before it
  // second.
  HRESULT STDMETHODCALLTYPE PositionJump(LONG after, LONG before) override {
    jumps.push_back({after, before});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FlushPosition(LONG ticks) override {
    flushes.push_back(ticks);
    return S_OK;
  }

  LONG refs = 1;
  bool hasClient = true;
  bool connected = false;
  std::vector<LONG> positions, flushes;
  std::vector<std::pair<LONG, LONG>> jumps;
};

class FxTempoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // App_TimeFormat belongs to the whole program, so it is saved here and restored at the end.
    // Known values go in before the project is created.
    saved_ = App_TimeFormat;
    App_TimeFormat.tempo = 120.0;
    App_TimeFormat.beatsPerMeasure = 4;
    App_TimeFormat.beatNoteValue = 4;
    App_TimeFormat.rulerOffset = 0;
    project_ = Project_Create(TRUE, 0);
    ASSERT_NE(project_, nullptr);
    // The factory is asked for only after the startup, and the host object then comes from that
    // factory.
    ASSERT_EQ(FxHost_Startup(project_), S_OK);
    ASSERT_NE(FxHost_GetFactory(), nullptr);
    ASSERT_EQ(FxHost_GetFactory()->CreateInstance(kIidFxHostTempo, reinterpret_cast<void**>(&host), nullptr), S_OK);
    // Both maps are interfaces of the same host object, and each query takes a reference that
    // TearDown has to return.
    ASSERT_EQ(host->QueryInterface(kIidMfxTempoMap, reinterpret_cast<void**>(&tempo)), S_OK);
    ASSERT_EQ(host->QueryInterface(kIidMfxMeterMap, reinterpret_cast<void**>(&meter)), S_OK);
  }
  void TearDown() override {
    // The maps are released before the host, so that its own Release can return 0 and prove that
    // nothing else holds it. The null checks are for a SetUp that stopped early.
    if (meter) meter->Release();
    if (tempo) tempo->Release();
    if (host) {
      host->Shutdown();
      EXPECT_EQ(host->Release(), 0u);
    }
    // The effect host follows the project, so it is shut down before the project is destroyed.
    FxHost_Shutdown();
    EXPECT_EQ(QzGraph_GetFxHostFactory(), nullptr);
    FxTempo_SetLoopPoint(FALSE, 0, 0);
    Project_Destroy(project_, TRUE, TRUE);
    App_TimeFormat = saved_;
  }
  // Changes the project's own time settings, not App_TimeFormat, and reloads the map so that the
  // new values take effect.
  void Reload(double bpm, uint16_t numerator, uint16_t unit, int64_t offset) {
    project_->time.tempo = bpm;
    project_->time.beatsPerMeasure = numerator;
    project_->time.beatNoteValue = unit;
    project_->time.rulerOffset = offset;
    ASSERT_EQ(FxTempoMap_Reload(&project_->tempoMap), S_OK);
  }

  QZPROJECT* project_ = nullptr;
  IFxHostTempo* host = nullptr;
  IMfxTempoMap* tempo = nullptr;
  IMfxMeterMap* meter = nullptr;

 private:
  QZTIMESETTINGS saved_{};
};

TEST_F(FxTempoTest, TheMapsConvertTicksTimesAndMeasures) {
  const struct {
    const char* name;
    double bpm;
    uint16_t numerator, unit;
    int64_t offset;
    LONG ticks, ms;
    int measure, beat, tick;
    LONG tempoEntry;
    int beatCode;
  } cases[] = {
      {"a quarter at 120 BPM is half a second", 120.0, 4, 4, 0, 24576, 500, 0, 2, 0, 12000, 2},
      {"a measure in 4/4 starts the second measure", 120.0, 4, 4, 0, 98304, 2000, 1, 1, 0, 12000, 2},
      {"120.5 BPM as hundredths", 120.5, 4, 4, 0, 24576 * 3 + 100, 1496, 0, 4, 100, 12050, 2},
      {"a ruler offset of one second in 3/4", 120.0, 3, 4, 1000 * kMs, 24576 * 3, 2500, 0, 2, 0, 12000, 2},
      {"beat unit 8 counts two quarters a beat", 90.0, 6, 8, 0, 24576 * 3, 2000, 0, 2, 0, 9000, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reload(c.bpm, c.numerator, c.unit, c.offset);
    EXPECT_EQ(tempo->TickToMillisecond(c.ticks), c.ms);
    EXPECT_EQ(tempo->GetTicksPerQuarter(), 24576);
    EXPECT_EQ(tempo->GetTempoCount(), 1);
    LONG tick = -1, entry = -1;
    ASSERT_EQ(tempo->GetTempoEntry(0, &tick, &entry), S_OK);
    EXPECT_EQ(tick, 0);
    EXPECT_EQ(entry, c.tempoEntry);
    int measure = -1, beat = -1, inQuarter = -1;
    ASSERT_EQ(meter->TickToMeasureBeat(c.ticks, &measure, &beat, &inQuarter), S_OK);
    EXPECT_EQ(measure, c.measure);
    EXPECT_EQ(beat, c.beat);
    EXPECT_EQ(inQuarter, c.tick);
    int numerator = 0, code = -1;
    ASSERT_EQ(meter->GetMeterEntry(0, &tick, &numerator, &code), S_OK);
    EXPECT_EQ(numerator, c.numerator);
    EXPECT_EQ(code, c.beatCode);
    // With eighth beats the position can be lost: three quarters are one and a half beats of two
    // quarters, yet the answer is beat 2, tick 0.
    if (c.unit == 4 && c.offset == 0) {  // with quarter beats the two measure conversions are inverse
      EXPECT_EQ(meter->MeasureBeatToTick(measure, beat, inQuarter), c.ticks);
    }
  }
  EXPECT_EQ(tempo->GetTempoEntry(0, nullptr, nullptr), E_POINTER);
  int m = 0, b = 0;
  EXPECT_EQ(meter->TickToMeasureBeat(0, &m, &b, nullptr), E_POINTER);
}

// The map holds the tempo of the project it follows (an opened file's, a
// script's), not the program's own time record, and a new current project
// brings its own.
TEST_F(FxTempoTest, TheMapFollowsItsProjectsTempoNotTheProgramsRecord) {
  // Set to a third value, so that reading the program's record by mistake would show as 9000.
  App_TimeFormat.tempo = 90.0;
  Reload(150.0, 4, 4, 0);
  LONG tick = -1, entry = -1;
  ASSERT_EQ(tempo->GetTempoEntry(0, &tick, &entry), S_OK);
  EXPECT_EQ(entry, 15000);
  QZPROJECT* other = Project_Create(TRUE, 0);
  ASSERT_NE(other, nullptr);
  other->time.tempo = 96.0;
  // Setting the project is enough for the map to take its tempo; no reload is called.
  FxTempo_SetProject(other);
  ASSERT_EQ(tempo->GetTempoEntry(0, &tick, &entry), S_OK);
  EXPECT_EQ(entry, 9600) << "the new current project's tempo";
  // The map is turned back to the fixture's project before the other one is destroyed, so that it
  // does not follow a freed project.
  FxTempo_SetProject(project_);
  Project_Destroy(other, TRUE, TRUE);
  ASSERT_EQ(tempo->GetTempoEntry(0, &tick, &entry), S_OK);
  EXPECT_EQ(entry, 15000);
}

TEST_F(FxTempoTest, TheAbsoluteFlagLeavesTheRulerOffsetOut) {
  Reload(120.0, 4, 4, 1000 * kMs);
  EXPECT_EQ(tempo->MillisecondToTick(1500), 24576);
  EXPECT_EQ(tempo->TickToMillisecond(24576), 1500);
  // With the flag set, the second of offset drops out in both directions: tick 24576 is at 500 ms
  // instead of 1500.
  FxTempoMap_SetAbsolute(TRUE);
  EXPECT_EQ(tempo->MillisecondToTick(500), 24576);
  EXPECT_EQ(tempo->TickToMillisecond(24576), 500);
  // The flag is not tied to one host, so it is cleared for later tests. The offset then counts
  // again without a reload.
  FxTempoMap_SetAbsolute(FALSE);
  EXPECT_EQ(tempo->TickToMillisecond(24576), 1500);
}

TEST_F(FxTempoTest, InterfacesAndTheFactoryAnswerOnlyTheirIds) {
  const GUID other = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
  void* out = nullptr;
  EXPECT_EQ(host->QueryInterface(other, &out), E_NOINTERFACE);
  EXPECT_EQ(host->QueryInterface(kIidVstHostHelper, &out), E_NOINTERFACE);
  EXPECT_EQ(host->QueryInterface(kIidFxHostTempo, nullptr), E_POINTER);
  EXPECT_EQ(out, nullptr);
  // The factory creates only by the host's own id; the map interfaces are reached by querying the
  // finished host.
  EXPECT_EQ(FxHost_GetFactory()->CreateInstance(kIidMfxTempoMap, &out, nullptr), E_NOINTERFACE);
  EXPECT_EQ(FxHost_GetFactory()->CreateInstance(kIidFxHostTempo, nullptr, nullptr), E_POINTER);
  IUnknown* registered = QzGraph_GetFxHostFactory();
  ASSERT_NE(registered, nullptr);
  IFxHostFactory* factory = nullptr;
  ASSERT_EQ(registered->QueryInterface(kIidFxHostFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(factory, FxHost_GetFactory());
  factory->Release();
  // The getter's result is a reference of its own and is released here, separately from the one
  // the query added.
  registered->Release();
  // Reloading no map is accepted and does nothing.
  EXPECT_EQ(FxTempoMap_Reload(nullptr), S_OK);
}

TEST_F(FxTempoTest, PluginsHearPositionsAndLoopJumps) {
  FakeTempoPlugin plugin;
  plugin.hasClient = false;
  // Refused with S_FALSE, not an error, and the count of 1 shows that no reference stays behind.
  // The same host can be initialised again afterwards.
  EXPECT_EQ(host->Init(&plugin), S_FALSE) << "a plug-in without a tempo client stays disconnected";
  EXPECT_EQ(plugin.refs, 1);
  plugin.hasClient = true;
  ASSERT_EQ(host->Init(&plugin), S_OK);
  EXPECT_TRUE(plugin.connected);

  // A loop from 1 s to 2 s at the project's rate; blocks of 0.5 s from 0.5 s.
  WAVEFORMATEX mix{};
  ASSERT_EQ(Project_GetAudioFormats(project_, &mix, nullptr), S_OK);
  // The loop is given in samples as start and length. One second's worth of samples for both gives
  // a loop from 1 s to 2 s.
  FxTempo_SetLoopPoint(TRUE, mix.nSamplesPerSec, mix.nSamplesPerSec);
  ASSERT_EQ(host->Advance(500 * kMs, 500 * kMs), S_OK);
  ASSERT_EQ(plugin.positions.size(), 1u);
  EXPECT_EQ(plugin.positions[0], 24576);  // 0.5 s at 120 BPM is one quarter
  EXPECT_EQ(host->FlushPosition(), S_OK);
  EXPECT_EQ(plugin.flushes.size(), 1u);
  // A flush uses up the position told before, so a second one in a row has nothing to pass on.
  EXPECT_EQ(host->FlushPosition(), S_FALSE) << "nothing pending";
  host->SetPosition(500 * kMs);
  // The times run on to 2.5 s without wrapping. The last block starts before the loop would end
  // again at 3 s, so exactly one jump is expected, from four quarters back to two.
  for (int64_t t = 500; t < 3000; t += 500) ASSERT_EQ(host->Advance(t * kMs, 500 * kMs), S_OK);
  // At 2 s the loop jumps back to 1 s.
  ASSERT_EQ(plugin.jumps.size(), 1u);
  EXPECT_EQ(plugin.jumps[0], std::make_pair(LONG{2 * 24576}, LONG{4 * 24576}));

  // Quiet advances adjust without telling the plug-in.
  const size_t jumps = plugin.jumps.size();
  host->AdvanceQuiet(0, 500 * kMs, TRUE);
  // These are the same blocks that caused a jump above, so an unchanged count shows the silence
  // and not the lack of a loop end.
  for (int64_t t = 500; t < 3000; t += 500) host->AdvanceQuiet(t * kMs, 500 * kMs, FALSE);
  EXPECT_EQ(plugin.jumps.size(), jumps);

  WAVEFORMATEX format{};
  format.nSamplesPerSec = 48000;
  // A missing input format is refused or accepted depending on the last argument alone.
  EXPECT_EQ(host->SetFormat(nullptr, nullptr, FALSE), E_UNEXPECTED);
  EXPECT_EQ(host->SetFormat(nullptr, nullptr, TRUE), S_OK);
  EXPECT_EQ(host->SetFormat(&format, nullptr, TRUE), S_OK);
  // The fixture's TearDown runs after this local plug-in is gone, so the host has to disconnect
  // and release it here. TearDown then calls Shutdown a second time on the same host.
  ASSERT_EQ(host->Shutdown(), S_OK);
  EXPECT_FALSE(plugin.connected);
  EXPECT_EQ(plugin.refs, 1) << "the client is released on shutdown";
}

}  // namespace
