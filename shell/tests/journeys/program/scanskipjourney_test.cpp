// The start options that skip the audio plug-in scans: -NODXGROVEL leaves
// the DirectX audio plug-ins out of the program's plug-in lists for the run,
// -NOVSTGROVEL the VST effects of the stored VST folders; without either both
// kinds are there. A script run from the command line looks the tests' two
// gains up by name in the lists and writes what it found into the title of
// the project it saves.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "kernel/fileio/qzsummary.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/journeyaudioplugins.h"
#include "shell/tests/journeys/harness/journeyvst.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

const std::string kScanSkipScript =
    "var a = Tavro.Arguments.split('|');\r\n"
    "function has(name) { return Tavro.PlugIns(1).FindByName(name) ? 'found' : 'missing'; }\r\n"
    "Tavro.Project.Summary(0) = 'directx ' + has(a[1]) + ', vst ' + has(a[2]);\r\n"
    "if (!Tavro.SaveProjectAs(a[0])) throw new Error('not saved');\r\n";
constexpr wchar_t kScanSkipVstGainName[] = L"Tavro Test VST Gain";

std::wstring ScanSkipTitleOf(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return L"<does not open>";
  const wchar_t* title = project->summary ? QzSummary_GetItem(project->summary, QzSummaryCode("INAM")) : nullptr;
  const std::wstring text = title ? title : L"";
  Project_Destroy(project, TRUE, FALSE);
  return text;
}

TEST(ScanSkipJourney, EachSkipOptionLeavesItsKindOfAudioPlugInOutOfTheLists) {
  const std::wstring work = WorkFolder(L"scan skips");
  const StoredVstFoldersForTheJourney stored(TestVstFolder());
  const std::wstring script = work + L"find the gains.js";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kScanSkipScript));
  struct Case {
    const char* name;
    const wchar_t* option;
    const wchar_t* found;
  };
  const Case cases[] = {
      {"both scans", L"", L"directx found, vst found"},
      {"no DirectX scan", L"-NODXGROVEL ", L"directx missing, vst found"},
      {"no VST scan", L"-NOVSTGROVEL ", L"directx found, vst missing"},
      {"neither scan", L"-NODXGROVEL -NOVSTGROVEL ", L"directx missing, vst missing"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring saved = work + L"found" + std::to_wstring(index++) + L".tav";
    const std::wstring arguments = saved + L"|" + kTestGainName + L"|" + kScanSkipVstGainName;
    RunningProgram program;
    ASSERT_TRUE(program.Start(std::wstring(c.option) + L"-SCRIPTARGS:" + Quoted(arguments) + L" -SCRIPT:" +
                              Quoted(script) + L" -EXIT"))
        << program.Failure();
    ASSERT_TRUE(program.WaitUntil([&] { return WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0; }))
        << program.Failure();
    EXPECT_EQ(program.WaitForExit(), 0u);
    EXPECT_EQ(ScanSkipTitleOf(saved), c.found);
  }
}

}  // namespace
}  // namespace journey
