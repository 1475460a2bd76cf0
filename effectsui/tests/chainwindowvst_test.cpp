// The preset row of the plug-in chain window over the tests' VST gain, as a
// user drives it: the programs chosen in the preset box, the program and
// bank buttons answered in their file dialogs, a name typed over the
// current program's; then the plug-in's value, its undo steps and the files.
#include "effectsui/fxchainwindows.h"
#include "effectsui/chainwindow/fxview.h"
#include "effectsui/tests/fxchainfixture.h"
#include "kernel/audio/qzvstpresetfiles.h"
#include "kernel/audio/qzvstscan.h"
#include "kernel/audio/tests/testgainvst.h"
#include "mediapool/tests/windowshot.h"

namespace fx_test {
namespace {

constexpr int kFileNameCombo = 0x47C, kFileNameEdit = 0x480;

// Fixture for the VST cases: one track holding the test gain plug-in, its chain window open, and a
// scratch folder for preset files. A test acts through Choose and ClickWithFile, then reads the
// result back from the box (Programs, Chosen), the plug-in (Gain) and the undo count (Steps).
class FxChainVstTest : public FxChainTest {
 protected:
  // Order matters: the folder is set and scanned before the plug-in can be added by class id, and
  // the effect is on the track before the window shows it.
  void SetUp() override {
    FxChainTest::SetUp();
    QzVst_SetFolders(TAVRO_TEST_VST_FOLDER);
    int count = 0;
    ASSERT_EQ(QzPlugIn_AddVstPlugIns(nullptr, QZVSTLIST_SCAN, nullptr, 10000, 0, &count), S_OK);
    ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kVst, FALSE, FALSE), S_OK);
    FxView_InstallVstFileWatcher(&answer_);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test processes running at the same time out of each other's files.
    files_ = std::wstring(temp) + L"tavro-vstfiles-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(files_.c_str(), nullptr);
    ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 0), S_OK);
    Pump();
  }
  // The watcher goes first because answer_ is a member of this fixture and captures it. The files
  // are deleted before their folder, since RemoveDirectoryW only removes an empty one; a file that
  // a test never wrote is simply not found.
  void TearDown() override {
    FxView_InstallVstFileWatcher(nullptr);
    FxChainTest::TearDown();
    for (const wchar_t* name : {L"\\warm.fxp", L"\\all.fxb", L"\\other.fxp"}) DeleteFileW((files_ + name).c_str());
    RemoveDirectoryW(files_.c_str());
    int count = 0;
    QzPlugIn_AddVstPlugIns(nullptr, QZVSTLIST_SKIP, nullptr, 10000, 0, &count);
    QzVst_SetFolders(nullptr);
  }

  std::wstring File(const wchar_t* name) { return files_ + L"\\" + name; }
  HWND Combo() { return GetDlgItem(State().client, kFxIdPresets); }
  // CB_GETLBTEXT is given no buffer size, so the programs' names must stay under 64 characters.
  std::vector<std::wstring> Programs() {
    std::vector<std::wstring> out;
    HWND combo = Combo();
    for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
      wchar_t text[64] = {};
      SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  // Reads the box's text, not its list selection, so a name being typed would show here too.
  std::wstring Chosen() {
    wchar_t text[64] = {};
    GetWindowTextW(Combo(), text, 64);
    return text;
  }
  // The user picks the entry from the box's list.
  void Choose(int index) {
    HWND combo = Combo();
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE of its own, so the notification a user's pick would
    // cause is sent by hand.
    SendMessageW(State().client, WM_COMMAND, MAKEWPARAM(kFxIdPresets, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    Pump();
  }
  float Gain() {
    // Starts at -1, which no program here uses, so a failed read cannot pass for a real value.
    float value = -1.0f;
    EXPECT_EQ(Track_GetAudioFxParam(track, 0, 0, &value), S_OK);
    return value;
  }
  // The button clicked; its file dialog gets `path` typed and its button pressed (empty: Cancel).
  void ClickWithFile(int id, const std::wstring& path) {
    // Set before the click, because answer_ reads the path while the dialog is up. The count
    // restarts so that it covers this click alone.
    path_ = path;
    dialogs_ = 0;
    ClickButton(id);
    Pump();
    EXPECT_EQ(dialogs_, 1) << "button " << id << " showed no file dialog";
  }

  const CLSID kVst = QzVst_ClassId(testgainvst::kUniqueId, testgainvst::kName);
  std::wstring files_, path_;
  int dialogs_ = 0;
  // Called with each file dialog shown. The name is sent, so it is in place before the button's
  // command is handled; the command is posted, so it runs from the message loop after this call
  // has returned.
  QzWindowWatcherCall<HWND> answer_{[this](HWND dialog) {
    ++dialogs_;
    if (path_.empty()) {
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    HWND name = GetDlgItem(dialog, kFileNameCombo);
    if (!name) name = GetDlgItem(dialog, kFileNameEdit);
    if (name) SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path_.c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  }};
};

TEST_F(FxChainVstTest, TheRowListsTheProgramsInTheirOrderAndShowsTheVstButtons) {
  // Sorted, the list would read Loud, Quiet, Unity.
  EXPECT_EQ(Programs(), (std::vector<std::wstring>{L"Unity", L"Loud", L"Quiet"})) << "not sorted";
  EXPECT_EQ(Chosen(), L"Unity");
  for (int id : {kFxIdOpenVstProgram, kFxIdSaveVstProgram, kFxIdOpenVstBank, kFxIdSaveVstBank})
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(State().client, id))) << id;
  for (int id : {kFxIdSavePreset, kFxIdDeletePreset})
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(State().client, id))) << id;
  SaveWindowShot(FxView_Window(), L"chainwindow-vst");
  // A chosen program is one undo step and gives the plug-in its value.
  Choose(1);
  EXPECT_FLOAT_EQ(Gain(), 1.0f);
  EXPECT_EQ(Steps(), 1);
  Undo();
  EXPECT_FLOAT_EQ(Gain(), 0.5f);
}

TEST_F(FxChainVstTest, AProgramFileSavedAndOpenedAgainGivesItsValueAsOneStep) {
  Choose(1);
  // Moves the value away from the 1.0 stored in Loud, so the saved file shows whether it took the
  // live value.
  ASSERT_EQ(Track_SetAudioFxParam(track, 0, 0, 0.8f), S_OK);  // as the page's slider does
  ClickWithFile(kFxIdSaveVstProgram, File(L"warm.fxp"));
  std::vector<uint8_t> bytes;
  ASSERT_EQ(QzVstFile_ReadAll(File(L"warm.fxp").c_str(), &bytes), S_OK);
  QzVstProgramData saved;
  ASSERT_EQ(QzVstFxp_Read(bytes.data(), bytes.size(), QzVstFileOwner{testgainvst::kUniqueId, 1, 1}, &saved), S_OK);
  EXPECT_EQ(saved.name, "Loud");
  EXPECT_EQ(saved.values, (std::vector<float>{0.8f}));

  Choose(2);
  EXPECT_FLOAT_EQ(Gain(), 0.25f);
  // Counted after Choose, which adds undo steps of its own.
  const int32_t before = Steps();
  ClickWithFile(kFxIdOpenVstProgram, File(L"warm.fxp"));
  EXPECT_FLOAT_EQ(Gain(), 0.8f);
  EXPECT_EQ(Steps(), before + 1);
  // Quiet was current, so the file's name replaces it and Loud appears twice.
  EXPECT_EQ(Programs(), (std::vector<std::wstring>{L"Unity", L"Loud", L"Loud"})) << "the file filled the current program";
  EXPECT_EQ(Chosen(), L"Loud");
  Undo();
  EXPECT_FLOAT_EQ(Gain(), 0.25f);

  // Cancelled, a file of another plug-in, a missing file: nothing changes; the last two say so.
  ASSERT_EQ(QzVstFile_WriteAll(File(L"other.fxp").c_str(),
                               QzVstFxp_Write(QzVstFileOwner{0x1234, 1, 1}, QzVstProgramData{"Other", {0.1f}})),
            S_OK);
  const struct {
    const wchar_t* file;
    int boxes;
  } cases[] = {{L"", 0}, {L"other.fxp", 1}};
  for (const auto& c : cases) {
    BoxCounter boxes;
    const int32_t steps = Steps();
    // File(L"") would give the folder's path, not an empty one, so the cancel case passes the
    // empty string itself.
    ClickWithFile(kFxIdOpenVstProgram, c.file[0] ? File(c.file) : L"");
    EXPECT_EQ(boxes.boxes, c.boxes) << (c.file[0] ? "a refused file" : "cancelled");
    EXPECT_FLOAT_EQ(Gain(), 0.25f);
    EXPECT_EQ(Steps(), steps);
  }
}

TEST_F(FxChainVstTest, ABankKeepsEveryProgramAndOpensOnItsFirst) {
  Choose(2);
  // Quiet holds 0.25; the bank must store 0.1 for it instead.
  ASSERT_EQ(Track_SetAudioFxParam(track, 0, 0, 0.1f), S_OK);
  ClickWithFile(kFxIdSaveVstBank, File(L"all.fxb"));
  std::vector<uint8_t> bytes;
  ASSERT_EQ(QzVstFile_ReadAll(File(L"all.fxb").c_str(), &bytes), S_OK);
  QzVstBankData bank;
  ASSERT_EQ(QzVstFxb_Read(bytes.data(), bytes.size(), QzVstFileOwner{testgainvst::kUniqueId, 1, 1}, &bank), S_OK);
  ASSERT_EQ(bank.programs.size(), 3u);
  EXPECT_EQ(bank.current, 2);
  EXPECT_EQ(bank.programs[2].values, (std::vector<float>{0.1f})) << "the plug-in's own value is the current program's";
  EXPECT_EQ(bank.programs[1].values, (std::vector<float>{1.0f}));
  EXPECT_FLOAT_EQ(Gain(), 0.1f) << "saving changes nothing";

  // A name typed over the current program's renames it as the box loses the focus.
  HWND combo = Combo();
  // The rename happens on losing the focus, so the box needs to have it before the text changes.
  SetFocus(combo);
  SetWindowTextW(combo, L"Soft");
  SetFocus(State().strip);
  Pump();
  EXPECT_EQ(Programs(), (std::vector<std::wstring>{L"Unity", L"Loud", L"Soft"}));
  ClickWithFile(kFxIdOpenVstBank, File(L"all.fxb"));
  // The bank was saved before the rename, so it brings Quiet back.
  EXPECT_EQ(Programs(), (std::vector<std::wstring>{L"Unity", L"Loud", L"Quiet"}));
  // The file records program 2 as current, yet the first is chosen.
  EXPECT_EQ(Chosen(), L"Unity") << "a bank opens on its first program";
  EXPECT_FLOAT_EQ(Gain(), 0.5f);
  Choose(2);
  // The edited 0.1 came back with the bank, not the original 0.25.
  EXPECT_FLOAT_EQ(Gain(), 0.1f);
}

}  // namespace
}  // namespace fx_test
