/*
 * Sends FxAutomation_Callback the events a mixer would send and checks the curve segments, flushes
 * and recorded points that follow. The fixture ties a track's envelopes and automation to a fake
 * plug-in: AddEnvelope binds an envelope to a slot and parameter, Event sends one event, Play a
 * run of 10 ms blocks. Playback needs kFxAutomationAdded, then kFxAutomationStart, then blocks;
 * results land in the fake's sent and flushes. Recording runs the other way: with the transport
 * set, tests call the UI callback registered at kFxAutomationAdded and read the envelope. Event
 * times are stream times, segment times count from the start event.
 */
#include "audio/fxautomation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/hostmixer.h"
#include "audio/hostmixerlive.h"
#include "audio/recordinputs.h"
#include "audio/transportclient.h"
#include "audio/transportmodelservice.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/transport/qztransportclock.h"
#include "model/automation/automation.h"
#include "model/core/envelope.h"
#include "model/tests/model_fixture.h"

namespace {

// Times here are in 100 ns units, as REFERENCE_TIME is, so Ms(10) is 100000. Frame counts such as
// kBlock are not in this unit.
constexpr int64_t Ms(int64_t ms) { return ms * 10000; }
constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 480;       // 10 ms
constexpr int32_t kLookAhead = 4800;  // 100 ms
constexpr int32_t kSlot = 2;
constexpr int32_t kFxKey = 305;       // the track's fifth FX parameter envelope

// One curve segment as the plug-in receives it. start and end are plug-in times in 100 ns units,
// and curve holds an MP_CURVE_ value. A jump may have start equal to end.
struct Segment {
  int64_t start, end;
  float from, to;
  int32_t curve;
};

// Puts the whole list on one line, because a single wrong segment usually makes sense only next to
// its neighbours. The comparisons print it when they fail.
std::string Describe(const std::vector<Segment>& segments) {
  std::string text;
  for (const Segment& s : segments)
    text += "[" + std::to_string(s.start) + "," + std::to_string(s.end) + " " + std::to_string(s.from) + "->" +
            std::to_string(s.to) + " c" + std::to_string(s.curve) + "] ";
  return text;
}

// A plug-in with four parameters that keeps the segments and flushes it is given.
class FakePlugin : public IMediaParams, public IMediaParamInfo, public IMediaParamsSetUICallback {
 public:
  // The callback interface is answered only while acceptsCallback is set, which lets a test play a
  // plug-in that cannot record. A refused query clears the out pointer and takes no reference, so
  // refs still balances.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(IMediaParams))) *out = static_cast<IMediaParams*>(this);
    else if (IsEqualIID(iid, __uuidof(IMediaParamInfo))) *out = static_cast<IMediaParamInfo*>(this);
    else if (IsEqualIID(iid, kIidMediaParamsSetUICallback) && acceptsCallback)
      *out = static_cast<IMediaParamsSetUICallback*>(this);
    else return *out = nullptr, E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // The count only records: the fake is a member of the fixture and does not delete itself at
  // zero. It starts at 1, so a test can tell that all references were given back when it reads 1
  // again.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }

  // Copies each segment, since the array belongs to the caller, and appends it in order of
  // arrival. param indexes sent directly and so has to be below kParams.
  HRESULT STDMETHODCALLTYPE AddEnvelope(DWORD param, DWORD count, MP_ENVELOPE_SEGMENT* segments) override {
    for (DWORD i = 0; i < count; ++i)
      sent[param].push_back({segments[i].rtStart, segments[i].rtEnd, segments[i].valStart, segments[i].valEnd,
                             static_cast<int32_t>(segments[i].iCurve)});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FlushEnvelope(DWORD param, REFERENCE_TIME start, REFERENCE_TIME end) override {
    flushes.push_back({param, start, end});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetParam(DWORD, MP_DATA* value) override { return *value = 0, S_OK; }
  HRESULT STDMETHODCALLTYPE SetParam(DWORD, MP_DATA) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetTimeFormat(GUID, MP_TIMEDATA) override { return S_OK; }

  HRESULT STDMETHODCALLTYPE GetParamCount(DWORD* count) override { return *count = kParams, S_OK; }
  // The zeroed struct supplies the minimum of 0, so each parameter is a float from 0 to 1, the
  // same range AddEnvelope gives its envelopes.
  HRESULT STDMETHODCALLTYPE GetParamInfo(DWORD, MP_PARAMINFO* info) override {
    *info = MP_PARAMINFO{};
    info->mpType = MPT_FLOAT;
    info->mpdMaxValue = 1.0f;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetParamText(DWORD, WCHAR**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNumTimeFormats(DWORD* count) override { return *count = 1, S_OK; }
  HRESULT STDMETHODCALLTYPE GetSupportedTimeFormat(DWORD, GUID* id) override { return *id = GUID{}, S_OK; }
  HRESULT STDMETHODCALLTYPE GetCurrentTimeFormat(GUID* id, MP_TIMEDATA* data) override {
    *id = GUID{};
    *data = 0;
    return S_OK;
  }

  // Keeps one counted reference to the latest callback. Passing null unregisters: the old
  // reference is released and ui becomes null, which TearDown and the removal test check.
  HRESULT STDMETHODCALLTYPE SetUICallback(IMediaParamsUICallback* callback) override {
    if (ui) ui->Release();
    ui = callback;
    if (ui) ui->AddRef();
    return S_OK;
  }

  static constexpr DWORD kParams = 4;
  struct Flush {
    DWORD param;
    int64_t start, end;
  };
  LONG refs = 1;
  bool acceptsCallback = true;
  IMediaParamsUICallback* ui = nullptr;
  // One list for each parameter, indexed by the number given to AddEnvelope. Tests that reuse the
  // fake for several cases clear the list they compare.
  std::vector<Segment> sent[kParams];
  std::vector<Flush> flushes;
};

// An envelope point in short form. Its curve shapes the stretch from this point to the next one,
// so the last point's curve has no stretch to shape.
struct Pt {
  int64_t time;
  float value;
  int32_t curve;
};

// Plays the part of the mixer for one audio track and one plug-in. It replaces program-wide state
// (transport service, GUI thread, input monitoring) for each test and puts it back afterwards.
class FxAutomationTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    savedTransport_ = ModelServices_GetTransport();
    ModelServices_SetTransport(TransportClient_ModelService());
    savedGui_ = Transport_GetAppGUIThreadID();
    // Recording callbacks act only on the GUI thread, so the test's own thread is made that
    // thread. Without this the control moves would answer S_FALSE and write nothing.
    Transport_SetAppGUIThreadID(GetCurrentThreadId());
    savedMonitoring_ = AudioEngineCore_IsInputMonitoringEnabled();
    // Input monitoring is switched off so that a setting left on elsewhere cannot affect whether
    // automation streams.
    AudioEngine_SetInputMonitoringEnabled(FALSE);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    owner.kind = kFxAutomationOwnerTrack;
    owner.identity = track;
    // Points at the track's own list instead of a copy, so envelopes that a test adds, removes or
    // marks later are seen by the next event.
    owner.envelopes = &track->envelopes;
    owner.automation = track->automation;
    mixer.sampleRate = kRate;
  }
  void TearDown() override {
    // All states go first, while the plug-in and the track still exist. The two checks after it
    // then show that no callback object is left and that the plug-in's registration was taken
    // back.
    FxAutomation_ReleaseAll();
    EXPECT_EQ(FxAutomation_LiveCallbackCount(), 0);
    EXPECT_EQ(plugin.ui, nullptr) << "the recording callback stays registered";
    TransportClient_SetState(0);
    TransportClient_SetPosition(0);
    Transport_SetAppGUIThreadID(savedGui_);
    AudioEngine_SetInputMonitoringEnabled(savedMonitoring_);
    ModelServices_SetTransport(savedTransport_);
    // Envelope work that was put off is finished before the base fixture takes its model down.
    Envelope_FlushDeferred();
    ModelTest::TearDown();
  }

  // Adds an endless envelope with range 0 to 1, then looks it up by key to bind it to the plug-in.
  // The key only identifies the envelope in its list; effectSlot and paramIndex decide which
  // plug-in and parameter it drives, so key 305 can drive parameter 1. The slot has to equal the
  // one Event passes. The returned pointer is good until the list is cleared or the envelope
  // removed.
  Envelope* AddEnvelope(const std::vector<Pt>& points, int32_t key = kFxKey, DWORD param = 1) {
    std::vector<tQZENVELOPE_PT> raw;
    for (const Pt& p : points) {
      tQZENVELOPE_PT point{};
      point.time = p.time;
      point.value = p.value;
      point.curve = p.curve;
      raw.push_back(point);
    }
    EXPECT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 0.0f, key,
                               static_cast<int32_t>(raw.size()), raw.data()),
              S_OK);
    Envelope* e = EnvelopeList_Find(&track->envelopes, key);
    e->effectSlot = kSlot;
    e->paramIndex = static_cast<int32_t>(param);
    return e;
  }
  // The one fake serves as both plug-in arguments. time is a stream time in 100 ns units, while
  // length and lookAhead are in frames: the defaults are a block of 10 ms and a look-ahead of 100
  // ms at 48 kHz.
  HRESULT Event(int32_t event, int64_t time = 0, int32_t length = kBlock, int32_t lookAhead = kLookAhead,
                uint32_t flags = 0) {
    return FxAutomation_Callback(&mixer, &owner, event, kSlot, &plugin, &plugin, time, length, lookAhead, flags);
  }
  // Plays blocks from `from` to `to` (stream times) and checks that no
  // segment starts more than 0.1 s of plug-in time ahead of its block.
  void Play(int64_t from, int64_t to, DWORD param = 1) {
    const int64_t blockTime = Ms(10);
    for (int64_t t = from; t < to; t += blockTime) {
      // Remembering the old size limits the check to what this block added. A fatal failure in
      // here leaves Play but not the calling test.
      const size_t before = plugin.sent[param].size();
      ASSERT_EQ(Event(kFxAutomationBlock, t), S_OK);
      // t - from is the block's place in plug-in time, provided that from is also the time given
      // to the start event. For a start at 500 ms, the block at 700 ms may send segments starting
      // up to 300 ms.
      for (size_t i = before; i < plugin.sent[param].size(); ++i)
        EXPECT_LE(plugin.sent[param][i].start, t - from + kFxAutomationLookAheadLimit) << "block at " << t;
    }
  }
  // The size is asserted first, so the loop cannot index past the shorter list. Times and curves
  // must match exactly, while values get a tolerance for float arithmetic.
  static void Expect(const std::vector<Segment>& actual, const std::vector<Segment>& expected) {
    ASSERT_EQ(actual.size(), expected.size()) << Describe(actual);
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(actual[i].start, expected[i].start) << "segment " << i << ": " << Describe(actual);
      EXPECT_EQ(actual[i].end, expected[i].end) << "segment " << i << ": " << Describe(actual);
      EXPECT_NEAR(actual[i].from, expected[i].from, 1e-4) << "segment " << i << ": " << Describe(actual);
      EXPECT_NEAR(actual[i].to, expected[i].to, 1e-4) << "segment " << i << ": " << Describe(actual);
      EXPECT_EQ(actual[i].curve, expected[i].curve) << "segment " << i << ": " << Describe(actual);
    }
  }

  QZTRACK* track = nullptr;
  FxAutomationOwner owner;
  FxAutomationMixer mixer;
  FakePlugin plugin;

 private:
  IModelTransport* savedTransport_ = nullptr;
  DWORD savedGui_ = 0;
  BOOL savedMonitoring_ = FALSE;
};

// Every curve: linear up, an S-curve down, a hold, a fast and a slow rise, linear down.
const std::vector<Pt> kEveryCurve = {{0, 0.0f, kCurveLinear},          {Ms(1000), 1.0f, kCurveSmooth},
                                     {Ms(2000), 0.0f, kCurveHold},     {Ms(3000), 0.5f, kCurveFast},
                                     {Ms(4000), 1.0f, kCurveSlow},     {Ms(5000), 0.2f, kCurveLinear},
                                     {Ms(6000), 0.6f, kCurveHold},     {Ms(7000), 0.9f, kCurveLinear}};

// Expected times are envelope times less the start: from 500 ms, the point at 1000 ms falls at
// 500. An S-curve has no segment type of its own and goes out as two halves meeting at the middle
// value, so 1.0 to 0.0 over 1000 to 2000 ms passes 0.5 at 1500. At 1750 ms it is three quarters
// through: 3 * 0.75^2 - 2 * 0.75^3 = 0.84375, leaving 1 - 0.84375 = 0.15625 for the opening jump.
TEST_F(FxAutomationTest, PlaybackHandsTheEnvelopeToThePluginAsSegments) {
  constexpr int32_t J = MP_CURVE_JUMP, L = MP_CURVE_LINEAR, Sq = MP_CURVE_SQUARE, Inv = MP_CURVE_INVSQUARE;
  const struct {
    const char* name;
    int64_t start;
    std::vector<Segment> expected;  // plug-in times: the time played since the start
  } cases[] = {
      {"from the first point: a jump, then every curve by the table, S-curves split at their middle",
       0,
       {{0, 0, 0.0f, 0.0f, J},
        {0, Ms(1000), 0.0f, 1.0f, L},
        {Ms(1000), Ms(1500), 1.0f, 0.5f, Inv},
        {Ms(1500), Ms(2000), 0.5f, 0.0f, Sq},
        {Ms(2000), Ms(3000), 0.0f, 0.0f, J},
        {Ms(3000), Ms(4000), 0.5f, 1.0f, Inv},
        {Ms(4000), Ms(5000), 1.0f, 0.2f, Sq},
        {Ms(5000), Ms(6000), 0.2f, 0.6f, L},
        {Ms(6000), Ms(7000), 0.6f, 0.6f, J},
        {Ms(7000), Ms(7000), 0.9f, 0.9f, J}}},
      {"in the middle of a linear segment the jump holds the value there",
       Ms(500),
       {{0, 0, 0.5f, 0.5f, J}, {0, Ms(500), 0.5f, 1.0f, L}, {Ms(500), Ms(1000), 1.0f, 0.5f, Inv},
        {Ms(1000), Ms(1500), 0.5f, 0.0f, Sq}, {Ms(1500), Ms(2500), 0.0f, 0.0f, J},
        {Ms(2500), Ms(3500), 0.5f, 1.0f, Inv}, {Ms(3500), Ms(4500), 1.0f, 0.2f, Sq},
        {Ms(4500), Ms(5500), 0.2f, 0.6f, L}, {Ms(5500), Ms(6500), 0.6f, 0.6f, J},
        {Ms(6500), Ms(6500), 0.9f, 0.9f, J}}},
      {"in the second half of an S-curve only its second half follows",
       Ms(1750),
       {{0, 0, 0.15625f, 0.15625f, J}, {0, Ms(250), 0.15625f, 0.0f, Sq}, {Ms(250), Ms(1250), 0.0f, 0.0f, J},
        {Ms(1250), Ms(2250), 0.5f, 1.0f, Inv}, {Ms(2250), Ms(3250), 1.0f, 0.2f, Sq},
        {Ms(3250), Ms(4250), 0.2f, 0.6f, L}, {Ms(4250), Ms(5250), 0.6f, 0.6f, J},
        {Ms(5250), Ms(5250), 0.9f, 0.9f, J}}},
      {"after the last point only the jump to its value",
       Ms(7500),
       {{0, 0, 0.9f, 0.9f, J}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty list and no states, so neither segments already sent nor an
    // older envelope with the same key can leak into its result.
    EnvelopeList_Clear(&track->envelopes);
    FxAutomation_ReleaseAll();
    plugin.sent[1].clear();
    AddEnvelope(kEveryCurve);
    ASSERT_EQ(Event(kFxAutomationAdded), S_OK);
    ASSERT_EQ(Event(kFxAutomationStart, c.start), S_OK);
    // Eight seconds outlast the seven-second envelope from every start, so the comparison also
    // proves that nothing follows the last point.
    Play(c.start, c.start + Ms(8000));
    Expect(plugin.sent[1], c.expected);
    EXPECT_TRUE(plugin.sent[0].empty() && plugin.sent[2].empty()) << "only the automated parameter gets segments";
  }
}

TEST_F(FxAutomationTest, BlocksSendNoFurtherAheadThanTheirWindow) {
  std::vector<Pt> dense;
  // Points every 40 ms alternate between 0 and 1 (40 ms gives 1, 80 ms gives 0). The short
  // segments make the edge of the window visible in the count.
  for (int64_t ms = 0; ms <= 1000; ms += 40) dense.push_back({Ms(ms), (ms % 80) ? 1.0f : 0.0f, kCurveLinear});
  AddEnvelope(dense);
  ASSERT_EQ(Event(kFxAutomationAdded), S_OK);
  ASSERT_EQ(Event(kFxAutomationStart, 0), S_OK);
  // A look-ahead of a whole second is cut to 0.1 s: segments up to the first one ending beyond it.
  ASSERT_EQ(Event(kFxAutomationBlock, 0, kBlock, 48000), S_OK);
  // The four are the opening jump and the segments 0 to 40, 40 to 80 and 80 to 120 ms. The last is
  // sent whole although the window closes at 100 ms, because segments are not cut at its edge.
  ASSERT_EQ(plugin.sent[1].size(), 4u) << Describe(plugin.sent[1]);
  EXPECT_EQ(plugin.sent[1].back().end, Ms(120));
  // A block that ends before what was sent sends nothing.
  ASSERT_EQ(Event(kFxAutomationBlock, Ms(50), kBlock, 0), S_OK);
  // This block ends at 60 ms, well inside the 120 ms already sent.
  EXPECT_EQ(plugin.sent[1].size(), 4u);
  // The next window continues where the last segment ended.
  ASSERT_EQ(Event(kFxAutomationBlock, Ms(100), kBlock, kLookAhead), S_OK);
  // The window reaches 100 + 100 = 200 ms, which adds 120 to 160 and 160 to 200 ms. No new jump is
  // sent between windows, since the curve simply goes on.
  ASSERT_EQ(plugin.sent[1].size(), 6u) << Describe(plugin.sent[1]);
  EXPECT_EQ(plugin.sent[1][4].start, Ms(120));
  EXPECT_EQ(plugin.sent[1][5].end, Ms(200));
}

// Three ways for an envelope to stop applying during playback. In each one the next block must
// take back what was sent in advance, or the plug-in would go on following a curve that no longer
// holds.
TEST_F(FxAutomationTest, ChangesToTheEnvelopesFlushWhatThePluginHolds) {
  const struct {
    const char* name;
    void (*change)(Envelope* e, EnvelopeList* list);
  } cases[] = {
      {"deleted during playback", [](Envelope*, EnvelopeList* list) { EnvelopeList_Remove(list, nullptr, kFxKey); }},
      {"its plug-in left the chain",
       [](Envelope* e, EnvelopeList* list) {
         // The envelope stays in the list and is only marked; the list's state count is moved
         // along with the mark. The switched-off case below changes a flag without moving the
         // count, and has to be noticed as well.
         e->deletionMark = 1;
         ++list->state;
       }},
      {"switched off", [](Envelope* e, EnvelopeList*) { e->flags |= kEnvelopeInactive; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvelopeList_Clear(&track->envelopes);
    FxAutomation_ReleaseAll();
    plugin.flushes.clear();
    // Two points make one linear segment of two seconds, so the plug-in already holds the curve up
    // to 2000 ms when the change comes at 300 ms.
    Envelope* e = AddEnvelope({{0, 0.0f, kCurveLinear}, {Ms(2000), 1.0f, kCurveLinear}});
    ASSERT_EQ(Event(kFxAutomationAdded), S_OK);
    ASSERT_EQ(Event(kFxAutomationStart, 0), S_OK);
    Play(0, Ms(300));
    // Ordinary playback must not flush; otherwise the single flush counted below could not be
    // credited to the change.
    ASSERT_TRUE(plugin.flushes.empty());
    c.change(e, &track->envelopes);
    ASSERT_EQ(Event(kFxAutomationBlock, Ms(300)), S_OK);
    // One flush covers the whole range sent, 0 to 2000 ms in plug-in time, and not only the part
    // after the block at 300 ms.
    ASSERT_EQ(plugin.flushes.size(), 1u);
    EXPECT_EQ(plugin.flushes[0].param, 1u);
    EXPECT_EQ(plugin.flushes[0].start, 0);
    EXPECT_EQ(plugin.flushes[0].end, Ms(2000));
    // Nothing further is pending: a stop flushes nothing more.
    ASSERT_EQ(Event(kFxAutomationStop, Ms(310)), S_OK);
    EXPECT_EQ(plugin.flushes.size(), 1u);
  }
}

// The loop runs from 200 ms for 400 ms, so it ends at 600 ms. Started at 400 ms, playback reaches
// that end after 200 ms of plug-in time. A jump there sets the value at the loop start, 0.2, and
// the rest of the ramp from 200 to 1000 ms follows as plug-in time 200 to 1000. The first ramp is
// still sent to its own end at 600, and the jump cuts in on it.
TEST_F(FxAutomationTest, LoopsWrapTheEnvelopeAndAStartBeyondTheLoopStopsStreaming) {
  AddEnvelope({{0, 0.0f, kCurveLinear}, {Ms(1000), 1.0f, kCurveLinear}});
  ASSERT_EQ(Event(kFxAutomationAdded), S_OK);
  mixer.loop = {Ms(200), -1, Ms(400), -1};  // 0.2 s to 0.6 s
  ASSERT_EQ(Event(kFxAutomationStart, Ms(400)), S_OK);
  // The stream times run on past the loop end without wrapping; folding them back into the loop is
  // left to the callback.
  Play(Ms(400), Ms(700));
  // Up to the loop end, then from the loop start again with the plug-in's time running on.
  Expect(plugin.sent[1], {{0, 0, 0.4f, 0.4f, MP_CURVE_JUMP},
                          {0, Ms(600), 0.4f, 1.0f, MP_CURVE_LINEAR},
                          {Ms(200), Ms(200), 0.2f, 0.2f, MP_CURVE_JUMP},
                          {Ms(200), Ms(1000), 0.2f, 1.0f, MP_CURVE_LINEAR}});

  // A start after the loop's end: nothing streams until the next start.
  plugin.sent[1].clear();
  // 800 ms lies past the loop end at 600 ms. The start itself still answers S_OK, and only the
  // blocks after it report S_FALSE.
  ASSERT_EQ(Event(kFxAutomationStart, Ms(800)), S_OK);
  EXPECT_EQ(Event(kFxAutomationBlock, Ms(800)), S_FALSE);
  EXPECT_TRUE(plugin.sent[1].empty());
  // Removing the loop is followed by a new start, because the decision not to stream was made at
  // the last one.
  mixer.loop = {-1, -1, -1, -1};
  ASSERT_EQ(Event(kFxAutomationStart, Ms(800)), S_OK);
  EXPECT_EQ(Event(kFxAutomationBlock, Ms(800)), S_OK);
  EXPECT_FALSE(plugin.sent[1].empty());
}

// Checks the answer to each event code, then the calls that must do nothing. The start sends no
// segments by itself, so the empty list at the end shows that no block got through.
TEST_F(FxAutomationTest, EventCodesAnswerAsTheMixerExpects) {
  AddEnvelope({{0, 0.0f, kCurveLinear}});
  const struct {
    int32_t event;
    HRESULT result;
  } cases[] = {{2, S_OK}, {3, S_OK}, {8, S_FALSE}, {kFxAutomationMapTime, S_OK}, {kFxAutomationReposition, S_FALSE},
               {12, E_UNEXPECTED}, {-1, E_UNEXPECTED}};
  ASSERT_EQ(Event(kFxAutomationAdded), S_OK);
  ASSERT_EQ(Event(kFxAutomationStart, 0), S_OK);
  for (const auto& c : cases) EXPECT_EQ(Event(c.event), c.result) << "event " << c.event;
  // A missing owner is an error, unlike the idle mixer and the unknown slot below, which are
  // normal situations and answer S_FALSE.
  EXPECT_EQ(FxAutomation_Callback(&mixer, nullptr, kFxAutomationBlock, kSlot, &plugin, &plugin, 0, 0, 0, 0), E_POINTER);
  // An idle mixer and a plug-in the mixer never reported get nothing.
  mixer.isIdle = [](void*) -> BOOL { return TRUE; };
  EXPECT_EQ(Event(kFxAutomationBlock, 0), S_FALSE);
  // Cleared again so that the next S_FALSE comes from the unreported slot and not from the idle
  // mixer.
  mixer.isIdle = nullptr;
  EXPECT_EQ(FxAutomation_Callback(&mixer, &owner, kFxAutomationBlock, kSlot + 1, &plugin, &plugin, 0, kBlock, 0, 0),
            S_FALSE);
  EXPECT_TRUE(plugin.sent[1].empty());
}

// Follows a state's lifetime through three counts: states, live callback objects and references on
// the plug-in. All have to return to where they began.
TEST_F(FxAutomationTest, PluginStatesRegisterAndReleaseTheirRecordingCallbacks) {
  ASSERT_EQ(Event(kFxAutomationAdded), S_OK);
  ASSERT_NE(plugin.ui, nullptr);
  EXPECT_EQ(FxAutomation_StateCount(), 1);
  EXPECT_EQ(FxAutomation_LiveCallbackCount(), 1);
  void* unknown = nullptr;
  EXPECT_EQ(plugin.ui->QueryInterface(kIidMediaParamsUICallback, nullptr), E_POINTER);
  ASSERT_EQ(plugin.ui->QueryInterface(IID_IUnknown, &unknown), S_OK);
  // Gives back the reference the query took, so the counts after the removal depend on the state's
  // own references alone.
  static_cast<IUnknown*>(unknown)->Release();
  ASSERT_EQ(Event(kFxAutomationRemoved), S_OK);
  EXPECT_EQ(plugin.ui, nullptr);
  EXPECT_EQ(FxAutomation_StateCount(), 0);
  EXPECT_EQ(FxAutomation_LiveCallbackCount(), 0);
  EXPECT_EQ(plugin.refs, 1) << "the plug-in is released with its state";

  // A plug-in that refuses the callback still streams; a destroyed chain frees its states.
  plugin.acceptsCallback = false;
  // The plug-in now refuses the callback interface, yet it is still accepted and gets a state,
  // only without a callback object.
  ASSERT_EQ(Event(kFxAutomationAdded), S_OK);
  EXPECT_EQ(FxAutomation_LiveCallbackCount(), 0);
  // The track is passed because the fixture uses it as owner.identity, the key under which the
  // owner's states are found.
  FxAutomation_ReleaseOwner(track);
  EXPECT_EQ(FxAutomation_StateCount(), 0);
}

// Recording: the plug-in's window moves a control while the transport plays.
enum Op { kBegin, kChange, kEnd, kSuspend, kResume, kStop };
// One action at a transport position. ms is set as the position before the action runs, and value
// matters only to kChange.
struct Step {
  Op op;
  int64_t ms;
  float value = 0.0f;
};

// Each pass starts from a flat line at 0.2 over four seconds. The written part is joined to it by
// ramps of 500 ms: a first value at 1000 ms keeps 0.2 at 500 ms, and a release at 1500 ms is back
// at 0.2 by 2000 ms. A further point one unit (100 ns) after the release repeats the last value,
// so the ramp back starts there and not at the last move.
TEST_F(FxAutomationTest, ControlMovesAreWrittenThroughTheTracksAutomation) {
  // A thousand million milliseconds is over eleven days, far longer than any pass. With the
  // reduction at 0, the written points can be compared one by one.
  g_appPrefs.automationNonTouchReleaseMs = 1000000000;
  g_appPrefs.automationReduceAfterWrite = 0;
  const struct {
    const char* name;
    int32_t writeMode;
    std::vector<Step> steps;
    std::vector<Pt> expected;
  } passes[] = {
      {"touch: the moved values, then back to the old automation",
       kWriteModeTouch,
       {{kBegin, 1000}, {kChange, 1000, 0.8f}, {kChange, 1500, 0.6f}, {kEnd, 1500}},
       {{0, 0.2f, kCurveLinear}, {Ms(500), 0.2f, kCurveLinear}, {Ms(1000), 0.8f, kCurveLinear},
        {Ms(1500), 0.6f, kCurveLinear}, {Ms(1500) + 1, 0.6f, kCurveLinear}, {Ms(2000), 0.2f, kCurveLinear},
        {Ms(4000), 0.2f, kCurveLinear}}},
      {"latch: the last value holds after the release until the stop",
       kWriteModeLatch,
       {{kBegin, 1000}, {kChange, 1000, 0.8f}, {kEnd, 1000}, {kStop, 2500}},
       {{0, 0.2f, kCurveLinear}, {Ms(500), 0.2f, kCurveLinear}, {Ms(1000), 0.8f, kCurveLinear},
        {Ms(2500) + 1, 0.8f, kCurveLinear}, {Ms(3000), 0.2f, kCurveLinear}, {Ms(4000), 0.2f, kCurveLinear}}},
      {"values beyond the range are clamped to it",
       kWriteModeTouch,
       {{kBegin, 1000}, {kChange, 1000, 3.0f}, {kEnd, 1000}},
       {{0, 0.2f, kCurveLinear}, {Ms(500), 0.2f, kCurveLinear}, {Ms(1000), 1.0f, kCurveLinear},
        {Ms(1000) + 1, 1.0f, kCurveLinear}, {Ms(1500), 0.2f, kCurveLinear}, {Ms(4000), 0.2f, kCurveLinear}}},
      {"while the mixer suspends the callback nothing is written",
       kWriteModeTouch,
       {{kSuspend, 0}, {kBegin, 1000}, {kChange, 1000, 0.8f}, {kEnd, 1000}, {kResume, 0}},
       {{0, 0.2f, kCurveLinear}, {Ms(4000), 0.2f, kCurveLinear}}},
  };
  for (const auto& pass : passes) {
    SCOPED_TRACE(pass.name);
    FxAutomation_ReleaseAll();
    EnvelopeList_Clear(&track->envelopes);
    TransportClient_SetState(0);
    Envelope* envelope = AddEnvelope({{0, 0.2f, kCurveLinear}, {Ms(4000), 0.2f, kCurveLinear}});
    // This event registers the recording callback, so it has to come before plugin.ui is used in
    // the steps below.
    ASSERT_EQ(Event(kFxAutomationAdded), S_OK);
    ASSERT_NE(plugin.ui, nullptr);
    track->automation->SetWriteMode(pass.writeMode, FALSE);
    track->automation->SetAutomationState(kAutomationWrite, FALSE);
    TransportClient_SetState(kTransportPlaying);
    for (const Step& step : pass.steps) {
      // The callback's methods take no time argument, so a move is placed by the transport
      // position at the moment of the call.
      TransportClient_SetPosition(Ms(step.ms));
      DWORD param = 1;
      MP_DATA value = step.value;
      switch (step.op) {
        case kBegin: plugin.ui->ParamsBeginCapture(1, &param); break;
        case kChange: plugin.ui->ParamsChanged(1, &param, &value); break;
        case kEnd: plugin.ui->ParamsEndCapture(1, &param); break;
        // Suspending keeps the callback registered. The calls that follow are still made, but
        // leave the envelope with its two original points.
        case kSuspend: ASSERT_EQ(Event(kFxAutomationSuspendRecording), S_OK); break;
        case kResume: ASSERT_EQ(Event(kFxAutomationResumeRecording), S_OK); break;
        // Only the latch pass uses this step. Its value is still held after kEnd, so the write has
        // to be ended here, at 2500 ms. ReleaseIdleTouches gets the same time before and after the
        // transport stops.
        case kStop:
          track->automation->ReleaseIdleTouches(Ms(step.ms));
          TransportClient_SetState(0);
          track->automation->ReleaseIdleTouches(Ms(step.ms));
          break;
      }
    }
    // Passes without a kStop step still have the transport playing here; it is stopped before the
    // points are read.
    TransportClient_SetState(0);
    const int32_t n = Envelope_PointCount(envelope);
    const tQZENVELOPE_PT* points = Envelope_Points(envelope);
    std::string actual;
    for (int32_t i = 0; i < n; ++i)
      actual += "(" + std::to_string(points[i].time) + ", " + std::to_string(points[i].value) + ") ";
    // The text is built beforehand so that a wrong count prints the actual points. The assertion
    // also keeps the loop inside both lists.
    ASSERT_EQ(n, static_cast<int32_t>(pass.expected.size())) << actual;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(points[i].time, pass.expected[static_cast<size_t>(i)].time) << "point " << i << ": " << actual;
      EXPECT_NEAR(points[i].value, pass.expected[static_cast<size_t>(i)].value, 1e-4) << "point " << i << ": " << actual;
    }
    track->automation->SetAutomationState(kAutomationOff, FALSE);
  }
}

// Calls the same three methods as a control move, but from a second thread, while automation is
// armed and the transport plays. Thread identity is thus the only reason left for them to do
// nothing.
TEST_F(FxAutomationTest, RecordingActsOnlyOnTheGuiThread) {
  Envelope* envelope = AddEnvelope({{0, 0.2f, kCurveLinear}});
  ASSERT_EQ(Event(kFxAutomationAdded), S_OK);
  track->automation->SetAutomationState(kAutomationWrite, FALSE);
  TransportClient_SetState(kTransportPlaying);
  TransportClient_SetPosition(Ms(1000));
  // The results start at zero, which is S_OK, so a call that never ran would fail the check for
  // S_FALSE.
  struct Args {
    IMediaParamsUICallback* ui;
    HRESULT results[3];
  } args{plugin.ui, {}};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* a = static_cast<Args*>(p);
        DWORD param = 1;
        MP_DATA value = 0.9f;
        a->results[0] = a->ui->ParamsBeginCapture(1, &param);
        a->results[1] = a->ui->ParamsChanged(1, &param, &value);
        a->results[2] = a->ui->ParamsEndCapture(1, &param);
        return 0;
      },
      &args, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // args lives on this stack frame and the thread writes to it, so the results are read only after
  // the thread has ended.
  ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
  CloseHandle(thread);
  for (HRESULT hr : args.results) EXPECT_EQ(hr, S_FALSE);
  // Only the original point is left, so the refused calls did not touch the envelope.
  EXPECT_EQ(Envelope_PointCount(envelope), 1);
  TransportClient_SetState(0);
  track->automation->SetAutomationState(kAutomationOff, FALSE);
}

// While record monitoring is live and the timeline stands, the devices' mix
// streams no automation (it has no place on the timeline), but a render to a
// file streams its own as it would at any other time.
TEST_F(FxAutomationTest, RecordMonitoringLeavesARendersAutomationStreaming) {
  // A real engine is set up, running and with a host mixer on it, because monitoring is started
  // and queried through the host mixer. The automation events still come from the fixture.
  QzMixerEngine* engine = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 2));
  ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE));
  engine->SetRunning(TRUE);
  int monitored = 0;  // the monitoring's project, never read here
  const struct {
    const char* name;
    bool monitoring, rendered, streamed;
  } cases[] = {
      {"the devices' mix without monitoring", false, false, true},
      {"a render without monitoring", false, true, true},
      {"the devices' mix while monitoring", true, false, false},
      {"a render while monitoring", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.monitoring) {
      ASSERT_EQ(S_OK, HostMixer_StartMonitoring(reinterpret_cast<QZPROJECT*>(&monitored)));
    }
    // Makes sure the monitoring state is the one the case names, including that the previous case
    // left none behind.
    ASSERT_EQ(c.monitoring, HostMixer_IsMonitoringLive() != FALSE);
    EnvelopeList_Clear(&track->envelopes);
    FxAutomation_ReleaseAll();
    plugin.sent[1].clear();
    mixer.rendered = c.rendered;
    AddEnvelope(kEveryCurve);
    ASSERT_EQ(Event(kFxAutomationAdded), S_OK);
    // Of the four combinations only the devices' mix during monitoring is refused, and there both
    // the start and the block answer S_FALSE.
    EXPECT_EQ(Event(kFxAutomationStart), c.streamed ? S_OK : S_FALSE);
    EXPECT_EQ(Event(kFxAutomationBlock, 0), c.streamed ? S_OK : S_FALSE);
    EXPECT_EQ(!plugin.sent[1].empty(), c.streamed);
    // Ends the monitoring within its case, so that the next one starts without it.
    if (c.monitoring) HostMixer_StopMonitoring();
  }
  mixer.rendered = false;
  // The host mixer was created on the engine and is shut down first; then the test gives up the
  // reference it got from Create.
  HostMixer_Shutdown();
  engine->Release();
}

}  // namespace
