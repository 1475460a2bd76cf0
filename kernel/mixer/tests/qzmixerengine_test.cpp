/*
 * Exercises the mixer engine through its public calls and checks the exact result code of each,
 * refusals as much as successes. The fixture gives each of its tests a fresh engine and releases
 * it afterwards, so channels, drivers and properties do not carry over from one test to the next.
 * Changes take effect at once unless BeginConfiguration has opened a bracket; then
 * AbortConfiguration undoes them and CommitConfiguration makes them final. The last two tests need
 * no engine: one works on a bare set of channel controls, the other on plug-in classes that it
 * registers and unregisters itself.
 */
#include <gtest/gtest.h>

#include <medparam.h>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/vocabulary/results.h"

namespace {

class MixerEngineTest : public ::testing::Test {
 protected:
  // The 4 comes back in the first test as the number of output ports the new engine counts.
  void SetUp() override { ASSERT_EQ(QzMixerEngine::Create(&engine, 4, 2), S_OK); }
  void TearDown() override { engine->Release(); }
  // The reference CreateBus hands out is dropped at once, so the pointer returned owns nothing and
  // relies on the engine holding the channel. A test must not release it again.
  MixerChannel* Bus() {
    MixerChannel* channel = nullptr;
    EXPECT_EQ(engine->CreateBus(kMixerRouteToBus, &channel), S_OK);
    channel->Release();
    return channel;
  }

  QzMixerEngine* engine = nullptr;
};

TEST_F(MixerEngineTest, ChannelsByKindAndPosition) {
  MixerChannel* first = Bus();
  MixerChannel* second = Bus();
  EXPECT_EQ(first->GetIndex(), 1);  // buses count from 1, the master is 0
  EXPECT_EQ(second->GetIndex(), 2);
  MixerChannel* got = nullptr;
  // GetChannel counts positions from 0 within one kind, while GetIndex counts buses from 1:
  // position 1 is the channel whose index is 2.
  ASSERT_EQ(engine->GetChannel(kMixerBus, 1, &got), S_OK);
  EXPECT_EQ(got, second);
  got->Release();
  // A failed lookup also clears the out pointer. It still held the second bus from the call
  // before, so a result left untouched would show here.
  EXPECT_EQ(engine->GetChannel(kMixerBus, 2, &got), QZ_E_NOTFOUND);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(engine->CountChannels(kMixerOutputPort), 4);
  EXPECT_EQ(engine->RemoveChannel(engine->GetChannelSet()->FindChannel(kMixerMaster, 0)), QZ_E_NOTFOUND);
  // Starts at 2 because two buses already exist, so the loop ends with exactly kMixerMaxBuses of
  // them and the next CreateBus must fail.
  for (int i = 2; i < kMixerMaxBuses; ++i) Bus();
  MixerChannel* extra = nullptr;
  EXPECT_EQ(engine->CreateBus(0, &extra), E_FAIL);  // full
  EXPECT_EQ(engine->RemoveAllChannels(kMixerBus), S_OK);
  EXPECT_EQ(engine->CountChannels(kMixerBus), 0);
  EXPECT_EQ(engine->CreateSoftSynth(nullptr, 0, 0, &extra), E_POINTER);
}

TEST_F(MixerEngineTest, ConfigurationValuesAreChecked) {
  EXPECT_EQ(engine->SetMasterMode(3, 2), E_INVALIDARG);
  EXPECT_EQ(engine->SetMasterMode(2, 0), E_INVALIDARG);
  EXPECT_EQ(engine->SetMasterMode(2, 7), E_INVALIDARG);
  EXPECT_EQ(engine->SetMasterMode(2, 6), S_OK);
  EXPECT_EQ(engine->SelectDriver(4, L"Card"), QZ_E_NOTFOUND);
  ASSERT_EQ(engine->AddDriver(4, L"Card"), S_OK);
  EXPECT_EQ(engine->SelectDriver(4, L"card"), QZ_E_NOTFOUND);  // names compare case-sensitively
  EXPECT_EQ(engine->SelectDriver(4, L"Card"), S_OK);
  EXPECT_EQ(engine->SetBufferTime(-1, -1), E_INVALIDARG);
  // The fields agree with each other: 2 channels of 16 bits make a 4 byte frame, and 48000 frames
  // of 4 bytes make 192000 bytes a second. The copy differs in its sample rate alone, so the
  // refusal below can have no other cause.
  WAVEFORMATEX good{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0}, bad = good;
  bad.nSamplesPerSec = 0;
  EXPECT_EQ(engine->SetSampleFormats(&good, &bad), E_INVALIDARG);
  EXPECT_EQ(engine->SetSampleFormats(&good, nullptr), E_POINTER);
  // This value needs more than 32 bits, so a property 6 cut to 32 bits on its way in or out would
  // not compare equal.
  const int64_t wide = 0x123456789LL;
  const int32_t narrow = -5;
  ASSERT_EQ(engine->SetEngineProperty(6, &wide), S_OK);
  // Property 16 is passed as a 32 bit value but read back through 64 bits. The sign has to be
  // extended: filling with zeros would turn -5 into 4294967291.
  ASSERT_EQ(engine->SetEngineProperty(16, &narrow), S_OK);
  int64_t value = 0;
  EXPECT_EQ(engine->GetEngineProperty(6, &value), S_OK);
  EXPECT_EQ(value, wide);
  EXPECT_EQ(engine->GetEngineProperty(16, &value), S_OK);
  EXPECT_EQ(value, -5);
  EXPECT_EQ(engine->GetEngineProperty(99, &value), QZ_E_NOTFOUND);
  void* mixer = nullptr;
  ASSERT_EQ(engine->QueryInterface(IID_IQzKernelMixer, &mixer), S_OK);
  static_cast<IUnknown*>(mixer)->Release();
  EXPECT_EQ(engine->QueryInterface(IID_IQzAudioFilter, &mixer), E_NOINTERFACE);
}

TEST_F(MixerEngineTest, AbortBringsBackChannelsAndSettings) {
  MixerChannel* kept = Bus();
  MixerChannel* removed = Bus();
  kept->SetOutput(2, 3);
  ASSERT_EQ(engine->BeginConfiguration(), S_OK);
  // Brackets do not nest; a second begin is refused and the first bracket stays open.
  EXPECT_EQ(engine->BeginConfiguration(), E_UNEXPECTED);
  ASSERT_EQ(engine->SetMasterMode(2, 6), S_OK);
  ASSERT_EQ(engine->RemoveChannel(removed), S_OK);
  EXPECT_EQ(engine->CountChannels(kMixerBus), 1);  // held back, but no longer counted
  EXPECT_EQ(engine->RemoveChannel(removed), QZ_E_NOTFOUND);
  // A third bus, made inside the bracket. The count of 2 after the abort shows both halves of the
  // undo: this bus is gone and the removed one is back.
  Bus();
  kept->SetOutput(kMixerRouteToBus, 3);
  kept->Controls().SetLevel(0.5, 0x80000003);
  kept->SetTimelinePosition(4);
  engine->AbortConfiguration();
  EXPECT_EQ(engine->GetMasterMode(), 1);
  EXPECT_EQ(engine->CountChannels(kMixerBus), 2);
  // A channel in the engine has a handle of 0 or more. The abort gives it back here, while the
  // commit further down leaves -1.
  EXPECT_EQ(removed->GetEngineHandle() >= 0, true);
  EXPECT_EQ(kept->GetOutput(3), 2);
  EXPECT_EQ(kept->Controls().GetLevel(0x80000001), 1.0);
  EXPECT_EQ(kept->GetTimelinePosition(), -1);

  ASSERT_EQ(engine->BeginConfiguration(), S_OK);
  ASSERT_EQ(engine->RemoveChannel(removed), S_OK);
  ASSERT_EQ(engine->CommitConfiguration(), S_OK);
  EXPECT_EQ(removed->GetEngineHandle(), -1);
  EXPECT_EQ(engine->CountChannels(kMixerBus), 1);
  EXPECT_EQ(engine->CommitConfiguration(), E_UNEXPECTED);
}

TEST_F(MixerEngineTest, SoftSynthsOfAClassGrowOnReattach) {
  const CLSID synthClass = {0x1, 0x2, 0x3, {4}};
  const uint8_t description[108] = {};
  IUnknown* object = nullptr;
  ASSERT_EQ(engine->CreateInputBusObject(description, &object), S_OK);
  MixerChannel* synth = nullptr;
  ASSERT_EQ(engine->CreateSoftSynth(object, 0, 0, &synth), S_OK);
  object->Release();
  EXPECT_EQ(engine->SetSoftSynthInfo(engine->GetChannelSet()->FindChannel(kMixerMaster, 0), synthClass, 1, FALSE),
            E_INVALIDARG);
  ASSERT_EQ(engine->SetSoftSynthInfo(synth, synthClass, 2, FALSE), S_OK);
  EXPECT_EQ(engine->CountSoftSynthsOfClass(synthClass), 1);
  // The 3 is the total wanted, not the number to add: the class goes from one synth to three, and
  // the removal below takes it to two.
  ASSERT_EQ(engine->ReattachSoftSynth(synth, 3), S_OK);
  EXPECT_EQ(engine->CountSoftSynthsOfClass(synthClass), 3);
  EXPECT_EQ(engine->CountChannels(kMixerSoftSynth), 3);
  ASSERT_EQ(engine->RemoveChannel(synth), S_OK);
  EXPECT_EQ(engine->CountSoftSynthsOfClass(synthClass), 2);
  // Unlike the buses from Bus(), the synth kept its creation reference until here, so the pointer
  // stayed good after the removal.
  synth->Release();
}

TEST(MixerChannelControls, LevelsAreClampedAndCodesChecked) {
  MixerChannelControls controls;
  // A code has two parts: a high bit, 0x80000000 or 0x40000000, picks the control and the low bits
  // pick speakers. Both parts must be present.
  EXPECT_EQ(controls.SetLevel(0.5, 0x00000003), E_INVALIDARG);  // no control selected
  EXPECT_EQ(controls.SetLevel(0.5, 0x80000000), E_INVALIDARG);  // no speaker
  double nan = 0.0;
  // NaN fails each ordered comparison, so clamping by comparison alone could let it through; it
  // has to be refused on its own.
  nan = nan / nan;
  EXPECT_EQ(controls.SetLevel(nan, 0x80000003), E_INVALIDARG);
  EXPECT_EQ(controls.SetLevel(-2.0, 0x80000030), S_OK);
  EXPECT_EQ(controls.GetLevel(0x80000010), 0.0);
  EXPECT_EQ(controls.SetLevel(100.0, 0x40000004), S_OK);
  EXPECT_EQ(controls.GetLevel(0x40000004), kMixerLevelMax);
  EXPECT_EQ(controls.GetLevel(0x80000004), 1.0);  // the other control is its own
  // A code that selects no control reads as -1.0, which cannot be mistaken for a level, since
  // levels are clamped to 0 or more.
  EXPECT_EQ(controls.GetLevel(0x3), -1.0);
}

TEST(AudioPlugInParamInfo, PlugInsWithParametersDescribeThem) {
  const CLSID withParams = {0x9a000001, 1, 1, {1}}, without = {0x9a000002, 2, 2, {2}};
  QzPlugIn_RegisterClass(withParams, L"Delay", 3);
  QzPlugIn_RegisterClass(without, L"Plain", 0);
  IMediaParamInfo* info = nullptr;
  ASSERT_EQ(QzPlugIn_CoCreateInstance(withParams, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IMediaParamInfo),
                                      reinterpret_cast<void**>(&info)),
            S_OK);
  DWORD count = 0;
  EXPECT_EQ(info->GetParamCount(&count), S_OK);
  EXPECT_EQ(count, 3u);
  MP_PARAMINFO param{};
  ASSERT_EQ(info->GetParamInfo(2, &param), S_OK);
  EXPECT_EQ(param.mpType, MPT_FLOAT);
  EXPECT_EQ(param.mpdMaxValue, 1.0f);
  // Labels count from 1 and indexes from 0, so index 2 is the third and last parameter and index 3
  // is already out of range.
  EXPECT_STREQ(param.szLabel, L"Parameter 3");
  EXPECT_EQ(info->GetParamInfo(3, &param), E_INVALIDARG);
  EXPECT_EQ(info->GetParamInfo(0, nullptr), E_POINTER);
  info->Release();
  // A class registered with no parameters does not offer the parameter interface at all, instead
  // of offering it with a count of 0.
  EXPECT_EQ(QzPlugIn_CoCreateInstance(without, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IMediaParamInfo),
                                      reinterpret_cast<void**>(&info)),
            E_NOINTERFACE);
  QzPlugIn_UnregisterClass(withParams);
  QzPlugIn_UnregisterClass(without);
}

}  // namespace
