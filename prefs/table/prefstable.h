// The table of stored preferences: one row per field of the preference
// block that lives in the settings store, with its kind. The valid ranges
// are the validation's (prefs/validate/appprefsvalidate.h).
#pragma once

#include <cstdint>

enum : uint16_t {
  PREF_PLACEHOLDER = 0,
  PREF_TEXT = 1,
  PREF_INT = 2,
  PREF_UINT = 3,
  PREF_HEX = 4,
  PREF_BOOL = 5,
  PREF_FLOAT = 6,   // single, or double when 8 bytes
  PREF_DOUBLE = 7,
  PREF_TIME = 9,    // 64-bit time in 100-ns units
  // Flags beside the kind.
  PREF_F_KIND_MASK = 0x00FF,
  PREF_F_NOT_IN_LOOP = 0x0200,  // handled by its own code, not by the table loop
  PREF_F_ALWAYS = 0x8000,       // always written, and kept when the block is reset
};

constexpr int32_t kFirstPrefMetric = 10000;
constexpr int32_t kLastPrefMetric = 11999;  // 11400 on: metrics of our own

// Where a track hidden in the mixer keeps its mark, where no other metric names it.
constexpr int32_t kPrefMetricMixConsoleVisibilityNotLocal = 11540;
// The new-track defaults the track menu's dialog sets, where no other metric
// names them.
constexpr int32_t kPrefMetricDefaultTrackVolume = 11290;
constexpr int32_t kPrefMetricDefaultTrackPanType = 11291;
constexpr int32_t kPrefMetricNewTrackInputMonitoring = 11292;
constexpr int32_t kPrefMetricNewTrackMonitorMode = 11293;
constexpr int32_t kPrefMetricAudioAutomationShown = 11294;
constexpr int32_t kPrefMetricAudioAutomationWriteMode = 11295;
constexpr int32_t kPrefMetricAudioAutomationAdjustment = 11296;
constexpr int32_t kPrefMetricAudioAutomationState = 11297;
constexpr int32_t kPrefMetricVideoAutomationShown = 11298;
constexpr int32_t kPrefMetricVideoAutomationWriteMode = 11299;
constexpr int32_t kPrefMetricVideoAutomationAdjustment = 11300;
constexpr int32_t kPrefMetricVideoAutomationState = 11301;
constexpr int32_t kPrefMetricTrackDefaultsChoice = 11302;
// The length of new still-image and generated events, where no other metric names it.
constexpr int32_t kPrefMetricStillLength = 11303;
// The row of the shuttle keys' rate table, where no other metric names it.
constexpr int32_t kPrefMetricShuttleSpeed = 11350;
// How video events show their frames and frame numbers, where no other metric names them.
constexpr int32_t kPrefMetricThumbnailsShown = 11351;
constexpr int32_t kPrefMetricDrawFrameNumbers = 11352;
constexpr int32_t kPrefMetricFrameNumberFormat = 11353;
// Whether video events show frames, their ends only, the frames each keeps read
// and the Trimmer's animated thumbnails, where no other metric names them.
constexpr int32_t kPrefMetricDrawVideoFrames = 11413;
constexpr int32_t kPrefMetricDrawEndFramesOnly = 11414;
constexpr int32_t kPrefMetricCachedThumbnailsPerEvent = 11415;
constexpr int32_t kPrefMetricAnimateInTrimmer = 11416;
constexpr int32_t kPrefMetricTrimmerSingleFrame = 11417;
// How audio events draw their waveforms (normalized, peaks kept per event,
// blended with the selection colour), where no other metric names them.
constexpr int32_t kPrefMetricDrawNormalizedWaves = 11410;
constexpr int32_t kPrefMetricCachePeaksOnEvents = 11411;
constexpr int32_t kPrefMetricBlendWavesWithSelection = 11412;
// The post-edit ripple of the auto-ripple drop-down, the audio playback speed
// bounds and the fastest scrub, where no other metric names them.
constexpr int32_t kPrefMetricPostEditRipple = 11354;
constexpr int32_t kPrefMetricAudioSpeedUpper = 11355;
constexpr int32_t kPrefMetricAudioSpeedLower = 11356;
constexpr int32_t kPrefMetricMaxScrubSpeed = 11357;
// The external capture program and the active take's colour, where no other
// metric names them.
constexpr int32_t kPrefMetricVideoCaptureApp = 11358;
constexpr int32_t kPrefMetricMulticamColour = 11359;
// The audio engine's read scheduling, meter modes and track render threads
// are stored under 11360 to 11366, where no other metric names them.
// The kernel mixer's tuning values the host answers its preference codes
// with (effects per graph, meter peak sample size, effects grouped with the
// buses, 24-bit packed formats tried first), where no other metric names them.
constexpr int32_t kPrefMetricMaxFxPerGraph = 11432;
constexpr int32_t kPrefMetricMeterPeakSampleSize = 11433;
constexpr int32_t kPrefMetricGroupFxWithBuses = 11434;
constexpr int32_t kPrefMetricTry24BitPackedOnPlay = 11435;
constexpr int32_t kPrefMetricTry24BitPackedOnRecord = 11436;
// Whether a project that closes takes the timeline's clip with it, where no
// other metric names it.
constexpr int32_t kPrefMetricEmptyClipboardOnClose = 11437;
// The defaults new projects take from Project Properties' "save as default":
// the two separate folders, the five summary texts, the resample quality and
// the LFE filter, where no other metric names them.
constexpr int32_t kPrefMetricRecordPath = 11438;
constexpr int32_t kPrefMetricPrerenderFolderPath = 11439;
// Whether new projects take those two folders (recorded and prerendered files
// in folders of their own), where no other metric names the switch.
constexpr int32_t kPrefMetricSeparateProjectFolders = 11640;
constexpr int32_t kPrefMetricSummaryEngineer = 11440;
constexpr int32_t kPrefMetricSummaryName = 11441;
constexpr int32_t kPrefMetricSummaryArtist = 11442;
constexpr int32_t kPrefMetricSummaryCopyright = 11443;
constexpr int32_t kPrefMetricSummaryComment = 11444;
constexpr int32_t kPrefMetricResampleQuality = 11445;
constexpr int32_t kPrefMetricLfeLowPass = 11446;
constexpr int32_t kPrefMetricLfeCutoff = 11447;
constexpr int32_t kPrefMetricLfeQuality = 11448;
// The media pool's bin tree width, where no other metric names it.
constexpr int32_t kPrefMetricMediaPoolSplitter = 11367;
// Whether compressed audio gets its proxy file, where no other metric names it.
constexpr int32_t kPrefMetricCreateAudioProxies = 11431;
// The mixer's bus indirection limit and its bus-to-bus switch, where no other
// metric names them.
constexpr int32_t kPrefMetricMaxBusIndirection = 11368;
constexpr int32_t kPrefMetricAllowBusToBus = 11369;
// How far Dim lowers the hardware buses while playing (dB), where no other
// metric names it.
constexpr int32_t kPrefMetricDimAttenuation = 11307;
// The Event Pan/Crop window's six workspace options, where no other metric
// names them. An earlier version kept them as one record under 11370
// (shell/prefs/movedpancropprefs.h carries it over).
constexpr int32_t kPrefMetricPanCropOptionBits = 11610;
constexpr int32_t kPrefMetricPanCropConstraint = 11611;
constexpr int32_t kPrefMetricPanCropSectionBits = 11612;
constexpr int32_t kPrefMetricPanCropPaneWidth = 11613;
constexpr int32_t kPrefMetricPanCropGrid = 11614;
constexpr int32_t kPrefMetricPanCropTool = 11615;
// How far playback goes on past the project's end, and the shortest length
// the transport and the timeline's range have, where no other metric names them.
constexpr int32_t kPrefMetricPlayPastEndOfProject = 11371;
constexpr int32_t kPrefMetricMinProjectDisplayLength = 11372;
// Media previews of loops (files with beats) at the project's tempo, where no
// other metric names it.
constexpr int32_t kPrefMetricPreviewLoopsAtProjectTempo = 11373;
// The period of the automation display while the timeline runs, where no
// other metric names it.
constexpr int32_t kPrefMetricAutomationGuiPeriod = 11374;
// The pause after each change a plug-in's own window reports while its
// automation records, where no other metric names it.
constexpr int32_t kPrefMetricAutomationRecordRateLimit = 11389;
// The time code chase's offset, full-frame switch and quarter frames to lock,
// where no other metric names them.
constexpr int32_t kPrefMetricTimeCodeInputOffset = 11375;
constexpr int32_t kPrefMetricTimeCodeIgnoreFullFrames = 11376;
constexpr int32_t kPrefMetricTimeCodeQuarterFramesToLock = 11377;
// The disk reader's slots, block and pool sizes and read switches, where no
// other metric names them.
constexpr int32_t kPrefMetricReaderMaxOutstanding = 11480;
constexpr int32_t kPrefMetricReaderBufferBytes = 11481;
constexpr int32_t kPrefMetricReaderRenderBufferBytes = 11482;
constexpr int32_t kPrefMetricReaderPoolMinBytes = 11483;
constexpr int32_t kPrefMetricReaderPoolGrowBytes = 11484;
constexpr int32_t kPrefMetricReaderPoolLimitBytes = 11485;
constexpr int32_t kPrefMetricReaderRenderPoolLimitBytes = 11486;
constexpr int32_t kPrefMetricReaderDisableOverlappedIO = 11487;
constexpr int32_t kPrefMetricReaderMultipleReadsPerStream = 11488;
// The engine's read-ahead window and its strobe, where no other metric names them.
constexpr int32_t kPrefMetricReadBehindMs = 11489;
constexpr int32_t kPrefMetricReadAheadMs = 11490;
constexpr int32_t kPrefMetricRenderReadAheadMs = 11491;
constexpr int32_t kPrefMetricPrerollStrobeMs = 11492;
// The recorder's buffer count, pre-record, secondary input kind, WAV size
// limit and peaks while recording, where no other metric names them.
constexpr int32_t kPrefMetricRecordBufferCount = 11380;
constexpr int32_t kPrefMetricPreRecordEnabled = 11381;
constexpr int32_t kPrefMetricPreRecordMs = 11382;
constexpr int32_t kPrefMetricRecordOptionalKind = 11383;
constexpr int32_t kPrefMetricRecordWavSizeLimit = 11384;
constexpr int32_t kPrefMetricRecordPeaks = 11385;
// The Trimmer's Play as a toggle ("Use toggle play toolbar button in
// Trimmer"), where no other metric names it.
constexpr int32_t kPrefMetricTrimmerTogglePlay = 11388;
// The Video Preview's show of a render's frames and how often it shows one,
// where no other metric names them.
constexpr int32_t kPrefMetricRenderShownInPreview = 11338;
constexpr int32_t kPrefMetricRenderPreviewEvery = 11339;
// The track list's group rows: the group header's wanted height and the
// grouping lane's width.
constexpr int32_t kPrefMetricGroupHeaderHeight = 11219;
constexpr int32_t kPrefMetricGroupLaneWidth = 11221;
// The marks of grouped tracks' events in their group's header strip: which
// tracks' events are drawn there (bits of kGroupMarks*) and the marks' height.
constexpr int32_t kPrefMetricGroupMarkMode = 11217;
constexpr int32_t kPrefMetricGroupMarkHeight = 11218;
// The header meters' switches, floors and looks, where no other metric names
// them (11379 and 11387 are the skin's settings, 11388 the Trimmer's toggle
// play, 11389 the pause after a recorded plug-in change; 11378 and 11386 held
// the skin's scheme switch and file name once and stay unused, so that a
// store of that version has them moved, PrefIds_MoveStored).
constexpr int32_t kPrefMetricTrackOutputMetersShown = 11390;
constexpr int32_t kPrefMetricTrackOutputMetersHorizontal = 11391;
constexpr int32_t kPrefMetricTrackOutputMeterFloor = 11392;
constexpr int32_t kPrefMetricTrackOutputMeterStyle = 11393;
constexpr int32_t kPrefMetricTrackInputMeterFloor = 11394;
constexpr int32_t kPrefMetricTrackInputMeterStyle = 11395;
// The event area's delayed click, where no other metric names it.
constexpr int32_t kPrefMetricDelayedClick = 11396;
// Where events dragged across tracks stop, where no other metric names them.
constexpr int32_t kPrefMetricCrushDraggedToSelected = 11406;
constexpr int32_t kPrefMetricCrushDraggedToBottom = 11407;
// How the track-view strips paint, where no other metric names them.
constexpr int32_t kPrefMetricPaintTrackViewDirect = 11408;
constexpr int32_t kPrefMetricMinimumVisibleGrid = 11409;
// How the strips scroll, zoom, scrub, auto-scroll and take the time boxes'
// edits, where no other metric names them.
constexpr int32_t kPrefMetricUseScrollWindowEx = 11520;
constexpr int32_t kPrefMetricDefaultHorizontalZoom = 11521;
constexpr int32_t kPrefMetricPauseScrubMaxPlay = 11522;
constexpr int32_t kPrefMetricDragScrollRate = 11523;
constexpr int32_t kPrefMetricKeyboardZoomSlider = 11524;
constexpr int32_t kPrefMetricMoveSelectionOnEdit = 11525;
// Whether the strips' scroll bars are drawn from the skin's bitmaps. An
// earlier version kept them in 11700 and 11701, which stay unused so that a
// store of that version has them moved (PrefIds_MoveStored).
constexpr int32_t kPrefMetricBarsFromBitmapsSkinned = 11060;
constexpr int32_t kPrefMetricBarsFromBitmapsStandard = 11078;
// The Explorer pane's refresh switches, where no other metric names them.
constexpr int32_t kPrefMetricExplorerAutoRefresh = 11397;
constexpr int32_t kPrefMetricExplorerRefreshNetwork = 11398;
constexpr int32_t kPrefMetricExplorerRefreshOnMediaChange = 11399;
// How a 5.1 mix folds into stereo and mono (the three ratios and the
// normalisation switch), where no other metric names them.
constexpr int32_t kPrefMetricDownmixFrontRatio = 11400;
constexpr int32_t kPrefMetricDownmixRearRatio = 11401;
constexpr int32_t kPrefMetricDownmixCenterRatio = 11402;
constexpr int32_t kPrefMetricNormalizeDownmixLevels = 11403;
// Whether the post-edit ripple runs at once after an edit, and whether its
// markers and keyframes pivot on the middle of the edit, where no other
// metric names them.
constexpr int32_t kPrefMetricAutoPostEditRipple = 11404;
constexpr int32_t kPrefMetricEventCenterRipple = 11405;
// The envelope editor's painting switches (metrics of our own).
constexpr int32_t kPrefMetricEnableEnvelopePainting = 11318;
constexpr int32_t kPrefMetricThinDrawnAutomation = 11319;
// The widths of the effect browser panes' plug-in lists, where no other metric
// names them.
constexpr int32_t kPrefMetricTransitionPaneSplitter = 11304;
constexpr int32_t kPrefMetricVideoFxPaneSplitter = 11305;
constexpr int32_t kPrefMetricGeneratorPaneSplitter = 11306;
// The transition preferences ("Default Transition Alignment", "Standard
// Transition 1" to 3, "MRU Transition 1" to 5), where no other metric names
// them, and the mark that a store has them there. An earlier version kept
// them in 11204 to 11212, among the stereoscopic settings' ids: a store that
// still holds them there has them moved once (TransitionPrefs_MoveStored).
constexpr int32_t kPrefMetricTransitionAlignment = 11235;
constexpr int32_t kPrefMetricFirstStandardTransition = 11236;
constexpr int32_t kPrefMetricFirstRecentTransition = 11239;
constexpr int32_t kPrefMetricTransitionsMoved = 11244;
// How track envelope points follow moved events ("Envelope Follow Type",
// "Envelope Follow Snap Min"), where no other metric names them.
constexpr int32_t kPrefMetricEnvelopeFollowType = 11421;
constexpr int32_t kPrefMetricEnvelopeFollowSnapMin = 11422;
// The output MIDI input passes through to, where no other metric names it.
constexpr int32_t kPrefMetricMidiThruOutput = 11331;
// The metronome's flags (the MIDI metronome's switch writes them at once).
constexpr int32_t kPrefMetricMetronomeFlags = 11320;

struct PrefRow {
  const wchar_t* name;  // display name, or null
  uint32_t offset;      // byte offset in AppPrefs
  uint32_t size;        // field size in bytes
  uint16_t flags;       // low byte the kind
  int32_t metricId;
};

const PrefRow* AppPrefs_Table();
int AppPrefs_TableSize();

// Metric ids the program uses outside the loop.
constexpr int32_t kPrefMetricVersion = 10000;
constexpr int32_t kPrefMetricRunningMarker = 10005;
