// The program-wide switches of the Preferences dialog's General page and the
// display and caching preferences the validation holds in range: the recent
// files menu, the meters' range, the safe areas, the RAM preview's limit and
// the file switches that take effect only after a restart or a reopened
// project. Each field names its metric; ids 11229 to 11234 are our own.
#pragma once

#include <cstdint>

struct AppGeneralPrefs {
  // The recent-files list of the File menu.
  int32_t enableRecentFilesMenu = 1;        // "Enable Recent Files Menu", metric 11229
  int32_t showFullPathsForRecentFiles = 0;  // "Show Full Paths for Recent Files", metric 11230
  // The meters.
  int32_t meterRange = 32768;               // "Meter Range", metric 11231: 32,768 or 8,388,608
  int32_t defaultMeterFloor = 1024;         // "Default Meter Floor", metric 11232: a power of two
  // Safe areas of the preview overlays, fractions of the half width and height.
  double actionSafe = 0.1;                  // metric 10308
  double titleSafe = 0.2;                   // metric 10309
  // The RAM preview's ceiling and whether the default size is worked out from the memory.
  int32_t ramPreviewLimitMB = 2048;         // "RAM Preview Limit (MB)", metric 11233
  int32_t autocalculateVideoMemory = 1;     // "Autocalculate Video Memory", metric 11234
  // The General page's check list (those not held elsewhere in the block).
  int32_t confirmDeleteMediaInUse = 1;      // metric 10314
  int32_t savePrerendersOnClose = 1;        // metric 10389
  int32_t updateNotices = 0;                // metric 10513
  int32_t saveMediaUseRelations = 1;        // metric 10827
  int32_t renderLargeWaveAsWave64 = 0;      // "Render large Wave files as Wave64", metric 10414
  int32_t allowWaveRendersUpTo4GB = 1;      // "Allow wave renders up to 4 GB", metric 11004
  int32_t ignoreFactChunk = 1;              // "Ignore fact chunk when opening compressed WAV files", metric 10723
  int32_t allowInverseTelecine = 1;         // "Allow inverse telecine of AVI/DV", metric 10727 (reopen)
  int32_t aafFrameUnitsForAudio = 0;        // metric 10854 (restart)
  int32_t aafClipBasedEnvelopes = 0;        // metric 10965 (restart)
  int32_t longGopWithoutRecompression = 1;  // metric 10977
  int32_t showPostRecordDialog = 1;         // "Show Post Record Dialog", metric 10285
  int32_t undoFxParameterChanges = 1;       // "Create undos for fx parameter changes", metric 10292
  int32_t autoNameMarkers = 1;              // "Automatically name regions and markers if not playing", metric 10428
  int32_t ctrlDragScrub = 1;                // "Allow Ctrl+drag scrub over events", metric 10605
  int32_t spacebarPlayPause = 0;            // "Make spacebar and F12 Play/Pause instead of Play/Stop", metric 10590
  int32_t alwaysDrawMarkerLines = 0;        // metric 10591
  int32_t dragEditCursor = 1;               // metric 10734
  int32_t doubleClickLoadsTrimmer = 1;      // metric 10352
  int32_t trimmerHistoryFileFirst = 0;      // "Show trimmer history with filename first, then folder", metric 10413
  int32_t trimmerSavesRegions = 1;          // metric 10315
  int32_t ignoreThirdPartyDvCodecs = 1;     // "Ignore third party DV codecs", metric 10456 (restart)
};
