// The project turned into the interchange model for the export: a source
// per media record, a track per video and audio track of one composition.
// Project time becomes edit units (frames for video, samples for audio, or
// frames for both when the export counts audio in frames); overlaps become
// dissolves with the cut point in the middle, fades dissolves at the clip's
// ends, a looped event one clip per pass, a rate a speed effect on video,
// track volume, event gain and track pan gain and pan effects. What the
// file cannot carry goes to the export log.
#pragma once

#include <windows.h>

#include <memory>

#include "interchange/aaf/aafexporter.h"
#include "interchange/aaf/aafmodel.h"

struct QZPROJECT;
struct QZTRACK;
struct QZMEDIA;

namespace AAF {

// The source of one media record, with the exporter's rates.
void ExportBuild_FillSource(Exporter& exporter, QZMEDIA* media, Source* source);

// Builds the track from the project track's events. Sets *mixed (and logs
// the track's display number) when an audio track plays mono and stereo
// media; the track is then incomplete. E_OUTOFMEMORY, else S_OK.
HRESULT ExportBuild_Track(Exporter& exporter, QZTRACK* projectTrack, Track* track, bool* mixed);

// The whole composition: video tracks (the last project track first),
// audio tracks (in project order) with their gain and pan. Tracks whose
// flag word has bit 1 are left out. `step` (may be null) is told before each
// project track how many of them were done; when it answers true the
// composition stops with QZ_E_CANCELLED.
using ExportBuildStep = bool (*)(void* context, int done, int count);
HRESULT ExportBuild_Composition(Exporter& exporter, QZPROJECT* project, const std::wstring& name, Composition* composition,
                                ExportBuildStep step = nullptr, void* context = nullptr);

// Loop passes of an entry: 1, or for a looped event the passes its length
// holds (a partial last pass counts) for a first pass of `firstPass` units
// after a source start of `sourceStart` units at `rate`.
int ExportBuild_LoopCount(int64_t length, int64_t firstPass, int64_t sourceStart, double rate, bool looped);

}  // namespace AAF
