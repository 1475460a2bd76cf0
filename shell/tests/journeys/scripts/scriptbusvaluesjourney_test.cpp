// What a script reads and keeps of the buses, run from the command line on
// an empty project: the labels of a bus it adds and names and of the video
// bus (written into the summary's title), and the words of the video bus's
// two value groups it sets. The saved project, read as the program opens
// it, holds the title and the words; a second run of the program on it
// reads the same words back through the bus object.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace script_bus_values {

constexpr int kGroupWords = 4;
// What the script writes into the video bus's groups 3 and 4: the ends of a
// 32-bit word among them, and the bits of 1.0f.
constexpr int32_t kGroup3[kGroupWords] = {1, -7, 2147483647, -2147483647 - 1};
constexpr int32_t kGroup4[kGroupWords] = {0x3F800000, 0, 42, -1};

constexpr const char* kWordsText = "[[1, -7, 2147483647, -2147483648], [0x3F800000, 0, 42, -1]]";

std::string SetScript() {
  return std::string("var B = Tavro.Bus, words = ") + kWordsText + ";\r\n"
         "var bus = Tavro.Project.AddBus(1);\r\n"
         "B.Name(bus) = 'Drums';\r\n"
         "for (var g = 0; g < 2; ++g) for (var i = 0; i < 4; ++i) B.VideoGroupWord(-2, 3 + g, i) = words[g][i];\r\n"
         "Tavro.Project.Summary(0) = B.Label(bus) + ' ' + B.Label(-2);\r\n"
         "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";
}

std::string CheckScript() {
  return std::string("var B = Tavro.Bus, words = ") + kWordsText + ";\r\n"
         "for (var g = 0; g < 2; ++g) for (var i = 0; i < 4; ++i)\r\n"
         "  if (B.VideoGroupWord(-2, 3 + g, i) != words[g][i]) throw new Error('group ' + (3 + g) + ' word ' + i);\r\n"
         "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";
}

// The video bus's value groups of the saved project's active video context.
struct GroupsSeen {
  HRESULT opened = E_FAIL;
  int32_t group3[kGroupWords] = {}, group4[kGroupWords] = {};
};

GroupsSeen ReadGroups(const std::wstring& path) {
  GroupsSeen seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  const int active = Project_GetActiveVideoContext(project, FALSE);
  Project_GetVideoContextFormat(project, active, QZVIDEOQUAD_BUS_A, seen.group3);
  Project_GetVideoContextFormat(project, active, QZVIDEOQUAD_BUS_B, seen.group4);
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

TEST(ScriptBusValuesJourney, AScriptReadsTheBusLabelsAndTheVideoBusGroupsItSetsAreKeptInTheProjectFile) {
  const std::wstring work = WorkFolder(L"script bus values");
  const std::wstring empty = work + L"empty.tav", saved = work + L"values.tav", again = work + L"again.tav";
  const std::wstring setScript = work + L"set values.js", checkScript = work + L"check values.js";
  for (const std::wstring& out : {saved, again}) DeleteFileW(out.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(setScript, SetScript()));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(empty, setScript, saved, saved));

  EXPECT_EQ(ReadProject(saved).title, L"Drums Video");
  const GroupsSeen seen = ReadGroups(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  for (int i = 0; i < kGroupWords; ++i) {
    EXPECT_EQ(seen.group3[i], kGroup3[i]) << "group 3 word " << i;
    EXPECT_EQ(seen.group4[i], kGroup4[i]) << "group 4 word " << i;
  }

  // The program opens the saved project and its script reads the same words.
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(checkScript, CheckScript()));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(saved, checkScript, again, again));
}

}  // namespace script_bus_values
}  // namespace journey
