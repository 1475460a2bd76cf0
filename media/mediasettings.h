// The media library's copies of the program's preferences, in one table: the
// preferences (and tests) set them on the GUI thread, the library reads them.
#pragma once

#include <windows.h>

#include <cstdint>

// How peaks are built and kept.
struct MediaPeakPrefs {
  int32_t peakSetting = 0;     // negative: no peaks; 0 peak files beside the media; 1 in memory only
  int32_t reusePeakFiles = 1;  // a valid peak file is read instead of scanning the audio
};

struct MediaSettings {
  // "Create Audio Proxy Files": compressed audio gets a proxy file to play from.
  int32_t createAudioProxies;
  // The octave base of note names (a note's octave is note / 12 + base - 5),
  // and whether the names are the German ones.
  int loopOctaveBase;
  BOOL loopGermanNames;
  MediaPeakPrefs peaks;
};

extern MediaSettings g_mediaSettings;
