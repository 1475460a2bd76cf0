// Scripts run on the system's engines against a real project with its undo
// store: a run's changes are one undo step that undo and redo take back and
// bring again, refused changes leave the project untouched, and failures
// come back with the engine's line and text.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/dib/qzvideoextension.h"
#include "kernel/fileio/qzsummary.h"
#include "kernel/tests/fakeerrorbox.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/core/folderpaths.h"
#include "model/lifecycle/projectlifecycle.h"
#include "audio/hostmixer.h"
#include "audio/hostmixermodelservice.h"
#include "kernel/mixer/qzmixerengine.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/services/undorecorder.h"
#include "model/video/videocontext.h"
#include "persistence/undobuffer.h"
#include "persistence/undocommands.h"
#include "persistence/markerstreamsmodelservice.h"
#include "persistence/undorecordermodelservice.h"
#include "model/services/foldersummary.h"
#include "scripting/activescript/scriptengine.h"
#include "scripting/application.h"
#include "scripting/editor/scripttemplates.h"
#include "scripting/objects/objectfactories.h"
#include "scripting/host.h"
#include "scripting/paths.h"
#include "scripting/scriptprogram.h"

namespace {

// Turns text into something gtest can stream into a failure message; units of 128 and up become
// '?', so it suits messages and ASCII comparisons, not exact checks of accented text.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// Counts what the scripting code asks of the program, so that tests can check the calls after a
// run. The window in frame belongs to the fixture, which creates and destroys it.
class FakeProgram final : public IScriptProgram {
 public:
  // The comma expression stores the path, counts the save and gives S_OK as its value. A null path
  // is stored as an empty string, so a save in place leaves savedPath empty.
  HRESULT SaveProject(const wchar_t* path) override { return savedPath = path ? path : L"", ++saves, S_OK; }
  // Counted apart from the other saves, which share one counter, so a test can tell the dialog's
  // way from a direct save. The answer is set by the test through chosenResult.
  HRESULT SaveProjectAsChosen() override { return ++chosen, chosenResult; }
  HRESULT SaveProjectAs(const wchar_t*) override { return ++saves, S_OK; }
  HRESULT SaveProjectCopy(const wchar_t*) override { return ++saves, S_OK; }
  // Goes up here and down in EndBusy, so a value of 0 after a run shows that the two calls were
  // balanced, also when the script failed or was stopped.
  void BeginBusy() override { ++busy; }
  void EndBusy() override { --busy; }
  void WaitForJobs() override {}
  void AfterRun() override { ++runsEnded; }
  HWND FrameWindow() override { return frame; }
  HRESULT Render(const wchar_t*, const QZTEMPLATE*, int64_t, int64_t, const ScriptRenderOptions&) override { return E_NOTIMPL; }
  int AskSaveScript(const wchar_t*) override { return IDCANCEL; }
  HRESULT NewProject(bool) override { return E_NOTIMPL; }
  HWND frame = nullptr;
  int busy = 0, saves = 0, runsEnded = 0, chosen = 0;
  HRESULT chosenResult = S_OK;
  std::wstring savedPath;
};

// Sets up the undo recorder, the program and a current project with its store. The mixer, the
// folder summary and the object factories are not installed here: a test that needs one installs
// it and takes it out again before TearDown.
class ScriptRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"tavro-scriptrun-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    // Must come before UndoBuffer_Store below, so that the store made for this project has its
    // files in the test's own folder, which TearDown empties.
    UndoFiles_SetFolder(folder_.c_str());
    ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
    program_.frame = CreateWindowExW(0, L"STATIC", L"frame", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // Install hands back the program that was there before; it is kept so that TearDown can put it
    // back.
    savedProgram_ = ScriptProgram_Install(&program_);
    project = Project_Create(FALSE, 0);
    ASSERT_NE(project, nullptr);
    ASSERT_NE(UndoBuffer_Store(project), nullptr);
    savedProject_ = App_CurrentProject;
    App_CurrentProject = project;
    // The switch outlives a single test, so it is set here and each test starts with changes
    // outside an undo step refused.
    ScriptEdits_AllowOutsideUndo(false);
    // The result is dropped on purpose: taking the detail lines clears what earlier code left, and
    // a test that expects none, or searches for its own, sees just its own.
    QzErrorHandler_DetailsTake();
  }
  void TearDown() override {
    QzErrorHandler_DetailsTake();
    // The current project is changed back before the destroy, so that the global does not point at
    // a project that is gone.
    App_CurrentProject = savedProject_;
    Project_Destroy(project, TRUE, TRUE);
    ScriptProgram_Install(savedProgram_);
    DestroyWindow(program_.frame);
    ModelServices_SetUndoRecorder(nullptr);
    // The undo folder is given up after the project and its store are destroyed and before the
    // files in it are deleted.
    UndoFiles_SetFolder(nullptr);
    WIN32_FIND_DATAW found;
    // Deletes plain files and skips directories, among them the "." and ".." entries.
    // RemoveDirectoryW below works on an empty folder, so a subfolder made by a test would have to
    // be removed by that test.
    HANDLE walk = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (walk != INVALID_HANDLE_VALUE) {
      do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder_ + L"\\" + found.cFileName).c_str());
      while (FindNextFileW(walk, &found));
      FindClose(walk);
    }
    RemoveDirectoryW(folder_.c_str());
  }

  // A snapshot of what the edit scripts change. The defaulted comparison covers each field, so one
  // Look() == before checks size, track count and title together; a field added here joins these
  // checks if Look fills it.
  struct Seen {
    int width = 0, height = 0, tracks = 0;
    std::wstring title;
    bool operator==(const Seen&) const = default;
  };
  // Reads the model directly and not through the script objects, so the tests do not depend on the
  // code they check to tell what a script did.
  Seen Look() const {
    Seen seen;
    int32_t size[2] = {};
    Project_GetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), nullptr, nullptr, size, nullptr,
                           nullptr, nullptr);
    seen.width = size[0];
    seen.height = size[1];
    // A project without a track list counts as one with no tracks, so the snapshot does not tell
    // the two apart.
    seen.tracks = project->tracks ? project->tracks->count : 0;
    const wchar_t* title = project->summary ? QzSummary_GetItem(project->summary, QzSummaryCode("INAM")) : nullptr;
    // A missing title and an empty one both become an empty string. After an undo the two
    // therefore compare equal, whichever the summary holds.
    seen.title = title ? title : L"";
    return seen;
  }
  static std::wstring Details() {
    std::wstring all;
    for (const std::wstring& line : QzErrorHandler_DetailsTake()) all += line + L"\n";
    return all;
  }

  QZPROJECT* project = nullptr;
  FakeProgram program_;

 private:
  std::wstring folder_;
  IScriptProgram* savedProgram_ = nullptr;
  QZPROJECT* savedProject_ = nullptr;
};

// Makes four changes: title, width, height and one track. It then reads the track back through the
// same objects and throws if they disagree, which makes the run fail and shows up as a result
// other than S_OK.
constexpr const wchar_t* kEditScript =
    L"var p = Tavro.Project;\n"
    L"p.Summary(0) = 'Night shoot';\n"
    L"p.Width = 1920;\n"
    L"p.Height = 1080;\n"
    L"var id = p.AddTrack(2);\n"
    L"if (p.TrackCount != 1 || p.TrackId(0) != id || p.TrackType(0) != 2) throw new Error('track not there');\n";

TEST_F(ScriptRunTest, ARunsChangesAreOneUndoStepThatUndoAndRedoTakeBackAndBringAgain) {
  const Seen before = Look();
  // Steps are counted relative to this number, so the test does not rely on a new project having
  // an empty history.
  const int steps = Undo_GetStepCount(project, kCmdEditUndo);
  ASSERT_EQ(ScriptingHost_RunScriptText(kEditScript, kScriptLanguageJScript, false, L"", L"edit.js"), S_OK)
      << Narrow(Details());
  const Seen after = Look();
  EXPECT_EQ(after.width, 1920);
  EXPECT_EQ(after.height, 1080);
  EXPECT_EQ(after.tracks, before.tracks + 1);
  EXPECT_EQ(after.title, L"Night shoot");
  // Four changes add exactly one step; a change recorded on its own would make the count larger.
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
  wchar_t name[256] = {};
  // Index 0 is the newest step, the one this run made. Its text must contain the name passed to
  // the host, here edit.js.
  ASSERT_TRUE(SUCCEEDED(Undo_GetHistoryText(project, kCmdEditUndo, 0, name, 256)));
  EXPECT_NE(std::wstring(name).find(L"edit.js"), std::wstring::npos) << Narrow(name);
  EXPECT_EQ(program_.busy, 0);
  EXPECT_EQ(program_.runsEnded, 1);

  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  // One undo must restore size, tracks and title at once; the redo below must bring back the same
  // snapshot, not just part of it.
  EXPECT_TRUE(Look() == before);
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
  EXPECT_TRUE(Look() == after);
}

// A script that closes the run's step and opens its own: a block it rolls
// back leaves the project as at the block's start, a block it closes is an
// undo step under the script's own name.
TEST_F(ScriptRunTest, AScriptsOwnBlockRolledBackLeavesTheProjectAndOneKeptIsItsNamedStep) {
  const Seen before = Look();
  // The script ends by setting the width to 640. If the project began with that width, the last
  // block would change nothing and the checks below would prove nothing.
  ASSERT_NE(before.width, 640);
  const int steps = Undo_GetStepCount(project, kCmdEditUndo);
  // The first EndUndo closes the step the host opened for the run, so that the script can open its
  // own. EndUndo(true) rolls 'trial' back with its width, track and title; the plain EndUndo at
  // the end keeps 'widen'.
  const wchar_t* text =
      L"var p = Tavro.Project;\n"
      L"Tavro.EndUndo();\n"
      L"Tavro.BeginUndo('trial');\n"
      L"p.Width = 1920; p.AddTrack(2); p.Summary(0) = 'tried';\n"
      L"Tavro.EndUndo(true);\n"
      L"if (p.TrackCount != 0 || p.Width == 1920) throw new Error('not rolled back');\n"
      L"Tavro.BeginUndo('widen');\n"
      L"p.Width = 640;\n"
      L"Tavro.EndUndo();\n";
  ASSERT_EQ(ScriptingHost_RunScriptText(text, kScriptLanguageJScript, false, L"", L"blocks.js"), S_OK)
      << Narrow(Details());
  // The snapshot from before with the width alone replaced: title, height and track count must
  // show no trace of the block that was rolled back.
  Seen expected = before;
  expected.width = 640;
  EXPECT_TRUE(Look() == expected) << Look().width << " x " << Look().height << ", " << Look().tracks << " tracks";
  // One step, not three: the run's own step, closed before any change, and the block rolled back
  // leave nothing in the history.
  ASSERT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
  wchar_t name[256] = {};
  ASSERT_TRUE(SUCCEEDED(Undo_GetHistoryText(project, kCmdEditUndo, 0, name, 256)));
  EXPECT_NE(std::wstring(name).find(L"widen"), std::wstring::npos) << Narrow(name);
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_TRUE(Look() == before);
}

// The project's format members: what a run sets is one undo step with the
// rest of the run; values the project cannot hold are refused with their codes
// and change nothing.
constexpr const wchar_t* kFormatScript =
    L"var p = Tavro.Project;\n"
    L"function code(f) { try { f(); } catch (e) { return e.number; } return 0; }\n"
    L"var invalid = -2147024809, failed = -2147467259;\n"
    L"var refused = [code(function () { p.SetAudioFormat(44100, 12); }),\n"
    L"               code(function () { p.SetAudioFormat(192000, 16); }),\n"
    L"               code(function () { p.PixelAspect = 0; }),\n"
    L"               code(function () { p.FieldOrder = 3; }),\n"
    L"               code(function () { p.Rotation = -1; }),\n"
    L"               code(function () { p.FirstCDTrack = 100; }),\n"
    L"               code(function () { p.RemoveTrack(987654); }),\n"
    L"               code(function () { p.MotionBlurType = 6; }),\n"
    L"               code(function () { p.DeinterlaceMethod = -1; }),\n"
    L"               code(function () { p.MasterBusMode = 3; }),\n"
    L"               code(function () { p.ResampleQuality = 3; }),\n"
    L"               code(function () { p.PrerenderedFolder = ''; }),\n"
    L"               code(function () { p.StereoscopicMode = 15; })];\n"
    L"var expected = [invalid, invalid, invalid, invalid, invalid, failed, failed, invalid, invalid, failed,\n"
    L"                invalid, invalid, invalid];\n"
    L"for (var i = 0; i < expected.length; ++i)\n"
    L"  if (refused[i] != expected[i]) throw new Error('case ' + i + ' gave ' + refused[i]);\n"
    L"p.SetAudioFormat(48000, 24);\n"
    L"p.PixelAspect = 1.2121;\n"
    L"p.FieldOrder = 2;\n"
    L"p.Rotation = 1;\n"
    L"p.CDCatalog = '0123456789012';\n"
    L"p.FirstCDTrack = 5;\n"
    L"p.MotionBlurType = 2;\n"
    L"p.DeinterlaceMethod = 1;\n"
    L"p.MasterBusMode = 2;\n"
    L"p.ResampleQuality = 2;\n"
    L"p.StereoscopicMode = 3;\n"
    L"if (p.StereoscopicMode != 3) throw new Error('3-D mode ' + p.StereoscopicMode);\n"
    L"p.RecordedFolder = Tavro.Arguments;\n"
    L"var keep = p.AddTrack(2), gone = p.AddTrack(3);\n"
    L"p.RemoveTrack(gone);\n"
    L"if (p.SampleRate != 48000 || p.BitDepth != 24) throw new Error('audio ' + p.SampleRate + ' ' + p.BitDepth);\n"
    L"if (p.TrackCount != 1 || p.TrackId(0) != keep) throw new Error('tracks ' + p.TrackCount);\n";

// A snapshot of the format settings the script changes. The aspect is compared as an exact double,
// so undo and redo have to restore the stored value itself and not one close to it.
struct FormatSeen {
  int32_t rate = 0;
  uint32_t depth = 0;
  double aspect = 0;
  int32_t field = 0, rotation = 0, firstCdTrack = 0, tracks = 0, blurType = 0, deinterlace = 0, busMode = 0;
  int32_t resampleQuality = 0, stereoMode = 0;
  std::wstring recordFolder;
  std::wstring catalog;
  bool operator==(const FormatSeen&) const = default;
};

// Gathers the settings from accessors and from the project's own fields. It goes around the script
// objects, as Look does, so a setting that a script object merely remembered would not show here.
FormatSeen LookAtFormat(QZPROJECT* project) {
  FormatSeen seen;
  QZAUDIOPROPS props{};
  // If the properties cannot be read, rate, depth and bus mode stay 0, and the checks for 48000
  // and 24 then fail.
  if (SUCCEEDED(Project_GetAudioProperties(project, &props))) {
    seen.rate = props.sampleRate;
    seen.depth = props.bitDepth;
    seen.busMode = props.masterBusMode;
  }
  const int active = Project_GetActiveVideoContext(project, FALSE);
  // The accessor also gives a value and an amount; they are received here but not compared, as the
  // script sets the blur type alone.
  int32_t blurValue = 0;
  double blurAmount = 0;
  Project_GetMotionBlurSettings(project, active, &blurValue, &blurAmount, &seen.blurType);
  seen.deinterlace = Project_GetDeinterlaceMethod(project, active);
  seen.resampleQuality = project->audioEngineSetting;
  wchar_t folder[MAX_PATH] = {};
  Project_GetFolderPath(folder, MAX_PATH, project, FALSE, QZFOLDER_RECORD);
  seen.recordFolder = folder;
  tQZVIDEOEXTENSION format{};
  Project_GetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), nullptr, &format, nullptr,
                         &seen.rotation, &seen.stereoMode, nullptr);
  seen.aspect = format.pixelAspect;
  seen.field = format.fieldWord;
  seen.firstCdTrack = project->cdFirstTrack;
  seen.catalog = project->cdLayoutText;
  seen.tracks = project->tracks ? project->tracks->count : 0;
  return seen;
}

// The audio engine a change of the audio format reaches, as the program's.
struct ScopedMixer {
  // If a step fails, ready stays false and the test stops at its ASSERT. The service is installed
  // before the host mixer is created and the project's channel lists are built.
  explicit ScopedMixer(QZPROJECT* project) : project_(project) {
    if (FAILED(QzMixerEngine::Create(&engine_, 4, 2))) return;
    ModelServices_SetHostMixer(HostMixer_ModelService());
    ready = SUCCEEDED(HostMixer_Create(engine_, FALSE)) && SUCCEEDED(Project_BuildChannelLists(project, 0));
  }
  // Takes things down from the top: the project's channel lists, the host mixer, this object's
  // reference to the engine, and the service last. It also runs after a failed constructor, so
  // engine_ may be null.
  ~ScopedMixer() {
    Project_ReleaseChannelLists(project_, 0, TRUE);
    HostMixer_Shutdown();
    if (engine_) engine_->Release();
    ModelServices_SetHostMixer(nullptr);
  }
  bool ready = false;

 private:
  // Not owned. The object has to go before the project does; as a local of the test body it is
  // destroyed before TearDown runs.
  QZPROJECT* project_;
  QzMixerEngine* engine_ = nullptr;
};

TEST_F(ScriptRunTest, FormatMembersChangeTheProjectInTheRunsStepAndRefuseWhatItCannotHold) {
  // Built before the script runs, since setting the audio format reaches the mixer.
  ScopedMixer mixer(project);
  ASSERT_TRUE(mixer.ready);
  // The project's folders in undo steps, as the program records them.
  ModelServices_SetFolderSummary(FolderSummary_ModelService());
  // A failed ASSERT returns from the test at once; the destructor clears the service on that way
  // out too, so it does not stay installed for the next test.
  struct Uninstall {
    ~Uninstall() { ModelServices_SetFolderSummary(nullptr); }
  } uninstall;
  const FormatSeen before = LookAtFormat(project);
  // The rate has to differ from the script's 48000 at the start, or the later check would pass
  // without a change. The record folder is checked for the same reason.
  ASSERT_NE(before.rate, 48000);
  wchar_t takes[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, takes);
  ASSERT_NE(before.recordFolder, takes);
  // The folder travels as the run's argument, which the script reads as Tavro.Arguments; its
  // backslashes need no escaping that way. The script first tries thirteen refused calls and
  // throws at the first code that is not the expected one: -2147024809 is E_INVALIDARG,
  // -2147467259 is E_FAIL.
  ASSERT_EQ(ScriptingHost_RunScriptText(kFormatScript, kScriptLanguageJScript, false, takes, L"format.js"), S_OK)
      << Narrow(Details());
  const FormatSeen after = LookAtFormat(project);
  EXPECT_EQ(after.rate, 48000);
  EXPECT_EQ(after.depth, 24u);
  EXPECT_EQ(after.aspect, kQzPixelAspect525Wide) << "1.2121 is the wide 525-line ratio";
  EXPECT_EQ(after.field, 2);
  EXPECT_EQ(after.rotation, 1);
  EXPECT_EQ(after.catalog, L"0123456789012");
  EXPECT_EQ(after.firstCdTrack, 5);
  // The script adds two tracks and removes the second, so one is left.
  EXPECT_EQ(after.tracks, before.tracks + 1);
  EXPECT_EQ(after.blurType, 2);
  EXPECT_EQ(after.deinterlace, 1);
  EXPECT_EQ(after.busMode, 2);
  EXPECT_EQ(after.resampleQuality, 2);
  EXPECT_EQ(after.stereoMode, 3);
  EXPECT_EQ(after.recordFolder, takes);
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  // One undo has to restore each setting in the snapshot, which shows that none was changed
  // outside the run's step and that the refused calls left nothing behind.
  EXPECT_TRUE(LookAtFormat(project) == before);
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
  EXPECT_TRUE(LookAtFormat(project) == after);
}

// A frame rate or pixel aspect set by a script is clamped to the project's
// range, and one close to a standard value is that value exactly, as the
// project's properties take it (a rate of 29.97 times its frames at 30000/1001).
TEST_F(ScriptRunTest, FrameRatesAndPixelAspectsCloseToStandardOnesAreThoseExactly) {
  // One assignment to try: the member's name, the number as the script writes it, and the value
  // the model must hold afterwards.
  struct Case {
    const wchar_t* member;
    const wchar_t* given;
    double kept;
  };
  // 29.97 is close to 30000/1001, about 29.97003, and becomes exactly that; 23.5 is near no
  // standard rate and stays as given; 500 is cut to 120, and an aspect of 9 to 4.
  const Case cases[] = {
      {L"FrameRate", L"29.97", 30000.0 / 1001.0}, {L"FrameRate", L"23.976", 24000.0 / 1001.0},
      {L"FrameRate", L"25", 25.0},                 {L"FrameRate", L"23.5", 23.5},
      {L"FrameRate", L"500", 120.0},               {L"PixelAspect", L"0.9091", kQzPixelAspect525},
      {L"PixelAspect", L"1.4568", kQzPixelAspect625Wide}, {L"PixelAspect", L"1.3", 1.3},
      {L"PixelAspect", L"9", 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(std::wstring(c.member) + L" = " + c.given));
    // The first case gives the text "Tavro.Project.FrameRate = 29.97;". The cases share one
    // project, so each one starts from the value the last one left.
    const std::wstring text = std::wstring(L"Tavro.Project.") + c.member + L" = " + c.given + L";\n";
    ASSERT_EQ(ScriptingHost_RunScriptText(text.c_str(), kScriptLanguageJScript, false, L"", L"exact.js"), S_OK)
        << Narrow(Details());
    const int active = Project_GetActiveVideoContext(project, FALSE);
    tQZVIDEOEXTENSION format{};
    Project_GetVideoFormat(project, active, nullptr, &format, nullptr, nullptr, nullptr, nullptr);
    // The member's first letter picks the value to read: F for the frame rate, anything else for
    // the pixel aspect. The comparison is exact, as a value that is merely near the standard one
    // must fail.
    EXPECT_EQ(c.member[0] == L'F' ? Project_GetVideoFrameRate(project, active) : format.pixelAspect, c.kept);
  }
}

// The root's members of the program around the script: a message box over
// the frame that the run waits on, detail lines, the program's path and the
// disk's space; a message without text and a disk without a name are refused.
TEST_F(ScriptRunTest, TheRootShowsMessagesOverTheFrameAndTellsOfTheProgramAndDisks) {
  std::vector<std::wstring> shown;
  HWND owner = nullptr;
  UINT style = 0;
  // Stands in for the message box, so nothing waits for a click. It writes to locals by reference
  // and must be uninstalled before they go out of scope; owner and style hold the values of the
  // last box shown.
  FakeErrorBox box([&](HWND o, const wchar_t*, const wchar_t* text, UINT s) {
    owner = o;
    style = s;
    shown.push_back(text);
    return IDOK;
  });
  QzErrorHandler_InstallBox(&box);
  ScriptRoot* root = ScriptRoot::Create();
  ASSERT_NE(root, nullptr);
  // The expected numbers are E_POINTER for the null text and E_INVALIDARG for the empty disk name.
  // The path check ties the test to its program's name, scripting_tests.exe: a renamed test
  // program would fail here.
  const wchar_t* text =
      L"var T = Tavro;\n"
      L"function code(f) { try { f(); } catch (e) { return e.number; } return 0; }\n"
      L"T.ShowMessage('Rendered 3 files');\n"
      L"T.ShowMessage('Two were skipped', 'their folders are read-only');\n"
      L"if (code(function () { T.ShowMessage(null); }) != -2147467261) throw new Error('null text');\n"
      L"if (code(function () { T.FreeDiskSpace(''); }) != -2147024809) throw new Error('no disk');\n"
      L"var free = T.FreeDiskSpace('C:\\\\'), total = T.TotalDiskSpace('C:\\\\');\n"
      L"if (!(free > 0 && free <= total)) throw new Error('space ' + free + ' of ' + total);\n"
      L"if (!/scripting_tests\\.exe$/i.test(T.ProgramPath)) throw new Error('path ' + T.ProgramPath);\n"
      L"T.AddErrorDetail('the third file was locked');\n";
  ScriptEngineError error;
  // Runs the engine directly on the root, without the host: no run is begun and no undo step is
  // opened. The members used here do not change the project, so they work without one.
  EXPECT_EQ(ScriptEngine_Run(ScriptEngineKind::JScript, text, root, kScriptRootName, false, &error), S_OK)
      << Narrow(error.message) << " line " << error.line;
  root->Release();
  QzErrorHandler_InstallBox(nullptr);
  // Two boxes for three calls: the message with null text was refused before a box was shown.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], L"Rendered 3 files");
  // The second argument is put under the message after a blank line, in the same box.
  EXPECT_EQ(shown[1], L"Two were skipped\r\n\r\ntheir folders are read-only");
  EXPECT_EQ(owner, program_.frame);
  EXPECT_TRUE(style & MB_ICONWARNING);
  EXPECT_NE(Details().find(L"the third file was locked"), std::wstring::npos);
}

// The root is used without BeginScriptRun, so no undo step is open when the script tries its
// changes. Each must fail with -2147418113, which is E_UNEXPECTED.
TEST_F(ScriptRunTest, AChangeOutsideAnUndoStepIsRefusedWithUnexpectedAndChangesNothing) {
  ScriptRoot* root = ScriptRoot::Create();
  ASSERT_NE(root, nullptr);
  const Seen before = Look();
  // The change word and the modified flag are kept as well as the visible state: a refused change
  // must not even mark the project as changed.
  const LONG changeWord = project->changeWordPtr ? *project->changeWordPtr : 0;
  const int32_t modified = project->undoBuffer->modifiedFlag;
  // The script sees the code in e.number and goes on; anything else fails it.
  const wchar_t* text =
      L"var p = Tavro.Project; var seen = [];\n"
      L"try { p.Width = 640; } catch (e) { seen.push(e.number); }\n"
      L"try { p.AddTrack(3); } catch (e) { seen.push(e.number); }\n"
      L"try { p.Summary(0) = 'x'; } catch (e) { seen.push(e.number); }\n"
      L"if (seen.length != 3) throw new Error('not refused: ' + seen.length);\n"
      L"for (var i = 0; i < 3; ++i) if (seen[i] != -2147418113) throw new Error('number ' + seen[i]);\n";
  ScriptEngineError error;
  EXPECT_EQ(ScriptEngine_Run(ScriptEngineKind::JScript, text, root, kScriptRootName, false, &error), S_OK)
      << Narrow(error.message) << " line " << error.line;
  EXPECT_TRUE(Look() == before);
  EXPECT_EQ(project->changeWordPtr ? *project->changeWordPtr : 0, changeWord);
  EXPECT_EQ(project->undoBuffer->modifiedFlag, modified);
  // A count above 0 would mean that a refused change took the project's lock for modifying and did
  // not give it back.
  EXPECT_EQ(project->lock.modifyCount, 0);

  // With the switch on the same change goes through without a step.
  ScriptEdits_AllowOutsideUndo(true);
  EXPECT_EQ(ScriptEngine_Run(ScriptEngineKind::JScript, L"Tavro.Project.Width = 640;", root, kScriptRootName, false,
                             &error),
            S_OK)
      << Narrow(error.message);
  // Turned off again at once, so that the switch stays on for this one script only.
  ScriptEdits_AllowOutsideUndo(false);
  EXPECT_EQ(Look().width, 640);
  root->Release();
}

// SaveProject's modes: in place (under the path when one is named), through
// the save dialog whatever the path, and only under a path named; the user's
// cancel is a false answer, not an error; a save option is refused.
TEST_F(ScriptRunTest, SaveProjectSavesInPlaceThroughTheDialogOrOnlyUnderANamedPath) {
  // One call of SaveProject: chooser is what the dialog answers, answer is what the script must
  // see as text, and the counts and the path tell which way the save took.
  struct Case {
    const char* what;
    const wchar_t* call;
    HRESULT chooser;
    const wchar_t* answer;  // what the script sees: the result or e.number
    int saves, chosen;
    const wchar_t* path;
  };
  const Case cases[] = {
      {"in place", L"Tavro.SaveProject()", S_OK, L"true", 1, 0, L""},
      {"in place under a path", L"Tavro.SaveProject('C:/a.tav', 0)", S_OK, L"true", 1, 0, L"C:/a.tav"},
      {"the dialog, whatever the path", L"Tavro.SaveProject('C:/a.tav', 1)", S_OK, L"true", 0, 1, L""},
      {"the dialog cancelled", L"Tavro.SaveProject('', 1)", QZ_E_CANCELLED, L"false", 0, 1, L""},
      {"the dialog failing", L"Tavro.SaveProject('', 1)", E_ACCESSDENIED, L"-2147024891", 0, 1, L""},
      {"a named path needed", L"Tavro.SaveProject('', 2)", S_OK, L"-2147024809", 0, 0, L""},
      {"under the named path", L"Tavro.SaveProject('C:/b.tav', 2, 0, false)", S_OK, L"true", 1, 0, L"C:/b.tav"},
      {"a save option", L"Tavro.SaveProject('C:/b.tav', 2, 1)", S_OK, L"-2147024809", 0, 0, L""},
  };
  ScriptRoot* root = ScriptRoot::Create();
  ASSERT_NE(root, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one program, so its counters and path are cleared before each; otherwise a
    // case would also count the saves of those before it.
    program_.saves = program_.chosen = 0;
    program_.savedPath.clear();
    program_.chosenResult = c.chooser;
    // Adding '' turns the result or the error number into text, so both can be compared with
    // answer. With the dialog cancelled seen becomes 'false'; with E_ACCESSDENIED the call throws
    // and seen becomes '-2147024891'. Any other text is thrown and ends up in error.message.
    const std::wstring text = std::wstring(L"var seen; try { seen = '' + ") + c.call +
                              L"; } catch (e) { seen = '' + e.number; }\n"
                              L"if (seen != '" + c.answer + L"') throw new Error(seen);\n";
    ScriptEngineError error;
    EXPECT_EQ(ScriptEngine_Run(ScriptEngineKind::JScript, text.c_str(), root, kScriptRootName, false, &error), S_OK)
        << Narrow(error.message);
    // For the refused calls both counts must be 0: the arguments are checked before the program is
    // asked to save.
    EXPECT_EQ(program_.saves, c.saves);
    EXPECT_EQ(program_.chosen, c.chosen);
    EXPECT_EQ(Narrow(program_.savedPath), Narrow(c.path));
  }
  root->Release();
}

// Checks what the user gets to read after a failed run, for syntax and runtime errors in both
// engines: the script's name, the line, the words, and a project that is unchanged and unlocked.
TEST_F(ScriptRunTest, FailuresComeBackWithTheEnginesLineAndText) {
  struct Case {
    const char* name;
    int language;
    const wchar_t* text;
    // Counted from 1; 0 means that the line is not fixed and just the word "line" has to appear.
    LONG line;
    HRESULT code;        // S_OK: any failure
    const wchar_t* words;  // in the text the user sees (null: VBScript under Wine names no syntax error)
  };
  const Case cases[] = {
      {"JScript syntax", kScriptLanguageJScript, L"var a = 1;\nvar b = ;\n", 2, S_OK, L"Syntax error"},
      {"JScript runtime from the model", kScriptLanguageJScript, L"var p = Tavro.Project;\n\np.Summary(9) = 'x';\n", 3,
       E_INVALIDARG, L"(0x80070057)"},
      {"JScript unknown member", kScriptLanguageJScript, L"\nTavro.NoSuchThing();\n", 2, S_OK, L"support"},
      {"VBScript syntax", kScriptLanguageVBScript, L"Dim a\nIf a Then\n", 0, S_OK, nullptr},
      {"VBScript runtime from the model", kScriptLanguageVBScript, L"Dim p\nSet p = Tavro.Project\np.Summary(9) = \"x\"\n",
       3, E_INVALIDARG, L"(0x80070057)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Seen before = Look();
    const HRESULT hr = ScriptingHost_RunScriptText(c.text, c.language, false, L"", L"broken");
    EXPECT_TRUE(FAILED(hr));
    // Errors raised by the model must come back as their own code, so Summary(9) gives
    // E_INVALIDARG as the run's result; for the other cases any failing code will do.
    if (c.code != S_OK) EXPECT_EQ(hr, c.code);
    const std::wstring details = Details();
    EXPECT_NE(details.find(L"broken"), std::wstring::npos) << Narrow(details);
    if (c.words) EXPECT_NE(details.find(c.words), std::wstring::npos) << Narrow(details);
    const std::wstring line = c.line ? L"line " + std::to_wstring(c.line) + L":" : std::wstring(L"line ");
    EXPECT_NE(details.find(line), std::wstring::npos) << Narrow(details);
    // The failing scripts make no change that succeeds before they fail, so the snapshot must be
    // the same; a script's earlier changes would stay.
    EXPECT_TRUE(Look() == before);
    EXPECT_EQ(project->lock.modifyCount, 0);
    EXPECT_EQ(program_.busy, 0);
  }
}

TEST_F(ScriptRunTest, LanguagesThatCannotRunHereSaySoBeforeAnythingStarts) {
  const int steps = Undo_GetStepCount(project, kCmdEditUndo);
  // Numbers that name no language are bad arguments, a different answer from the known languages
  // below, which need a runtime.
  for (int language : {0, 4, -1, 7}) {
    EXPECT_EQ(ScriptingHost_RunScriptText(L"x", language, false, L"", nullptr), E_INVALIDARG) << language;
  }
  for (int language : {kScriptLanguageCSharp, kScriptLanguageVBNet}) {
    EXPECT_EQ(ScriptingHost_RunScriptText(L"x", language, false, L"", nullptr), kScriptNeedsRuntime) << language;
    EXPECT_NE(Details().find(L"not available here"), std::wstring::npos) << language;
  }
  // The extension decides, in either case of letters, as b.VB shows. The test creates none of
  // these files: the answer comes from the name, before any file is read.
  for (const wchar_t* path : {L"C:\\scripts\\a.cs", L"C:\\scripts\\b.VB", L"C:\\scripts\\c.dll"}) {
    EXPECT_EQ(ScriptingHost_RunScriptPath(path, L""), kScriptNeedsRuntime) << Narrow(path);
    EXPECT_NE(Details().find(L"not available here"), std::wstring::npos) << Narrow(path);
  }
  // An extension that belongs to no script language is a bad argument, and a null path has its own
  // code.
  EXPECT_EQ(ScriptingHost_RunScriptPath(L"C:\\scripts\\notes.txt", L""), E_INVALIDARG);
  EXPECT_EQ(ScriptingHost_RunScriptPath(nullptr, L""), E_POINTER);
  // The refusals come before a run begins: no undo step is added, and the program is not told that
  // a run ended.
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps);
  EXPECT_EQ(program_.runsEnded, 0);
}

// A new script's template, its marker replaced by the user's line, runs in
// its engine with the names the template made; every line ends with CR LF.
// The languages that need the .NET runtime have none.
TEST_F(ScriptRunTest, ANewScriptsTemplateRunsInItsEngineWithTheUsersLineInPlaceOfItsMarker) {
  // A language and the one line a user would type in place of the marker, written in that
  // language.
  struct Row {
    int language;
    const wchar_t* line;
  };
  const Row rows[] = {
      {kScriptLanguageJScript, L"DPF('tracks ' + P.TrackCount); P.AddTrack(2); T.Name(P.TrackId(0)) = 'from ' + S;"},
      {kScriptLanguageVBScript, L"DPF \"tracks \" & P.TrackCount : P.AddTrack 2 : T.Name(P.TrackId(0)) = \"from \" & S"},
  };
  // The program's service objects, which the templates name.
  ScriptObjects_InstallFactories();
  // For each language: find the marker, check that it occurs once, check the line ends, put the
  // user's line in its place and run the result.
  for (const Row& row : rows) {
    const std::wstring text = ScriptTemplate_Text(row.language);
    const std::wstring marker = ScriptTemplate_Marker(row.language);
    const size_t at = text.find(marker);
    ASSERT_NE(at, std::wstring::npos) << row.language;
    EXPECT_EQ(text.find(marker, at + 1), std::wstring::npos) << "one marker";
    // Looks at each line feed and asks for a carriage return just before it; i > 0 keeps a text
    // that starts with a line feed from being read in front of its beginning.
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == L'\n') ASSERT_TRUE(i > 0 && text[i - 1] == L'\r') << row.language << " at " << i;
    EXPECT_EQ(text.substr(text.size() - 2), L"\r\n");
    // Taken anew for each row, since both rows add a track to the same project and the second one
    // starts with the first one's track.
    const int tracks = project->tracks ? project->tracks->count : 0;
    // Cuts the marker out by its length and leaves the rest of the template as it is, so the names
    // it declares are there for the user's line.
    const std::wstring edited = text.substr(0, at) + row.line + text.substr(at + marker.size());
    ASSERT_EQ(ScriptingHost_RunScriptText(edited.c_str(), row.language, false, L"", L"new script"), S_OK)
        << row.language << ": " << Narrow(Details());
    ASSERT_EQ(project->tracks ? project->tracks->count : 0, tracks + 1) << row.language;
    EXPECT_STREQ(Track_GetName(*QzList_Item<QZTRACK*>(project->tracks, 0)), L"from 10000000") << row.language;
  }
  ScriptObjects_UninstallFactories();
  for (int language : {kScriptLanguageCSharp, kScriptLanguageVBNet}) {
    // Null and not an empty text, so a caller has to test the pointer before making a string of
    // it.
    EXPECT_EQ(ScriptTemplate_Text(language), nullptr) << language;
    EXPECT_EQ(ScriptTemplate_Marker(language), nullptr) << language;
  }
}

// Two threads take part: the script runs on the test's own thread, and a second one plays the user
// who presses Esc after the first change.
TEST_F(ScriptRunTest, EscStopsALoopOverTheObjectsAndTheRunKeepsWhatItDid) {
  const Seen before = Look();
  const int steps = Undo_GetStepCount(project, kCmdEditUndo);
  // Esc comes once the script's first change is made: the loop's next look
  // at the queue ends the run, caught or not.
  std::atomic<bool> stop{false};
  std::thread user([&] {
    // The exchange of 0 for 0 changes nothing and is used as an atomic read of the count, which
    // the script's thread writes meanwhile. The stop flag ends the wait if the run finishes
    // without adding a track; otherwise join would wait forever.
    while (!stop && !(project->tracks && InterlockedCompareExchange(
                                             reinterpret_cast<volatile LONG*>(&project->tracks->count), 0, 0) > 0)) {
      Sleep(1);
    }
    // The message goes to the queue of the thread that created the window, which is the test's
    // thread in SetUp and the one the script runs on.
    PostMessageW(program_.frame, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  // The loop is far too long to end by itself. Its catch block touches the project again, so a
  // script that swallows the first stop meets it again there, and the run still ends.
  const wchar_t* text =
      L"Tavro.Project.AddTrack(2);\n"
      L"for (var i = 0; i < 1e12; ++i) { try { Tavro.Project.TrackCount; } catch (e) { Tavro.Project.TrackCount; } }\n";
  const HRESULT hr = ScriptingHost_RunScriptText(text, kScriptLanguageJScript, false, L"", L"loop.js");
  stop = true;
  user.join();
  EXPECT_EQ(hr, QZ_E_CANCELLED);
  // Being stopped by the user is not an error to report, so there are no detail lines although the
  // result is a failure code.
  EXPECT_TRUE(Details().empty());
  // The track added before Esc stays and forms one undo step: stopping a run does not roll it
  // back, and the user can undo it.
  EXPECT_EQ(Look().tracks, before.tracks + 1);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
  EXPECT_EQ(program_.busy, 0);
  // The next run is not stopped by the last one's Esc.
  EXPECT_EQ(ScriptingHost_RunScriptText(L"Tavro.Project.TrackCount;", kScriptLanguageJScript, false, L"", L"next.js"),
            S_OK);
}

// What a run asks for its end is kept only while it runs: outside a run the
// request is refused with S_FALSE and changes nothing, and each run starts
// with none.
TEST_F(ScriptRunTest, PostRunActionsAreTakenOnlyInsideARunAndEachRunStartsWithoutThem) {
  // Works on the root directly, with BeginScriptRun and EndScriptRun called by the test, so that
  // requests can be made before, during and after a run.
  ScriptRoot* root = ScriptRoot::Create();
  const DISPID set = root->FindMember(L"SetPostRunActions");
  // Calls the member through Invoke, as a script engine would, with the mask first and the switch
  // second.
  const auto ask = [&](LONG mask, bool on) {
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    // Arguments go last first.
    args[1].vt = VT_I4;
    args[1].lVal = mask;
    args[0].vt = VT_BOOL;
    // An automation true is VARIANT_TRUE, which is -1, so the C++ bool is converted and not stored
    // as 1.
    args[0].boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
    DISPPARAMS params{args, nullptr, 2, 0};
    return root->Invoke(set, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  };
  EXPECT_EQ(ask(kScriptAfterRunExit, true), S_FALSE);
  EXPECT_EQ(root->PostRunActions(), 0);
  ASSERT_EQ(root->BeginScriptRun(nullptr), S_OK);
  // Two bits are switched on together and one is switched off again. What remains is the playback
  // bit alone, so a request changes just the bits in its mask.
  EXPECT_EQ(ask(kScriptAfterRunResumePlayback | kScriptAfterRunExit, true), S_OK);
  EXPECT_EQ(ask(kScriptAfterRunExit, false), S_OK);
  EXPECT_EQ(root->PostRunActions(), kScriptAfterRunResumePlayback);
  EXPECT_EQ(root->EndScriptRun(), S_OK);
  // The run has ended, so this request is refused, and the check below shows that it did not touch
  // the bits kept from the run.
  EXPECT_EQ(ask(kScriptAfterRunFreshDomain, true), S_FALSE);
  EXPECT_EQ(root->PostRunActions(), kScriptAfterRunResumePlayback) << "kept for the host to read after the run";
  ASSERT_EQ(root->BeginScriptRun(nullptr), S_OK);
  // Beginning a run is what clears the old requests; ending one does not.
  EXPECT_EQ(root->PostRunActions(), 0);
  EXPECT_EQ(root->EndScriptRun(), S_OK);
  root->Release();
}

TEST_F(ScriptRunTest, AFileRunsWithItsArgumentsAndASecondRunInsideARunIsRefused) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp) + L"tavro-args-" + std::to_wstring(GetCurrentProcessId()) + L".js";
  // UTF-8 with its mark, as editors save it.
  const std::string text = "\xEF\xBB\xBFTavro.Project.Summary(1) = Tavro.Arguments + ' \xC3\xA9';\n";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  // The handle was opened without sharing, so it must be closed before the host can open the file
  // to read it.
  CloseHandle(file);
  EXPECT_EQ(ScriptingHost_RunScriptPath(path.c_str(), L"from the line"), S_OK) << Narrow(Details());
  // Summary(1) is stored under the code IART, as Summary(0) is under INAM. The expected text shows
  // that the arguments and the decoded letter both arrived.
  const wchar_t* artist = QzSummary_GetItem(project->summary, QzSummaryCode("IART"));
  EXPECT_STREQ(artist ? artist : L"", L"from the line \u00E9");
  DeleteFileW(path.c_str());

  ScriptRoot* root = ScriptRoot::Create();
  // Opens a run by hand and leaves it open, which is the state in which both a second begin and a
  // run through the host must be refused.
  ASSERT_EQ(root->BeginScriptRun(nullptr), S_OK);
  EXPECT_EQ(root->BeginScriptRun(nullptr), E_UNEXPECTED);
  // A second run while this one is open would share its undo step.
  EXPECT_EQ(ScriptingHost_RunScriptText(L"Tavro.Project.AddTrack(2);", kScriptLanguageJScript, false, L"", nullptr),
            E_FAIL);
  // Throws away the detail lines of the refused run, which was expected to fail.
  Details();
  EXPECT_EQ(project->tracks ? project->tracks->count : 0, 0);
  EXPECT_EQ(root->EndScriptRun(), S_OK);
  // Ending when no run is open is harmless and is told apart from a real end by S_FALSE.
  EXPECT_EQ(root->EndScriptRun(), S_FALSE);
  // A name of 129 characters is refused, and the next check shows that the refused call left no
  // block open.
  EXPECT_EQ(root->BeginUndoBlock(std::wstring(129, L'n').c_str()), E_INVALIDARG);
  EXPECT_FALSE(root->UndoOpen());
  root->Release();
}

// Runs a script inside the run with its own arguments and itself as the
// inner script (its text is its argument): it nests until the limit refuses.
constexpr const wchar_t* kNestingScript =
    L"var P = Tavro.Project, self = 'Tavro.RunScriptText(Tavro.Arguments, 5, false, Tavro.Arguments);';\n"
    L"P.AddTrack(2);\n"
    L"Tavro.RunScriptText(\"Tavro.Project.AddTrack(2); Tavro.Project.Summary(0) = Tavro.Arguments;\", 5, false, 'inner');\n"
    L"if (Tavro.Arguments != 'outer') throw new Error('arguments not the outer run\\'s: ' + Tavro.Arguments);\n"
    L"function code(f) { try { f(); } catch (e) { return e.number; } return 0; }\n"
    L"var seen = [code(function () { Tavro.RunScriptText('P.AddTrack(2);', 4); }),\n"
    L"            code(function () { Tavro.RunScriptText(self, 5, false, self); }),\n"
    L"            code(function () { Tavro.RunScriptText('Tavro.Project.AddTrack(2); Tavro.Project.Summary(9) = 1;', 5); }),\n"
    L"            code(function () { Tavro.RunScriptText('Tavro.Project.AddTrack(2);', 5, true); }),\n"
    L"            code(function () { Tavro.RunScriptFile(''); })];\n"
    L"P.Summary(1) = seen.join(' ');\n";

TEST_F(ScriptRunTest, AScriptRunsAnotherInsideItsRunItsChangesInTheRunsOneStep) {
  const Seen before = Look();
  const int steps = Undo_GetStepCount(project, kCmdEditUndo);
  // The script gathers the codes of five inner calls and writes them to Summary(1), joined by
  // spaces, for the test to read. In the self-nesting call each level gets the same text as script
  // and as arguments, and the refusal at the limit passes up through the levels to the outer
  // catch.
  ASSERT_EQ(ScriptingHost_RunScriptText(kNestingScript, kScriptLanguageJScript, false, L"outer", L"outer.js"), S_OK)
      << Narrow(Details());
  // The outer, the inner and the failing inner script's track (what a failed
  // script did before it failed stays, as in a run of its own); compiling adds none.
  EXPECT_EQ(Look().tracks, before.tracks + 3);
  // The title is the inner script's own argument, while the outer script checks that its arguments
  // are still 'outer' afterwards: each level has its own, and they are put back when the inner one
  // ends.
  EXPECT_EQ(Look().title, L"inner");
  const wchar_t* artist = QzSummary_GetItem(project->summary, QzSummaryCode("IART"));
  // A language of no engine, the nesting limit, the model's refusal, compiled, no file's name.
  EXPECT_STREQ(artist ? artist : L"", L"-2147024809 -2147467259 -2147024809 0 -2147024809");
  // The failures the script caught are no error of the run's: the next box shows none of them.
  EXPECT_EQ(Details(), L"");
  EXPECT_EQ(ScriptingHost_LastErrorText(), L"");
  // The inner scripts open no steps of their own, so the one undo below takes back the tracks and
  // both summary texts, whichever script made them.
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
  EXPECT_EQ(program_.busy, 0);
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_TRUE(Look() == before);

  // An inner failure the caller does not catch fails the run: the box names
  // the inner script's line, then the caller's.
  EXPECT_EQ(ScriptingHost_RunScriptText(L"\nTavro.RunScriptText('\\n\\nTavro.Project.Summary(9) = 1;', 5);\n",
                                        kScriptLanguageJScript, false, L"", L"caller.js"),
            E_INVALIDARG);
  const std::wstring details = Details();
  const size_t inner = details.find(L"line 3:"), caller = details.find(L"caller.js, line 2:");
  EXPECT_NE(inner, std::wstring::npos) << Narrow(details);
  EXPECT_NE(caller, std::wstring::npos) << Narrow(details);
  EXPECT_LT(inner, caller) << Narrow(details);
}

}  // namespace
