/*
 * Checks the framework's small helpers against fixed values: tolerant rounding and frame times,
 * rotation and the video extension block, paths and file reads, and the error log with its
 * clipboard copy. The file test writes and deletes a file in the temp folder, and the clipboard
 * test replaces the user's clipboard text.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/errorlog.h"
#include "framework/files.h"
#include "framework/rounding.h"
#include "kernel/vocabulary/results.h"

namespace {

TEST(RoundingTest, TolerantCeilingAndFloor) {
  // The tolerance lies between 1e-8 and 1e-7: 2.00000001 still has ceiling 2 while 2.0000001 gives
  // 3, and 2.99999999 already has floor 3 while 2.9999999 gives 2. The negative rows show real
  // ceiling and floor, not truncation: -1.3 gives -1 and -2.
  struct {
    double x;
    int ceil;
    int64_t floor;
  } const cases[] = {{2.00000001, 2, 2}, {2.0000001, 3, 2}, {2.5, 3, 2},  {-1.3, -1, -2},
                     {2.99999999, 3, 3}, {2.9999999, 3, 2}, {0.0, 0, 0},  {-2.0, -2, -2}};
  for (const auto& c : cases) {
    EXPECT_EQ(CeilToInt(c.x), c.ceil) << c.x;
    EXPECT_EQ(FloorToInt64(c.x), c.floor) << c.x;
  }
  // The sum is exact in a double and far beyond 32 bits, so it also checks the 64-bit result.
  EXPECT_EQ(FloorToInt64(1e15 + 0.5), 1000000000000000LL);
}

TEST(RoundingTest, FrameStartsConvertBackToTheirFrame) {
  const double ntsc = 30000.0 / 1001.0;
  // Each frame's start time must map back to the same frame, negative frames included; a rounding
  // slip of one frame would stop the loop at once.
  for (int64_t frame = -1000; frame < 200000; ++frame) {
    ASSERT_EQ(TimeToFrame(FrameToTime(frame, ntsc), ntsc), frame) << frame;
  }
  // Times are in units of 100 ns. Thirty frames take about 10010010 units at 29.97 and 10010000 at
  // 30000/1001, which is 10 apart.
  EXPECT_EQ(FrameToTime(30, 29.97) - FrameToTime(30, ntsc), 10);
  const int64_t frame1 = FrameToTime(1, 25.0);
  ASSERT_EQ(frame1, 400000);
  // A time slightly before a frame's start already counts as that frame: 399996 gives frame 1,
  // 399995 still frame 0.
  for (int before = 1; before <= 4; ++before) EXPECT_EQ(TimeToFrame(frame1 - before, 25.0), 1) << before;
  for (int before = 5; before <= 8; ++before) EXPECT_EQ(TimeToFrame(frame1 - before, 25.0), 0) << before;
}

TEST(RoundingTest, RotationAndVideoExtension) {
  int32_t size[2] = {720, 480};
  double aspect = 0.9;
  // An odd rotation swaps width and height and inverts the aspect: 1 / 0.9 is 1.1111111111111112.
  // The result tells whether a swap took place.
  EXPECT_TRUE(ApplyRotationToFrameSize(1, size, &aspect));
  EXPECT_EQ(size[0], 480);
  EXPECT_EQ(size[1], 720);
  EXPECT_EQ(aspect, 1.1111111111111112);
  // Rotation 2 keeps the orientation, so it returns false and leaves the size alone.
  EXPECT_FALSE(ApplyRotationToFrameSize(2, size, &aspect));
  EXPECT_EQ(size[0], 480);
  // An aspect of 0 cannot be inverted; the size is still swapped and the 0 stays.
  aspect = 0;
  EXPECT_TRUE(ApplyRotationToFrameSize(3, size, &aspect));
  EXPECT_EQ(aspect, 0.0);

  tQZVIDEOEXTENSION ext;
  // Fills the block with a non-zero pattern, so that any checked field the initialiser skips is
  // noticed.
  memset(&ext, 0xCD, sizeof(ext));
  VideoExtension_Init(&ext, 29.97, -1, -1.0);
  EXPECT_EQ(ext.size, 64u);
  EXPECT_EQ(ext.reserved1, -1);
  EXPECT_EQ(ext.fieldWord, -1);
  EXPECT_EQ(ext.frameRate, 29.97);
  // Passed as -1.0; negative and zero aspects both become 1.0.
  EXPECT_EQ(ext.pixelAspect, 1.0);
  EXPECT_EQ(ext.reserved3, 0.0);
  for (uint8_t b : ext.reserved) EXPECT_EQ(b, 0);
  VideoExtension_Init(&ext, 25, 0, 0.0);
  EXPECT_EQ(ext.pixelAspect, 1.0);
}

TEST(FilesTest, PathsAndReads) {
  CQzString directory(L"unchanged");
  // A path that already ends in a backslash is its own directory.
  EXPECT_EQ(QzGetDirectoryOfPath(CQzString(L"C:\\a\\b\\"), &directory), S_OK);
  EXPECT_EQ(directory, L"C:\\a\\b\\");
  EXPECT_EQ(QzGetDirectoryOfPath(CQzString(L"C:\\a\\file.txt"), &directory), S_OK);
  EXPECT_EQ(directory, L"C:\\a\\");
  // Without a backslash there is no directory part, and a forward slash does not count as a
  // separator. Both calls fail and leave the output as it was.
  EXPECT_EQ(QzGetDirectoryOfPath(CQzString(L"file.txt"), &directory), E_INVALIDARG);
  EXPECT_EQ(QzGetDirectoryOfPath(CQzString(L"C:/a/file.txt"), &directory), E_INVALIDARG);
  EXPECT_EQ(directory, L"C:\\a\\");

  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  EXPECT_TRUE(QzDirectoryExists(folder));
  EXPECT_FALSE(QzDirectoryExists(L"C:\\no\\such\\folder"));
  std::wstring path = std::wstring(folder) + L"qz_files_test.bin";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, "abcdef", 6, &written, nullptr);
  // The file was opened without sharing, so it has to be closed before the calls below can open
  // it.
  CloseHandle(file);
  EXPECT_EQ(QzGetFileSizeOfPath(path.c_str()), 6);
  // A missing file gives 0, the same as an empty one, so callers cannot tell the two apart.
  EXPECT_EQ(QzGetFileSizeOfPath(L"C:\\no\\such.file"), 0);
  {
    QzFile reader;
    ASSERT_EQ(reader.OpenForRead(path.c_str()), S_OK);
    char buffer[8] = {};
    EXPECT_EQ(reader.Read(buffer, 4), S_OK);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    // A read that cannot deliver the full count is an error, not a short success.
    EXPECT_EQ(reader.Read(buffer, 4), E_FAIL);  // only 2 bytes remain
    // Held without read sharing by someone else: the size reads as 0.
    HANDLE locked = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (locked != INVALID_HANDLE_VALUE) {
      EXPECT_EQ(QzGetFileSizeOfPath(path.c_str()), 0);
      CloseHandle(locked);
    }
  }
  QzFile missing;
  // The folder itself does not exist, so Windows reports the path and not the file as missing.
  EXPECT_EQ(missing.OpenForRead(L"C:\\no\\such.file"), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  DeleteFileW(path.c_str());
}

TEST(CQzErrorLogTest, OrderDuplicatesAndCounts) {
  CQzErrorLog log;
  // Nothing to remove gives QZ_S_NOTRUN, both before Init and on an empty log.
  EXPECT_EQ(log.RemoveAll(), QZ_S_NOTRUN);
  ASSERT_EQ(log.Init(), S_OK);
  EXPECT_EQ(log.Init(), E_FAIL);
  EXPECT_EQ(log.RemoveAll(), QZ_S_NOTRUN);
  EXPECT_EQ(log.Count(QZERRORLOG_ALL), 0);
  EXPECT_EQ(log.Add(2, 0, L"warning one", 0, 0, FALSE), S_OK);
  EXPECT_EQ(log.Add(1, 0, L"error", 0, 0, FALSE), S_OK);
  EXPECT_EQ(log.Add(2, 0, L"warning two", 0, 0, FALSE), S_OK);
  // The same entry again is refused with S_FALSE and not stored; TRUE as the last argument stores
  // it anyway.
  EXPECT_EQ(log.Add(1, 0, L"error", 0, 0, FALSE), S_FALSE);
  EXPECT_EQ(log.Add(1, 0, L"error", 0, 0, TRUE), S_OK);
  ASSERT_EQ(log.Count(QZERRORLOG_ALL), 4);
  // Entries are grouped by type, with type 2 ahead of type 1, and keep the order of adding within
  // a type.
  const wchar_t* order[] = {L"warning one", L"warning two", L"error", L"error"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(log.GetAt(i)->text, order[i]);
  EXPECT_EQ(log.Count(1), 2);
  EXPECT_EQ(log.Count(2), 2);
  EXPECT_EQ(log.GetAt(4), nullptr);
  EXPECT_EQ(log.GetAt(-1), nullptr);
  // Index 0 follows the grouped order, so this removes "warning one" and lowers the count of type
  // 2.
  EXPECT_EQ(log.RemoveAt(0), S_OK);
  EXPECT_EQ(log.Count(2), 1);
  EXPECT_EQ(log.Term(), S_OK);
  EXPECT_EQ(log.Count(QZERRORLOG_ALL), 0);
}

std::wstring ClipboardText() {
  std::wstring text;
  // A marker no test copies, so a clipboard that could not be opened is not mistaken for an empty
  // one.
  if (!OpenClipboard(nullptr)) return L"<closed>";
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (data) {
    // The memory belongs to the clipboard, so the text is copied while it is locked and the
    // clipboard still open.
    text = static_cast<const wchar_t*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

TEST(CQzErrorLogTest, CopiesMatchingEntriesToTheClipboard) {
  CQzErrorLog log;
  ASSERT_EQ(log.Init(), S_OK);
  log.Add(2, 0, L"first warning", 0, 0, TRUE);
  log.Add(1, 0, L"an error", 0, 0, TRUE);
  log.Add(2, 0, L"second warning", 0, 0, TRUE);
  ASSERT_EQ(log.CopyToClipboard(nullptr, 2), S_OK);
  EXPECT_EQ(ClipboardText(), L"first warning\r\nsecond warning\r\n");
  // No entry has type 4. The copy still succeeds, and the text from the copy before must be gone.
  ASSERT_EQ(log.CopyToClipboard(nullptr, 4), S_OK);
  EXPECT_EQ(ClipboardText(), L"");
  CQzErrorLog formatted;
  ASSERT_EQ(formatted.Init(), S_OK);
  formatted.Add(1, 6, std::wstring(1000, L'x').c_str(), 0, 0, TRUE);  // "Problem: %s", cut to 780
  ASSERT_EQ(formatted.CopyToClipboard(nullptr, QZERRORLOG_ALL), S_OK);
  const std::wstring text = ClipboardText();
  // The limit of 780 covers the 9 characters of "Problem: " plus 771 of the 1000 x's; the line end
  // is added after the cut, giving 782.
  EXPECT_EQ(text.size(), 782u);
  EXPECT_EQ(text.substr(0, 10), L"Problem: x");
  EXPECT_EQ(text.substr(780), L"\r\n");
}

}  // namespace
