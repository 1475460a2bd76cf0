// The Project Media window's details grid in tavro.exe shows its lengths in
// the time format the user picks: Options' Measures and Beats ruler format
// writes the Length column again as measures, beats and ticks at the new
// project's 120 beats a minute in 4/4, read here through the grid's own
// messages against the clips' real lengths (their sample counts over their
// rates).
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "mediapool/mediapoolwindow.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

constexpr int64_t kPoolTimeBeatsPerMinute = 120;
constexpr int64_t kPoolTimeBeatsPerMeasure = 4;
constexpr int64_t kPoolTimeTicksPerBeat = 960;
constexpr size_t kPoolTimeTextChars = 260;
constexpr wchar_t kPoolTimeLengthHeader[] = L"Length";


// The wave file's length in whole ticks at the tempo, read from its fmt and data chunks; -1 when unread.
int64_t PoolTimeTicks(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  char riff[12] = {};
  if (!in.read(riff, sizeof(riff)) || std::memcmp(riff, "RIFF", 4) != 0) return -1;
  uint32_t rate = 0, blockAlign = 0;
  char header[8] = {};
  while (in.read(header, sizeof(header))) {
    uint32_t size = 0;
    std::memcpy(&size, header + 4, 4);
    if (std::memcmp(header, "fmt ", 4) == 0) {
      std::vector<char> fmt(size);
      if (size < 16 || !in.read(fmt.data(), size)) return -1;
      std::memcpy(&rate, fmt.data() + 4, 4);
      blockAlign = static_cast<uint16_t>(static_cast<unsigned char>(fmt[12]) | (static_cast<unsigned char>(fmt[13]) << 8));
    } else if (std::memcmp(header, "data", 4) == 0) {
      if (!rate || !blockAlign) return -1;
      return static_cast<int64_t>(size / blockAlign) * kPoolTimeBeatsPerMinute * kPoolTimeTicksPerBeat / (60 * rate);
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return -1;
}

// "measure.beat.tick", counted from 1.1.000.
std::wstring PoolTimeMeasuresText(int64_t ticks) {
  const int64_t beats = ticks / kPoolTimeTicksPerBeat;
  wchar_t text[40] = {};
  std::swprintf(text, 40, L"%lld.%lld.%03lld", static_cast<long long>(beats / kPoolTimeBeatsPerMeasure + 1),
                static_cast<long long>(beats % kPoolTimeBeatsPerMeasure + 1),
                static_cast<long long>(ticks % kPoolTimeTicksPerBeat));
  return text;
}

// A text the grid answers in the program's memory: an item's cell (column
// >= 0 with row >= 0) or a column's header (row -1).
std::wstring PoolTimeGridText(HWND grid, int row, int column) {
  DWORD pid = 0;
  GetWindowThreadProcessId(grid, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return L"";
  const size_t size = sizeof(LVITEMW) + sizeof(LVCOLUMNW) + kPoolTimeTextChars * sizeof(wchar_t);
  char* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
  std::wstring text;
  if (remote) {
    wchar_t* remoteText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW) + sizeof(LVCOLUMNW));
    SIZE_T done = 0;
    bool asked = false;
    if (row >= 0) {
      LVITEMW item{};
      item.iSubItem = column;
      item.pszText = remoteText;
      item.cchTextMax = static_cast<int>(kPoolTimeTextChars);
      asked = WriteProcessMemory(process, remote, &item, sizeof(item), &done) &&
              SendMessageW(grid, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote)) >= 0;
    } else {
      LVCOLUMNW col{};
      col.mask = LVCF_TEXT;
      col.pszText = remoteText;
      col.cchTextMax = static_cast<int>(kPoolTimeTextChars);
      asked = WriteProcessMemory(process, remote, &col, sizeof(col), &done) &&
              SendMessageW(grid, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(remote)) != 0;
    }
    wchar_t buffer[kPoolTimeTextChars] = {};
    if (asked && ReadProcessMemory(process, remoteText, buffer, sizeof(buffer) - sizeof(wchar_t), &done)) text = buffer;
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return text;
}

// The grid's position of the Length column, or -1.
int PoolTimeLengthColumn(HWND grid) {
  const int count = Header_GetItemCount(ListView_GetHeader(grid));
  for (int c = 0; c < count; ++c)
    if (PoolTimeGridText(grid, -1, c) == kPoolTimeLengthHeader) return c;
  return -1;
}

TEST(PoolTimeFormatJourney, TheLengthColumnShowsMeasuresAndBeatsOnceOptionsChoosesThem) {
  const StoreSnapshot settings;  // the ruler format and the pool's view are stored settings
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PoolTimeFormat");
  const std::wstring eight = work + L"a eight.wav", two = work + L"b two.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone8.wav").c_str(), eight.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), two.c_str(), FALSE));
  const std::vector<std::wstring> expected = {PoolTimeMeasuresText(PoolTimeTicks(eight)),
                                              PoolTimeMeasuresText(PoolTimeTicks(two))};
  ASSERT_EQ(expected[1], L"2.1.000") << "the two-second tone is four beats";
  const std::wstring made = work + L"times.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(eight) + L" " + Quoted(two) + L" -SAVEAS:" + Quoted(made) +
                            L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(made))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 2; }))
      << "the Project Media window shows the two clips; " << program.Failure();
  PostMessageW(PoolWindowOf(list), WM_COMMAND, MAKEWPARAM(kPoolCmdViewDetails, 0), 0);
  HWND grid = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    grid = PoolList(program);
    return grid && (GetWindowLongW(grid, GWL_STYLE) & LVS_TYPEMASK) == LVS_REPORT && ListView_GetItemCount(grid) == 2;
  })) << "the details grid is not shown; " << program.Failure();
  const int length = PoolTimeLengthColumn(grid);
  ASSERT_GE(length, 0) << "the grid shows no Length column";
  // Sorted by name: the eight-second clip, then the two-second one.
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_OPTIONS_RULER_FORMAT_MEASURES_AND_BEATS, 0), 0);
  std::vector<std::wstring> shown;
  EXPECT_TRUE(program.WaitUntil([&] {
    shown = {PoolTimeGridText(grid, 0, length), PoolTimeGridText(grid, 1, length)};
    return shown == expected;
  })) << "the lengths read " << Narrow(shown[0]) << " and " << Narrow(shown[1]) << ", not " << Narrow(expected[0])
      << " and " << Narrow(expected[1]);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(made.c_str());
}

}  // namespace
}  // namespace journey
