// Opening files as a user does, end to end: files dragged from the shell onto the
// frame (where no tool window takes them) go through the open list. A project dropped
// with media opens first and the media land in it in one undo step (one
// Ctrl+Z takes both away, the project stays); project files that are damaged
// or no project at all get an error box that names the file, the project
// that was open stays as it was, and the rest of the list still opens.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/projectcontents.h"
#include "shell/tests/journeys/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// The classifier's fixtures (interchange/open/tests/make_open_fixtures.sh), or empty.
std::wstring OpenFixtures() {
  wchar_t folder[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"TAVRO_OPEN_FIXTURES", folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return L"";
  return std::wstring(folder) + L"\\";
}

std::wstring Copy(const std::wstring& file, const std::wstring& folder, const std::wstring& name) {
  const std::wstring to = folder + name;
  CopyFileW(file.c_str(), to.c_str(), FALSE);
  return to;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

std::string ReadBytes(const std::wstring& path) {
  std::string bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty() && !ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
  bytes.resize(read);
  CloseHandle(file);
  return bytes;
}

ULONGLONG WriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// A saved project made by the program from the command line.
void MakeProject(const std::wstring& files, const std::wstring& path) {
  RunningProgram maker;
  maker.AnswerBoxes([](const std::wstring& text) { return text.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
  ASSERT_TRUE(maker.Start(files + L" -SAVEAS:" + Quoted(path) + L" -EXIT")) << maker.Failure();
  ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
  ASSERT_EQ(maker.WaitForExit(), 0u);
  ASSERT_TRUE(FileExists(path));
}

void StartAndSettle(RunningProgram& program, const std::wstring& arguments) {
  ASSERT_TRUE(program.Start(arguments)) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
}

// Drops the files on the frame itself, where no tool window takes them: on
// its status bar (which has no drop target of its own).
constexpr wchar_t kStatusBarClass[] = L"QzStatusBar";

HRESULT DropOnTheFrame(RunningProgram& program, const std::vector<std::wstring>& files) {
  HWND bar = program.FindChild(kStatusBarClass);
  if (!bar) return E_HANDLE;
  RECT client{};
  GetClientRect(bar, &client);
  POINT at{client.right / 2, (client.top + client.bottom) / 2};
  return program.DropFiles(bar, at, files);
}

// Saves with Ctrl+S (again, a bounded number of times, while an edit typed
// just before is still on its way) and reads what was saved.
ProjectSeen SaveAndRead(RunningProgram& program, const std::wstring& saved) {
  constexpr int kTries = 10;
  constexpr DWORD kTryMs = 3000;
  const ULONGLONG before = WriteTime(saved);
  for (int i = 0; i < kTries && WriteTime(saved) == before; ++i) {
    program.PressKeys({VK_CONTROL, 'S'});
    program.WaitUntil([&] { return WriteTime(saved) != before; }, kTryMs);
  }
  ProjectSeen seen;
  EXPECT_NE(WriteTime(saved), before) << Narrow(saved) << " was not saved: " << program.Failure();
  program.WaitUntil([&] {
    seen = ReadProject(saved);
    return seen.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  });
  return seen;
}

std::string Describe(const ProjectSeen& seen) {
  std::string text = "read " + std::to_string(seen.opened) + ", events:";
  for (const EventSeen& e : seen.events) text += " " + Narrow(e.mediaPath) + (e.trackType == QZTRACK_AUDIO ? " (audio)" : " (video)");
  return text;
}

class OpenJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    if (MediaFolder().empty() || OpenFixtures().empty()) GTEST_SKIP() << "the journey media or open fixtures are missing";
  }
};

TEST_F(OpenJourney, AProjectDroppedWithMediaOpensAndTheMediaLandInItInOneUndoStep) {
  const std::wstring work = WorkFolder(L"DropProjectAndMedia");
  const std::wstring project = work + L"dropped.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(L"", project));
  const std::wstring wav = Copy(MediaFolder() + L"tone.wav", work, L"a.wav");
  const std::wstring avi = Copy(OpenFixtures() + L"b.avi", work, L"b.avi");

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, L""));
  ASSERT_EQ(DropOnTheFrame(program, {project, wav, avi}), S_OK);

  // Saved where the dropped project lies: it is the current project, holding both media.
  ProjectSeen seen = SaveAndRead(program, project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, wav), 1) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_VIDEO, avi), 1) << Describe(seen);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, avi), 1) << Describe(seen);

  // One Ctrl+Z takes both away; the project stays the current one.
  program.PressKeys({VK_CONTROL, 'Z'});
  seen = SaveAndRead(program, project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  EXPECT_TRUE(seen.events.empty()) << Describe(seen);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST_F(OpenJourney, DamagedProjectFilesGetTheBoxAndTheRestOfTheListOpens) {
  const std::wstring work = WorkFolder(L"DamagedProjects");
  const std::wstring current = work + L"current.tav";
  const std::wstring tone = Copy(MediaFolder() + L"tone.wav", work, L"tone.wav");
  ASSERT_NO_FATAL_FAILURE(MakeProject(Quoted(tone), current));
  const std::string good = ReadBytes(current);
  ASSERT_GT(good.size(), 64u);
  const std::wstring wav = Copy(MediaFolder() + L"tone.wav", work, L"a.wav");

  // A project cut short, an empty ".tav", random bytes named ".tav" and an
  // archive whose central directory is damaged.
  std::string noise(4096, '\0');
  uint32_t state = 12345;
  for (char& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  std::string zip = ReadBytes(OpenFixtures() + L"archive.zip");
  ASSERT_GT(zip.size(), 64u);
  const size_t central = zip.rfind("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  for (size_t i = central; i < zip.size(); ++i) zip[i] = static_cast<char>(zip[i] ^ 0x5A);
  const struct {
    const wchar_t* name;
    std::string bytes;
  } bad[] = {
      {L"cut short.tav", good.substr(0, good.size() / 2)},
      {L"empty.tav", ""},
      {L"noise.tav", noise},
      {L"damaged.zip", zip},
  };

  for (const auto& file : bad) {
    SCOPED_TRACE(Narrow(file.name));
    const std::wstring path = work + file.name;
    ASSERT_TRUE(WriteBytes(path, file.bytes));
    RunningProgram program;
    program.AllowBoxes(true);
    std::vector<std::wstring> boxes;
    program.AnswerBoxes([&](const std::wstring& text) {
      if (text.find(L"audio proxy") == std::wstring::npos) boxes.push_back(text);
      return IDOK;
    });
    ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(current)));
    DropOnTheFrame(program, {path, wav});
    program.WaitUntil([&] { return !boxes.empty(); }, 10000);
    ASSERT_FALSE(boxes.empty()) << "no error box";
    // The box names the file and says why.
    EXPECT_NE(boxes.front().find(file.name), std::wstring::npos) << Narrow(boxes.front());
    EXPECT_GT(boxes.front().size(), lstrlenW(file.name) + 20u) << Narrow(boxes.front());
    // The project that was open is still the current one, with the rest of the list added to it.
    const ProjectSeen seen = SaveAndRead(program, current);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
    EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, tone), 1) << Describe(seen);
    EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, wav), 1) << Describe(seen);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    ASSERT_TRUE(WriteBytes(current, good));  // the next file meets the same project
  }
}

}  // namespace
}  // namespace journey
