/*
 * Checks how loop information is classified, repaired, timed and put into words, mostly through
 * tables of inputs and expected results. The media records are built in memory with no file reader
 * behind them, so the tests either see the defaults derived from the stream's length or place a
 * loop record themselves. Tempo, scaled length and description rest on the same rule: a plain
 * loop's tempo comes from its beats over its duration, while a beat-mapped file or a one-shot
 * relies on its stored tempo. The naming tests share the global g_mediaSettings, so each sets what
 * it depends on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kernel/vocabulary/results.h"
#include "media/loopinfo.h"
#include "media/mediarecord.h"
#include "media/mediastreamside.h"

namespace {

constexpr int32_t kRate = 44100;

// A record with one audio stream of the length; optionally with video.
QZMEDIA* AudioMedia(double seconds, bool withVideo = false) {
  // The caller owns the record and ends it with Media_Destroy. The path is only a name here; the
  // tests don't open it.
  QZMEDIA* media = Media_Create(L"C:\\loop.wav");
  MediaStream* audio = media->AddStream(kMediaStreamAudio, 0);
  audio->sampleRate = kRate;
  audio->channels = 2;
  audio->bitsPerSample = 16;
  // The cast drops any fraction of a sample: 0.4 s gives 17640 samples.
  audio->sampleCount = static_cast<int64_t>(seconds * kRate);
  if (withVideo) media->AddStream(kMediaStreamVideo, 0);
  return media;
}

// Half a second still counts as a one-shot and 0.6 s is a loop. 29.9 s is still a loop and 40 s is
// beat-mapped. A video stream makes the same 10 s a one-shot.
TEST(LoopInfoTest, DefaultTypeFollowsTheLength) {
  struct Case {
    double seconds;
    bool video;
    int type;
  } cases[] = {{0.4, false, kLoopTypeOneShot}, {0.5, false, kLoopTypeOneShot}, {0.6, false, kLoopTypeLoop},
               {10, false, kLoopTypeLoop},     {29.9, false, kLoopTypeLoop},   {40, false, kLoopTypeBeatMapped},
               {10, true, kLoopTypeOneShot}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s, video " << c.video);
    QZMEDIA* media = AudioMedia(c.seconds, c.video);
    // Starts as FALSE so that the TRUE checked below must have been set by GetLoopType.
    BOOL none = FALSE;
    EXPECT_EQ(media->GetDefaultLoopType(), c.type);
    EXPECT_EQ(media->GetLoopType(&none), c.type);
    EXPECT_TRUE(none);  // no reader: no loop information
    Media_Destroy(media);
  }
}

// The rows fix which flag wins. 0x1 beats 0x20, and 0x8 gives a one-shot alone but not together
// with 0x4. With no flags the beats decide: 8 make a loop, 0 a one-shot. Under 0x4 a beat count of
// 0 changes nothing.
TEST(LoopInfoTest, TypeFromFlags) {
  struct Case {
    uint32_t flags, beats;
    int type;
  } cases[] = {{0x1, 8, kLoopTypeOneShot},  {0x8, 8, kLoopTypeOneShot},    {0xC, 8, kLoopTypeBeatMapped},
               {0x20, 8, kLoopType3},       {0x4, 0, kLoopTypeBeatMapped}, {0, 8, kLoopTypeLoop},
               {0, 0, kLoopTypeOneShot},    {0x21, 8, kLoopTypeOneShot}};
  for (const Case& c : cases) {
    QzLoopInfo info = LoopInfo_Default();
    info.flags = c.flags;
    info.beats = c.beats;
    EXPECT_EQ(LoopInfo_TypeOf(info), c.type) << "flags " << c.flags << " beats " << c.beats;
  }
}

TEST(LoopInfoTest, BeatsTempoAndValidation) {
  QzLoopInfo info = LoopInfo_Default();
  // Counting starts from one measure of four beats: 4 beats in 1 s are 240 BPM. Over 4 s the same
  // 4 beats would be 60 BPM, so the count doubles to 8.
  EXPECT_EQ(LoopInfo_BeatsForLength(info, kRate, kRate), 4u);       // 240 BPM
  EXPECT_EQ(LoopInfo_BeatsForLength(info, 4 * kRate, kRate), 8u);   // 60 is below 75, 120 is not
  EXPECT_EQ(LoopInfo_BeatsForLength(info, 0, kRate), 0u);
  // With no beats in a measure there is nothing to count from, and the result is 0 as for an empty
  // length.
  info.beatsPerMeasure = 0;
  EXPECT_EQ(LoopInfo_BeatsForLength(info, kRate, kRate), 0u);

  // Tempo of a four-beat loop of one second.
  QZMEDIA* media = AudioMedia(1.0);
  MediaStream* stream = media->FindStream(kMediaStreamAudio);
  double tempo = -1;
  // Without loop information there is no tempo, which is reported as S_FALSE and not as a failure.
  EXPECT_EQ(LoopInfo_GetTempo(stream, &tempo), S_FALSE);
  MediaStreamAudioSide* side = MediaStream_AudioSide(stream, true);
  side->loop.hasInfo = 1;
  side->loop.info = LoopInfo_Default();
  side->loop.info.beats = 4;
  EXPECT_EQ(LoopInfo_GetTempo(stream, &tempo), S_OK);
  // 4 beats in 1 s are 4 * 60 / 1 = 240 BPM; the tempo stored in the record plays no part for a
  // loop.
  EXPECT_DOUBLE_EQ(tempo, 240.0);
  side->loop.info.flags = LOOPINFO_F_BEATMAPPED | LOOPINFO_F_DERIVEBEATS;
  side->loop.info.tempo = 97.5f;
  EXPECT_EQ(LoopInfo_GetTempo(stream, &tempo), S_OK);
  // A beat-mapped record answers with its stored tempo. 97.5 is exact in a float, so comparing it
  // as a double holds.
  EXPECT_DOUBLE_EQ(tempo, 97.5);
  Media_Destroy(media);

  // The first six members are what goes in, the ones ending in After are what must come out.
  struct Case {
    uint32_t flags, beats;
    uint16_t perMeasure, unit;
    float tempo;
    BOOL markOneShot;
    uint32_t flagsAfter, beatsAfter;
    uint16_t perMeasureAfter, unitAfter;
    float tempoAfter;
  } cases[] = {
      {0, 4, 4, 4, 310.0f, FALSE, 0, 4, 4, 4, 120.0f},                       // tempo out of range
      {0x4, 4, 4, 4, 310.0f, TRUE, 0x1, 4, 4, 4, 120.0f},                    // and marked one-shot
      {0, 0, 0, 200, 120.0f, FALSE, 0x1, 8, 4, 4, 120.0f},                   // beats derived, one-shot
      {0xC, 0, 4, 4, 120.0f, FALSE, 0x1C, 0, 4, 4, 120.0f},                  // beat-mapped: beats left to the engine
      {0x4, 8, 3, 8, 90.0f, FALSE, 0x14, 0, 3, 8, 90.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " tempo " << c.tempo);
    QzLoopInfo v = LoopInfo_Default();
    v.flags = c.flags;
    v.beats = c.beats;
    v.beatsPerMeasure = c.perMeasure;
    v.beatUnit = c.unit;
    v.tempo = c.tempo;
    // All rows are validated against a length of 4 s. A meter of 0/200 is reset to 4/4, and the
    // missing beats become 8, as 8 beats in 4 s are 120 BPM. A tempo of 310 falls back to 120 and
    // makes the file a one-shot only if markOneShot is set. Beat-mapped rows gain 0x10 and end
    // with 0 beats, even where 8 were given, but keep a valid 3/8 meter.
    LoopInfo_Validate(&v, 4 * kRate, kRate, c.markOneShot);
    EXPECT_EQ(v.flags, c.flagsAfter);
    EXPECT_EQ(v.beats, c.beatsAfter);
    EXPECT_EQ(v.beatsPerMeasure, c.perMeasureAfter);
    EXPECT_EQ(v.beatUnit, c.unitAfter);
    EXPECT_FLOAT_EQ(v.tempo, c.tempoAfter);
  }
}

// Audio added at the project's tempo: a loop's beats over its duration, or a
// one-shot's stored tempo, against the project's; other kinds and tempos of 0 keep the length.
TEST(LoopInfoTest, TheTempoScaledLengthFollowsTheFilesTempoOverTheProjects) {
  // Lengths are in units of 100 ns, so 20000000 is two seconds.
  constexpr int64_t kTwoSeconds = 20000000;
  const int64_t samples = 2 * kRate;
  struct Case {
    const char* what;
    uint32_t flags;
    uint32_t beats;
    float tempo;
    double projectTempo;
    int64_t length;
  } cases[] = {
      {"8 beats in 2 s (240 BPM) at 120", 0, 8, 120.0f, 120.0, 2 * kTwoSeconds},
      {"4 beats in 2 s (120 BPM) at 120", 0, 4, 90.0f, 120.0, kTwoSeconds},
      {"4 beats in 2 s at 60", 0, 4, 120.0f, 60.0, 2 * kTwoSeconds},
      {"a one-shot stored at 60, at 120", LOOPINFO_F_ONESHOT, 4, 60.0f, 120.0, kTwoSeconds / 2},
      {"beat-mapped keeps", LOOPINFO_F_BEATMAPPED | LOOPINFO_F_DERIVEBEATS, 0, 60.0f, 120.0, kTwoSeconds},
      {"type 3 keeps", LOOPINFO_F_TYPE3, 4, 60.0f, 120.0, kTwoSeconds},
      {"a project tempo of 0 keeps", 0, 8, 120.0f, 0.0, kTwoSeconds},
      {"a NaN project tempo keeps", 0, 8, 120.0f, std::nan(""), kTwoSeconds},
  };
  // The length is multiplied by the file's tempo over the project's: 240 / 120 turns 2 s into 4 s,
  // and a one-shot at 60 / 120 shrinks to 1 s. The second row stores 90 but counts as 120, since a
  // loop's tempo comes from its beats. NaN needs its own row because it fails every ordered
  // comparison, so a test for tempo <= 0 alone would let it through.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QzLoopInfo info = LoopInfo_Default();
    info.flags = c.flags;
    info.beats = c.beats;
    info.tempo = c.tempo;
    EXPECT_EQ(LoopInfo_TempoScaledLength(&info, kTwoSeconds, samples, kRate, c.projectTempo), c.length);
  }
  QzLoopInfo loop = LoopInfo_Default();
  loop.beats = 8;
  // A missing record, sample count or rate leaves no tempo to work out, and the length comes back
  // unscaled. The zero cases also guard against a division by zero.
  EXPECT_EQ(LoopInfo_TempoScaledLength(nullptr, kTwoSeconds, samples, kRate, 120.0), kTwoSeconds) << "no loop record";
  EXPECT_EQ(LoopInfo_TempoScaledLength(&loop, kTwoSeconds, 0, kRate, 120.0), kTwoSeconds) << "no samples";
  EXPECT_EQ(LoopInfo_TempoScaledLength(&loop, kTwoSeconds, samples, 0, 120.0), kTwoSeconds) << "no rate";
  // A record of a media without a reader: the stream's own length, switched on or off.
  QZMEDIA* media = AudioMedia(2.0);
  MediaStream* audio = media->FindStream(kMediaStreamAudio);
  // AudioMedia fills in only the sample count, so the length is set by hand.
  audio->length = kTwoSeconds;
  EXPECT_EQ(MediaStream_GetDropLength(audio, 120.0, TRUE), kTwoSeconds);
  EXPECT_EQ(MediaStream_GetDropLength(audio, 120.0, FALSE), kTwoSeconds);
  EXPECT_EQ(MediaStream_GetDropLength(nullptr, 120.0, TRUE), 0);
  Media_Destroy(media);
}

TEST(LoopInfoTest, RootNoteNames) {
  wchar_t text[32];
  // With the base at 0, note 60 is C0. Note 127 lies 67 semitones higher, five octaves and seven
  // semitones, which makes it G5.
  g_mediaSettings.loopOctaveBase = 0;
  struct Case {
    int note;
    BOOL octave, flats;
    HRESULT hr;
    const wchar_t* name;
  } cases[] = {{61, TRUE, FALSE, S_OK, L"C#0"}, {61, FALSE, TRUE, S_OK, L"Db"}, {60, TRUE, FALSE, S_OK, L"C0"},
               {127, TRUE, FALSE, S_OK, L"G5"}, {0, TRUE, FALSE, S_OK, L"None"}, {128, TRUE, FALSE, E_FAIL, L"Error"}};
  for (const Case& c : cases) {
    // Note 0 means no root note and succeeds with "None". Note 128 is out of range, yet the buffer
    // still receives a text along with the failure code.
    EXPECT_EQ(LoopInfo_RootNoteName(text, 32, c.note, c.octave, c.flats), c.hr) << c.note;
    EXPECT_STREQ(text, c.name) << c.note;
  }
  g_mediaSettings.loopGermanNames = TRUE;
  LoopInfo_RootNoteName(text, 32, 71, FALSE, FALSE);
  EXPECT_STREQ(text, L"H");
  // The settings are global, so the German names are switched off again for the tests that follow.
  g_mediaSettings.loopGermanNames = FALSE;
}

// The text shown for a stream: the kind of loop with its beats or length,
// tempo and root note, then the stream's attributes; a stream whose file has
// no loop information shows its attributes alone.
TEST(LoopInfoTest, TheDescriptionNamesTheLoopsKindTempoAndRoot) {
  g_mediaSettings.loopOctaveBase = 0;
  QZMEDIA* media = AudioMedia(2.0);
  MediaStream* stream = media->FindStream(kMediaStreamAudio);
  stream->length = 20000000;  // two seconds
  struct Case {
    uint32_t flags, beats;
    uint8_t root;
    float tempo;
    const wchar_t* text;
  } cases[] = {
      {LOOPINFO_F_ROOTNOTE, 8, 62, 0, L"Loop, 8 beats at 240.0 BPM, Root note: D0, 44100 Hz, 16 Bit, Stereo"},
      {0, 4, 62, 0, L"Loop, 4 beats at 120.0 BPM, Root note: none, 44100 Hz, 16 Bit, Stereo"},
      {LOOPINFO_F_BEATMAPPED | LOOPINFO_F_DERIVEBEATS | LOOPINFO_F_ROOTNOTE, 0, 61, 97.5f,
       L"Beatmapped, 0:00:02.000 at 97.5 BPM, Root note: C#0, 44100 Hz, 16 Bit, Stereo"},
      {LOOPINFO_F_ONESHOT, 4, 60, 120, L"One-shot, 0:00:02.000, 44100 Hz, 16 Bit, Stereo"},
  };
  // Only the first row's root note differs from the second's by its flag: both store 62, but
  // without the flag the text says "none". The tempos of the loops are computed, 8 * 60 / 2 = 240,
  // although 0 is stored. A one-shot shows its length and neither tempo nor root note.
  for (const Case& c : cases) {
    QzLoopInfo info = LoopInfo_Default();
    info.flags = c.flags;
    info.beats = c.beats;
    info.rootNote = c.root;
    info.tempo = c.tempo;
    wchar_t text[kLoopTextChars];
    EXPECT_EQ(LoopInfo_DescribeText(stream, info, text, kLoopTextChars), S_OK) << "flags " << c.flags;
    EXPECT_STREQ(text, c.text) << "flags " << c.flags;
  }
  wchar_t small[12];
  QzLoopInfo info = LoopInfo_Default();
  EXPECT_EQ(LoopInfo_DescribeText(stream, info, small, 12), STRSAFE_E_INSUFFICIENT_BUFFER);
  // Twelve characters hold eleven and the terminator, so the text is cut after "One-shot, 0" and
  // still ends properly while the result reports the short buffer.
  EXPECT_EQ(std::wstring(small), L"One-shot, 0");
  EXPECT_EQ(LoopInfo_DescribeText(nullptr, info, small, 12), E_INVALIDARG);
  EXPECT_EQ(MediaStream_GetLoopAwareAttributesText(stream), L"44100 Hz, 16 Bit, Stereo") << "no reader, no loop";
  Media_Destroy(media);
}

}  // namespace
