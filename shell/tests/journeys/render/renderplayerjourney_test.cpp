// The rendered file in the user's player, as a user meets it. The program
// the system opens .wav files with is, while the journey runs, a copy command
// standing in for the player, so the journey holds what the player got and
// compares it sample for sample with sox's reading of the tone's first second
// (the time selection).
// - Tools > Preview in Player: Ctrl+Shift+M over the timeline opens the dialog
//   of the same name; the user picks Wave in the project's format and clicks
//   OK. The selection is rendered to a numbered preview file of the temporary
//   folder (an untitled project's prerender folder) and handed to the player.
//   Preview files an earlier run left are gone once the program has started,
//   and those left while it runs (a read-only one too) before the preview is
//   written.
// - File > Render As: once the render is done its progress window offers
//   Open, whose click hands the file to the player and closes the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/render/renderasrun.h"

namespace journey {
namespace {

constexpr int kPreviewPlayerFormat = 1076, kPreviewPlayerTemplate = 1071;
constexpr int kPreviewPlayerOpenButton = 1723;  // the finished render window's Open
constexpr wchar_t kPreviewPlayerTemplateName[] = L"Project Settings";
constexpr wchar_t kPreviewPlayerPrefix[] = L"Tavro Raz Preview File ";
constexpr wchar_t kPreviewPlayerProgId[] = L"Tavro.JourneyPreviewPlayer";
constexpr uint32_t kPreviewPlayerRate = 44100;  // the tone's and the project's

std::wstring PreviewPlayerTemp() {
  wchar_t temp[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, temp);
  return temp;
}

bool PreviewPlayerWrite(const std::wstring& path, const char* text) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  fputs(text, f);
  fclose(f);
  return true;
}

int64_t PreviewPlayerSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string PreviewPlayerLog(const std::wstring& path) {
  std::string text;
  if (FILE* f = _wfopen(path.c_str(), L"rb")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    fclose(f);
  }
  return text;
}

// The user's player for .wav files while the journey runs: the system's
// classes open them with a command that copies the file it is given to
// `played`. What the classes held for .wav before is put back afterwards.
class PreviewPlayerRegistration {
 public:
  explicit PreviewPlayerRegistration(const std::wstring& played) {
    HKEY existing = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L".wav", 0, KEY_READ, &existing) == ERROR_SUCCESS) {
      wchar_t value[MAX_PATH] = L"";
      DWORD size = sizeof value;
      hadValue_ = RegQueryValueExW(existing, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) ==
                  ERROR_SUCCESS;
      if (hadValue_) before_ = value;
      RegCloseKey(existing);
    } else {
      madeExtension_ = true;
    }
    const std::wstring command = L"C:\\windows\\system32\\cmd.exe /c copy /y \"%1\" \"" + played + L"\"";
    const std::wstring commandKey = std::wstring(kPreviewPlayerProgId) + L"\\shell\\open\\command";
    ok_ = RegSetKeyValueW(HKEY_CLASSES_ROOT, commandKey.c_str(), nullptr, REG_SZ, command.c_str(),
                          DWORD((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS &&
          RegSetKeyValueW(HKEY_CLASSES_ROOT, L".wav", nullptr, REG_SZ, kPreviewPlayerProgId,
                          sizeof kPreviewPlayerProgId) == ERROR_SUCCESS;
  }
  ~PreviewPlayerRegistration() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kPreviewPlayerProgId);
    RegDeleteKeyW(HKEY_CLASSES_ROOT, kPreviewPlayerProgId);
    if (madeExtension_) {
      RegDeleteTreeW(HKEY_CLASSES_ROOT, L".wav");
      RegDeleteKeyW(HKEY_CLASSES_ROOT, L".wav");
    } else if (hadValue_) {
      RegSetKeyValueW(HKEY_CLASSES_ROOT, L".wav", nullptr, REG_SZ, before_.c_str(),
                      DWORD((before_.size() + 1) * sizeof(wchar_t)));
    } else {
      HKEY key = nullptr;
      if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L".wav", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, nullptr);
        RegCloseKey(key);
      }
    }
  }
  bool Registered() const { return ok_; }

 private:
  bool madeExtension_ = false, hadValue_ = false, ok_ = false;
  std::wstring before_;
};

// What the player got is the tone's first second (the time selection), as
// sox reads both: empty when so, else what differs.
std::string PreviewPlayerGotTheSelection(const std::wstring& played, const std::wstring& source,
                                         const std::wstring& work) {
  const std::wstring ours = work + L"ours.f32", theirs = work + L"theirs.f32";
  if (RunHostProgram("sox", {UnixPath(played), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(ours)}, work))
    return "sox cannot read what the player got: " + PreviewPlayerLog(work + L"peer.log");
  if (RunHostProgram("sox", {UnixPath(source), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(theirs), "trim",
                             "0", "1"},
                     work))
    return "sox cannot read the tone: " + PreviewPlayerLog(work + L"peer.log");
  const Sound mine = ReadRawFloats(ours, kPreviewPlayerRate, 2), tone = ReadRawFloats(theirs, kPreviewPlayerRate, 2);
  if (mine.Frames() != tone.Frames())
    return std::to_string(mine.Frames()) + " frames, not the " + std::to_string(tone.Frames()) + " of one second";
  double worst = 0;
  for (size_t i = 0; i < mine.samples.size(); ++i)
    worst = std::max(worst, std::fabs(double(mine.samples[i]) - tone.samples[i]));
  if (worst != 0.0) return "a sample differs from sox's reading of the tone by " + std::to_string(worst);
  return "";
}

TEST(RenderPlayerJourney, PreviewInPlayerPlaysTheSelectionAndOldPreviewFilesGo) {
  const KeyTreeSnapshot settings(L"");  // the template memory and window places its run keeps put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"preview in player");
  const std::wstring source = MediaFolder() + L"tone8.wav", played = work + L"played.wav";
  const std::wstring temp = PreviewPlayerTemp();
  const std::wstring leftByAnEarlierRun = temp + kPreviewPlayerPrefix + L"0000.wav";
  const std::wstring leftWhileRunning = temp + kPreviewPlayerPrefix + L"0001.wav";
  const std::wstring leftReadOnly = temp + kPreviewPlayerPrefix + L"notes.txt";
  ASSERT_TRUE(PreviewPlayerWrite(leftByAnEarlierRun, "an earlier run's preview"));
  PreviewPlayerRegistration player(played);
  ASSERT_TRUE(player.Registered());

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"\"" + source + L"\" -TIMESELECT:0;1")) << program.Failure();
  EXPECT_FALSE(FileExists(leftByAnEarlierRun)) << "the start-up leaves an earlier run's preview file";
  ASSERT_TRUE(PreviewPlayerWrite(leftWhileRunning, "a preview of this run"));
  ASSERT_TRUE(PreviewPlayerWrite(leftReadOnly, "kept read-only"));
  SetFileAttributesW(leftReadOnly.c_str(), FILE_ATTRIBUTE_READONLY);

  program.AllowBoxes(true);
  program.PressKeys({VK_CONTROL, VK_SHIFT, 'M'});
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Preview in Player";
  })) << "no Preview in Player dialog: " << program.Failure();
  std::string seen;
  ASSERT_TRUE(ChooseItem(dialog, kPreviewPlayerFormat, L".wav", &seen)) << seen;
  ASSERT_TRUE(ChooseItem(dialog, kPreviewPlayerTemplate, kPreviewPlayerTemplateName, &seen)) << seen;
  program.ClickBoxButton(dialog, IDOK);

  // The player has the whole file once its copy is as long as the preview.
  const std::wstring preview = leftByAnEarlierRun;  // the first free number again
  HWND left = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    left = program.OpenBox();
    // A progress window still open once its work is done is closed as the user does.
    if (left && left != dialog && GetDlgItem(left, IDCANCEL) && WindowText(GetDlgItem(left, IDCANCEL)) == L"Close")
      program.ClickBoxButton(left, IDCANCEL);
    const int64_t size = PreviewPlayerSize(played);
    return size > 0 && size == PreviewPlayerSize(preview) && !program.OpenBox();
  })) << "the player got no preview: " << program.Failure() << " box: " << (left ? Narrow(program.BoxText(left)) : "none");
  program.AllowBoxes(false);
  EXPECT_FALSE(FileExists(leftWhileRunning)) << "the preview leaves a preview file of this run";
  EXPECT_FALSE(FileExists(leftReadOnly)) << "the preview leaves a read-only preview file";
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  SetFileAttributesW(leftReadOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(leftReadOnly.c_str());
  DeleteFileW(leftWhileRunning.c_str());
  DeleteFileW(preview.c_str());

  EXPECT_EQ(PreviewPlayerGotTheSelection(played, source, work), "");
}

TEST(RenderPlayerJourney, TheFinishedRendersOpenButtonPlaysTheFile) {
  const KeyTreeSnapshot settings(L"");  // the render formats and window places its run keeps put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"render open in player");
  const std::wstring source = MediaFolder() + L"tone8.wav", played = work + L"played.wav";
  PreviewPlayerRegistration player(played);
  ASSERT_TRUE(player.Registered());
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"\"" + source + L"\" -TIMESELECT:0;1")) << program.Failure();
  std::wstring rendered;
  HWND dialog = nullptr;
  ASSERT_EQ(StartRenderThroughTheDialog(program, L".wav", kPreviewPlayerTemplateName, work + L"rendered.wav", &rendered,
                                        &dialog),
            "");
  // The progress window's Cancel reads Close once the render is done, and
  // Open is shown and enabled: the window relabels Cancel first, so the
  // wait is for both (a look between the two finds Open still greyed).
  HWND progress = nullptr, open = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    progress = program.OpenBox();
    if (!progress || progress == dialog || !GetDlgItem(progress, IDCANCEL) ||
        WindowText(GetDlgItem(progress, IDCANCEL)) != L"Close")
      return false;
    open = GetDlgItem(progress, kPreviewPlayerOpenButton);
    return open && IsWindowVisible(open) && IsWindowEnabled(open);
  })) << "no finished render window with its Open button: " << program.Failure()
      << (open ? (IsWindowVisible(open) ? " (Open greyed)" : " (Open hidden)") : "");
  program.ClickBoxButton(progress, kPreviewPlayerOpenButton);
  ASSERT_TRUE(program.WaitUntil([&] {
    const int64_t size = PreviewPlayerSize(played);
    return size > 0 && size == PreviewPlayerSize(rendered) && !program.OpenBox();
  })) << "the player got no file, or the window stayed: " << program.Failure();
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_EQ(PreviewPlayerGotTheSelection(played, source, work), "");
}

}  // namespace
}  // namespace journey
