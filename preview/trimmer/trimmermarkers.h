// The trimmer's markers and regions: read from the media file's side data
// into the strip's marker list when a media loads and written back into the
// file (a subclip's into its source file, merged with the source's own);
// subclips made from the trimmer through the subclip dialog; the external
// editors.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "kernel/fileio/qzmetachunks.h"

struct TrimmerPane;
struct QZMEDIA;
struct QZPROJECT;
struct MediaMarkerList;

// Text of the external-editor commands with no editor configured.
enum : UINT { kIdsNoAudioEditor = 16517, kIdsNoImageEditor = 17588 };

// Fills the strip's marker list with the media's markers and regions.
void TrimmerMarkers_Read(TrimmerPane* pane);
// The strip's markers and regions as the media's file would give them,
// sorted by position: TRUE only on the pane's thread while it shows `media`.
BOOL TrimmerMarkers_ShownOf(const QZMEDIA* media, MediaMarkerList* list);
// The strip's markers whose flags hold every bit of `withFlags`, as the file keeps them.
std::vector<QzStoredMarker> TrimmerMarkers_Copy(const TrimmerPane* pane, uint16_t withFlags = 0);
// Writes the strip's markers and regions into the media's file when they
// changed. Silent: only the peaks message and write errors are shown.
// S_FALSE with nothing written, a failure after its error box.
HRESULT TrimmerMarkers_Save(TrimmerPane* pane, BOOL silent);
// A media is loaded and online and its file (a subclip's source) takes markers.
bool Trimmer_CanSaveMarkers(const TrimmerPane* pane);
// A subclip's markers in its source: the source's markers and regions that
// lie wholly in [S, S + L) give way to the trimmer's, moved (or mirrored for
// a reversed subclip) into the source's time, the whole sorted by position.
HRESULT Trimmer_MergeMarkersIntoSource(QZMEDIA* source, const std::vector<QzStoredMarker>& trimmer, int64_t S,
                                       int64_t L, BOOL reversed, std::vector<QzStoredMarker>* merged);
// The strip's markers changed (marks the current history entry).
void Trimmer_OnMarkersChanged(TrimmerPane* pane, int reason);
// The strip's height kept while its marker bar grows or shrinks (the bar
// shows its labels row only while it has markers): what the bar gained since
// it was last seen with the picture on the monitor comes off the splitter's
// offset. Called after the strip's panes were laid out again.
void Trimmer_KeepStripHeight(TrimmerPane* pane);

// A media is loaded and online, and it is no still image.
bool Trimmer_CanCreateSubclip(const TrimmerPane* pane);
// A subclip of the media's range in the project (one undo step), named after
// a region over the range or by default, asked for in the dialog over
// `owner` when `showDialog`. 1 (S_FALSE) when nothing was made: an empty
// range or a cancelled dialog.
HRESULT Trimmer_CreateSubclip(QZPROJECT* project, QZMEDIA* media, int64_t start, int64_t length, BOOL showDialog,
                              HWND owner, QZMEDIA** made);
// "Create Subclip": the loop region, or the whole media without one, with the dialog.
HRESULT Trimmer_CreateSubclipFromLoop(TrimmerPane* pane, QZMEDIA** made);

// The marker bar's "Create Subclip" of a region: a subclip of the trimmer's
// media over each selected region of the strip, in list order, named after
// the region, without the dialog (one undo step each). 1 (S_FALSE) when none
// was made; the first failure stops it.
HRESULT Trimmer_CreateSubclipsFromRegions(TrimmerPane* pane, int* made);

// The external editor commands: with no editor configured, the message box alone.
HRESULT Trimmer_OpenInExternalEditor(TrimmerPane* pane, UINT command);
