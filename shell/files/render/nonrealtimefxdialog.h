// The non-real-time effects dialog of take render: the audio plug-ins this
// program has, the effects chosen for the event in order (added to and
// removed from the caller's graph), Apply (then the format and the file are
// chosen) and Apply as Wave (a wave file in the project's recording
// format). One at a time: asking for a second closes the first with Cancel.
#pragma once

#include <windows.h>

struct QZEVENT;
class CQzAudioGraph;

enum : int {
  IDD_NONREALTIME_FX = 2142,
  IDC_NONREALTIME_PLUGINS = 1201,
  IDC_NONREALTIME_CHAIN = 1202,
  IDC_NONREALTIME_ADD = 1203,
  IDC_NONREALTIME_REMOVE = 1204,
  IDC_NONREALTIME_STATUS = 1205,
  IDC_NONREALTIME_DEFAULT = 1206,
};

// The answers: go on and choose the format, cancelled, go on with a wave file.
enum : int {
  kNonRealTimeFxChooseFormat = 1,
  kNonRealTimeFxCancelled = 2,
  kNonRealTimeFxDefaultFormat = 3,
};

int NonRealTimeFxDlg_Run(HWND owner, QZEVENT* event, CQzAudioGraph* graph);
// The dialog while it is open, or null.
HWND NonRealTimeFxDlg_Window();
