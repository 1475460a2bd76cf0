// The input monitors of armed tracks, as the track headers' monitoring modes
// and arming switch them: while the timeline stands the host mixer's record
// monitoring runs for as long as some armed track of the project has its
// input monitoring on (the engine hears each such track's own input through
// its effects, fader, pan and buses, and follows changes at the next
// refresh); while a take records, the recorder feeds the track's record
// monitor from its input. Nothing happens while "Enable Record Input
// Monitoring" or "Trk based Record Input Monitoring" is off.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZTRACK;

// S_OK when monitoring hears the track (or will, once the timeline stands),
// S_FALSE when monitoring is off in the preferences; E_INVALIDARG for a track
// that is not an armed audio track with its monitoring bit, E_POINTER for
// nulls; the host mixer's failure to start monitoring.
HRESULT InputMonitors_StartTrack(QZPROJECT* project, QZTRACK* track);
// The track is no longer monitored; monitoring stops once no armed track of
// the project is. S_OK, S_FALSE when monitoring is off in the preferences.
HRESULT InputMonitors_StopTrack(QZPROJECT* project, QZTRACK* track);
// Whether an armed audio track of the project has its input monitoring on.
BOOL InputMonitors_AnyMonitoredTrack(const QZPROJECT* project);
