// A script finds a plug-in installed while the program runs once it has the
// plug-in lists built again: the program starts with an empty VST folder
// stored; the script run from the command line does not find the tests' VST
// gain, copies its module into that folder (the system's file object), still
// does not find it, asks for the lists (Tavro.RebuildPlugInLists()) and then
// finds it under its class id, the one the program gives the gain. What it
// saw goes into the title of the project it saves.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "kernel/audio/qzvstscan.h"
#include "kernel/audio/tests/testgainvst.h"
#include "kernel/fileio/qzsummary.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/journeyvst.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr wchar_t kGainModule[] = L"tavrotestvstgain.dll";

// The class ids the script found before the copy, after it and after the
// rebuild, in the title of the project it saves.
const std::string kFindScript =
    "var a = Tavro.Arguments.split('|'), NAME = 'Tavro Test VST Gain';\r\n"
    "function find() { var n = Tavro.PlugIns(1).FindByName(NAME); return n ? n.ClassId : ''; }\r\n"
    "var before = find();\r\n"
    "new ActiveXObject('Scripting.FileSystemObject').CopyFile(a[0], a[1]);\r\n"
    "var copied = find();\r\n"
    "Tavro.RebuildPlugInLists();\r\n"
    "var rebuilt = find();\r\n"
    "Tavro.Project.Summary(0) = 'before [' + before + '] copied [' + copied + '] rebuilt [' + rebuilt + ']';\r\n"
    "if (!Tavro.SaveProjectAs(a[2])) throw new Error('not saved');\r\n";

std::wstring TitleOf(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return L"<does not open>";
  const wchar_t* title = project->summary ? QzSummary_GetItem(project->summary, QzSummaryCode("INAM")) : nullptr;
  const std::wstring text = title ? title : L"";
  Project_Destroy(project, TRUE, FALSE);
  return text;
}

std::wstring UpperCase(std::wstring text) {
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

TEST(ScriptPlugInListsJourney, APlugInInstalledWhileTheProgramRunsIsFoundOnceTheScriptRebuildsTheLists) {
  const std::wstring work = WorkFolder(L"script plug-in lists");
  const std::wstring folder = work + L"VST\\";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  DeleteFileW((folder + kGainModule).c_str());
  const StoredVstFoldersForTheJourney stored(folder.substr(0, folder.size() - 1));
  const std::wstring empty = work + L"empty.tav", script = work + L"find the gain.js", saved = work + L"found.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kFindScript));
  const std::wstring source = TestVstFolder() + L"\\" + kGainModule;
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(empty, script, source + L"|" + folder + L"|" + saved, saved));

  wchar_t classText[64] = L"";
  ASSERT_GT(StringFromGUID2(QzVst_ClassId(testgainvst::kUniqueId, testgainvst::kName), classText, 64), 0);
  EXPECT_EQ(UpperCase(TitleOf(saved)), UpperCase(L"before [] copied [] rebuilt [" + std::wstring(classText) + L"]"));
  EXPECT_NE(GetFileAttributesW((folder + kGainModule).c_str()), INVALID_FILE_ATTRIBUTES) << "the script's copy";
}

}  // namespace
}  // namespace journey
