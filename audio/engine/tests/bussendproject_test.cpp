// A bus's sends into another bus and into an FX send play at the send's
// level times the automation value its bus row keeps for that send, as a
// track's sends do; without a bus row the level alone. The row's volume, pan
// and mute values shape the bus itself while their envelopes do not play.
// Every case is the mixdown of a stereo WAV event on a track into bus 1,
// compared to the bit with what is worked out here, with one and four
// workers alike.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/engine/enginemixdown.h"
#include "audio/engine/mixing/mixmeters.h"
#include "audio/engine/projectmixplan.h"
#include "audio/engine/tests/projectmixdown.h"
#include "kernel/mixer/qzmixer.h"
#include "model/automation/automation.h"
#include "model/core/track.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"

namespace {

constexpr int64_t kBusSendProjectFrames = 6000;
constexpr int64_t kBusSendProjectEventAt = 300;
constexpr int64_t kBusSendProjectEventFrames = 5000;
constexpr uint32_t kRouteToMaster = 0x80000000;

int16_t BusSendProjectSample(int64_t frame, int channel) {
  return channel == 0 ? int16_t((frame * 37) % 20011 - 10005) : int16_t((frame * 53) % 16001 - 8000);
}
float BusSendProjectSource(int64_t frame, int channel) {
  if (frame < kBusSendProjectEventAt || frame >= kBusSendProjectEventAt + kBusSendProjectEventFrames) return 0.0f;
  return float(BusSendProjectSample(frame - kBusSendProjectEventAt, channel)) / 32768.0f;
}

class BusSendProjectTest : public ProjectMixdownTest {
 protected:
  void SetUp() override {
    ProjectMixdownTest::SetUp();
    ASSERT_EQ(S_OK, QzMixer::Create(&mixer_, 2, 0));
    source_ = Add(kMixerBus, 1);
    target_ = Add(kMixerBus, 2);
    fxSend_ = Add(kMixerFxSend, 1);
    QZAUDIOPROPS* props = project->audioProps;
    ASSERT_EQ(S_OK, QzList_CreateEx(&props->channels, sizeof(void*), 0, 8, QZLIST_F_ZEROED));
    for (int32_t i = 0; i < mixer_->GetObjectCount(); ++i) {
      MixerChannel* object = mixer_->GetObject(i);
      object->AddRef();
      ASSERT_EQ(S_OK, QzList_InsertList(props->channels, -1, &object, 1));
    }
    ASSERT_EQ(S_OK, AudioProps_SortChannelList(props->channels));
    props->busCount = 2;
    props->fxSendCount = 1;
    props->busOutputs[0] = props->busOutputs[1] = kRouteToMaster;
    ASSERT_EQ(fxSend_, Project_GetFxSendBus(project, 0));

    media_ = Open(WriteFile(L"bussend", ProjectMixdown_Wav(kMixRate, 2, kBusSendProjectEventFrames, sample_)));
    ASSERT_NE(nullptr, media_);
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"into bus 1", FALSE)));
    ASSERT_NE(nullptr, AddEvent(track, Time(kBusSendProjectEventAt), Time(kBusSendProjectEventFrames), media_));
    track->audio.panType = 0;        // add channels: unity at the centre
    track->audio.outputSelection = 1;  // bus 1
  }
  void TearDown() override {
    for (MixerChannel* channel : {source_, target_, fxSend_}) Channel_DestroyComponents(channel);
    ProjectMixdownTest::TearDown();  // releases the project's channel references first
    QzMixer::Destroy(mixer_);
  }
  STrackViewBusContext* Row() {
    auto* row = static_cast<STrackViewBusContext*>(Channel_CreateComponent(project, source_, kContextBusTrack));
    EXPECT_NE(nullptr, row);
    if (row) EXPECT_NE(nullptr, row->automation);
    return row && row->automation ? row : nullptr;
  }
  MixerChannel* Add(int32_t kind, int32_t index) {
    MixerChannel* channel = nullptr;
    EXPECT_EQ(S_OK, mixer_->AddChannel(kind, index, &channel));
    channel->Release();  // the mixer keeps it
    return channel;
  }

  int16_t (*sample_)(int64_t, int) = &BusSendProjectSample;  // what the event plays
  QzMixer* mixer_ = nullptr;
  MixerChannel *source_ = nullptr, *target_ = nullptr, *fxSend_ = nullptr;
  QZMEDIA* media_ = nullptr;
};

TEST_F(BusSendProjectTest, BusSendsPlayAtTheirLevelTimesTheirAutomationValue) {
  const struct {
    const char* name;
    bool toFxSend;   // else to bus 2
    float level;
    bool row;        // bus 1 has a bus row
    float value;     // the row's automation value of the send
    float gain;      // what the send plays at
  } cases[] = {
      {"without a bus row the level alone", false, 0.5f, false, 0.0f, 0.5f},
      {"the value multiplies the level", false, 0.5f, true, 0.25f, 0.125f},
      {"a value above 1 raises it", false, 0.25f, true, 2.0f, 0.5f},
      {"a value of 0 silences the send", false, 0.5f, true, 0.0f, 0.0f},
      {"the reset value leaves the level", false, 0.5f, true, -1.0f, 0.5f},
      {"into an FX send", true, 0.5f, true, 0.5f, 0.25f},
      {"into an FX send without a bus row", true, 0.25f, false, 0.0f, 0.25f},
  };
  ASSERT_EQ(S_OK, source_->SetLevel(0.0, 0));  // only the send leaves bus 1
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Channel_DestroyComponents(source_);
    for (const int32_t kind : {kMixerBus, kMixerFxSend}) {
      const int32_t index = kind == kMixerBus ? 2 : fxSend_->GetIndex();
      const bool used = (kind == kMixerFxSend) == c.toFxSend;
      ASSERT_EQ(S_OK, source_->SetSendLevel(kind, index, used ? c.level : 0.0));
      ASSERT_EQ(S_OK, source_->SetSendPreVolume(kind, index, TRUE));  // heard past the closed fader
    }
    if (c.row) {
      STrackViewBusContext* row = Row();
      ASSERT_NE(nullptr, row);
      const int32_t type = c.toFxSend ? kParamFxSendLevel : kParamBusSendLevel;
      const int32_t index = c.toFxSend ? 0 : 1;  // bus 2 is the second send
      if (c.value >= 0.0f) row->automation->StoreValue(type, index, 0, c.value);
    }
    const std::vector<float> one = Mixdown(kBusSendProjectFrames, 1);
    for (int64_t n = 0; n < kBusSendProjectFrames; ++n)
      for (int ch = 0; ch < 2; ++ch)
        ASSERT_EQ(BusSendProjectSource(n, ch) * c.gain, one[size_t(2 * n + ch)]) << "frame " << n << " channel " << ch;
    const std::vector<float> four = Mixdown(kBusSendProjectFrames, 4);
    EXPECT_EQ(0, std::memcmp(one.data(), four.data(), one.size() * sizeof(float))) << "one and four workers";
  }
}

TEST_F(BusSendProjectTest, BusAutomationValuesShapeTheBusWhileItsEnvelopesDoNotPlay) {
  const struct {
    const char* name;
    float volume, pan, mute;  // the row's automation values of parameters 1, 3 and 19
    int32_t envelopeKey;      // -1 none
    float envelopeValue;
    bool bypassed;
    float left, right;        // the bus's output of a source frame (l, r): gain pairs
    float leftFromRight, rightFromLeft;
  } cases[] = {
      {"reset values leave the bus as its channel sets it", 1.0f, 0.0f, 0.0f, -1, 0, false, 1, 1, 0, 0},
      {"the volume value multiplies the bus's gains", 0.5f, 0.0f, 0.0f, -1, 0, false, 0.5f, 0.5f, 0, 0},
      {"the pan value adds to the bus's pan", 1.0f, 1.0f, 0.0f, -1, 0, false, 0, 1, 0, 1},
      {"a non-zero mute value mutes the bus", 1.0f, 0.0f, 0.5f, -1, 0, false, 0, 0, 0, 0},
      {"a playing volume envelope rules over the value", 0.5f, 0.0f, 0.0f, kEnvVolume, 0.25f, false, 0.25f, 0.25f,
       0, 0},
      {"a bypassed volume envelope gives way to the value", 0.5f, 0.0f, 0.0f, kEnvVolume, 0.25f, true, 0.5f, 0.5f, 0,
       0},
      {"a playing mute envelope rules over the mute value", 1.0f, 0.0f, 1.0f, kEnvMute, 1.0f, false, 1, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Channel_DestroyComponents(source_);
    STrackViewBusContext* row = Row();
    ASSERT_NE(nullptr, row);
    row->automation->StoreValue(kParamVolume, 0, 0, c.volume);
    row->automation->StoreValue(kParamPan, 0, 0, c.pan);
    row->automation->StoreValue(kParamMute, 0, 0, c.mute);
    if (c.envelopeKey >= 0) {
      tQZENVELOPE_PT point = {};
      point.value = c.envelopeValue;
      point.curve = kCurveHold;
      ASSERT_EQ(S_OK, EnvelopeList_Add(&row->envelopes, 0, Time(kBusSendProjectFrames), 0.0f, 4.0f, c.envelopeValue,
                                       c.envelopeKey, 1, &point));
      if (c.bypassed) EnvelopeList_Find(&row->envelopes, c.envelopeKey)->flags |= kEnvelopeInactive;
    }
    const std::vector<float> one = Mixdown(kBusSendProjectFrames, 1);
    for (int64_t n = 0; n < kBusSendProjectFrames; ++n) {
      const float l = BusSendProjectSource(n, 0), r = BusSendProjectSource(n, 1);
      ASSERT_EQ(c.left * l + c.leftFromRight * r, one[size_t(2 * n)]) << "frame " << n;
      ASSERT_EQ(c.right * r + c.rightFromLeft * l, one[size_t(2 * n + 1)]) << "frame " << n;
    }
    const std::vector<float> four = Mixdown(kBusSendProjectFrames, 4);
    EXPECT_EQ(0, std::memcmp(one.data(), four.data(), one.size() * sizeof(float))) << "one and four workers";
  }
}

TEST_F(BusSendProjectTest, TheSurroundValuesOfABusRowMoveItsSurroundPan) {
  project->audioProps->masterBusMode = kMasterModeSurround;
  ASSERT_EQ(S_OK, source_->SetPan(0.25f, -0.5f, 1.0f, 0.5f, 0.0f, 0, 0));
  const struct {
    const char* name;
    float pan, frontBack, centre;  // the row's automation values of parameters 3, 5 and 7
    int32_t envelopeKey;           // a playing envelope, -1 none
    float x, y, expectedCentre;    // the plan's bus
  } cases[] = {
      {"reset values leave the channel's pan", 0.0f, 0.0f, 1.0f, -1, 0.25f, -0.5f, 0.5f},
      {"the values add to the position and scale the centre", 0.5f, 0.25f, 0.5f, -1, 0.75f, -0.25f, 0.25f},
      {"sums stay within the square", 1.0f, -1.0f, 2.0f, -1, 1.0f, -1.0f, 1.0f},
      {"a playing front/back envelope keeps the channel's y", 0.5f, 0.25f, 1.0f, kEnvSurroundFrontBack, 0.75f, -0.5f,
       0.5f},
      {"a playing centre envelope keeps the channel's centre", 0.0f, 0.0f, 0.5f, kEnvSurroundCenter, 0.25f, -0.5f,
       0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Channel_DestroyComponents(source_);
    STrackViewBusContext* row = Row();
    ASSERT_NE(nullptr, row);
    row->automation->StoreValue(kParamPan, 0, 0, c.pan);
    row->automation->StoreValue(kParamSurroundFrontBack, 0, 0, c.frontBack);
    row->automation->StoreValue(kParamSurroundCenter, 0, 0, c.centre);
    if (c.envelopeKey >= 0) {
      tQZENVELOPE_PT point = {};
      ASSERT_EQ(S_OK, EnvelopeList_Add(&row->envelopes, 0, Time(kBusSendProjectFrames), -1.0f, 1.0f, 0.0f, c.envelopeKey, 1, &point));
    }
    ProjectMixPlan plan;
    ASSERT_EQ(S_OK, plan.Build(project, kMixRate));
    const MixPlan& p = plan.Plan();
    ASSERT_GE(p.buses.size(), 1u);
    EXPECT_FLOAT_EQ(c.x, p.buses[0].pan);
    EXPECT_FLOAT_EQ(c.y, p.buses[0].panY);
    EXPECT_FLOAT_EQ(c.expectedCentre, p.buses[0].centre);
  }
}

TEST_F(BusSendProjectTest, ABusOnA51MasterReachesOnlyTheSpeakersItsPanModeNames) {
  project->audioProps->masterBusMode = kMasterModeSurround;
  project->audioProps->outputChannelCount = 6;
  constexpr int kSix = 6;
  const struct {
    const char* name;
    int32_t mode;                 // the bus's pan mode word: its speakers
    bool heard[kSix];             // FL, FR, C, LFE, RL, RR
  } cases[] = {
      {"the front pair alone", 0x03, {true, true, false, false, false, false}},
      {"the rear pair alone", 0x30, {false, false, false, false, true, true}},
      {"none named: every speaker but the LFE", 0, {true, true, true, false, true, true}},
  };
  const int32_t savedDefault = g_appPrefs.busSurroundMask;
  g_appPrefs.busSurroundMask = 0x37;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(S_OK, source_->SetPan(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, c.mode, 0));
    ProjectMixPlan plan;
    ASSERT_EQ(S_OK, plan.Build(project, kMixRate));
    ASSERT_GE(plan.Plan().buses.size(), 1u);
    EXPECT_EQ(uint32_t(c.mode ? c.mode : 0x37), plan.Plan().buses[0].speakerMask);
    const std::vector<float> six = Mixdown(kBusSendProjectFrames, 1, kSix);
    for (int ch = 0; ch < kSix; ++ch) {
      float loudest = 0.0f;
      for (int64_t n = 0; n < kBusSendProjectFrames; ++n) loudest = std::max(loudest, std::fabs(six[size_t(kSix * n + ch)]));
      if (c.heard[ch]) EXPECT_GT(loudest, 0.01f) << "channel " << ch;
      else EXPECT_EQ(0.0f, loudest) << "channel " << ch;
    }
  }
  g_appPrefs.busSurroundMask = savedDefault;
}

// A 441 Hz tone at the mix rate (48 kHz), the right channel a quarter period behind the left.
int16_t Tone(int64_t frame, int channel) {
  constexpr double kPi = 3.14159265358979323846;
  const double phase = 2.0 * kPi * 441.0 * double(frame) / 48000.0;
  return int16_t(std::lround(12000.0 * (channel ? std::sin(phase - kPi / 2) : std::sin(phase))));
}
float ToneAt(int64_t frame, int channel) {
  if (frame < kBusSendProjectEventAt || frame >= kBusSendProjectEventAt + kBusSendProjectEventFrames) return 0.0f;
  return float(Tone(frame - kBusSendProjectEventAt, channel)) / 32768.0f;
}

class BusSendPlacementTest : public BusSendProjectTest {
 protected:
  BusSendPlacementTest() { sample_ = &Tone; }
  // What reaches a destination of the mix: the master (-1), or the feed of bus n's id.
  std::vector<float> Feed(int32_t busId) {
    EngineMixdown_SetWorkerCount(2);
    std::vector<float> out(size_t(2 * kBusSendProjectFrames), 9.0f);
    for (int64_t at = 0; at < kBusSendProjectFrames; at += kMixBlock)
      EXPECT_EQ(S_OK, EngineMixdown_Callbacks()->render(nullptr, project, busId, at, out.data() + 2 * at,
                                                        int32_t(std::min<int64_t>(kMixBlock, kBusSendProjectFrames - at)), 2));
    EngineMixdown_Callbacks()->finished(project);
    return out;
  }
};

// Bus 1 plays a tone into the master and sends it at 0.5 to bus 2 and to the
// FX send, one send before its fader and one after. Whatever the fader (and
// the row's automated volume) does, the send before it feeds its destination
// the same; the send after it feeds the fader's share.
TEST_F(BusSendPlacementTest, APreVolumeSendIgnoresTheFaderAndAPostVolumeSendFollowsIt) {
  constexpr int32_t kBus2Id = 2, kFxSendId = 3;  // plan buses 1 and 2 (FX sends follow the buses)
  const struct {
    const char* name;
    bool busSendPre, fxSendPre;
    double fader;
    float rowVolume;  // the bus row's automated volume, < 0 without a row
  } cases[] = {
      {"unity fader", true, false, 1.0, -1.0f},
      {"fader at a half", true, false, 0.5, -1.0f},
      {"fader at an eighth", true, false, 0.125, -1.0f},
      {"fader closed", true, false, 0.0, -1.0f},
      {"placements swapped", false, true, 0.5, -1.0f},
      {"both after the fader", false, false, 0.25, -1.0f},
      {"the automated volume counts as the fader", true, false, 1.0, 0.25f},
  };
  std::vector<float> preFeed;  // bus 2's feed from the first case, fed before the fader
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Channel_DestroyComponents(source_);
    float volume = float(c.fader);
    if (c.rowVolume >= 0.0f) {
      STrackViewBusContext* row = Row();
      ASSERT_NE(nullptr, row);
      row->automation->StoreValue(kParamVolume, 0, 0, c.rowVolume);
      volume *= c.rowVolume;
    }
    ASSERT_EQ(S_OK, source_->SetLevel(c.fader, 0));
    ASSERT_EQ(S_OK, source_->SetSendLevel(kMixerBus, 2, 0.5));
    ASSERT_EQ(S_OK, source_->SetSendLevel(kMixerFxSend, fxSend_->GetIndex(), 0.5));
    ASSERT_EQ(S_OK, source_->SetSendPreVolume(kMixerBus, 2, c.busSendPre));
    ASSERT_EQ(S_OK, source_->SetSendPreVolume(kMixerFxSend, fxSend_->GetIndex(), c.fxSendPre));
    const float toBus2 = 0.5f * (c.busSendPre ? 1.0f : volume);
    const float toFx = 0.5f * (c.fxSendPre ? 1.0f : volume);
    const std::vector<float> bus2 = Feed(kBus2Id), fx = Feed(kFxSendId), master = Feed(-1);
    for (int64_t n = 0; n < kBusSendProjectFrames; ++n)
      for (int ch = 0; ch < 2; ++ch) {
        const size_t i = size_t(2 * n + ch);
        const float tone = ToneAt(n, ch);
        ASSERT_NEAR(toBus2 * tone, bus2[i], 1e-6) << "bus 2, frame " << n << " channel " << ch;
        ASSERT_NEAR(toFx * tone, fx[i], 1e-6) << "FX send, frame " << n << " channel " << ch;
        ASSERT_NEAR((volume + toBus2 + toFx) * tone, master[i], 2e-6) << "master, frame " << n << " channel " << ch;
      }
    if (preFeed.empty()) preFeed = bus2;
    else if (c.busSendPre)
      EXPECT_EQ(0, std::memcmp(preFeed.data(), bus2.data(), bus2.size() * sizeof(float)))
          << "the send before the fader feeds bus 2 the same at any fader";
  }
}

TEST_F(BusSendProjectTest, AnFxSendsInputFaderScalesWhatItTakesInAndItsInputMeterReadsIt) {
  const struct {
    const char* name;
    double left, right;  // the FX send's input fader
  } cases[] = {
      {"at unity", 1.0, 1.0},
      {"halved on the left, a quarter on the right", 0.5, 0.25},
      {"closed", 0.0, 0.0},
  };
  constexpr float kSend = 0.5f;
  ASSERT_EQ(S_OK, source_->SetLevel(0.0, 0));  // only the send leaves bus 1
  ASSERT_EQ(S_OK, source_->SetSendLevel(kMixerFxSend, fxSend_->GetIndex(), kSend));
  ASSERT_EQ(S_OK, source_->SetSendPreVolume(kMixerFxSend, fxSend_->GetIndex(), TRUE));
  const int32_t fxPlanBus = 2;  // the plan's buses, then its FX sends
  float unity[2] = {};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(S_OK, fxSend_->SetInputLevel(c.left, 0x1));
    ASSERT_EQ(S_OK, fxSend_->SetInputLevel(c.right, 0x2));
    const float gains[2] = {kSend * float(c.left), kSend * float(c.right)};
    std::vector<float> out(size_t(kBusSendProjectFrames) * 2);
    for (int64_t at = 0; at < kBusSendProjectFrames; at += kMixBlock)
      ASSERT_EQ(S_OK, EngineMixdown_Callbacks()->render(nullptr, project, -1, at, out.data() + 2 * at,
                                                        int32_t(std::min<int64_t>(kMixBlock, kBusSendProjectFrames - at)), 2));
    // The input meter stands where the event plays: the loudest of its chunk as it was taken in.
    const int64_t frame = kBusSendProjectEventAt + 2000;
    MeterRingReading reading;
    ASSERT_TRUE(MixMeters_BusInputRing(fxPlanBus)->ReadAt(Time(frame), &reading));
    EngineMixdown_Callbacks()->finished(project);
    for (int64_t n = 0; n < kBusSendProjectFrames; ++n)
      for (int ch = 0; ch < 2; ++ch)
        ASSERT_EQ(BusSendProjectSource(n, ch) * gains[ch], out[size_t(2 * n + ch)]) << "frame " << n << " channel " << ch;
    // The fader's gains are powers of two: the peaks scale exactly with them.
    if (c.left == 1.0 && c.right == 1.0) std::copy(reading.peaks, reading.peaks + 2, unity);
    for (int ch = 0; ch < 2; ++ch) {
      float loudest = 0.0f;
      for (int64_t n = kBusSendProjectEventAt; n < kBusSendProjectEventAt + kBusSendProjectEventFrames; ++n)
        loudest = std::max(loudest, std::fabs(BusSendProjectSource(n, ch) * kSend));
      EXPECT_GT(unity[ch], 0.0f) << "channel " << ch;
      EXPECT_LE(unity[ch], loudest) << "channel " << ch;
      EXPECT_EQ(unity[ch] * float(ch == 0 ? c.left : c.right), reading.peaks[ch]) << "channel " << ch;
    }
  }
}

}  // namespace
