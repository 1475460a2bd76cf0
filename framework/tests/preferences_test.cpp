/*
 * Tests the typed value holders and the preferences store, which keeps its values in one memory
 * block and exchanges them with an XML file. The fixture installs a host that points the store at
 * a temporary folder, so a test typically writes a file, calls Init and then Load, and reads the
 * block by the offsets in QZFWPREFS_LAYOUT. Changes are written straight into the block, and Save
 * touches the file only while saveEnabled is set. The mutation tests feed damaged files to the
 * parser and the store, from fixed seeds so that a failing round can be repeated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "model/tests/mutation.h"
#include "model/tests/readlimits.h"
#include "framework/fwprefs.h"
#include "framework/dibdrawmode.h"
#include "kernel/fileio/qzwholefile.h"

namespace {

class ComScope {
 public:
  ComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComScope() { CoUninitialize(); }
};

wchar_t g_folder[MAX_PATH];

// The test's folder, no reset, no main window.
struct TestHost final : IQzPrefsHost {
  HRESULT GetSettingsFolder(wchar_t* folder, int capacity) override {
    // Cuts the path to the capacity and always leaves room for the terminating zero.
    lstrcpynW(folder, g_folder, capacity);
    return S_OK;
  }
  BOOL IsResetRequested() override { return FALSE; }
  HWND GetMainWindow() override { return nullptr; }
} g_testHost;

// A private settings folder for each test, one per process so that runs side by side keep apart.
class PrefsTest : public ::testing::Test {
 protected:
  // GetTempPathW ends its result with a backslash, so the folder name is appended directly. The
  // host is installed last, once the folder exists and holds no preferences file.
  void SetUp() override {
    wchar_t name[64];
    wsprintfW(name, L"qz_prefs_test_%lu", GetCurrentProcessId());
    GetTempPathW(MAX_PATH, g_folder);
    lstrcatW(g_folder, name);
    // Fails if the folder is left over from an earlier run with the same process id, which does no
    // harm.
    CreateDirectoryW(g_folder, nullptr);
    path_ = std::wstring(g_folder) + L"\\QZFWPrefs.xml";
    // A file left by an interrupted run would otherwise be loaded in place of the defaults.
    DeleteFileW(path_.c_str());
    QzPrefs_InstallHost(&g_testHost);
  }
  void TearDown() override {
    DeleteFileW(path_.c_str());
    // Only an empty folder can be removed, so the file has to go first.
    RemoveDirectoryW(g_folder);
    QzPrefs_InstallHost(nullptr);
  }
  void WriteFile(const std::string& text) {
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
  }
  std::string ReadFile() {
    std::string text;
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A marker for a missing file, distinct from the empty string that an empty file gives.
    if (file == INVALID_HANDLE_VALUE) return "<none>";
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) text.append(buffer, read);
    CloseHandle(file);
    return text;
  }
  // A null version or value leaves that element out. The texts go in unescaped, so a caller must
  // write markup characters as entities itself.
  static std::string Pref(const char* name, const char* type, const char* version, const char* value) {
    std::string s = std::string("<PREF name=\"") + name + "\" type=\"" + type + "\">";
    if (version) s += std::string("<VERSION>") + version + "</VERSION>";
    if (value) s += std::string("<VALUE>") + value + "</VALUE>";
    return s + "</PREF>";
  }
  static std::string Doc(const std::string& prefs) { return "<ROOT><PREFS>" + prefs + "</PREFS></ROOT>"; }

  // A member of the fixture, so COM is initialised before SetUp runs and released only after
  // TearDown.
  ComScope com_;
  std::wstring path_;
};

TEST(CQzTypeTest, HoldersClampValidateAndMark) {
  CQzFRMWRKPrefs prefs;
  ASSERT_EQ(prefs.Init(), S_OK);
  CQzType_Int32_SliderEdit splash;
  tQZTYPEDESC_INT32 desc{};
  desc.minimum = 0;
  desc.maximum = 30000;
  desc.defaultValue = 3000;
  ASSERT_EQ(splash.Init(&desc, sizeof(desc)), S_OK);
  EXPECT_EQ(splash.value, 3000);
  // The size passed must fit the description structure; 3 bytes do not, and Init refuses.
  EXPECT_EQ(splash.Init(&desc, 3), E_FAIL);
  // Values out of range are clamped, not refused: 40000 becomes the maximum 30000 and -5 the
  // minimum 0. The flag keeps these calls from marking the holder as modified, which is checked
  // after the loop.
  for (auto [in, out] : {std::pair{40000, 30000}, {-5, 0}, {123, 123}}) {
    splash.SetValue(&in, 4, QZTYPE_SET_NOMODIFY);
    EXPECT_EQ(splash.value, out);
  }
  EXPECT_EQ(splash.state & QZTYPE_STATE_MODIFIED, 0u);
  int v = 1;
  splash.SetValue(&v, 4, 0);
  EXPECT_EQ(splash.state & QZTYPE_STATE_MODIFIED, QZTYPE_STATE_MODIFIED);

  CQzType_Double_SliderEdit level;
  // Without a description the holder uses built-in settings, among them a default of 0.5 and an
  // upper limit of 1.0.
  ASSERT_EQ(level.Init(nullptr, 0), S_OK);
  EXPECT_EQ(level.value, 0.5);
  double d = 1.5;
  // Validate corrects the caller's variable in place, here from 1.5 to 1.0, and still answers
  // S_OK.
  EXPECT_EQ(level.Validate(&d, 8), S_OK);
  EXPECT_EQ(d, 1.0);

  CQzType_Bool_CheckBox flag;
  ASSERT_EQ(flag.Init(nullptr, 0), S_OK);
  int64_t wide = 0;
  // The flag's value does not have 8 bytes, and a buffer size that does not match is refused.
  EXPECT_EQ(flag.GetValue(&wide, 8, nullptr), E_INVALIDARG);

  CQzType_String_Edit text;
  tQZTYPEDESC_STRING sdesc{};
  sdesc.flags = QZTYPE_STRING_FIXED;
  // Counted in characters, while the sizes passed to the methods are in bytes: 260 characters of 2
  // bytes make the 520 checked below.
  sdesc.capacity = 260;
  ASSERT_EQ(text.Init(&sdesc, sizeof(sdesc)), S_OK);
  int size = 0;
  text.GetValueSize(&size);
  EXPECT_EQ(size, 520);
  wchar_t buffer[261] = L"skin.zip";
  EXPECT_EQ(text.SetValue(buffer, 520, 0), S_OK);
  // 522 bytes are one character more than the capacity, and 3 bytes are no whole number of
  // characters. The local buffer has 261 characters, so even 522 bytes lie within it.
  EXPECT_EQ(text.SetValue(buffer, 522, 0), E_INVALIDARG);
  EXPECT_EQ(text.SetValue(buffer, 3, 0), E_INVALIDARG);
  CQzType* copy = nullptr;
  ASSERT_EQ(text.Clone(&copy), S_OK);
  wchar_t out[260];
  ASSERT_EQ(copy->GetValue(out, sizeof(out), nullptr), S_OK);
  EXPECT_STREQ(out, L"skin.zip");
  EXPECT_EQ(copy->state, text.state);
  // The clone is a separate object that the caller owns.
  delete copy;
  prefs.Free();
}

TEST_F(PrefsTest, WithoutAFileTheBlockHoldsTheDefaults) {
  CQzFRMWRKPrefs prefs;
  ASSERT_EQ(prefs.Init(), S_OK);
  // A missing file is not an error: Load succeeds and the defaults from Init stand.
  ASSERT_EQ(prefs.Load(), S_OK);
  using L = QZFWPREFS_LAYOUT;
  EXPECT_EQ(prefs.GetInt(L::fNewMenus), 1);
  EXPECT_EQ(prefs.GetInt(L::fShowSplash), 1);
  EXPECT_EQ(prefs.GetInt(L::dwSplashDelay), 3000);
  EXPECT_EQ(prefs.GetInt(L::fPassOnException), 0);
  EXPECT_EQ(prefs.GetInt(L::fShowCmdErrors), 1);
  EXPECT_EQ(prefs.GetInt(L::fEnableXPThemes), 1);
  EXPECT_EQ(prefs.GetDouble(L::flUIBlendLevel), 0.2);
  EXPECT_EQ(prefs.GetDouble(L::flUISaturationLevel), 0.5);
  EXPECT_EQ(prefs.GetInt(L::eDrawDibMode), 0);
  EXPECT_STREQ(prefs.GetText(L::szCurrentSkyn), L"");
  EXPECT_EQ(prefs.GetInt(L::fShowSkynLoadErrors), 0);
  EXPECT_STREQ(prefs.GetText(L::szHelpRedirectionURL), kQzDefaultHelpRedirectionURL);
  EXPECT_EQ(std::wstring(prefs.FilePath()), path_);
  prefs.Free();
}

TEST_F(PrefsTest, FileEntriesOverlayMatchingRows) {
  // An entry counts only if its name, type and version fit a row. Type names are compared without
  // regard to case, as the lower-case double below shows.
  WriteFile(Doc(Pref("dwSplashDelay", "Int32", "1", "99999") +   // range not applied on load
                Pref("DWSPLASHDELAY", "Int32", "1", "5") +        // a second entry: the first counts
                Pref("eDrawDibMode", "Bool", "1", "2") +          // wrong type: ignored
                Pref("fShowSplash", "Bool", nullptr, "0") +       // no VERSION: version 0, ignored
                Pref("fNewMenus", "Bool", "1", nullptr) +         // no VALUE: 0
                Pref("flUIBlendLevel", "double", "1", "0.75") +
                Pref("szCurrentSkyn", "String", "1", std::string(300, 'k').c_str()) +
                Pref("unknownRow", "Int32", "1", "1") + "<OTHER/>" +
                "<PREF name=\"x\"><VALUE>1</VALUE></PREF>"));
  CQzFRMWRKPrefs prefs;
  ASSERT_EQ(prefs.Init(), S_OK);
  ASSERT_EQ(prefs.Load(), S_OK);
  using L = QZFWPREFS_LAYOUT;
  EXPECT_EQ(prefs.GetInt(L::dwSplashDelay), 99999);
  EXPECT_EQ(prefs.GetInt(L::eDrawDibMode), 0);
  EXPECT_EQ(prefs.GetInt(L::fShowSplash), 1);
  // The default is 1, so this 0 comes from the entry without a VALUE.
  EXPECT_EQ(prefs.GetInt(L::fNewMenus), 0);
  EXPECT_EQ(prefs.GetDouble(L::flUIBlendLevel), 0.75);
  // The row holds 260 characters including the terminating zero, so 259 of the 300 remain.
  EXPECT_EQ(lstrlenW(prefs.GetText(L::szCurrentSkyn)), 259);
  EXPECT_EQ(prefs.GetInt(L::fShowSkynLoadErrors), 0);  // the neighbour after the cut text is intact
  prefs.Free();
}

TEST_F(PrefsTest, DrawModeIsAppliedAfterLoad) {
  WriteFile(Doc(Pref("eDrawDibMode", "Int32", "1", "2")));
  CQzFRMWRKPrefs prefs;
  ASSERT_EQ(prefs.Init(), S_OK);
  ASSERT_EQ(prefs.Load(), S_OK);
  // Load itself hands the mode to the drawing code; the test makes no call for it.
  EXPECT_EQ(Dib_GetDrawMode(), 2);
  int32_t automatic = 0;
  // The mode lives outside the preferences object, so it is set back to 0 to keep it from reaching
  // later tests.
  Dib_SetDrawMode(&automatic);
  prefs.Free();
}

// The framework set counting the changes it is told of.
class CountingFrameworkPrefs : public CQzFRMWRKPrefs {
 public:
  // Receives the whole block as it was and as it is now, so the names are found by their offset in
  // each. They are copied into strings that can be compared after the call, and then the base
  // class does its own work.
  HRESULT NotifyChanged(const void* newValues, const void* oldValues) override {
    ++changes;
    oldSkin = reinterpret_cast<const wchar_t*>(static_cast<const BYTE*>(oldValues) + QZFWPREFS_LAYOUT::szCurrentSkyn);
    newSkin = reinterpret_cast<const wchar_t*>(static_cast<const BYTE*>(newValues) + QZFWPREFS_LAYOUT::szCurrentSkyn);
    return CQzFRMWRKPrefs::NotifyChanged(newValues, oldValues);
  }
  int changes = 0;
  std::wstring oldSkin, newSkin;
};

TEST_F(PrefsTest, AReloadReadsTheFileAgainAndTellsOnlyOfChanges) {
  WriteFile(Doc(Pref("szCurrentSkyn", "String", "1", "Blue") + Pref("dwSplashDelay", "Int32", "1", "10")));
  CountingFrameworkPrefs prefs;
  ASSERT_EQ(prefs.Init(), S_OK);
  ASSERT_EQ(prefs.Load(), S_OK);
  using L = QZFWPREFS_LAYOUT;
  EXPECT_EQ(prefs.Reload(), S_FALSE) << "the same file again changes nothing";
  EXPECT_EQ(prefs.changes, 0);

  // A new name; a row the file no longer holds goes back to its default.
  WriteFile(Doc(Pref("szCurrentSkyn", "String", "1", "Green.zip")));
  EXPECT_EQ(prefs.Reload(), S_OK);
  // Two rows changed, the skin name and the splash delay, yet a single notification covers both.
  EXPECT_EQ(prefs.changes, 1);
  EXPECT_EQ(prefs.oldSkin, L"Blue");
  EXPECT_EQ(prefs.newSkin, L"Green.zip");
  EXPECT_STREQ(prefs.GetText(L::szCurrentSkyn), L"Green.zip");
  EXPECT_EQ(prefs.GetInt(L::dwSplashDelay), 3000);

  // The file gone: every value is its default again, the skin name empty.
  DeleteFileW(path_.c_str());
  // A file that has vanished is a change like any other: the name goes from Green.zip back to
  // empty, so the count rises to 2.
  EXPECT_EQ(prefs.Reload(), S_OK);
  EXPECT_EQ(prefs.changes, 2);
  EXPECT_STREQ(prefs.GetText(L::szCurrentSkyn), L"");
  prefs.Free();
}

TEST_F(PrefsTest, BadFilesKeepTheDefaults) {
  // Tries an empty file, plain text and a document cut short. The last breaks off inside the
  // opening VERSION tag: 13 bytes of ROOT and PREFS, 40 of the PREF tag and 7 more make 60.
  for (const std::string& text : {std::string(), std::string("not xml at all"),
                                  Doc(Pref("dwSplashDelay", "Int32", "1", "10")).substr(0, 60)}) {
    WriteFile(text);
    CQzFRMWRKPrefs prefs;
    ASSERT_EQ(prefs.Init(), S_OK);
    // Load does not pass the parse failure on; the caller just gets the defaults.
    EXPECT_EQ(prefs.Load(), S_OK);
    EXPECT_EQ(prefs.GetInt(QZFWPREFS_LAYOUT::dwSplashDelay), 3000);
    prefs.Free();
  }
}

TEST_F(PrefsTest, SaveWritesOnlyChangedRowsAndReadsBack) {
  CQzFRMWRKPrefs prefs;
  EXPECT_FALSE(prefs.saveEnabled);  // the framework set is never written unless asked
  prefs.saveEnabled = TRUE;
  ASSERT_EQ(prefs.Init(), S_OK);
  ASSERT_EQ(prefs.Load(), S_OK);
  // Nothing marks the row as changed, so Save has to find it by comparing the block with the
  // defaults.
  lstrcpyW(reinterpret_cast<wchar_t*>(prefs.Block() + QZFWPREFS_LAYOUT::szCurrentSkyn), L"Dark & <Bold>.zip");
  ASSERT_EQ(prefs.Save(), S_OK);
  EXPECT_EQ(prefs.lastWriteResult, S_OK);
  // Compares every byte, line ends included: only the changed row appears, with its version, and
  // the markup characters are written as numeric entities.
  EXPECT_EQ(ReadFile(),
            "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n\r\n"
            "<ROOT>\r\n"
            "  <PREFS>\r\n"
            "    <PREF name=\"szCurrentSkyn\" type=\"String\">\r\n"
            "      <VERSION>1</VERSION>\r\n"
            "      <VALUE>Dark &#38; &#60;Bold&#62;.zip</VALUE>\r\n"
            "    </PREF>\r\n\r\n"
            "  </PREFS>\r\n\r\n"
            "</ROOT>\r\n\r\n");

  // One eighth is exact in binary and short in decimal, so it can be compared for equality after
  // the trip through text.
  double blend = 0.125;
  memcpy(prefs.Block() + QZFWPREFS_LAYOUT::flUIBlendLevel, &blend, 8);
  ASSERT_EQ(prefs.Save(), S_OK);
  // A second object, so that the values can only have come from the file.
  CQzFRMWRKPrefs again;
  ASSERT_EQ(again.Init(), S_OK);
  ASSERT_EQ(again.Load(), S_OK);
  EXPECT_STREQ(again.GetText(QZFWPREFS_LAYOUT::szCurrentSkyn), L"Dark & <Bold>.zip");
  EXPECT_EQ(again.GetDouble(QZFWPREFS_LAYOUT::flUIBlendLevel), 0.125);
  again.Free();

  // All values back at their defaults: the file goes.
  prefs.FillDefaults(prefs.Block());
  // With no changed row left there is nothing to write, and Save deletes the file instead of
  // leaving an empty document.
  ASSERT_EQ(prefs.Save(), S_OK);
  EXPECT_EQ(ReadFile(), "<none>");
  prefs.Free();
}

TEST_F(PrefsTest, WithSavingDisabledTheFileStaysExactlyAsItWas) {
  const std::string original = Doc(Pref("dwSplashDelay", "Int32", "1", "1234"));
  WriteFile(original);
  CQzFRMWRKPrefs prefs;
  prefs.saveEnabled = FALSE;
  ASSERT_EQ(prefs.Init(), S_OK);
  ASSERT_EQ(prefs.Load(), S_OK);
  // Clears only the lowest byte of a 4-byte value. The default 1 is stored as 1, 0, 0, 0, so the
  // whole value becomes 0.
  prefs.Block()[QZFWPREFS_LAYOUT::fNewMenus] = 0;
  // Saving while disabled counts as success, so the result does not tell whether a file was
  // written.
  EXPECT_EQ(prefs.Save(), S_OK);
  EXPECT_EQ(ReadFile(), original);
  prefs.Free();
}

TEST_F(PrefsTest, AFailedSaveKeepsThePreviousFile) {
  CQzFRMWRKPrefs prefs;
  prefs.saveEnabled = TRUE;
  ASSERT_EQ(prefs.Init(), S_OK);
  ASSERT_EQ(prefs.Load(), S_OK);
  prefs.Block()[QZFWPREFS_LAYOUT::fNewMenus] = 0;
  ASSERT_EQ(prefs.Save(), S_OK);
  const std::string saved = ReadFile();
  // The file beside the target cannot be made: the save fails, the old file stays whole.
  const std::wstring beside = path_ + kQzWholeFileSideSuffix;
  // A folder with the side file's name blocks the creation of that file.
  CreateDirectoryW(beside.c_str(), nullptr);
  prefs.Block()[QZFWPREFS_LAYOUT::fShowSplash] = 0;
  // Save answers S_OK even though the write failed; only lastWriteResult tells the two apart.
  EXPECT_EQ(prefs.Save(), S_OK);
  EXPECT_TRUE(FAILED(prefs.lastWriteResult));
  // Left in place, this folder would keep TearDown from removing the test's folder, which has to
  // be empty.
  RemoveDirectoryW(beside.c_str());
  EXPECT_EQ(ReadFile(), saved);
  prefs.Free();
}

// Mutated preference files from a fixed seed: every load returns an HRESULT,
// never crashes, and the block keeps a valid layout.
TEST_F(PrefsTest, MutatedPreferenceFilesNeverCrash) {
  const std::string seed =
      "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n\r\n<ROOT>\r\n  <PREFS>\r\n" +
      Pref("dwSplashDelay", "Int32", "1", "1500") + "\r\n" + Pref("flUIBlendLevel", "Double", "1", "0.3") + "\r\n" +
      Pref("szCurrentSkyn", "String", "1", "Skin &#38; co.zip") + "\r\n" + Pref("fNewMenus", "Bool", "1", "FALSE") +
      "\r\n  </PREFS>\r\n\r\n</ROOT>\r\n";
  // The standard fixes the number sequence of mt19937, and only remainders and masks are taken
  // from it, so a round number names the same damaged file on each run.
  std::mt19937 random(4000);
  // Holds a zero byte in the middle, so its length is taken with sizeof less the terminator;
  // strlen would stop at that zero.
  const char kInteresting[] = "<>&;/\"'=#x0\xC3\xFF\x00\r\n -.,";
  CQzXMLParser parser;
  {
    CQzPrefsXmlRoot root;
    // The undamaged text must parse and give exactly four preferences, or the upper bound of four
    // in the loop would mean nothing.
    ASSERT_EQ(parser.ParseMemory(seed.data(), static_cast<DWORD>(seed.size()), &root, nullptr), S_OK);
    ASSERT_EQ(root.prefs.GetChildCount(), 4);
  }
  for (int round = 0; round < 3000; ++round) {
    std::string xml = seed;
    const int edits = 1 + static_cast<int>(random() % 5);
    // Stops once the text is empty, as the remainder by its size would then divide by zero.
    for (int e = 0; e < edits && !xml.empty(); ++e) {
      const size_t at = random() % xml.size();
      // Overwrites one byte, removes one to six, inserts a character that matters to the parser,
      // or cuts off the rest. A cut at position 0 leaves an empty text.
      switch (random() % 4) {
        case 0: xml[at] = static_cast<char>(random() & 0xFF); break;
        case 1: xml.erase(at, 1 + random() % 6); break;
        case 2: xml.insert(at, 1, kInteresting[random() % (sizeof(kInteresting) - 1)]); break;
        case 3: xml.resize(at); break;
      }
    }
    CQzPrefsXmlRoot root;
    CQzErrorLog log;
    ASSERT_EQ(log.Init(), S_OK);
    const HRESULT hr = parser.ParseMemory(xml.data(), static_cast<DWORD>(xml.size()), &root, &log);
    if (FAILED(hr)) {
      EXPECT_GE(log.Count(QZERRORLOG_ALL), 1) << "round " << round << ": a refusal is logged";
    } else {
      EXPECT_EQ(hr, S_OK) << "round " << round;
      EXPECT_LE(root.prefs.GetChildCount(), 4) << "round " << round;  // a few bytes make no fifth preference
    }
    // One round in 20 makes 150 of the 3000.
    if (round % 20 == 0) {  // end to end through the store, fewer rounds (file I/O)
      WriteFile(xml);
      CQzFRMWRKPrefs prefs;
      ASSERT_EQ(prefs.Init(), S_OK);
      EXPECT_EQ(prefs.Load(), S_OK);
      const wchar_t* skin = prefs.GetText(QZFWPREFS_LAYOUT::szCurrentSkyn);
      // A name without its terminating zero inside the 260 characters would measure 260 or more.
      EXPECT_LT(lstrlenW(skin), 260);
      prefs.Free();
    }
  }
}

// A yes or no stored as another number is yes, as the writer writes it back.
TEST_F(PrefsTest, AYesOrNoOfAnotherNumberIsYes) {
  WriteFile(Doc(Pref("fShowCmdErrors", "Bool", "1", "7") + Pref("fNewMenus", "Bool", "1", "-3")));
  CQzFRMWRKPrefs prefs;
  ASSERT_EQ(prefs.Init(), S_OK);
  ASSERT_EQ(prefs.Load(), S_OK);
  // Both 7 and -3 are non-zero and read as exactly 1, so code that compares with 1 works too.
  EXPECT_EQ(prefs.GetInt(QZFWPREFS_LAYOUT::fShowCmdErrors), 1);
  EXPECT_EQ(prefs.GetInt(QZFWPREFS_LAYOUT::fNewMenus), 1);
  prefs.Free();
}

// The same file written by the store's own writer, mutated by the shared
// mutations over a seed table: each load answers within the read limits with
// a block of sound values, and what it saves loads and saves again to the
// same file.
TEST_F(PrefsTest, MutatedSavedFilesLoadSoundAndSaveStably) {
  // Builds the starting file with the store itself: a name with markup characters, a fraction, a
  // number and a switch, all different from their defaults so that Save writes them.
  CQzFRMWRKPrefs source;
  source.saveEnabled = TRUE;
  ASSERT_EQ(source.Init(), S_OK);
  ASSERT_EQ(source.Load(), S_OK);
  lstrcpyW(reinterpret_cast<wchar_t*>(source.Block() + QZFWPREFS_LAYOUT::szCurrentSkyn), L"Dark & <Bold>.zip");
  const double blend = 0.125;
  memcpy(source.Block() + QZFWPREFS_LAYOUT::flUIBlendLevel, &blend, 8);
  const int32_t delay = 1500, off = 0;
  memcpy(source.Block() + QZFWPREFS_LAYOUT::dwSplashDelay, &delay, 4);
  memcpy(source.Block() + QZFWPREFS_LAYOUT::fNewMenus, &off, 4);
  ASSERT_EQ(source.Save(), S_OK);
  source.Free();
  const std::string real = ReadFile();
  const std::vector<uint8_t> good(real.begin(), real.end());
  // Loads the current file, checks the values, saves, and returns the text of the file that
  // results. The seed serves only for messages; the input size feeds the read limits.
  auto loadAndSave = [&](unsigned seed, size_t input) {
    CQzFRMWRKPrefs prefs;
    prefs.saveEnabled = TRUE;
    EXPECT_EQ(prefs.Init(), S_OK);
    // Starts as a failure, so a Load that was never run could not pass for a success.
    HRESULT hr = E_FAIL;
    const test_mutation::ReadCost cost = test_mutation::MeasureRead([&] { hr = prefs.Load(); });
    EXPECT_TRUE(test_mutation::WithinReadLimits(cost, input)) << "seed " << seed;
    EXPECT_EQ(hr, S_OK) << "seed " << seed;
    for (uint32_t offset : {QZFWPREFS_LAYOUT::flUIBlendLevel, QZFWPREFS_LAYOUT::flUISaturationLevel}) {
      const double level = prefs.GetDouble(offset);
      // Loading does not apply a row's range, so a damaged number may be far too large; it must
      // still not be infinite or NaN.
      EXPECT_TRUE(std::isfinite(level)) << "seed " << seed << " level " << level;
    }
    EXPECT_LT(lstrlenW(prefs.GetText(QZFWPREFS_LAYOUT::szCurrentSkyn)), 260) << "seed " << seed;
    EXPECT_EQ(prefs.Save(), S_OK);
    prefs.Free();
    // If no changed row survived, Save has removed the file and this is the missing-file marker.
    // The second pass then loads defaults and returns the marker again.
    return ReadFile();
  };
#ifdef TAVRO_LONG_SEED_TABLES
  const unsigned seeds = 5000;
#else
  const unsigned seeds = 150;
#endif
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    const std::vector<uint8_t> bytes = test_mutation::Mutate(good, seed);
    WriteFile(std::string(bytes.begin(), bytes.end()));
    const std::string first = loadAndSave(seed, bytes.size());
    // Starts from the file the first pass saved. That pass may drop or correct damaged rows, but
    // what it wrote must come through another load and save unchanged.
    const std::string second = loadAndSave(seed, first.size());
    EXPECT_EQ(first, second) << "seed " << seed;
    // Also sees failures from inside the lambda. Stopping at the first bad seed keeps the output
    // short and names the seed to repeat.
    if (HasFailure()) {
      ADD_FAILURE() << "seed " << seed;
      return;
    }
  }
}

}  // namespace
