// A save that cannot replace the project file loses nothing, as a user meets
// it: a marker is added to an open project with M, and Ctrl+S meets a file
// marked read-only, or a file another program holds open. The box says the
// save failed and names the file; once it is answered the file on disk is
// the old one byte for byte, no temporary file or half-made backup is left
// beside it. Closing the program then asks to save, and Yes meets the same
// box: the program stays open. It still holds the edit: when the obstacle is
// gone, the next Ctrl+S writes the marker into the file and keeps the old
// file as its backup, byte for byte.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kFailedSaveTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kFailedSaveBoxWords[] = L"An error occurred while saving";
constexpr wchar_t kFailedSaveQuestion[] = L"Save changes";
constexpr wchar_t kFailedSaveName[] = L"kept.tav";
constexpr int kFailedSaveToneSeconds = 4;
// Keys typed while the command before them still runs can be lost on a
// loaded machine: a save that is not seen within this is typed again.
constexpr DWORD kFailedSaveRetryMs = 10000;

enum class Obstacle { kReadOnly, kHeldOpen };

struct FailedSaveCase {
  const char* name;
  Obstacle obstacle;
  const wchar_t* cause;  // what the box says of it
};

const FailedSaveCase kFailedSaveCases[] = {
    {"ReadOnlyFile", Obstacle::kReadOnly, L"Access denied"},
    {"FileHeldByAnotherProgram", Obstacle::kHeldOpen, L"Another program holds the file open"},
};

std::vector<uint8_t> FailedSaveBytes(const std::wstring& path) {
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

ULONGLONG FailedSaveWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// The names of the files in the folder that end in ".tmp".
std::vector<std::wstring> FailedSaveTemporaries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do names.push_back(found.cFileName);
  while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// The obstacle in the save's way, for as long as it lives.
class FailedSaveObstacle {
 public:
  FailedSaveObstacle(Obstacle kind, const std::wstring& path) : kind_(kind), path_(path) {
    if (kind_ == Obstacle::kReadOnly) {
      placed_ = SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY) != FALSE;
    } else {
      // Opened as a program that shares its file with nobody opens it.
      held_ = CreateFileW(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      placed_ = held_ != INVALID_HANDLE_VALUE;
    }
  }
  ~FailedSaveObstacle() { Remove(); }
  FailedSaveObstacle(const FailedSaveObstacle&) = delete;
  FailedSaveObstacle& operator=(const FailedSaveObstacle&) = delete;

  bool Placed() const { return placed_; }
  void Remove() {
    if (kind_ == Obstacle::kReadOnly) {
      if (placed_) SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    } else if (held_ != INVALID_HANDLE_VALUE) {
      CloseHandle(held_);
      held_ = INVALID_HANDLE_VALUE;
    }
    placed_ = false;
  }

 private:
  Obstacle kind_;
  std::wstring path_;
  HANDLE held_ = INVALID_HANDLE_VALUE;
  bool placed_ = false;
};

// Ctrl+S until the program's box opens; its text (empty when none came).
std::wstring FailedSaveBoxAfterCtrlS(RunningProgram& program, HWND* box) {
  program.AllowBoxes(true);
  constexpr int kTries = kStepTimeoutMs / kFailedSaveRetryMs;
  for (int i = 0; i < kTries; ++i) {
    program.PressKeys({VK_CONTROL, 'S'});
    if (program.WaitUntil([&] { return (*box = program.OpenBox()) != nullptr; }, kFailedSaveRetryMs))
      return program.BoxText(*box);
  }
  return L"";
}

// Ctrl+S until the file was written again, the program idle, no box open and
// the file let go (reading it while the program saves would make that save fail).
bool FailedSaveSavedAgain(RunningProgram& program, const std::wstring& project) {
  program.AllowBoxes(false);
  constexpr int kTries = kStepTimeoutMs / kFailedSaveRetryMs;
  for (int i = 0; i < kTries; ++i) {
    const ULONGLONG before = FailedSaveWriteTime(project);
    Sleep(20);  // a later write time
    const size_t from = program.Notices().size();
    program.PressKeys({VK_CONTROL, 'S'});
    const bool written = program.WaitUntil([&] {
      if (FailedSaveWriteTime(project) == before || !program.HeardStatus(L"Idle", from) || program.OpenBox()) return false;
      HANDLE file = CreateFileW(project.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) return false;
      CloseHandle(file);
      return true;
    }, kFailedSaveRetryMs);
    if (written) return true;
    if (program.Failure().rfind("timed out", 0) != 0) return false;  // a box or the end
  }
  return false;
}

class FailedSaveJourney : public ::testing::TestWithParam<FailedSaveCase> {};

TEST_P(FailedSaveJourney, TheOldFileStaysWholeAndTheEditIsSavedOnceTheFileCanBeReplaced) {
  const FailedSaveCase& c = GetParam();
  const std::wstring work = WorkFolder(std::wstring(L"failed save ") + (c.obstacle == Obstacle::kReadOnly ? L"ro" : L"held"));
  const std::wstring tone = work + L"tone.wav", project = work + kFailedSaveName;
  const std::wstring backup = project + L".bak";
  WriteToneWav(tone, 44100, kFailedSaveToneSeconds);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tone), project));
  const std::vector<uint8_t> before = FailedSaveBytes(project);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(ReadProject(project).markers.size(), 0u) << "the made project holds a marker already";
  ASSERT_FALSE(FileExists(backup)) << "the first save of a new file left a backup";

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(program.Frame()).find(kFailedSaveName) != std::wstring::npos; }),
              program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND view = program.FindChild(kFailedSaveTrackView);
  ASSERT_NE(view, nullptr);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == view; }), program);
  program.PressKeys({'M'});

  {
    FailedSaveObstacle obstacle(c.obstacle, project);
    ASSERT_TRUE(obstacle.Placed()) << "the journey could not put the obstacle in place";
    HWND box = nullptr;
    const std::wstring text = FailedSaveBoxAfterCtrlS(program, &box);
    ASSERT_NE(box, nullptr) << "no box for the failed save; " << program.Failure();
    EXPECT_NE(text.find(kFailedSaveBoxWords), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(c.cause), std::wstring::npos) << "the box does not say why: " << Narrow(text);
    EXPECT_NE(text.find(kFailedSaveName), std::wstring::npos) << "the box names no file: " << Narrow(text);
    program.ClickBoxButton(box, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);

    // Closing the program asks to save; Yes meets the same obstacle, and the
    // program stays open with the edit rather than end without it.
    PostMessageW(program.Frame(), WM_CLOSE, 0, 0);
    ASSERT_STEP(program.WaitUntil([&] {
      box = program.OpenBox();
      return box && program.BoxText(box).find(kFailedSaveQuestion) != std::wstring::npos;
    }), program) << "no question at the close";
    program.ClickBoxButton(box, IDYES);
    std::wstring closing;
    ASSERT_STEP(program.WaitUntil([&] {
      box = program.OpenBox();
      closing = box ? program.BoxText(box) : std::wstring();
      return closing.find(kFailedSaveBoxWords) != std::wstring::npos;
    }), program) << "no box for the save at the close";
    EXPECT_NE(closing.find(c.cause), std::wstring::npos) << Narrow(closing);
    program.ClickBoxButton(box, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
    // The save below is the proof that it still runs with the marker.
    obstacle.Remove();
  }
  EXPECT_TRUE(FailedSaveBytes(project) == before) << "the failed save changed the project file";
  EXPECT_TRUE(FailedSaveTemporaries(work).empty())
      << "left beside the project: " << Narrow(FailedSaveTemporaries(work).front());
  EXPECT_FALSE(FileExists(backup)) << "the failed save made a backup";

  ASSERT_STEP(FailedSaveSavedAgain(program, project), program);
  const ProjectSeen saved = ReadProject(project);
  ASSERT_TRUE(SUCCEEDED(saved.opened)) << std::hex << saved.opened;
  EXPECT_EQ(saved.markers.size(), 1u) << "the marker added before the failed save is not in the file";
  EXPECT_TRUE(FailedSaveBytes(backup) == before) << "the backup is not the file the save replaced";
  EXPECT_TRUE(FailedSaveTemporaries(work).empty())
      << "left beside the project: " << Narrow(FailedSaveTemporaries(work).front());
  // Saved: the program closes without asking.
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

INSTANTIATE_TEST_SUITE_P(Obstacles, FailedSaveJourney, ::testing::ValuesIn(kFailedSaveCases),
                         [](const ::testing::TestParamInfo<FailedSaveCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journey
