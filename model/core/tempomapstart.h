// The start of a project's tempo map follows the project's time settings:
// the tempo and the meter in force before the map's first point are the
// project's tempo and beats per measure over its beat note value, whatever
// set them (a new project's defaults, an opened file, the Ruler page, a
// script, an undo). What reads the map (the MIDI clock and metronome, the
// plug-ins' time information) then hears the project's tempo and meter.
#pragma once

#include <windows.h>

struct QZPROJECT;

// Brings the map's initial tempo (microseconds a quarter, rounded) and meter
// to the project's time settings and works the points' times out again
// (quietly: the caller tells who follows the tempo). S_OK when they changed,
// S_FALSE when they already agreed or the settings hold no valid tempo or meter.
HRESULT Project_TempoMapFollowTime(QZPROJECT* project);
