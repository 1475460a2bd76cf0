// Stabilizing media: each chosen media gets a stabilized sub-clip, analysed
// as a background job with a progress window, and every event that played
// the media plays the sub-clip instead; Remove gives those events an
// unstabilized copy again. Each command is one undo step; a cancelled
// analysis takes the whole step back, so nothing half made stays behind;
// a media that fails is named in a box and the others still go.
// Also the analyser and the settings dialog the timeline's stabilize command
// uses.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "model/video/stabilization.h"

struct QZMEDIA;
struct QZPROJECT;

constexpr int kUndoOpStabilizeMedia = 1191;
constexpr int kUndoOpRemoveStabilization = 1192;

// A stabilized sub-clip of the media's range (mapped into its source file)
// with the settings, added to the project and its current bin.
HRESULT MediaPool_CreateStabilizedMedia(QZMEDIA* media, int64_t start, int64_t length, QZMEDIA** created,
                                        QZPROJECT* project, const StabilizeSettings* settings);
// The stabilize command over a list of media: with Ctrl held it ends after
// stopping playback; otherwise the dialog, then stabilize or remove. S_FALSE
// when nothing changed (cancelled, no video media), QZ_E_CANCELLED when an
// analysis was cancelled.
HRESULT MediaPool_StabilizeMedia(QZPROJECT* project, HWND owner, const std::vector<QZMEDIA*>& chosen, bool ctrlHeld);
// Whether the media can be stabilized: online, with a moving video stream.
bool Media_CanStabilize(const QZMEDIA* media);

// Installs the analyser and the settings dialog of the timeline's stabilize command.
void StabilizeTimeline_Install();
void StabilizeTimeline_Uninstall();
