// The key map's folder and save mode as stored preferences, in tavro.exe:
// with "key map folder" (10751) naming a folder of the user's, the program
// reads the keyboard.ini there (its Ctrl+F11 adds an audio track to the open
// project) and writes it back there when it ends, in the stored save mode
// (10750): the user's changes alone when not stored, the factory bindings
// beside them in "[Global.Default]" for 1, and in "[Global]" itself for 2.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/detailswindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define KEYMAP_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kKeyMapSaveModeMetric[] = L"10750";
constexpr wchar_t kKeyMapFolderMetric[] = L"10751";
constexpr char kUsersMap[] = "[Global]\r\nInsert.AudioTrack=Ctrl+F11\r\n";
constexpr char kUsersBinding[] = "Insert.AudioTrack=Ctrl+F11";
constexpr char kFactoryBinding[] = "File.Open=Ctrl+O";  // one of the Global list's factory bindings

std::string KeyMapText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text of one "[name]" section of an INI text (the header left out), empty when none.
std::string SectionOf(const std::string& text, const std::string& name) {
  const std::string header = "[" + name + "]";
  const size_t at = text.find(header);
  if (at == std::string::npos) return "";
  const size_t start = at + header.size();
  const size_t end = text.find("\n[", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(KeyMapPrefsJourney, TheStoredFolderIsReadAndWrittenInTheStoredSaveMode) {
  const StoreSnapshot putBack;
  struct Case {
    const char* name;
    long saveMode;  // -1: not stored
    bool factoryInOwnSection, defaultSection;
  } const cases[] = {
      {"save mode not stored", -1, false, false},
      {"save mode 1: the factory bindings beside", 1, false, true},
      {"save mode 2: the factory bindings in the section", 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring work = WorkFolder(L"key map prefs " + std::to_wstring(c.saveMode + 1));
    const std::wstring folder = work + L"maps", project = work + L"keys.tav", map = folder + L"\\keyboard.ini";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    std::ofstream(map.c_str(), std::ios::binary | std::ios::trunc) << kUsersMap;
    ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", project));
    const ProjectSeen before = ReadProject(project);
    ASSERT_TRUE(SUCCEEDED(before.opened));
    StoreText(kKeyMapFolderMetric, folder.c_str());
    if (c.saveMode < 0)
      DeleteStored(kKeyMapSaveModeMetric);
    else
      StoreNumber(kKeyMapSaveModeMetric, static_cast<DWORD>(c.saveMode));

    RunningProgram program;
    KEYMAP_STEP(program.Start(Quoted(project)), program);
    KEYMAP_STEP(program.WaitForStatus(L"Idle"), program);
    program.PressKeys({VK_CONTROL, VK_F11});
    ProjectSeen saved;
    const bool added = SaveUntilHolds(program, project, false, [&] {
      saved = ReadProject(project);
      return SUCCEEDED(saved.opened) && saved.trackCount == before.trackCount + 1;
    });
    EXPECT_TRUE(added) << "Ctrl+F11 of the stored folder's key map added no track (tracks " << saved.trackCount
                       << "); " << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();

    const std::string text = KeyMapText(map);
    const std::string own = SectionOf(text, "Global"), factory = SectionOf(text, "Global.Default");
    EXPECT_NE(own.find(kUsersBinding), std::string::npos) << text;
    EXPECT_EQ(c.factoryInOwnSection, own.find(kFactoryBinding) != std::string::npos) << text;
    EXPECT_EQ(c.defaultSection, factory.find(kFactoryBinding) != std::string::npos) << text;
  }
}

}  // namespace
}  // namespace journey
