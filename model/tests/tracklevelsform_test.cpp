// A track's own levels and its automation values through the audio track
// record: both come back apart, so that what the mix makes of the two (levels
// multiplied, pans added) is the same after a read as before the write.
#include "model/storage/tracklevelsform.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "model/automation/automation.h"
#include "model/storage/records/trackrecords.h"
#include "model/storage/subrecordstream.h"
#include "model/storage/trackstream.h"
#include "model/tests/model_fixture.h"
#include "model/tests/streamtestutil.h"

namespace {

constexpr float kOwnVolume = 0.5f, kOwnPan = 0.3f, kOwnFrontBack = -0.2f, kOwnCentre = 0.75f;
constexpr float kOwnBusSend = 0.5f, kOwnFxSend = 0.25f;
constexpr float kAutomationVolume = 0.8f, kAutomationPan = -0.1f, kAutomationFrontBack = 0.4f;
constexpr float kAutomationCentre = 0.6f, kAutomationBusSend = 0.7f, kAutomationFxSend = 0.9f;
constexpr int kBus = 1, kFxSend = 2;

enum class Written { kApart, kOwnCopied };

struct LevelsCase {
  const char* name;
  uint32_t size;      // the record cut to this size
  Written written;    // kOwnCopied: as the program wrote records before the two were kept apart
  bool automationRead;  // the automation values the record holds come back
  bool centreRead;      // the surround centre's among them
};

const LevelsCase kCases[] = {
    {"CurrentRecord", 784, Written::kApart, true, true},
    {"RecordOfAnEarlierWriter", 784, Written::kOwnCopied, false, false},
    {"RecordOf760Bytes", 760, Written::kApart, true, false},
    {"RecordOf516Bytes", 516, Written::kApart, false, false},
};

float Automation(const QZTRACK* track, int32_t type, int32_t index = 0) {
  return track->automation->GetAutomationValue(type, index);
}

class TrackLevelsFormTest : public ModelTest, public testing::WithParamInterface<LevelsCase> {
 protected:
  QZTRACK* LevelledTrack() {
    QZTRACK* track = AddTrack(QZTRACK_AUDIO);
    EXPECT_NE(track->automation, nullptr);
    track->audio.volume = kOwnVolume;
    track->audio.params[0] = kOwnPan;
    track->audio.params[1] = kOwnFrontBack;
    track->audio.params[2] = kOwnCentre;
    track->audio.busSends[kBus].value = kOwnBusSend;
    track->audio.fxSends[kFxSend].value = kOwnFxSend;
    CAutomationInterface* a = track->automation;
    a->StoreValue(kParamVolume, 0, kTouchNone, kAutomationVolume);
    a->StoreValue(kParamPan, 0, kTouchNone, kAutomationPan);
    a->StoreValue(kParamSurroundFrontBack, 0, kTouchNone, kAutomationFrontBack);
    a->StoreValue(kParamSurroundCenter, 0, kTouchNone, kAutomationCentre);
    a->StoreValue(kParamBusSendLevel, kBus, kTouchNone, kAutomationBusSend);
    a->StoreValue(kParamFxSendLevel, kFxSend, kTouchNone, kAutomationFxSend);
    return track;
  }
  // A new track given the track's settings written whole, read by the
  // settings' own read or the track reader's.
  QZTRACK* ReadBack(QZTRACK* track, bool wholeRecordRead) {
    MemoryStream stream;
    EXPECT_EQ(S_OK, Track_PersistAudioSettings(&track->audio, stream.get(), FALSE, track));
    QZTRACK* target = AddTrack(QZTRACK_AUDIO);
    MemoryStream read(stream.Bytes());
    EXPECT_EQ(S_OK, wholeRecordRead ? Track_LoadAudioSettings(read.get(), FALSE, &target->audio, target)
                                    : AudioTrack_LoadSettings(read.get(), FALSE, &target->audio, target));
    return target;
  }
};

TEST_P(TrackLevelsFormTest, TheOwnValuesAndTheAutomationValuesComeBackApart) {
  const LevelsCase& c = GetParam();
  QZTRACK* track = LevelledTrack();
  MemoryStream stream;
  ASSERT_EQ(S_OK, Track_PersistAudioSettings(&track->audio, stream.get(), FALSE, track));
  std::vector<uint8_t> bytes = stream.Bytes();
  ASSERT_EQ(bytes.size(), sizeof(AudioTrackForm));
  AudioTrackForm form;
  std::memcpy(&form, bytes.data(), sizeof form);
  EXPECT_EQ(form.volumePanFrontBack[0], kAutomationVolume) << "the automation values follow the pan mode";
  EXPECT_EQ(form.busSends[kBus].value, kOwnBusSend) << "the send entries hold the track's own levels";
  if (c.written == Written::kOwnCopied) {
    std::memcpy(form.volumePanFrontBack, &form.values[0], sizeof form.volumePanFrontBack);
    std::memcpy(&form.surround[0], &form.values[3], sizeof(float));
    for (int i = 0; i < 32; ++i) form.fxSendLevels[i] = form.fxSends[i].value;
    for (int i = 0; i < 26; ++i) form.busSendLevels[i] = form.busSends[i].value;
  }
  form.size = c.size;
  std::memcpy(bytes.data(), &form, sizeof form);
  bytes.resize(c.size);

  QZTRACK* target = AddTrack(QZTRACK_AUDIO);
  MemoryStream read(bytes);
  ASSERT_EQ(S_OK, AudioTrack_LoadSettings(read.get(), FALSE, &target->audio, target));
  EXPECT_EQ(target->audio.volume, kOwnVolume);
  EXPECT_EQ(target->audio.params[0], kOwnPan);
  EXPECT_EQ(target->audio.params[1], kOwnFrontBack);
  EXPECT_EQ(target->audio.params[2], kOwnCentre);
  EXPECT_EQ(target->audio.busSends[kBus].value, kOwnBusSend);
  EXPECT_EQ(target->audio.fxSends[kFxSend].value, kOwnFxSend);
  const TrackAutomationLevels neutral;
  EXPECT_EQ(Automation(target, kParamVolume), c.automationRead ? kAutomationVolume : neutral.volume);
  EXPECT_EQ(Automation(target, kParamPan), c.automationRead ? kAutomationPan : neutral.pan);
  EXPECT_EQ(Automation(target, kParamSurroundFrontBack), c.automationRead ? kAutomationFrontBack : neutral.frontBack);
  EXPECT_EQ(Automation(target, kParamSurroundCenter), c.centreRead ? kAutomationCentre : neutral.centre);
  EXPECT_EQ(Automation(target, kParamBusSendLevel, kBus), c.automationRead ? kAutomationBusSend : neutral.busSends[kBus]);
  EXPECT_EQ(Automation(target, kParamFxSendLevel, kFxSend),
            c.automationRead ? kAutomationFxSend : neutral.fxSends[kFxSend]);
}

INSTANTIATE_TEST_SUITE_P(Forms, TrackLevelsFormTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LevelsCase>& info) { return std::string(info.param.name); });

// The settings' own read (the whole-record form) keeps both halves the same way.
TEST_F(TrackLevelsFormTest, TheWholeRecordReadKeepsBothHalves) {
  QZTRACK* target = ReadBack(LevelledTrack(), true);
  EXPECT_EQ(target->audio.volume, kOwnVolume);
  EXPECT_EQ(target->audio.busSends[kBus].value, kOwnBusSend);
  EXPECT_EQ(Automation(target, kParamVolume), kAutomationVolume);
  EXPECT_EQ(Automation(target, kParamPan), kAutomationPan);
  EXPECT_EQ(Automation(target, kParamBusSendLevel, kBus), kAutomationBusSend);
}

// A track of the current program whose automation values happen to equal
// its own values (a fresh track's, or one whose two faders stand at the same
// level) reads back with them: the record is no earlier writer's copy.
TEST_F(TrackLevelsFormTest, AutomationValuesEqualToTheOwnValuesComeBack) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  ASSERT_NE(track->automation, nullptr);
  track->audio.volume = kOwnVolume;
  track->automation->StoreValue(kParamVolume, 0, kTouchNone, kOwnVolume);
  QZTRACK* target = ReadBack(track, false);
  EXPECT_EQ(target->audio.volume, kOwnVolume);
  EXPECT_EQ(Automation(target, kParamVolume), kOwnVolume) << "the level heard was " << kOwnVolume * kOwnVolume;
}

}  // namespace
