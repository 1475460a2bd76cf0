// The data CD: the disc's files and its "Autorun.inf", the burn's phases in
// the progress window, a cancel, erasing, the test write before the burn,
// and the command's options dialog as a user answers it, on this machine
// (no recorder) and with a disc library of the test's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "model/lifecycle/projectlifecycle.h"
#include "render/makemovie/datacd.h"
#include "render/makemovie/movieviewer.h"
#include "render/makemovie/renderwizcontrols.h"
#include "render/makemovie/renderwizpaths.h"
#include "render/makemovie/tests/fakedisc.h"
#include "render/makemovie/tests/testboxes.h"
#include "ui/tests/dialogdriver.h"

namespace {

// Process id and tick count keep folders of different runs apart; two calls with the same name
// within one tick would share a path.
std::wstring NewFolder(const wchar_t* name) {
  wchar_t base[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, base);
  std::wstring folder = std::wstring(base) + name + std::to_wstring(GetCurrentProcessId()) + L"_" +
                        std::to_wstring(GetTickCount());
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

std::wstring ProgramFolder() { return MovieViewer_TemplateFolder(); }

TEST(DataCdFiles, TheDiscHoldsTheAutorunFileTheMovieAndWhatTheyOpen) {
  // This folder has no help page to offer, so the first list must hold exactly two files.
  const std::wstring empty = NewFolder(L"datacd program ");
  const std::wstring movie = L"C:\\Movies\\My trip.wmv";
  // The name on the disc replaces the blank with an underscore, while the label in the autorun
  // text keeps the blank and drops the extension.
  EXPECT_EQ(DataCd_DiscName(movie), L"\\My_trip.wmv");
  EXPECT_EQ(DataCd_AutorunText(movie, DataCd_DiscName(movie)),
            "[autorun]\r\nlabel=My trip\r\nshellexecute=\\My_trip.wmv\r\n");

  std::vector<DataCdFile> files = DataCd_FileList(L"C:\\t\\a1.inf", movie, false, L"", L"", empty);
  ASSERT_EQ(files.size(), 2u) << "nothing but the autorun file and the movie";
  EXPECT_EQ(files[0].discName, L"\\Autorun.inf");
  EXPECT_EQ(files[1].discName, L"\\My_trip.wmv");

  // Beside the program: the help page when no web page was written.
  files = DataCd_FileList(L"C:\\t\\a1.inf", movie, true, L"C:\\Setup\\player setup.exe", L"", ProgramFolder());
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[2].discName, L"\\player setup.exe") << "the installer keeps its name";
  EXPECT_EQ(files[3].discName, L"\\Help_me.htm");
  // A web page takes the help page's place and is what the disc opens.
  files = DataCd_FileList(L"C:\\t\\a1.inf", movie, false, L"", L"C:\\Movies\\My trip_wmv.htm", ProgramFolder());
  // The program folder is the same as before, yet the help page is absent: autorun file, movie and
  // web page make three.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[2].discName, L"\\My_trip_wmv.htm");
  EXPECT_EQ(DataCd_AutorunText(movie, files[2].discName),
            "[autorun]\r\nlabel=My trip\r\nshellexecute=\\My_trip_wmv.htm\r\n");
  RemoveDirectoryW(empty.c_str());
}

// Gives each test a folder with one 5,000-byte file standing for the movie. The fake disc and the
// box recorder are members, so they exist before SetUp and outlast TearDown.
class DataCdBurn : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = NewFolder(L"datacd burn ");
    movie_ = folder_ + L"\\My trip.avi";
    RenderWiz_WriteFile(movie_, std::string(5000, 'm'));
    files_ = {{movie_, L"\\My_trip.avi"}};
  }
  // Deletes only the file that movie_ names at the end, and the folder goes only if it is then
  // empty. A test that points movie_ elsewhere must delete the first file itself.
  void TearDown() override {
    DeleteFileW(movie_.c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  std::wstring folder_, movie_;
  std::vector<DataCdFile> files_;
  FakeDisc disc_;
  TestBoxes boxes_;
};

TEST_F(DataCdBurn, ThePhasesShowTheirTextsAndATestWriteItsOwn) {
  // The first call turns on the last two options, eject and underrun protection. The second is a
  // test write with both off, so each burn's flags must equal one single value.
  ASSERT_EQ(DataCd_Burn(nullptr, nullptr, L"My trip", files_, FALSE, 8, 1, FALSE, TRUE, TRUE), S_OK);
  ASSERT_EQ(DataCd_Burn(nullptr, nullptr, L"My trip", files_, TRUE, 8, 1, FALSE, FALSE, FALSE), S_OK);
  ASSERT_EQ(disc_.burns.size(), 2u);
  const FakeDisc::Burn& burn = disc_.burns[0];
  EXPECT_EQ(burn.params.flags, kDiscBurnUnderrunProtection);
  EXPECT_EQ(disc_.burns[1].params.flags, kDiscBurnTestWrite);
  EXPECT_STREQ(burn.params.volumeLabel, L"My trip");
  EXPECT_EQ(burn.params.writeSpeed, 8);
  // The text of each phase is up when the next status is read.
  const UINT burnTexts[] = {1668, 1669, 1670, 1671, 1672};
  const UINT testTexts[] = {1663, 1664, 1665, 1666, 1667};
  for (int phase = 0; phase < 5; ++phase) {
    // Entry 0 is read before the first phase has set its text, so phase n is found at n + 1; phase
    // 4 therefore needs at least six entries.
    ASSERT_GT(burn.texts.size(), static_cast<size_t>(phase + 1));
    EXPECT_EQ(burn.texts[phase + 1], QzGetString(nullptr, burnTexts[phase])) << phase;
    EXPECT_EQ(disc_.burns[1].texts[phase + 1], QzGetString(nullptr, testTexts[phase])) << phase;
  }
  EXPECT_EQ(disc_.ejects, 1) << "only the first burn asked to eject";
  EXPECT_EQ(disc_.opened, 0) << "the recorders opened for the burns are closed";
  EXPECT_EQ(FindWindowW(L"#32770", L"Burning"), nullptr) << "the progress window is gone";
}

TEST_F(DataCdBurn, CancelStopsTheBurnerOnceTheUserConfirms) {
  // The burn never finishes by itself, so the call can return only through the cancel.
  disc_.endless = true;
  EXPECT_EQ(DataCd_Burn(nullptr, nullptr, L"x", files_, FALSE, 0, 1, FALSE, FALSE, FALSE), QZ_E_CANCELLED);
  EXPECT_EQ(disc_.aborts, 1);
  EXPECT_TRUE(boxes_.Saw(QzGetString(nullptr, 47422)));
  ASSERT_EQ(disc_.shown.size(), 1u);
  EXPECT_EQ(disc_.shown[0], QZ_E_CANCELLED);
}

TEST_F(DataCdBurn, OnlyARewritableDiscThatIsNotBlankIsErased) {
  struct Case {
    bool rewritable, blank, erase;
    int erases;
  };
  // The first row meets all three conditions. Each later row breaks just one: the disc is blank,
  // it is not rewritable, or erasing was not asked for.
  const Case cases[] = {{true, false, true, 1}, {true, true, true, 0}, {false, false, true, 0}, {true, false, false, 0}};
  for (const Case& c : cases) {
    disc_.rewritable = c.rewritable;
    disc_.blank = c.blank;
    // The counter adds up over burns, so it is reset for each row.
    disc_.erases = 0;
    EXPECT_EQ(DataCd_Burn(nullptr, nullptr, L"x", files_, FALSE, 0, 1, c.erase, FALSE, FALSE), S_OK);
    EXPECT_EQ(disc_.erases, c.erases) << c.rewritable << c.blank << c.erase;
  }
}

TEST_F(DataCdBurn, AFileTheBurnerRefusesStopsBeforeTheBurn) {
  // This file is never created, which makes the burner refuse it.
  files_.push_back({folder_ + L"\\gone.htm", L"\\gone.htm"});
  EXPECT_EQ(DataCd_Burn(nullptr, nullptr, L"x", files_, FALSE, 0, 1, FALSE, FALSE, FALSE),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // The fake keeps an entry even for a refused burn, so the empty list of texts, not the count,
  // shows that nothing started.
  ASSERT_EQ(disc_.burns.size(), 1u);
  EXPECT_TRUE(disc_.burns[0].texts.empty()) << "no status was read: no burn started";
  ASSERT_EQ(disc_.shown.size(), 1u) << "the library explains it";
}

// The command as a user meets it: the options dialog, answered with mouse
// and key messages, then the burns.
class DataCdCommand : public DataCdBurn {
 protected:
  // The base runs first because the image path below needs its folder. The preferences are copied
  // whole, since the command writes the dialog's choices into them, and TearDown puts them back
  // for later tests.
  void SetUp() override {
    DataCdBurn::SetUp();
    saved_ = new AppPrefs(g_appPrefs);
    g_appPrefs.makeMovie.testWriteBeforeBurn = 0;
    lstrcpynW(g_appPrefs.folders.multimediaBurnImagePath, folder_.c_str(), MAX_PATH);
    project_ = Project_Create(TRUE, 0);
    ASSERT_NE(project_, nullptr);
  }
  void TearDown() override {
    Project_Destroy(project_, TRUE, FALSE);
    g_appPrefs = *saved_;
    delete saved_;
    DataCdBurn::TearDown();
  }
  // Burns the existing movie with the test write set as asked.
  void BurnExisting(bool test, bool burnAfterTest) {
    // Click toggles the check box, and a former run in the same test leaves this preference at 1.
    // Without the reset, the second test write would be switched off instead of on.
    g_appPrefs.makeMovie.testWriteBeforeBurn = 0;
    // The driver must exist before the command is called, because the command does not return
    // until its dialog has been answered. A step with nothing to click still takes its turn.
    DialogDriver driver({
        [](HWND d) { DialogDriver::Click(d, IDC_DATACD_EXISTING); },
        [this](HWND d) { DialogDriver::Type(d, IDC_DATACD_EXISTING_PATH, movie_); },
        // The test write starts off, the burn after it on.
        [test](HWND d) {
          if (test) DialogDriver::Click(d, IDC_DATACD_TEST);
        },
        [burnAfterTest](HWND d) {
          if (!burnAfterTest) DialogDriver::Click(d, IDC_DATACD_BURN_AFTER_TEST);
        },
        [](HWND d) { DialogDriver::Click(d, IDOK); },
    });
    // The result is 0 even when the test write fails or the movie does not fit, so callers must
    // look at the recorded burns to learn what happened.
    EXPECT_EQ(DataCd_RenderAndBurn(nullptr, project_), 0);
    EXPECT_TRUE(driver.finished());
    EXPECT_FALSE(driver.gaveUp());
  }
  AppPrefs* saved_ = nullptr;
  QZPROJECT* project_ = nullptr;
};

TEST_F(DataCdCommand, ATestWriteIsFollowedByTheBurnUnlessItFailed) {
  BurnExisting(true, true);
  ASSERT_EQ(disc_.burns.size(), 2u);
  EXPECT_EQ(disc_.burns[0].params.flags & kDiscBurnTestWrite, kDiscBurnTestWrite);
  EXPECT_EQ(disc_.burns[1].params.flags & kDiscBurnTestWrite, 0u);
  // Only the first two files are fixed here; others, such as a help page, may follow them.
  ASSERT_GE(disc_.burns[1].files.size(), 2u);
  EXPECT_EQ(disc_.burns[1].files[0].discName, L"\\Autorun.inf");
  EXPECT_EQ(disc_.burns[1].files[1].discName, L"\\My_trip.avi");
  EXPECT_EQ(g_appPrefs.makeMovie.testWriteBeforeBurn, 1) << "remembered";

  disc_.burns.clear();
  // The single failure is used by the first burn, which is the test write.
  disc_.results = {E_FAIL};
  BurnExisting(true, true);
  EXPECT_EQ(disc_.burns.size(), 1u) << "a failed test stops before the burn";

  disc_.burns.clear();
  // Without this, the scripted failure could reach the next burn.
  disc_.results.clear();
  BurnExisting(false, true);
  ASSERT_EQ(disc_.burns.size(), 1u);
  EXPECT_EQ(disc_.burns[0].params.flags & kDiscBurnTestWrite, 0u);
}

TEST_F(DataCdCommand, AMovieTooLargeForTheDiscIsNotBurned) {
  // The 5,000-byte movie needs three blocks of 2,048 bytes, so one free block is too few even
  // before the autorun file is counted.
  disc_.freeBlocks = 1;  // 2,048 bytes
  BurnExisting(false, false);
  EXPECT_TRUE(disc_.burns.empty());
  EXPECT_TRUE(boxes_.Saw(QzGetString(nullptr, 47402)));
}

// A second of 48 kHz stereo silence as a wave file.
std::string WaveFile() {
  // 48,000 frames of two 16-bit samples, 4 bytes each, make 192,000 bytes.
  const uint32_t bytes = 48000 * 4;
  std::string file = "RIFF";
  // Appends the low n bytes of v, lowest first, as RIFF requires: word(16, 2) gives 10 00 in
  // hexadecimal.
  auto word = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) file += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // The RIFF size leaves out its own 8-byte header: 36 bytes of remaining headers plus 192,000 of
  // data give 192,036, in a file of 192,044.
  word(36 + bytes, 4);
  file += "WAVEfmt ";
  // In order: chunk size 16, PCM, two channels, 48,000 Hz, 192,000 bytes a second, 4 bytes a
  // frame, 16 bits a sample. The byte rate and frame size must agree with the other fields.
  word(16, 4), word(1, 2), word(2, 2), word(48000, 4), word(48000 * 4, 4), word(4, 2), word(16, 2);
  file += "data";
  word(bytes, 4);
  file += std::string(bytes, '\0');
  return file;
}

// The whole data CD with its web page, burned into a folder that stands for
// the disc: the peer reads the autorun file, parses the page and plays the movie.
TEST_F(DataCdCommand, TheDiscOpensItsWebPageForThePeer) {
  wchar_t peer[MAX_PATH] = L"";
  // Runs only where the environment names a peer folder; elsewhere the test is skipped, not
  // failed. The disc folder is left in place afterwards for the peer to read.
  if (!GetEnvironmentVariableW(L"TAVRO_MAKEMOVIE_PEER_DIR", peer, MAX_PATH)) GTEST_SKIP() << "no peer folder";
  disc_.discFolder = std::wstring(peer) + L"\\disc";
  CreateDirectoryW(disc_.discFolder.c_str(), nullptr);
  // The file from SetUp goes now, since TearDown will delete only the wave file that movie_ names
  // from here on.
  DeleteFileW(movie_.c_str());
  movie_ = folder_ + L"\\My trip.wav";
  ASSERT_TRUE(RenderWiz_WriteFile(movie_, WaveFile()));
  DialogDriver driver({
      [](HWND d) { DialogDriver::Click(d, IDC_DATACD_EXISTING); },
      [this](HWND d) { DialogDriver::Type(d, IDC_DATACD_EXISTING_PATH, movie_); },
      [](HWND d) { DialogDriver::Click(d, IDC_DATACD_WEBPAGE); },
      [](HWND d) { DialogDriver::Click(d, IDOK); },
  });
  EXPECT_EQ(DataCd_RenderAndBurn(nullptr, project_), 0);
  EXPECT_TRUE(driver.finished());
  ASSERT_EQ(disc_.burns.size(), 1u);
  // The page's name is built from the movie's, with the extension's dot turned into an underscore.
  // Invalid attributes mean the file no longer exists.
  EXPECT_EQ(GetFileAttributesW((folder_ + L"\\My trip_wav.htm").c_str()), INVALID_FILE_ATTRIBUTES)
      << "the page written for the disc is gone from the movie's folder";
}

// On this machine: no disc library, no recorder; the dialog says so and stays.
TEST(DataCdWithoutRecorder, TheOptionsDialogSaysNoRecorderIsThere) {
  // There is no fake disc here, so the command meets the machine's own disc support; the boxes are
  // still recorded.
  TestBoxes boxes;
  QZPROJECT* project = Project_Create(TRUE, 0);
  ASSERT_NE(project, nullptr);
  // Set by the step after OK: the dialog being still visible shows that OK was refused, and Cancel
  // then ends it.
  bool stayed = false;
  DialogDriver driver({
      [](HWND d) { DialogDriver::Click(d, IDOK); },
      [&](HWND d) { stayed = IsWindowVisible(d) != FALSE; },
      [](HWND d) { DialogDriver::Click(d, IDCANCEL); },
  });
  EXPECT_EQ(DataCd_RenderAndBurn(nullptr, project), 0);
  EXPECT_TRUE(driver.finished());
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(boxes.Saw(QzGetString(nullptr, 47420)));
  Project_Destroy(project, TRUE, FALSE);
}

}  // namespace
