// Scripts as a user runs them: a JScript file named on the command line
// edits the project (summary, frame size, tracks) and saves it; the saved
// file holds what the script did, one Ctrl+Z takes the whole run back and
// Ctrl+Y brings it again. Another sets the audio format, the frame's aspect,
// fields and rotation and the audio CD's items, and one Ctrl+Z takes them back;
// a script's message holds the run until the user closes it; a script inserts
// time into every track; one sets the rulers' time format, tempo and meter;
// Esc stops one that loops over the project, keeping what it did as its step;
// one asks the user for files in the open and save dialogs (and hears the
// file type chosen); one bypasses all
// audio effects and the next script run sees it; one saves a copy.
// A script moves the cursor and the selection and posts a menu command;
// another starts a new project and goes on in it. The script editor runs the
// text typed into it, prints what the script writes into its output pane (and
// clears it when the script asks) and shows a failed run's line in its status
// line (with the engine's text of a syntax error, the HRESULT of a refused
// call); closed with unsaved text, it asks whether to save it first; a script file
// dropped on it opens in it, Save As and New act on its buffer; the user
// drags the bar above its output pane, and the editor opened again keeps
// the height. Tools >
// Scripting > Run Script runs the file the user chooses in its dialog (its
// title, frame size and length taken back by one Ctrl+Z); the same text run
// from the editor prints what it set into the output pane (and 3,999 of a
// 5,000-character text), and one Ctrl+Z takes it back. (Failing scripts, in both languages: scriptlanguagesjourney_test.cpp.)
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "kernel/dib/qzvideoextension.h"
#include "kernel/fileio/qzsummary.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/track.h"
#include "model/core/folderpaths.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "kernel/vocabulary/commandids.h"
#include "scripting/editor/scripteditor.h"
#include "scripting/editor/scripttemplates.h"
#include "scripting/host.h"
#include "shell/app/framemessages.h"
#include "timeline/view/layout/timerulertext.h"
#include "shell/tests/journeys/harness/fileletgo.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/undohistory.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

// What a saved project holds of what the scripts change.
struct Saved {
  HRESULT opened = E_FAIL;
  int width = 0, height = 0, audioTracks = 0, videoTracks = 0;
  std::wstring title, engineer;
  int sampleRate = 0, bitDepth = 0, fieldOrder = 0, rotation = 0, firstCdTrack = 0;
  double pixelAspect = 0, frameRate = 0;
  std::wstring cdCatalog;
  int timeFormat = -1, beatsPerMeasure = 0, beatNoteValue = 0, masterBusMode = 0, deinterlace = -1;
  int resampleQuality = -1, stereoMode = -1;
  int stereoSwap = -1, crosstalkOn = -1;  // of 3-D mode 3
  float crosstalk = -1;
  std::wstring recordFolder;
  double tempo = 0;
  int64_t rulerOffset = 0;
  int64_t length = 0;  // the project's length as its events make it
  std::string Describe() const {
    return "opened 0x" + std::to_string(static_cast<unsigned long>(opened)) + ", " + std::to_string(width) + " x " +
           std::to_string(height) + ", audio tracks " + std::to_string(audioTracks) + ", video tracks " +
           std::to_string(videoTracks) + ", title \"" + Narrow(title) + "\", " + std::to_string(sampleRate) +
           " Hz " + std::to_string(bitDepth) + "-bit, pixel aspect " + std::to_string(pixelAspect) + ", " +
           std::to_string(frameRate) + " frames a second, fields " +
           std::to_string(fieldOrder) + ", rotation " + std::to_string(rotation) + ", CD \"" + Narrow(cdCatalog) +
           "\" from track " + std::to_string(firstCdTrack) + ", time format " + std::to_string(timeFormat) + " at " +
           std::to_string(tempo) + " bpm " + std::to_string(beatsPerMeasure) + "/" + std::to_string(beatNoteValue) +
           " from " + std::to_string(rulerOffset) + ", master bus mode " + std::to_string(masterBusMode) +
           ", deinterlace " + std::to_string(deinterlace) + ", resample quality " + std::to_string(resampleQuality) +
           ", recorded files in \"" + Narrow(recordFolder) + "\", 3-D mode " + std::to_string(stereoMode) + " (mode 3: swap " + std::to_string(stereoSwap) +
           ", crosstalk " + std::to_string(crosstalk) + " on " + std::to_string(crosstalkOn) + "), length " +
           std::to_string(length);
  }
};

Saved ReadSaved(const std::wstring& path) {
  Saved seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  const int active = Project_GetActiveVideoContext(project, FALSE);
  if (QZVIDEOCONTEXT* context = Project_LockVideoContext(project, active, QZVCLOCK_READ)) {
    seen.width = context->settings.width;
    seen.height = context->settings.height;
    seen.pixelAspect = context->settings.format.pixelAspect;
    seen.frameRate = context->settings.format.frameRate;
    seen.fieldOrder = context->settings.format.fieldWord;
    seen.rotation = context->settings.rotation;
    seen.deinterlace = context->settings.deinterlaceMethod;
    seen.stereoMode = context->settings.stereoMode;
    seen.stereoSwap = context->settings.stereo[3].swapLeftRight;
    seen.crosstalk = context->settings.stereo[3].crosstalkCancellation;
    seen.crosstalkOn = context->settings.stereo[3].cancelWhenRendering;
    Project_UnlockVideoContext(project, context, QZVCLOCK_READ, FALSE);
  }
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    (track->type == QZTRACK_AUDIO ? seen.audioTracks : seen.videoTracks) += 1;
  }
  if (const wchar_t* title = project->summary ? QzSummary_GetItem(project->summary, QzSummaryCode("INAM")) : nullptr) {
    seen.title = title;
  }
  if (const wchar_t* engineer = project->summary ? QzSummary_GetItem(project->summary, QzSummaryCode("IENG")) : nullptr)
    seen.engineer = engineer;
  QZAUDIOPROPS audio{};
  if (SUCCEEDED(Project_GetAudioProperties(project, &audio))) {
    seen.sampleRate = audio.sampleRate;
    seen.bitDepth = static_cast<int>(audio.bitDepth);
    seen.masterBusMode = audio.masterBusMode;
  }
  seen.cdCatalog = project->cdLayoutText;
  seen.firstCdTrack = project->cdFirstTrack;
  seen.resampleQuality = project->audioEngineSetting;
  wchar_t folder[MAX_PATH] = {};
  Project_GetFolderPath(folder, MAX_PATH, project, FALSE, QZFOLDER_RECORD);
  seen.recordFolder = folder;
  seen.timeFormat = project->time.timeFormat;
  seen.tempo = project->time.tempo;
  seen.beatsPerMeasure = project->time.beatsPerMeasure;
  seen.beatNoteValue = project->time.beatNoteValue;
  seen.rulerOffset = project->time.rulerOffset;
  Project_UpdateLength(project, FALSE, TRUE);
  seen.length = Project_GetLength(project);
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

// The project saved by a second start (-SAVEAS handed over) until the saved
// file shows what the keys or posted commands before did: they wait in the
// queue behind the hand-over's message. Each file is read once the program
// has run the line to its end: the file takes its name while the save still
// holds it, and a Ctrl+Y typed after a read while the line still ran was lost
// on two busy cores. The path of the last file saved.
std::wstring SaveUntil(RunningProgram& program, const std::wstring& path, const std::function<bool(const Saved&)>& done) {
  std::wstring attempt;
  int saves = 0;
  const bool reached = program.WaitUntil([&] {
    attempt = path + L"." + std::to_wstring(++saves) + L".tav";
    if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(attempt))) return false;
    const Saved seen = ReadSaved(attempt);
    return SUCCEEDED(seen.opened) && done(seen);
  });
  EXPECT_TRUE(reached) << "saved " << saves << " times: " << ReadSaved(attempt).Describe() << "; " << program.Failure();
  return attempt;
}

// The script saves under the path its arguments name.
constexpr const char* kEditScript =
    "var p = Tavro.Project;\r\n"
    "p.Summary(0) = 'Cut by a script';\r\n"
    "p.Width = 1920;\r\n"
    "p.Height = 1080;\r\n"
    "p.AddTrack(2);\r\n"
    "p.AddTrack(3);\r\n"
    "if (Tavro.IsProjectClean) throw new Error('clean while changed');\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n"
    "if (!Tavro.IsProjectClean) throw new Error('not clean once saved');\r\n";

TEST(ScriptJourney, AScriptOnTheCommandLineEditsAndSavesTheProjectAndOneUndoTakesTheRunBackAndRedoAgain) {
  const std::wstring work = WorkFolder(L"script edit");
  const std::wstring empty = work + L"empty.tav";
  const std::wstring script = work + L"edit project.js";
  const std::wstring saved = work + L"scripted.tav";
  const std::wstring undone = work + L"undone.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const Saved before = ReadSaved(empty);
  ASSERT_EQ(before.opened, S_OK);
  ASSERT_NE(before.width, 1920);
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kEditScript));

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPTARGS:" + Quoted(saved) + L" -SCRIPT:" + Quoted(script)))
      << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ASSERT_TRUE(FileExists(saved)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
  const Saved after = ReadSaved(saved);
  EXPECT_EQ(after.opened, S_OK);
  EXPECT_EQ(after.width, 1920) << after.Describe();
  EXPECT_EQ(after.height, 1080) << after.Describe();
  EXPECT_EQ(after.audioTracks, before.audioTracks + 1) << after.Describe();
  EXPECT_EQ(after.videoTracks, before.videoTracks + 1) << after.Describe();
  EXPECT_EQ(after.title, L"Cut by a script") << after.Describe();

  // The whole run is one step: one Ctrl+Z and the project is as before it.
  program.PressKeys({VK_CONTROL, 'Z'});
  const Saved back = ReadSaved(SaveUntil(program, undone, [&](const Saved& s) { return s.width == before.width; }));
  EXPECT_EQ(back.width, before.width) << back.Describe();
  EXPECT_EQ(back.height, before.height) << back.Describe();
  EXPECT_EQ(back.audioTracks, before.audioTracks) << back.Describe();
  EXPECT_EQ(back.videoTracks, before.videoTracks) << back.Describe();
  EXPECT_EQ(back.title, before.title) << back.Describe();

  // Ctrl+Y brings the whole run back.
  const std::wstring redone = work + L"redone.tav";
  program.PressKeys({VK_CONTROL, 'Y'});
  const Saved again = ReadSaved(SaveUntil(program, redone, [](const Saved& s) { return s.width == 1920; }));
  EXPECT_EQ(again.width, 1920) << again.Describe();
  EXPECT_EQ(again.audioTracks, after.audioTracks) << again.Describe();
  EXPECT_EQ(again.videoTracks, after.videoTracks) << again.Describe();
  EXPECT_EQ(again.title, L"Cut by a script") << again.Describe();

  // A shortcut typed at once after a handed-over save, while that line may
  // still wait for its save, is not lost: Ctrl+Z still takes the run back,
  // and the program then closes.
  ASSERT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(work + L"while saving.tav")), 0u) << program.Failure();
  program.PressKeys({VK_CONTROL, 'Z'});
  const Saved typed = ReadSaved(SaveUntil(program, work + L"typed", [&](const Saved& s) { return s.width == before.width; }));
  EXPECT_EQ(typed.width, before.width) << typed.Describe();
  EXPECT_EQ(typed.title, before.title) << typed.Describe();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The script closes its run's undo step and tries three changes outside any
// step: each is refused with E_UNEXPECTED, which its catch sees as e.number,
// and the project stays clean. The codes and the clean flag go into the
// title in a step of the script's own; the switch for edits outside undo
// then lets a change of the height through without a step.
constexpr const char* kOutsideUndoScript =
    "var p = Tavro.Project, seen = [];\r\n"
    "function refused(change) { try { change(); seen.push('taken'); } catch (e) { seen.push(e.number); } }\r\n"
    "Tavro.EndUndo();\r\n"
    "refused(function () { p.Width = 640; });\r\n"
    "refused(function () { p.AddTrack(2); });\r\n"
    "refused(function () { p.Summary(0) = 'outside'; });\r\n"
    "seen.push(Tavro.IsProjectClean ? 'clean' : 'changed');\r\n"
    "Tavro.BeginUndo('codes');\r\n"
    "p.Summary(0) = seen.join(' ');\r\n"
    "Tavro.EndUndo();\r\n"
    "Tavro.AllowEditsOutsideUndo = true;\r\n"
    "p.Height = 1080;\r\n"
    "Tavro.AllowEditsOutsideUndo = false;\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";

TEST(ScriptJourney, AChangeOutsideAnUndoStepIsRefusedWithUnexpectedAndTheProjectStaysClean) {
  const std::wstring work = WorkFolder(L"script outside undo");
  const std::wstring empty = work + L"empty.tav";
  const std::wstring script = work + L"outside undo.js";
  const std::wstring saved = work + L"refused.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const Saved before = ReadSaved(empty);
  ASSERT_EQ(before.opened, S_OK);
  ASSERT_NE(before.width, 640);
  ASSERT_NE(before.height, 1080);
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kOutsideUndoScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(empty, script, saved, saved));
  const Saved after = ReadSaved(saved);
  EXPECT_EQ(after.title, L"-2147418113 -2147418113 -2147418113 clean") << after.Describe();
  EXPECT_EQ(after.width, before.width) << after.Describe();
  EXPECT_EQ(after.audioTracks, before.audioTracks) << after.Describe();
  EXPECT_EQ(after.videoTracks, before.videoTracks) << after.Describe();
  EXPECT_EQ(after.height, 1080) << "the switch lets the change through; " << after.Describe();
}

// The script sets the audio format, 5.1 surround, the frame's pixel aspect,
// field order, rotation, deinterlacing and 3-D mode (with that mode's left and
// right swapped and its crosstalk cancelled), the frame rate (23.976, which the
// project keeps as 24000/1001, as its properties do), the resample quality, the recorded
// files' folder and the audio CD's catalog text and first track, adds two
// tracks and removes one; an audio format the project cannot hold is refused
// (its code goes into the title) and changes nothing.
constexpr const char* kFormatScript =
    "var p = Tavro.Project;\r\n"
    "try { p.SetAudioFormat(44100, 12); p.Summary(0) = 'taken'; } catch (e) { p.Summary(0) = '' + e.number; }\r\n"
    "p.SetAudioFormat(48000, 24);\r\n"
    "p.MasterBusMode = 2;\r\n"
    "p.DeinterlaceMethod = 1;\r\n"
    "p.ResampleQuality = 2;\r\n"
    "p.StereoscopicMode = 3;\r\n"
    "p.StereoSwap(3) = true;\r\n"
    "p.StereoCrosstalk(3) = 0.25;\r\n"
    "p.StereoCrosstalkOn(3) = true;\r\n"
    "try { p.StereoSwap(15) = true; p.Summary(2) = 'taken'; } catch (e) { p.Summary(2) = '' + e.number; }\r\n"
    "p.RecordedFolder = Tavro.Arguments.replace(/[^\\\\]+$/, '');\r\n"
    "p.PixelAspect = 1.2121;\r\n"
    "p.FrameRate = 23.976;\r\n"
    "p.FieldOrder = 2;\r\n"
    "p.Rotation = 1;\r\n"
    "p.CDCatalog = '4006381333931';\r\n"
    "p.FirstCDTrack = 5;\r\n"
    "p.AddTrack(2);\r\n"
    "p.RemoveTrack(p.AddTrack(3));\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";

TEST(ScriptJourney, AScriptSetsTheAudioFormatFrameAndCdItemsAndOneUndoTakesThemBack) {
  const std::wstring work = WorkFolder(L"script format");
  const std::wstring empty = work + L"empty.tav";
  const std::wstring script = work + L"format.js";
  const std::wstring saved = work + L"formatted.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const Saved before = ReadSaved(empty);
  ASSERT_EQ(before.opened, S_OK);
  ASSERT_NE(before.sampleRate, 48000) << before.Describe();
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kFormatScript));

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPTARGS:" + Quoted(saved) + L" -SCRIPT:" +
                            Quoted(script)))
      << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ASSERT_TRUE(FileExists(saved)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
  const Saved after = ReadSaved(saved);
  EXPECT_EQ(after.title, L"-2147024809") << after.Describe();
  EXPECT_EQ(after.sampleRate, 48000) << after.Describe();
  EXPECT_EQ(after.bitDepth, 24) << after.Describe();
  EXPECT_EQ(after.masterBusMode, 2) << after.Describe();
  EXPECT_EQ(after.deinterlace, 1) << after.Describe();
  EXPECT_EQ(after.resampleQuality, 2) << after.Describe();
  EXPECT_EQ(after.stereoMode, 3) << after.Describe();
  EXPECT_EQ(after.engineer, L"-2147024809") << "a 3-D mode past the last: " << after.Describe();
  EXPECT_EQ(after.stereoSwap, 1) << after.Describe();
  EXPECT_FLOAT_EQ(after.crosstalk, 0.25f) << after.Describe();
  EXPECT_EQ(after.crosstalkOn, 1) << after.Describe();
  EXPECT_EQ(after.recordFolder, work) << after.Describe();
  EXPECT_EQ(after.pixelAspect, kQzPixelAspect525Wide) << "1.2121 is the wide 525-line ratio; " << after.Describe();
  EXPECT_EQ(after.frameRate, 24000.0 / 1001.0) << after.Describe();
  EXPECT_EQ(after.fieldOrder, 2) << after.Describe();
  EXPECT_EQ(after.rotation, 1) << after.Describe();
  EXPECT_EQ(after.cdCatalog, L"4006381333931") << after.Describe();
  EXPECT_EQ(after.firstCdTrack, 5) << after.Describe();
  EXPECT_EQ(after.audioTracks, before.audioTracks + 1) << after.Describe();
  EXPECT_EQ(after.videoTracks, before.videoTracks) << after.Describe();

  // One Ctrl+Z takes the whole run back.
  program.PressKeys({VK_CONTROL, 'Z'});
  const Saved back = ReadSaved(SaveUntil(program, work + L"undone", [&](const Saved& s) {
    return s.sampleRate == before.sampleRate && s.audioTracks == before.audioTracks;
  }));
  EXPECT_EQ(back.bitDepth, before.bitDepth) << back.Describe();
  EXPECT_EQ(back.masterBusMode, before.masterBusMode) << back.Describe();
  EXPECT_EQ(back.deinterlace, before.deinterlace) << back.Describe();
  EXPECT_EQ(back.resampleQuality, before.resampleQuality) << back.Describe();
  EXPECT_EQ(back.stereoMode, before.stereoMode) << back.Describe();
  EXPECT_EQ(back.stereoSwap, before.stereoSwap) << back.Describe();
  EXPECT_FLOAT_EQ(back.crosstalk, before.crosstalk) << back.Describe();
  EXPECT_EQ(back.crosstalkOn, before.crosstalkOn) << back.Describe();
  EXPECT_EQ(back.recordFolder, before.recordFolder) << back.Describe();
  EXPECT_DOUBLE_EQ(back.pixelAspect, before.pixelAspect) << back.Describe();
  EXPECT_EQ(back.frameRate, before.frameRate) << back.Describe();
  EXPECT_EQ(back.fieldOrder, before.fieldOrder) << back.Describe();
  EXPECT_EQ(back.rotation, before.rotation) << back.Describe();
  EXPECT_EQ(back.cdCatalog, before.cdCatalog) << back.Describe();
  EXPECT_EQ(back.firstCdTrack, before.firstCdTrack) << back.Describe();
  EXPECT_EQ(back.title, before.title) << back.Describe();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The script shows a message over the frame and waits for the user to
// close it before it goes on; the title it saves holds the program's version.
constexpr const char* kMessageScript =
    "Tavro.ShowMessage('Ready to save the cut', 'the title holds the version');\r\n"
    "Tavro.Project.Summary(0) = Tavro.VersionText;\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";

TEST(ScriptJourney, AScriptsMessageHoldsTheRunUntilTheUserClosesIt) {
  const std::wstring work = WorkFolder(L"script message");
  const std::wstring empty = work + L"empty.tav";
  const std::wstring script = work + L"message.js";
  const std::wstring saved = work + L"after message.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kMessageScript));

  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPTARGS:" + Quoted(saved) + L" -SCRIPT:" +
                            Quoted(script)))
      << program.Failure();
  HWND box = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program);
  const std::wstring text = program.BoxText(box);
  EXPECT_NE(text.find(L"Ready to save the cut"), std::wstring::npos) << Narrow(text);
  EXPECT_NE(text.find(L"the title holds the version"), std::wstring::npos) << Narrow(text);
  EXPECT_FALSE(FileExists(saved)) << "the run went on before the box was closed";
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return FileLetGo(saved); }), program);
  program.AllowBoxes(false);
  const Saved after = ReadSaved(saved);
  EXPECT_EQ(after.title.rfind(L"Version ", 0), 0u) << after.Describe();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A script that reads the project for ever once it has added a track, set
// the title and saved (the sign that it is in its loop): Esc ends it, the
// program goes on, what the run did stays as its one undo step.
constexpr const char* kEndlessScript =
    "var p = Tavro.Project;\r\n"
    "p.AddTrack(2);\r\n"
    "p.Summary(0) = 'looping';\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n"
    "for (;;) p.TrackCount;\r\n";

TEST(ScriptJourney, EscStopsAScriptLoopingOverTheProjectAndTheRunStaysOneUndoStep) {
  const std::wstring work = WorkFolder(L"script esc");
  const std::wstring empty = work + L"empty.tav";
  const std::wstring script = work + L"endless.js";
  const std::wstring looping = work + L"looping.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const Saved before = ReadSaved(empty);
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kEndlessScript));

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPTARGS:" + Quoted(looping) + L" -SCRIPT:" +
                            Quoted(script)))
      << program.Failure();
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(looping); }), program);
  // Esc as the user presses it, again until the run has ended (its busy
  // overlay gone). A stopped run ends the command line's jobs: no done notice.
  constexpr wchar_t kBusyOverlay[] = L"Tavro.Class.Plexi";
  constexpr DWORD kEscAgainMs = 250;
  SetForegroundWindow(program.Frame());
  DWORD pressed = 0;
  int presses = 0;
  ASSERT_STEP(program.WaitUntil([&] {
    if (presses > 0 && !program.FindChild(kBusyOverlay)) return true;
    if (GetTickCount() - pressed >= kEscAgainMs) {
      program.PressKeysHere({VK_ESCAPE});
      pressed = GetTickCount();
      ++presses;
    }
    return false;
  }), program);
  EXPECT_EQ(program.OpenBox(), nullptr) << "a stopped run needs no box: " << Narrow(program.BoxText(program.OpenBox()));
  const Saved kept = ReadSaved(SaveUntil(program, work + L"kept", [](const Saved& s) { return s.title == L"looping"; }));
  EXPECT_EQ(kept.audioTracks, before.audioTracks + 1) << kept.Describe();
  program.PressKeys({VK_CONTROL, 'Z'});
  const Saved back = ReadSaved(SaveUntil(program, work + L"undone", [&](const Saved& s) { return s.title == before.title; }));
  EXPECT_EQ(back.audioTracks, before.audioTracks) << back.Describe();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The script inserts two seconds at the first second into every track of a
// project holding one tone: the event is split there and its second part
// starts two seconds later; one Ctrl+Z puts the event back whole.
constexpr const char* kInsertTimeScript =
    "var S = 10000000, p = Tavro.Project;\r\n"
    "p.InsertTime(S, 2 * S, true);\r\n"
    "p.Summary(0) = 'groups ' + p.EventGroupCount;\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";

TEST(ScriptJourney, AScriptInsertsTimeIntoEveryTrackAndOneUndoTakesItBack) {
  const std::wstring work = WorkFolder(L"script insert time");
  const std::wstring tone = work + L"tone.wav";
  const std::wstring made = work + L"tone.tav";
  const std::wstring script = work + L"insert.js";
  const std::wstring saved = work + L"inserted.tav";
  constexpr int kToneSeconds = 4;
  WriteToneWav(tone, 48000, kToneSeconds);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tone), made));
  const ProjectSeen before = ReadProject(made);
  ASSERT_EQ(before.events.size(), 1u);
  ASSERT_EQ(before.events[0].start, 0);
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kInsertTimeScript));

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(made) + L" -SCRIPTARGS:" + Quoted(saved) + L" -SCRIPT:" +
                            Quoted(script)))
      << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ASSERT_TRUE(FileExists(saved)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
  const ProjectSeen after = ReadProject(saved);
  ASSERT_EQ(after.events.size(), 2u);
  EXPECT_EQ(after.events[0].start, 0);
  EXPECT_EQ(after.events[0].length, kSecond);
  // The inserted length is whole frames of the project's rate (NTSC: 60 frames).
  constexpr int64_t kNtscFrame = kSecond * 1001 / 30000;
  EXPECT_NEAR(static_cast<double>(after.events[1].start - kSecond), 2.0 * kSecond, kNtscFrame);
  EXPECT_EQ(after.events[1].length, before.events[0].length - kSecond);
  EXPECT_EQ(after.events[1].mediaOffset, kSecond);
  EXPECT_EQ(after.title, L"groups 0");

  program.PressKeys({VK_CONTROL, 'Z'});
  const ProjectSeen whole =
      ReadProject(SaveUntil(program, work + L"undone", [&](const Saved& s) { return s.title == before.title; }));
  ASSERT_EQ(whole.events.size(), 1u);
  EXPECT_EQ(whole.events[0].start, 0);
  EXPECT_EQ(whole.events[0].length, before.events[0].length);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The script sets the rulers to EBU time code counted from the first hour,
// at 90 beats a minute in 3/4, refuses a tempo of 500, and writes the time
// an hour and a half in as the rulers now show it into the title.
constexpr const char* kTimeFormatScript =
    "var S = 10000000, p = Tavro.Project;\r\n"
    "p.SetTimeFormat(11, 3600 * S, 90, 3, 4);\r\n"
    "try { p.SetTimeFormat(11, 0, 500, 3, 4); p.Summary(0) = 'taken'; } catch (e) {}\r\n"
    "p.Summary(0) = Tavro.TimeToText(5400 * S);\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";

TEST(ScriptJourney, AScriptSetsTheRulersTimeFormatTempoAndMeterAndOneUndoTakesThemBack) {
  const std::wstring work = WorkFolder(L"script time format");
  const std::wstring empty = work + L"empty.tav";
  const std::wstring script = work + L"time format.js";
  const std::wstring saved = work + L"time format.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const Saved before = ReadSaved(empty);
  ASSERT_EQ(before.opened, S_OK);
  ASSERT_NE(before.timeFormat, kTimeFormatSmpteEbu) << before.Describe();
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kTimeFormatScript));

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPTARGS:" + Quoted(saved) + L" -SCRIPT:" +
                            Quoted(script)))
      << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ASSERT_TRUE(FileExists(saved)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
  const Saved after = ReadSaved(saved);
  EXPECT_EQ(after.timeFormat, kTimeFormatSmpteEbu) << after.Describe();
  EXPECT_EQ(after.rulerOffset, 3600 * kSecond) << after.Describe();
  EXPECT_DOUBLE_EQ(after.tempo, 90.0) << after.Describe();
  EXPECT_EQ(after.beatsPerMeasure, 3) << after.Describe();
  EXPECT_EQ(after.beatNoteValue, 4) << after.Describe();
  // Half an hour past the rulers' start, in EBU time code.
  EXPECT_EQ(after.title, L"00:30:00:00") << after.Describe();

  program.PressKeys({VK_CONTROL, 'Z'});
  const Saved back = ReadSaved(SaveUntil(program, work + L"undone", [&](const Saved& s) {
    return s.timeFormat == before.timeFormat;
  }));
  EXPECT_EQ(back.rulerOffset, before.rulerOffset) << back.Describe();
  EXPECT_DOUBLE_EQ(back.tempo, before.tempo) << back.Describe();
  EXPECT_EQ(back.beatsPerMeasure, before.beatsPerMeasure) << back.Describe();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The script asks for a file to open and one to save to, in the dialogs
// over the frame; the user picks a file in the first and cancels the second.
// The open dialog starts with its third file type, the save dialog with its
// first (asked for a type below the first); the file type the user chose in the
// open dialog stays what the script reads once the save dialog is cancelled.
constexpr const char* kDialogScript =
    "var first = Tavro.SelectFileToOpen('Pick the take', 'Wave files|*.wav|All files|*.*|Takes|*.tk', '', 2);\r\n"
    "var second = Tavro.SelectFileForSaving('Save the list as', 'Text files|*.txt|Lists|*.lst', '', -5);\r\n"
    "Tavro.Project.Summary(0) = (first || 'none') + '|' + (second === undefined ? 'cancelled' : second) +\r\n"
    "    '|type ' + Tavro.FilterIndex;\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";

// The file type box of the open and save dialogs.
constexpr int kFileTypeCombo = 0x470;

TEST(ScriptJourney, AScriptAsksForFilesInTheDialogsAndHearsWhatTheUserChose) {
  const std::wstring work = WorkFolder(L"script dialogs");
  const std::wstring empty = work + L"empty.tav";
  const std::wstring script = work + L"dialogs.js";
  const std::wstring saved = work + L"after dialogs.tav";
  const std::wstring take = work + L"take.wav";
  WriteToneWav(take, 48000, 1);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kDialogScript));

  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPTARGS:" + Quoted(saved) + L" -SCRIPT:" +
                            Quoted(script)))
      << program.Failure();
  constexpr int kFileNameCombo = 0x47C, kFileNameEdit = 0x480;
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr && WindowText(dialog) == L"Pick the take"; }),
              program);
  HWND field = GetDlgItem(dialog, kFileNameCombo);
  if (!field) field = GetDlgItem(dialog, kFileNameEdit);
  ASSERT_NE(field, nullptr) << Narrow(program.BoxText(dialog));
  // The user picks "All files" in the type box, then names the take.
  HWND types = GetDlgItem(dialog, kFileTypeCombo);
  ASSERT_NE(types, nullptr) << Narrow(program.BoxText(dialog));
  EXPECT_EQ(SendMessageW(types, CB_GETCURSEL, 0, 0), 2) << "the open dialog starts with the type asked for";
  SendMessageW(types, CB_SETCURSEL, 1, 0);
  // As the box tells its dialog of a choice made with the mouse.
  for (const WORD notice : {CBN_SELCHANGE, CBN_SELENDOK})
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kFileTypeCombo, notice), reinterpret_cast<LPARAM>(types));
  SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(take.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  HWND second = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    return (second = program.OpenBox()) != nullptr && second != dialog && WindowText(second) == L"Save the list as";
  }),
              program);
  EXPECT_EQ(SendMessageW(GetDlgItem(second, kFileTypeCombo), CB_GETCURSEL, 0, 0), 0)
      << "a type below the first starts with the first";
  program.ClickBoxButton(second, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return FileLetGo(saved); }), program);
  program.AllowBoxes(false);
  const Saved after = ReadSaved(saved);
  EXPECT_EQ(after.title, take + L"|cancelled|type 1") << after.Describe();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// One script turns the bypass of all audio effects on (through the Options
// menu's command, which runs once it has ended); a script run after it reads
// the switch back and turns it off again.
TEST(ScriptJourney, AScriptBypassesAllAudioEffectsAndTheNextScriptSeesIt) {
  const std::wstring work = WorkFolder(L"script bypass");
  const std::wstring empty = work + L"empty.tav";
  const std::wstring on = work + L"bypass on.js", check = work + L"check.js";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(on, "if (Tavro.AudioFxBypassed) throw new Error('on at the start');\r\n"
                                              "Tavro.AudioFxBypassed = true;\r\n"));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(check, "var was = Tavro.AudioFxBypassed;\r\n"
                                                 "Tavro.AudioFxBypassed = false;\r\n"
                                                 "Tavro.Project.Summary(0) = 'bypassed ' + was;\r\n"
                                                 "Tavro.SaveProjectAs(Tavro.Arguments);\r\n"));
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPT:" + Quoted(on))) << program.Failure();
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  // The checking script again until it sees the posted command done.
  std::wstring seen;
  int runs = 0;
  ASSERT_STEP(program.WaitUntil([&] {
    const std::wstring saved = work + L"check." + std::to_wstring(++runs) + L".tav";
    if (program.HandOver(L"-SCRIPTARGS:" + Quoted(saved) + L" -SCRIPT:" + Quoted(check)) != 0u) return false;
    if (!program.WaitUntil([&] { return FileLetGo(saved); })) return false;
    seen = ReadSaved(saved).title;
    return seen == L"bypassed true";
  }),
              program)
      << Narrow(seen);
  // And off again: the next check reads it off.
  const std::wstring last = work + L"check.last.tav";
  ASSERT_STEP(program.WaitUntil([&] {
    DeleteFileW(last.c_str());
    if (program.HandOver(L"-SCRIPTARGS:" + Quoted(last) + L" -SCRIPT:" + Quoted(check)) != 0u) return false;
    return program.WaitUntil([&] { return FileLetGo(last); }) && ReadSaved(last).title == L"bypassed false";
  }),
              program);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The script adds a track and saves a copy of the project: the copy holds
// the track, while the project keeps its own name and stays unsaved (what the
// script reads of it after the copy goes into the title, saved afterwards).
constexpr const char* kSaveCopyScript =
    "var p = Tavro.Project;\r\n"
    "p.AddTrack(3);\r\n"
    "var copied = p.SaveCopy(Tavro.Arguments);\r\n"
    "p.Summary(0) = 'copy ' + copied + ' ' + p.FilePath + ' ' + Tavro.IsProjectClean;\r\n";

TEST(ScriptJourney, AScriptSavesACopyAndTheProjectKeepsItsNameAndItsChanges) {
  const std::wstring work = WorkFolder(L"script save copy");
  const std::wstring made = work + L"made.tav";
  const std::wstring copy = work + L"copy.tav";
  const std::wstring script = work + L"copy.js";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", made));
  const Saved before = ReadSaved(made);
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kSaveCopyScript));
  DeleteFileW(copy.c_str());

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(made) + L" -SCRIPTARGS:" + Quoted(copy) + L" -SCRIPT:" +
                            Quoted(script)))
      << program.Failure();
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ASSERT_TRUE(FileExists(copy)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
  const Saved copied = ReadSaved(copy);
  EXPECT_EQ(copied.videoTracks, before.videoTracks + 1) << copied.Describe();
  const Saved after = ReadSaved(SaveUntil(program, work + L"kept", [](const Saved& s) { return !s.title.empty(); }));
  EXPECT_EQ(after.title, L"copy true " + made + L" false") << after.Describe();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The program's popup menus on the screen.
struct MenuCount {
  DWORD process;
  int open;
};

BOOL CALLBACK CountMenu(HWND window, LPARAM lParam) {
  auto* count = reinterpret_cast<MenuCount*>(lParam);
  wchar_t cls[16] = {};
  GetClassNameW(window, cls, 16);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == count->process && lstrcmpW(cls, L"#32768") == 0 && IsWindowVisible(window)) ++count->open;
  return TRUE;
}

int OpenMenus(const RunningProgram& program) {
  MenuCount count{GetProcessId(program.Process()), 0};
  EnumWindows(&CountMenu, reinterpret_cast<LPARAM>(&count));
  return count.open;
}

// The script sets the title, the frame to 1920 x 1080 and, inserting two
// seconds into every track, the length; it writes the length it reads into
// the summary's artist and saves under a path of its own text (a menu run has
// no arguments). One Ctrl+Z takes all of it back, Ctrl+Y brings it again.
TEST(ScriptJourney, ToolsScriptingRunScriptRunsTheFileChosenInItsDialogAndOneUndoTakesItBack) {
  const StoreSnapshot store;  // the dialog keeps the folder of the script run last
  const std::wstring work = WorkFolder(L"scriptmenu");
  const std::wstring tone = work + L"tone.wav";
  const std::wstring made = work + L"tone.tav";
  const std::wstring script = work + L"widen.js";
  const std::wstring kept = work + L"kept.tav";
  constexpr int kToneSeconds = 4;
  WriteToneWav(tone, 48000, kToneSeconds);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tone), made));
  const Saved before = ReadSaved(made);
  ASSERT_TRUE(SUCCEEDED(before.opened)) << before.Describe();
  ASSERT_NE(before.width, 1920);
  ASSERT_EQ(before.length, kToneSeconds * kSecond) << before.Describe();
  std::string keptText;
  for (wchar_t c : kept) keptText += c == L'\\' ? std::string("\\\\") : std::string(1, static_cast<char>(c));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, "var S = 10000000, p = Tavro.Project;\r\n"
                                                  "p.Summary(0) = 'From the menu';\r\n"
                                                  "p.Width = 1920;\r\np.Height = 1080;\r\n"
                                                  "p.InsertTime(S, 2 * S, true);\r\n"
                                                  "p.Summary(1) = '' + p.Length;\r\n"
                                                  "Tavro.SaveProjectAs('" + keptText + "');\r\n"));

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(made))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  // Tools > Scripting > Run Script with the keys (Alt+T, Up to the menu's
  // last item, Right into it, Enter on its first), the path typed into the
  // Open dialog's name box, OK.
  program.AllowBoxes(true);
  // Each key once the menu it goes to is open; Alt+T again when the first was lost.
  ASSERT_STEP(program.WaitUntil([&] {
    program.PressKeys({VK_MENU, 'T'});
    constexpr DWORD kMenuOpensMs = 2000;
    return program.WaitUntil([&] { return OpenMenus(program) == 1; }, kMenuOpensMs);
  }), program);
  program.PressKeys({VK_UP});
  program.PressKeys({VK_RIGHT});
  ASSERT_STEP(program.WaitUntil([&] { return OpenMenus(program) == 2; }), program);
  program.PressKeys({VK_RETURN});
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr; }), program);
  constexpr int kFileNameCombo = 0x47C, kFileNameEdit = 0x480;
  HWND name = GetDlgItem(dialog, kFileNameCombo);
  if (!name) name = GetDlgItem(dialog, kFileNameEdit);
  ASSERT_NE(name, nullptr) << Narrow(program.BoxText(dialog));
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(script.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  program.AllowBoxes(false);
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(kept); }), program);
  const Saved after = ReadSaved(kept);
  EXPECT_EQ(after.title, L"From the menu") << after.Describe();
  EXPECT_EQ(after.width, 1920) << after.Describe();
  EXPECT_EQ(after.height, 1080) << after.Describe();
  // Two seconds in whole frames of the project's rate (NTSC).
  constexpr int64_t kNtscFrame = kSecond * 1001 / 30000;
  EXPECT_NEAR(static_cast<double>(after.length - before.length), 2.0 * kSecond, kNtscFrame) << after.Describe();
  QZPROJECT* opened = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(kept.c_str(), &opened, FALSE)) && opened);
  const wchar_t* artist = opened->summary ? QzSummary_GetItem(opened->summary, QzSummaryCode("IART")) : nullptr;
  EXPECT_EQ(std::wstring(artist ? artist : L""), std::to_wstring(after.length)) << "the length the script read";
  Project_Destroy(opened, TRUE, FALSE);
  // The run's step is named for the script the user ran.
  const std::wstring step = NewestUndoStep(program);
  EXPECT_NE(step.find(L"widen.js"), std::wstring::npos) << "the newest undo step: " << Narrow(step);

  // The run is one step: one Ctrl+Z and the project is as before it.
  program.PressKeys({VK_CONTROL, 'Z'});
  const Saved back = ReadSaved(SaveUntil(program, work + L"undone", [&](const Saved& s) { return s.width == before.width; }));
  EXPECT_EQ(back.title, before.title) << back.Describe();
  EXPECT_EQ(back.height, before.height) << back.Describe();
  EXPECT_EQ(back.length, before.length) << back.Describe();
  program.PressKeys({VK_CONTROL, 'Y'});
  const Saved again = ReadSaved(SaveUntil(program, work + L"redone", [](const Saved& s) { return s.width == 1920; }));
  EXPECT_EQ(again.title, after.title) << again.Describe();
  EXPECT_EQ(again.height, 1080) << again.Describe();
  EXPECT_EQ(again.length, after.length) << again.Describe();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The script reads back the selection, loop and loop region it sets, moves the cursor,
// converts a second into frames and 30 frames into time, writes what it
// read into the title and posts Insert > Audio Track by its id and Insert >
// Video Track by its name in the global key bindings (in other letter case),
// which the frame runs once the script has ended.
const std::string kTimelineScript =
    "var S = 10000000, T = Tavro, read = [];\r\n"
    "T.SetSelection(S, 2 * S);\r\n"
    "read.push(T.SelectionStart, T.SelectionLength);\r\n"
    "T.SetSelection(3 * S, 0, 1);\r\n"
    "read.push(T.SelectionStart, T.SelectionLength);\r\n"
    "T.LoopOn = true;\r\n"
    "read.push(T.LoopOn);\r\n"
    "T.SetLoopRegion(4 * S, S);\r\n"
    "read.push(T.LoopStart, T.LoopLength);\r\n"
    "T.Cursor = 2 * S;\r\n"
    "read.push(T.Cursor, T.TimeToFrames(S), T.FramesToTime(30), T.IsPlaying);\r\n"
    "T.Project.Summary(0) = read.join(':');\r\n"
    "T.PostCommand(" + std::to_string(CMD_INSERT_AUDIO_TRACK) + ");\r\n"
    "T.PostNamedCommand('Global', 'insert.VIDEOTRACK');\r\n";

TEST(ScriptJourney, AScriptSetsTheCursorAndSelectionAndPostsACommandTheTimelineRuns) {
  const std::wstring work = WorkFolder(L"script timeline");
  const std::wstring empty = work + L"empty.tav";
  const std::wstring script = work + L"cursor.js";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const Saved before = ReadSaved(empty);
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kTimelineScript));
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPT:" + Quoted(script))) << program.Failure();
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  // The posted commands run once the frame's queue reaches them.
  const int tracks = before.audioTracks + before.videoTracks + 2;
  const std::wstring kept = SaveUntil(program, work + L"kept", [&](const Saved& s) {
    return s.audioTracks + s.videoTracks == tracks;
  });
  const Saved counts = ReadSaved(kept);
  EXPECT_EQ(counts.audioTracks, before.audioTracks + 1) << counts.Describe();
  EXPECT_EQ(counts.videoTracks, before.videoTracks + 1) << counts.Describe();
  const ProjectSeen seen = ReadProject(kept);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  // The new project's NTSC rate: 30000/1001 frames in a second, 30 frames a little over one.
  const std::wstring second = std::to_wstring(kSecond);
  EXPECT_EQ(seen.title, second + L":" + std::to_wstring(2 * kSecond) + L":" + std::to_wstring(3 * kSecond) + L":" +
                            std::to_wstring(2 * kSecond) + L":true:" + std::to_wstring(4 * kSecond) + L":" + second + L":" +
                            std::to_wstring(2 * kSecond) + L":29:10010000:false");
  EXPECT_EQ(seen.trackCount, tracks) << "the posted commands' audio and video tracks";
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A script that starts over: a new project in place of the clip's, a track
// and a title there, saved. The run's step goes on in the new project, so
// one Ctrl+Z takes back what the script did after the new project.
constexpr const char* kNewProjectScript =
    "var P = Tavro.Project;\r\n"
    "if (P.TrackCount == 0) throw new Error('the clip is not there');\r\n"
    "if (!Tavro.NewProject(false)) throw new Error('no new project');\r\n"
    "if (P.TrackCount != 0) throw new Error('not empty: ' + P.TrackCount);\r\n"
    "P.AddTrack(2);\r\n"
    "P.Summary(0) = 'started over';\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";

TEST(ScriptJourney, AScriptStartsANewProjectAndGoesOnInItAsOneUndoStep) {
  const std::wstring work = WorkFolder(L"script new project");
  const std::wstring clipProject = work + L"clip.tav", saved = work + L"fresh.tav", undone = work + L"undone.tav";
  const std::wstring script = work + L"start over.js";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(MediaFolder() + L"render_ntsc.dv"), clipProject));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kNewProjectScript));
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(clipProject) + L" -SCRIPTARGS:" + Quoted(saved) + L" -SCRIPT:" +
                            Quoted(script)))
      << program.Failure();
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ASSERT_TRUE(FileExists(saved)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
  const ProjectSeen fresh = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(fresh.opened));
  EXPECT_EQ(fresh.trackCount, 1);
  EXPECT_TRUE(fresh.events.empty());
  EXPECT_EQ(fresh.title, L"started over");

  program.PressKeys({VK_CONTROL, 'Z'});
  const ProjectSeen back =
      ReadProject(SaveUntil(program, undone, [](const Saved& s) { return s.audioTracks + s.videoTracks == 0; }));
  ASSERT_TRUE(SUCCEEDED(back.opened));
  EXPECT_EQ(back.trackCount, 0) << "the new project as it was made";
  EXPECT_EQ(back.title, L"");
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

struct ClassSearch {
  DWORD process;
  const wchar_t* className;
  HWND found;
};

BOOL CALLBACK FindChildOfClass(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<ClassSearch*>(lParam);
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  if (lstrcmpW(cls, search->className) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

BOOL CALLBACK FindInTopLevel(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<ClassSearch*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search->process) return TRUE;
  EnumChildWindows(window, &FindChildOfClass, lParam);
  return search->found ? FALSE : TRUE;
}

// The program's script editor pane, docked or floating; null while none is open.
HWND FindEditor(const RunningProgram& program) {
  ClassSearch search{GetProcessId(program.Process()), kScriptEditorClass, nullptr};
  EnumWindows(&FindInTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The text an edit control has selected.
std::wstring SelectedText(HWND edit) {
  // The answer packs both ends (the pointer arguments would not cross to the program).
  const LRESULT range = SendMessageW(edit, EM_GETSEL, 0, 0);
  const size_t start = LOWORD(range), end = HIWORD(range);
  const std::wstring text = WindowText(edit);
  return start <= end && end <= text.size() ? text.substr(start, end - start) : std::wstring();
}

TEST(ScriptJourney, TheScriptEditorRunsItsTextPrintsItsOutputAndShowsAFailuresLine) {
  const std::wstring work = WorkFolder(L"script editor");
  const std::wstring empty = work + L"empty.tav";
  const std::wstring kept = work + L"kept.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const Saved before = ReadSaved(empty);

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(empty))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  // The window set the last run left may have brought the editor back already.
  if (!FindEditor(program)) PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
  HWND editor = nullptr, code = nullptr, output = nullptr, status = nullptr, run = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    editor = FindEditor(program);
    if (!editor || !IsWindowVisible(editor)) return false;
    code = GetDlgItem(editor, IDC_SCRIPT_CODE);
    output = GetDlgItem(editor, IDC_SCRIPT_OUTPUT);
    status = GetDlgItem(editor, IDC_SCRIPT_STATUS);
    run = GetDlgItem(editor, IDC_SCRIPT_TOOLBAR);
    return code && output && status && run;
  }),
              program);

  // What is cleared goes; what is written after it stays. "~" goes on on the
  // last line, "#" puts the time (hh:mm:ss) and a space before the text.
  const wchar_t* printing =
      L"Tavro.WriteOutput('cleared');\r\nTavro.ClearOutput();\r\n"
      L"Tavro.WriteOutput('tracks ' + Tavro.Project.TrackCount);\r\n"
      L"Tavro.Project.AddTrack(2);\r\n"
      L"Tavro.WriteOutput('tracks ' + Tavro.Project.TrackCount);\r\n"
      L"Tavro.WriteOutput('~, one added');\r\nTavro.WriteOutput('#done');\r\n";
  SendMessageW(code, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(printing));
  ASSERT_STEP(ClickEditorTool(program, editor, CMD_SCRIPT_RUN), program);
  const std::wstring expected = L"tracks " + std::to_wstring(before.audioTracks + before.videoTracks) + L"\r\ntracks " +
                                std::to_wstring(before.audioTracks + before.videoTracks + 1) + L", one added\r\n";
  const auto stamped = [](const std::wstring& line) {
    return line.size() == 13 && line[2] == L':' && line[5] == L':' && line.substr(8) == L" done" &&
           std::all_of(line.begin(), line.begin() + 8, [](wchar_t c) { return c == L':' || (c >= L'0' && c <= L'9'); });
  };
  ASSERT_STEP(program.WaitUntil([&] {
    const std::wstring shown = WindowText(output);
    return shown.rfind(expected, 0) == 0 && stamped(shown.substr(expected.size()));
  }), program)
      << "output: " << Narrow(WindowText(output)) << "; status: " << Narrow(WindowText(status));

  // A text that does not compile: the box, and the status line names the line and the engine's text.
  program.AllowBoxes(true);
  SendMessageW(code, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Tavro.Project.AddTrack(2);\r\nvar width = ;\r\n"));
  ASSERT_STEP(ClickEditorTool(program, editor, CMD_SCRIPT_RUN), program);
  HWND box = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program);
  const std::wstring shown = WindowText(status);
  EXPECT_NE(shown.find(L"line 2:"), std::wstring::npos) << Narrow(shown);
  EXPECT_NE(shown.find(L"Syntax error"), std::wstring::npos) << Narrow(shown);
  EXPECT_NE(program.BoxText(box).find(L"line 2:"), std::wstring::npos) << Narrow(program.BoxText(box));
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !program.OpenBox(); }), program);
  // A call the objects refuse (a track that is not there): the line and the HRESULT.
  SendMessageW(code, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"// no such track\r\nTavro.Track.Name(987654321) = 'gone';\r\n"));
  ASSERT_STEP(ClickEditorTool(program, editor, CMD_SCRIPT_RUN), program);
  ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program);
  const std::wstring refused = WindowText(status);
  EXPECT_NE(refused.find(L"line 2:"), std::wstring::npos) << Narrow(refused);
  EXPECT_NE(refused.find(L"0x80004005"), std::wstring::npos) << Narrow(refused);
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !program.OpenBox(); }), program);
  program.AllowBoxes(false);

  // Read once the line has run: the file is there before the save has written it whole.
  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(kept))) << program.Failure();
  const Saved after = ReadSaved(kept);
  EXPECT_EQ(after.audioTracks, before.audioTracks + 1) << "only the run that compiled added a track; " << after.Describe();
  // Closed again, so that the window set this run leaves brings no editor to
  // the next. What the user types is never saved: the editor asks first,
  // Cancel keeps it open with its text, No lets the text go.
  SendMessageW(code, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  for (const wchar_t c : std::wstring(L"// kept")) PostMessageW(code, WM_CHAR, c, 1);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(code) == L"// kept"; }), program);
  program.AllowBoxes(true);
  const std::wstring typed = WindowText(code);
  for (const int answer : {IDCANCEL, IDNO}) {
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
    HWND question = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (question = program.OpenBox()) != nullptr; }), program);
    EXPECT_NE(program.BoxText(question).find(L"Save the current script?"), std::wstring::npos)
        << Narrow(program.BoxText(question));
    program.ClickBoxButton(question, answer);
    ASSERT_STEP(program.WaitUntil([&] { return !program.OpenBox(); }), program);
    if (answer == IDCANCEL) {
      ASSERT_EQ(FindEditor(program), editor) << "Cancel keeps the editor";
      EXPECT_EQ(WindowText(code), typed);
    }
  }
  program.AllowBoxes(false);
  ASSERT_STEP(program.WaitUntil([&] { return !FindEditor(program); }), program);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A script file dropped on the editor opens in it; Save As writes it under
// the name typed into the save dialog, with the language's extension added
// to a name of another; Run runs the saved file; New starts a buffer from
// the language's template, and the Language menu from another language's,
// whose marker the user types over and runs.
TEST(ScriptJourney, TheScriptEditorOpensADroppedScriptAndSavesItUnderANewName) {
  const std::wstring work = WorkFolder(L"script editor drop");
  const std::wstring empty = work + L"empty.tav";
  const std::wstring dropped = work + L"dropped.js";
  const std::wstring typedName = work + L"renamed.txt";
  const std::wstring written = typedName + L".js";
  const std::wstring kept = work + L"kept.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const std::string text = "Tavro.Project.Summary(0) = 'from the dropped file';\r\n";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(dropped, text));
  DeleteFileW(written.c_str());

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(empty))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  if (!FindEditor(program)) PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
  HWND editor = nullptr, code = nullptr, name = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    editor = FindEditor(program);
    if (!editor || !IsWindowVisible(editor)) return false;
    code = GetDlgItem(editor, IDC_SCRIPT_CODE);
    name = GetDlgItem(editor, IDC_SCRIPT_FILE_NAME);
    return code && name && GetDlgItem(editor, IDC_SCRIPT_TOOLBAR);
  }),
              program);

  // Dropped on a part of the code pane no other window covers (the buffer
  // holds nothing unsaved, so nothing is asked).
  POINT at{};
  ASSERT_STEP(program.WaitUntil([&] {
    RECT pane{};
    GetClientRect(code, &pane);
    for (int y = pane.bottom / 4; y < pane.bottom * 3 / 4; y += 8)
      for (int x = pane.right / 4; x < pane.right * 3 / 4; x += 16) {
        POINT screen{x, y};
        ClientToScreen(code, &screen);
        if (WindowFromPoint(screen) != code) continue;
        at = POINT{x, y};
        return true;
      }
    return false;
  }),
              program)
      << "the code pane is covered";
  ASSERT_EQ(program.DropFiles(code, at, {dropped}), S_OK) << program.Failure();
  const std::wstring wide(text.begin(), text.end());
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(code) == wide && WindowText(name) == L"dropped.js"; }), program)
      << Narrow(WindowText(code)) << " / " << Narrow(WindowText(name));

  // Save As, the name typed into the dialog.
  program.AllowBoxes(true);
  ASSERT_STEP(ClickEditorTool(program, editor, CMD_FILE_SAVE_AS), program);
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr; }), program);
  constexpr int kFileNameCombo = 0x47C, kFileNameEdit = 0x480;
  HWND field = GetDlgItem(dialog, kFileNameCombo);
  if (!field) field = GetDlgItem(dialog, kFileNameEdit);
  ASSERT_NE(field, nullptr) << Narrow(program.BoxText(dialog));
  SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typedName.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog) && FileExists(written); }), program);
  program.AllowBoxes(false);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(name) == L"renamed.txt.js"; }), program) << Narrow(WindowText(name));
  std::string bytes;
  {
    HANDLE file = CreateFileW(written.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    bytes.resize(GetFileSize(file, nullptr));
    DWORD got = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(file);
  }
  EXPECT_EQ(bytes, text);

  // Run: the saved file's script edits the project.
  ASSERT_STEP(ClickEditorTool(program, editor, CMD_SCRIPT_RUN), program);
  const Saved after = ReadSaved(SaveUntil(program, kept, [](const Saved& s) { return s.title == L"from the dropped file"; }));
  EXPECT_EQ(after.title, L"from the dropped file") << after.Describe();

  // New: an untitled buffer of the file's language (JScript) holding its
  // template, the marker selected.
  ASSERT_STEP(ClickEditorTool(program, editor, CMD_SCRIPT_NEW_TEMPLATE), program);
  const std::wstring jscript = ScriptTemplate_Text(kScriptLanguageJScript);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(code) == jscript && WindowText(name) == L"Untitled"; }), program)
      << Narrow(WindowText(code));
  EXPECT_EQ(SelectedText(code), ScriptTemplate_Marker(kScriptLanguageJScript));

  // Language > VBScript: that language's template; the line typed over its
  // marker runs in the VBScript engine.
  ASSERT_STEP(ClickEditorTool(program, editor, CMD_SCRIPT_NEW_TEMPLATE, true), program);
  ASSERT_STEP(program.WaitUntil([] { return FindWindowW(L"#32768", nullptr) != nullptr; }), program) << "no language menu";
  program.PressKeysHere({'V'});
  const std::wstring vbscript = ScriptTemplate_Text(kScriptLanguageVBScript);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(code) == vbscript; }), program) << Narrow(WindowText(code));
  EXPECT_EQ(SelectedText(code), ScriptTemplate_Marker(kScriptLanguageVBScript));
  const std::wstring typed = L"P.Summary(0) = \"from the template\" : DPF \"set\"";
  for (const wchar_t c : typed) PostMessageW(code, WM_CHAR, c, 1);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(code).find(typed) != std::wstring::npos; }), program);
  ASSERT_STEP(ClickEditorTool(program, editor, CMD_SCRIPT_RUN), program);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(GetDlgItem(editor, IDC_SCRIPT_OUTPUT)) == L"set"; }), program)
      << Narrow(WindowText(GetDlgItem(editor, IDC_SCRIPT_STATUS)));
  const Saved typedRun =
      ReadSaved(SaveUntil(program, work + L"template", [](const Saved& s) { return s.title == L"from the template"; }));
  EXPECT_EQ(typedRun.title, L"from the template") << typedRun.Describe();

  // Closed with the typed text unsaved: No lets it go.
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
  HWND question = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (question = program.OpenBox()) != nullptr; }), program);
  program.ClickBoxButton(question, IDNO);
  ASSERT_STEP(program.WaitUntil([&] { return !FindEditor(program); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The pane's rectangle in the editor's client coordinates.
RECT PaneIn(HWND editor, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(editor, id), &r);
  MapWindowPoints(nullptr, editor, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The editor, opened from View > Script Editor once no editor is open.
HWND OpenEditor(RunningProgram& program) {
  HWND editor = nullptr;
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
  program.WaitUntil([&] {
    editor = FindEditor(program);
    return editor && IsWindowVisible(editor) && GetDlgItem(editor, IDC_SCRIPT_OUTPUT);
  });
  return editor;
}

// The text of the Tools menu's run typed into the editor: the title, the frame
// to 1920 x 1080 and, inserting two seconds into every track, the length.
// What it reads back goes into the output pane, and a text of 5,000
// characters after it, of which the objects take the first 3,999.
constexpr const wchar_t kEditorRunText[] =
    L"var S = 10000000, p = Tavro.Project;\r\n"
    L"p.Summary(0) = 'From the editor';\r\n"
    L"p.Width = 1920;\r\np.Height = 1080;\r\n"
    L"p.InsertTime(S, 2 * S, true);\r\n"
    L"Tavro.WriteOutput(p.Width + ' x ' + p.Height + ', length ' + p.Length);\r\n"
    L"Tavro.WriteOutput(new Array(5001).join('x'));\r\n";
constexpr size_t kEditorRunKeptChars = 3999;

// The whole text of a window of the program (the harness's reads stop at 2,047 characters).
std::wstring EditorRunWholeText(HWND window) {
  const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return L"";
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT got = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

TEST(ScriptEditorRunJourney, TheMenusScriptRunFromTheEditorPrintsWhatItSetAndOneUndoTakesItBack) {
  const std::wstring work = WorkFolder(L"script editor run");
  const std::wstring tone = work + L"tone.wav";
  const std::wstring made = work + L"tone.tav";
  constexpr int kToneSeconds = 4;
  WriteToneWav(tone, 48000, kToneSeconds);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tone), made));
  const Saved before = ReadSaved(made);
  ASSERT_TRUE(SUCCEEDED(before.opened)) << before.Describe();
  ASSERT_NE(before.width, 1920);
  ASSERT_EQ(before.length, kToneSeconds * kSecond) << before.Describe();

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(made))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  // The window set the last run left may have brought the editor back already.
  if (!FindEditor(program)) PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
  HWND editor = nullptr, code = nullptr, output = nullptr, status = nullptr, run = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    editor = FindEditor(program);
    if (!editor || !IsWindowVisible(editor)) return false;
    code = GetDlgItem(editor, IDC_SCRIPT_CODE);
    output = GetDlgItem(editor, IDC_SCRIPT_OUTPUT);
    status = GetDlgItem(editor, IDC_SCRIPT_STATUS);
    run = GetDlgItem(editor, IDC_SCRIPT_TOOLBAR);
    return code && output && status && run;
  }), program);
  SendMessageW(code, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kEditorRunText));
  ASSERT_STEP(ClickEditorTool(program, editor, CMD_SCRIPT_RUN), program);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(status) == L"Done."; }), program)
      << "status: " << Narrow(WindowText(status)) << "; output: " << Narrow(WindowText(output));

  const std::wstring kept = work + L"kept.tav";
  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(kept))) << program.Failure();
  const Saved after = ReadSaved(kept);
  EXPECT_EQ(after.title, L"From the editor") << after.Describe();
  EXPECT_EQ(after.width, 1920) << after.Describe();
  EXPECT_EQ(after.height, 1080) << after.Describe();
  constexpr int64_t kNtscFrame = kSecond * 1001 / 30000;
  EXPECT_NEAR(static_cast<double>(after.length - before.length), 2.0 * kSecond, kNtscFrame) << after.Describe();
  // The output pane: what the script read, each write on a line of its own.
  const std::wstring printed = EditorRunWholeText(output);
  const std::wstring read = L"1920 x 1080, length " + std::to_wstring(after.length) + L"\r\n";
  EXPECT_EQ(printed.substr(0, read.size()), read) << Narrow(printed.substr(0, 80));
  EXPECT_EQ(printed.size() > read.size() ? printed.substr(read.size()) : L"", std::wstring(kEditorRunKeptChars, L'x'))
      << printed.size() - std::min(printed.size(), read.size()) << " characters after the first line";

  // Closed without keeping the typed text, so that the keys reach the
  // timeline and the window set this run leaves brings no editor to the next.
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] {
    if (HWND question = program.OpenBox()) program.ClickBoxButton(question, IDNO);
    return !FindEditor(program);
  }), program);
  program.AllowBoxes(false);
  // The run's one step carries the editor's name for its untitled text.
  const std::wstring step = NewestUndoStep(program);
  EXPECT_NE(step.find(L"Untitled"), std::wstring::npos) << "the newest undo step: " << Narrow(step);

  program.PressKeys({VK_CONTROL, 'Z'});
  const Saved back = ReadSaved(SaveUntil(program, work + L"undone", [&](const Saved& s) { return s.width == before.width; }));
  EXPECT_EQ(back.title, before.title) << back.Describe();
  EXPECT_EQ(back.height, before.height) << back.Describe();
  EXPECT_EQ(back.length, before.length) << back.Describe();
  program.PressKeys({VK_CONTROL, 'Y'});
  const Saved again = ReadSaved(SaveUntil(program, work + L"redone", [](const Saved& s) { return s.width == 1920; }));
  EXPECT_EQ(again.title, after.title) << again.Describe();
  EXPECT_EQ(again.height, 1080) << again.Describe();
  EXPECT_EQ(again.length, after.length) << again.Describe();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(ScriptJourney, TheUserDragsTheBarAboveTheEditorsOutputAndTheEditorOpenedAgainKeepsTheHeight) {
  const std::wstring work = WorkFolder(L"script editor splitter");
  const std::wstring empty = work + L"empty.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(empty))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  // The window set the last run left may have brought the editor back: closed first.
  if (FindEditor(program)) {
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
    ASSERT_STEP(program.WaitUntil([&] { return FindEditor(program) == nullptr; }), program);
  }
  HWND editor = OpenEditor(program);
  ASSERT_NE(editor, nullptr) << program.Failure();
  const auto height = [&] {
    const RECT r = PaneIn(editor, IDC_SCRIPT_OUTPUT);
    return r.bottom - r.top;
  };
  const auto bar = [&] {
    RECT client{};
    GetClientRect(editor, &client);
    return POINT{client.right / 2, (PaneIn(editor, IDC_SCRIPT_CODE).bottom + PaneIn(editor, IDC_SCRIPT_OUTPUT).top) / 2};
  };
  const int least = height();
  RECT client{};
  GetClientRect(editor, &client);
  const int lift = std::min(60, static_cast<int>(PaneIn(editor, IDC_SCRIPT_CODE).bottom - PaneIn(editor, IDC_SCRIPT_CODE).top) / 2);
  ASSERT_GT(lift, 10) << "the code pane is " << client.bottom << " pixels high";
  const POINT from = bar();
  program.Drag(editor, from, POINT{from.x, from.y - lift});
  ASSERT_STEP(program.WaitUntil([&] { return height() == least + lift; }), program) << height() << " after the drag";

  // Closed and opened again: the height the user left.
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_SCRIPT_EDIT, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] { return FindEditor(program) == nullptr; }), program);
  editor = OpenEditor(program);
  ASSERT_NE(editor, nullptr) << program.Failure();
  EXPECT_EQ(height(), least + lift);

  // A double click on the bar: the least height again.
  program.DoubleClick(editor, bar());
  ASSERT_STEP(program.WaitUntil([&] { return height() == least; }), program) << height() << " after the double click";
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
