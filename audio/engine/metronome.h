// The metronome: two click sounds held in memory (an accent for the first beat
// of each measure, a normal click for the others), mixed into the metronome
// node's buffers on the beats of the project's tempo and time signature.
//
// The clicks come from two sound files named in the click preferences or from
// the program's WAVE resources 308 and 309. The click preferences
// ("Use default ticks" and the two click files, g_appPrefs.metronomeClicks)
// are edited on the Audio page of the preferences; the switch is the
// program's "Metronome Active" (g_appPrefs.metronomeActive).
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "audio/engine/metronomebeats.h"
#include "framework/appprefs.h"
#include "kernel/fileio/qzreadinterfaces.h"

constexpr uint32_t METRONOME_CLICK_RATE = 44100;
constexpr int METRONOME_RESOURCE_NORMAL = 308;
constexpr int METRONOME_RESOURCE_ACCENT = 309;
constexpr int32_t METRONOME_NO_CLICKS = -2;  // the kernel treats the node's buffer as silence

struct Metronome {
  int32_t measureLength;  // samples per measure at the click rate
  float* normalClick;     // stereo 32-bit float frames
  int32_t normalFrames;
  float* accentClick;
  int32_t accentFrames;
  int32_t beatLength;     // samples per beat at the click rate
  int32_t beatRemainder;  // measure mod beats per measure at 44,100 Hz
  WAVEFORMATEX clickFormat;
  // Where the beats fall: each click starts on the sample nearest its beat's
  // exact time, so the measure's remainder over whole-sample beats is spread
  // over the beats in place of a grid of whole samples that drifts.
  MetronomeBeats beats;
};

using MetronomeClickPrefs = AppMetronomeClickPrefs;

// What the metronome reads of the stream workers' loop record.
struct MetronomeLoop {
  int32_t looping;
  int64_t start;   // samples at the node rate
  int64_t length;
};

HRESULT Metronome_Create(Metronome** out);
// Frees both clicks and the object; clears the pointer.
void Metronome_Destroy(Metronome** metronome);

// Re-derives the beat lengths and the beats' times (one tempo throughout)
// from the time settings and reloads both clicks:
// the files when the preferences ask for them (a file that gives no click has
// its path cleared; both failing turns the built-in clicks on for good), the
// resources of `resources` for a click still missing. Without any click the
// switch in `active` (may be null) is turned off. Returns S_OK with both
// clicks, S_FALSE without.
HRESULT Metronome_RebuildBuffers(Metronome* metronome, const QZTIMESETTINGS* time, HMODULE resources,
                                 MetronomeClickPrefs* prefs, int32_t* active);
// The engine's metronome rebuilt from the current project's time settings
// (the program-wide ones without a project), its beats following the tempo
// points of the project's tempo map; playback and preview stop first.
void Metronome_Rebuild();
// Rebuilds when the active tempo or beats per measure differ from those the
// clicks were built for (the tempo or time signature changed).
void Metronome_OnTimeChanged();

// A canonical 44-byte-header RIFF/WAVE image of PCM or float samples converted
// into stereo float at the click format's rate; frames made, 0 for a malformed
// image or a failure. `*out` is freed with App_FreeZeroed.
int32_t Metronome_LoadWaveClick(const void* image, size_t bytes, const WAVEFORMATEX* clickFormat, float** out);
// The "WAVE" resource `id` of the module through Metronome_LoadWaveClick.
int32_t Metronome_LoadResourceClick(HMODULE module, int id, float** out, const WAVEFORMATEX* clickFormat);
// At most one beat (`maxFrames`) of the stream's audio as stereo float at the click rate.
int32_t Metronome_LoadStreamClick(IQzReadAudioStream* stream, int32_t maxFrames, const WAVEFORMATEX* clickFormat,
                                  float** out);
// The first audio stream of the media file through Metronome_LoadStreamClick.
int32_t Metronome_LoadFileClick(const wchar_t* path, int32_t maxFrames, const WAVEFORMATEX* clickFormat, float** out);

// Writes `frames` frames of clicks into `buffer` (the node's format: 32-bit
// float, one or more channels) for the node's sample `position`. Returns the
// frame count, or METRONOME_NO_CLICKS (nothing written) when a click is
// missing, the switch is off, a loop shorter than a beat holds the position,
// or the clicks cannot be brought to the node's rate (the switch then goes off).
int32_t Metronome_Mix(Metronome* metronome, const QZTIMESETTINGS* time, const WAVEFORMATEX* nodeFormat,
                      void* buffer, int64_t position, int32_t frames, const MetronomeLoop* loop, int32_t* active);
