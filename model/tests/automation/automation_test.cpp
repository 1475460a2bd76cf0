/*
 * Exercises the automation interface that stands between parameter values, their envelopes,
 * touches and the control surfaces. TableAutomation supplies the storage the base class asks for,
 * one record per parameter instance and one envelope list, so the tests can drive the base logic
 * and then look straight into the records. Most tests follow the same path: set the automation
 * state, touch or set a parameter, then check the record's holder, state and value or the
 * envelope. NoticeCollector gathers what is queued for control surfaces in a global list, which
 * the fixture empties afterwards. The last test leaves TableAutomation aside and runs a bus
 * interface through the rows of a track view.
 */
#include <cmath>
#include <vector>

#include "audio/transportclient.h"
#include "controlsurface/controlsurface.h"
#include "model/automation/automation.h"
#include "model/core/envelopeeval.h"
#include "model/tests/model_fixture.h"
#include "model/automation/busautomation.h"
#include "kernel/mixer/qzmixer.h"
#include "model/services/timelinebusrows.h"
#include "timeline/busrows.h"
#include "timeline/timelineservices.h"
#include "model/core/ganggeneration.h"

namespace {

// An interface with every instance count of the parameter table.
class TableAutomation : public CAutomationInterface {
 public:
  // The outer vector has kParamLastType + 1 entries so that a type number indexes it directly.
  // Types without instances, such as 0, get an empty inner vector. GetParamCount is virtual, but
  // called from a constructor it resolves to this class's own version.
  TableAutomation(QZPROJECT* project) : project_(project), records_(kParamLastType + 1) {
    owner_ = 73;
    EnvelopeList_Init(&envelopes_, &owner_);
    for (int32_t type = 0; type <= kParamLastType; ++type) {
      records_[type].resize(static_cast<size_t>(GetParamCount(type)));
      for (QZAUTOMATIONPARAM& record : records_[type]) AutomationParam_Init(&record);
    }
  }
  ~TableAutomation() override { EnvelopeList_Clear(&envelopes_); }

  // Finds or adds, then looks the envelope up again, because EnvelopeList_Add returns only a
  // result code here. A type that has no envelope key ends in null before the list is changed.
  Envelope* GetOrCreateEnvelope(int32_t type, int32_t index) override {
    if (Envelope* envelope = FindEnvelope(type, index)) return envelope;
    int32_t key = -1;
    if (FAILED(MapParamToEnvelopeKey(type, index, &key))) return nullptr;
    // Only kParamPan gets a range that reaches below zero; the other types run from 0 to 1.
    float low = type == kParamPan ? -1.0f : 0.0f;
    if (FAILED(EnvelopeList_Add(&envelopes_, 0, kEnvelopeEndless, low, 1.0f, 0.0f, key, 0, nullptr))) return nullptr;
    return FindEnvelope(type, index);
  }
  void* GetOwner() override { return this; }
  QZPROJECT* GetProject() override { return project_; }
  EnvelopeList* GetEnvelopeList() override { return &envelopes_; }
  QZAUTOMATIONPARAM* GetParamRecord(int32_t type, int32_t index) override {
    // Both bounds matter: callers pass types and indexes that do not exist on purpose and expect
    // null, which the base class then treats as "no such parameter".
    if (type < 0 || type > kParamLastType || index < 0 || index >= static_cast<int32_t>(records_[type].size()))
      return nullptr;
    return &records_[type][static_cast<size_t>(index)];
  }
  // These counts are the contract for the tests below: they size the records, bound the envelope
  // keys and set how many steps NextParam takes. Altering one means altering the expected rows and
  // the total there.
  int32_t GetParamCount(int32_t type) override {
    if (type >= 1 && type <= 9) return 1;
    if (type >= 10 && type <= 13) return 32;
    if (type >= 14 && type <= 17) return 26;
    if (type == 18) return 100;
    if (type >= 19 && type <= 26) return 1;
    return 0;
  }
  // Records the request instead of opening an undo step, so a test can count how many steps one
  // gesture would open.
  void BeginParamUndo(int32_t type, int32_t index) override { undoCalls.push_back({type, index}); }
  // FX parameters live in the owner's plug-ins; here in the record.
  BOOL StoreValue(int32_t type, int32_t index, int32_t source, float value) override {
    if (type != kParamFxParameter) return CAutomationInterface::StoreValue(type, index, source, value);
    QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
    // TRUE means that the value changed; storing an equal value or addressing a missing record
    // answers FALSE.
    if (!record || record->value == value) return FALSE;
    record->value = value;
    return TRUE;
  }

  std::vector<std::pair<int32_t, int32_t>> undoCalls;

 private:
  QZPROJECT* project_;
  int32_t owner_;
  EnvelopeList envelopes_{};  // the list expects a zeroed record
  std::vector<std::vector<QZAUTOMATIONPARAM>> records_;
};

struct Notice {
  uint32_t mask;
  void* object;
};
std::vector<Notice> g_notices;
// Keeps only the mask and the object pointer of each change; the pointer is compared later and not
// followed.
struct NoticeCollector final : IControlSurfaceManager {
  void QueueChange(const ControlSurfaceChangeEvent& change, void* object) override {
    g_notices.push_back({change.mask, object});
  }
} g_noticeCollector;

class AutomationTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    automation = new TableAutomation(project);
  }
  void TearDown() override {
    // The interface holds a raw pointer to the project, so it goes before ModelTest::TearDown. The
    // surface manager and the current project are globals and would otherwise carry over into the
    // next test.
    delete automation;
    TransportClient_SetState(0);
    TransportClient_SetPosition(0);
    ControlSurface_InstallManager(nullptr);
    App_CurrentProject = nullptr;
    g_notices.clear();
    ModelTest::TearDown();
  }
  QZAUTOMATIONPARAM* Record(int32_t type, int32_t index = 0) { return automation->GetParamRecord(type, index); }

  TableAutomation* automation = nullptr;
};

TEST(AutomationKeys, ParametersAndEnvelopeKeysMapBothWays) {
  // The rows take the ends of each band of keys. Within a band the index is the key minus the
  // band's first key: 28 - 3 gives index 25 of type 14, 95 - 64 gives 31 of type 10, and 455 - 424
  // gives 31 of type 12.
  const struct {
    int32_t key, type, index;
  } rows[] = {{0, 1, 0},    {1, 3, 0},     {3, 14, 0},    {28, 14, 25},  {29, 21, 0},  {30, 23, 0},
              {31, 19, 0},  {32, 25, 0},   {33, 26, 0},   {64, 10, 0},   {95, 10, 31}, {96, 5, 0},
              {97, 9, 0},   {101, 7, 0},   {200, 24, 0},  {301, 18, 0},  {400, 18, 99}, {401, 16, 1},
              {423, 16, 23}, {424, 12, 0}, {455, 12, 31}};
  for (const auto& row : rows) {
    int32_t type = -1, index = -1;
    EXPECT_EQ(Automation_MapParamToEnvelopeType(row.key, &type, &index), S_OK) << row.key;
    EXPECT_EQ(type, row.type) << row.key;
    EXPECT_EQ(index, row.index) << row.key;
  }
  // These keys lie in gaps between the bands or outside them. A failed mapping still writes the
  // type, as 0, replacing the -1 it was seeded with.
  for (int32_t key : {2, 34, 63, 98, 100, 102, 199, 201, 300, 456, -1}) {
    int32_t type = -1, index = -1;
    EXPECT_EQ(Automation_MapParamToEnvelopeType(key, &type, &index), E_INVALIDARG) << key;
    EXPECT_EQ(type, 0) << key;
  }
  // Both outputs are optional, so a caller can use the function just to ask whether a key is
  // valid.
  EXPECT_EQ(Automation_MapParamToEnvelopeType(0, nullptr, nullptr), S_OK);
}

TEST(AutomationKeys, SelectVariantPicksTheTrim) {
  for (int32_t type : {1, 3, 5, 7, 10, 12, 14, 16, 19, 21}) {
    // In this numbering the trim directly follows its base type, so FALSE gives type + 1 and TRUE
    // gives the type itself.
    EXPECT_EQ(EnvelopeType_SelectVariant(FALSE, type), type + 1);
    EXPECT_EQ(EnvelopeType_SelectVariant(TRUE, type), type);
  }
  // Types without a following trim come back unchanged, as do 2, which is a trim already, and the
  // out-of-range 0 and 51.
  for (int32_t type : {2, 9, 18, 23, 24, 0, 51}) EXPECT_EQ(EnvelopeType_SelectVariant(FALSE, type), type);
}

TEST_F(AutomationTest, ParamKeysFollowTheOwnersCounts) {
  // The valid rows add the index to the band's first key, so type 12 index 3 gives 424 + 3 = 427.
  // The failing ones step just past a count, as with index 32 of 32 or 100 of 100, use a negative
  // index, or name a type with no key of its own: type 2 has an instance and is still refused.
  const struct {
    int32_t type, index;
    HRESULT hr;
    int32_t key;
  } rows[] = {{1, 0, S_OK, 0},        {3, 0, S_OK, 1},         {5, 0, S_OK, 96},      {7, 0, S_OK, 101},
              {9, 0, S_OK, 97},       {10, 31, S_OK, 95},      {12, 3, S_OK, 427},    {14, 25, S_OK, 28},
              {16, 0, S_OK, 400},     {18, 99, S_OK, 400},     {19, 0, S_OK, 31},     {24, 0, S_OK, 200},
              {2, 0, E_INVALIDARG, -1}, {10, 32, E_INVALIDARG, -1}, {18, 100, E_INVALIDARG, -1},
              {1, 1, E_INVALIDARG, -1}, {1, -1, E_INVALIDARG, -1},  {27, 0, E_INVALIDARG, -1}};
  for (const auto& row : rows) {
    // Seeded with 7 so that the -1 expected on failure must have been written by the call.
    int32_t key = 7;
    EXPECT_EQ(automation->MapParamToEnvelopeKey(row.type, row.index, &key), row.hr) << row.type << "/" << row.index;
    EXPECT_EQ(key, row.key) << row.type << "/" << row.index;
  }
}

TEST_F(AutomationTest, NextParamVisitsEveryInstanceInOrder) {
  int32_t type = 0, index = 0, visited = 0, lastType = 0, lastIndex = -1;
  while (automation->NextParam(&type, &index)) {
    // Either the type rises or the index moves on by exactly one. This alone would let a skipped
    // instance at the start or end of a type pass; the total after the loop catches that.
    ASSERT_TRUE(type > lastType || (type == lastType && index == lastIndex + 1)) << type << "/" << index;
    ASSERT_LT(index, automation->GetParamCount(type));
    lastType = type;
    lastIndex = index;
    ++visited;
  }
  // The terms follow GetParamCount: 9 + 128 + 104 + 100 + 8 = 349 instances.
  EXPECT_EQ(visited, 9 + 4 * 32 + 4 * 26 + 100 + 8);
  // At the end the type is left past the last one, so a further call with the same variables stays
  // FALSE instead of starting over.
  EXPECT_GT(type, kParamLastType);
  EXPECT_FALSE(automation->NextParam(&type, &index));
  EXPECT_FALSE(automation->NextParam(nullptr, &index));
}

TEST_F(AutomationTest, ValueWritesSnapOnlyLevelAndPanTypes) {
  // Values within about 0.00001 of -1, 0 or 1 are pulled onto it: 0.999995 becomes 1, while 0.9999
  // is 0.0001 away and is kept. Types 18, 19 and 25 store 0.999995 as given. EXPECT_FLOAT_EQ
  // allows a few units in the last place, far less than these differences, so it can tell snapped
  // from unsnapped.
  const struct {
    int32_t type;
    float value, stored;
  } rows[] = {
      {1, 0.999995f, 1.0f},       {18, 0.999995f, 0.999995f}, {3, -0.999995f, -1.0f},  {3, 0.000005f, 0.0f},
      {21, 1.000009f, 1.0f},      {1, 0.9999f, 0.9999f},      {19, 0.999995f, 0.999995f}, {16, 1.00001f, 1.0f},
      {23, -0.00001f, 0.0f},      {25, 0.999995f, 0.999995f}, {10, 0.5f, 0.5f},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(automation->SetValueAt(row.type, 0, kTouchImplicit, 0, row.value, FALSE), S_OK);
    EXPECT_FLOAT_EQ(Record(row.type)->value, row.stored) << row.type << " " << row.value;
  }
  EXPECT_FLOAT_EQ(automation->GetValue(kParamVolume, 0), 0.9999f);
  // An index without a record reads as 0 and is no error.
  EXPECT_EQ(automation->GetValue(kParamVolume, 1), 0.0f);
  EXPECT_EQ(automation->GetValue(kParamVolumeTrim, 0), 0.0f);  // trims are the owner's
  // NaN is refused before anything is stored, so the 0.9999 from the table above survives.
  EXPECT_EQ(automation->SetValueAt(kParamVolume, 0, 1, 0, NAN, FALSE), E_INVALIDARG);
  EXPECT_FLOAT_EQ(Record(kParamVolume)->value, 0.9999f);
  // Types or indexes without a record change nothing.
  EXPECT_EQ(automation->SetValueAt(60, 0, 1, 0, 0.5f, FALSE), S_OK);
  EXPECT_EQ(automation->SetValueAt(kParamVolume, 3, 1, 0, 0.5f, FALSE), S_OK);
  EXPECT_FALSE(automation->StoreValue(kParamVolume, -1, 0, 0.5f));
}

// Source 1 is the implicit touch that comes with setting a value; 6 and 7 stand for explicit
// holders. An explicit holder can be released only by itself, and it may take over from an
// implicit one but not from another explicit one.
TEST_F(AutomationTest, TouchHoldersFollowTheSourceRules) {
  // {type, source, on} steps and the holder after each.
  const struct {
    const char* name;
    std::vector<std::tuple<int32_t, BOOL, int32_t>> steps;  // source, on, expected holder
  } cases[] = {
      {"explicit not released by source 1", {{6, TRUE, 6}, {1, FALSE, 6}, {1, TRUE, 6}, {6, FALSE, 0}}},
      {"explicit takes over implicit", {{1, TRUE, 1}, {6, TRUE, 6}, {1, FALSE, 6}}},
      {"another explicit source is ignored", {{6, TRUE, 6}, {7, TRUE, 6}, {7, FALSE, 6}, {6, FALSE, 0}}},
      {"implicit release", {{1, TRUE, 1}, {1, FALSE, 0}}},
      {"off while untouched stays untouched", {{6, FALSE, 0}}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // The cases share one record, so each must start with nobody holding it.
    Record(kParamVolume)->touchHolder = 0;
    for (const auto& [source, on, expected] : test.steps) {
      automation->Touch(kParamVolume, 0, source, on, FALSE, 0);
      EXPECT_EQ(Record(kParamVolume)->touchHolder, expected) << "source " << source << " on " << on;
    }
  }
  EXPECT_EQ(automation->Touch(kParamVolume, 5, 6, TRUE, FALSE, 0), S_OK);  // no record: nothing
  EXPECT_EQ(automation->SetParamTouch(kParamVolume, 5, 6, 0), 0);
}

TEST_F(AutomationTest, ImplicitTouchReleasesOthersButNotThePanPartner) {
  automation->SetValueAt(kParamPan, 0, 1, 0, 0.2f, FALSE);
  automation->SetValueAt(kParamSurroundFrontBack, 0, 1, 0, 0.3f, FALSE);
  EXPECT_EQ(Record(kParamPan)->touchHolder, kTouchImplicit);
  EXPECT_EQ(Record(kParamSurroundFrontBack)->touchHolder, kTouchImplicit);
  EXPECT_TRUE(automation->PanPairTouched(kParamPan));
  automation->Touch(kParamFxSendLevel, 4, 6, TRUE, FALSE, 0);  // an explicit touch elsewhere
  // An implicit touch on volume ends the other implicit touches, since only one such gesture is
  // taken to be going on at a time. Pan and front/back are the exception: they may be held
  // together, but a touch outside the pair releases both.
  automation->SetValueAt(kParamVolume, 0, 1, 0, 0.5f, FALSE);
  EXPECT_EQ(Record(kParamPan)->touchHolder, kTouchNone);
  EXPECT_EQ(Record(kParamSurroundFrontBack)->touchHolder, kTouchNone);
  EXPECT_EQ(Record(kParamFxSendLevel, 4)->touchHolder, 6);  // explicit touches stay
  EXPECT_EQ(Record(kParamVolume)->touchHolder, kTouchImplicit);
  EXPECT_FALSE(automation->PanPairTouched(kParamSurroundFrontBack));
  EXPECT_TRUE(automation->PanPairTouched(kParamVolume));
  // The same index of a multi-instance type is not a partner.
  automation->SetValueAt(kParamFxSendLevel, 1, 1, 0, 0.5f, FALSE);
  automation->SetValueAt(kParamFxSendLevel, 2, 1, 0, 0.5f, FALSE);
  EXPECT_EQ(Record(kParamFxSendLevel, 1)->touchHolder, kTouchNone);
  EXPECT_EQ(Record(kParamVolume)->touchHolder, kTouchNone);
}

TEST_F(AutomationTest, WriteStateArmsWritesAndReturns) {
  // {write mode, playing while released, state after release}
  const struct {
    int32_t mode;
    uint32_t transport;
    int32_t stateAfterRelease;
  } cases[] = {{kWriteModeTouch, 0, kParamStateArmed},
               {kWriteModeTouch, kTransportPlaying, kParamStateArmed},
               {kWriteModeLatch, 0, kParamStateArmed},
               {kWriteModeLatch, kTransportPlaying, kParamStateWriting}};
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << test.mode << " transport " << test.transport);
    // The previous case may have left the transport playing, which would change how this one
    // starts.
    TransportClient_SetState(0);
    automation->SetWriteMode(test.mode, FALSE);
    automation->SetAutomationState(kAutomationWrite, FALSE);
    EXPECT_EQ(automation->GetWriteMode(), test.mode);
    EXPECT_EQ(Record(kParamVolume)->state, kParamStateArmed);
    EXPECT_EQ(Record(kParamFxParameter, 99)->state, kParamStateArmed);
    automation->undoCalls.clear();
    automation->Touch(kParamVolume, 0, 6, TRUE, FALSE, 10 * kSecond);
    EXPECT_EQ(Record(kParamVolume)->state, kParamStateWriting);
    // The start lies 500 * 10000 = 5,000,000 time units before the touch at 10 * kSecond, leaving
    // room for the ramp.
    EXPECT_EQ(Record(kParamVolume)->writeStart, 10 * kSecond - 500 * 10000);  // the ramp-in lead
    EXPECT_TRUE(automation->IsWritingActive());
    EXPECT_EQ(automation->undoCalls.size(), 1u);
    automation->Touch(kParamVolume, 0, 6, TRUE, FALSE, 11 * kSecond);  // holding on opens no new step
    EXPECT_EQ(automation->undoCalls.size(), 1u);
    // Set just before the release because the release looks at the transport at that moment. Latch
    // goes on writing only while it plays; touch mode falls back to armed either way.
    TransportClient_SetState(test.transport);
    automation->Touch(kParamVolume, 0, 6, FALSE, FALSE, 12 * kSecond);
    EXPECT_EQ(Record(kParamVolume)->state, test.stateAfterRelease);
    EXPECT_EQ(Record(kParamVolume)->touchHolder, 0);
    // Leaving write state resets every record.
    automation->SetAutomationState(kAutomationOff, FALSE);
    EXPECT_EQ(Record(kParamVolume)->state, kParamStateOff);
    EXPECT_EQ(Record(kParamVolume)->writeStart, -1);
    EXPECT_EQ(Record(kParamVolume)->writeEnd, 0);
  }
}

TEST_F(AutomationTest, ValuesGoToTheEnvelopeInWriteStateAndComeBackInRead) {
  automation->SetAutomationState(kAutomationWrite, FALSE);
  // The touch comes first: it moves the record from armed to writing, and the value set next then
  // lands in the envelope as well as in the record.
  automation->Touch(kParamPan, 0, 6, TRUE, FALSE, 0);
  ASSERT_EQ(automation->SetValueAt(kParamPan, 0, 6, 2 * kSecond, 0.25f, FALSE), S_OK);
  Envelope* pan = automation->FindEnvelope(kParamPan, 0);
  ASSERT_NE(pan, nullptr);
  ASSERT_TRUE(Envelope_HasPointAtTime(pan, 2 * kSecond));
  EXPECT_FLOAT_EQ(Envelope_ValueAtTime(pan, 2 * kSecond), -0.25f);  // pan is stored inverted
  EXPECT_FLOAT_EQ(Record(kParamPan)->value, 0.25f);
  EXPECT_EQ(automation->GetLastValueTime(kParamPan, 0), 2 * kSecond);
  EXPECT_EQ(pan->flags & kEnvelopeInactive, kEnvelopeInactive);  // engines keep off while writing
  automation->Touch(kParamPan, 0, 6, FALSE, FALSE, 3 * kSecond);
  EXPECT_EQ(pan->flags & kEnvelopeInactive, 0u);

  automation->SetAutomationState(kAutomationRead, FALSE);
  EXPECT_TRUE(automation->IsAutomated(kParamPan, 0));
  // The inversion is undone on the way out: the point holds -0.25 and the caller gets 0.25.
  EXPECT_FLOAT_EQ(automation->GetValueAt(kParamPan, 0, 2 * kSecond), 0.25f);
  // In read state a set value stays out of the envelope, which rules.
  automation->SetValueAt(kParamPan, 0, 1, 2 * kSecond, 0.9f, FALSE);
  EXPECT_FLOAT_EQ(automation->GetValueAt(kParamPan, 0, 2 * kSecond), 0.25f);
  // Setting 0.9 had changed the record only. The release puts the envelope's value at that time,
  // 0.25, back into it.
  automation->ReleaseTouch(kParamPan, 0, 2 * kSecond);
  EXPECT_FLOAT_EQ(Record(kParamPan)->value, 0.25f);
  EXPECT_FALSE(automation->ReleaseTouch(kParamPan, 0, 2 * kSecond));  // the flag was cleared
  // Without the envelope the stored value answers.
  ASSERT_EQ(EnvelopeList_Remove(automation->GetEnvelopeList(), automation, kEnvPan), 1);
  Record(kParamPan)->value = 0.4f;
  EXPECT_FALSE(automation->IsAutomated(kParamPan, 0));
  EXPECT_FLOAT_EQ(automation->GetValueAt(kParamPan, 0, 2 * kSecond), 0.4f);
  // Switched off, an envelope is marked inactive.
  automation->SetAutomationState(kAutomationWrite, FALSE);
  Envelope* volume = automation->GetOrCreateEnvelope(kParamVolume, 0);
  ASSERT_NE(volume, nullptr);
  automation->SetAutomationState(kAutomationOff, FALSE);
  EXPECT_EQ(volume->flags & kEnvelopeInactive, kEnvelopeInactive);
  automation->SetAutomationState(kAutomationRead, FALSE);
  EXPECT_EQ(volume->flags & kEnvelopeInactive, 0u);
}

TEST_F(AutomationTest, StepsAndResets) {
  // Mute and its trim are stepped by type, with no envelope present. An FX parameter depends on
  // its envelope's paramType, so without an envelope it counts as continuous.
  EXPECT_TRUE(automation->IsStepped(kParamMute, 0));
  EXPECT_TRUE(automation->IsStepped(kParamMuteTrim, 0));
  EXPECT_FALSE(automation->IsStepped(kParamVolume, 0));
  EXPECT_FALSE(automation->IsStepped(kParamFxParameter, 3));  // no envelope
  automation->SetAutomationState(kAutomationWrite, FALSE);
  Envelope* fx = automation->GetOrCreateEnvelope(kParamFxParameter, 3);
  ASSERT_NE(fx, nullptr);
  fx->paramType = 2;  // a switch
  EXPECT_TRUE(automation->IsStepped(kParamFxParameter, 3));

  g_appPrefs.defaultSendLevel = 0.5f;
  g_appPrefs.trackParam10638 = 0.75f;
  // 0.3 differs from each default in the table, so a record that still holds 0.3 afterwards was
  // passed over by the reset, as types 18 and 24 are.
  for (int32_t type : {1, 9, 10, 14, 7, 3, 18, 24}) Record(type)->value = 0.3f;
  Automation_BumpGangGeneration();
  automation->ResetAllParams();
  const struct {
    int32_t type;
    float value;
  } defaults[] = {{1, 1.0f}, {9, 1.0f}, {10, 0.5f}, {14, 0.5f}, {7, 0.75f}, {3, 0.0f}, {18, 0.3f}, {24, 0.3f}};
  for (const auto& row : defaults) EXPECT_FLOAT_EQ(Record(row.type)->value, row.value) << row.type;
  // The reset leaves records one generation behind the current one, including FX parameters whose
  // value it did not change.
  EXPECT_EQ(Record(kParamVolume)->gangGeneration, Automation_GetGangGeneration() - 1);
  EXPECT_EQ(Record(kParamFxParameter, 50)->gangGeneration, Automation_GetGangGeneration() - 1);
}

TEST_F(AutomationTest, IdleReleaseOfImplicitTouches) {
  automation->SetValueAt(kParamVolume, 0, 1, 0, 0.5f, FALSE);
  ASSERT_TRUE(automation->IsWritingActive());
  // The limit is in milliseconds and the touch was made a moment ago, so one minute keeps it. With
  // 0 below, the same touch counts as idle at once.
  g_appPrefs.automationNonTouchReleaseMs = 60000;
  EXPECT_FALSE(automation->ReleaseIdleTouches(0));  // too recent
  EXPECT_EQ(Record(kParamVolume)->touchHolder, kTouchImplicit);
  g_appPrefs.automationNonTouchReleaseMs = 0;
  EXPECT_TRUE(automation->ReleaseIdleTouches(0));
  EXPECT_EQ(Record(kParamVolume)->touchHolder, kTouchNone);
  EXPECT_FALSE(automation->IsWritingActive());
  EXPECT_FALSE(automation->ReleaseIdleTouches(0));
  // The changed flag is set by the store and cleared by the release.
  EXPECT_TRUE(automation->ReleaseTouch(kParamVolume, 0, 0));
  EXPECT_FALSE(automation->ReleaseTouch(kParamVolume, 0, 0));
}

TEST_F(AutomationTest, ControlSurfacesHearTouchesOfTheCurrentProject) {
  ControlSurface_InstallManager(&g_noticeCollector);
  automation->Touch(kParamVolume, 0, 6, TRUE, FALSE, 0);
  EXPECT_TRUE(g_notices.empty());  // not the current project
  App_CurrentProject = project;
  // Lets go of volume, so that the loop's first row is a new touch like the others.
  automation->Touch(kParamVolume, 0, 6, FALSE, FALSE, 0);
  // Each mask includes bit 2, and the trims add 2048 to the mask of their base type: volume 10 and
  // 2058, pan 18 and 2066, type 12 with 34 and type 13 with 2082. A code of 0 means that no notice
  // is expected.
  const struct {
    int32_t type;
    uint32_t code;
  } rows[] = {{1, 10}, {21, 10}, {2, 2058}, {4, 2066}, {12, 34}, {13, 2082}, {24, 130}, {26, 66}, {3, 18}, {23, 18},
              {18, 0}, {19, 0}, {20, 0}};
  for (const auto& row : rows) {
    g_notices.clear();
    automation->Touch(row.type, 0, 6, TRUE, FALSE, 0);
    if (row.code) {
      ASSERT_EQ(g_notices.size(), 1u) << row.type;
      EXPECT_EQ(g_notices[0].mask, row.code) << row.type;
      EXPECT_EQ(g_notices[0].object, automation);
    } else {
      EXPECT_TRUE(g_notices.empty()) << row.type;
    }
  }
  g_notices.clear();
  automation->SetAutomationState(kAutomationRead, FALSE);
  bool stateNotice = false;
  // A state change may queue other notices as well, so the list is searched for a mask of exactly
  // 2 and its length is not checked.
  for (const Notice& notice : g_notices) stateNotice |= notice.mask == 2;
  EXPECT_TRUE(stateNotice);
  EXPECT_NE(project->changeWord & QZCHANGE_TRACK_FLAGS, 0);
  g_notices.clear();
  EXPECT_EQ(automation->SetAdjustmentMode(kAdjustTrim, FALSE), S_OK);
  EXPECT_EQ(automation->SetAdjustmentMode(kAdjustTrim, FALSE), S_FALSE);
  // Two calls but one notice: setting the mode it already has returns S_FALSE and tells no one.
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(automation->GetAdjustmentMode(), kAdjustTrim);
}

TEST_F(AutomationTest, ReapplyReleasesTouchesOfBusRows) {
  QzMixer* mixer = nullptr;
  ASSERT_EQ(QzMixer::Create(&mixer, 2, 0), S_OK);
  MixerChannel* channel = nullptr;
  ASSERT_EQ(mixer->AddChannel(kMixerBus, 1, &channel), S_OK);
  channel->Release();  // the mixer keeps it
  // Zeroed first, because EnvelopeList_Init expects a cleared list and the remaining fields must
  // not hold stray values.
  STrackViewBusContext context{};
  context.channel = channel;
  int32_t ownerKind = 3;
  ASSERT_EQ(EnvelopeList_Init(&context.envelopes, &ownerKind), S_OK);
  CBusAutomationInterface bus(project, &context);
  // Context and interface point at each other, so both have to stay alive for as long as the
  // view's rows list the context.
  context.automation = &bus;
  EXPECT_EQ(bus.GetOwner(), channel);
  ASSERT_NE(bus.GetParamRecord(kParamFxParameter, 99), nullptr);
  EXPECT_EQ(bus.GetParamRecord(kParamFxParameter, 100), nullptr);
  bus.SetAutomationState(kAutomationWrite, FALSE);
  bus.Touch(kParamVolume, 0, 6, TRUE, FALSE, 0);
  // GetParamType answers with the record's state here, not with a parameter type.
  ASSERT_EQ(bus.GetParamType(kParamVolume, 0), kParamStateWriting);

  // Only the address matters: it serves as the identity of a view and nothing reads the integer.
  int viewToken = 0;
  // The null row checks that a row without a context is counted but passed over when states are
  // applied.
  STrackViewBusContext* rows[] = {nullptr, &context};
  TrackView_Current = &viewToken;
  ASSERT_EQ(TrackView_SetBusRows(&viewToken, rows, 2, 0), S_OK);
  EXPECT_EQ(TrackView_GetBusRowCount(&viewToken, TRUE), 2);
  EXPECT_EQ(TrackView_GetBusContextForRow(&viewToken, 1, TRUE), &context);
  EXPECT_EQ(TrackView_GetBusContextForRow(&viewToken, 2, TRUE), nullptr);
  AddTrack(QZTRACK_AUDIO);  // a track without an interface is passed over
  EXPECT_EQ(Project_ReapplyAutomationStates(project), S_OK);
  // Reapplying lets go of the explicit touch, and the parameter falls from writing back to armed,
  // as the bus is still in write state.
  EXPECT_EQ(bus.GetParamType(kParamVolume, 0), kParamStateArmed);
  EXPECT_EQ(bus.GetParamRecord(kParamVolume, 0)->touchHolder, 0);
  EXPECT_EQ(Project_ReapplyAutomationStates(nullptr), E_POINTER);
  // A null array with a count of 0 empties the rows. The view must forget the context before this
  // function returns, since the context lives on the stack.
  EXPECT_EQ(TrackView_SetBusRows(&viewToken, nullptr, 0, -1), S_OK);
  EXPECT_EQ(TrackView_SetBusRows(nullptr, rows, 2, 0), E_INVALIDARG);
  EXPECT_EQ(TrackView_GetBusRowCount(&viewToken, TRUE), 0);
  // The global would otherwise go on pointing at a local variable after the test ends.
  TrackView_Current = nullptr;
  EnvelopeList_Clear(&context.envelopes);
  QzMixer::Destroy(mixer);
}

}  // namespace
