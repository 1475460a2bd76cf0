// Save As with the source media copied into a folder that already holds a
// file of the same name and one of the project's media, as a user does it:
// File > Save As, the copy-media box ticked, the source media chosen in the
// copy options. The copy takes a numbered name ("tone8 - 1.wav") beside the
// file that was there, which stays byte for byte as it was, and the user is
// told so in an information box once the project is saved; the saved
// project's event plays the numbered copy (sox's decode of the tone, sample
// for sample). The media already in the project's new folder is not copied
// again: its event still plays it there.
#include <windows.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <string>

#include "kernel/vocabulary/commandids.h"
#include "model/core/track.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/midicapture.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr uint32_t kCopyNamesToneRate = 44100;
constexpr int kCopyNamesToneChannels = 2;
constexpr int kCopyNamesCopyBox = 1426;
constexpr int kCopyNamesSourceButton = 1812;
constexpr wchar_t kCopyNamesOptionsTitle[] = L"Copy Media Options";
// The information box's text (the numbered copy keeps the file that was there).
constexpr wchar_t kCopyNamesRenamedText[] = L"numbered name";


void CopyNamesClickMiddle(HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  const LPARAM where = MAKELPARAM(r.right / 2, r.bottom / 2);
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, where);
  PostMessageW(control, WM_LBUTTONUP, 0, where);
}

const EventSeen* CopyNamesEventEndingIn(const ProjectSeen& seen, const wchar_t* fileName) {
  for (const EventSeen& event : seen.events) {
    const size_t slash = event.mediaPath.find_last_of(L'\\');
    const std::wstring name = slash == std::wstring::npos ? event.mediaPath : event.mediaPath.substr(slash + 1);
    if (_wcsicmp(name.c_str(), fileName) == 0) return &event;
  }
  return nullptr;
}

class CopyMediaNamesJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    if (MediaFolder().empty()) GTEST_SKIP() << "the journey media are missing";
  }
};

TEST_F(CopyMediaNamesJourney, ACopyTakesANumberedNameBesideTheFileThereAndMediaInTheFolderStay) {
  const StoreSnapshot store;  // the copy options and the last project folder are remembered
  const std::wstring work = WorkFolder(L"CopyMediaNames");
  const std::wstring sources = work + L"sources\\";
  const std::wstring target = work + L"saved\\";
  CreateDirectoryW(sources.c_str(), nullptr);
  CreateDirectoryW(target.c_str(), nullptr);
  // A run before this one left its files: Save As would ask to replace them.
  for (const wchar_t* left : {L"named.tav", L"tone8 - 1.wav", L"tone8 - 2.wav", L"sine1k - 1.wav"})
    DeleteFileW((target + left).c_str());
  const std::wstring tone = sources + L"tone8.wav";
  const std::wstring there = target + L"tone8.wav";  // another file under the tone's name
  const std::wstring inFolder = target + L"sine1k.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone8.wav").c_str(), tone.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), there.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"sine1k.wav").c_str(), inFolder.c_str(), FALSE));
  const std::string thereBefore = ReadText(there);
  const std::string inFolderBefore = ReadText(inFolder);
  const std::wstring project = sources + L"two.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone) + L" " + Quoted(inFolder), project));
  const std::wstring saved = target + L"named.tav";

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_SAVE_AS, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Save Project As" && (FindControl(dialog, cmb13) || FindControl(dialog, edt1));
  })) << program.Failure();
  HWND name = FindControl(dialog, cmb13) ? FindControl(dialog, cmb13) : FindControl(dialog, edt1);
  HWND copyBox = FindControl(dialog, kCopyNamesCopyBox);
  ASSERT_NE(copyBox, nullptr);
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(saved.c_str()));
  if (SendMessageW(copyBox, BM_GETCHECK, 0, 0) != BST_CHECKED) CopyNamesClickMiddle(copyBox);
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(copyBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000));
  program.ClickBoxButton(dialog, IDOK);
  HWND options = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    options = program.OpenBox();
    return options && WindowText(options) == kCopyNamesOptionsTitle;
  })) << program.Failure();
  HWND source = FindControl(options, kCopyNamesSourceButton);
  ASSERT_NE(source, nullptr);
  CopyNamesClickMiddle(source);
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(source, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000));
  program.ClickBoxButton(options, IDOK);

  // Saved, then told of the numbered name.
  HWND told = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    told = program.OpenBox();
    return told && program.BoxText(told).find(kCopyNamesRenamedText) != std::wstring::npos;
  })) << program.Failure();
  EXPECT_TRUE(SUCCEEDED(ReadProject(saved).opened)) << "the project is saved before the box tells of the name";
  program.ClickBoxButton(told, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  const std::wstring copy = target + L"tone8 - 1.wav";
  const EventSeen* toneEvent = CopyNamesEventEndingIn(seen, L"tone8 - 1.wav");
  ASSERT_NE(toneEvent, nullptr) << "the tone's event plays the numbered copy";
  EXPECT_EQ(_wcsicmp(toneEvent->mediaPath.c_str(), copy.c_str()), 0) << Narrow(toneEvent->mediaPath);
  EXPECT_EQ(CopyNamesEventEndingIn(seen, L"tone8.wav"), nullptr) << "no event plays the file that was there";
  const Sound peer = ReadRawFloats(MediaFolder() + L"tone8.sox.f32", kCopyNamesToneRate, kCopyNamesToneChannels);
  const Sound copied = ReadWave(copy);
  ASSERT_GT(peer.Frames(), 0);
  ASSERT_EQ(copied.Frames(), peer.Frames());
  EXPECT_TRUE(copied.samples == peer.samples) << "the copy does not hold sox's decode of the tone";
  EXPECT_TRUE(ReadText(there) == thereBefore) << "the file that was there is kept as it was";
  EXPECT_EQ(GetFileAttributesW((target + L"tone8 - 2.wav").c_str()), INVALID_FILE_ATTRIBUTES) << "one copy";

  const EventSeen* sineEvent = CopyNamesEventEndingIn(seen, L"sine1k.wav");
  ASSERT_NE(sineEvent, nullptr) << "the media in the folder is played where it is";
  EXPECT_EQ(_wcsicmp(sineEvent->mediaPath.c_str(), inFolder.c_str()), 0) << Narrow(sineEvent->mediaPath);
  EXPECT_EQ(GetFileAttributesW((target + L"sine1k - 1.wav").c_str()), INVALID_FILE_ATTRIBUTES)
      << "media already in the folder are not copied";
  EXPECT_TRUE(ReadText(inFolder) == inFolderBefore);
  EXPECT_TRUE(ReadText(tone) == ReadText(MediaFolder() + L"tone8.wav")) << "the source stays as it was";
}

}  // namespace
}  // namespace journey
