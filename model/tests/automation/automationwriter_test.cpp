/*
 * Drives the automation writer through scripted recording passes and checks the exact points it
 * leaves in envelopes or keyframes. WriterAutomation supplies the envelope list, parameter records
 * and keyframe row that CAutomationInterface works on. A vector of Step is the script, Run plays
 * it as touches, values and idle calls at given times, and ExpectPoints compares the envelope with
 * a vector of Pt. A pass sets the automation state and starts the transport before Run, because
 * what gets written depends on both. Further tests call the envelope functions directly, for
 * surround pan pairs, point reduction and typed creation.
 */
#include <algorithm>
#include <vector>

#include "audio/transportclient.h"
#include "model/mixer/audioproperties.h"
#include "model/automation/automation.h"
#include "model/automation/automationenvelopes.h"
#include "model/automation/automationwriter.h"
#include "model/core/envelope.h"
#include "model/core/envelopeeval.h"
#include "model/tests/model_fixture.h"

namespace {

// Times count units of 100 ns, 10,000 to the millisecond, so Ms(9500) is 95,000,000. An expected
// time such as Ms(12000) + 1 is a separate point one unit after 12 s, not a millisecond later.
constexpr int64_t Ms(int64_t ms) { return ms * 10000; }
constexpr int32_t kParamKeyframed = 27;
constexpr int32_t kRowKey = 1;
// Marks a point whose curve is left open. OldAutomation turns it into a linear curve and
// ExpectPoints skips the comparison, so it must not equal a real curve constant.
constexpr int32_t kAnyCurve = -99;

// Volume, pan, surround, mute and one keyframed parameter; keyframes hold
// their value until the next one.
class WriterAutomation : public CAutomationInterface {
 public:
  // The list is initialised with the address of owner_, and singleRecords_ points into this
  // object's own records_ array. Both are addresses inside the object, so it must stay where it
  // was built; the tests hold it by pointer.
  explicit WriterAutomation(QZPROJECT* project) : project_(project) {
    owner_ = 73;
    EnvelopeList_Init(&envelopes_, &owner_);
    for (QZAUTOMATIONPARAM& record : records_) AutomationParam_Init(&record);
    singleRecords_ = records_;
  }
  ~WriterAutomation() override { EnvelopeList_Clear(&envelopes_); }

  // An existing envelope is returned in any automation mode; a new one is made only in write mode
  // and only for a parameter that maps to a key. The result of the creation is not looked at: the
  // second lookup decides, so a creation that adds nothing ends in null.
  Envelope* GetOrCreateEnvelope(int32_t type, int32_t index) override {
    if (Envelope* envelope = FindEnvelope(type, index)) return envelope;
    int32_t key = -1;
    if (GetAutomationMode() != kAutomationWrite || FAILED(MapParamToEnvelopeKey(type, index, &key))) return nullptr;
    EnvelopeList_CreateTyped(project_, &envelopes_, 2, key, this);
    return FindEnvelope(type, index);
  }
  void* GetOwner() override { return this; }
  QZPROJECT* GetProject() override { return project_; }
  EnvelopeList* GetEnvelopeList() override { return &envelopes_; }
  int32_t GetParamCount(int32_t type) override {
    // The conditional covers the whole "or" chain, so each listed type has one index, 0, and other
    // types have none.
    return (type >= 1 && type <= 9) || type == kParamMute || type == kParamKeyframed ? 1 : 0;
  }
  BOOL GetKeyframeRow(int32_t type, int32_t index, int32_t* key) override {
    // The key is written for other parameters too, as -1, so a caller that ignores the return
    // value still gets a key that the keyframe methods below refuse.
    if (key) *key = type == kParamKeyframed && index == 0 ? kRowKey : -1;
    return type == kParamKeyframed && index == 0;
  }
  // The caller sets the keyframe at the play position, which the writer has just reached.
  BOOL StoreValue(int32_t type, int32_t index, int32_t source, float value) override {
    if (type != kParamKeyframed) return CAutomationInterface::StoreValue(type, index, source, value);
    // Outside write mode nothing is stored, yet the answer is still TRUE. The last check of the
    // keyframe test relies on this: a value set in read state must leave the number of keyframes
    // alone.
    if (GetAutomationMode() == kAutomationWrite) {
      // InsertKeyframe returns the index of a keyframe already at that time or of a new one, so
      // writing twice at one time overwrites the value and adds no duplicate.
      const int32_t i = InsertKeyframe(kRowKey, GetLastWritten(type, index));
      keyframes[static_cast<size_t>(i)].second = value;
    }
    return TRUE;
  }
  // Keeps the vector sorted by time with one keyframe per time, which the index lookup below
  // needs. A new keyframe takes the value that held at its time, so inserting it does not change
  // the course of the parameter: between 0.2 at 0 s and 1.0 at 20 s, one inserted at 9.5 s gets
  // 0.2.
  int32_t InsertKeyframe(int32_t key, int64_t time) override {
    if (key != kRowKey) return -1;
    // Pairs compare by time and then by value. The very low value makes the search stop at a
    // keyframe of the same time instead of passing it, which the equality test on the next line
    // depends on.
    auto it = std::lower_bound(keyframes.begin(), keyframes.end(), std::make_pair(time, -1e30f));
    if (it != keyframes.end() && it->first == time) return static_cast<int32_t>(it - keyframes.begin());
    // Ahead of the first keyframe the first value counts, and an empty row gives 0. The value is
    // read before the insert, because inserting into the vector invalidates the iterator.
    const float held = it == keyframes.begin() ? (keyframes.empty() ? 0.0f : it->second) : (it - 1)->second;
    const auto inserted = keyframes.insert(it, {time, held});
    return static_cast<int32_t>(inserted - keyframes.begin());
  }
  int32_t GetKeyframeCount(int32_t key) override { return key == kRowKey ? static_cast<int32_t>(keyframes.size()) : 0; }
  // Finds the last keyframe at or before the time. A time ahead of the first keyframe also answers
  // 0, so index 0 does not prove that the keyframe has been reached; -1 means an empty row or
  // another key.
  int32_t GetKeyframeIndexAt(int32_t key, int64_t time) override {
    if (key != kRowKey || keyframes.empty()) return -1;
    int32_t i = 0;
    while (i + 1 < static_cast<int32_t>(keyframes.size()) && keyframes[static_cast<size_t>(i + 1)].first <= time) ++i;
    return i;
  }
  int64_t GetKeyframeTime(int32_t key, int32_t index) override {
    // An index out of range gives 0, the same answer as a keyframe at time 0, so callers have to
    // check the index against the count first.
    return key == kRowKey && index >= 0 && index < GetKeyframeCount(key) ? keyframes[static_cast<size_t>(index)].first : 0;
  }
  HRESULT DeleteKeyframe(int32_t key, int32_t index) override {
    if (key != kRowKey || index < 0 || index >= GetKeyframeCount(key)) return E_INVALIDARG;
    keyframes.erase(keyframes.begin() + index);
    return S_OK;
  }
  HRESULT CopyKeyframe(int32_t key, int32_t index, int64_t time) override {
    if (key != kRowKey || index < 0 || index >= GetKeyframeCount(key)) return E_INVALIDARG;
    // The value is copied out before the insert: a keyframe inserted ahead of the source shifts
    // its index, and the vector may move its storage. A keyframe already at the target time is
    // overwritten.
    const float value = keyframes[static_cast<size_t>(index)].second;
    const int32_t at = InsertKeyframe(key, time);
    keyframes[static_cast<size_t>(at)].second = value;
    return S_OK;
  }

  std::vector<std::pair<int64_t, float>> keyframes;

 private:
  QZPROJECT* project_;
  int32_t owner_;
  EnvelopeList envelopes_{};
  QZAUTOMATIONPARAM records_[kParamLastType + 1];
};

enum Op { kTouchOn, kTouchOff, kSet, kIdle, kIdleEvery, kStop };
// One scripted call. Two fields change meaning with the operation: value is an end time in
// milliseconds for kIdleEvery, and ms is ignored by kStop, which is why the stop steps give 0.
struct Step {
  Op op;
  int64_t ms;
  float value = 0.0f;  // kSet: the value; kIdleEvery: the last time (ms), every 250 ms
  int32_t source = 6;
};
struct Pt {
  int64_t time;
  float value;
  int32_t curve = kAnyCurve;
};

class AutomationWriterTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // Idle calls in the scripts would otherwise be able to end a touch by timeout, and the
    // expected end points would then depend on a preference.
    g_appPrefs.automationNonTouchReleaseMs = 1000000000;  // only explicit releases in these passes
    project->time.frameRate = 20.0;  // the pass times fall on frames
    automation = new WriterAutomation(project);
  }
  void TearDown() override {
    // The transport is stopped first and the automation deleted next, since its destructor clears
    // the envelopes; the flush comes last because it frees what those steps left waiting.
    TransportClient_SetState(0);
    delete automation;
    // Envelopes removed while the pass played wait for the engine; once it has
    // stopped, it frees them.
    Envelope_FlushDeferred();
    ModelTest::TearDown();
  }

  // The envelope of the type with the old automation's points.
  Envelope* OldAutomation(int32_t type, const std::vector<Pt>& points) {
    int32_t key = -1;
    // These checks are EXPECT and not ASSERT because a fatal assertion returns without a value,
    // which a function returning an envelope cannot do. If one fails, the caller sees it in the
    // null check of ExpectPoints.
    EXPECT_EQ(automation->MapParamToEnvelopeKey(type, 0, &key), S_OK);
    std::vector<tQZENVELOPE_PT> raw;
    for (const Pt& p : points) {
      tQZENVELOPE_PT point{};
      point.time = p.time;
      point.value = p.value;
      point.curve = p.curve == kAnyCurve ? kCurveLinear : p.curve;
      raw.push_back(point);
    }
    float low = 0.0f, high = 1.0f, def = 0.0f;
    // The range comes from the key, so the envelope gets the limits that belong to its parameter;
    // the three initial values stand only if the call leaves them untouched.
    EnvelopeKey_GetRange(key, &low, &high, &def);
    EXPECT_EQ(EnvelopeList_Add(automation->GetEnvelopeList(), 0, kEnvelopeEndless, low, high, def, key,
                               static_cast<int32_t>(raw.size()), raw.data()),
              S_OK);
    return automation->FindEnvelope(type, 0);
  }

  // Plays the steps in order against index 0 of one parameter. Times may run backwards: the loop
  // passes go from 10250 to 2000 to imitate a jump of the play position.
  void Run(int32_t type, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      const int64_t t = Ms(step.ms);
      switch (step.op) {
        case kTouchOn: automation->Touch(type, 0, step.source, TRUE, FALSE, t); break;
        case kTouchOff: automation->Touch(type, 0, step.source, FALSE, FALSE, t); break;
        // A fatal failure here leaves Run but not the test that called it, so the point comparison
        // still follows and fails as well.
        case kSet: ASSERT_EQ(automation->SetValueAt(type, 0, step.source, t, step.value, FALSE), S_OK); break;
        case kIdle: automation->ReleaseIdleTouches(t); break;
        case kIdleEvery:
          // Both ends are included: {kIdleEvery, 10250, 12000} makes eight calls, at 10250, 10500
          // and so on up to 12000.
          for (int64_t ms = step.ms; ms <= static_cast<int64_t>(step.value); ms += 250)
            automation->ReleaseIdleTouches(Ms(ms));
          break;
        case kStop: TransportClient_SetState(0); break;
      }
    }
  }

  static void ExpectPoints(const Envelope* envelope, const std::vector<Pt>& expected) {
    ASSERT_NE(envelope, nullptr);
    const int32_t n = Envelope_PointCount(envelope);
    const tQZENVELOPE_PT* points = Envelope_Points(envelope);
    // All points are written into one string before the first comparison, so a wrong count or a
    // single wrong point shows the whole envelope in the failure message.
    std::string actual;
    for (int32_t i = 0; i < n; ++i)
      actual += "(" + std::to_string(points[i].time) + ", " + std::to_string(points[i].value) + ", " +
                std::to_string(points[i].curve) + ") ";
    // The count has to match before the loop, which indexes expected by the envelope's own count.
    // Times are then compared exactly and values within 0.0001.
    ASSERT_EQ(n, static_cast<int32_t>(expected.size())) << actual;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(points[i].time, expected[static_cast<size_t>(i)].time) << "point " << i << ": " << actual;
      EXPECT_NEAR(points[i].value, expected[static_cast<size_t>(i)].value, 1e-4) << "point " << i << ": " << actual;
      if (expected[static_cast<size_t>(i)].curve != kAnyCurve) {
        EXPECT_EQ(points[i].curve, expected[static_cast<size_t>(i)].curve) << "point " << i << ": " << actual;
      }
    }
  }

  WriterAutomation* automation = nullptr;
};

// The old volume automation: 0.2 at 0 s rising to 1.0 at 20 s (0.04 a second).
const std::vector<Pt> kRamp = {{0, 0.2f}, {Ms(20000), 1.0f}};

TEST_F(AutomationWriterTest, RecordedPassesLeaveTheirPoints) {
  // The expected values off the written level lie on kRamp. In the first pass the lead-in starts
  // 500 ms ahead of the touch, at 9.5 s, where the ramp is 0.2 + 9.5 * 0.04 = 0.58. The value 0.9
  // holds from 10 s to one unit after the release at 12 s, and the curve rejoins at 12.25 s with
  // 0.2 + 12.25 * 0.04 = 0.69. The pass with the 600 ms gap rejoins 500 ms after its release
  // instead, at 11.1 s with 0.644.
  const struct {
    const char* name;
    int32_t writeMode;
    int32_t reduce;
    std::vector<Step> steps;
    std::vector<Pt> expected;
    // The parameter's state after the last step. The latched pass expects the writing state even
    // though its script has already stopped the transport; the others are back to armed.
    int32_t stateAfter;
  } passes[] = {
      {"a held fader ramps in, carries its value and rejoins the old automation",
       kWriteModeTouch, 0,
       {{kTouchOn, 10000}, {kSet, 10000, 0.9f}, {kIdleEvery, 10250, 12000}, {kTouchOff, 12000}},
       {{0, 0.2f}, {Ms(9500), 0.58f, kCurveLinear}, {Ms(10000), 0.9f}, {Ms(12000) + 1, 0.9f, kCurveLinear},
        {Ms(12250), 0.69f, kCurveLinear}, {Ms(20000), 1.0f}},
       kParamStateArmed},
      {"written values stay as written without reduction",
       kWriteModeTouch, 0,
       {{kTouchOn, 10000}, {kSet, 10000, 0.9f}, {kSet, 10250, 0.9f}, {kSet, 10500, 0.9f}, {kSet, 10750, 0.9f},
        {kSet, 11000, 0.9f}, {kTouchOff, 11000}},
       {{0, 0.2f}, {Ms(9500), 0.58f}, {Ms(10000), 0.9f}, {Ms(10250), 0.9f}, {Ms(10500), 0.9f}, {Ms(10750), 0.9f},
        {Ms(11000), 0.9f}, {Ms(11000) + 1, 0.9f}, {Ms(11250), 0.65f}, {Ms(20000), 1.0f}},
       kParamStateArmed},
      {"the same pass is thinned to its corners when the write ends",
       kWriteModeTouch, 1,
       {{kTouchOn, 10000}, {kSet, 10000, 0.9f}, {kSet, 10250, 0.9f}, {kSet, 10500, 0.9f}, {kSet, 10750, 0.9f},
        {kSet, 11000, 0.9f}, {kTouchOff, 11000}},
       {{0, 0.2f}, {Ms(9500), 0.58f}, {Ms(10000), 0.9f}, {Ms(11000) + 1, 0.9f}, {Ms(11250), 0.65f},
        {Ms(20000), 1.0f}},
       kParamStateArmed},
      {"a value after the hold gap keeps the end of the held stretch",
       kWriteModeTouch, 0,
       {{kTouchOn, 10000}, {kSet, 10000, 0.9f}, {kSet, 10600, 0.8f}, {kTouchOff, 10600}},
       {{0, 0.2f}, {Ms(9500), 0.58f}, {Ms(10000), 0.9f}, {Ms(10000) + 1, 0.9f}, {Ms(10600), 0.8f},
        {Ms(10600) + 1, 0.8f}, {Ms(11100), 0.644f}, {Ms(20000), 1.0f}},
       kParamStateArmed},
      {"a loop jump under an explicit touch restarts the write with the held value",
       kWriteModeTouch, 0,
       {{kTouchOn, 10000}, {kSet, 10000, 0.9f}, {kIdle, 10250}, {kIdle, 2000}, {kIdle, 2250}, {kTouchOff, 2250}},
       {{0, 0.2f}, {Ms(1500), 0.26f}, {Ms(2000), 0.9f}, {Ms(2250) + 1, 0.9f}, {Ms(2500), 0.3f}, {Ms(9500), 0.58f},
        {Ms(10000), 0.9f}, {Ms(10250) + 1, 0.9f}, {Ms(10500), 0.62f}, {Ms(20000), 1.0f}},
       kParamStateArmed},
      {"a loop jump under an implicit touch ends the write",
       kWriteModeTouch, 0,
       {{kSet, 10000, 0.9f, 1}, {kIdle, 10250}, {kIdle, 2000}, {kIdle, 2250}},
       {{0, 0.2f}, {Ms(9500), 0.58f}, {Ms(10000), 0.9f}, {Ms(10250) + 1, 0.9f}, {Ms(10500), 0.62f},
        {Ms(20000), 1.0f}},
       kParamStateArmed},
      {"a latched write goes on after the release until the transport stops",
       kWriteModeLatch, 0,
       {{kTouchOn, 10000}, {kSet, 10000, 0.9f}, {kTouchOff, 10000}, {kIdleEvery, 10250, 11000}, {kStop, 0},
        {kIdle, 11000}},
       {{0, 0.2f}, {Ms(9500), 0.58f}, {Ms(10000), 0.9f}, {Ms(11000) + 1, 0.9f}, {Ms(11250), 0.65f},
        {Ms(20000), 1.0f}},
       kParamStateWriting},
      {"without the transport only the value point is written",
       kWriteModeTouch, 1,
       {{kStop, 0}, {kTouchOn, 10000}, {kSet, 10000, 0.9f}, {kTouchOff, 10000}},
       {{0, 0.2f}, {Ms(10000), 0.9f}, {Ms(20000), 1.0f}},
       kParamStateArmed},
  };
  for (const auto& pass : passes) {
    SCOPED_TRACE(pass.name);
    delete automation;
    // A new object for each pass keeps points, touches and the write mode of one pass out of the
    // next; TearDown deletes the last one.
    automation = new WriterAutomation(project);
    g_appPrefs.automationReduceAfterWrite = pass.reduce;
    // The old curve exists before the write state is set, so the writer has to edit this envelope;
    // the same pointer is compared after the run.
    Envelope* envelope = OldAutomation(kParamVolume, kRamp);
    automation->SetWriteMode(pass.writeMode, FALSE);
    automation->SetAutomationState(kAutomationWrite, FALSE);
    // Some scripts stop the transport, so it is started again for each pass.
    TransportClient_SetState(kTransportPlaying);
    Run(kParamVolume, pass.steps);
    ExpectPoints(envelope, pass.expected);
    EXPECT_EQ(automation->GetParamType(kParamVolume, 0), pass.stateAfter);
  }
}

TEST_F(AutomationWriterTest, SteppedMuteWritesStepsWithoutRamps) {
  // The first expected point, 1.0 at time 0, is the unmuted start of an envelope that the write
  // itself creates. Muting with 1.0 at 10 s stores 1 - 1.0 = 0.0. With latch, the two idle calls
  // leave a single end point one unit after the later one, at 10.5 s, and none at 10.25 s.
  const struct {
    const char* name;
    int32_t writeMode;
    std::vector<Step> steps;
    std::vector<Pt> expected;  // raw values: a mute envelope stores 1 - value
    int32_t holderAfter;
  } passes[] = {
      {"touch mode writes one step and releases at once", kWriteModeTouch,
       {{kSet, 10000, 1.0f, 1}},
       {{0, 1.0f, kCurveHold}, {Ms(10000), 0.0f, kCurveHold}},
       kTouchNone},
      {"latch mode holds the step while playing", kWriteModeLatch,
       {{kSet, 10000, 1.0f, 1}, {kIdle, 10250}, {kIdle, 10500}},
       {{0, 1.0f, kCurveHold}, {Ms(10000), 0.0f, kCurveHold}, {Ms(10500) + 1, 0.0f, kCurveHold}},
       kTouchImplicit},
  };
  for (const auto& pass : passes) {
    SCOPED_TRACE(pass.name);
    delete automation;
    automation = new WriterAutomation(project);
    automation->SetWriteMode(pass.writeMode, FALSE);
    automation->SetAutomationState(kAutomationWrite, FALSE);
    TransportClient_SetState(kTransportPlaying);
    Run(kParamMute, pass.steps);
    ExpectPoints(automation->FindEnvelope(kParamMute, 0), pass.expected);
    // The holder separates the modes: in touch mode a set value leaves no touch behind, while
    // latch keeps an implicit one as long as the script runs.
    EXPECT_EQ(automation->GetParamRecord(kParamMute, 0)->touchHolder, pass.holderAfter);
    // A released write has its start reset to -1. The latched one starts exactly at the value's
    // time, where the volume passes start their curve 500 ms earlier.
    EXPECT_EQ(automation->GetParamRecord(kParamMute, 0)->writeStart,
              pass.writeMode == kWriteModeTouch ? -1 : Ms(10000));  // no ramp-in lead for steps
  }
}

TEST_F(AutomationWriterTest, KeyframeRowsAreWrittenAsKeyframes) {
  // The same end values as kRamp, but held and not ramped. The old value at 9.5 s and at 10.5 s is
  // therefore 0.2, where the volume ramp would give 0.58 and 0.62.
  automation->keyframes = {{0, 0.2f}, {Ms(20000), 1.0f}};
  automation->SetAutomationState(kAutomationWrite, FALSE);
  TransportClient_SetState(kTransportPlaying);
  Run(kParamKeyframed, {{kTouchOn, 10000}, {kSet, 10000, 0.9f}, {kIdle, 10250}, {kTouchOff, 10250}});
  const std::vector<std::pair<int64_t, float>> expected = {{0, 0.2f},          {Ms(9500), 0.2f},  {Ms(10000), 0.9f},
                                                           {Ms(10250) + 1, 0.9f}, {Ms(10500), 0.2f}, {Ms(20000), 1.0f}};
  ASSERT_EQ(automation->keyframes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(automation->keyframes[i].first, expected[i].first) << i;
    EXPECT_FLOAT_EQ(automation->keyframes[i].second, expected[i].second) << i;
  }
  // The pass went into the keyframe row alone; an envelope beside it would give the parameter two
  // sources of values.
  EXPECT_EQ(automation->FindEnvelope(kParamKeyframed, 0), nullptr);
  // In read state a keyframed parameter keeps its keyframes.
  automation->SetAutomationState(kAutomationRead, FALSE);
  Run(kParamKeyframed, {{kSet, 12000, 0.1f, 1}});
  EXPECT_EQ(automation->keyframes.size(), expected.size());
}

TEST_F(AutomationWriterTest, SurroundPanPointsFollowEachOther) {
  // An owner that pans in surround: an audio track on the first master pair.
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  ASSERT_NE(track, nullptr);
  ASSERT_NE(project->audioProps, nullptr);
  project->audioProps->masterBusMode = kMasterModeSurround;
  g_appPrefs.defaultEnvelopeCurveAudio = kCurveLinear;  // smooth segments would all be kept as corners
  EnvelopeList* list = &track->envelopes;
  ASSERT_EQ(EnvelopeList_CreateTyped(project, list, QZTRACK_AUDIO, kEnvPan, nullptr), S_OK);
  ASSERT_EQ(EnvelopeList_CreateTyped(project, list, QZTRACK_AUDIO, kEnvSurroundFrontBack, nullptr), S_OK);
  Envelope* pan = EnvelopeList_Find(list, kEnvPan);
  Envelope* frontBack = EnvelopeList_Find(list, kEnvSurroundFrontBack);
  ASSERT_TRUE(EnvelopeList_OwnerCanSurroundPan(list));
  // The result is the index of the new point: the created envelope holds one point at index 0, so
  // this one gets 1. With FALSE the front/back envelope receives a point at the same time.
  EXPECT_EQ(Envelope_AddPointFollowingPan(pan, project, list, Ms(1000), FALSE), 1);
  EXPECT_TRUE(Envelope_HasPointAtTime(frontBack, Ms(1000)));
  EXPECT_EQ(Envelope_AddPointFollowingPan(pan, project, list, Ms(2000), TRUE), 2);  // both written: own points
  EXPECT_FALSE(Envelope_HasPointAtTime(frontBack, Ms(2000)));
  // Deletion works from either side of the pair: removing index 1 of front/back, at 1 s, also
  // takes the pan point at 1 s. Pan goes from three points to two and front/back from two to one.
  EXPECT_EQ(Envelope_DeletePointFollowingPan(frontBack, project, list, 1, FALSE), 1);
  EXPECT_EQ(Envelope_PointCount(pan), 2);
  EXPECT_EQ(Envelope_PointCount(frontBack), 1);
  // Reduction leaves the shared times of a surround owner alone.
  for (int64_t ms = 3000; ms <= 6000; ms += 1000) Envelope_AddPointAt(list, pan, Ms(ms), FALSE);
  // Envelope_ReducePoints takes no project argument, so the current project is set for the two
  // calls below and cleared again before the fixture takes the project down.
  App_CurrentProject = project;
  EXPECT_EQ(Envelope_ReducePoints(list, pan, 0, Envelope_PointCount(pan), 0, 0), 0);
  // The same points now do get reduced, which shows that the 0 above came from the surround mode
  // and not from the shape of the curve.
  project->audioProps->masterBusMode = 1;
  EXPECT_GT(Envelope_ReducePoints(list, pan, 0, Envelope_PointCount(pan), 0, 0), 0);
  App_CurrentProject = nullptr;
  // Inverted keys and the null envelope.
  EXPECT_TRUE(EnvelopeKey_IsInverted(pan));
  EXPECT_FALSE(EnvelopeKey_IsInverted(frontBack));
  EXPECT_FALSE(EnvelopeKey_IsInverted(nullptr));
  // Each function answers a null envelope in its own way: -1 where an index is returned, 0 for a
  // number of deleted points, E_POINTER for an HRESULT and 0.0 for a value.
  EXPECT_EQ(Envelope_AddPointFollowingPan(nullptr, project, list, 0, FALSE), -1);
  EXPECT_EQ(Envelope_DeletePointFollowingPan(nullptr, project, list, 1, FALSE), 0);
  EXPECT_EQ(Envelope_SetPointValueRepaint(nullptr, project, TRUE, 0, 0.5f), E_POINTER);
  EXPECT_EQ(Envelope_GetParamValueAt(nullptr, TRUE, 0, -1), 0.0f);
}

TEST_F(AutomationWriterTest, ReductionKeepsShapeAndCorners) {
  EnvelopeList list{};
  int32_t owner = 73;
  EnvelopeList_Init(&list, &owner);
  // A straight ramp sampled every 100 ms, a corner at 1 s, a smooth segment and a hold.
  std::vector<tQZENVELOPE_PT> points;
  auto add = [&](int64_t ms, float value, int32_t curve) {
    tQZENVELOPE_PT p{};
    p.time = Ms(ms);
    p.value = value;
    p.curve = curve;
    points.push_back(p);
  };
  // Samples lie on one line, 0.5 at 500 ms and 1.0 at 1000 ms, so the points between the ends
  // carry no shape of their own. This loop adds 11 points, the flat part 10 and the tail 3, 24 in
  // all.
  for (int ms = 0; ms <= 1000; ms += 100) add(ms, 0.1f * ms / 100.0f, kCurveLinear);  // up to 1.0
  for (int ms = 1100; ms <= 2000; ms += 100) add(ms, 1.0f, kCurveLinear);           // flat
  add(2100, 0.5f, kCurveSmooth);
  add(2200, 0.4f, kCurveHold);
  add(2300, 0.3f, kCurveLinear);
  ASSERT_EQ(EnvelopeList_Add(&list, 0, kEnvelopeEndless, 0.0f, 2.0f, 1.0f, kEnvVolume,
                             static_cast<int32_t>(points.size()), points.data()),
            S_OK);
  Envelope* envelope = EnvelopeList_Find(&list, kEnvVolume);
  const int32_t n = Envelope_PointCount(envelope);
  EXPECT_EQ(Envelope_ReducePoints(&list, envelope, 0, 2, 0, 0), 0);       // two points: nothing
  EXPECT_EQ(Envelope_ReducePoints(&list, envelope, n, 5, 0, 0), 0);       // outside
  EXPECT_EQ(Envelope_ReducePoints(nullptr, nullptr, 0, 5, 0, 0), 0);
  // The count reaches past the end and is cut to the points there are. Of 24 points 6 remain, so
  // the result, the number removed, is 18.
  EXPECT_EQ(Envelope_ReducePoints(&list, envelope, 0, n + 10, 0, 0), n - 6);
  // Kept are the first and last points, the corner at 1 s, the end of the flat part at 2 s, and
  // the smooth and hold points, whose curves a straight line cannot replace.
  const std::vector<int64_t> kept = {0, Ms(1000), Ms(2000), Ms(2100), Ms(2200), Ms(2300)};
  ASSERT_EQ(Envelope_PointCount(envelope), static_cast<int32_t>(kept.size()));
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(Envelope_Points(envelope)[i].time, kept[i]) << i;
  EnvelopeList_Clear(&list);
}

TEST_F(AutomationWriterTest, TypedEnvelopesTakeTheirRangesAndFirstValue) {
  automation->SetAutomationState(kAutomationWrite, FALSE);
  automation->SetValueAt(kParamPan, 0, 1, 0, 0.25f, FALSE);  // no envelope yet: created by the write
  Envelope* pan = automation->FindEnvelope(kParamPan, 0);
  ASSERT_NE(pan, nullptr);
  EXPECT_FLOAT_EQ(pan->minimum, -1.0f);
  EXPECT_FLOAT_EQ(pan->maximum, 1.0f);
  // The pan key is inverted, so 0.25 is stored as -0.25. The value was set at time 0 and lands in
  // the envelope's first point.
  EXPECT_FLOAT_EQ(Envelope_Points(pan)[0].value, -0.25f);
  EnvelopeList list{};
  int32_t owner = 73;
  EnvelopeList_Init(&list, &owner);
  // S_FALSE counts as success for SUCCEEDED, so the exact codes are compared: an unknown key and a
  // null list are errors, while a key that does not suit the track or is already in the list gives
  // S_FALSE.
  EXPECT_EQ(EnvelopeList_CreateTyped(project, &list, QZTRACK_AUDIO, 250, nullptr), E_INVALIDARG);
  EXPECT_EQ(EnvelopeList_CreateTyped(project, &list, QZTRACK_AUDIO, 29, nullptr), S_FALSE);  // video only
  EXPECT_EQ(EnvelopeList_CreateTyped(project, nullptr, QZTRACK_AUDIO, 0, nullptr), E_POINTER);
  EXPECT_EQ(EnvelopeList_CreateTyped(project, &list, QZTRACK_VIDEO, 33, nullptr), S_OK);
  EXPECT_EQ(EnvelopeList_CreateTyped(project, &list, QZTRACK_VIDEO, 33, nullptr), S_FALSE);
  EXPECT_FLOAT_EQ(EnvelopeList_Find(&list, 33)->maximum, g_appPrefs.maxSupersamples);
  // One envelope is left from the four calls on this list, so the refused ones and the repeated
  // one added nothing.
  EXPECT_EQ(EnvelopeList_Count(&list), 1);
  EnvelopeList_Clear(&list);
}

}  // namespace
