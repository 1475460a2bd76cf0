/*
 * These tests run the video profile functions against real INI files in a temporary folder made
 * for each test. A profile is a numbered pair of lines: Key holds class, name, size, rate and bit
 * depth, and Attributes holds field order, pixel aspect, alpha and gamma. The tests write lines
 * directly or through VideoProfile_Save, then check what parsing, matching and applying make of
 * them. The folder has to be set before any profile call, which the fixture does, and files put in
 * place later are seen by the calls that follow.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "framework/rounding.h"
#include "media/videoprofiles.h"

namespace {

// The stored text groups these bytes as {11111111-2222-3333-4444-555555555555}: the first two
// bytes of the array form the fourth group and the other six the last, which the saved-line test
// compares literally.
const GUID kAviClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// GoogleTest builds a new fixture object for each test, so the folder string starts empty every
// time, while the static counter carries on and keeps folder names apart within one process.
class VideoProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    wchar_t unique[64];
    // The process id separates test programs running at the same time and the counter separates
    // tests within one. The name ends in a backslash because MainFile and UpdateFile append the
    // file name straight to it.
    wsprintfW(unique, L"tavro profiles %u %u\\", GetCurrentProcessId(), ++counter_);
    folder = std::wstring(temp) + unique;
    CreateDirectoryW(folder.c_str(), nullptr);
    VideoProfiles_SetFolder(folder.c_str());
  }
  // RemoveDirectoryW only removes an empty directory, so both INI files go first. A test that
  // creates another file here must delete it too, or the folder stays behind.
  void TearDown() override {
    DeleteFileW((folder + L"Tavro Profiles.INI").c_str());
    DeleteFileW((folder + L"Tavro Profiles update.INI").c_str());
    RemoveDirectoryW(folder.c_str());
    VideoProfiles_SetFolder(nullptr);
  }
  std::wstring MainFile() const { return folder + L"Tavro Profiles.INI"; }
  std::wstring UpdateFile() const { return folder + L"Tavro Profiles update.INI"; }
  // ASSERT_TRUE ends only this helper when the write fails; the calling test goes on, with the
  // failure recorded. The second write, with null section, key and value, makes Windows flush its
  // cached copy of the INI file.
  void Put(const std::wstring& file, const wchar_t* key, const wchar_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"Video Media Profiles", key, value, file.c_str()));
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str());
  }
  // An absent key reads as an empty string, so comparing with L"" cannot tell a removed line from
  // an empty one. Text beyond 499 characters would be cut.
  std::wstring Get(const std::wstring& file, const wchar_t* key) {
    wchar_t text[500] = {};
    GetPrivateProfileStringW(L"Video Media Profiles", key, L"", text, 500, file.c_str());
    return text;
  }
  // Field order 2 is stored as "Lower First" and alpha 1 as "Straight". The name stays empty from
  // the value initialisation and is saved as "None".
  static VideoMediaProfile Profile(double rate, int alpha = 1, double aspect = 1.0926) {
    VideoMediaProfile p{};
    p.formatClass = kAviClass;
    p.width = 720;
    p.height = 480;
    p.frameRate = rate;
    p.bitDepth = 24;
    p.fieldOrder = 2;
    p.pixelAspect = aspect;
    p.alphaType = alpha;
    p.gamma = 2.2;
    return p;
  }
  // The default field of -1 stands for a field order the reader left open, which applying a
  // profile may fill in; 0 and above are kept.
  static tQZVIDEOEXTENSION Extension(double aspect, int32_t field = -1) {
    tQZVIDEOEXTENSION e{};
    VideoExtension_Init(&e, 29.97, field, aspect);
    return e;
  }

  std::wstring folder;
  static inline unsigned counter_ = 0;
};

TEST_F(VideoProfilesTest, WithoutFilesNothingMatchesAndTheCompanionStays) {
  EXPECT_EQ(VideoProfiles_Count(), 0);
  VideoMediaProfile query = Profile(29.97);
  int n = 7;
  // S_FALSE is a success code, so a SUCCEEDED test would not tell "no match" from a match; callers
  // have to compare with S_OK.
  EXPECT_EQ(VideoProfile_FindMatch(&query, &n), S_FALSE);
  tQZVIDEOEXTENSION e = Extension(1.0);
  const tQZVIDEOEXTENSION before = e;
  EXPECT_EQ(VideoProfile_ApplyToFormat(&e, &kAviClass, nullptr, 720, 480, 29.97, 24), S_FALSE);
  EXPECT_EQ(std::memcmp(&e, &before, sizeof(e)), 0);
}

TEST_F(VideoProfilesTest, SavedLinesHaveTheStoredFormAndReadBack) {
  VideoMediaProfile p = Profile(29.97);
  int n = 0;
  ASSERT_EQ(VideoProfile_Save(&p, &n), S_OK);
  EXPECT_EQ(n, 1);
  // Fractions are written with six decimals, so 29.97 becomes 29.970000 and 1.0926 becomes
  // 1.092600. Changing that format breaks these literal comparisons.
  EXPECT_EQ(Get(MainFile(), L"Key1"), L"{11111111-2222-3333-4444-555555555555}, \"None\", 720, 480, 29.970000, 24");
  EXPECT_EQ(Get(MainFile(), L"Attributes1"), L"\"Lower First\", 1.092600, \"Straight\", 2.200000");
  VideoMediaProfile read{};
  ASSERT_EQ(VideoProfile_Read(1, &read), S_OK);
  EXPECT_EQ(read.formatClass, kAviClass);
  EXPECT_EQ(read.width, 720);
  EXPECT_DOUBLE_EQ(read.frameRate, 29.97);
  EXPECT_EQ(read.fieldOrder, 2);
  EXPECT_EQ(read.alphaType, 1);
  EXPECT_DOUBLE_EQ(read.gamma, 2.2);
  // Entries are numbered from 1 without a gap, so with one saved entry number 2 is the first
  // absent one.
  EXPECT_EQ(VideoProfile_Read(2, &read), QZ_E_PROFILEABSENT);
}

TEST_F(VideoProfilesTest, FrameRatesMatchWithinTheTolerance) {
  struct Case {
    const wchar_t* stored;
    bool matches;
  } cases[] = {{L"29.970030", true}, {L"29.973", true}, {L"29.98", false}, {L"30", false}, {L"0", true}};
  for (const Case& c : cases) {
    // Class, width, height and bit depth are all 0, which matches anything, so the rate alone
    // decides. Each round overwrites entry 1, so the lookup has to see the changed file without
    // the folder being set again.
    std::wstring key = std::wstring(L"0, \"None\", 0, 0, ") + c.stored + L", 0";
    Put(MainFile(), L"Key1", key.c_str());
    Put(MainFile(), L"Attributes1", L"\"Progressive\", 1.0, \"None\", 0");
    VideoMediaProfile query = Profile(29.97);
    int n = 0;
    EXPECT_EQ(VideoProfile_FindMatch(&query, &n), c.matches ? S_OK : S_FALSE) << "stored rate " << c.stored;
  }
}

TEST_F(VideoProfilesTest, MalformedLinesFailToParse) {
  const wchar_t* badKeys[] = {
      L"0, \"None\", 4, 480, 29.97, 24",          // width below 8
      L"0, \"None\", 720, 9000, 29.97, 24",       // height above 8192
      L"0, \"None\", 720, 480, 0.01, 24",         // frame rate below 0.05
      L"0, \"None\", 720, 480, 29.97, 33",        // bit depth above 32
      L"0, \"None\", 720, 480, 29.97",            // missing field
      L"0, \"None, 720, 480, 29.97, 24",          // unterminated quote
      L"0, \"None\", 72x, 480, 29.97, 24",        // not a number
      L"{not a guid}, \"None\", 720, 480, 29.97, 24",
  };
  for (const wchar_t* key : badKeys) {
    VideoMediaProfile p{};
    // With null attributes only the key line is parsed, so a failure can come from nowhere else.
    // Any failure code will do here, while the attribute lines below must give exactly E_FAIL.
    EXPECT_TRUE(FAILED(VideoProfile_Parse(key, nullptr, &p))) << std::string(key, key + wcslen(key));
  }
  // Each line has one bad field: after the unknown field order come an aspect below 0.25, an
  // unknown alpha name and a gamma above 4.
  const wchar_t* badAttributes[] = {
      L"\"Sideways\", 1.0, \"None\", 0",  // unknown field order
      L"\"Progressive\", 0.2, \"None\", 0",
      L"\"Progressive\", 1.0, \"Opaque\", 0",
      L"\"Progressive\", 1.0, \"None\", 5",
  };
  for (const wchar_t* attributes : badAttributes) {
    VideoMediaProfile p{};
    EXPECT_EQ(VideoProfile_Parse(nullptr, attributes, &p), E_FAIL) << std::string(attributes, attributes + wcslen(attributes));
  }
  VideoMediaProfile ok{};
  // The accepted counterpart: commas, tabs and blanks all separate fields, a comma inside quotes
  // belongs to the name, and the words match in any letter case. Width 8, height 8192, rate 120,
  // depth 32, aspect 4 and gamma 4 show that the limits themselves are allowed.
  EXPECT_EQ(VideoProfile_Parse(L"0,\t\"A, name\" 8 8192 120 32", L"\"upper first\" 4 \"premultiplied dirty\" 4", &ok),
            S_OK);
  EXPECT_STREQ(ok.name, L"A, name");
  EXPECT_EQ(ok.fieldOrder, 1);
  EXPECT_EQ(ok.alphaType, 3);
}

// Stored lines changed at random (a character replaced, dropped or doubled,
// several times): the parse never reads past its text, and whatever it takes
// lies inside the ranges a profile allows.
TEST_F(VideoProfilesTest, MutatedLinesParseOnlyIntoValuesInRange) {
  const std::wstring key = L"{11111111-2222-3333-4444-555555555555}, \"A name\", 720, 480, 29.970030, 24";
  const std::wstring attributes = L"\"Lower First\", 1.092600, \"Straight\", 2.200000";
  const wchar_t kAlphabet[] = L"0123456789.,-+ \t\"{}eE";
  constexpr unsigned kSeeds[] = {1, 7, 42, 90, 2027, 31337, 65521, 4242424};
  constexpr int kLinesPerSeed = 400;
  constexpr int kMostChanges = 4;
  for (unsigned seed : kSeeds) {
    // The standard fixes the sequence mt19937 yields for a seed, so the seed and line number in a
    // failure message are enough to reproduce it.
    std::mt19937 random(seed);
    for (int n = 0; n < kLinesPerSeed; ++n) {
      std::wstring k = key, a = attributes;
      // The reference makes all changes of a round land in one of the two copies; the other stays
      // well formed, so a rejection comes from the changed line.
      std::wstring& line = random() % 2 ? k : a;
      const int changes = 1 + static_cast<int>(random() % kMostChanges);
      // The emptiness check keeps the modulo below from dividing by zero.
      for (int c = 0; c < changes && !line.empty(); ++c) {
        const size_t at = random() % line.size();
        switch (random() % 3) {
          // std::size counts the terminating zero of the literal, hence the minus one; a zero put
          // into the line would cut it short at c_str().
          case 0: line[at] = kAlphabet[random() % (std::size(kAlphabet) - 1)]; break;
          case 1: line.erase(at, 1); break;
          default: line.insert(at, 1, line[at]); break;
        }
      }
      VideoMediaProfile p{};
      // Rejecting a changed line is a valid outcome; only accepted ones have their values checked.
      if (FAILED(VideoProfile_Parse(k.c_str(), a.c_str(), &p))) continue;
      const std::string why = "seed " + std::to_string(seed) + ", line " + std::to_string(n);
      // 0 is the "any size" value and lies outside the 8 to 8192 range, so it needs its own test;
      // the frame rate below is treated alike.
      for (int32_t side : {p.width, p.height}) EXPECT_TRUE(side == 0 || (side >= 8 && side <= 8192)) << why;
      EXPECT_TRUE(p.frameRate == 0 || (p.frameRate >= 0.05 && p.frameRate <= 120)) << why;
      EXPECT_TRUE(p.bitDepth >= 0 && p.bitDepth <= 32) << why;
      EXPECT_TRUE(p.fieldOrder >= -1 && p.fieldOrder <= 4) << why;
      EXPECT_TRUE(p.pixelAspect >= 0.25 && p.pixelAspect <= 4) << why;
      EXPECT_TRUE(p.alphaType >= -1 && p.alphaType <= 3) << why;
      EXPECT_TRUE(p.gamma >= 0 && p.gamma <= 4) << why;
      EXPECT_LT(wcslen(p.name), static_cast<size_t>(kVideoProfileNameChars)) << why;
    }
  }
}

TEST_F(VideoProfilesTest, TheHigherOfTwoEqualKeysWinsAndAnInvalidOneHidesOlderOnes) {
  Put(MainFile(), L"Key1", L"0, \"None\", 720, 480, 29.97, 24");
  Put(MainFile(), L"Attributes1", L"\"Upper First\", 0.9, \"None\", 1.0");
  Put(MainFile(), L"Key2", L"0, \"None\", 720, 480, 29.97, 24");
  Put(MainFile(), L"Attributes2", L"\"Lower First\", 1.2, \"Straight\", 2.0");
  tQZVIDEOEXTENSION e = Extension(1.0);
  ASSERT_EQ(VideoProfile_ApplyToFormat(&e, &kAviClass, nullptr, 720, 480, 29.97, 24), S_OK);
  EXPECT_EQ(e.fieldWord, 2);
  EXPECT_DOUBLE_EQ(e.pixelAspect, 1.2);
  EXPECT_EQ(VideoExtension_AlphaType(&e), 1);
  EXPECT_DOUBLE_EQ(VideoExtension_Gamma(&e), 2.0);

  // An out-of-range aspect spoils the newest entry: nothing is applied, and a
  // save with its key appends an entry that wins from then on.
  Put(MainFile(), L"Key3", L"0, \"None\", 720, 480, 29.97, 24");
  Put(MainFile(), L"Attributes3", L"\"Progressive\", 0.2, \"None\", 0");
  tQZVIDEOEXTENSION spoiled = Extension(1.0);
  EXPECT_EQ(VideoProfile_ApplyToFormat(&spoiled, &kAviClass, nullptr, 720, 480, 29.97, 24), E_FAIL);
  VideoMediaProfile p = Profile(29.97, 2, 1.5);
  // The three stored lines carry class 0, so the saved profile must not keep kAviClass if it is to
  // share their key.
  p.formatClass = GUID{};
  int n = 0;
  ASSERT_EQ(VideoProfile_Save(&p, &n), S_OK);
  // The spoiled entry 3 is neither reused nor overwritten; it keeps its number and the new entry
  // goes after it.
  EXPECT_EQ(n, 4);
  tQZVIDEOEXTENSION after = Extension(1.0);
  ASSERT_EQ(VideoProfile_ApplyToFormat(&after, &kAviClass, nullptr, 720, 480, 29.97, 24), S_OK);
  EXPECT_DOUBLE_EQ(after.pixelAspect, 1.5);
}

TEST_F(VideoProfilesTest, SavingTheSameValuesWritesNothingAndADifferentAlphaAppends) {
  VideoMediaProfile p = Profile(25.0);
  int n = 0;
  ASSERT_EQ(VideoProfile_Save(&p, &n), S_OK);
  ASSERT_EQ(VideoProfile_Save(&p, &n), S_OK);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(VideoProfiles_Count(), 1);
  // Alpha belongs to the attributes, not the key, so this makes a second entry with an equal key.
  // The query below still has alpha 1, as in entry 1, yet finds entry 2: alpha plays no part in
  // matching and the higher number wins.
  p.alphaType = 3;
  ASSERT_EQ(VideoProfile_Save(&p, &n), S_OK);
  EXPECT_EQ(n, 2);
  VideoMediaProfile query = Profile(25.0);
  ASSERT_EQ(VideoProfile_FindMatch(&query, &n), S_OK);
  EXPECT_EQ(n, 2);
  // A caller that does not ask for the entry's number files it all the same
  // (the media page's profile button).
  p.alphaType = 2;
  ASSERT_EQ(VideoProfile_Save(&p, nullptr), S_OK);
  EXPECT_EQ(VideoProfiles_Count(), 3);
  EXPECT_EQ(VideoProfile_Save(nullptr, &n), E_POINTER);
}

TEST_F(VideoProfilesTest, ACompanionKeepsWhatItsReaderSet) {
  Put(MainFile(), L"Key1", L"0, \"None\", 0, 0, 0, 0");  // matches every stream
  Put(MainFile(), L"Attributes1", L"\"Upper First\", 1.2, \"Premultiplied\", 1.8");
  struct Case {
    double aspect;
    int32_t field;
    double wantAspect;
    int32_t wantField;
  } cases[] = {{0.9, 0, 0.9, 0}, {1.0, -1, 1.2, 1}, {0.0, 2, 1.2, 2}};
  for (const Case& c : cases) {
    tQZVIDEOEXTENSION e = Extension(1.0, c.field);
    e.pixelAspect = c.aspect;
    ASSERT_EQ(VideoProfile_ApplyToFormat(&e, nullptr, nullptr, 1920, 1080, 50.0, 32), S_OK);
    EXPECT_DOUBLE_EQ(e.pixelAspect, c.wantAspect) << "reader aspect " << c.aspect;
    EXPECT_EQ(e.fieldWord, c.wantField) << "reader field order " << c.field;
    EXPECT_DOUBLE_EQ(VideoExtension_Gamma(&e), 1.8);
  }
}

TEST_F(VideoProfilesTest, TheUpdateFileMergesOnFirstUseUpToAnEntryWithoutAttributes) {
  Put(MainFile(), L"Key1", L"0, \"None\", 720, 576, 25, 24");
  Put(MainFile(), L"Attributes1", L"\"Upper First\", 1.0926, \"None\", 0");
  Put(UpdateFile(), L"Key1", L"0, \"None\", 1920, 1080, 25, 24");
  Put(UpdateFile(), L"Attributes1", L"\"Progressive\", 1.0, \"None\", 0");
  Put(UpdateFile(), L"Key2", L"0, \"None\", 1280, 720, 50, 24");
  VideoProfiles_SetFolder(folder.c_str());  // the next use merges
  // Counting is the first use after the folder was set, so it triggers the merge. It must precede
  // the Get checks, which read the files directly. One main entry plus two from the update file
  // gives 3.
  EXPECT_EQ(VideoProfiles_Count(), 3);
  EXPECT_EQ(Get(MainFile(), L"Key2"), L"0, \"None\", 1920, 1080, 25, 24");
  EXPECT_EQ(Get(MainFile(), L"Attributes2"), L"\"Progressive\", 1.0, \"None\", 0");
  EXPECT_EQ(Get(MainFile(), L"Key3"), L"0, \"None\", 1280, 720, 50, 24");
  EXPECT_EQ(Get(MainFile(), L"Attributes3"), L"");
  // A fully merged entry leaves the update file. Entry 2 has its key copied as Key3, but the merge
  // stops there and does not remove it.
  EXPECT_EQ(Get(UpdateFile(), L"Key1"), L"");
  EXPECT_EQ(Get(UpdateFile(), L"Key2"), L"0, \"None\", 1280, 720, 50, 24") << "the entry without attributes stays";
}

}  // namespace
