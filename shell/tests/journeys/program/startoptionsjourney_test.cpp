// Command-line options a user gives at start: a response file (tavro.exe
// @FILE), whose UTF-16 text is the line, its files opened and its outputs
// made, one that is not there told in a box with nothing of the line run; a
// script queued with -QUESCRIPT, run once the program is up with the
// arguments given before it; and -OPENPROJ, which opens the project that
// made a rendered file.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectlinkfile.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

// A response file as the program reads it: UTF-16 text after its byte-order mark.
void WriteResponseFileText(const std::wstring& path, const std::wstring& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(path);
  const std::wstring bytes = L"\xFEFF" + text;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
  ASSERT_TRUE(ok && written == bytes.size() * sizeof(wchar_t)) << Narrow(path);
}

TEST(ResponseFileJourney, TheLineInAResponseFileOpensItsFileSavesTheProjectAndExits) {
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring work = WorkFolder(L"response file");
  const std::wstring tone = MediaFolder() + L"tone.wav";
  struct Case {
    const char* name;
    const wchar_t* form;  // how the file is named after the '@'
  };
  const Case cases[] = {{"joined to the @", L"@"}, {"as the next argument", L"@ "}};
  int index = 0;
  for (const Case& c : cases) {
    const std::wstring response = work + L"line" + std::to_wstring(index) + L".rsp";
    const std::wstring saved = work + L"saved" + std::to_wstring(index++) + L".tav";
    ASSERT_NO_FATAL_FAILURE(
        WriteResponseFileText(response, Quoted(tone) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT"));
    RunningProgram program;
    ASSERT_TRUE(program.Start(c.form + Quoted(response))) << c.name << ": " << program.Failure();
    EXPECT_EQ(program.WaitForExit(), 0u) << c.name << ": the response file's -EXIT; " << program.Failure();
    EXPECT_EQ(ReadProject(saved).CountEvents(QZTRACK_AUDIO, tone), 1) << c.name << ": the file it names, saved";
  }
}

TEST(ResponseFileJourney, AResponseFileThatIsNotThereIsToldAndNothingOfTheLineRuns) {
  const std::wstring work = WorkFolder(L"missing response file");
  const std::wstring missing = work + L"not there.rsp", saved = work + L"never.tav";
  RunningProgram program;
  std::vector<std::wstring> told;
  program.AnswerBoxes([&](const std::wstring& text) {
    told.push_back(text);
    return IDOK;
  });
  ASSERT_TRUE(program.Start(L"@" + Quoted(missing) + L" -SAVEAS:" + Quoted(saved)))
      << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return !told.empty() || program.OpenBox() != nullptr; })) << program.Failure();
  if (told.empty()) {
    HWND box = program.OpenBox();
    told.push_back(program.BoxText(box));
    program.ClickBoxButton(box, IDOK);
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told.front().find(L"not there.rsp"), std::wstring::npos) << "the box names the file: " << Narrow(told.front());
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  EXPECT_FALSE(FileExists(saved)) << "the line's save ran though its response file was not there";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

constexpr const char* kQueuedScriptText =
    "var p = Tavro.Project;\r\n"
    "p.Summary(0) = 'queued at start';\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";

TEST(QueuedScriptJourney, AScriptQueuedOnTheCommandLineRunsOnceTheProgramIsUpWithItsArguments) {
  const std::wstring work = WorkFolder(L"queued script");
  const std::wstring script = work + L"queued.js", saved = work + L"queued.tav";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kQueuedScriptText));
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"-SCRIPTARGS:" + Quoted(saved) + L" -QUESCRIPT:" + Quoted(script)))
      << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return FileExists(saved) && ReadProject(saved).title == L"queued at start"; }))
      << "the queued script did not save; " << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}


// -OPENPROJ with a rendered file opens the project that made it (the link a
// render leaves beside its output); a file that names no project is told, by
// its name, and nothing of the line runs.
TEST(OpenLinkedProjectJourney, TheRenderedFileOpensItsProjectAndAFileWithoutOneIsTold) {
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring work = WorkFolder(L"open linked project");
  const std::wstring tone = MediaFolder() + L"tone.wav", project = work + L"maker.tav";
  const std::wstring rendered = work + L"rendered.wav", unlinked = work + L"unlinked.wav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tone), project));
  ASSERT_TRUE(CopyFileW(tone.c_str(), rendered.c_str(), FALSE) && CopyFileW(tone.c_str(), unlinked.c_str(), FALSE));
  ASSERT_TRUE(WriteProjectLinkBeside(rendered, project));

  const std::wstring opened = work + L"opened.tav";
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"-OPENPROJ:" + Quoted(rendered) + L" -SAVEAS:" + Quoted(opened) +
                              L" -EXIT"))
        << program.Failure();
    EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  const ProjectSeen seen = ReadProject(opened);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, tone), 1) << "the project that made the rendered file";
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, rendered), 0) << "the rendered file itself was opened";

  const std::wstring never = work + L"never.tav";
  RunningProgram program;
  std::vector<std::wstring> told;
  program.AnswerBoxes([&](const std::wstring& text) {
    told.push_back(text);
    return IDOK;
  });
  ASSERT_TRUE(program.Start(L"-OPENPROJ:" + Quoted(unlinked) + L" -SAVEAS:" + Quoted(never)))
      << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return !told.empty() || program.OpenBox() != nullptr; })) << program.Failure();
  if (told.empty()) {
    HWND box = program.OpenBox();
    told.push_back(program.BoxText(box));
    program.ClickBoxButton(box, IDOK);
  }
  EXPECT_NE(told.front().find(L"unlinked.wav"), std::wstring::npos) << Narrow(told.front());
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  EXPECT_FALSE(FileExists(never)) << "the line's save ran though its file names no project";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
