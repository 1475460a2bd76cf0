/*
 * Arms and disarms tracks for recording. A toggle checks the transport and the preferences, then
 * sends one track or the selected ones through a common setter. The setter goes by track type:
 * MIDI tracks go to the installed arming object, audio tracks have their record folder settled
 * before they are armed, and other types get a message box. A completed change marks the project's
 * track flags as changed and notifies the control surface.
 */
#include "timeline/recordarm.h"

#include "framework/appprefs.h"
#include "kernel/fileio/qzpathname.h"
#include "model/core/folderpaths.h"
#include "kernel/vocabulary/results.h"
#include "model/core/projectaccessors.h"

#include "model/services/controlsurfacefeed.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/mixer/midiports.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/mixer/audioproperties.h"
#include "model/services/hostmixer.h"
#include "model/services/recordinputs.h"
#include "model/services/toolwindows.h"
#include "model/services/transport.h"
#include "kernel/base/qzservice.h"
#include "kernel/vocabulary/changecodes.h"

namespace {

constexpr uint32_t kTrackMonitorActive = 0x2;  // the monitor word's input monitoring bit

QzService<IRecordFolderPrompt> g_folderPrompt;

// Without the MIDI side a MIDI track's object has nothing to open.
class QuietMidiArming final : public IMidiTrackArming {
 public:
  HRESULT Arm(QZTRACK*, BOOL) override { return S_OK; }
};
QzService<IMidiTrackArming, QuietMidiArming> g_midiArming;

// The high bit of GetKeyState's result says that the key is down; the low bit is only its toggle
// state and is masked out.
bool ShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

// The project's record folder exists and can be written to, whether or not
// the user confirmed it.
bool RecordFolderWritable(QZPROJECT* project) {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(Project_GetFolderPath(folder, MAX_PATH, project, FALSE, QZFOLDER_RECORD)) || !folder[0]) return false;
  return QzIsDirectoryWritable(folder) != FALSE;
}

HRESULT ArmMidi(QZPROJECT* project, QZTRACK* track, BOOL arm) {
  // Without a MIDI input port the flag stays as it is, for disarming as well as for arming.
  if (HostMixer_CountMIDIInPorts(TRUE) <= 0) return S_FALSE;
  // The flag is written before the call, so the arming object finds the track in its new state. If
  // the call fails the track ends up disarmed, whichever way it was going.
  track->flags = arm ? track->flags | QZTRACK_F_ARMED : track->flags & ~QZTRACK_F_ARMED;
  const HRESULT hr = g_midiArming->Arm(track, arm);
  if (FAILED(hr)) {
    track->flags &= ~QZTRACK_F_ARMED;
    return hr;
  }
  Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskState, track);
  return S_OK;
}

bool AnyArmedOf(const QZPROJECT* project, bool audioOnly) {
  if (!project || !project->tracks) return false;
  for (int i = 0; i < project->tracks->count; ++i) {
    const QZTRACK* t = *QzList_Item<QZTRACK*>(project->tracks, i);
    if ((t->flags & QZTRACK_F_ARMED) && (!audioOnly || t->type == QZTRACK_AUDIO)) return true;
  }
  return false;
}

}  // namespace

void RecordArm_InstallMidiArming(IMidiTrackArming* arming) { g_midiArming.Install(arming); }

HRESULT RecordArm_EnsureFolder(QZPROJECT* project) {
  IRecordFolderPrompt* prompt = g_folderPrompt.Installed();
  // With no prompt installed there is nobody to ask, so the folder is accepted unchecked.
  if (!prompt) return S_OK;
  // "Do not prompt" takes a folder the user never confirmed as it stands,
  // as long as the recorder can write to it.
  const bool noPrompt = g_appPrefs.noRecordFolderPrompt != 0;
  const bool usable = Project_IsRecordFolderUsable(project) || (noPrompt && RecordFolderWritable(project));
  // Shift or an unusable folder asks in every case; an unconfirmed folder asks only while
  // prompting is on. With noPrompt set and an unconfirmed but writable folder, usable is true and,
  // without Shift, no question is put.
  const bool ask = ShiftDown() || (!Project_IsRecordFolderConfirmed(project) && !noPrompt) || !usable;
  if (!ask) return S_OK;
  const HRESULT hr = prompt->Prompt(project);
  // Other success codes become S_OK: a prompt that returns S_FALSE lets the arming go on.
  return hr == QZ_E_CANCELLED ? hr : (FAILED(hr) ? hr : S_OK);
}

IRecordFolderPrompt* RecordArm_InstallFolderPrompt(IRecordFolderPrompt* prompt) { return g_folderPrompt.Install(prompt); }

HRESULT RecordArm_SetTrack(QZPROJECT* project, QZTRACK* track, BOOL arm) {
  if (!project || !track) return E_POINTER;
  if (track->type == QZTRACK_MIDI) {
    if (((track->flags & QZTRACK_F_ARMED) != 0) == (arm != FALSE)) return S_FALSE;
    return ArmMidi(project, track, arm);
  }
  if (track->type != QZTRACK_AUDIO) {
    // Over the frame, which stays disabled while the box shows.
    QzErrorHandler_MsgBox(ToolWindows_GetMainFrame(), MB_OK | MB_ICONWARNING, IDS_RECORD_ARM_NOT_AUDIO, E_INVALIDARG,
                          nullptr, 0);
    return S_FALSE;
  }
  const uint32_t flags = arm ? track->flags | QZTRACK_F_ARMED : track->flags & ~QZTRACK_F_ARMED;
  if (flags == track->flags) return S_FALSE;
  // The folder is settled before the flag is written, so a failure here leaves the track unarmed
  // and sends no notification. Disarming does not ask.
  if (arm) {
    const HRESULT folder = RecordArm_EnsureFolder(project);
    if (FAILED(folder)) return folder;
  }
  track->flags = flags;
  Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskState, track);
  // A track that monitors its input is heard from its arming to its disarming.
  if (track->audio.monitorPhase & kTrackMonitorActive) {
    if (arm) AudioEngine_StartTrackInputMonitor(project, track);
    else AudioEngine_StopTrackInputMonitor(project, track);
  }
  // The file made ready for the track's next take goes with its arming.
  if (!arm) AudioEngine_ClosePendingTake(track);
  return S_OK;
}

HRESULT RecordArm_RefreshInputs(QZPROJECT* project, void* /*view*/) {
  if (!project) return E_POINTER;
  return Project_ReapplyInputPorts(project);
}

bool RecordArm_AnyAudioArmed(const QZPROJECT* project) { return AnyArmedOf(project, true); }

bool RecordArm_AnyArmed(const QZPROJECT* project) { return AnyArmedOf(project, false); }

bool RecordArm_CanChange(const QZPROJECT* project) {
  // Nothing could be recorded without an audio input.
  if (Project_GetInputPortCount(project) <= 0) return false;
  const bool playing = TransportClient_IsPlaying() != FALSE, recording = TransportClient_IsRecording() != FALSE;
  // With an audio track armed, the transport must be stopped. Otherwise the two states must match:
  // stopped passes, playing while recording passes, and playback alone does not. Armed MIDI tracks
  // do not count in this choice.
  if (RecordArm_AnyAudioArmed(project)) return !playing && !recording;
  return playing == recording;
}

HRESULT RecordArm_Toggle(QZPROJECT* project, QZTRACK* track, BOOL thisTrackOnly) {
  if (!project || !track) return E_POINTER;
  const bool moving = TransportClient_IsPlaying() || TransportClient_IsRecording();
  // A running transport also needs the punch-in preference. Either refusal gives S_FALSE, the same
  // code as for a track that was left unchanged.
  if (!RecordArm_CanChange(project) || (moving && !g_appPrefs.allowRecordPunchIn)) return S_FALSE;
  // The given track decides the direction for the whole selection. If it is unarmed and one of two
  // other selected audio tracks is armed, it and the remaining one are armed, and the armed one is
  // skipped.
  const BOOL arm = (track->flags & QZTRACK_F_ARMED) ? FALSE : TRUE;
  if (thisTrackOnly || !(track->flags & QZTRACK_F_SELECTED)) return RecordArm_SetTrack(project, track, arm);
  HRESULT result = S_FALSE;
  for (int i = 0; i < project->tracks->count; ++i) {
    QZTRACK* t = *QzList_Item<QZTRACK*>(project->tracks, i);
    // Selected tracks of other types are passed over here, which keeps the setter's message box
    // from showing for them.
    if (!(t->flags & QZTRACK_F_SELECTED) || (t->type != QZTRACK_AUDIO && t->type != QZTRACK_MIDI)) continue;
    if (((t->flags & QZTRACK_F_ARMED) != 0) == (arm != FALSE)) continue;
    const HRESULT hr = RecordArm_SetTrack(project, t, arm);
    // A failure ends the walk, and tracks already switched stay switched.
    if (FAILED(hr)) return hr;
    if (hr == S_OK) result = S_OK;
  }
  return result;
}
