// Reading interchange files into the model: sources from master mobs
// (channels per file, locator paths, missing mobs, embedded sound
// extracted), compositions from composition mobs with a time code, the
// rates they set, and the log lines for what is not taken over.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "interchange/aaf/aafreader.h"
#include "interchange/aaf/aaftime.h"
#include "interchange/aaf/tests/aaffixture.h"
#include "persistence/tests/undo_fixture.h"

namespace {

using aaftest::EffectSpec;
using aaftest::Fixture;

constexpr GUID kDissolve = {0x0C3BEA40, 0xFC05, 0x11D2, {0x8A, 0x29, 0x00, 0x50, 0x04, 0x0E, 0xF7, 0xD2}};
// A made-up identifier standing in for something the reader does not know. One test passes it as a
// codec and another as an effect operation, and both expect the item to be logged and not
// imported.
constexpr GUID kColourCorrection = {0x12345678, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// Opens in binary mode so that no line ending is translated, which lets a test compare an
// extracted sound file byte for byte. A file that does not open gives an empty string, so a search
// of a log that is not there fails the test.
std::string ReadText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class AafReaderTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so files of the same name in two tests
  // do not meet.
  ScratchFolder folder{L"tavro-aafread-"};
  std::wstring File(const wchar_t* name) const { return folder.Path() + L"\\" + name; }
  // Saves the fixture and runs the import in its working order: master mobs first, because the
  // clips of the compositions refer to the sources they yield. The checks are EXPECT and not
  // ASSERT since ASSERT needs a function returning void, so a failed step is reported and the
  // later ones still run. The importer comes back with its log still open.
  std::unique_ptr<AAF::Importer> Read(Fixture& fixture, const wchar_t* name = L"cuts.aaf") {
    EXPECT_EQ(fixture.Save(File(name)), S_OK);
    auto importer = std::make_unique<AAF::Importer>(File(name).c_str(), nullptr);
    EXPECT_EQ(importer->OpenFile(), S_OK);
    EXPECT_EQ(importer->ReadMasterMobs(), S_OK);
    EXPECT_EQ(importer->ReadCompositions(), S_OK);
    return importer;
  }
};

// Covers both slash forms after the scheme, percent escapes, and a plain path that passes through
// with only its slashes turned. An escape cut short, as in "a%2", stays as written.
TEST(AafUrl, LocatorTextsBecomePaths) {
  const struct {
    const wchar_t* url;
    const wchar_t* path;
  } cases[] = {
      {L"file:///C:/Media/My%20Clip.wav", L"C:\\Media\\My Clip.wav"},
      {L"file://C://x.wav", L"C:\\x.wav"},
      {L"file://server/share/a.wav", L"server\\share\\a.wav"},
      {L"D:/plain/b.wav", L"D:\\plain\\b.wav"},
      {L"file:///D:/a%2", L"D:\\a%2"},
      {L"file:", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(AafTime_UrlToPath(c.url), c.path) << c.url;
}

TEST(AafTime, EditUnitsBecomeTimesAsTheTablesSay) {
  const struct {
    int64_t units;
    double rate;
    int64_t time;
  } cases[] = {
      {300, 30000.0 / 1001, 100100000}, {150, 30000.0 / 1001, 50050000}, {48000, 48000, 10000000},
      {24000, 48000, 5000000},          {1, 25, 400000},                 {7, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(AafTime_UnitsToTime(c.units, c.rate), c.time) << c.units << " at " << c.rate;
}

TEST_F(AafReaderTest, TwoSoundSlotsOfOneFileMakeOneStereoSourceAndOneTrack) {
  Fixture f;
  const std::wstring wav = File(L"stereo.wav");
  // One byte is enough to make the file exist; its channel count of 2 comes from the master mob
  // and not from the sound data. The file left.wav is deliberately never written.
  std::ofstream(wav.c_str(), std::ios::binary) << "x";
  const auto stereo = f.AddFileMaster(L"Stereo", aaftest::FileUrl(wav), 2, false, 48000, 1, 96000);
  const auto mono1 = f.AddFileMaster(L"Left", aaftest::FileUrl(File(L"left.wav")), 1, false, 48000, 1, 96000);
  f.AddComposition(L"Mix");
  f.AddSoundSlot(48000, 1).Clip(stereo, 1, 1000, 0);
  // Same master, position and length as the slot above, differing only in the channel. The pair
  // becomes one stereo track, so the third slot ends up as audioTracks[1].
  f.AddSoundSlot(48000, 1).Clip(stereo, 2, 1000, 0);
  f.AddSoundSlot(48000, 1).Clip(mono1, 1, 500, 0);
  auto importer = Read(f);
  ASSERT_EQ(importer->sources.size(), 2u);
  EXPECT_EQ(importer->sources[0]->channels, 2);
  EXPECT_EQ(importer->sources[0]->path, wav);
  EXPECT_EQ(importer->sources[0]->mobIds.size(), 2u);
  EXPECT_EQ(importer->sources[1]->channels, 1);
  EXPECT_EQ(importer->sources[1]->path, File(L"left.wav")) << "a missing file keeps its locator path";
  ASSERT_EQ(importer->compositions.size(), 1u);
  const AAF::Composition& mix = *importer->compositions[0];
  ASSERT_EQ(mix.audioTracks.size(), 2u) << "the second channel's slot is skipped";
  EXPECT_EQ(mix.audioTracks[0]->items[0].path, wav);
  EXPECT_EQ(mix.audioTracks[1]->items[0].length, 500);
}

// With an empty locator the path is built from the master's name. The source and the clip that
// uses it must carry the same text, as the path is what ties them together here.
TEST_F(AafReaderTest, AMasterWhoseFileHasNoLocatorGetsAPseudoPath) {
  Fixture f;
  const auto master = f.AddFileMaster(L"Gone", L"", 1, false, 48000, 1, 100);
  f.AddComposition(L"Cut");
  f.AddSoundSlot(48000, 1).Clip(master, 1, 100, 0);
  auto importer = Read(f);
  ASSERT_EQ(importer->sources.size(), 1u);
  EXPECT_EQ(importer->sources[0]->path, L"PseudoPath\\Gone");
  EXPECT_EQ(importer->compositions[0]->audioTracks[0]->items[0].path, L"PseudoPath\\Gone");
}

TEST_F(AafReaderTest, EmbeddedWaveIsExtractedBesideTheLogAndAnotherCodecIsLogged) {
  // The frame count is worked back from the file size: 44 header bytes plus 1,249,989 frames of
  // two 16-bit channels, 4 bytes each, make exactly 5,000,000.
  Fixture f;
  // 5,000,000 bytes: three pieces of the copy.
  std::vector<uint8_t> wave = aaftest::WaveBytes(2, 48000, (5000000 - 44) / 4);
  ASSERT_EQ(wave.size(), 5000000u);
  f.AddEmbeddedMaster(L"Interview", wave, aaf::kCodecWAVE, 1000);
  // The name already ends in ".wav", and the extracted file must not get the extension twice. The
  // number in the file name counts the extractions, here 0 and 1.
  f.AddEmbeddedMaster(L"Second.wav", aaftest::WaveBytes(1, 22050, 100), aaf::kCodecWAVE, 100);
  f.AddEmbeddedMaster(L"Odd", {1, 2, 3}, kColourCorrection, 10);
  auto importer = Read(f, L"show.aaf");
  ASSERT_EQ(importer->sources.size(), 3u);
  EXPECT_EQ(importer->sources[0]->path, File(L"show.aaf") + L".extracted.0.Interview.wav");
  EXPECT_EQ(importer->sources[0]->channels, 2);
  EXPECT_EQ(importer->sources[0]->audioRate.num, 48000);
  const std::string text = ReadText(importer->sources[0]->path);
  EXPECT_TRUE(std::vector<uint8_t>(text.begin(), text.end()) == wave) << "the extracted file holds the essence";
  EXPECT_EQ(importer->sources[1]->path, File(L"show.aaf") + L".extracted.1.Second.wav") << "no second extension";
  EXPECT_EQ(importer->sources[1]->channels, 1);
  EXPECT_EQ(importer->sources[1]->audioRate.num, 22050);
  // A master whose sound cannot be extracted still takes its place in the list, only without a
  // path.
  EXPECT_TRUE(importer->sources[2]->path.empty());
  importer.reset();  // closes the log
  const std::string log = ReadText(File(L"show.aaf.import.log"));
  // The match ends after the first digits of the mob ID, so the rest of the ID does not matter.
  EXPECT_NE(log.find("Cannot extract the embedded audio in SourceMob (MobName: \"Odd\", MobID: 060a2b34"), std::string::npos)
      << log;
}

// An AIFC copy takes its channels and rate from its common chunk, and so do
// the clips of its master; one whose header does not read keeps 2 and 44.1 kHz.
TEST_F(AafReaderTest, EmbeddedAifcTakesItsChannelsAndRateFromItsCommonChunk) {
  Fixture f;
  const auto mono = f.AddEmbeddedMaster(L"Voice", aaftest::AifcBytes(1, 48000, 480), aaf::kCodecAIFC, 480);
  std::vector<uint8_t> broken = aaftest::AifcBytes(1, 48000, 480);
  // The FORM header takes 12 bytes (id, size, form type) and the FVER chunk another 12 (id, size,
  // time stamp), so the next chunk's id starts at byte 24. Overwriting it hides the channels and
  // rate, while the sizes still lead from chunk to chunk.
  std::memcpy(broken.data() + 24, "XXXX", 4);  // the COMM chunk's id, after FORM and FVER
  f.AddEmbeddedMaster(L"Broken", broken, aaf::kCodecAIFC, 480);
  f.AddComposition(L"Cut");
  f.AddSoundSlot(48000, 1).Clip(mono, 1, 480, 0);
  auto importer = Read(f, L"voice.aaf");
  ASSERT_EQ(importer->sources.size(), 2u);
  EXPECT_EQ(importer->sources[0]->path, File(L"voice.aaf") + L".extracted.0.Voice.aif");
  EXPECT_EQ(importer->sources[0]->channels, 1);
  EXPECT_EQ(importer->sources[0]->audioRate.num, 48000);
  EXPECT_EQ(importer->sources[1]->channels, 2);
  EXPECT_EQ(importer->sources[1]->audioRate.num, 44100);
  ASSERT_EQ(importer->compositions.size(), 1u);
  ASSERT_EQ(importer->compositions[0]->audioTracks.size(), 1u);
  // Has to be an ASSERT: the next line indexes the first item and would read past an empty list.
  ASSERT_FALSE(importer->compositions[0]->audioTracks[0]->items.empty());
  EXPECT_EQ(importer->compositions[0]->audioTracks[0]->items[0].channels, 1) << "the clip plays one channel";
}

TEST_F(AafReaderTest, OnlyCompositionsWithATimeCodeCountAndTheFirstRatesWin) {
  Fixture f;
  const auto clip = f.AddFileMaster(L"Clip", L"", 1, true, 25, 1, 100);
  // The false leaves out the time code. Neither this composition nor the 50 of its picture slot
  // may show up in the results, although it comes first in the file.
  f.AddComposition(L"Nested", false);
  f.AddPictureSlot(50, 1).Clip(clip, 1, 10, 0);
  f.AddComposition(L"First");
  f.AddPictureSlot(25, 1).Clip(clip, 1, 10, 0);
  f.AddSoundSlot(48000, 1).Filler(100);
  f.AddComposition(L"Second");
  // There is no picture slot here, so the edit rate has to come from the composition before it,
  // while the 44100 applies to this composition alone and leaves the importer's 48000 as it was.
  f.AddSoundSlot(44100, 1).Filler(100);
  auto importer = Read(f);
  ASSERT_EQ(importer->compositions.size(), 2u);
  EXPECT_EQ(importer->compositions[0]->name, L"First");
  EXPECT_EQ(importer->frameRate, 25.0);
  EXPECT_EQ(importer->sampleRate, 48000);
  EXPECT_EQ(importer->compositions[1]->editRate.num, 25) << "the picture rate carries over";
  EXPECT_EQ(importer->compositions[1]->audioRate.num, 44100);
}

TEST_F(AafReaderTest, ClipsFillersTransitionsAndEffectsLandOnTheirTracks) {
  Fixture f;
  const auto clip = f.AddFileMaster(L"Clip", L"", 0, true, 30, 1, 1000);
  f.AddComposition(L"Scene");
  const EffectSpec speed{aaf::kOpVideoSpeedControl, L"Video Speed Control", aaf::kParamSpeedRatio, 1, 2};
  const EffectSpec colour{kColourCorrection, L"Colour Correction", aaf::kParamAmplitude, 1, 1};
  // The filler takes 0 to 300 and makes no item, so three items remain. The first clip runs from
  // 300 to 450; the 15-unit transition reaches back over its end, and 450 - 15 = 435 is the start
  // of both the transition and the second clip.
  f.AddPictureSlot(30, 1)
      .Filler(300)
      .Clip(clip, 1, 150, 40, {speed})
      .Transition(15, 0, kDissolve, L"Dissolve")
      .Clip(clip, 1, 60, 0, {colour});
  auto importer = Read(f);
  ASSERT_EQ(importer->compositions.size(), 1u);
  const AAF::Track& track = *importer->compositions[0]->videoTracks[0];
  ASSERT_EQ(track.items.size(), 3u);
  EXPECT_EQ(track.items[0].start, 300);
  EXPECT_EQ(track.items[0].length, 150);
  EXPECT_EQ(track.items[0].sourceStart, 40);
  EXPECT_EQ(track.items[0].speed.num, 1);
  EXPECT_EQ(track.items[0].speed.den, 2);
  EXPECT_TRUE(track.items[1].isTransition);
  EXPECT_EQ(track.items[1].start, 435);
  EXPECT_EQ(track.items[2].start, 435) << "the clip after a transition overlaps it";
  EXPECT_TRUE(track.items[2].effects.empty());
  importer.reset();
  const std::string log = ReadText(File(L"cuts.aaf.import.log"));
  // The log counts tracks from 1, so videoTracks[0] appears as Video Track 1, and the position is
  // the start of the clip that carried the effect.
  EXPECT_NE(log.find("Cannot import effect \"Colour Correction\" (Composition: Scene, Video Track: 1, Position: 435)"),
            std::string::npos)
      << log;
}

}  // namespace
