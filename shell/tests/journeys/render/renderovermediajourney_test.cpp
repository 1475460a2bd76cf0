// File > Render As onto a file the project plays: the dialog asks first,
// naming the file; Cancel keeps the dialog open with the file untouched,
// and the dialog's own Cancel leaves the program as it was.
#include <gtest/gtest.h>

#include <string>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

constexpr int kOverMediaPath = 1001, kOverMediaFormat = 1076;
constexpr WPARAM kOverMediaRenderAs = 32134;  // File > Render As...


std::wstring OverMediaBytes(const std::wstring& path) {
  std::wstring text;
  // Sharing both read and write lets the open succeed while another process holds the file open
  // for either.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return L"<none>";
  char buffer[4096];
  DWORD n = 0;
  // At the end of the file ReadFile succeeds with n at 0, so the count has to end the loop as
  // well.
  while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0)
    for (DWORD i = 0; i < n; ++i) text += wchar_t(static_cast<unsigned char>(buffer[i]));
  CloseHandle(file);
  return text;
}

TEST(RenderOverMediaJourney, TheDialogAsksBeforeRenderingOverTheProjectsMedia) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"render over media");
  const std::wstring tone = work + L"tone.wav";
  // The render is aimed at a copy in the work folder, never at the shared media file; FALSE lets
  // the copy replace an older one.
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  const std::wstring before = OverMediaBytes(tone);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(tone))) << program.Failure();
  program.AllowBoxes(true);
  // Posted, since a sent command would not return before its handler does, and the test must go on
  // to work the dialog.
  PostMessageW(program.Frame(), WM_COMMAND, kOverMediaRenderAs, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Render As";
  })) << program.Failure();
  std::string seen;
  ASSERT_TRUE(ChooseItem(dialog, kOverMediaFormat, L".wav", &seen)) << seen;
  // The system carries WM_SETTEXT's string across processes, so a pointer into this process will
  // do.
  SendMessageW(GetDlgItem(dialog, kOverMediaPath), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(tone.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  HWND question = nullptr;
  std::wstring text;
  ASSERT_TRUE(program.WaitUntil([&] {
    question = program.OpenBox();
    // While the dialog itself is still the open box the text stays empty and the wait goes on.
    text = question && question != dialog ? program.BoxText(question) : L"";
    return text.find(L"is a media file of the project") != std::wstring::npos;
  })) << "no question; " << Narrow(text) << " " << program.Failure();
  EXPECT_NE(text.find(L"tone.wav"), std::wstring::npos) << Narrow(text);
  program.ClickBoxButton(question, IDCANCEL);
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == dialog; })) << program.Failure();
  EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays for another name";
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  EXPECT_FALSE(FileExists(tone + L".rendering~"));
  // EXPECT_TRUE on the comparison keeps a failure from printing the whole file twice.
  EXPECT_TRUE(OverMediaBytes(tone) == before) << "the project's file was written";
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& t) { return t.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
