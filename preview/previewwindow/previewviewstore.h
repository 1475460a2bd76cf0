// The Video Preview window's view options kept between runs in the settings
// store, one value a metric: the toolbar, status and transport bars, the
// background, the aspect and fit switches, optimal playback, the quality and
// size, the grid, the display mode and the overlay state the window saved
// when it closed, and the snapshot choices (PNG or JPEG, the JPEG quality,
// aspect correction). The program reads them at start-up and writes them
// when it ends; a stored value out of its range is left at the default.
#pragma once

#include "kernel/base/qzmetric.h"
#include "preview/previewobject/previewprefs.h"
#include "preview/previewobject/previewsnapshot.h"

// Fills the options found in the store (the others keep their values).
void PreviewViewOptions_Load(HQZMETRIC key, PreviewPrefs* prefs, SnapshotPrefs* snapshots);
// Writes every option; the first failure.
HRESULT PreviewViewOptions_Save(HQZMETRIC key, const PreviewPrefs& prefs, const SnapshotPrefs& snapshots);
