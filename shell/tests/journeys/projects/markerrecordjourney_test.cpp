// A project file whose marker record gives its name no bytes at all (not
// even the terminator this program writes), as another writer leaves an
// unnamed marker: the program opens the file without a box, and the marker
// is there, unnamed, in what it saves next.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kMarkerRecordTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr DWORD kMarkerRecordRetryMs = 10000;
// The stored marker: a 40-byte header (size, 0, position, length, number,
// flags, name bytes, comment bytes), then the name.
constexpr uint32_t kMarkerRecordHeader = 40;
constexpr size_t kMarkerRecordNameBytesAt = 32;
constexpr size_t kMarkerRecordCommentBytesAt = 36;

std::vector<uint8_t> MarkerRecordBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(h, nullptr));
  DWORD got = 0;
  if (!bytes.empty() && !ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
  bytes.resize(got);
  CloseHandle(h);
  return bytes;
}

bool MarkerRecordWrite(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) && wrote == bytes.size();
  CloseHandle(h);
  return ok;
}

uint32_t MarkerRecordWord(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t word = 0;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  return word;
}

// Where the records of unnamed markers without comments start: the header
// of 40 bytes, name bytes 2 (the terminator), no comment, then the 0.
std::vector<size_t> UnnamedMarkerRecords(const std::vector<uint8_t>& bytes) {
  std::vector<size_t> found;
  for (size_t at = 0; at + kMarkerRecordHeader + 2 <= bytes.size(); ++at) {
    if (MarkerRecordWord(bytes, at) != kMarkerRecordHeader || MarkerRecordWord(bytes, at + 4) != 0) continue;
    if (MarkerRecordWord(bytes, at + kMarkerRecordNameBytesAt) != 2) continue;
    if (MarkerRecordWord(bytes, at + kMarkerRecordCommentBytesAt) != 0) continue;
    if (bytes[at + kMarkerRecordHeader] || bytes[at + kMarkerRecordHeader + 1]) continue;
    found.push_back(at);
  }
  return found;
}

ULONGLONG MarkerRecordWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Ctrl+S until the file was written again, the program idle, no box open and
// the file let go (reading it while the program saves would make that save fail).
bool MarkerRecordSaved(RunningProgram& program, const std::wstring& project) {
  constexpr int kTries = kStepTimeoutMs / kMarkerRecordRetryMs;
  for (int i = 0; i < kTries; ++i) {
    const ULONGLONG before = MarkerRecordWriteTime(project);
    Sleep(20);  // a later write time
    const size_t from = program.Notices().size();
    program.PressKeys({VK_CONTROL, 'S'});
    const bool written = program.WaitUntil([&] {
      if (MarkerRecordWriteTime(project) == before || !program.HeardStatus(L"Idle", from) || program.OpenBox()) return false;
      HANDLE file = CreateFileW(project.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) return false;
      CloseHandle(file);
      return true;
    }, kMarkerRecordRetryMs);
    if (written) return true;
    if (program.Failure().rfind("timed out", 0) != 0) return false;  // a box or the end
  }
  return false;
}

void StartOn(RunningProgram& program, const std::wstring& project) {
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
}

TEST(MarkerRecordJourney, AMarkerWhoseNameHasNoBytesOpensUnnamed) {
  const std::wstring work = WorkFolder(L"marker record");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", bare = work + L"bare.tav";
  WriteToneWav(tone, 44100, 2);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tone), made));
  ASSERT_TRUE(UnnamedMarkerRecords(MarkerRecordBytes(made)).empty()) << "the file holds records of that form already";
  {
    // An unnamed marker, as M puts one at the cursor.
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartOn(program, made));
    HWND view = program.FindChild(kMarkerRecordTrackView);
    ASSERT_NE(view, nullptr);
    program.PressKeys({VK_MENU, '0'});
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == view; }), program);
    program.PressKeys({'M'});
    ASSERT_STEP(MarkerRecordSaved(program, made), program);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  const ProjectSeen marked = ReadProject(made);
  ASSERT_EQ(marked.markers.size(), 1u);
  ASSERT_EQ(marked.markerNames.size(), 1u);
  ASSERT_EQ(marked.markerNames[0], L"");

  // The record's name given no bytes; its two bytes stay, as an empty
  // comment, so that no size around it changes.
  std::vector<uint8_t> bytes = MarkerRecordBytes(made);
  const std::vector<size_t> records = UnnamedMarkerRecords(bytes);
  ASSERT_EQ(records.size(), 1u) << "the new marker's record is not found alone";
  const size_t record = records.front();
  const uint32_t none = 0, terminatorOnly = 2;
  std::memcpy(bytes.data() + record + kMarkerRecordNameBytesAt, &none, sizeof none);
  std::memcpy(bytes.data() + record + kMarkerRecordCommentBytesAt, &terminatorOnly, sizeof terminatorOnly);
  ASSERT_TRUE(MarkerRecordWrite(bare, bytes));

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOn(program, bare));
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(program.Frame()).find(L"bare.tav") != std::wstring::npos; }),
              program)
      << "the file did not open: " << Narrow(WindowText(program.Frame()));
  // Saved again by the program: what it holds of the file.
  ASSERT_STEP(MarkerRecordSaved(program, bare), program);
  const ProjectSeen saved = ReadProject(bare);
  ASSERT_TRUE(SUCCEEDED(saved.opened)) << std::hex << saved.opened;
  ASSERT_EQ(saved.markers.size(), 1u) << "the unnamed marker was left out";
  EXPECT_EQ(saved.markers[0], marked.markers[0]);
  EXPECT_EQ(saved.markerNames[0], L"");
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
