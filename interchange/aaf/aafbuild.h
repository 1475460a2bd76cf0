// The project built from the model an interchange file was read into: every
// source registered as project media, every composition's picture tracks
// ("V1_<name>", ...) and then its sound tracks ("A1_<name>", ...) appended
// after the project's tracks, an event per clip with its take, rate, fades,
// gain and pan. The caller holds the project's modify lock and the undo
// step. What cannot be taken over goes to the importer's log.
#pragma once

#include <windows.h>

#include "interchange/aaf/aafreader.h"

struct QZPROJECT;

// Whether the user cancelled (checked after each source and each track); may be null.
using AafCancelled = bool (*)(void* context);

// Registers every source as project media (a record new to the project
// goes with the undo step, which takes it out again); a record whose file
// was not found gets the streams the source describes (picture size and
// pixel aspect, channels, length). QZ_E_CANCELLED when cancelled while the sources
// were registered (no track is built then).
HRESULT AAFImport_RegisterSources(QZPROJECT* project, AAF::Importer& importer, AafCancelled cancelled, void* context);
// 0, QZ_E_CANCELLED, or the failure of a track or event.
HRESULT AAFImport_BuildProject(QZPROJECT* project, AAF::Importer& importer, AafCancelled cancelled, void* context);

// The times of an event from a clip at the rate (100-ns units).
struct AafEventTimes {
  int64_t start, length, takeOffset, takeLength;
  double playbackRate;
};
AafEventTimes AAFImport_EventTimes(const AAF::TrackItem& clip, double rate);

// The pixel aspect of a picture size (720 x 480 or 486, 720 x 576, 1440 x
// 1024, 2880 x 2048), 1.0 for the others.
double AAFImport_PixelAspectForSize(int width, int height);
