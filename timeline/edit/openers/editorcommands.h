// The event commands that hand the event's media to an external editor:
// Open in Audio Editor (the region the event plays, in samples of its audio
// stream) and Open in Image Editor (the file of a video event's take),
// through the editors start-up installs (timeline/edit/openers/eventopeners.h).
#pragma once

#include <windows.h>

#include <cstdint>

struct QZEVENT;
struct QZPROJECT;
struct TrackViewContext;

// The part of the event's active take the audio editor opens: the file, the
// first sample and the count (-1 with start 0: the whole file). FALSE when the
// event's media is missing or offline.
struct AudioEditorRegion {
  const wchar_t* path;
  int64_t start;
  int64_t length;
};
BOOL TrackView_AudioEditorRegion(const QZEVENT* event, AudioEditorRegion* region);

// Whether the id is one of these commands and editors are installed.
bool TrackView_EditorCommandRuns(UINT id);
// Runs the id for the event; false for other ids or without editors.
bool TrackView_RunEditorCommand(TrackViewContext* ctx, UINT id, QZEVENT* event, HRESULT* result);
