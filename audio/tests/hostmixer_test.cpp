/*
 * Exercises the host mixer's free functions with an engine attached, with a host but no engine,
 * and with neither. The fixture makes two engines and routes the model's calls to the host mixer;
 * the tests create the host themselves. The host is program-wide state, so teardown shuts it down
 * before the engines are released. Ownership is checked through reference counts: the fixture has
 * one reference to an engine, and a second is there while the host holds that engine. The global
 * MIDI engine comes and goes with the host unless another has been installed meanwhile.
 */
#include <gtest/gtest.h>

#include "audio/hostmixerengine.h"
#include "audio/hostmixermodelservice.h"
#include "model/services/hostmixer.h"
#include "kernel/vocabulary/results.h"
#include "midi/midiengineobject.h"

namespace {

const CLSID kSynth = {0x5e000001, 0x1, 0x1, {1, 2, 3, 4, 5, 6, 7, 8}};

// Reads the count from what Release returns after a matching AddRef, so the count is the same
// afterwards. The caller must hold a reference, or the Release here would be the last one.
ULONG RefsOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

class HostMixerTest : public ::testing::Test {
 protected:
  // The model's host-mixer calls reach this host mixer, as at start-up.
  void SetUp() override {
    ModelServices_SetHostMixer(HostMixer_ModelService());
    ASSERT_EQ(QzMixerEngine::Create(&engine, 2, 2), S_OK);
    ASSERT_EQ(QzMixerEngine::Create(&other, 1, 1), S_OK);
  }
  void TearDown() override {
    // Drops the host's reference before the fixture gives up its own. Some tests have shut the
    // host down already, so this must also work as a second call.
    HostMixer_Shutdown();
    engine->Release();
    other->Release();
    ModelServices_SetHostMixer(nullptr);
  }
  QzMixerEngine* engine = nullptr;
  QzMixerEngine* other = nullptr;
};

TEST_F(HostMixerTest, TheHostMixerHoldsItsEngineAndEveryDoorReadsIt) {
  ASSERT_EQ(HostMixer_Create(engine, FALSE), S_OK);
  EXPECT_TRUE(HostMixer_Exists());
  // One reference is the fixture's from Create, the other the host's.
  EXPECT_EQ(RefsOf(engine), 2u);
  EXPECT_EQ(HostMixer_GetEngine(), engine);
  EXPECT_EQ(HostMixer_GetMixer(), engine->GetChannelSet());
  EXPECT_NE(MIDIEngine_Get(), nullptr);  // the host mixer owns the program's MIDI engine
  QzMixerEngine* got = nullptr;
  ASSERT_EQ(HostMixer_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(&got)), S_OK);
  EXPECT_EQ(got, engine);
  // The query handed out a reference of its own; it goes back so that the counts at the end stay
  // exact.
  got->Release();
  {
    HostMixerEngineRef ref;
    EXPECT_EQ(ref.hr, S_OK);
    EXPECT_EQ(ref.engine, engine);
  }
  engine->SetRunning(TRUE);
  EXPECT_TRUE(HostMixer_IsMixerRunning());
  EXPECT_EQ(HostMixer_SetGraphLive(FALSE, 0, 0), S_OK);
  EXPECT_FALSE(engine->IsGraphLive());
  ASSERT_EQ(engine->AddDriver(3, L"Device"), S_OK);
  // Model 0 is already in use, so the unknown name does not matter: the answer is "not run", not
  // "not found".
  EXPECT_EQ(HostMixer_SetDriver(0, L"whatever", 260), QZ_S_NOTRUN);
  EXPECT_EQ(HostMixer_SetDriver(3, L"Device", 260), S_OK);
  EXPECT_EQ(engine->GetDriverModel(), 3);
  EXPECT_EQ(HostMixer_SetDriver(3, L"Device", 260), QZ_S_NOTRUN);
  EXPECT_EQ(HostMixer_SetDriver(3, L"device", 260), QZ_E_NOTFOUND);  // names compare case-sensitively
  const uint8_t description[108] = {};
  IUnknown* busObject = nullptr;
  ASSERT_EQ(engine->CreateInputBusObject(description, &busObject), S_OK);
  MixerChannel* synth = nullptr;
  ASSERT_EQ(engine->CreateSoftSynth(busObject, 0, 0, &synth), S_OK);
  busObject->Release();
  ASSERT_EQ(engine->SetSoftSynthInfo(synth, kSynth, 1, FALSE), S_OK);
  synth->Release();
  // The test has released its bus and synth by now, so the 1 counts what the engine itself keeps.
  EXPECT_EQ(HostMixer_CountSoftSynthsOfClass(kSynth), 1);

  // A second create changes nothing; the engine stays the first one.
  EXPECT_EQ(HostMixer_Create(other, FALSE), S_FALSE);
  EXPECT_EQ(HostMixer_GetMixer(), engine->GetChannelSet());
  EXPECT_EQ(RefsOf(other), 1u);

  HostMixer_Shutdown();
  EXPECT_FALSE(HostMixer_Exists());
  EXPECT_EQ(RefsOf(engine), 1u);
  EXPECT_EQ(HostMixer_GetMixer(), nullptr);
}

TEST_F(HostMixerTest, ShutdownRemovesItsMidiEngineButNotAnotherInstalledSince) {
  ASSERT_EQ(HostMixer_Create(engine, FALSE), S_OK);
  HostMixer_Shutdown();
  EXPECT_EQ(MIDIEngine_Get(), nullptr);

  ASSERT_EQ(HostMixer_Create(engine, FALSE), S_OK);
  CMIDIEngine* own = nullptr;
  ASSERT_EQ(MIDIEngine_Create(&own), S_OK);
  // Takes the place of the MIDI engine the host installed, so the shutdown meets one that is not
  // its own and has to leave it.
  MIDIEngine_SetGlobal(own);
  HostMixer_Shutdown();
  EXPECT_EQ(MIDIEngine_Get(), own);
  MIDIEngine_SetGlobal(nullptr);
  own->Release();
}

TEST_F(HostMixerTest, ReplacingTheEngineMovesTheReferenceAndKeepsTheHost) {
  ASSERT_EQ(HostMixer_Create(nullptr, FALSE), S_OK);
  EXPECT_TRUE(HostMixer_Exists());
  EXPECT_EQ(HostMixer_GetMixer(), nullptr);
  ASSERT_EQ(HostMixer_SetEngine(engine), S_OK);
  EXPECT_EQ(HostMixer_GetMixer(), engine->GetChannelSet());
  // Opens the two-step reapply before the engine is exchanged; the matching end comes after it and
  // still has to find this step.
  ASSERT_EQ(HostMixer_ReapplyInputsBegin(), S_OK);

  ASSERT_EQ(HostMixer_SetEngine(other), S_OK);
  EXPECT_EQ(RefsOf(engine), 1u);
  EXPECT_EQ(RefsOf(other), 2u);
  EXPECT_EQ(HostMixer_GetMixer(), other->GetChannelSet());
  EXPECT_EQ(HostMixer_ReapplyInputsEnd(), S_OK);  // the host's own state survives the change
  EXPECT_EQ(HostMixer_ReapplyInputsEnd(), E_UNEXPECTED);  // done: the first step is needed again

  ASSERT_EQ(HostMixer_SetEngine(other), S_OK);  // the same engine again keeps one reference
  EXPECT_EQ(RefsOf(other), 2u);
  ASSERT_EQ(HostMixer_SetEngine(nullptr), S_OK);
  EXPECT_EQ(RefsOf(other), 1u);
  EXPECT_TRUE(HostMixer_Exists());
}

TEST_F(HostMixerTest, WithoutHostOrEngineEveryDoorAnswersAsMissing) {
  // The order matters: the host made in the second pass stays until the shutdown after the loop,
  // so "no host" has to come first.
  for (bool withHost : {false, true}) {
    SCOPED_TRACE(withHost ? "host without engine" : "no host");
    if (withHost) {
      ASSERT_EQ(HostMixer_Create(nullptr, FALSE), S_OK);
    }
    // Starts non-null, so the null found after the failed query shows that the call cleared it.
    void* out = &out;
    EXPECT_EQ(HostMixer_QueryInterface(IID_IQzKernelMixer, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(HostMixer_QueryInterface(IID_IQzKernelMixer, nullptr), E_POINTER);
    EXPECT_EQ(HostMixerEngineRef().hr, E_NOINTERFACE);
    EXPECT_EQ(HostMixer_GetEngine(), nullptr);
    EXPECT_EQ(HostMixer_GetMixer(), nullptr);
    EXPECT_FALSE(HostMixer_IsMixerRunning());
    EXPECT_EQ(HostMixer_SetGraphLive(TRUE, 0, 0), E_UNEXPECTED);
    EXPECT_EQ(HostMixer_SetDriver(0, L"", 1), E_UNEXPECTED);
    EXPECT_EQ(HostMixer_CountSoftSynthsOfClass(kSynth), 0);
  }
  HostMixer_Shutdown();
  EXPECT_EQ(HostMixer_SetEngine(engine), E_UNEXPECTED);
  // The refused call took no reference; only the fixture's is left.
  EXPECT_EQ(RefsOf(engine), 1u);
}

}  // namespace
