// The second chance of a journey program's failed cases (testrunagain.h),
// seen from outside: this program runs itself as a probe whose one case fails
// the first time only, with a report asked for and an argument that holds a
// space and ends with a backslash. The failed case passes when run again, the
// first run's report still holds every case it ran (the new process writes
// no report over it), and the argument comes back to the new process whole.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr wchar_t kProbeVariable[] = L"TAVRO_RUN_AGAIN_PROBE";  // the probe's work folder
constexpr wchar_t kRunAgainVariable[] = L"TAVRO_RUN_FAILED_AGAIN";
constexpr wchar_t kReportVariable[] = L"GTEST_OUTPUT";
constexpr wchar_t kProbeArgument[] = L"--probe-folder=C:\\a folder\\";
constexpr wchar_t kProbeArgumentQuoted[] = L"\"--probe-folder=C:\\a folder\\\\\"";
constexpr DWORD kProbeGuardMs = 120000;  // a guard against a hang, not a measure of pace

std::wstring Variable(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  return GetEnvironmentVariableW(name, value, MAX_PATH) ? value : L"";
}

bool ArgumentGiven(const wchar_t* wanted) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  bool found = false;
  for (int i = 1; arguments && i < count; ++i) found = found || wanted == std::wstring(arguments[i]);
  if (arguments) LocalFree(arguments);
  return found;
}

std::string ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RunAgainProbe, Passes) {
  if (Variable(kProbeVariable).empty()) GTEST_SKIP() << "a probe case: run by RunFailedCasesAgain's test";
}

TEST(RunAgainProbe, FailsTheFirstTimeOnly) {
  const std::wstring folder = Variable(kProbeVariable);
  if (folder.empty()) GTEST_SKIP() << "a probe case: run by RunFailedCasesAgain's test";
  EXPECT_TRUE(ArgumentGiven(kProbeArgument)) << "the argument with a space and a closing backslash came back otherwise";
  const std::wstring marker = folder + L"\\ran once";
  if (GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES) {
    HANDLE made = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made != INVALID_HANDLE_VALUE) CloseHandle(made);
    FAIL() << "the first run of this case fails";
  }
}

TEST(RunFailedCasesAgain, AFailedCasePassesWhenRunAgainAndTheFirstRunsReportStays) {
  if (!Variable(kProbeVariable).empty()) GTEST_SKIP() << "the probe's own run";
  wchar_t temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring folder = std::wstring(temp) + L"tavro run again " + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::wstring report = folder + L"\\report.xml", log = folder + L"\\again.txt", marker = folder + L"\\ran once";
  for (const std::wstring& file : {report, log, marker}) DeleteFileW(file.c_str());

  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(program) + L"\" --gtest_color=no --gtest_filter=RunAgainProbe.* " +
                         kProbeArgumentQuoted;
  SetEnvironmentVariableW(kProbeVariable, folder.c_str());
  SetEnvironmentVariableW(kRunAgainVariable, log.c_str());
  SetEnvironmentVariableW(kReportVariable, (L"xml:" + report).c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                      &process);
  for (const wchar_t* name : {kProbeVariable, kRunAgainVariable, kReportVariable}) SetEnvironmentVariableW(name, nullptr);
  ASSERT_TRUE(started) << "the probe did not start (error " << GetLastError() << ")";
  CloseHandle(process.hThread);
  const DWORD waited = WaitForSingleObject(process.hProcess, kProbeGuardMs);
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  ASSERT_EQ(waited, WAIT_OBJECT_0) << "the probe never ended";

  EXPECT_EQ(status, 0u) << "the case that failed once did not pass when run again";
  const std::string again = ReadAll(log), written = ReadAll(report);
  EXPECT_NE(again.find("RunAgainProbe.FailsTheFirstTimeOnly failed, then passed when run again"), std::string::npos)
      << "the log of cases run again: " << again;
  for (const char* name : {"name=\"Passes\"", "name=\"FailsTheFirstTimeOnly\""})
    EXPECT_NE(written.find(name), std::string::npos) << "the first run's report lost " << name << ":\n" << written;
  for (const std::wstring& file : {report, log, marker}) DeleteFileW(file.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
