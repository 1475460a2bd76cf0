/*
 * Makes projects whose audio track records the test signal. One way drives the program twice, to
 * save a new project and to add a track with the keyboard, and then edits the file in this
 * process; the other opens a finished project here and adds the track directly. Both set the
 * track's input and the record folder before saving.
 */
#include "shell/tests/journeys/harness/testsignalproject.h"

#include <windows.h>

#include "kernel/audio/qzaudioinput.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/core/tracklist.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

::testing::AssertionResult MakeTestSignalProject(const std::wstring& work, const std::wstring& empty,
                                                 const std::wstring& armed) {
  {
    // The block ends this program's life before the next one opens the file it saved.
    RunningProgram maker;
    if (!maker.Start(L"-SAVEAS:" + Quoted(empty) + L" -EXIT") || !maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE))
      return ::testing::AssertionFailure() << "the new project was not saved; " << maker.Failure();
    // The command line's end was only a notice; the exit code tells whether the program also
    // closed well.
    if (maker.WaitForExit() != 0u) return ::testing::AssertionFailure() << "the saving program failed; " << maker.Failure();
  }
  {
    RunningProgram maker;
    // Keys are sent only once the status reads Idle, when the project named on the command line
    // has been opened.
    if (!maker.Start(Quoted(empty)) || !maker.WaitForStatus(L"Idle"))
      return ::testing::AssertionFailure() << maker.Failure();
    maker.PressKeys({VK_CONTROL, 'Q'});  // Insert > Audio Track
    if (!SaveWithKeys(maker, empty)) return ::testing::AssertionFailure() << "not saved; " << maker.Failure();
    if (maker.Close() != 0u) return ::testing::AssertionFailure() << "the program failed; " << maker.Failure();
  }
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(empty.c_str(), &project, FALSE)) || !project)
    return ::testing::AssertionFailure() << "the saved project does not open";
  // Any other count of tracks leaves this null, so the input is never set on a track the journey
  // did not add.
  QZTRACK* track = Project_GetTrackCount(project) == 1 ? Project_GetTrackAt(project, 0) : nullptr;
  // From here `hr` serves as a marker of the step that failed, one code for each: E_FAIL for the
  // track, E_UNEXPECTED for the folder, E_ACCESSDENIED for the save. Each step runs only if those
  // before it succeeded.
  HRESULT hr = track && track->type == QZTRACK_AUDIO ? S_OK : E_FAIL;
  if (SUCCEEDED(hr)) {
    track->audio.recordInput = QzAudioInput_GetTestSignalIndex();
    track->audio.recordInputKind = QZINPUT_DEVICE;
    if (Project_SetFolderPath(work.c_str(), project, QZFOLDER_RECORD) != S_OK) hr = E_UNEXPECTED;
  }
  if (SUCCEEDED(hr) && Project_SaveToPath(project, armed.c_str(), kProjectSaveNormal, nullptr, FALSE) != S_OK)
    hr = E_ACCESSDENIED;
  // Reached after success and failure alike, so the project is destroyed before the marker is
  // turned into a message.
  Project_Destroy(project, TRUE, FALSE);
  if (hr == E_FAIL) return ::testing::AssertionFailure() << "the project has no single audio track to record on";
  if (hr == E_UNEXPECTED) return ::testing::AssertionFailure() << "the record folder was not set";
  if (FAILED(hr)) return ::testing::AssertionFailure() << "the project that records was not saved";
  return ::testing::AssertionSuccess();
}

// The assertions return from this function only, so a caller that must stop on failure has to
// check for a fatal failure itself.
void AddTestSignalTrack(const std::wstring& made, const std::wstring& saved, const std::wstring& work,
                        uint32_t monitor) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, 0, L"Voice", FALSE)) && track);
  // The track was asked for at index 0; this makes sure the media's tracks now follow it.
  ASSERT_EQ(Project_GetTrackAt(project, 0), track) << "the recording track comes first";
  track->audio.recordInput = QzAudioInput_GetTestSignalIndex();
  track->audio.recordInputKind = QZINPUT_DEVICE;
  track->audio.recordChannelMode = 0;  // both channels
  // Adds the bits to those the new track already has, so a `monitor` of 0 changes nothing.
  track->audio.monitorPhase |= monitor;
  ASSERT_EQ(S_OK, Project_SetFolderPath(work.c_str(), project, QZFOLDER_RECORD));
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

}  // namespace journey
