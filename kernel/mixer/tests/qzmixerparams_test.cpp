#include <gtest/gtest.h>

#include <cmath>

#include "kernel/mixer/qzmixer.h"
#include "kernel/mixer/qzmixerformat.h"

namespace {

class MixerParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QzMixer::Create(&mixer, 2, 0), S_OK);
    ASSERT_EQ(mixer->AddChannel(kMixerBus, 1, &bus), S_OK);
    ASSERT_EQ(mixer->AddChannel(kMixerFxSend, 1, &send), S_OK);
    master = mixer->FindChannel(kMixerMaster, 0);
  }
  void TearDown() override {
    bus->Release();
    send->Release();
    QzMixer::Destroy(mixer);
  }
  QzMixer* mixer = nullptr;
  MixerChannel* bus = nullptr;
  MixerChannel* send = nullptr;
  MixerChannel* master = nullptr;
};

TEST_F(MixerParamsTest, LevelsClampAndFollowTheMask) {
  struct Case {
    double level;
    uint32_t mask;
    HRESULT hr;
    double channel0, channel2;
  } cases[] = {
      {0.5, 0, S_OK, 0.5, 0.5},         // 0 selects every channel
      {9.0, 1, S_OK, kMixerMaxLevel, 0.5},
      {-3.0, 4, S_OK, kMixerMaxLevel, 0.0},
      {NAN, 0, E_INVALIDARG, kMixerMaxLevel, 0.0},
      {1.0, 0x40, E_INVALIDARG, kMixerMaxLevel, 0.0},  // no strip channel
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bus->SetLevel(c.level, c.mask), c.hr);
    EXPECT_DOUBLE_EQ(bus->GetLevel(0), c.channel0);
    EXPECT_DOUBLE_EQ(bus->GetLevel(2), c.channel2);
  }
  EXPECT_DOUBLE_EQ(bus->GetLevel(99), 0.0);
  EXPECT_DOUBLE_EQ(bus->GetInputLevel(0), 1.0);
}

TEST_F(MixerParamsTest, SendsGoOnlyWhereTheChannelMaySend) {
  QzMixerSend sent{};
  EXPECT_FALSE(bus->GetSend(kMixerFxSend, 1, &sent));
  EXPECT_EQ(bus->SetSendLevel(kMixerFxSend, 1, 7.0), S_OK);
  ASSERT_TRUE(bus->GetSend(kMixerFxSend, 1, &sent));
  EXPECT_DOUBLE_EQ(sent.level, kMixerMaxLevel);
  EXPECT_EQ(bus->SetSendValue(kMixerFxSend, 1, -2.0f, 7, 8), S_OK);
  ASSERT_TRUE(bus->GetSend(kMixerFxSend, 1, &sent));
  EXPECT_FLOAT_EQ(sent.value, -1.0f);
  EXPECT_EQ(sent.words[1], 8u);
  EXPECT_EQ(bus->SetSendLevel(kMixerBus, 1, 0.5), E_INVALIDARG);     // itself
  EXPECT_EQ(bus->SetSendLevel(kMixerFxSend, 9, 0.5), E_INVALIDARG);  // no such send
  EXPECT_EQ(bus->SetSendLevel(kMixerMaster, 0, 0.5), E_INVALIDARG);
  EXPECT_EQ(master->SetSendLevel(kMixerFxSend, 1, 0.5), E_INVALIDARG);
  EXPECT_EQ(bus->SetSendLevel(kMixerFxSend, 1, NAN), E_INVALIDARG);
  ASSERT_TRUE(bus->GetSend(kMixerFxSend, 1, &sent));
  EXPECT_DOUBLE_EQ(sent.level, kMixerMaxLevel);
  EXPECT_EQ(bus->GetParams().sendCount, 1);
}

// A send taps its channel after the volume fader until it is set before it;
// the placement keeps the send's level and pan, and goes only where a level may.
TEST_F(MixerParamsTest, ASendIsPostVolumeUntilSetPreVolume) {
  EXPECT_FALSE(bus->IsSendPreVolume(kMixerFxSend, 1)) << "no send yet";
  EXPECT_EQ(bus->SetSendLevel(kMixerFxSend, 1, 0.5), S_OK);
  EXPECT_FALSE(bus->IsSendPreVolume(kMixerFxSend, 1)) << "a new send is post volume";
  EXPECT_EQ(bus->SetSendValue(kMixerFxSend, 1, 0.25f, 3, 4), S_OK);
  EXPECT_EQ(bus->SetSendPreVolume(kMixerFxSend, 1, 5), S_OK);
  QzMixerSend sent{};
  ASSERT_TRUE(bus->GetSend(kMixerFxSend, 1, &sent));
  EXPECT_EQ(sent.preVolume, TRUE) << "any non-zero flag is stored as TRUE";
  EXPECT_DOUBLE_EQ(sent.level, 0.5);
  EXPECT_FLOAT_EQ(sent.value, 0.25f);
  EXPECT_TRUE(bus->IsSendPreVolume(kMixerFxSend, 1));
  EXPECT_EQ(bus->SetSendPreVolume(kMixerFxSend, 1, FALSE), S_OK);
  EXPECT_FALSE(bus->IsSendPreVolume(kMixerFxSend, 1));
  // A placement alone makes the send (at level 0), as a level does.
  MixerChannel* second = nullptr;
  ASSERT_EQ(mixer->AddChannel(kMixerBus, 2, &second), S_OK);
  EXPECT_EQ(bus->SetSendPreVolume(kMixerBus, 2, TRUE), S_OK);
  ASSERT_TRUE(bus->GetSend(kMixerBus, 2, &sent));
  EXPECT_DOUBLE_EQ(sent.level, 0.0);
  EXPECT_EQ(sent.preVolume, TRUE);
  EXPECT_EQ(bus->SetSendPreVolume(kMixerBus, 1, TRUE), E_INVALIDARG);     // itself
  EXPECT_EQ(bus->SetSendPreVolume(kMixerFxSend, 9, TRUE), E_INVALIDARG);  // no such send
  EXPECT_EQ(master->SetSendPreVolume(kMixerFxSend, 1, TRUE), E_INVALIDARG);
  EXPECT_FALSE(master->IsSendPreVolume(kMixerFxSend, 1));
  second->Release();
}

// Every new channel, a bus as a track, starts centred with its full level to
// the centre speaker.
TEST_F(MixerParamsTest, ANewChannelSendsItsFullLevelToTheCentre) {
  for (MixerChannel* channel : {bus, send, master}) {
    const QzMixerPan pan = channel->GetPan();
    EXPECT_FLOAT_EQ(pan.center, 1.0f) << "kind " << channel->GetKind();
    EXPECT_FLOAT_EQ(pan.x, 0.0f);
    EXPECT_FLOAT_EQ(pan.y, 0.0f);
    EXPECT_FLOAT_EQ(pan.depth, 1.0f);
    EXPECT_FLOAT_EQ(pan.w, 0.0f);
  }
}

// The centre gain reaches the +12 dB of the surround panner's trim range.
TEST_F(MixerParamsTest, PanClampsAndRefusesNaN) {
  EXPECT_EQ(bus->SetPan(2.0f, -0.5f, 1.0f, 9.0f, -1.0f, 4, 9), S_OK);
  const QzMixerPan pan = bus->GetPan();
  EXPECT_FLOAT_EQ(pan.x, 1.0f);
  EXPECT_FLOAT_EQ(pan.y, -0.5f);
  EXPECT_FLOAT_EQ(pan.center, 4.0f);
  EXPECT_FLOAT_EQ(pan.w, 0.0f);
  EXPECT_EQ(pan.mode, 4);
  EXPECT_EQ(bus->SetPan(NAN, 0, 1, 0, 0, 0, 0), E_INVALIDARG);
  EXPECT_FLOAT_EQ(bus->GetPan().x, 1.0f);
  const struct {
    float centre, kept;
  } centres[] = {{3.981f, 3.981f}, {0.5f, 0.5f}, {-0.5f, 0.0f}};
  for (const auto& c : centres) {
    EXPECT_EQ(bus->SetPan(0.0f, 0.0f, 1.0f, c.centre, 0.0f, 0, 0), S_OK);
    EXPECT_FLOAT_EQ(bus->GetPan().center, c.kept) << c.centre;
  }
}

TEST(MixerFormatTest, ChecksTheRecordingFormat) {
  QzMixer* mixer = nullptr;
  ASSERT_EQ(QzMixer::Create(&mixer, 1, 0), S_OK);
  auto format = [](WORD tag, DWORD rate, WORD bits) {
    WAVEFORMATEX f{tag, 2, rate, 0, static_cast<WORD>(bits / 8 * 2), bits, 0};
    f.nAvgBytesPerSec = f.nBlockAlign * rate;
    return f;
  };
  struct Case {
    WAVEFORMATEX f;
    HRESULT hr;
  } cases[] = {
      {format(WAVE_FORMAT_PCM, 48000, 24), S_OK},
      {format(WAVE_FORMAT_IEEE_FLOAT, 96000, 32), S_OK},
      {format(WAVE_FORMAT_PCM, 48000, 12), E_INVALIDARG},
      {format(WAVE_FORMAT_IEEE_FLOAT, 48000, 16), E_INVALIDARG},
      {format(WAVE_FORMAT_PCM, 1000, 16), E_INVALIDARG},
      {format(0x55, 44100, 16), E_INVALIDARG},
  };
  for (const Case& c : cases) EXPECT_EQ(QzMixer_CheckFormat(mixer, &c.f, 0, 1), c.hr);
  WAVEFORMATEX bad = format(WAVE_FORMAT_PCM, 44100, 16);
  bad.nAvgBytesPerSec += 1;
  EXPECT_EQ(QzMixer_CheckFormat(mixer, &bad, 0, 1), E_INVALIDARG);
  EXPECT_EQ(QzMixer_CheckFormat(mixer, nullptr, 0, 1), E_POINTER);
  QzMixer::Destroy(mixer);
}

// Checked for an output port, a format must also be within what the port's
// device reports; a port without limits takes what the mixer can record.
TEST(QzMixerFormat, AnOutputPortTakesOnlyTheFormatsItsDeviceReports) {
  QzMixer* mixer = nullptr;
  ASSERT_EQ(QzMixer::Create(&mixer, 2, 0), S_OK);
  mixer->FindChannel(kMixerOutputPort, 1)->SetPortFormats(QzMixerPortFormats{48000, 16, 2});
  auto format = [](DWORD rate, WORD bits, WORD channels) {
    WAVEFORMATEX f{WAVE_FORMAT_PCM, channels, rate, 0, static_cast<WORD>(bits / 8 * channels), bits, 0};
    f.nAvgBytesPerSec = f.nBlockAlign * rate;
    return f;
  };
  const struct {
    WAVEFORMATEX f;
    DWORD port;
    HRESULT hr;
  } cases[] = {
      {format(96000, 24, 6), 0, S_OK},         {format(48000, 16, 2), 1, S_OK},
      {format(96000, 16, 2), 1, E_INVALIDARG}, {format(48000, 24, 2), 1, E_INVALIDARG},
      {format(48000, 16, 6), 1, E_INVALIDARG}, {format(44100, 16, 2), 2, E_INVALIDARG},  // no such port
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QzMixer_CheckFormat(mixer, &c.f, c.port, kMixerCheckOutputPort), c.hr)
        << c.f.nSamplesPerSec << " Hz " << c.f.wBitsPerSample << " bits port " << c.port;
    EXPECT_EQ(QzMixer_CheckFormat(mixer, &c.f, c.port, 0), S_OK) << "without the flag no port is asked";
  }
  QzMixer::Destroy(mixer);
}

}  // namespace

namespace {

struct Reader {
  MixerChannel* channel;
  volatile LONG stop;
  LONG torn;
};

DWORD WINAPI ReadLevels(void* context) {
  auto* reader = static_cast<Reader*>(context);
  while (!reader->stop) {
    QzMixerChannelParams params = reader->channel->GetParams();
    for (int32_t i = 1; i < kMixerStripChannels; ++i)
      if (params.level[i] != params.level[0]) ++reader->torn;
  }
  return 0;
}

}  // namespace

// An engine thread never sees a half-applied level while the GUI thread sets them.
TEST_F(MixerParamsTest, ReadersNeverSeeAHalfSetLevel) {
  Reader reader{bus, 0, 0};
  HANDLE thread = CreateThread(nullptr, 0, ReadLevels, &reader, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  for (int i = 0; i < 20000; ++i) bus->SetLevel((i % 100) * 0.01, 0);
  InterlockedExchange(&reader.stop, 1);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(reader.torn, 0);
}
