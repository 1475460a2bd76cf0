// The default properties of new tracks, set from a track: the track menu's
// "Set Default Track Properties" dialog, whose ticks choose which of the
// track's properties new tracks of its type start with, or put the program's
// own defaults back. The values go into the preferences, which new tracks
// are made from (model/lifecycle/tracklifecycle.cpp) and which are stored at
// exit.
#pragma once

#include <windows.h>

#include <cstdint>

struct AppPrefs;
struct QZTRACK;

// The ticks of the dialog; the last choice is kept without the restore bit.
enum TrackDefaultsChoice : uint32_t {
  kTrackDefaultsRestore = 0x1,
  kTrackDefaultsAudioVolume = 0x2,
  kTrackDefaultsAudioPanType = 0x4,
  kTrackDefaultsAudioHeight = 0x8,
  kTrackDefaultsAudioFx = 0x10,
  kTrackDefaultsAudioInputMonitor = 0x20,
  kTrackDefaultsAudioAutomation = 0x40,
  kTrackDefaultsVideoCompositing = 0x80,
  kTrackDefaultsVideoHeight = 0x100,
  kTrackDefaultsVideoFx = 0x200,
  kTrackDefaultsVideoAutomation = 0x400,
};

// The dialog's resource and its boxes.
enum : WORD {
  IDD_TRACK_DEFAULTS = 231,
  IDC_DEFAULTS_AUDIO_VOLUME = 1385,
  IDC_DEFAULTS_AUDIO_PAN_TYPE = 1408,
  IDC_DEFAULTS_AUDIO_HEIGHT = 1417,
  IDC_DEFAULTS_AUDIO_FX = 1422,
  IDC_DEFAULTS_AUDIO_INPUT_MONITOR = 1423,
  IDC_DEFAULTS_VIDEO_COMPOSITING = 1431,
  IDC_DEFAULTS_VIDEO_HEIGHT = 1434,
  IDC_DEFAULTS_VIDEO_FX = 1437,
  IDC_DEFAULTS_RESTORE = 1797,
  IDC_DEFAULTS_AUDIO_AUTOMATION = 1921,
  IDC_DEFAULTS_VIDEO_AUTOMATION = 1922,
};

// Copies into `prefs` what the choice ticks for the track's type, or with the
// restore bit the program's own defaults of that type; the other type's
// defaults stay. E_POINTER for null, E_INVALIDARG for a track that is
// neither audio nor video.
HRESULT TrackDefaults_Copy(QZTRACK* track, uint32_t choice, AppPrefs* prefs);
// Shows the dialog over `owner` with the last choice and, on OK, copies into
// the program's preferences and keeps the choice. 1, also when cancelled.
HRESULT TrackDefaults_SetFromTrack(HWND owner, QZTRACK* track);
// Puts the dialog behind the track menu's command (false takes it back).
void TrackDefaults_Install(bool install);
