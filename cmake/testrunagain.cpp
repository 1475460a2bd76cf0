#include "cmake/testrunagain.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kRunAgainVariable[] = L"TAVRO_RUN_FAILED_AGAIN";
// GoogleTest's report of the first run: the new process writes none over it,
// so the report keeps every case the first run ran (and their times).
constexpr wchar_t kReportVariable[] = L"GTEST_OUTPUT";
// More failed cases than this are not a missed window but a broken build or
// machine: they are not run again.
constexpr size_t kMostCasesRunAgain = 4;
// The arguments that chose the first run's cases and their order.
constexpr const wchar_t* kDroppedArguments[] = {L"--gtest_filter=", L"--gtest_shuffle", L"--gtest_random_seed=",
                                                L"--gtest_repeat=", L"--gtest_output="};

std::vector<std::string> FailedCases(const ::testing::UnitTest& unit) {
  std::vector<std::string> failed;
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const ::testing::TestSuite* suite = unit.GetTestSuite(i);
    for (int j = 0; j < suite->total_test_count(); ++j) {
      const ::testing::TestInfo* test = suite->GetTestInfo(j);
      if (test->should_run() && test->result()->Failed())
        failed.push_back(std::string(suite->name()) + "." + test->name());
    }
  }
  return failed;
}

bool StartsWith(const std::wstring& text, const wchar_t* start) { return text.rfind(start, 0) == 0; }

// Quoted as CommandLineToArgvW reads it back: backslashes before a quote
// (or before the closing quote) are doubled, a quote is escaped.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// This program's command line with the first run's filter and order replaced
// by the failed cases.
std::wstring CommandForCases(const std::vector<std::string>& cases) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring command;
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  command = Quoted(program);
  for (int i = 1; arguments && i < count; ++i) {
    const std::wstring argument = arguments[i];
    bool dropped = false;
    for (const wchar_t* start : kDroppedArguments) dropped = dropped || StartsWith(argument, start);
    if (!dropped) command += L" " + Quoted(argument);
  }
  if (arguments) LocalFree(arguments);
  std::wstring filter = L"--gtest_filter=";
  for (size_t i = 0; i < cases.size(); ++i) {
    if (i) filter += L':';
    filter.append(cases[i].begin(), cases[i].end());
  }
  return command + L" " + filter;
}

int RunAndWait(std::wstring command) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    fprintf(stderr, "the failed cases could not be run again (error %lu)\n", GetLastError());
    return -1;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

void WriteToLog(const std::wstring& log, const std::vector<std::string>& cases, int status) {
  FILE* file = _wfopen(log.c_str(), L"a");
  if (!file) return;
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  const wchar_t* name = wcsrchr(program, L'\\');
  fprintf(file, "%ls:", name ? name + 1 : program);
  for (const std::string& c : cases) fprintf(file, " %s", c.c_str());
  if (status == 0)
    fprintf(file, " failed, then passed when run again\n");
  else
    fprintf(file, " failed, and run again failed again (status %d)\n", status);
  fclose(file);
}

}  // namespace

int TavroTest_RunFailedCasesAgain(int status) {
  wchar_t log[MAX_PATH] = {};
  if (status == 0 || GetEnvironmentVariableW(kRunAgainVariable, log, MAX_PATH) == 0 || !*log) return status;
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  if (unit.ad_hoc_test_result().Failed()) return status;
  const std::vector<std::string> cases = FailedCases(unit);
  if (cases.empty() || cases.size() > kMostCasesRunAgain) return status;
  // The new process runs its cases once: its own failures stand.
  SetEnvironmentVariableW(kRunAgainVariable, nullptr);
  SetEnvironmentVariableW(kReportVariable, nullptr);
  printf("[ AGAIN    ] %zu failed case%s run once more in a new process:", cases.size(), cases.size() == 1 ? "" : "s");
  for (const std::string& c : cases) printf(" %s", c.c_str());
  printf("\n");
  fflush(stdout);
  fflush(stderr);
  const int again = RunAndWait(CommandForCases(cases));
  WriteToLog(log, cases, again);
  printf("[ AGAIN    ] %s\n", again == 0 ? "passed when run again" : "failed again");
  fflush(stdout);
  return again < 0 ? status : again;
}
