// The log file: lines of many threads arrive whole, kinds outside the mask
// and lines of a closed log are dropped, text arrives as UTF-8.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kernel/base/qzlog.h"

namespace {

std::wstring TempLog(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  std::wstring path = std::wstring(folder) + name;
  // Open appends to an existing file, so lines left by an earlier run would be counted as this
  // one's.
  DeleteFileW(path.c_str());
  return path;
}

std::vector<std::string> Lines(const std::wstring& path) {
  // Binary mode keeps the CR of each line end, which text mode would swallow, so that it can be
  // checked.
  std::ifstream file(std::string(path.begin(), path.end()), std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    EXPECT_FALSE(line.empty() || line.back() != '\r') << "every line ends with CR LF";
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST(CLog, LinesOfManyThreadsArriveWhole) {
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  const std::wstring path = TempLog(L"tavro_qzlog_threads.log");
  CLog log;
  ASSERT_EQ(log.Open(path.c_str()), S_OK);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i)
        log.Write(kQzLogTrace, L"thread %d line %d of a line long enough to be written in pieces %ls", t, i,
                  L"................................................................");
    });
  // All writers must be done before the log is closed, as lines written to a closed log are
  // dropped.
  for (std::thread& thread : threads) thread.join();
  log.Close();
  const std::vector<std::string> lines = Lines(path);
  ASSERT_EQ(static_cast<int>(lines.size()), kThreads * kLines);
  std::map<int, int> next;
  for (const std::string& line : lines) {
    int t = -1, i = -1;
    ASSERT_EQ(sscanf(line.c_str(), "thread %d line %d of", &t, &i), 2) << line;
    // A missing map entry starts at 0, so each thread's numbers must run 0, 1, 2 and so on without
    // gap or repeat, however the threads interleave.
    EXPECT_EQ(i, next[t]++) << "a thread's lines keep their order";
    // "pieces " has 7 characters and 64 dots follow: the line must end right there, with nothing
    // of another line mixed in.
    EXPECT_EQ(line.size(), line.find("pieces ") + 7 + 64) << line;
  }
  DeleteFileW(path.c_str());
}

TEST(CLog, MaskedKindsAndClosedLogsWriteNothing) {
  const std::wstring path = TempLog(L"tavro_qzlog_mask.log");
  CLog log;
  // S_FALSE is a success code: a dropped line is not a failure to callers that test with FAILED.
  EXPECT_EQ(log.Write(kQzLogError, L"before open"), S_FALSE);
  ASSERT_EQ(log.Open(path.c_str(), kQzLogError), S_OK);
  EXPECT_TRUE(log.IsOpen());
  EXPECT_EQ(log.Write(kQzLogTrace, L"a trace"), S_FALSE);
  EXPECT_EQ(log.Write(kQzLogError, L"an error: %ls", L"caf\u00e9"), S_OK);
  // The log is open and the kind enabled here, so the null format itself is what gets refused.
  EXPECT_EQ(log.Write(kQzLogError, nullptr), E_POINTER);
  log.Close();
  EXPECT_EQ(log.Write(kQzLogError, L"after close"), S_FALSE);
  ASSERT_EQ(log.Open(path.c_str()), S_OK) << "a second open appends";
  EXPECT_EQ(log.Write(kQzLogTrace, L"appended"), S_OK);
  log.Close();
  // U+00E9 becomes the two bytes C3 A9. The dropped and refused writes leave no trace, not even an
  // empty line.
  EXPECT_EQ(Lines(path), (std::vector<std::string>{"an error: caf\xc3\xa9", "appended"}));
  DeleteFileW(path.c_str());
  EXPECT_TRUE(FAILED(log.Open(L"Z:\\no such folder here\\x\\y.log")));
}

}  // namespace
