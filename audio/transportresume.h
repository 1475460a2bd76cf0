// The saved-transport record: what the engine's suspend request stopped
// (playback, recording, the media preview, external sync) and the parameters
// of the last start, so that the matching restore can start it again.
// Suspend requests nest: only the outermost suspend stops anything and only
// the outermost restore restarts anything. The engine sends them (event codes
// 0x600 and 0x700) around changes of its devices.
#pragma once

#include <windows.h>

#include <cstdint>

#include "audio/transportpreview.h"

struct QZPROJECT;

// Saved flags: what ran at the outermost suspend.
enum : uint32_t {
  kResumeTimelineRan = 0x01,
  kResumePreviewRan = 0x02,
  kResumeRecording = 0x04,
  kResumeMonitoring = 0x08,
  kResumeSyncListening = 0x10,
  kResumeSyncLocked = 0x20,
  kResumeStoppedAndHeld = 0x40,  // the suspend stopped something and held the engine
};

struct TransportResumeState {
  LONG suspendCount;
  QZPROJECT* project;    // of the last start
  int64_t start, end;    // the last start (end negative: none); a suspend stores where it stopped
  int64_t loopStart, loopLength;
  BOOL loopOn;
  double rate;           // a suspend stores the transport's rate
  uint32_t positionFormat;
  uint32_t savedFlags;
};

// Kept by every playback start of the timeline (time format).
void TransportResume_NotePlay(QZPROJECT* project, int64_t start, int64_t end, int64_t loopStart,
                              int64_t loopLength, BOOL loopOn, double rate);
// The running play's end moved (100-ns time; negative: none).
void TransportResume_NoteEnd(int64_t end);
// The engine's suspend request (code 0x600): the result of the last stop it
// made, else 0.
HRESULT TransportClient_SuspendForEngine();
// The engine's restore request (code 0x700; `flag` the status value it
// passes): 1 when nothing is restarted, else the result of the last restart.
HRESULT TransportClient_RestoreAfterEngine(uint32_t flag);

const TransportResumeState* TransportResumeState_Get();
BOOL TransportResumeState_IsSuspended();
// Whether a media preview ran at the outermost suspend; the saved copy of
// the last preview request, null when not suspended (the media pool checks
// whether media it removes were being previewed).
BOOL TransportResumeState_WasPreviewing();
const TransportPreviewSaved* TransportResumeState_GetSavedPreview();
// Forgets everything (the transport client goes).
void TransportResumeState_Reset();
