// The preference file watch in a real folder: a write to the file is
// reported once it has settled, in the message loop of the thread that
// started the watch; other files of the folder and a write that changes
// neither time nor size are not.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "framework/prefsfilewatch.h"

namespace {

constexpr DWORD kReportTimeoutMs = 10000;

class PrefsFileWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"qz_watch_test_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    file_ = folder_ + L"\\watched.xml";
    other_ = folder_ + L"\\other.xml";
    Write(file_, "<ROOT/>");
  }
  void TearDown() override {
    watch_.Stop();
    DeleteFileW(file_.c_str());
    DeleteFileW(other_.c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  static void Write(const std::wstring& path, const std::string& text) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
  }
  static void Counted(void* self) { ++static_cast<PrefsFileWatchTest*>(self)->reports_; }
  // Runs this thread's messages until the count reaches at least `count` or the time is up.
  bool PumpUntil(int count, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (reports_ < count && GetTickCount64() < end) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    return reports_ >= count;
  }

  std::wstring folder_, file_, other_;
  CQzPrefsFileWatch watch_;
  int reports_ = 0;
};

TEST_F(PrefsFileWatchTest, ASettledWriteOfTheFileIsReportedOnce) {
  ASSERT_EQ(watch_.Start(folder_.c_str(), L"watched.xml", &Counted, this), S_OK);
  EXPECT_TRUE(watch_.IsRunning());
  // Three writes in quick succession settle into one report.
  for (const char* text : {"<ROOT>", "<ROOT><A/>", "<ROOT><A/></ROOT>"}) Write(file_, text);
  ASSERT_TRUE(PumpUntil(1, kReportTimeoutMs));
  EXPECT_FALSE(PumpUntil(2, 4 * CQzPrefsFileWatch::kSettleMs)) << "one report for one save";

  // Another file of the folder is not the watched one.
  Write(other_, "<OTHER/>");
  EXPECT_FALSE(PumpUntil(2, 4 * CQzPrefsFileWatch::kSettleMs));

  // The file removed is a change too.
  DeleteFileW(file_.c_str());
  EXPECT_TRUE(PumpUntil(2, kReportTimeoutMs));
}

TEST_F(PrefsFileWatchTest, BadArgumentsAndAStoppedWatch) {
  EXPECT_EQ(watch_.Start(nullptr, L"watched.xml", &Counted, this), E_INVALIDARG);
  EXPECT_EQ(watch_.Start(folder_.c_str(), L"watched.xml", nullptr, this), E_INVALIDARG);
  EXPECT_TRUE(FAILED(watch_.Start((folder_ + L"\\no such folder").c_str(), L"watched.xml", &Counted, this)));
  EXPECT_FALSE(watch_.IsRunning());
  ASSERT_EQ(watch_.Start(folder_.c_str(), L"watched.xml", &Counted, this), S_OK);
  EXPECT_EQ(watch_.Start(folder_.c_str(), L"watched.xml", &Counted, this), E_UNEXPECTED);
  watch_.Stop();
  Write(file_, "<ROOT><AFTER/></ROOT>");
  EXPECT_FALSE(PumpUntil(1, 4 * CQzPrefsFileWatch::kSettleMs)) << "a stopped watch reports nothing";
}

}  // namespace
