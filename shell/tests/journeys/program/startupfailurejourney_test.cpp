// A start-up that fails (here the settings key is locked against the user,
// as a damaged profile or a policy leaves it): a command-line render that
// never ran ends the program with a failure code and its reason, on the
// notify window when nobody attends the run, in the start-up's box when the
// user is there (a one-time initialisation, which an installer runs, ends
// the same way); a plain start shows the box and ends with 0. With the key
// open again the same lines end with 0. A line that fails once the program
// is up and that asked to exit tells its reason the same way, with the
// same failure code.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr wchar_t kStartupFailureSettingsKey[] = L"Software\\Tavro Raz\\10.0\\Application";
// What the notify window hears in place of a box nobody answers.
constexpr ULONG_PTR kStartupFailureMessageText = 0;
// The job manager's failure code, which a line that never ran ends with too.
constexpr DWORD kStartupFailureExitCode = 2;
constexpr wchar_t kStartupFailureSentence[] = L"An error occurred while starting";
constexpr DWORD kStartupFailureRenderTimeoutMs = 120000;
constexpr wchar_t kCommandLineReasonSentence[] = L"could not carry out its command line";


// The settings key with an empty access list for as long as this lives (no
// one may read or write it; its owner may still put the list back), and its
// own list again when it goes.
class StartupFailureLockedKey {
 public:
  StartupFailureLockedKey() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kStartupFailureSettingsKey, 0, nullptr, 0, READ_CONTROL | WRITE_DAC,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
      return;
    DWORD size = 0;
    RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
    saved_.resize(size);
    if (size == 0 ||
        RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, saved_.data(), &size) != ERROR_SUCCESS) {
      RegCloseKey(key);
      return;
    }
    SECURITY_DESCRIPTOR locked{};
    ACL empty{};
    InitializeSecurityDescriptor(&locked, SECURITY_DESCRIPTOR_REVISION);
    InitializeAcl(&empty, sizeof(empty), ACL_REVISION);
    SetSecurityDescriptorDacl(&locked, TRUE, &empty, FALSE);
    locked_ = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &locked) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  ~StartupFailureLockedKey() { Unlock(); }
  StartupFailureLockedKey(const StartupFailureLockedKey&) = delete;
  StartupFailureLockedKey& operator=(const StartupFailureLockedKey&) = delete;

  bool Locked() const { return locked_; }
  // The key's own access list again; true when it is back.
  bool Unlock() {
    if (!locked_) return true;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kStartupFailureSettingsKey, 0, WRITE_DAC, &key) != ERROR_SUCCESS) return false;
    locked_ = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, saved_.data()) != ERROR_SUCCESS;
    RegCloseKey(key);
    return !locked_;
  }

 private:
  std::vector<BYTE> saved_;
  bool locked_ = false;
};

// The program can open its settings key (the lock is off).
bool StartupFailureKeyOpens() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kStartupFailureSettingsKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

std::wstring StartupFailureToldText(const RunningProgram& program) {
  std::wstring told;
  for (const Notice& notice : program.Notices()) {
    if (notice.code == kStartupFailureMessageText) told += notice.text;
  }
  return told;
}

TEST(StartupFailureJourney, ACommandLineRenderThatNeverStartedEndsWithAFailureCodeAndItsReason) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"start-up fails");
  const std::wstring tone = Quoted(MediaFolder() + L"tone.wav");
  struct Case {
    const char* name;
    std::wstring output;
    std::wstring options;  // after the render
    bool userThere;        // the start-up's box shows and is answered
    DWORD exitCode;
  };
  const Case cases[] = {
      {"a render that exits when done", work + L"exit.wav", L" -EXIT", false, kStartupFailureExitCode},
      {"a render without a window", work + L"nowindow.wav", L" -NOWINDOW -EXIT", false, kStartupFailureExitCode},
      {"a render the user watches", work + L"watched.wav", L"", true, kStartupFailureExitCode},
      {"a one-time initialisation", L"", L" -ONETIMEINIT", false, kStartupFailureExitCode},
      {"a plain start with a file", L"", L"", true, 0},
  };
  {
    StartupFailureLockedKey lock;
    ASSERT_TRUE(lock.Locked()) << "the settings key could not be locked";
    ASSERT_FALSE(StartupFailureKeyOpens()) << "the locked key still opens: the start-up would not fail";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::wstring render = c.output.empty() ? L"" : L" -RENDERAS " + Quoted(c.output);
      RunningProgram program;
      program.AllowBoxes(c.userThere);
      ASSERT_TRUE(program.Start(tone + render + c.options)) << program.Failure();
      if (c.userThere) {
        HWND box = nullptr;
        ASSERT_TRUE(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; })) << program.Failure();
        // The box's texts come a moment after its window.
        ASSERT_TRUE(program.WaitUntil([&] { return program.BoxText(box).find(L"Application") != std::wstring::npos; }))
            << Narrow(program.BoxText(box));
        EXPECT_NE(program.BoxText(box).find(kStartupFailureSentence), std::wstring::npos) << Narrow(program.BoxText(box));
        program.ClickBoxButton(box, IDOK);
      } else {
        // Nobody answers a box here: the run ends by itself, telling the notify window why.
        ASSERT_TRUE(program.WaitUntil([&] { return WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0; }))
            << program.Failure();
        const std::wstring told = StartupFailureToldText(program);
        EXPECT_NE(told.find(kStartupFailureSentence), std::wstring::npos) << Narrow(told);
        EXPECT_NE(told.find(kStartupFailureSettingsKey), std::wstring::npos) << "the key it could not open: " << Narrow(told);
      }
      EXPECT_EQ(program.WaitForExit(), c.exitCode);
      if (!c.output.empty()) EXPECT_FALSE(FileExists(c.output)) << "nothing of the line ran";
    }
    ASSERT_TRUE(lock.Unlock());
  }
  // The key open again: the one-time initialisation ends with 0, and the
  // same render line renders and ends with 0.
  ASSERT_TRUE(StartupFailureKeyOpens());
  {
    RunningProgram initialisation;
    ASSERT_TRUE(initialisation.Start(L"-ONETIMEINIT")) << initialisation.Failure();
    EXPECT_EQ(initialisation.WaitForExit(), 0u);
  }
  const std::wstring rendered = work + L"rendered.wav";
  RunningProgram program;
  program.AllowBoxes(true);  // the render's progress window comes and goes by itself
  ASSERT_TRUE(program.Start(tone + L" -RENDERAS " + Quoted(rendered) + L" -EXIT")) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0; },
                                kStartupFailureRenderTimeoutMs))
      << program.Failure();
  EXPECT_EQ(program.WaitForExit(), 0u);
  EXPECT_TRUE(FileExists(rendered));
}

TEST(CommandLineReasonJourney, ALineThatFailsAndExitsTellsItsReasonWithTheFailureCode) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"line fails");
  const std::wstring tone = Quoted(MediaFolder() + L"tone.wav");
  struct Case {
    const char* name;
    std::wstring line;
    std::wstring subject;  // what the reason names
  };
  const std::wstring output = work + L"out.avi|No Such Template";
  const std::wstring missing = work + L"not there.wav";
  const Case cases[] = {
      {"a template that is not there", tone + L" -RENDERAS " + Quoted(output) + L" -EXIT", output},
      {"a file that is not there, without a window",
       L"-NOWINDOW " + Quoted(missing) + L" -RENDERAS " + Quoted(work + L"never.wav") +
           L" -EXIT",
       missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunningProgram program;
    ASSERT_TRUE(program.Start(c.line)) << program.Failure();
    // No box waits for an answer: the run ends by itself.
    ASSERT_TRUE(program.WaitUntil([&] { return WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0; }))
        << program.Failure();
    EXPECT_EQ(program.WaitForExit(), kStartupFailureExitCode);
    const std::wstring told = StartupFailureToldText(program);
    EXPECT_NE(told.find(kCommandLineReasonSentence), std::wstring::npos) << Narrow(told);
    EXPECT_NE(told.find(c.subject), std::wstring::npos) << Narrow(told);
  }
  EXPECT_FALSE(FileExists(work + L"out.avi"));
  EXPECT_FALSE(FileExists(work + L"never.wav"));
}

}  // namespace
}  // namespace journey
