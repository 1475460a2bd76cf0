// The project length after edits, and synchronization detection: which event
// of the same media on another track each event plays against, and by how much
// the two are out of step.
#pragma once

#include <windows.h>

struct QZPROJECT;

// Event second-flag bit: the sync state was computed by the last pass.
constexpr unsigned QZEVENT_F2_SYNC_COMPUTED = 0x4;
// Envelope key whose events never show an offset.
constexpr int kEnvSyncExempt = 202;

// Rebuilds the playback segments of the changed tracks (all of them with
// `all`), brings the project length up to date, runs the synchronization pass
// and tells the transport a changed length. With `prerendered` the rebuilt
// tracks' prerendered files are re-checked (with `all` also their dates).
// Returns the last rebuild's result, 1 when nothing was rebuilt.
HRESULT Project_UpdateLength(QZPROJECT* project, BOOL all, BOOL prerendered);
// Tells the transport the length its plays run to at the latest: the
// project's stored length plus "Play past end of project", at least "Min
// project display length" and the timeline's scrollable length. Nothing is
// told while recording runs (S_FALSE). `Project_UpdateLength` calls it when
// the length changes, and a play's start, so that a preference changed since
// counts.
HRESULT Project_TellTransportLength(const QZPROJECT* project);
// Whether a track of the project (or its video bus track) has playback
// segments that changed events left stale: frames and sound read from them
// still show the events as they were until `Project_UpdateLength` runs.
BOOL Project_HasStaleTracks(const QZPROJECT* project);
// Recomputes every event's sync offset, partner and group number; ORs change
// bit 0x40 when an offset changed.
HRESULT Project_DetectEventSync(QZPROJECT* project);
