// The command ids and string ids of the preview window, its toolbar and its menus.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/commandids.h"

// Frame window commands.
enum : UINT {
  kPreviewCmdSelectAltContext = 1637,   // + n
  kPreviewCmdSelectContext = 1737,      // + n
  kPreviewCmdToggleToolbar = 1888,
  kPreviewCmdBackgroundWhite = 1889,
  kPreviewCmdBackgroundBlack = 1890,
  kPreviewCmdBackgroundSkin = 1891,
  kPreviewCmdDebugBurnIn = 1892,
  kPreviewCmdSimulateAspect = 1893,
  kPreviewCmdScaleToFit = 1894,
  kPreviewCmdProjectPropertiesPage2 = 1895,
  kPreviewCmdOutputFx = 1896,
  kPreviewCmdToggleStatusBar = 1897,
  kPreviewCmdDevicePreferences = 1898,
  kPreviewCmdRemoveOutputFx = 1899,
  kPreviewCmdFormat8Bit = 1901,
  kPreviewCmdFormatFloat = 1902,
  kPreviewCmdIsolateFieldNone = 1909,
  kPreviewCmdIsolateField0 = 1910,
  kPreviewCmdIsolateField1 = 1911,
  kPreviewCmdOptimalPlayback = 1936,
  kPreviewCmdToggleTransportBar = 1938,
  kPreviewCmdSyncHeights = 1939,
  kPreviewCmdPreferencesVideo = CMD_OPTIONS_PREFERENCES,
};

// Toolbar host commands.
enum : UINT {
  kPreviewCmdSnapshotClipboard = 1188,
  kPreviewCmdSnapshotFile = 1204,
  kPreviewCmdProjectVideoProperties = CMD_FILE_PROPERTIES,
  kPreviewCmdSplitScreen = CMD_VIDEO_PREVIEW_SPLIT_SCREEN,
  kPreviewCmdQuality = CMD_VIDEO_PREVIEW_QUALITY,
  kPreviewCmdOverlays = CMD_VIDEO_PREVIEW_OVERLAYS,
  kPreviewCmdCommonOnly = CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL,
  kPreviewCmdExternalMonitor = CMD_VIDEO_PREVIEW_EXTERNAL_MONITOR_TOGGLE,
  kPreviewCmdHistogramLuminance = 32887,
  kPreviewCmdHistogramRed = 32888,
  kPreviewCmdHistogramGreen = 32889,
  kPreviewCmdHistogramBlue = 32890,
  kPreviewCmdHistogramAlpha = 32891,
  kPreviewCmdGrid = 32892,
  kPreviewCmdSafeAreas = 32893,
  kPreviewCmdChannelRed = 32894,
  kPreviewCmdChannelGreen = 32895,
  kPreviewCmdChannelBlue = 32896,
  kPreviewCmdGrayRed = 32897,
  kPreviewCmdGrayGreen = 32898,
  kPreviewCmdGrayBlue = 32899,
  kPreviewCmdGrayAlpha = 32900,
  kPreviewCmdQualityFirst = 32917,  // Best Auto .. Draft Quarter
  kPreviewCmdQualityLast = 32932,
  kPreviewCmdSplitBypassed = 33005,
  kPreviewCmdSplitClipboard = 33006,
  kPreviewCmdSplitLeft = 33041,
  kPreviewCmdSplitRight = 33042,
  kPreviewCmdSplitAll = 33043,
  kPreviewCmdQualityAutoFirst = CMD_VIDEO_PREVIEW_QUALITY_MODE_FIRST,  // Draft, Preview, Good, Best with Auto
  kPreviewCmdQualityAutoLast = CMD_VIDEO_PREVIEW_QUALITY_MODE_LAST,
  kPreviewCmdExternalMonitorOff = CMD_VIDEO_PREVIEW_752,
  kPreviewCmdCaptionFirst = 45985,
  kPreviewCmdCaptionLast = 45988,
};

// Strings.
enum : UINT {
  kPreviewStrTitle = 16876,
  kPreviewStrLabelProject = 2043,
  kPreviewStrLabelPreview = 2044,
  kPreviewStrLabelFrame = 2045,
  kPreviewStrLabelDisplay = 2046,
  kPreviewStrDebug = 2047,
  kPreviewStrOnExternal = 2041,
  kPreviewStrRecompressed = 2042,
  kPreviewStrNoRecompression = 33223,  // a text id, not a command
};

// A resource string, or `fallback` when the module has none.
const wchar_t* PreviewText(UINT id, const wchar_t* fallback);
