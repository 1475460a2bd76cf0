/*
 * Changes a project's audio properties through the calls that edit them and checks the property
 * block, the mixer engine and the tracks afterwards. The fixture gives the engine three drivers
 * and builds the channel lists, and P() reaches the live block, so tests can set a starting state
 * directly. Refused or needless changes are checked by comparing the whole block with a copy taken
 * before. Bus removals and output shifts travel as pending fields in the block, which
 * Project_FixTrackRouting applies to the tracks and then clears.
 */
#include "model/tests/mixer_fixture.h"

#include "kernel/vocabulary/results.h"
#include "model/mixersync/audiopropchanges.h"
#include "model/mixersync/enginesync.h"
#include "model/storage/audiopropsapply.h"

namespace {

class AudioPropChangesTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    ASSERT_EQ(engine->AddDriver(0, L""), S_OK);
    ASSERT_EQ(engine->AddDriver(12, L""), S_OK);
    ASSERT_EQ(engine->AddDriver(5, L"Card"), S_OK);
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  }
  QZAUDIOPROPS& P() { return *project->audioProps; }
};

TEST_F(AudioPropChangesTest, ModeSwitchMovesBetweenStereoAndSurroundDrivers) {
  P().mixerDriverModel = 0;
  ASSERT_EQ(Project_SetMasterBusMode(project, kMasterModeSurround, 6), S_OK);
  EXPECT_EQ(P().masterBusMode, kMasterModeSurround);
  EXPECT_EQ(P().outputChannelCount, 6u);
  EXPECT_EQ(P().mixerDriverModel, 12);
  EXPECT_EQ(engine->GetMasterMode(), kMasterModeSurround);
  ASSERT_EQ(Project_SetMasterBusMode(project, kMasterModeStereo, 2), S_OK);
  // Going back to stereo reverses the move: driver 0 became 12 for surround and is 0 again here.
  EXPECT_EQ(P().mixerDriverModel, 0);
  P().mixerDriverModel = 5;
  // The engine is put on the same driver as the block, so that the mode switch starts with both in
  // agreement.
  ASSERT_EQ(engine->SelectDriver(5, L"Card"), S_OK);
  wcscpy(P().mixerDriverModelName, L"Card");
  ASSERT_EQ(Project_SetMasterBusMode(project, kMasterModeSurround, 6), S_OK);
  EXPECT_EQ(P().mixerDriverModel, 5);  // neither 0 nor 12: left alone
}

TEST_F(AudioPropChangesTest, NothingToChangeTouchesNothing) {
  const QZAUDIOPROPS before = P();
  // Asking for the current values gives a success code of its own, which tells callers that no
  // work was done.
  EXPECT_EQ(Project_SetMasterBusMode(project, before.masterBusMode, before.outputChannelCount), QZ_S_NOTRUN);
  EXPECT_EQ(Project_SetMixerDriver(project, before.mixerDriverModel, before.mixerDriverModelName,
                                   before.midiDriverType, 0),
            QZ_S_NOTRUN);
  EXPECT_EQ(Project_SetMasterBusMode(project, 3, 2), E_INVALIDARG);
  EXPECT_EQ(Project_SetMasterBusMode(project, kMasterModeStereo, 0), E_INVALIDARG);
  EXPECT_EQ(memcmp(&P(), &before, sizeof before), 0);
}

TEST_F(AudioPropChangesTest, DriverNameDifferingInCaseIsAChange) {
  // Two drivers now share number 5 and differ in the case of one letter, so the name has to be
  // compared exactly to tell them apart.
  ASSERT_EQ(engine->AddDriver(5, L"card"), S_OK);
  ASSERT_EQ(Project_SetMixerDriver(project, 5, L"Card", P().midiDriverType, 0), S_OK);
  EXPECT_EQ(Project_SetMixerDriver(project, 5, L"card", P().midiDriverType, 0), S_OK);
  EXPECT_STREQ(P().mixerDriverModelName, L"card");
  EXPECT_STREQ(engine->GetDriverName(), L"card");
}

TEST_F(AudioPropChangesTest, BadBlockIsRefused) {
  QZAUDIOPROPS block = P();
  // More buses than kMaxBuses allows; both ways of applying a block must refuse it before writing.
  block.busCount = 40;
  const QZAUDIOPROPS before = P();
  EXPECT_EQ(Project_SetAudioProperties(project, &block, FALSE), E_INVALIDARG);
  EXPECT_EQ(Project_ApplyAudioPropertiesRecord(project, &block), E_INVALIDARG);
  EXPECT_EQ(memcmp(&P(), &before, sizeof before), 0);
}

TEST_F(AudioPropChangesTest, RemovedBusMovesTrackOutputsAndSends) {
  P().busCount = 5;
  QZTRACK* toBus3 = AddTrack(QZTRACK_AUDIO);
  QZTRACK* toBus5 = AddTrack(QZTRACK_AUDIO);
  toBus3->audio.outputSelection = 3;
  toBus5->audio.outputSelection = 5;
  toBus5->audio.busSends[3] = {0x1, 0.4f};  // bus 4
  toBus5->audio.busSends[4] = {0x1, 0.9f};  // bus 5
  QZAUDIOPROPS block = P();
  block.busCount = 4;
  // The index counts buses from 1, and 0 means that no removal is pending.
  block.pendingRemovalIndex = 3;
  EXPECT_EQ(Project_FixTrackRouting(&block, project, FALSE), 1);
  EXPECT_EQ(toBus3->audio.outputSelection, 0);
  // Bus 3 is gone, so its track falls back to 0 and bus 5 becomes bus 4. The sends move down one
  // slot in the same way: 0.4 from slot 3 to slot 2 and 0.9 from slot 4 to slot 3, which leaves
  // slot 4 to be reset.
  EXPECT_EQ(toBus5->audio.outputSelection, 4);
  EXPECT_FLOAT_EQ(toBus5->audio.busSends[2].value, 0.4f);
  EXPECT_FLOAT_EQ(toBus5->audio.busSends[3].value, 0.9f);
  EXPECT_EQ(toBus5->audio.busSends[4].value, 0.0f);
  EXPECT_EQ(toBus5->audio.busSends[4].flags & 0x5u, 0x4u);
  EXPECT_EQ(block.pendingRemovalIndex, 0);
}

TEST_F(AudioPropChangesTest, PendingOutputShiftIsClamped) {
  P().busCount = 2;  // Q = 1 pair + 2 buses
  QZTRACK* first = AddTrack(QZTRACK_AUDIO);
  QZTRACK* last = AddTrack(QZTRACK_AUDIO);
  first->audio.outputSelection = 0;
  last->audio.outputSelection = 2;
  P().pendingOutputShift = 2;
  EXPECT_EQ(Project_FixTrackRouting(&P(), project, FALSE), 0);
  // The shift of 2 takes 0 to 2, but 2 would become 4 and is held at the limit of 3.
  EXPECT_EQ(first->audio.outputSelection, 2);
  EXPECT_EQ(last->audio.outputSelection, 3);
  // Cleared once applied, so a second run would not move the outputs again.
  EXPECT_EQ(P().pendingOutputShift, 0);
}

TEST_F(AudioPropChangesTest, UndoRecordBlockWaitsForTheRebuild) {
  QZAUDIOPROPS block = P();
  // Picks whichever of the two rates is not in use, so that there is a change to apply.
  block.sampleRate = P().sampleRate == 48000 ? 44100 : 48000;
  block.inputBusCount = 1;
  block.inputBusInputPorts[0] = 2;
  // The block began as a plain copy, so the stream pointers it took from the project's block are
  // dropped here.
  block.savedMixerStream = nullptr;
  block.savedBusTrackOrderStream = nullptr;
  // Starts from zero so that the flag found below must come from this call.
  P().pendingRebuildFlags = 0;
  ASSERT_EQ(Project_ApplyAudioPropertiesRecord(project, &block), S_OK);
  EXPECT_EQ(P().sampleRate, block.sampleRate);
  EXPECT_EQ(P().inputBusInputPorts[0], 2);
  EXPECT_NE(P().pendingRebuildFlags & kSyncFormats, 0u);
}

}  // namespace
