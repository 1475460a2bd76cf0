// The Ruler page of the project-properties sheet: the time format (every
// ruler format, audio CD time when the project has CD tracks), the ruler's
// start time in that format, the tempo and beats per measure with their
// spinners, and the beat note, over the working copy's time settings.
#pragma once

#include <windows.h>

#include "framework/appprefs.h"

enum : int {
  IDC_RULER_TIME_FORMAT = 1230,
  IDC_RULER_TEMPO = 1421,
  IDC_RULER_TEMPO_SPIN = 1305,
  IDC_RULER_BEATS = 1256,
  IDC_RULER_BEATS_SPIN = 1302,
  IDC_RULER_BEAT_NOTE = 1214,
  IDC_RULER_START = 1442,
};

// Fills the controls from `time`; `cdTracks`: the project has audio CD tracks.
void RulerPage_Fill(HWND page, const QZTIMESETTINGS& time, bool cdTracks);
// Reads the controls into `time` (a start time that does not read keeps the stored one).
void RulerPage_Read(HWND page, QZTIMESETTINGS* time);
// A command of the page's controls: true when the page changed. Choosing
// another format or beats per measure, and leaving the start time, rewrite
// the start time from the stored value.
bool RulerPage_Command(HWND page, QZTIMESETTINGS* time, int id, int code);
// A spinner's step (UDN_DELTAPOS): true when it was one of the page's; the
// tempo steps by whole beats and keeps its fraction, clamped to 1..240.
bool RulerPage_Notify(HWND page, QZTIMESETTINGS* time, const NMHDR* header, LRESULT* result);
