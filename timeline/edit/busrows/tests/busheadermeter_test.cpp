// The bus headers' level meters with the real engine: a track plays a tone
// into bus A, the engine mixes the first blocks as the output asks for them,
// and the transport's meter update shows bus A's mix (and the master's, which
// bus A feeds) on their header meters while buses B and C stay dark; a stop
// drops every meter to no signal. With TAVRO_BUS_ROWS_SHOT naming a path the
// strip with bus A's meter lit is saved (path + "-meters.bmp").
#include "framework/appprefs.h"
#include "timeline/edit/busrows/tests/busrowsfixture.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/engine/enginemixdown.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/transportmeters.h"
#include "kernel/mixer/qzplayformat.h"
#include "kernel/ui/qzmeter.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "timeline/edit/busrows/busheadermeter.h"

namespace {

using namespace busrows_test;

constexpr uint32_t kRate = 48000;
constexpr int64_t kToneFrames = 4 * kRate;
constexpr int32_t kBlock = 4096;
constexpr int32_t kOutputBusA = 1;  // a track's output selection: bus n is n

// A 1 kHz sine at half scale: every block of the mix holds its crest.
int16_t HalfScaleTone(int64_t frame, int) {
  constexpr double kTwoPi = 6.283185307179586;
  return int16_t(std::lround(16384.0 * std::sin(kTwoPi * double(frame % 48) / 48.0)));
}

class BusHeaderMeterTest : public BusRowsTest {
 protected:
  void SetUp() override {
    BusRowsTest::SetUp();
    if (HasFatalFailure()) return;
    g_appPrefs.audioQuickFadeOn = 0;  // the tone starts at full level
    project->audioProps->sampleRate = int32_t(kRate);
  }
  void TearDown() override {
    EngineMixdown_Reset();
    if (stream_ && stream_->typedInterface) stream_->typedInterface->Release();
    if (stream_) stream_->typedInterface = nullptr;
    BusRowsTest::TearDown();
  }

  // A track playing the tone from the start into the output it names.
  QZTRACK* ToneTrack(int32_t output, float volume) {
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    if (!track) return nullptr;
    track->audio.panType = PANLAW_CONSTANT_POWER;  // the law the expected level is computed with
    track->audio.outputSelection = output;
    track->audio.volume = volume;
    tone_.sample = &HalfScaleTone;
    QZMEDIA* media = nullptr;
    EXPECT_EQ(S_OK, project->mediaList.FindOrCreateByPath(L"C:\\meters\\bustone.wav", &media));
    const int64_t length = kToneFrames * 10000000 / kRate;
    // The media record may outlive a project (the program-wide list keeps it): its stream is reused.
    stream_ = !media ? nullptr : media->streamCount ? media->GetStream(0) : media->AddStream(kMediaStreamAudio, length);
    if (!stream_) return nullptr;
    stream_->typedInterface = &tone_;
    tone_.AddRef();
    QZEVENT* event = nullptr;
    EXPECT_EQ(S_OK, Track_AddEvent(&event, project, track, 0, length));
    QZTAKE pattern{};
    pattern.length = length;
    EXPECT_EQ(S_OK, Event_AddTake(project, event, media, &pattern, TRUE, TRUE));
    return track;
  }
  // The engine mixes the first blocks of playback; answers a time they cover.
  int64_t MixFirstBlocks() {
    std::vector<float> block(size_t(2) * kBlock);
    for (int64_t at = 0; at < 3 * kBlock; at += kBlock)
      EXPECT_EQ(S_OK, EngineMixdown_RenderLive(project, at, block.data(), kBlock, 2));
    return Transport_SamplesToTime(2 * kBlock);
  }
  QzMeter* Meter(MixerChannel* bus) {
    BusHeaderArea_LayoutHeaders(ctx);
    return BusHeaderMeter_Get(Record(bus));
  }
  static float Level(QzMeter* meter, int channel, bool* clipped = nullptr) {
    float level = -2.0f;
    EXPECT_TRUE(MeterInst_GetChannel(meter, channel, &level, nullptr, clipped));
    return level;
  }
  // The colour the track list paints at a point of its pane (0xRRGGBB).
  uint32_t PaintedAt(POINT at) {
    TrackViewPane* pane = ctx->panes[kPaneTrackList];
    BITMAPINFO info = QzDib_TopDownInfo(pane->width, pane->height);
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
      DeleteDC(dc);
      return 0xFFFFFFFFu;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetViewportOrgEx(dc, -pane->rect.left, -pane->rect.top, nullptr);
    TrackList_Paint(ctx, pane, dc, &pane->rect);
    GdiFlush();
    const int x = at.x - pane->rect.left, y = at.y - pane->rect.top;
    uint32_t colour = 0xFFFFFFFFu;
    if (x >= 0 && y >= 0 && x < pane->width && y < pane->height)
      colour = static_cast<const uint32_t*>(bits)[size_t(y) * pane->width + x] & 0xFFFFFFu;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return colour;
  }

  FakeAudioStream tone_{kToneFrames, kRate, 2};
  MediaStream* stream_ = nullptr;
};

TEST_F(BusHeaderMeterTest, TheTransportsUpdateShowsEachBussMixAndAStopClearsIt) {
  ASSERT_EQ(Project_GetBusCount(project), 3);
  QZTRACK* track = ToneTrack(kOutputBusA, 1.0f);
  ASSERT_NE(track, nullptr);
  ASSERT_NE(track->audio.engineStream, nullptr);
  QzMeter* a = Meter(Bus(0));
  QzMeter* b = Meter(Bus(1));
  QzMeter* master = Meter(Master());
  ASSERT_NE(a, nullptr) << "a shown header has its meter";
  ASSERT_NE(b, nullptr);
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(MeterInst_Message(a, kMeterGetChannels, 0, 0), 2);
  EXPECT_LT(Level(a, 0), 0.0f) << "no signal before anything played";

  const int64_t at = MixFirstBlocks();
  TransportClient_UpdateMeters(at, FALSE);
  // Half scale, centred by the constant-power law: -3 dB on each side, through
  // bus A's fader at unity into the master.
  const float expected = float(0.5 * 0.7071067811865476);
  for (int c = 0; c < 2; ++c) {
    bool clipped = true;
    EXPECT_NEAR(Level(a, c, &clipped), expected, 1e-5f) << "bus A channel " << c;
    EXPECT_FALSE(clipped);
    EXPECT_NEAR(Level(master, c), expected, 1e-5f) << "master channel " << c;
    EXPECT_LE(Level(b, c), 0.0f) << "nothing plays into bus B";
    EXPECT_LE(Level(Meter(Bus(2)), c), 0.0f) << "nothing plays into bus C";
  }
  // The header paints bus A's bars lit at their foot, bus B's dark.
  constexpr uint32_t kLitGreen = 0x28C83Cu, kUnlit = 0x181818u;
  const RECT ma = Header(Bus(0)).outputMeter, mb = Header(Bus(1)).outputMeter;
  ASSERT_TRUE(Shown(ma));
  EXPECT_EQ(PaintedAt(POINT{(ma.left + ma.right) / 2 - 1, ma.bottom - 3}), kLitGreen);
  EXPECT_EQ(PaintedAt(POINT{(mb.left + mb.right) / 2 - 1, mb.bottom - 3}), kUnlit);

  if (const char* path = std::getenv("TAVRO_BUS_ROWS_SHOT")) SaveStripBitmap(window, (std::string(path) + "-meters.bmp").c_str());

  // The transport stops: every bus meter falls to no signal.
  TransportClient_UpdateMeters(0, TRUE);
  for (QzMeter* meter : {a, b, master})
    for (int c = 0; c < 2; ++c) EXPECT_LT(Level(meter, c), 0.0f);
  EXPECT_EQ(PaintedAt(POINT{(ma.left + ma.right) / 2 - 1, ma.bottom - 3}), kUnlit);
  // Once the mix is gone a pass without clearing reads nothing either.
  EngineMixdown_Reset();
  TransportClient_UpdateMeters(at, FALSE);
  EXPECT_LE(Level(a, 0), 0.0f);
}

TEST_F(BusHeaderMeterTest, ALevelPastFullScaleLightsTheBussClipLamp) {
  // +12 dB on the track: the bus's crest is at about 1.41.
  QZTRACK* track = ToneTrack(kOutputBusA, 4.0f);
  ASSERT_NE(track, nullptr);
  QzMeter* a = Meter(Bus(0));
  ASSERT_NE(a, nullptr);
  TransportClient_UpdateMeters(MixFirstBlocks(), FALSE);
  for (int c = 0; c < 2; ++c) {
    bool clipped = false;
    EXPECT_GT(Level(a, c, &clipped), 1.0f);
    EXPECT_TRUE(clipped) << "channel " << c;
  }
}

TEST_F(BusHeaderMeterTest, TheMeterGoesWhileOutputMetersAreOffAndComesBack) {
  TrackListState* state = TrackList_GetState(ctx);
  ASSERT_NE(state, nullptr);
  ASSERT_NE(Meter(Bus(0)), nullptr);
  g_appPrefs.trackMeters.outputShown = FALSE;
  EXPECT_EQ(Meter(Bus(0)), nullptr);
  EXPECT_FALSE(Shown(Header(Bus(0)).outputMeter));
  EXPECT_EQ(BusHeaderArea_UpdateMeters(ctx, 0, FALSE), 0);
  g_appPrefs.trackMeters.outputShown = TRUE;
  ASSERT_NE(Meter(Bus(0)), nullptr);
  EXPECT_EQ(MeterInst_Message(Meter(Bus(0)), kMeterGetFloor, 0, 0), g_appPrefs.trackMeters.outputFloor);
}

}  // namespace
