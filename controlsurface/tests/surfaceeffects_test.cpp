// A driver's walk over an audio track's and a bus's effects and their parameters through
// the channel list, and its parameter writes: to the effect envelope at the
// cursor when the parameter has one, to the plug-in otherwise, and queued
// from a driver's thread with a burst to one parameter collapsing.
#include <gtest/gtest.h>

#include <medparam.h>
#include <objbase.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "audio/fxautomation.h"
#include "controlsurface/channels/channellist.h"
#include "controlsurface/effects/effectnames.h"
#include "controlsurface/effects/surfaceeffects.h"
#include "controlsurface/manager/controlsurfacemanager.h"
#include "controlsurface/tests/surfacetestframe.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/audio/qzaudiopresets.h"
#include "model/automation/automation.h"
#include "model/core/envelope.h"
#include "model/core/track.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/buses.h"
#include "model/services/undorecorder.h"
#include "model/mixer/channeledits.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"
#include "model/tests/mixer_fixture.h"

namespace {

const CLSID kThreeParams = {0x7c1101a1, 0x11, 0x11, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kNoParams = {0x7c1101a2, 0x12, 0x12, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr uint32_t kAllTexts = kParameterRequestLabel | kParameterRequestUnit | kParameterRequestValueText;

class SurfaceEffectsTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    savedCurrent_ = App_CurrentProject;
    App_CurrentProject = project;
    ASSERT_EQ(QzPlugIn_RegisterClass(kThreeParams, L"Three", 3), S_OK);
    ASSERT_EQ(QzPlugIn_RegisterClass(kNoParams, L"Quiet", 0), S_OK);
    ASSERT_EQ(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE), S_OK);
    ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kNoParams, FALSE, FALSE), S_OK);
    ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kThreeParams, FALSE, FALSE), S_OK);
    ASSERT_EQ(CControlSurface::Create(nullptr, &surface), S_OK);
    list = surface->ChannelList();
    list->SetGuiThread(GetCurrentThreadId());
    channel = ChannelList_HandleOf(track);
  }
  void TearDown() override {
    surface->TearDown();
    surface->Release();
    Envelope_FlushDeferred();
    App_CurrentProject = savedCurrent_;
    MixerTest::TearDown();
  }
  // The second plug-in's handle, found by walking the chain as a driver does.
  uint32_t SecondEffect() {
    ChannelObjectId id{channel, 0, 0, 0};
    SurfaceEffectInfo info{};
    uint32_t next = 0;
    EXPECT_EQ(list->GetFirst(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&info), &next, 0, 0), S_OK);
    return next;
  }
  float PlugInValue(DWORD index) {
    float value = -1;
    EXPECT_EQ(Track_GetAudioFxParam(track, 1, index, &value), S_OK);
    return value;
  }
  HRESULT WriteNormalised(uint32_t effect, uint32_t number, float value) {
    ChannelObjectId id{channel, effect, number, 0};
    SurfaceParameterInfo record{};
    record.value = value;
    record.valueFlags = kParameterValueNormalised;
    return list->SetInfo(&id, kChannelObjectParameter, reinterpret_cast<const ChannelInfo*>(&record),
                         kParameterRequestValue);
  }
  int ParameterReports(uint32_t mask) {
    int n = 0;
    for (const auto& c : changes) n += c.type == 6 && c.mask == mask;
    return n;
  }
  // An effect envelope of the second plug-in's parameter `index` at a flat 0.2.
  Envelope* AddEnvelope(DWORD index) {
    tQZENVELOPE_PT point{};
    point.value = 0.2f;
    const int32_t key = kEnvFxFirst + static_cast<int32_t>(index);
    EXPECT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 0.0f, key, 1, &point), S_OK);
    Envelope* e = EnvelopeList_Find(&track->envelopes, key);
    e->effectSlot = 1;
    e->paramIndex = static_cast<int32_t>(index);
    return e;
  }

  CControlSurface* surface = nullptr;
  CMPCtrlChannelList* list = nullptr;
  QZTRACK* track = nullptr;
  uint32_t channel = 0;

 private:
  QZPROJECT* savedCurrent_ = nullptr;
};

TEST_F(SurfaceEffectsTest, ADriverWalksTheChainAndTheParametersOfAPlugIn) {
  CountingMallocSpy spy;  // every name, unit and value text is the driver's to free
  ASSERT_TRUE(spy.registered());
  ChannelObjectId id{channel, 0, 0, 0};
  SurfaceEffectInfo effect{};
  uint32_t cursor = 0;
  ASSERT_EQ(list->GetFirst(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&effect), &cursor, 0,
                           kEffectRequestShortName),
            S_OK);
  EXPECT_EQ(effect.position, 0);
  EXPECT_EQ(effect.kind, kEffectKindAudioPlugIn);
  EXPECT_TRUE(effect.state & kEffectStateNoParameterInfo) << "a plug-in without parameters describes none";
  ASSERT_NE(effect.shortName, nullptr);
  EXPECT_STREQ(effect.shortName, L"Quiet");
  CoTaskMemFree(effect.shortName);
  ASSERT_NE(cursor, 0u);
  const uint32_t second = cursor;
  ASSERT_EQ(list->GetNext(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&effect), &cursor, 0, 0), S_OK);
  EXPECT_EQ(id.effect, second);
  EXPECT_EQ(effect.position, 1);
  EXPECT_TRUE(IsEqualCLSID(effect.classId, kThreeParams));
  EXPECT_FALSE(effect.state & kEffectStateNoParameterInfo);
  EXPECT_EQ(cursor, 0u) << "the chain ends after the second plug-in";

  // Its three parameters, 1-based, each a float 0..1 at 0.5 (neutral).
  int seen = 0;
  SurfaceParameterInfo parameter{};
  HRESULT hr = list->GetFirst(&id, kChannelObjectParameter, reinterpret_cast<ChannelInfo*>(&parameter), &cursor, 0,
                              kParameterRequestValue | kAllTexts);
  while (hr == S_OK) {
    ++seen;
    EXPECT_EQ(parameter.index, seen - 1);
    EXPECT_EQ(parameter.kind, kParameterKindFloat);
    EXPECT_EQ(parameter.valueFlags, kParameterValueScaled | kParameterValueNeutral);
    EXPECT_GT(parameter.maximum, parameter.minimum);
    ASSERT_NE(parameter.label, nullptr);
    EXPECT_EQ(std::wstring(parameter.label), L"Parameter " + std::to_wstring(seen));
    CoTaskMemFree(parameter.label);
    CoTaskMemFree(parameter.unit);
    CoTaskMemFree(parameter.valueText);
    if (!cursor) break;
    hr = list->GetNext(&id, kChannelObjectParameter, reinterpret_cast<ChannelInfo*>(&parameter), &cursor, 0,
                       kParameterRequestValue | kAllTexts);
  }
  EXPECT_EQ(seen, 3);
  EXPECT_GE(spy.allocs(), 1 + 3) << "the short name and three labels";
  EXPECT_EQ(spy.Outstanding(), 0) << "every text handed out came back";
  // A parameter number past the count and an effect handle of nothing are unknown.
  id.parameter = 4;
  EXPECT_EQ(list->GetInfo(&id, kChannelObjectParameter, reinterpret_cast<ChannelInfo*>(&parameter), 0, 0),
            kSurfaceUnknownObject);
  id.effect = 0x1234;
  EXPECT_EQ(list->GetInfo(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&effect), 0, 0),
            kSurfaceUnknownObject);
}

HRESULT MakeNoProcessor(const CLSID&, CQzAudioProcessor** out) {
  *out = nullptr;
  return E_NOTIMPL;
}

// A plug-in whose class gives its parameter a range and unit of its own (a
// DirectX gain of 0 to 2, "x") reads in those on the surface: its gain of 1
// (0.5 of the plug-in's 0 to 1) is "1.00", in "x", not "0.500".
TEST_F(SurfaceEffectsTest, APlugInsOwnRangeAndUnitMakeItsValueText) {
  const CLSID gainClass = {0x7c1101a3, 0x13, 0x13, {1, 2, 3, 4, 5, 6, 7, 8}};
  const QZPLUGINPARAM gain{L"Gain", 0.5f, 0.0f, 2.0f, 0, L"x"};
  ASSERT_EQ(QzPlugIn_RegisterProcessorClass(gainClass, L"Own Gain", 1, &gain, &MakeNoProcessor), S_OK);
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, gainClass, FALSE, FALSE), S_OK);
  ChannelObjectId id{channel, 0, 0, 0};
  SurfaceEffectInfo effect{};
  uint32_t cursor = 0;
  ASSERT_EQ(list->GetFirst(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&effect), &cursor, 0, 0), S_OK);
  ASSERT_EQ(list->GetNext(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&effect), &cursor, 0, 0), S_OK);
  ASSERT_EQ(list->GetNext(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&effect), &cursor, 0, 0), S_OK);
  ASSERT_TRUE(IsEqualCLSID(effect.classId, gainClass));
  SurfaceParameterInfo parameter{};
  id.parameter = 1;
  ASSERT_EQ(list->GetInfo(&id, kChannelObjectParameter, reinterpret_cast<ChannelInfo*>(&parameter), 0,
                          kParameterRequestValue | kAllTexts),
            S_OK);
  ASSERT_NE(parameter.valueText, nullptr);
  ASSERT_NE(parameter.unit, nullptr);
  EXPECT_STREQ(parameter.valueText, L"1.00");
  EXPECT_STREQ(parameter.unit, L"x");
  EXPECT_STREQ(parameter.label, L"Gain");
  CoTaskMemFree(parameter.label);
  CoTaskMemFree(parameter.unit);
  CoTaskMemFree(parameter.valueText);
}

TEST_F(SurfaceEffectsTest, AScaledValueWrittenBackRestoresTheParameter) {
  const uint32_t effect = SecondEffect();
  ASSERT_EQ(WriteNormalised(effect, 2, 0.0f), S_OK);
  ASSERT_FLOAT_EQ(PlugInValue(1), 0.0f);
  ChannelObjectId id{channel, effect, 2, 0};
  SurfaceParameterInfo read{};
  ASSERT_EQ(list->GetInfo(&id, kChannelObjectParameter, reinterpret_cast<ChannelInfo*>(&read), 0,
                          kParameterRequestValue),
            S_OK);
  EXPECT_FLOAT_EQ(read.value, 0.0f);
  // Half the scaled range written back as a scaled value: 0.5 of the plug-in's 0..1.
  read.value = read.maximum / 2;
  ASSERT_EQ(list->SetInfo(&id, kChannelObjectParameter, reinterpret_cast<const ChannelInfo*>(&read),
                          kParameterRequestValue),
            S_OK);
  EXPECT_NEAR(PlugInValue(1), 0.5f, 1e-6);
}

TEST_F(SurfaceEffectsTest, AParameterWithAnEnvelopeIsWrittenAtTheCursorNotToThePlugIn) {
  Envelope* envelope = AddEnvelope(0);
  const uint32_t effect = SecondEffect();
  int32_t type = 0, index = 0;
  ASSERT_EQ(Automation_MapParamToEnvelopeType(envelope->typeKey, &type, &index), S_OK);
  const float before = track->automation->GetValueAtCursor(type, index);
  EXPECT_NEAR(before, 0.2f, 1e-6);
  ASSERT_EQ(WriteNormalised(effect, 1, 0.75f), S_OK);
  EXPECT_NEAR(track->automation->GetValueAtCursor(type, index), 0.75f, 1e-6) << "the envelope at the cursor moved";
  EXPECT_EQ(Envelope_PointCount(envelope), 1) << "the flat envelope took the value, no point of its own";
  // The second parameter has no envelope: it goes to the plug-in.
  ASSERT_EQ(WriteNormalised(effect, 2, 0.25f), S_OK);
  EXPECT_FLOAT_EQ(PlugInValue(1), 0.25f);
  EXPECT_EQ(ParameterReports(kParameterRequestValue), 2);
}

TEST_F(SurfaceEffectsTest, QueuedWritesToOneParameterCollapseIntoTheLaterOne) {
  const uint32_t effect = SecondEffect();
  std::thread([&] {
    EXPECT_EQ(WriteNormalised(effect, 1, 0.1f), S_OK);
    EXPECT_EQ(WriteNormalised(effect, 1, 0.9f), S_OK);
    EXPECT_EQ(WriteNormalised(effect, 2, 0.3f), S_OK);
    EXPECT_EQ(WriteNormalised(effect, 3, 0.6f), S_OK);
  }).join();
  EXPECT_EQ(list->QueuedCount(), 4u);
  EXPECT_FLOAT_EQ(PlugInValue(0), 0.5f) << "nothing is applied on the driver's thread";
  changes.clear();
  EXPECT_EQ(list->DrainQueue(), 0);
  EXPECT_FLOAT_EQ(PlugInValue(0), 0.9f);
  EXPECT_FLOAT_EQ(PlugInValue(1), 0.3f);
  EXPECT_FLOAT_EQ(PlugInValue(2), 0.6f);
  EXPECT_EQ(ParameterReports(kParameterRequestValue), 3) << "the burst to parameter 1 was applied once";
}

TEST_F(SurfaceEffectsTest, BypassWrittenByADriverReachesThePlugIn) {
  const uint32_t effect = SecondEffect();
  ChannelObjectId id{channel, effect, 0, 0};
  SurfaceEffectInfo record{};
  record.state = kEffectStateBypassed;
  ASSERT_EQ(list->SetInfo(&id, kChannelObjectEffect, reinterpret_cast<const ChannelInfo*>(&record),
                          kEffectRequestBypass),
            S_OK);
  SurfaceEffectInfo read{};
  ASSERT_EQ(list->GetInfo(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&read), 0, 0), S_OK);
  EXPECT_TRUE(read.state & kEffectStateBypassed);
  record.state = 0;
  ASSERT_EQ(list->SetInfo(&id, kChannelObjectEffect, reinterpret_cast<const ChannelInfo*>(&record),
                          kEffectRequestBypass),
            S_OK);
  ASSERT_EQ(list->GetInfo(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&read), 0, 0), S_OK);
  EXPECT_FALSE(read.state & kEffectStateBypassed);
}

// A bus's chain as a driver reaches it: walked, a parameter written to the
// plug-in, the bypass switched (an undo step); a write queued for the bus
// that the user removes before the replay changes nothing.
TEST_F(SurfaceEffectsTest, ADriverReachesTheEffectsOfABus) {
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  CQzAudioGraph* chain = nullptr;
  ASSERT_EQ(QzAudio_CreateGraphObject(&chain), S_OK);
  ASSERT_EQ(Project_AddBus(project, kMixerBus, chain, FALSE), S_OK);
  chain->Release();  // the bus holds its chain
  MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1);
  ASSERT_NE(bus, nullptr);
  ASSERT_EQ(Channel_InsertPlugIn(project, bus, kThreeParams, -1, FALSE, FALSE), S_OK);
  const uint32_t handle = ChannelList_HandleOf(bus);
  ChannelObjectId id{handle, 0, 0, 0};
  SurfaceEffectInfo effect{};
  uint32_t cursor = 0;
  ASSERT_EQ(list->GetFirst(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&effect), &cursor, 0,
                           kEffectRequestShortName),
            S_OK);
  EXPECT_TRUE(IsEqualCLSID(effect.classId, kThreeParams));
  EXPECT_STREQ(effect.shortName, L"Three");
  CoTaskMemFree(effect.shortName);
  EXPECT_EQ(cursor, 0u) << "one plug-in";
  IQzAudioFilter* plugin = Channel_GetPlugIn(bus, 0);
  ASSERT_NE(plugin, nullptr);
  IMediaParams* params = nullptr;
  ASSERT_EQ(plugin->QueryInterface(__uuidof(IMediaParams), reinterpret_cast<void**>(&params)), S_OK);
  auto value = [&](DWORD index) {
    float v = -1;
    params->GetParam(index, &v);
    return v;
  };
  // A parameter: to the plug-in (the bus has no envelope for it).
  id.parameter = 2;
  SurfaceParameterInfo record{};
  record.value = 0.25f;
  record.valueFlags = kParameterValueNormalised;
  EXPECT_EQ(list->SetInfo(&id, kChannelObjectParameter, reinterpret_cast<const ChannelInfo*>(&record),
                          kParameterRequestValue),
            S_OK);
  EXPECT_FLOAT_EQ(value(1), 0.25f);
  // The bypass, one undo step.
  const int32_t steps = project->undoBuffer ? project->undoBuffer->stepCount : 0;
  SurfaceEffectInfo bypass{};
  bypass.state = kEffectStateBypassed;
  EXPECT_EQ(list->SetInfo(&id, kChannelObjectEffect, reinterpret_cast<const ChannelInfo*>(&bypass), kEffectRequestBypass),
            S_OK);
  EXPECT_TRUE(plugin->GetBypass());
  if (project->undoBuffer) {
    EXPECT_EQ(project->undoBuffer->stepCount, steps + 1);
  }
  // Queued from a driver's thread, then the bus removed: nothing lands.
  std::thread([&] {
    record.value = 0.75f;
    EXPECT_EQ(list->SetInfo(&id, kChannelObjectParameter, reinterpret_cast<const ChannelInfo*>(&record),
                            kParameterRequestValue),
              S_OK);
  }).join();
  ASSERT_EQ(Project_RemoveBus(project, 1, kMixerBus, FALSE), S_OK);
  ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, FALSE), S_OK);
  EXPECT_EQ(list->DrainQueue(), 0);
  EXPECT_FLOAT_EQ(value(1), 0.25f);
  params->Release();
  plugin->Release();
  // The video bus's effects are not audio plug-ins.
  for (int32_t i = 0; i < Project_GetBusListCount(project); ++i) {
    MixerChannel* c = Project_GetBusByListIndex(project, i);
    if (!c || c->GetKind() != kMixerVideoBus) continue;
    ChannelObjectId video{ChannelList_HandleOf(c), 0, 0, 0};
    EXPECT_EQ(list->GetFirst(&video, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&effect), &cursor, 0, 0),
              kSurfaceUnknownObject);
  }
}

// A driver removes effects: from the track at once on the program's thread,
// from the bus queued from its own thread and replayed; each an undo step
// that brings the plug-in back.
TEST_F(SurfaceEffectsTest, ADriverRemovesEffectsOfATrackAndABus) {
  const uint32_t second = SecondEffect();
  const int32_t steps = project->undoBuffer ? project->undoBuffer->stepCount : 0;
  ChannelObjectId id{channel, second, 0, 0};
  EXPECT_EQ(list->Remove(kChannelObjectEffect, &id), S_OK);
  EXPECT_EQ(Track_GetAudioFxCount(track), 1);
  EXPECT_EQ(list->Remove(kChannelObjectEffect, &id), kSurfaceUnknownObject) << "it is gone";
  if (project->undoBuffer) {
    EXPECT_EQ(project->undoBuffer->stepCount, steps + 1);
  }

  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  CQzAudioGraph* chain = nullptr;
  ASSERT_EQ(QzAudio_CreateGraphObject(&chain), S_OK);
  ASSERT_EQ(Project_AddBus(project, kMixerBus, chain, FALSE), S_OK);
  chain->Release();
  MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1);
  ASSERT_NE(bus, nullptr);
  ASSERT_EQ(Channel_InsertPlugIn(project, bus, kThreeParams, -1, FALSE, FALSE), S_OK);
  ASSERT_EQ(Channel_InsertPlugIn(project, bus, kNoParams, -1, FALSE, FALSE), S_OK);
  IQzAudioFilter* first = Channel_GetPlugIn(bus, 0);
  ASSERT_NE(first, nullptr);
  ChannelObjectId onBus{ChannelList_HandleOf(bus), ChannelList_HandleOf(first), 0, 0};
  first->Release();
  std::thread([&] { EXPECT_EQ(list->Remove(kChannelObjectEffect, &onBus), S_OK); }).join();
  EXPECT_EQ(Bus_GetFxChain(bus)->Count(), 2) << "nothing removed on the driver's thread";
  EXPECT_EQ(list->DrainQueue(), 0);
  ASSERT_EQ(Bus_GetFxChain(bus)->Count(), 1);
  IQzAudioFilter* left = Channel_GetPlugIn(bus, 0);
  ASSERT_NE(left, nullptr);
  CLSID kept{};
  left->GetClassId(&kept);
  left->Release();
  EXPECT_TRUE(IsEqualCLSID(kept, kNoParams));
  // Channels themselves are not removed.
  ChannelObjectId whole{ChannelList_HandleOf(bus), 0, 0, 0};
  EXPECT_EQ(list->Remove(kChannelObjectChannel, &whole), kSurfaceNotApplicable);
}

// The audio plug-in list a driver offers for insertion: the registered
// classes a user may choose, walked both ways; a record placed past the list
// and a list filter that names no list are refused. Adding an entry appends
// its plug-in to the track's chain, one undo step; from a driver's thread the
// addition waits for the program's.
TEST_F(SurfaceEffectsTest, ADriverWalksTheAudioPlugInListAndAppendsAnEntrysPlugIn) {
  const CLSID hiddenClass = {0x7c1101a3, 0x13, 0x13, {1, 2, 3, 4, 5, 6, 7, 8}};
  ASSERT_EQ(QzPlugIn_RegisterClass(hiddenClass, L"Hidden", 1), S_OK);
  ASSERT_EQ(QzPlugIn_UpdateFlags(hiddenClass, QZPLUGIN_CAP_HIDDEN), S_OK);
  constexpr uint32_t kAudioList = 0x1002;
  ChannelObjectId id{channel, 0, 0, 0};
  SurfaceEffectInfo entry{};
  uint32_t cursor = 0;
  std::vector<std::wstring> names;
  void* three = nullptr;
  HRESULT hr = list->GetFirst(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&entry), &cursor, kAudioList,
                              kEffectRequestFullName);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(entry.position, 0);
  EXPECT_EQ(id.effect, 1u) << "an entry is its own handle";
  uint32_t last = 0;
  while (hr == S_OK) {
    names.push_back(entry.fullName ? entry.fullName : L"");
    if (IsEqualCLSID(entry.classId, kThreeParams)) three = entry.entry;
    CoTaskMemFree(entry.fullName);
    last = id.effect;
    if (!cursor) break;
    entry = SurfaceEffectInfo{};
    hr = list->GetNext(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&entry), &cursor, kAudioList,
                       kEffectRequestFullName);
  }
  EXPECT_NE(std::find(names.begin(), names.end(), L"Three"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), L"Quiet"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), L"Hidden"), names.end()) << "a hidden class is not offered";
  ASSERT_NE(three, nullptr);
  cursor = last;
  ASSERT_EQ(list->GetPrev(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&entry), &cursor, kAudioList, 0),
            S_OK);
  EXPECT_EQ(entry.position, static_cast<int32_t>(names.size()) - 1);
  EXPECT_EQ(cursor, names.size() > 1 ? last - 1 : 0u) << "back towards the first";
  // A record placed past the list, and a list filter naming no list.
  SurfaceEffectInfo past{};
  past.position = static_cast<int32_t>(names.size());
  EXPECT_EQ(list->GetFirst(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&past), &cursor, kAudioList, 0),
            S_FALSE);
  SurfaceEffectInfo zeroed{};
  EXPECT_EQ(list->GetFirst(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&zeroed), &cursor, 0x1000, 0),
            E_POINTER);

  // A chain's plug-in names its list entry when asked.
  SurfaceEffectInfo inChain{};
  ChannelObjectId second{channel, SecondEffect(), 0, 0};
  ASSERT_EQ(list->GetInfo(&second, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&inChain), 0,
                          kEffectRequestListEntry),
            S_OK);
  EXPECT_EQ(inChain.entry, three);
  EXPECT_EQ(inChain.entryIndex, static_cast<int32_t>(std::find(names.begin(), names.end(), L"Three") - names.begin()));

  // The entry's plug-in appended to the track: one undo step, the new handle given back.
  const int32_t steps = project->undoBuffer ? project->undoBuffer->stepCount : 0;
  SurfaceEffectInfo add{};
  add.entry = three;
  ChannelObjectId target{channel, 0, 0, 0};
  ASSERT_EQ(list->Add(&target, kChannelObjectEffect, reinterpret_cast<const ChannelInfo*>(&add)), S_OK);
  ASSERT_EQ(Track_GetAudioFxCount(track), 3);
  CLSID appended{};
  ASSERT_EQ(Track_GetAudioFxClassId(track, 2, &appended), S_OK);
  EXPECT_TRUE(IsEqualCLSID(appended, kThreeParams));
  EXPECT_EQ(SurfaceEffects_PositionOf(SurfaceEffectOwner{track, nullptr, project}, target.effect), 2);
  if (project->undoBuffer) {
    EXPECT_EQ(project->undoBuffer->stepCount, steps + 1);
  }
  // An entry that is not the list's adds nothing.
  SurfaceEffectInfo stray{};
  stray.entry = &stray;
  EXPECT_EQ(list->Add(&target, kChannelObjectEffect, reinterpret_cast<const ChannelInfo*>(&stray)), kSurfaceUnknownObject);
  EXPECT_EQ(Track_GetAudioFxCount(track), 3);
  // From a driver's thread: queued, then appended on the program's.
  std::thread([&] {
    ChannelObjectId queued{channel, 0, 0, 0};
    EXPECT_EQ(list->Add(&queued, kChannelObjectEffect, reinterpret_cast<const ChannelInfo*>(&add)), S_OK);
  }).join();
  EXPECT_EQ(Track_GetAudioFxCount(track), 3) << "nothing added on the driver's thread";
  EXPECT_EQ(list->DrainQueue(), 0);
  EXPECT_EQ(Track_GetAudioFxCount(track), 4);
  QzPlugIn_UnregisterClass(hiddenClass);
}

// The names a driver reads of a plug-in: the vendor prefix and the
// program's product-line word leave the short name, the full name keeps
// them (without the "(Internal)" mark), and the first name fragment of the
// category table gives the category bits.
TEST(SurfaceEffectNames, VendorPrefixesProductWordAndCategories) {
  struct Case {
    const wchar_t* className;
    const wchar_t* full;
    const wchar_t* shortName;
    const wchar_t* vendor;
    int32_t vendorIndex;
    uint32_t category;
  };
  const Case cases[] = {
      {L"Orrin Labs Brisko Plate Reverb", L"Orrin Labs Brisko Plate Reverb", L"Plate Reverb", L"Orrin Labs", 2,
       kEffectCategoryReverb},
      {L"Ulvo Ferrant Inc. Graphic EQ (Internal)", L"Ulvo Ferrant Inc. Graphic EQ", L"Graphic EQ",
       L"Ulvo Ferrant Inc.", 0, kEffectCategoryEqualiser},
      {L"Ulvo Noise Gate", L"Ulvo Noise Gate", L"Noise Gate", L"Ulvo", 1, kEffectCategoryDynamics},
      // the first fragment of the table wins: dither before the dynamics word
      {L"Limiter with Dither", L"Limiter with Dither", L"Limiter with Dither", L"", -1, kEffectCategoryDither},
      {L"Zanther Chorus", L"Zanther Chorus", L"Chorus", L"Zanther", 9, kEffectCategoryDelayFilter},
      {L"Tube Overdrive", L"Tube Overdrive", L"Tube Overdrive", L"", -1, kEffectCategoryDistortion},
      {L"brisko flanger", L"brisko flanger", L"brisko flanger", L"", -1, kEffectCategoryModulation},
      {L"Mystery", L"Mystery", L"Mystery", L"", -1, 0},
      {nullptr, L"Insert 3", L"Insert 3", L"", -1, 0},
      {L"", L"Insert 3", L"Insert 3", L"", -1, 0},
  };
  for (const Case& c : cases) {
    const EffectNames names = EffectNames_Of(c.className, 2);
    SCOPED_TRACE(c.className ? c.className : L"(none)");
    EXPECT_EQ(names.full, c.full);
    EXPECT_EQ(names.shortName, c.shortName);
    EXPECT_EQ(names.vendor, c.vendor);
    EXPECT_EQ(names.vendorIndex, c.vendorIndex);
    EXPECT_EQ(names.category, c.category);
  }
  EXPECT_EQ(EffectNames_Preset(L"[Sys] Warm [Sys] Room"), L"Warm [Sys] Room");
}

// Through the channel list: the kind carries the category, the record the
// vendor's row and the table's size, and the texts asked for.
TEST_F(SurfaceEffectsTest, ADriverReadsTheVendorAndCategoryOfAPlugIn) {
  const CLSID kVendored = {0x7c1101a3, 0x13, 0x13, {1, 2, 3, 4, 5, 6, 7, 8}};
  ASSERT_EQ(QzPlugIn_RegisterClass(kVendored, L"Quillon Brisko Compressor", 2), S_OK);
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kVendored, FALSE, FALSE), S_OK);
  ChannelObjectId id{channel, 0, 0, 0};
  SurfaceEffectInfo effect{};
  uint32_t cursor = SecondEffect();
  ASSERT_EQ(list->GetNext(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&effect), &cursor, 0, 0), S_OK);
  ASSERT_NE(cursor, 0u);
  constexpr uint32_t kNames = kEffectRequestShortName | kEffectRequestFullName | kEffectRequestVendorName;
  ASSERT_EQ(list->GetNext(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&effect), &cursor, 0, kNames),
            S_OK);
  EXPECT_EQ(effect.position, 2);
  EXPECT_EQ(effect.kind, kEffectKindAudioPlugIn | kEffectCategoryDynamics);
  EXPECT_EQ(effect.vendorIndex, 4);
  EXPECT_EQ(effect.vendorRows, kEffectVendorRows);
  ASSERT_TRUE(effect.shortName && effect.fullName && effect.vendorName);
  EXPECT_STREQ(effect.shortName, L"Compressor");
  EXPECT_STREQ(effect.fullName, L"Quillon Brisko Compressor");
  EXPECT_STREQ(effect.vendorName, L"Quillon");
  EXPECT_EQ(effect.presetName, nullptr) << "not asked for";
  CoTaskMemFree(effect.shortName);
  CoTaskMemFree(effect.fullName);
  CoTaskMemFree(effect.vendorName);
  QzPlugIn_UnregisterClass(kVendored);
}

// A driver selects a preset: the plug-in takes its settings in one undo
// step and the feed reports it; a preset past the list changes nothing.
TEST_F(SurfaceEffectsTest, APresetChosenByADriverReachesThePlugIn) {
  const uint32_t effect = SecondEffect();
  ASSERT_EQ(WriteNormalised(effect, 1, 0.9f), S_OK);
  ASSERT_NE(PlugInValue(0), 0.5f);
  ChannelObjectId id{channel, effect, 0, 0};
  SurfaceEffectInfo read{};
  ASSERT_EQ(list->GetInfo(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&read), 0, kEffectRequestPreset),
            S_OK);
  ASSERT_GE(read.presetCount, 1) << "the plug-in's default";
  EXPECT_EQ(read.preset, 0) << "no preset matches: none is given as 0";

  const int32_t steps = project->undoBuffer ? project->undoBuffer->stepCount : 0;
  changes.clear();
  SurfaceEffectInfo record{};
  record.preset = read.presetCount;  // one past the list
  EXPECT_EQ(list->SetInfo(&id, kChannelObjectEffect, reinterpret_cast<const ChannelInfo*>(&record),
                          kEffectRequestPreset),
            S_FALSE);
  EXPECT_NE(PlugInValue(0), 0.5f) << "nothing selected";
  record.preset = -1;
  EXPECT_EQ(list->SetInfo(&id, kChannelObjectEffect, reinterpret_cast<const ChannelInfo*>(&record),
                          kEffectRequestPreset),
            S_FALSE);
  record.preset = 0;
  ASSERT_EQ(list->SetInfo(&id, kChannelObjectEffect, reinterpret_cast<const ChannelInfo*>(&record),
                          kEffectRequestPreset),
            S_OK);
  EXPECT_EQ(PlugInValue(0), 0.5f) << "the default preset's settings";
  if (project->undoBuffer) {
    EXPECT_EQ(project->undoBuffer->stepCount, steps + 1);
  }
  int reports = 0;
  for (const auto& c : changes) reports += c.type == 5 && c.mask == 0x20002;
  EXPECT_EQ(reports, 1);
  ASSERT_EQ(list->GetInfo(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&read), 0,
                          kEffectRequestPreset | kEffectRequestPresetName),
            S_OK);
  EXPECT_EQ(read.preset, 0);
  ASSERT_NE(read.presetName, nullptr);
  EXPECT_STREQ(read.presetName, kQzAudioPresetDefaultName);
  CoTaskMemFree(read.presetName);

  // A plug-in that keeps no parameters has no preset to choose.
  ChannelObjectId quiet{channel, 0, 0, 0};
  uint32_t next = 0;
  ASSERT_EQ(list->GetFirst(&quiet, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&read), &next, 0, 0), S_OK);
  EXPECT_EQ(list->SetInfo(&quiet, kChannelObjectEffect, reinterpret_cast<const ChannelInfo*>(&record),
                          kEffectRequestPreset),
            S_FALSE);
}

}  // namespace
