/*
 * Walks the armed audio tracks, asks the audio input layer about each one's device until one is
 * missing, and turns the result into a go-ahead or a message box.
 */
#include "shell/transport/recorddevice.h"

#include "framework/appprefs.h"
#include "kernel/audio/qzaudioinput.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/core/tracklist.h"
#include "model/core/tracksettings.h"
#include "shell/app/questionbox.h"

namespace {

bool IsSystemDevice(int32_t device) {
  QzAudioInputInfo info{};
  return SUCCEEDED(QzAudioInput_GetInfo(device, &info)) && info.kind == QZAUDIOINPUT_WAVEIN;
}

// A track on a bus, an input bus or a soft synth records what the mix gives it.
bool TrackInputPresent(const QZTRACK* track) {
  const int32_t kind = track->audio.recordInputKind;
  if (kind != 0 && kind != QZINPUT_DEVICE) return true;
  const int32_t device = Track_GetRecordDevice(track);
  // The default input must be a wave-in device; a device the track chose passes with any kind, as
  // long as its info can be read.
  if (track->audio.recordInput == QZINPUT_DEFAULT) return IsSystemDevice(device);
  QzAudioInputInfo info{};
  return SUCCEEDED(QzAudioInput_GetInfo(device, &info));
}

}  // namespace

bool RecordDevice_InputsPresent(const QZPROJECT* project) {
  if (!project) return false;
  bool anyArmed = false;
  const int count = Project_GetTrackCount(project);
  for (int i = 0; i < count; ++i) {
    const QZTRACK* track = Project_GetTrackAt(project, i);
    // Skipped tracks leave anyArmed false, so a project whose only armed track is not audio is
    // still judged by the default port.
    if (!track || track->type != QZTRACK_AUDIO || !(track->flags & QZTRACK_F_ARMED)) continue;
    anyArmed = true;
    if (!TrackInputPresent(track)) return false;
  }
  return anyArmed || IsSystemDevice(g_appPrefs.defaultRecordPort);
}

// A null project also counts as having no input, so it brings up the box too.
bool RecordDevice_CheckBeforeRecording(HWND owner, const QZPROJECT* project) {
  if (RecordDevice_InputsPresent(project)) return true;
  App_AskQuestion(owner, IDS_NO_RECORDING_DEVICE, MB_OK | MB_ICONEXCLAMATION);
  return false;
}
