// The import into a project: tracks named after their compositions in
// order, events at the converted times with their takes, rates, fades,
// gains and pan, one undo step for all of it, and damaged files that leave
// the project as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "interchange/aaf/aafautomation.h"
#include "interchange/aaf/aafbuild.h"
#include "interchange/aaf/aafimport.h"
#include "interchange/aaf/tests/aaffixture.h"
#include "kernel/cfb/cfbformat.h"
#include "kernel/cfb/tests/cfbdamage.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"
#include "timeline/view/layout/timerulertext.h"

namespace {

using aaftest::EffectSpec;
using aaftest::Fixture;

// Project times count units of 100 nanoseconds, so one second is ten million of them.
constexpr int64_t kSecond = 10000000;
constexpr GUID kDissolve = {0x0C3BEA40, 0xFC05, 0x11D2, {0x8A, 0x29, 0x00, 0x50, 0x04, 0x0E, 0xF7, 0xD2}};

// The program's time format for one test: the log lines show their times in it.
class ProgramTimeFormat {
 public:
  // The whole settings are saved before the first change, and the destructor puts them back. As
  // they are global to the program, this also keeps a test that an ASSERT ends early from passing
  // its format on to the next one.
  ProgramTimeFormat(int32_t code, double frameRate, int32_t sampleRate) : saved_(g_appPrefs.defaultTime) {
    g_appPrefs.defaultTime.timeFormat = code;
    g_appPrefs.defaultTime.frameRate = frameRate;
    g_appPrefs.defaultTime.sampleRate = sampleRate;
    g_appPrefs.defaultTime.rulerOffset = 0;
  }
  ~ProgramTimeFormat() { g_appPrefs.defaultTime = saved_; }

 private:
  QZTIMESETTINGS saved_;
};

// Most tests here write a file with Fixture, import it and look at the project. Stored() gives the
// project as a string, and comparing two such strings shows whether an import or an undo left
// anything behind.
class AafImportTest : public UndoTest {
 protected:
  std::wstring File(const wchar_t* name) const { return folder_.Path() + L"\\" + name; }
  // Reads the project anew on each call, so call it again after an import or an undo rather than
  // keep the result. A project without a track list gives an empty vector.
  std::vector<QZTRACK*> Tracks() {
    std::vector<QZTRACK*> out;
    for (int i = 0; project->tracks && i < project->tracks->count; ++i) out.push_back(TrackAt(i));
    return out;
  }
  // The events come in the order of the track's own list; a track without one gives an empty
  // vector.
  static std::vector<QZEVENT*> Events(QZTRACK* track) {
    std::vector<QZEVENT*> out;
    for (int i = 0; track->events && i < track->events->count; ++i) out.push_back(*QzList_Item<QZEVENT*>(track->events, i));
    return out;
  }
};

// The numbers after V and A start again with each composition, and two picture and three sound
// slots in each of the two make ten tracks. The sound slots hold only filler, which shows that a
// slot without clips still gets its track.
TEST_F(AafImportTest, TwoCompositionsBecomeTenNamedTracksInOrderAndOneUndoTakesThemAway) {
  const std::string before = Stored();
  Fixture f;
  const auto clip = f.AddFileMaster(L"Clip", L"", 1, true, 30000, 1001, 1000);
  for (const wchar_t* name : {L"Scene 1", L"Scene 2"}) {
    f.AddComposition(name);
    for (int i = 0; i < 2; ++i) f.AddPictureSlot(30000, 1001).Clip(clip, 1, 30, 0);
    for (int i = 0; i < 3; ++i) f.AddSoundSlot(48000, 1).Filler(100);
  }
  const std::wstring path = File(L"two.aaf");
  ASSERT_EQ(f.Save(path), S_OK);
  ASSERT_EQ(AAF_ImportFile(project, path.c_str()), S_OK);
  std::vector<std::wstring> names;
  for (QZTRACK* t : Tracks()) names.push_back(Track_GetName(t));
  const std::vector<std::wstring> expected = {L"V1_Scene 1", L"V2_Scene 1", L"A1_Scene 1", L"A2_Scene 1", L"A3_Scene 1",
                                              L"V1_Scene 2", L"V2_Scene 2", L"A1_Scene 2", L"A2_Scene 2", L"A3_Scene 2"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(Tracks()[0]->type, QZTRACK_VIDEO);
  EXPECT_EQ(Tracks()[2]->type, QZTRACK_AUDIO);
  // A single undo has to bring back the stored form from before the import, media included, not
  // just remove the tracks.
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_EQ(Stored(), before);
}

// Checks the unit conversions with numbers that come out whole, so the times can be compared
// exactly, at a picture rate of 30000/1001 and a sound rate of 48000.
TEST_F(AafImportTest, TimesSpeedGainAndPanComeOverExactly) {
  const std::wstring media = File(L"tone.wav");
  {
    // 96000 frames at 48000 are two seconds of sound, enough for both clips below. The file has to
    // exist for the clip to get a take that plays it.
    const std::vector<uint8_t> wave = aaftest::WaveBytes(1, 48000, 96000);
    std::ofstream(media.c_str(), std::ios::binary).write(reinterpret_cast<const char*>(wave.data()), wave.size());
  }
  Fixture f;
  const auto picture = f.AddFileMaster(L"Picture", L"", 0, true, 30000, 1001, 10000);
  const auto sound = f.AddFileMaster(L"Tone", aaftest::FileUrl(media), 1, false, 48000, 1, 96000);
  f.AddComposition(L"Cut");
  const EffectSpec half{aaf::kOpVideoSpeedControl, L"Video Speed Control", aaf::kParamSpeedRatio, 1, 2};
  // The position counts in the slot's rate: 300 frames last 10.01 seconds and 150 frames 5.005,
  // the start and length expected below.
  f.AddPictureSlot(30000, 1001).Filler(300).Clip(picture, 1, 150, 600, {half});
  const EffectSpec loud{aaf::kOpMonoAudioGain, L"Mono Audio Gain", aaf::kParamAmplitude, 5, 2};
  const EffectSpec quiet{aaf::kOpMonoAudioGain, L"Mono Audio Gain", aaf::kParamAmplitude, 1, 2};
  const EffectSpec pan{aaf::kOpMonoAudioPan, L"Mono Audio Pan", aaf::kParamPan, 1, 4};
  f.AddSoundSlot(48000, 1, {pan}).Filler(48000).Clip(sound, 1, 24000, 0, {loud}).Clip(sound, 1, 1000, 0, {quiet});
  const std::wstring path = File(L"cut.aaf");
  ASSERT_EQ(f.Save(path), S_OK);
  ASSERT_EQ(AAF_ImportFile(project, path.c_str()), S_OK);
  const std::vector<QZTRACK*> tracks = Tracks();
  ASSERT_EQ(tracks.size(), 2u);
  const std::vector<QZEVENT*> video = Events(tracks[0]);
  ASSERT_EQ(video.size(), 1u);
  EXPECT_EQ(video[0]->start, 100100000);
  EXPECT_EQ(video[0]->length, 50050000);
  // The file's ratio and the event's rate are reciprocals: a speed ratio of 1/2 plays at rate 2.0.
  EXPECT_EQ(video[0]->rate, 2.0);
  const std::vector<QZEVENT*> audio = Events(tracks[1]);
  ASSERT_EQ(audio.size(), 2u);
  EXPECT_EQ(audio[0]->start, 10000000);
  EXPECT_EQ(audio[0]->length, 5000000);
  // The fader takes the larger clip gain, 5/2 = 2.5, and the events keep their share of it: 2.5 /
  // 2.5 = 1.0 for the first and 0.5 / 2.5 = 0.2 for the second.
  EXPECT_FLOAT_EQ(tracks[1]->audio.volume, 2.5f);
  EXPECT_FLOAT_EQ(audio[0]->fade.gain, 1.0f);
  EXPECT_FLOAT_EQ(audio[1]->fade.gain, 0.2f);
  // The file's pan runs from 0 to 1 and the track's from -1 to 1, so 1/4 becomes 2 * 0.25 - 1 =
  // -0.5.
  EXPECT_FLOAT_EQ(tracks[1]->audio.params[0], -0.5f);
  ASSERT_NE(audio[0]->activeTake, nullptr) << "the clip plays the located file";
  ASSERT_NE(video[0]->activeTake, nullptr) << "a clip of a file without locator plays a placeholder";
  // The picture clip's take offset is its source start halved: 300 frames.
  const AAF::TrackItem item = [] {
    // The item is built by hand with the clip's start and speed, so the offset is checked on the
    // conversion function itself and not on the imported take.
    AAF::TrackItem i;
    i.sourceStart = 600;
    i.speed = AAF::Rational{1, 2};
    return i;
  }();
  EXPECT_EQ(AAFImport_EventTimes(item, 30000.0 / 1001).takeOffset, 100100000);
}

// A transition overlaps what lies on either side of it, so it moves the position back by its
// length. A cut point of 0 gives the clip after it a fade in; one in the middle, 15 of 30, gives
// no fade and a log line.
TEST_F(AafImportTest, TransitionsAtAnEdgeBecomeFadesAndCentredOnesAreLogged) {
  // The log line is compared as text, so the time format has to be fixed: position 60 at 30 per
  // second is 2 seconds, or 96000 samples.
  const ProgramTimeFormat samples(kTimeFormatSamples, 25.0, 48000);
  Fixture f;
  const auto clip = f.AddFileMaster(L"Clip", L"", 0, true, 30, 1, 1000);
  f.AddComposition(L"Fades");
  f.AddPictureSlot(30, 1)
      .Filler(15)
      .Transition(15, 0, kDissolve, L"Dissolve")
      .Clip(clip, 1, 90, 0)
      .Transition(30, 15, kDissolve, L"Dissolve")
      .Clip(clip, 1, 90, 0);
  const std::wstring path = File(L"fades.aaf");
  ASSERT_EQ(f.Save(path), S_OK);
  ASSERT_EQ(AAF_ImportFile(project, path.c_str()), S_OK);
  const std::vector<QZEVENT*> events = Events(Tracks()[0]);
  ASSERT_EQ(events.size(), 2u);
  // The filler ends at 15 and the transition takes those 15 back, so the clip starts at 0 with a
  // fade in of 15/30 second.
  EXPECT_EQ(events[0]->start, 0);
  EXPECT_EQ(events[0]->fade.fadeIn, 5000000);
  EXPECT_EQ(events[0]->fade.fadeOut, 0);
  EXPECT_EQ(events[1]->start, 60 * kSecond / 30) << "the second clip overlaps the first by the dissolve";
  // The import writes its log beside the file, under the file's full name with ".import.log"
  // added.
  std::ifstream in((path + L".import.log").c_str(), std::ios::binary);
  std::ostringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("Cannot import transition \"Dissolve\" (Track: V1_Fades, Position: 60, Time: 96000) "),
            std::string::npos)
      << log.str();
}

// A transition first on a track has no clip before it to overlap: the clip
// after it starts at 0 with the fade, not before the timeline.
TEST_F(AafImportTest, ATransitionFirstOnATrackStartsTheClipAtZero) {
  Fixture f;
  const auto clip = f.AddFileMaster(L"Clip", L"", 0, true, 30, 1, 1000);
  f.AddComposition(L"Lead");
  f.AddPictureSlot(30, 1).Transition(15, 0, kDissolve, L"Dissolve").Clip(clip, 1, 90, 0);
  const std::wstring path = File(L"lead.aaf");
  ASSERT_EQ(f.Save(path), S_OK);
  ASSERT_EQ(AAF_ImportFile(project, path.c_str()), S_OK);
  const std::vector<QZEVENT*> events = Events(Tracks()[0]);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->start, 0);
  // The clip keeps all of its 90 frames: the 15 that would lie before the timeline are not cut
  // from it.
  EXPECT_EQ(events[0]->length, 3 * kSecond);
  EXPECT_EQ(events[0]->fade.fadeIn, kSecond / 2);
}

// A clip whose file is not there: the media record stays offline but gets
// the streams the file's master describes, so the event keeps its kind and
// length; the pixel aspect follows the picture size.
TEST_F(AafImportTest, AMissingFileGetsTheStreamsItsMasterDescribes) {
  Fixture f;
  // The path is never written to, so the import finds no file there.
  const std::wstring missing = File(L"gone.mov");
  const auto clip = f.AddFileMaster(L"Gone", aaftest::FileUrl(missing), 2, true, 30000, 1001, 300);
  f.AddComposition(L"Offline");
  f.AddPictureSlot(30000, 1001).Clip(clip, 1, 90, 0);
  const std::wstring path = File(L"offline.aaf");
  ASSERT_EQ(f.Save(path), S_OK);
  ASSERT_EQ(AAF_ImportFile(project, path.c_str()), S_OK);
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project->mediaList.FindByPath(missing.c_str(), &media), S_OK);
  ASSERT_NE(media, nullptr);
  EXPECT_TRUE(media->flags & QZMEDIA_F_OFFLINE);
  const MediaStream* video = media->FindStream(kMediaStreamVideo);
  ASSERT_NE(video, nullptr);
  // The length comes from the master's 300 frames, 10.01 seconds, and not from the 90 that the
  // clip uses.
  EXPECT_EQ(video->length, 300 * kSecond * 1001 / 30000);
  EXPECT_EQ(video->width, 320) << "the descriptor's stored size";
  EXPECT_EQ(video->height, 240);
  EXPECT_DOUBLE_EQ(video->pixelAspect, 1.0);
  EXPECT_NEAR(video->frameRate, 30000.0 / 1001, 1e-9);
  const MediaStream* audio = media->FindStream(kMediaStreamAudio);
  ASSERT_NE(audio, nullptr);
  // The two sound slots of the master become one stream with two channels, not two streams.
  EXPECT_EQ(audio->channels, 2);
  ASSERT_EQ(Events(Tracks()[0]).size(), 1u);
  EXPECT_EQ(Events(Tracks()[0])[0]->length, 90 * kSecond * 1001 / 30000);
}

// Sizes have to match exactly: 720 x 480 gives 0.9, but one more line, 720 x 481, falls back to
// square pixels. At 720 x 576 the aspect widens 720 pixels to 768, which makes the picture 4:3.
TEST(AafPixelAspect, PictureSizesGiveTheirAspect) {
  struct Case {
    int width, height;
    double aspect;
  };
  for (const Case& c : std::vector<Case>{{720, 480, 0.9}, {720, 486, 0.9}, {720, 576, 768.0 / 720}, {1440, 1024, 256.0 / 135},
                                         {2880, 2048, 128.0 / 135}, {1920, 1080, 1.0}, {720, 481, 1.0}})
    EXPECT_DOUBLE_EQ(AAFImport_PixelAspectForSize(c.width, c.height), c.aspect) << c.width << "x" << c.height;
}

struct Point {
  int64_t time;
  float value;
  // Times must be equal to the unit, as the points set just before and after a clip differ from
  // its edges by 1; values may differ by rounding.
  bool operator==(const Point& o) const { return time == o.time && std::fabs(value - o.value) < 1e-6f; }
};
// Lets a failed comparison print the points as numbers.
std::ostream& operator<<(std::ostream& out, const Point& p) { return out << "(" << p.time << ", " << p.value << ")"; }

// A track without the envelope and one whose envelope has no points both give an empty vector, so
// an expected {} in the tests accepts either.
std::vector<Point> EnvelopePoints(QZTRACK* track, int32_t key) {
  std::vector<Point> out;
  const Envelope* envelope = EnvelopeList_Find(&track->envelopes, key);
  for (int32_t i = 0; envelope && i < Envelope_PointCount(envelope); ++i)
    out.push_back({Envelope_Points(envelope)[i].time, Envelope_Points(envelope)[i].value});
  return out;
}

// Varying gain and pan: track parameters become the track's envelopes, a
// clip's gain is folded into the track's volume envelope over the clip (times
// the track's own automation there, its own level kept before and after), and
// points above +6 dB are lowered with a log line.
TEST_F(AafImportTest, VaryingGainAndPanBecomeEnvelopePoints) {
  const ProgramTimeFormat timeAndFrames(kTimeFormatTimeAndFrames, 25.0, 48000);
  constexpr GUID kGain = aaf::kOpMonoAudioGain, kPan = aaf::kOpMonoAudioPan;
  // The constant is left at 0 / 0, which the fixture does not read when there are points.
  const auto gain = [&](std::vector<aaftest::PointSpec> points) {
    return EffectSpec{kGain, L"Mono Audio Gain", aaf::kParamAmplitude, 0, 0, std::move(points)};
  };
  struct Case {
    const char* what;
    std::vector<EffectSpec> trackEffects, clipEffects;
    int64_t filler, clipLength;
    std::vector<Point> volume, pan;
    bool logged;
  };
  // Point times are fractions of the clip or track, so 1/2 of a 48000-sample track is half a
  // second. In the first case the track's own 3/1 point is held at 2.0 as well, but without the
  // log line searched for below. In the last, the clip's gain falls from 2 to 1 over two seconds:
  // halfway it is 1.5, times the track's 0.25 gives 0.375.
  const std::vector<Case> cases = {
      {"track gain and pan",
       {gain({{0, 1, 1, 2}, {1, 2, 1, 1}, {1, 1, 3, 1}}),
        EffectSpec{kPan, L"Mono Audio Pan", aaf::kParamPan, 0, 0, {{0, 1, 0, 1}, {1, 1, 1, 1}}}},
       {}, 0, 48000,
       {{0, 0.5f}, {kSecond / 2, 1.0f}, {kSecond, 2.0f}},
       {{0, 1.0f}, {kSecond, -1.0f}},  // left to right: the envelope holds the pan's opposite sign
       false},
      {"clip gain on a track without automation",
       {}, {gain({{0, 1, 1, 2}, {1, 1, 1, 4}})}, 48000, 24000,
       {{0, 1.0f}, {kSecond - 1, 1.0f}, {kSecond, 0.5f}, {kSecond * 3 / 2, 0.25f}, {kSecond * 3 / 2 + 1, 1.0f}},
       {}, false},
      {"clip gain above +6 dB",
       {}, {gain({{0, 1, 3, 1}, {1, 1, 1, 1}})}, 48000, 24000,
       {{0, 1.0f}, {kSecond - 1, 1.0f}, {kSecond, 2.0f}, {kSecond * 3 / 2, 1.0f}},
       {}, true},
      {"clip gain times the track's automation",
       {gain({{0, 1, 1, 2}, {1, 2, 1, 4}, {1, 1, 1, 2}})}, {gain({{0, 1, 2, 1}, {1, 1, 1, 1}})}, 0, 96000,
       {{0, 1.0f}, {kSecond, 0.375f}, {2 * kSecond, 0.5f}},
       {}, false},
  };
  const std::wstring media = File(L"tone.wav");
  {
    const std::vector<uint8_t> wave = aaftest::WaveBytes(1, 48000, 96000);
    std::ofstream(media.c_str(), std::ios::binary).write(reinterpret_cast<const char*>(wave.data()), wave.size());
  }
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    const auto sound = f.AddFileMaster(L"Tone", aaftest::FileUrl(media), 1, false, 48000, 1, 96000);
    f.AddComposition(L"Levels");
    aaftest::Sequence& slot = f.AddSoundSlot(48000, 1, c.trackEffects);
    if (c.filler) slot.Filler(c.filler);
    slot.Clip(sound, 1, c.clipLength, 0, c.clipEffects);
    // The cases share one project, so each file gets its own number, and with it its own log, and
    // the new track is looked for at the end.
    const std::wstring path = File((L"levels" + std::to_wstring(++n) + L".aaf").c_str());
    ASSERT_EQ(f.Save(path), S_OK);
    const size_t had = Tracks().size();
    ASSERT_EQ(AAF_ImportFile(project, path.c_str()), S_OK);
    ASSERT_EQ(Tracks().size(), had + 1);
    QZTRACK* track = Tracks().back();
    EXPECT_EQ(EnvelopePoints(track, kEnvVolume), c.volume);
    EXPECT_EQ(EnvelopePoints(track, kEnvPan), c.pan);
    EXPECT_FLOAT_EQ(track->audio.volume, 1.0f) << "a varying gain leaves the fader";
    ASSERT_EQ(Events(track).size(), 1u);
    // The clip's gain is in the envelope now; if the event kept it too, it would count twice.
    EXPECT_FLOAT_EQ(Events(track)[0]->fade.gain, 1.0f);
    std::ifstream in((path + L".import.log").c_str(), std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Checked both ways: the line must be there when a clip gain was lowered and must be missing
    // otherwise.
    EXPECT_EQ(log.find("Audio automation gain is decreased to 6.0 dB (Track: A1_Levels, Position: 10000000, Time: "
                       "00:00:01:00)") != std::string::npos,
              c.logged)
        << log;
  }
}

// A point's place is a fraction of the clip, so 1/4 of 400 from a start of 100 is 200. Before the
// first point and after the last their values hold, and between them the gain is linear: at 350 it
// is 2 + 2 * 150 / 200 = 3.5. The clip's end at 500 still belongs to it.
TEST(AafClipGain, ValuesBetweenAndAroundThePointsAreInterpolated) {
  AAF::Param varying;
  varying.isVarying = true;
  // The value is stored as raw bytes, numerator then denominator, the same layout that the fixture
  // writes into a file.
  const auto point = [](int32_t tn, int32_t td, int32_t vn, int32_t vd) {
    AAF::ControlPoint p;
    p.time = AAF::Rational{tn, td};
    p.value.resize(8);
    std::memcpy(p.value.data(), &vn, 4);
    std::memcpy(p.value.data() + 4, &vd, 4);
    return p;
  };
  varying.points = {point(1, 4, 2, 1), point(3, 4, 4, 1)};
  AAF::TrackItem clip;
  clip.start = 100;
  clip.length = 400;
  struct Case {
    int64_t t;
    double gain;
  };
  // Points at 200 (2.0) and 400 (4.0); outside the clip 1.0.
  for (const Case& c : std::vector<Case>{{99, 1.0}, {100, 2.0}, {150, 2.0}, {200, 2.0}, {300, 3.0}, {350, 3.5},
                                         {400, 4.0}, {450, 4.0}, {500, 4.0}, {501, 1.0}})
    EXPECT_DOUBLE_EQ(AAFImport_ClipGainAt(varying, clip, c.t), c.gain) << "t " << c.t;
  EXPECT_DOUBLE_EQ(AAFImport_ClipGainAt(AAF::Param{}, clip, 300), 1.0) << "no points";
}

// Byte and structure damage over a valid file: the import fails with the
// damaged-file or not-opened result and the project is unchanged, or it
// succeeds; it never crashes or hangs.
TEST_F(AafImportTest, DamagedFilesLeaveTheProjectAsItWasOrImportWhatReads) {
  Fixture f;
  const auto clip = f.AddFileMaster(L"Clip", L"", 2, true, 30, 1, 1000);
  f.AddComposition(L"Scene");
  f.AddPictureSlot(30, 1).Filler(10).Clip(clip, 1, 90, 0).Transition(10, 0, kDissolve, L"Dissolve").Clip(clip, 1, 50, 5);
  f.AddSoundSlot(48000, 1).Clip(clip, 2, 4800, 0);
  const std::wstring valid = File(L"valid.aaf");
  // A shift of 9 makes sectors of 512 bytes, the unit in which the loop below cuts the file and
  // skips its header.
  ASSERT_EQ(f.Save(valid, 9), S_OK);
  std::ifstream in(valid.c_str(), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::wstring damaged = File(L"damaged.aaf");
  int failed = 0;
  for (uint32_t seed = 1; seed <= 1000; ++seed) {
    // The generator is seeded anew for each file, so the seed in a failure message is enough to
    // make the same damage again.
    std::mt19937 random(seed);
    std::vector<uint8_t> copy = bytes;
    if (seed % 10 == 0) {
      // The number of sectors kept can be 0, which tries an empty file, and is always below the
      // full count.
      copy.resize((random() % (copy.size() / 512)) * 512);  // cut at a sector boundary
    } else {
      // Flips one to four bits anywhere after the first 512 bytes. The header is spared so that
      // the damage reaches the contents more often than it stops the file from being recognised.
      for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) copy[512 + random() % (copy.size() - 512)] ^= 1u << (random() % 8);
    }
    std::ofstream(damaged.c_str(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(copy.data()), copy.size());
    // Taken again for each seed, because an import that succeeds is not undone here and its tracks
    // stay in the project.
    const std::string stored = Stored();
    const HRESULT hr = AAF_ImportFile(project, damaged.c_str());
    if (FAILED(hr)) {
      ++failed;
      ASSERT_TRUE(hr == AAF_E_DAMAGED || hr == AAF_E_NOTOPENED) << "seed " << seed << ": 0x" << std::hex << hr;
      ASSERT_EQ(Stored(), stored) << "seed " << seed << " changed the project";
    }
  }
  // One seed in ten cuts the file, 100 in all, so even if every cut fails some of the flipped bits
  // must be noticed too.
  EXPECT_GT(failed, 100);
  DeleteFileW(damaged.c_str());
}

// Damage to the container's structure over a valid file of 4096-byte
// sectors (allocation entries, chains made into cycles, directory sizes past
// the end, sector numbers out of range; the file cut at every sector
// boundary): the import fails as damaged or not opened and the project is
// as it was, or it imports, and its one undo step takes all of it away.
TEST_F(AafImportTest, ContainerDamageFailsAsDamagedOrImportsInOneUndoStep) {
  Fixture f;
  const auto clip = f.AddFileMaster(L"Clip", L"", 2, true, 30, 1, 1000);
  // The sound takes 12044 bytes, more than two sectors of 4096, so the container also has a longer
  // chain to damage. No composition uses this master.
  f.AddEmbeddedMaster(L"Voice", aaftest::WaveBytes(1, 48000, 6000), aaf::kCodecWAVE, 6000);
  for (const wchar_t* name : {L"Scene 1", L"Scene 2"}) {
    f.AddComposition(name);
    f.AddPictureSlot(30, 1).Clip(clip, 1, 30, 0).Transition(10, 5, kDissolve, L"Dissolve").Clip(clip, 1, 30, 30);
    f.AddSoundSlot(48000, 1).Clip(clip, 2, 4800, 0);
  }
  const std::wstring valid = File(L"valid.aaf");
  ASSERT_EQ(f.Save(valid, cfb::kShift4096), S_OK);
  std::ifstream in(valid.c_str(), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t sector = size_t{1} << cfb::kShift4096;
  ASSERT_GE(bytes.size(), 4 * sector);
  const std::wstring damaged = File(L"damaged.aaf");
  // Once is enough here, unlike in the test above, as importOnce undoes what it imports and checks
  // that the project is back to this.
  const std::string stored = Stored();
  int failed = 0;
  // Imports the bytes; "" when all held, else what did not.
  const auto importOnce = [&](const std::vector<uint8_t>& copy) -> std::string {
    std::ofstream(damaged.c_str(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(copy.data()), copy.size());
    const HRESULT hr = AAF_ImportFile(project, damaged.c_str());
    if (FAILED(hr)) {
      ++failed;
      if (hr != AAF_E_DAMAGED && hr != AAF_E_NOTOPENED) return "failed with another result";
      return Stored() == stored ? "" : "changed the project";
    }
    // A damaged file can import without making a track, and then there is nothing to undo. The
    // comparison that follows still has to hold in that case, so anything else left behind is
    // found.
    if (Project_GetTrackCount(project) > 0 && FAILED(Undo_OnCommand(project, kCmdEditUndo, 1))) return "no undo step";
    return Stored() == stored ? "" : "left something after its undo";
  };
  for (uint32_t seed = 1; seed <= 1000; ++seed) {
    std::vector<uint8_t> copy = bytes;
    cfbtest::Damage(&copy, seed, cfb::kShift4096);
    ASSERT_EQ(importOnce(copy), "") << "seed " << seed;
  }
  EXPECT_GT(failed, 100) << "the damage should stop most imports";
  // The cuts run from an empty file up to the last sector boundary before the end, so the whole
  // file is not among them.
  for (size_t cut = 0; cut < bytes.size(); cut += sector) {
    // Set back to 0 for each cut, so that the count of 1 below says this very import failed: a cut
    // file may not import even in part.
    failed = 0;
    ASSERT_EQ(importOnce(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut))), "")
        << "cut at " << cut;
    EXPECT_EQ(failed, 1) << "cut at " << cut << " of " << bytes.size() << " imported";
  }
  DeleteFileW(damaged.c_str());
}

// A file that is there but is not a container counts as damaged; only one that cannot be found
// gives the not-opened result. Neither touches the project.
TEST_F(AafImportTest, FilesThatAreNoInterchangeFilesAreNotOpened) {
  const std::wstring text = File(L"notes.aaf");
  std::ofstream(text.c_str(), std::ios::binary) << "just text";
  const std::string stored = Stored();
  EXPECT_EQ(AAF_ImportFile(project, text.c_str()), AAF_E_DAMAGED);
  EXPECT_EQ(AAF_ImportFile(project, File(L"missing.aaf").c_str()), AAF_E_NOTOPENED);
  EXPECT_EQ(Stored(), stored);
}

}  // namespace

namespace {

// Counts the reader's cancel checks and cancels at the one asked for (0: never).
struct CancelAt {
  int at = 0;
  int asked = 0;
  static bool Check(void* context) {
    CancelAt* self = static_cast<CancelAt*>(context);
    // The count goes up before it is compared, so the first check is number 1 and an `at` of 0 is
    // never met. It matches once: checks after the cancelling one answer false again.
    return ++self->asked == self->at;
  }
};
// The tests hand over a plain function without a context, so the counter in use is reached through
// this pointer. It must be set before an import that is given CancelCheck.
CancelAt* g_cancel = nullptr;
bool CancelCheck(void*) { return CancelAt::Check(g_cancel); }

// A cancel at any of the reader's checks, in the master mobs or in the
// compositions, leaves the project as it was: nothing is registered or built.
TEST_F(AafImportTest, ACancelAtAnyCheckOfTheReadLeavesTheProjectAsItWas) {
  Fixture f;
  const auto clip = f.AddFileMaster(L"Clip", L"", 1, true, 30000, 1001, 1000);
  f.AddFileMaster(L"Other", L"", 1, true, 30000, 1001, 1000);
  for (const wchar_t* name : {L"Scene 1", L"Scene 2"}) {
    f.AddComposition(name);
    f.AddPictureSlot(30000, 1001).Clip(clip, 1, 30, 0);
  }
  const std::wstring path = File(L"cancel.aaf");
  ASSERT_EQ(f.Save(path), S_OK);
  const std::string before = Stored();
  CancelAt count;
  // With `at` left at 0 this counter never cancels and just counts.
  g_cancel = &count;
  // A whole import counts the checks, and its undo step goes again.
  ASSERT_EQ(AAF_ImportFile(project, path.c_str(), &CancelCheck), S_OK);
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  ASSERT_EQ(Stored(), before);
  const int checks = count.asked;
  ASSERT_GE(checks, 4) << "every mob is a check, in both walks";
  // The first and the last check and the two on either side of the middle, so that both walks are
  // met without trying every number.
  for (const int at : {1, checks / 2, checks / 2 + 1, checks}) {
    SCOPED_TRACE(at);
    // A new counter for each round, as the count has to start at 0 for `at` to mean the same check
    // as in the full import.
    CancelAt cancel{at};
    g_cancel = &cancel;
    EXPECT_EQ(AAF_ImportFile(project, path.c_str(), &CancelCheck), QZ_E_CANCELLED);
    EXPECT_EQ(Stored(), before);
  }
  g_cancel = nullptr;
}

}  // namespace

namespace {

// A cancel while the sources are registered (the checks after each source
// come first, then one after each track): the media registered so far stay
// and no track is made, all inside the one undo step, which takes them away;
// a cancel at a track keeps the tracks made before it.
TEST_F(AafImportTest, ACancelWhileTheSourcesRegisterKeepsTheirMediaAndMakesNoTrack) {
  // There are more sources than clips: the tracks use the first two masters, while the expected
  // counts show that all four files are registered.
  constexpr int kSources = 4;
  std::vector<std::wstring> files;
  Fixture f;
  std::vector<aaftest::MobId> masters;
  for (int i = 0; i < kSources; ++i) {
    files.push_back(File((L"source" + std::to_wstring(i) + L".wav").c_str()));
    const std::vector<uint8_t> wave = aaftest::WaveBytes(1, 48000, 4800);
    std::ofstream(files.back().c_str(), std::ios::binary).write(reinterpret_cast<const char*>(wave.data()), wave.size());
    masters.push_back(f.AddFileMaster(L"Source", aaftest::FileUrl(files.back()), 1, false, 48000, 1, 4800));
  }
  f.AddComposition(L"Scene");
  f.AddSoundSlot(48000, 1).Clip(masters[0], 1, 4800, 0);
  f.AddSoundSlot(48000, 1).Clip(masters[1], 1, 4800, 0);
  const std::wstring path = File(L"sources.aaf");
  ASSERT_EQ(f.Save(path), S_OK);
  const std::string before = Stored();
  struct Case {
    int at;  // the check that cancels
    // Checks 1 to 4 follow the four sources, so a cancel at 3 leaves three media and no track.
    // Check 5 follows the first track, which is kept with all four media while the second is not
    // made.
    int media, tracks;
  } const cases[] = {{1, 1, 0}, {3, 3, 0}, {kSources, kSources, 0}, {kSources + 1, kSources, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    CancelAt cancel{c.at};
    g_cancel = &cancel;
    // The function goes in as the fourth argument, the check for the building stage; the third,
    // used for the read in the test above, is null. The result is a cancel even though part of the
    // import stays.
    EXPECT_EQ(AAF_ImportFile(project, path.c_str(), nullptr, &CancelCheck), QZ_E_CANCELLED);
    g_cancel = nullptr;
    EXPECT_EQ(project->mediaList.GetCount(), c.media);
    EXPECT_EQ(Project_GetTrackCount(project), c.tracks);
    // The undo has to work after a cancel as well, and it also gives the next case an empty
    // project, on which its counts depend.
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_EQ(project->mediaList.GetCount(), 0);
    EXPECT_EQ(Stored(), before);
  }
}

}  // namespace
