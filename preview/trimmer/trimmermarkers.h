// The trimmer's markers and regions: read from the media file's side data
// into the strip's marker list when a media loads, saved back into it, and
// sub-clips made from the selection; the external editors.
#pragma once

#include <windows.h>

#include <cstdint>

struct TrimmerPane;

// Text of the external-editor commands with no editor configured.
enum : UINT { kIdsNoAudioEditor = 16517, kIdsNoImageEditor = 17588 };

// Fills the strip's marker list with the media's markers and regions.
void TrimmerMarkers_Read(TrimmerPane* pane);
// Writes the strip's markers and regions into the media's side data
// (silent: no question or error box). S_FALSE with nothing to save.
HRESULT TrimmerMarkers_Save(TrimmerPane* pane, BOOL silent);
// The strip's markers changed (marks the current history entry).
void Trimmer_OnMarkersChanged(TrimmerPane* pane, int reason);
// A sub-clip of the selection, listed in the project's media; S_FALSE without a selection.
HRESULT Trimmer_CreateSubclip(TrimmerPane* pane, struct QZMEDIA** made);
// The external editor commands: with no editor configured, the message box alone.
HRESULT Trimmer_OpenInExternalEditor(TrimmerPane* pane, UINT command);
