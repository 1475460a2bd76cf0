// What the media pool gives the layers below it, installed once at start-up:
// stabilized frames for the sub-clip readers, the stabilization analyser and
// settings dialog of the timeline's stabilize command, and (installed by
// start-up itself, shell/startup/programservices.cpp) the event windows the
// timeline's event menu opens (event and media properties, red-eye) and the
// properties sheet a newly added media that needs its settings shows.
#pragma once

#include "model/edit/mediaadd.h"
#include "timeline/edit/openers/eventopeners.h"

void MediaPoolServices_Install();
void MediaPoolServices_Uninstall();
// The properties sheet of a new media that needs its settings (static; start-up installs it).
IMediaAddPropertiesPrompt* MediaPool_NewMediaPropertiesPrompt();
// The event's Properties, its media's Properties and the red-eye window (static; start-up installs it).
ITrackViewEventWindows* MediaPool_EventWindows();
