/*
 * Holds the preferences block, one flat AppPrefs structure, to values the rest of the program can
 * use. A table ties stored numbers to a place in the block, a number type and a range, and one
 * loop applies it by copying bytes at the recorded offsets, so the ranges are data rather than
 * code. Rules that a single range can't express, such as old storage forms, lists of allowed
 * values and limits that depend on another field, are separate steps of AppPrefs_Validate. Their
 * order matters: old forms are converted before the clamping loop, and the comparisons between
 * fields come after it. A value that can't be mended is replaced from one shared default block.
 */
#include "prefs/validate/appprefsvalidate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <limits>

#include "framework/appprefs.h"
#include "kernel/maths/qzcamera.h"
#include "mediapool/prefs/prefsupport.h"
#include "prefs/table/prefstable.h"
#include "prefs/validate/audioeditordetect.h"
#include "prefs/validate/captureappdetect.h"
#include "prefs/validate/prefsfolders.h"

namespace {

// Expands to two initialisers, the member's byte offset and its size, so one AT fills two
// neighbouring fields of a table row. The null pointer is not followed, because sizeof doesn't
// evaluate its operand. Nested members and single array elements work as well, as in
// AT(startup.skinId) or AT(video.errorColour[0]), which is why an array needs a row for each
// element. The macro is undefined again right after the table.
#define AT(member) static_cast<uint32_t>(offsetof(AppPrefs, member)), \
                   static_cast<uint32_t>(sizeof(static_cast<AppPrefs*>(nullptr)->member))

// Range bounds are doubles so that one row layout serves every number type. 2147483647 fits a
// double exactly and converts back without change. As the upper bound of an int32 row it can't be
// exceeded, so such a row in effect checks only its lower end.
constexpr double kMaxI32 = std::numeric_limits<int32_t>::max();
// Used as a lower bound: a stored 1048576 is raised to 8388608. Only the pool's minimum size has
// this floor; the rows for its growth step and its limits start at 1.
constexpr double kLeastReaderPoolBytes = 8388608;  // the reader's pool starts with at least 8 MiB
// Shared by the read-behind, read-ahead and rendering read-ahead rows. All three start at 0, so a
// window of no length is accepted.
constexpr double kMostReadAheadMs = 60000;         // a read-ahead window reaches a minute at most
// The row starts at 1, so a stored 0 or a negative number becomes 1 and the grid spacing can't
// collapse to nothing.
constexpr double kMaxMinimumVisibleGrid = 1000;   // grid lines a screen apart at most
constexpr double kMaxDefaultHorizontalZoom = 120;  // the zoom levels' durations stay below any timeline's limit
// The row's lower end is 1, not 0, so a preview has some length even when 0 was stored.
constexpr double kMaxScrubPreviewMs = 10000;       // a scrub preview of ten seconds at most
constexpr double kMaxDragScrollRate = 1000;        // auto-scroll steps of a screen at most
// The Track Motion window's workspace: panes of a screen at most, its seven
// layouts (the first, 2-D, is not a 3-D one), 4 to 40 grid lines, snap steps
// of up to 45 degrees, toolbar bits in the low word.
constexpr double kLeastTrackMotionPane = 12;
// Both the property pane's width and the keyframe strip's height are held to 12 through 4096: 5
// becomes 12 and 9000 becomes 4096.
constexpr double kMostTrackMotionPane = 4096;
// Layouts count from 0, so the seventh is number 6. The row for the 3-D layout starts at 1 to
// leave out the 2-D one, which means a stored 0 becomes layout 1.
constexpr double kMostTrackMotionLayout = 6;
// Both ends are allowed values: 3 is raised to 4, 41 is lowered to 40, and 4 and 40 stay.
constexpr double kLeastTrackMotionGrid = 4, kMostTrackMotionGrid = 40;
constexpr double kMostTrackMotionSnapDegrees = 45;
// The toolbar word is clamped as a number, not masked. A value with a bit above the low word
// therefore ends with all sixteen low bits set: 0x10001 becomes 0xFFFF, not 0x0001.
constexpr double kMostTrackMotionToolbar = 0xFFFF;
// The open property groups are a mask that may use all 32 bits, so its row spans every uint32
// value and changes nothing. 4294967295 is exact in a double, which keeps the top bit intact when
// the bound is converted back.
constexpr double kMostU32 = std::numeric_limits<uint32_t>::max();
// The Event Pan/Crop window's workspace: three option bits, three move
// constraints, 8 to 64 grid divisions, five tools; a pane width of the
// largest int32 fills the window.
constexpr double kMostPanCropOptionBits = 0x7;
// The three constraints are numbered from 0, so 2 is the last one. Adding a constraint means
// raising this bound too, or validation turns the new number back into 2.
constexpr double kMostPanCropConstraint = 2;
// Only the ends are enforced. A count between them, such as 13, is kept and is not rounded to a
// power of two.
constexpr double kLeastPanCropGrid = 8, kMostPanCropGrid = 64;
// The tools are numbered from 0, so five of them end at 4.
constexpr double kMostPanCropTool = 4;
// The new-project defaults of the audio properties: three resample qualities,
// an LFE cutoff up to 240 Hz (0: the project keeps its own) and three filter
// qualities.
constexpr double kMostResampleQuality = 2;
// The row starts at 0, which lets the special value 0 through. A stored 300 is lowered to 240, and
// a negative number becomes 0 and so takes on that special meaning.
constexpr double kMostLfeCutoffHz = 240;
constexpr double kMostLfeQuality = 2;
// The rows a group's header strip keeps free above and below its marks.
constexpr int32_t kGroupMarkStripMargins = 4;
// The level is a linear factor, not decibels: 20 * log10(4.0) is about 12.04 dB. At the other end
// of its row, 0 is silence.
constexpr double kMaxCentreLevel = 4.0;  // +12 dB, the top of the surround panner's centre trim
// Each bit of depth is worth about 6.02 dB, so 16 bits span roughly 96 dB.
constexpr double kMostDimAttenuationDb = 96;  // Dim at most silences a 16-bit output
// The largest int64_t, 9223372036854775807, has no exact double; it rounds up to 2^63, and
// converting that back to int64_t would overflow. 9.2e18 lies below 2^63, so the cast in
// ClampInteger is well defined, for the negated bound as well.
constexpr double kMaxI64 = 9.2e18;  // a round bound that converts to int64_t exactly
// The highest driver model kind the engine knows (13, a model never chosen here).
constexpr int32_t kDriverModelKindLast = 13;
// The wide and the default range are the only two values kept. The table row merely holds the
// number between them, and a later step in AppPrefs_Validate removes what lies in between.
constexpr int32_t kMeterRangeWide = 8388608;
constexpr int32_t kMeterRangeDefault = 32768;
// Itself a power of two (2^10), as the replacement for a floor that fails the power-of-two test
// has to be.
constexpr int32_t kMeterFloorDefault = 1024;
// 1048576 MB, used both for the limit the user sets and for the preview size itself. The size is
// afterwards lowered to the limit as well, so this bound matters to it only as a first clamp.
constexpr int32_t kRamPreviewLimitMaxMB = 1 << 20;
// A frame kept only when it took a hundred frame times to render.
constexpr int32_t kCacheInsertionThresholdMax = 10000;
// The row begins at -1 rather than 0, so -1 survives validation as a value distinct from no pause;
// anything lower becomes -1.
constexpr int32_t kAutomationRecordRateLimitMostMs = 1000;  // a second's pause after each recorded change
constexpr double kMaxSnapWidthPixels = 1000;  // wider than any event area
// In 100-ns units, as the other times here: 1000000000 * 100 ns is 100 seconds.
constexpr double kMostEnvelopeFollowSnapMin = 1000000000;  // 100 s of empty place beside a moved event
constexpr int32_t kTileSideMax = 16384;       // the largest frame side
constexpr int32_t kMaxCachedThumbnailsPerEvent = 512;  // the most frames one event's thumbnail cache keeps
// The top byte has to be zero. A colour with anything in it is clamped as a number and not masked,
// so 0xFF000000 becomes 0x00FFFFFF, which is white and not black.
constexpr double kColourRefMax = 0x00FFFFFF;  // a colour packed 0x00BBGGRR
// An hour is 3600 seconds of 10000000 units each. The product is a whole number far below 2^53, so
// the double holds it exactly.
constexpr double kHourOfTime = 36000000000.0;   // 100-ns units
// Twenty-four times the hour above. The row for the time code input offset writes the same number
// out as a literal, so a change to one doesn't reach the other.
constexpr double kDayOfTime = 864000000000.0;
constexpr double kSafeAreaPercent = 100.0;
// The bound is a time per pixel, so a larger number means faster scrubbing. The row starts at 1
// unit, which keeps the pace above zero.
constexpr double kScrubPaceMax = kHourOfTime;  // a pixel of ruler stands for at most an hour
constexpr double kScrubRateMax = 1000.0;       // times normal speed
// The point curves an envelope may start with: fast, slow, smooth, sharp, hold, linear.
constexpr int32_t kEnvelopeCurves[] = {1, 2, -2, 4, -4, 0};
// The sample formats the mixer mixes in (format tag 1 PCM, 3 IEEE float) and
// the depths of each, smallest first.
constexpr int32_t kMixFormatPcm = 1;
// The number 2 lies between the two tags and is neither of them, which is why the [1, 3] range in
// the table is not enough and NormaliseMixFormat has to check the tag by name.
constexpr int32_t kMixFormatFloat = 3;
// NormaliseMixFormat searches both depth lists with std::lower_bound, which needs them in rising
// order. A new depth must go in at its place, not at the end, and the table's range of 8 to 64
// bits has to include it.
constexpr int32_t kMixPcmDepths[] = {8, 16, 24, 32};
// No 24-bit entry exists here, so 24 bits stored with the float tag becomes 32.
constexpr int32_t kMixFloatDepths[] = {32, 64};

// Ranges of the stored numbers, in the block's order. Booleans are [0, 1].
const PrefRangeRule kRules[] = {
    {L"Reset all settings on startup", 10067, AT(startup.resetOnStartup), kRuleI32, 0, 1},
    {L"Hide logo splash screen on startup", 11190, AT(startup.hideSplash), kRuleI32, 0, 1},
    {L"Min Splash Time (ms)", 10059, AT(startup.minSplashTimeMs), kRuleU32, 0, 60000},
    {L"Open previous project on startup", 10004, AT(startup.openPreviousProject), kRuleI32, 0, 1},
    {L"Empty Clipboard when closing projects", kPrefMetricEmptyClipboardOnClose, AT(emptyClipboardOnClose), kRuleI32, 0,
     1},
    {L"Open sound editor in direct mode", 11192, AT(startup.soundEditorDirect), kRuleI32, 0, 1},
    {nullptr, 10750, AT(keyMapSaveMode), kRuleU32, 0, 2},
    {L"Maximum Recent Files in Menu", 10070, AT(startup.maxRecentFiles), kRuleU32, 1, 9},
    {L"Skin ID (0 to 9)", 10136, AT(startup.skinId), kRuleU32, 0, 9},
    {L"Enable AutoSave", 10486, AT(startup.enableAutoSave), kRuleI32, 0, 1},
    {L"msAutoSaveInterval", 10539, AT(startup.autoSaveIntervalMs), kRuleU32, 10000, 86400000},
    {L"Enable joystick support", 11193, AT(startup.enableJoystick), kRuleI32, 0, 1},
    {L"Check project file associations on startup", 11194, AT(startup.checkFileAssociations), kRuleI32, 0, 1},
    {L"Show Welcome Screen On Startup", 11113, AT(startup.showWelcomeScreen), kRuleI32, 0, 1},
    {L"Show Getting Started Tutor", 10868, AT(startup.showGettingStartedTutor), kRuleI32, 0, 1},
    {L"Maximum Modal Dialogs Shown at App Init", 11037, AT(startup.maxStartupModalDialogs), kRuleU32, 0, 4},
    {L"Close media files when not the active application", 10401, AT(startup.releaseMediaWhenInactive), kRuleI32, 0, 1},
    {L"UI Tick Interval (ms)", 11195, AT(startup.uiTickIntervalMs), kRuleU32, 10, 1000},
    {L"Use Multi Monitor API's", 11196, AT(startup.useMultiMonitorApis), kRuleI32, 0, 1},
    {L"cMaxTemplateMRUEntries", 11010, AT(startup.maxTemplateMruEntries), kRuleU32, 0, 100},
    {L"Create project file backups (.tav.bak)", 10461, AT(startup.createProjectBackups), kRuleI32, 0, 1},
    {L"Enable ORVIK Explorer", 10963, AT(startup.enableOrvikExplorer), kRuleI32, 0, 1},
    {L"Enable Device Explorer", 11055, AT(startup.enableDeviceExplorer), kRuleI32, 0, 1},
    {L"Explorer Auto Refresh", kPrefMetricExplorerAutoRefresh, AT(startup.explorerAutoRefresh), kRuleI32, 0, 1},
    {L"Refresh network drive if auto-refresh on", kPrefMetricExplorerRefreshNetwork, AT(startup.explorerRefreshNetwork),
     kRuleI32, 0, 1},
    {L"Refresh Explorer on Media Change", kPrefMetricExplorerRefreshOnMediaChange,
     AT(startup.explorerRefreshOnMediaChange), kRuleI32, 0, 1},
    {L"Default Tempo", 10014, AT(defaultTime.tempo), kRuleF64, 1, 1000},
    {nullptr, 10013, AT(defaultTime.timeFormat), kRuleI32, 0, 19},
    {nullptr, 10142, AT(normalizePeakLevel), kRuleF64, 0.25, 1},
    {nullptr, 10446, AT(recordWaveformDisplay), kRuleI32, 0, 2},
    {L"Import audio at project tempo", 10823, AT(importAtProjectTempo), kRuleI32, 0, 1},
    {L"Record files as broadcast wave", 11122, AT(recordBroadcastWave), kRuleI32, 0, 1},
    {nullptr, 10115, AT(defaultSampleRate), kRuleU32, 2000, 192000},
    {L"Default Resample Quality", kPrefMetricResampleQuality, AT(audioEngineSetting), kRuleI32, 0, kMostResampleQuality},
    {L"Default LFE Low-pass", kPrefMetricLfeLowPass, AT(outputFilterSettings[0]), kRuleI32, 0, 1},
    {L"Default LFE Cutoff (Hz)", kPrefMetricLfeCutoff, AT(outputFilterSettings[1]), kRuleI32, 0, kMostLfeCutoffHz},
    {L"Default LFE Filter Quality", kPrefMetricLfeQuality, AT(outputFilterSettings[2]), kRuleI32, 0, kMostLfeQuality},
    {nullptr, 10114, AT(defaultBitDepth), kRuleU32, 8, 32},
    {nullptr, 10151, AT(defaultMasterBusMode), kRuleI32, 0, 16},
    {nullptr, 10152, AT(defaultBusCount), kRuleU32, 0, 26},
    {nullptr, 10153, AT(maxBusCount), kRuleU32, 0, 26},
    {nullptr, 10025, AT(autoCrossfade), kRuleI32, 0, 1},
    {nullptr, 10452, AT(loopDefault), kRuleI32, 0, 1},
    {nullptr, 10251, AT(audioQuickFadeOn), kRuleI32, 0, 1},
    {nullptr, 10252, AT(audioQuickFadeLength), kRuleI64, 0, 20000000},
    {nullptr, 10624, AT(defaultEnvelopeCurveAudio), kRuleI32, -4, 4},
    {L"eDefEnvVideoKeyframeType", 10543, AT(defaultVideoFxKeyframeType), kRuleI32, 0, 5},
    {L"eDefEnvVideoMotionType", 10544, AT(defaultVideoMotionKeyframeType), kRuleI32, 0, 5},
    {L"Track Motion Default Smoothness", 10824, AT(trackMotionSmoothness), kRuleF32, 0, 100},
    {L"Pan/Crop Default Smoothness", 10961, AT(panCropSmoothness), kRuleF32, 0, 100},
    {L"Number of Control Plug-ins allowed", 10761, AT(controlPlugInsAllowed), kRuleI32, 0, 6},
    {nullptr, 10625, AT(defaultEnvelopeCurveVideo), kRuleI32, -4, 4},
    {L"Default FX Parameter Automation Fade Type", 10669, AT(defaultFxAutomationCurve), kRuleI32, -4, 4},
    {nullptr, 10542, AT(resetFpuParanoia), kRuleI32, 0, 1},
    {nullptr, 10081, AT(engine.engineTime), kRuleI64, 100000, 10000000},
    {nullptr, 10640, AT(defaultPanMode), kRuleI32, 0, kMaxI32},
    {L"New Bus Pan X", 10641, AT(busPanDefault1), kRuleF32, -1, 1},
    {L"New Bus Pan Y", 10642, AT(busPanDefault2), kRuleF32, -1, 1},
    {L"New Bus Centre Level", 10643, AT(busCentreDefault), kRuleF32, 0, kMaxCentreLevel},
    {nullptr, 10569, AT(defaultCompositingMode), kRuleI32, -1, 64},  // -1: the compositor plug-in of 10570
    {L"Default Audio Track Height", 10051, AT(defaultAudioTrackHeight), kRuleI32, 1, 16384},
    {L"Default Video Track Height", 10444, AT(defaultVideoTrackHeight), kRuleI32, 1, 16384},
    {L"Bus Track Ruler Height", 10657, AT(busTrackRulerHeight), kRuleI32, 1, 16384},
    {L"Desired group header height for drawing", kPrefMetricGroupHeaderHeight, AT(groupHeaderDesiredHeight), kRuleI32, 1,
     kMaxGroupHeaderHeight},
    {L"Width of grouping lane", kPrefMetricGroupLaneWidth, AT(groupLaneWidth), kRuleI32, 1, kMaxGroupLaneWidth},
    {L"Group header mode for drawing events", kPrefMetricGroupMarkMode, AT(eventPaint.groupHeaderMode), kRuleI32, 0,
     kGroupMarksHiddenTracks | kGroupMarksVisibleTracks},
    {L"Event height when drawn in group header", kPrefMetricGroupMarkHeight, AT(eventPaint.groupMarkHeight), kRuleI32,
     1, kMaxGroupHeaderHeight},
    {L"Enable input monitoring on new tracks", 11292, AT(inputMonitoringOnNewTracks), kRuleI32, 0, 1},
    {L"Audio Track Default Monitor Mode", 11293, AT(audioTrackDefaultMonitorMode), kRuleI32, 0, 7},
    {L"A: Show automation ctrls", 11294, AT(audioShowAutomationCtrls), kRuleI32, 0, 1},
    {L"A: Automation writing (0=touch 1=latch)", 11295, AT(audioAutomationWriteMode), kRuleI32, 0, 1},
    {L"A: Automation adjustment (0=level 1=trim)", 11296, AT(audioAutomationAdjustment), kRuleI32, 0, 1},
    {L"A: Automation state (0=off 1=read 2=write)", 11297, AT(audioAutomationState), kRuleI32, 0, 2},
    {L"V: Show automation ctrls", 11298, AT(videoShowAutomationCtrls), kRuleI32, 0, 1},
    {L"V: Automation writing (0=touch 1=latch)", 11299, AT(videoAutomationWriteMode), kRuleI32, 0, 1},
    {L"V: Automation adjustment (0=level 1=trim)", 11300, AT(videoAutomationAdjustment), kRuleI32, 0, 1},
    {L"V: Automation state (0=off 1=read 2=write)", 11301, AT(videoAutomationState), kRuleI32, 0, 2},
    {L"Automation non-touch release (ms)", 10746, AT(automationNonTouchReleaseMs), kRuleI32, 0, 60000},
    {nullptr, 10807, AT(automationReduceOnOff), kRuleI32, 0, 1},
    {nullptr, 10233, AT(defaultSendLevel), kRuleF32, 0, 16},
    {L"Automation fade in time (ms)", 10744, AT(automationFadeInMs), kRuleI32, 0, 60000},
    {L"Automation fade out time (ms)", 10745, AT(automationFadeOutMs), kRuleI32, 0, 60000},
    {L"Automation hold threshold (ms)", 10748, AT(automationHoldThresholdMs), kRuleI32, 0, 60000},
    {nullptr, 10760, AT(automationReduceAfterWrite), kRuleI32, 0, 1},
    {L"Thinning gap threshold (ms)", 10792, AT(thinningGapMs), kRuleI32, 0, 60000},
    {L"Enable Envelope Painting", kPrefMetricEnableEnvelopePainting, AT(enableEnvelopePainting), kRuleI32, 0, 1},
    {nullptr, kPrefMetricThinDrawnAutomation, AT(thinDrawnAutomation), kRuleI32, 0, 1},
    {L"Max Motion Blur duration", 10695, AT(maxMotionBlurDuration), kRuleF32, 0, 100},
    {L"Max Supersamples", 10696, AT(maxSupersamples), kRuleF32, 1, 64},
    {L"Use Threaded Rendering Mixer", 10719, AT(useThreadedRenderingMixer), kRuleI32, 0, 1},
    {L"Use High Priority Rendering Thread", 10720, AT(useHighPriorityRenderThread), kRuleI32, 0, 1},
    {L"Route MIDI input automatically", 11135, AT(routeMidiInputAutomatically), kRuleI32, 0, 1},
    {L"Allow Multiple Auto Routes", 11136, AT(allowMultipleAutoRoutes), kRuleI32, 0, 1},
    {nullptr, 10350, AT(metronomeActive), kRuleI32, 0, 1},
    {L"Skin Dialogs for Tavro Colors", 11108, AT(skinDialogs), kRuleI32, 0, 1},
    {L"Skin Toolbars for Tavro Colors", 11100, AT(skinToolbars), kRuleI32, 0, 1},
    {L"Skin Tooltips for Tavro Colors", 11109, AT(skinTooltips), kRuleI32, 0, 1},
    {L"Legacy Raz Path Behavior", 11110, AT(editing.legacyPathBehavior), kRuleI32, 0, 1},
    {nullptr, 10192, AT(editing.enableSnapping), kRuleI32, 0, 1},
    {nullptr, 10062, AT(editing.snapToGrid), kRuleI32, 0, 2},
    {nullptr, 10063, AT(editing.gridSpacing), kRuleI64, -65, kMaxI64},
    {nullptr, 10528, AT(editing.quantizeToFrames), kRuleI32, 0, 1},
    {nullptr, 11046, AT(editing.noFrameQuantizeForAudioOnly), kRuleI32, 0, 1},
    {nullptr, 10193, AT(editing.snapToMarkers), kRuleI32, 0, 1},
    {nullptr, 10934, AT(editing.snapToAllEvents), kRuleI32, 0, 1},
    {L"Snap Width (in pixels)", 10150, AT(editing.snapWidthPixels), kRuleI32, 0, kMaxSnapWidthPixels},
    {nullptr, 10386, AT(editing.lockEnvelopesToEvents), kRuleI32, 0, 1},
    {L"Envelope Follow Snap Min", kPrefMetricEnvelopeFollowSnapMin, AT(editing.envelopeFollowSnapMin), kRuleI64, 0,
     kMostEnvelopeFollowSnapMin},
    {L"Defeat Group Timelock", 10366, AT(editing.ignoreEventGrouping), kRuleI32, 0, 1},
    {nullptr, 10952, AT(editing.expandEditsToGroupMembers), kRuleI32, 0, 1},
    {L"Use new event delete ripple logic", 11201, AT(editing.newEventDeleteRippleLogic), kRuleI32, 0, 1},
    {nullptr, 11042, AT(editing.slipAllTakes), kRuleI32, 0, 1},
    {nullptr, 10626, AT(editing.autoRipple), kRuleI32, 0, 1},
    {L"Auto-execute Post Edit Ripple", kPrefMetricAutoPostEditRipple, AT(autoPostEditRipple), kRuleI32, 0, 1},
    {L"Use Event Center Ripple Method for Meta-Data", kPrefMetricEventCenterRipple, AT(eventCenterRipple), kRuleI32, 0, 1},
    {L"Paint Trackview Direct", kPrefMetricPaintTrackViewDirect, AT(paintTrackViewDirect), kRuleI32, 0, 1},
    {L"Minimum visible grid", kPrefMetricMinimumVisibleGrid, AT(minimumVisibleGrid), kRuleI32, 1, kMaxMinimumVisibleGrid},
    {L"Use ScrollWindowEx", kPrefMetricUseScrollWindowEx, AT(useScrollWindowEx), kRuleI32, 0, 1},
    {L"Default horz zoom", kPrefMetricDefaultHorizontalZoom, AT(defaultHorizontalZoom), kRuleI32, 0, kMaxDefaultHorizontalZoom},
    {L"Pause scrub max play (mS)", kPrefMetricPauseScrubMaxPlay, AT(scrubLengthMs), kRuleI32, 1, kMaxScrubPreviewMs},
    {L"DragScroll Rate", kPrefMetricDragScrollRate, AT(dragScrollRate), kRuleI32, 1, kMaxDragScrollRate},
    {L"Support keyboard zoom slider", kPrefMetricKeyboardZoomSlider, AT(keyboardZoomSlider), kRuleI32, 0, 1},
    {L"Move Selection on Edit", kPrefMetricMoveSelectionOnEdit, AT(moveSelectionOnEdit), kRuleI32, 0, 1},
    {L"Draw Trackview Scrollbars from Bitmaps if Tavro Colors", kPrefMetricBarsFromBitmapsSkinned,
     AT(barsFromBitmapsSkinned), kRuleI32, 0, 1},
    {L"Draw Trackview Scrollbars from Bitmaps if Standard Colors", kPrefMetricBarsFromBitmapsStandard,
     AT(barsFromBitmapsStandard), kRuleI32, 0, 1},
    {nullptr, 10450, AT(editing.overlapAddedMedia), kRuleI32, 0, 1},
    {L"Default Explorer Drag Mode", 10387, AT(editing.defaultDropLayout), kRuleI32, 0, 2},
    {L"Allow any FX as track insert", 10453, AT(editing.allowAnyFxAsTrackInsert), kRuleI32, 0, 1},
    {L"Event Sync Tint", 10834, AT(eventPaint.eventSyncTint), kRuleI32, 0, 255},
    {L"Light Selection Alpha", 10592, AT(eventPaint.lightSelectionAlpha), kRuleI32, 0, 255},
    {L"Heavy Selection Alpha", 10593, AT(eventPaint.heavySelectionAlpha), kRuleI32, 0, 255},
    {L"Draw Keyframe Gradients", 10581, AT(eventPaint.drawKeyframeGradients), kRuleI32, 0, 1},
    {L"Selected Event Selections Intersection Alpha", 10597, AT(eventPaint.intersectionAlpha), kRuleI32, 0, 255},
    {L"Use Event Data Inversion to draw events", 10598, AT(eventPaint.useDataInversion), kRuleI32, 0, 1},
    {L"Event selection outline thickness", 10595, AT(eventPaint.selectionOutlineThickness), kRuleI32, 0, 16},
    {L"Min Track Height for Envelopes", 10052, AT(eventPaint.minHeightForEnvelopes), kRuleI32, 0, 1024},
    {L"Draw Event Data", 10053, AT(eventPaint.drawEventData), kRuleI32, 0, 1},
    {L"Show XFade Mode", 10229, AT(eventPaint.showXFadeMode), kRuleI32, 0, 2},
    {L"Draw Grid in Non-Data Area", 11066, AT(eventPaint.drawGridInNonDataArea), kRuleI32, 0, 1},
    {L"Show Unquantized event start", 10674, AT(eventPaint.showUnquantizedStart), kRuleI32, 0, 1},
    {L"Show Unquantized event end", 10675, AT(eventPaint.showUnquantizedEnd), kRuleI32, 0, 1},
    {L"Draw Normalized Waves", kPrefMetricDrawNormalizedWaves, AT(eventPaint.drawNormalizedWaves), kRuleI32, 0, 1},
    {L"Cache Peaks On Events", kPrefMetricCachePeaksOnEvents, AT(eventPaint.cachePeaksOnEvents), kRuleI32, 0, 1},
    {L"Blend waveforms with selection color", kPrefMetricBlendWavesWithSelection,
     AT(eventPaint.blendWavesWithSelection), kRuleI32, 0, 1},
    {L"Show Snap Marks", 10099, AT(eventPaint.showSnapMarks), kRuleI32, 0, 1},
    {nullptr, 10160, AT(editing.loopRegionLink), kRuleI32, 0, 2},
    {L"JKL / shuttle speed", kPrefMetricShuttleSpeed, AT(editing.shuttleSpeedRow), kRuleI32, 0, 2},
    {nullptr, 10687, AT(editing.cursorPreviewLength), kRuleI64, 1000000, 200000000},
    {nullptr, 11047, AT(editing.selectionEnvelopeFades), kRuleI32, 0, 1},
    {nullptr, 11048, AT(editing.selectionEnvelopeFadeLength), kRuleI64, 0, 50000000},
    {nullptr, 11049, AT(editing.selectionEnvelopeFadePlacement), kRuleI32, 0, 2},
    {nullptr, 11059, AT(editing.cropAddedStills), kRuleI32, 0, 1},
    {nullptr, 10022, AT(editing.showActiveTakeInfo), kRuleI32, 0, 1},
    {nullptr, 10021, AT(editing.showWaveforms), kRuleI32, 0, 1},
    {nullptr, 10422, AT(editing.showEventButtons), kRuleI32, 0, 1},
    {nullptr, 10843, AT(editing.showFadeLengths), kRuleI32, 0, 1},
    {nullptr, 10098, AT(editing.showEnvelopes), kRuleI32, 0, 1},
    {nullptr, 10023, AT(editing.showEventEnvelopes), kRuleI32, 0, 1},
    {nullptr, 10079, AT(editing.trackListWidth), kRuleI32, 0, 16384},
    {nullptr, 10531, AT(editing.trackListMinimized), kRuleI32, 0, 1},
    {nullptr, 10132, AT(editing.commandBarShown), kRuleI32, 0, 1},
    {nullptr, 10717, AT(editing.markerShiftMode), kRuleI32, 0, 2},
    {nullptr, 10234, AT(editing.keyframeBarShown), kRuleI32, 0, 1},
    {nullptr, 10738, AT(editing.keyChordTimeoutMs), kRuleI32, 1, 60000},
    {nullptr, 10732, AT(timeRuler.dragMode), kRuleI32, 0, 2},
    {nullptr, 10846, AT(timeRuler.scrubUnitsPerPixel), kRuleF64, 1, kScrubPaceMax},
    {nullptr, 10856, AT(timeRuler.maxScrubRate), kRuleF64, 0, kScrubRateMax},
    {nullptr, 10682, AT(editing.showEventMediaMarkers), kRuleI32, 0, 1},
    {nullptr, 10887, AT(editing.showMediaMarkerLabels), kRuleI32, 0, 1},
    {nullptr, 10628, AT(editing.showEdgeFramesInEdits), kRuleI32, 0, 1},
    {nullptr, 10663, AT(editing.showAudioBusTracks), kRuleI32, 0, 1},
    {nullptr, 10704, AT(editing.showVideoBusTrack), kRuleI32, 0, 1},
    {nullptr, 10978, AT(editing.multicamShowTakeNames), kRuleI32, 0, 1},
    {nullptr, 10979, AT(editing.multicamShowTakeNumbers), kRuleI32, 0, 1},
    {nullptr, 10980, AT(editing.multicamAudioWithVideo), kRuleI32, 0, 1},
    {nullptr, 11213, AT(editing.externalMonitorFullFrame), kRuleI32, 0, 1},
    {L"Linear Scrub", 10586, AT(linearScrub), kRuleI32, 0, 1},
    {L"Allow Record Punch-in", 10753, AT(allowRecordPunchIn), kRuleI32, 0, 1},
    {L"Automation GUI update period (ms)", kPrefMetricAutomationGuiPeriod, AT(automationGuiPeriodMs), kRuleI32, 10, 10000},
    {L"Automation record rate limiting (ms)", kPrefMetricAutomationRecordRateLimit, AT(automationRecordRateLimitMs),
     kRuleI32, -1, kAutomationRecordRateLimitMostMs},
    {L"Preview loops at project tempo", kPrefMetricPreviewLoopsAtProjectTempo, AT(previewLoopsAtProjectTempo),
     kRuleI32, 0, 1},
    {L"Play past end of project", kPrefMetricPlayPastEndOfProject, AT(playPastEndOfProject), kRuleI64, 0, kHourOfTime},
    {L"Min project display length", kPrefMetricMinProjectDisplayLength, AT(minProjectDisplayLength), kRuleI64, 0,
     kDayOfTime},
    {L"Do not prompt for Record Files Path", 10604, AT(noRecordFolderPrompt), kRuleI32, 0, 1},
    {nullptr, 10813, AT(askMotionInto3d), kRuleI32, 0, 1},
    {nullptr, 10814, AT(askMotionOutOf3d), kRuleI32, 0, 1},
    {L"Track Motion open property groups", 10808, AT(trackMotionGroupMask), kRuleU32, 0, kMostU32},
    {L"Track Motion property pane width", 10809, AT(trackMotionPaneWidth), kRuleI32, kLeastTrackMotionPane, kMostTrackMotionPane},
    {L"Track Motion keyframe strip height", 10810, AT(trackMotionStripHeight), kRuleI32, kLeastTrackMotionPane,
     kMostTrackMotionPane},
    {L"Track Motion 3D layout", 10811, AT(trackMotionLayout3D), kRuleI32, 1, kMostTrackMotionLayout},
    {L"Track Motion toolbar state", 10815, AT(trackMotionToolbar), kRuleU32, 0, kMostTrackMotionToolbar},
    {L"Track Motion grid count", 10816, AT(trackMotionGrid), kRuleI32, kLeastTrackMotionGrid, kMostTrackMotionGrid},
    {L"Track Motion snap angle (degrees)", 10817, AT(trackMotionSnapDegrees), kRuleI32, 0, kMostTrackMotionSnapDegrees},
    {L"Track Motion camera field of view (radians)", 10787, AT(trackMotionFieldOfView), kRuleF64, kCameraLeastFieldOfView,
     kCameraLargestFieldOfView},
    {L"Disable popup animations", 10601, AT(disablePopupAnimations), kRuleI32, 0, 1},
    {L"Pan/Crop workspace options", kPrefMetricPanCropOptionBits, AT(panCropOptionBits), kRuleU32, 0, kMostPanCropOptionBits},
    {L"Pan/Crop move constraint", kPrefMetricPanCropConstraint, AT(panCropConstraint), kRuleI32, 0, kMostPanCropConstraint},
    {L"Pan/Crop open property sections", kPrefMetricPanCropSectionBits, AT(panCropSectionBits), kRuleI32, 0, kMaxI32},
    {L"Pan/Crop property pane width", kPrefMetricPanCropPaneWidth, AT(panCropPaneWidth), kRuleI32, 0, kMaxI32},
    {L"Pan/Crop grid divisions", kPrefMetricPanCropGrid, AT(panCropGrid), kRuleI32, kLeastPanCropGrid, kMostPanCropGrid},
    {L"Pan/Crop tool", kPrefMetricPanCropTool, AT(panCropTool), kRuleI32, 0, kMostPanCropTool},
    {L"Envelope Sat,Lum (Normal mode)", 10029, AT(envelopeSatLumNormal), kRuleI32, 0, kMaxI32},
    {L"Envelope Sat,Lum (Env mode)", 10030, AT(envelopeSatLumEnvMode), kRuleI32, 0, kMaxI32},
    {L"Always use windows clipboard", 10235, AT(editing.alwaysUseWindowsClipboard), kRuleI32, 0, 1},
    {L"Build peaks for visible events only", 10679, AT(editing.buildPeaksForVisibleOnly), kRuleI32, 0, 1},
    {L"Set Pan for New Tracks from Multichannel", 10895, AT(editing.panNewTracksFromMultichannel), kRuleI32, 0, 1},
    {L"Group Multichannel Stereo Pairs", 10894, AT(editing.groupMultichannelStereoPairs), kRuleI32, 0, 1},
    {L"Mix Console Channel Visiblity not local", kPrefMetricMixConsoleVisibilityNotLocal,
     AT(editing.mixConsoleVisibilityNotLocal), kRuleI32, 0, 1},
    {nullptr, 11105, AT(editing.splitStereoIntoMono), kRuleI32, 0, 1},
    {nullptr, 10962, AT(editing.splitAnyAudioFormat), kRuleI32, 0, 1},
    {nullptr, 10989, AT(editing.rotateAddedVideo), kRuleI32, 0, 1},
    {L"Paste Repeat Even Spacing", 10247, AT(editing.pasteRepeat.evenSpacing), kRuleI32, 0, 1},
    {L"Paste Repeat Object Count", 10249, AT(editing.pasteRepeat.count), kRuleI32, 1, 9999},
    {L"Paste Repeat Max Pastes", 10282, AT(editing.pasteRepeat.maxCount), kRuleI32, 1, 9999},
    {L"Paste Repeat Default Spacing", 10250, AT(editing.pasteRepeat.spacing), kRuleF64, 0, 1e15},
    {L"fCreateNewGeneratorInstance", 11214, AT(editing.createNewGeneratorInstance), kRuleI32, 0, 1},
    {nullptr, 11215, AT(editing.monoClipsByChannelWord), kRuleI32, 0, 1},
    {L"Ripple Markers", 11216, AT(editing.rippleMarkers), kRuleI32, 0, 1},
    {L"Enable Delayed Click", kPrefMetricDelayedClick, AT(editing.delayedClick), kRuleI32, 0, 1},
    {L"Crush Dragged Events To Selected", kPrefMetricCrushDraggedToSelected, AT(editing.crushDraggedToSelected),
     kRuleI32, 0, 1},
    {L"Crush Dragged Events To Bottom", kPrefMetricCrushDraggedToBottom, AT(editing.crushDraggedToBottom), kRuleI32, 0,
     1},
    {L"Make Movie Target Default", 10541, AT(makeMovie.lastTarget), kRuleI32, 1, 12},
    {nullptr, 10449, AT(makeMovie.loopRegionOnly), kRuleI32, 0, 1},
    {nullptr, 10469, AT(makeMovie.stretchToFrame), kRuleI32, 0, 1},
    {nullptr, 10431, AT(makeMovie.lastFormatIndex), kRuleI32, -1, kMaxI32},
    {L"Test Write Before Burn", 10498, AT(makeMovie.testWriteBeforeBurn), kRuleI32, 0, 1},
    {nullptr, 10489, AT(makeMovie.cdWriteSpeed), kRuleI32, 0, 1000},
    {nullptr, 10493, AT(disc.recorderAddress[0]), kRuleI32, -1, kMaxI32},
    {nullptr, 10494, AT(disc.recorderAddress[1]), kRuleI32, -1, kMaxI32},
    {nullptr, 10495, AT(disc.recorderAddress[2]), kRuleI32, -1, kMaxI32},
    {nullptr, 10698, AT(disc.strictRedBook), kRuleI32, 0, 1},
    {nullptr, 10699, AT(disc.wideScsiDevices), kRuleI32, 0, 1},
    {nullptr, 10700, AT(disc.noDriveDatabase), kRuleI32, 0, 1},
    {nullptr, 10564, AT(disc.sptiRedirection), kRuleI32, 0, 1},
    {nullptr, 11199, AT(disc.legacyDiscDrivers), kRuleI32, 0, 1},
    {nullptr, 10871, AT(disc.pathAutoComplete), kRuleI32, 0, 1},
    {nullptr, 10600, AT(disc.trackGapFrames), kRuleI32, 0, 4500},
    {nullptr, 10496, AT(disc.trackAtOnceTestWrite), kRuleI32, 0, 1},
    {nullptr, 10497, AT(disc.trackAtOnceBurnAfterTest), kRuleI32, 0, 1},
    {nullptr, 10688, AT(disc.discAtOnceTestWrite), kRuleI32, 0, 1},
    {nullptr, 10689, AT(disc.discAtOnceBurnAfterTest), kRuleI32, 0, 1},
    {L"Mixer Circbuf Multiplier", 10459, AT(engine.circbufMultiplier), kRuleI32, 2, 10},
    {nullptr, 10188, AT(engine.property10), kRuleI64, 100000, 20000000},
    {nullptr, 10189, AT(engine.property11), kRuleI64, 100000, 20000000},
    {nullptr, 10148, AT(engine.property96), kRuleI32, 0, kMaxI32},
    {nullptr, 10223, AT(engine.property112), kRuleI32, 0, kMaxI32},
    {nullptr, 10225, AT(engine.property113), kRuleI32, 0, kMaxI32},
    {nullptr, 10276, AT(engine.property115), kRuleI32, 0, kMaxI32},
    {nullptr, 10227, AT(engine.property128), kRuleI32, 0, kMaxI32},
    {nullptr, 10228, AT(engine.property129), kRuleI32, 0, kMaxI32},
    {L"Close Ports on Focus Loss", 10634, AT(engine.closePortsOnFocusLoss), kRuleI32, 0, 1},
    {nullptr, 10441, AT(engine.property144), kRuleI32, 0, 1},
    {nullptr, 10442, AT(engine.property145), kRuleI64, -1.0e9, 1.0e9},
    {nullptr, 10110, AT(engine.mixFormatTag), kRuleI32, 1, 3},
    {nullptr, 10111, AT(engine.mixBitDepth), kRuleI32, 8, 64},
    {L"5.1->Stereo Downmix front ratio", kPrefMetricDownmixFrontRatio, AT(engine.downmixFrontRatio), kRuleF32, 0, 1},
    {L"5.1->Stereo Downmix rear ratio", kPrefMetricDownmixRearRatio, AT(engine.downmixRearRatio), kRuleF32, 0, 1},
    {L"5.1->Stereo Downmix center ratio", kPrefMetricDownmixCenterRatio, AT(engine.downmixCenterRatio), kRuleF32, 0, 1},
    {L"Normalize Audio Downmix levels", kPrefMetricNormalizeDownmixLevels, AT(engine.normalizeDownmixLevels), kRuleI32, 0, 1},
    {L"Dim Mixer Output", 10690, AT(engine.dimMixerOutput), kRuleI32, 0, 1},
    {L"Dim Attenuation", kPrefMetricDimAttenuation, AT(engine.dimAttenuation), kRuleI32, 0, kMostDimAttenuationDb},
    {L"Max level of Bus indirection", kPrefMetricMaxBusIndirection, AT(engine.maxBusIndirection), kRuleI32, 1, 32},
    {L"Allow Bus to Bus Assignments", kPrefMetricAllowBusToBus, AT(engine.allowBusToBus), kRuleI32, 0, 1},
    {nullptr, 10796, AT(engine.automationControlsEnabled), kRuleI32, 0, 1},
    {L"Master Show Mono", 10217, AT(engine.masterShowMono), kRuleI32, 0, 1},
    {L"Pre-Fader sends listen to mute", 10994, AT(engine.preFaderSendsListenToMute), kRuleI32, 0, 1},
    {nullptr, 10996, AT(engine.legacyTrackSendGain), kRuleI32, 0, 1},
    {nullptr, 10681, AT(engine.trackGraphSwitchOff), kRuleI32, 0, 1},
    {L"Trk based Record Input Monitoring", 10683, AT(engine.trackBasedInputMonitoring), kRuleI32, 0, 1},
    {L"MIDI Driver Type", 10484, AT(midiDriverType), kRuleI32, 0, kMaxI32},
    {L"Trackrender thread enable", 10959, AT(engine.trackRenderThreadEnable), kRuleI32, 0, 1},
    {L"Track Render Buffering/Latency", 10296, AT(engine.trackRenderLatency), kRuleI64, 0, 1.0e8},
    {L"Use threaded read scheduling", 11360, AT(engine.useThreadedReadScheduling), kRuleI32, 0, 1},
    {L"RMS VU Meter Mode", 11361, AT(engine.rmsVuMeterMode), kRuleI32, 0, 1},
    {L"VU Meter Type", 11362, AT(engine.vuMeterType), kRuleI32, 0, 1},
    {L"Trackrender prebuffer (samples)", 11363, AT(engine.trackRenderPrebuffer), kRuleI32, 0, 1048576},
    // Workers beyond the processors plus one: below zero fewer (the pool keeps two at the least).
    {L"Trackrender thread delta", 11364, AT(engine.trackRenderThreadDelta), kRuleI32, -64, 64},
    {L"Boost track buffer thread priority (requires restart)", 11365, AT(engine.boostTrackBufferPriority), kRuleI32, 0, 1},
    {L"Set track render thread affinity", 11366, AT(engine.setTrackRenderAffinity), kRuleI32, 0, 1},
    {L"Max number of FX per Graph", kPrefMetricMaxFxPerGraph, AT(engine.maxFxPerGraph), kRuleI32, 1, 256},
    {L"Meter Peak Sample size", kPrefMetricMeterPeakSampleSize, AT(engine.meterPeakSampleSize), kRuleI32, 1, 65536},
    {L"GroupFxWithBuses", kPrefMetricGroupFxWithBuses, AT(engine.groupFxWithBuses), kRuleI32, 0, 1},
    {L"Try 24 bit Packed first on Play", kPrefMetricTry24BitPackedOnPlay, AT(engine.try24BitPackedOnPlay), kRuleI32, 0, 1},
    {L"Try 24 bit Packed first on Rec ", kPrefMetricTry24BitPackedOnRecord, AT(engine.try24BitPackedOnRecord), kRuleI32, 0,
     1},
    // The reader takes at most 64 slots and clamps its block sizes itself.
    {L"Reader Max Outstanding IO's", kPrefMetricReaderMaxOutstanding, AT(engine.readerMaxOutstanding), kRuleI32, 1,
     kMaxI32},
    {L"Reader buffer size (bytes)", kPrefMetricReaderBufferBytes, AT(engine.readerBufferBytes), kRuleI32, 1, kMaxI32},
    {L"Reader rendering buffer size (bytes)", kPrefMetricReaderRenderBufferBytes, AT(engine.readerRenderBufferBytes),
     kRuleI32, 1, kMaxI32},
    {L"Reader pool min  size (bytes)", kPrefMetricReaderPoolMinBytes, AT(engine.readerPoolMinBytes), kRuleI32,
     kLeastReaderPoolBytes, kMaxI32},
    {L"Reader pool grow size (bytes)", kPrefMetricReaderPoolGrowBytes, AT(engine.readerPoolGrowBytes), kRuleI32, 1,
     kMaxI32},
    {L"Reader pool limit (bytes)", kPrefMetricReaderPoolLimitBytes, AT(engine.readerPoolLimitBytes), kRuleI32, 1,
     kMaxI32},
    {L"Reader rendering pool limit (bytes)", kPrefMetricReaderRenderPoolLimitBytes,
     AT(engine.readerRenderPoolLimitBytes), kRuleI32, 1, kMaxI32},
    {L"Reader Disable OverlappedIO", kPrefMetricReaderDisableOverlappedIO, AT(engine.readerDisableOverlappedIO),
     kRuleI32, 0, 1},
    {L"Allow multiple audio reads per stream", kPrefMetricReaderMultipleReadsPerStream,
     AT(engine.readerMultipleReadsPerStream), kRuleI32, 0, 1},
    {L"Engine read behind milliseconds", kPrefMetricReadBehindMs, AT(engine.readBehindMs), kRuleI32, 0, kMostReadAheadMs},
    {L"Engine read ahead milliseconds", kPrefMetricReadAheadMs, AT(engine.readAheadMs), kRuleI32, 0, kMostReadAheadMs},
    {L"Engine rendering read ahead milliseconds", kPrefMetricRenderReadAheadMs, AT(engine.renderReadAheadMs), kRuleI32,
     0, kMostReadAheadMs},
    {L"Audio preroll strobe (mS)", kPrefMetricPrerollStrobeMs, AT(engine.prerollStrobeMs), kRuleI32, 1, 10000},
    {L"Record Buffer Count", kPrefMetricRecordBufferCount, AT(engine.recordBufferCount), kRuleI32, 3, 4096},
    {L"Enable Pre-Record", kPrefMetricPreRecordEnabled, AT(engine.preRecordEnabled), kRuleI32, 0, 1},
    {L"Pre-Record Length (ms)", kPrefMetricPreRecordMs, AT(engine.preRecordMs), kRuleI32, 0, 30000},
    {L"Record Secondary Input Kind", kPrefMetricRecordOptionalKind, AT(engine.recordOptionalInputKind), kRuleI32, 0, 1},
    // A RIFF file's sizes are 32-bit: the data and the 1,024-byte header fit below 4 GiB.
    {L"Record WAV Size Limit (bytes)", kPrefMetricRecordWavSizeLimit, AT(engine.recordWavSizeLimit), kRuleI64, 0, 4294966271.0},
    {L"Record Peaks While Recording", kPrefMetricRecordPeaks, AT(engine.recordPeaksWhileRecording), kRuleI32, 0, 2},
    {L"Minimum Video Render Threads", 11340, AT(video.minRenderThreads), kRuleI32, 0, 64},
    {L"Maximum Video Render Threads", 11341, AT(video.maxRenderThreads), kRuleI32, 0, 64},
    {L"Disable multi-core rendering", 11342, AT(video.disableMultiCoreRendering), kRuleI32, 0, 1},
    {L"Max For Maximum Video Render Threads", 11343, AT(video.maxForMaxRenderThreads), kRuleI32, 1, 64},
    {L"Max Track Cache Elements for 3D Rendering", 11344, AT(video.maxTrackCacheElements3D), kRuleI32, 0, 1024},
    {L"Max Total Cache Elements for 3D Rendering", 11345, AT(video.maxTotalCacheElements3D), kRuleI32, 0, 1024},
    {L"Use Video Reader Thread", 11346, AT(video.useVideoReaderThread), kRuleI32, 0, 1},
    {L"Reader thread Max", 11347, AT(video.readerThreadMax), kRuleI32, 0, 64},
    {L"Video Cache max expected", 11348, AT(video.videoCacheMaxExpected), kRuleI32, 0, 1024},
    {L"Default Master Port", 10524, AT(defaultMasterPort), kRuleI32, 0, kMaxI32},
    {L"Default Rear Surround Port", 10631, AT(defaultRearSurroundPort), kRuleI32, 0, kMaxI32},
    {L"Default Center/LFE Port", 10633, AT(defaultCenterLfePort), kRuleI32, 0, kMaxI32},
    {L"Default Record Port", 10274, AT(defaultRecordPort), kRuleI32, 0, kMaxI32},
    {L"Default Record Channel", 10671, AT(defaultRecordChannel), kRuleI32, 0, 2},
    {L"Enable Multi Stream Render", 10927, AT(render.enableMultiStreamRender), kRuleI32, 0, 1},
    {L"Close Render Dialog on Complete", 10617, AT(render.closeRenderDialogOnComplete), kRuleI32, 0, 1},
    {L"Use media format on Copy External", 10482, AT(render.useMediaFormatOnCopyExternal), kRuleI32, 0, 1},
    {nullptr, 10583, AT(render.trimmedMediaCopies), kRuleI32, 0, 1},
    {nullptr, 10584, AT(render.mediaCopyHandles), kRuleI64, 0, 300000000},
    {nullptr, 10462, AT(render.takeRenderKeepsPitch), kRuleI32, 0, 1},
    {L"Show progress in Video Preview window while rendering", kPrefMetricRenderShownInPreview,
     AT(render.showProgressInPreview), kRuleI32, 0, 1},
    {L"Update Preview Every X Frames", kPrefMetricRenderPreviewEvery, AT(render.previewUpdateEvery), kRuleI32, 1, 100000},
    {L"cxTransitionPaneSplitter", kPrefMetricTransitionPaneSplitter, AT(cxTransitionPaneSplitter), kRuleI32, -1, 4096},
    {L"cxVideoFxPaneSplitter", kPrefMetricVideoFxPaneSplitter, AT(cxVideoFxPaneSplitter), kRuleI32, -1, 4096},
    {L"cxGeneratorPaneSplitter", kPrefMetricGeneratorPaneSplitter, AT(cxGeneratorPaneSplitter), kRuleI32, -1, 4096},
    {L"Default Transition Size", 10367, AT(transitions.defaultSize), kRuleI64, 0, 600000000},
    {L"ntDefVideoStillLength", kPrefMetricStillLength, AT(defaultEventLength), kRuleI64, 0, 600000000},
    {L"Default Transition Alignment", 11235, AT(transitions.alignment), kRuleI32, -1, 1},
    // The General page's switches, the meters, safe areas and the RAM preview.
    {L"Enable Recent Files Menu", 11229, AT(general.enableRecentFilesMenu), kRuleI32, 0, 1},
    {L"Show Full Paths for Recent Files", 11230, AT(general.showFullPathsForRecentFiles), kRuleI32, 0, 1},
    {L"Meter Range", 11231, AT(general.meterRange), kRuleI32, kMeterRangeDefault, kMeterRangeWide},
    {L"Default Meter Floor", 11232, AT(general.defaultMeterFloor), kRuleI32, 0, 1 << 30},
    {nullptr, 10308, AT(general.actionSafe), kRuleF64, 0, 1},
    {nullptr, 11026, AT(trimmer.splitterOffset), kRuleI32, -kTrimmerSplitterOffsetMax, kTrimmerSplitterOffsetMax},
    {nullptr, 10198, AT(trimmer.loopPlayback), kRuleI32, 0, 1},
    {nullptr, 11013, AT(trimmer.showVideoMonitor), kRuleI32, 0, 1},
    {nullptr, 10472, AT(trimmer.relativeHeights), kRuleI32, 0, 2},
    {nullptr, 11027, AT(trimmer.showVideoFrames), kRuleI32, 0, 1},
    {nullptr, 11028, AT(trimmer.overwrite), kRuleI32, 0, 1},
    {nullptr, 11063, AT(trimmer.useAllStreams), kRuleI32, 0, 1},
    {nullptr, 10455, AT(trimmer.useMediaFrameRate), kRuleI32, 0, 1},
    {nullptr, 10990, AT(trimmer.videoPreviewOn), kRuleI32, 0, 1},
    {L"Smooth Scroll Trimmer", 10240, AT(trimmer.smoothScroll), kRuleI32, 0, 1},
    {L"Trimmer Non-Data Area", 10475, AT(trimmer.nonDataArea), kRuleI32, 1, std::numeric_limits<int32_t>::max()},  // below 1 becomes 1
    {L"Use toggle play toolbar button in Trimmer", kPrefMetricTrimmerTogglePlay, AT(trimmer.togglePlay), kRuleI32, 0, 1},
    {L"Enable track output meters", kPrefMetricTrackOutputMetersShown, AT(trackMeters.outputShown), kRuleI32, 0, 1},
    {L"Horizontal track output meters", kPrefMetricTrackOutputMetersHorizontal, AT(trackMeters.outputHorizontal), kRuleI32, 0, 1},
    {L"Track Output Meter Floor", kPrefMetricTrackOutputMeterFloor, AT(trackMeters.outputFloor), kRuleI32, 0, 1 << 30},
    {L"Track Output Meter Style", kPrefMetricTrackOutputMeterStyle, AT(trackMeters.outputStyle), kRuleI32, 0, std::numeric_limits<int32_t>::max()},
    {L"Track Input Meter Floor", kPrefMetricTrackInputMeterFloor, AT(trackMeters.inputFloor), kRuleI32, 0, 1 << 30},
    {L"Track Input Meter Style", kPrefMetricTrackInputMeterStyle, AT(trackMeters.inputStyle), kRuleI32, 0, std::numeric_limits<int32_t>::max()},
    {nullptr, 10309, AT(general.titleSafe), kRuleF64, 0, 1},
    {L"RAM Preview Limit (MB)", 11233, AT(general.ramPreviewLimitMB), kRuleI32, 0, kRamPreviewLimitMaxMB},
    {L"Autocalculate Video Memory", 11234, AT(general.autocalculateVideoMemory), kRuleI32, 0, 1},
    {L"cmbMaxVideoRamBuffer_ByBitness", 10968, AT(video.maxVideoRamBufferMiB), kRuleI32, 0, kRamPreviewLimitMaxMB},
    {L"RAM Cache Insertion Threshold (percent)", 10819, AT(video.cacheInsertionThreshold), kRuleI32, 0, kCacheInsertionThresholdMax},
    {L"Enable Video Bypass Selection", 10619, AT(video.bypassSelectionOn), kRuleI32, 0, 1},
    {L"video Bypass Selection x", 10620, AT(video.bypassSelection[0]), kRuleF32, 0, 1},
    {L"Video Bypass Selection y", 10621, AT(video.bypassSelection[1]), kRuleF32, 0, 1},
    {L"Video Bypass Selection width", 10622, AT(video.bypassSelection[2]), kRuleF32, 0, 1},
    {L"Video Bypass Selection height", 10623, AT(video.bypassSelection[3]), kRuleF32, 0, 1},
    {L"Auxilary Video Source", 10662, AT(video.auxiliaryVideoSource), kRuleI32, 0, 1},
    {L"DefVidErrRed", 10128, AT(video.errorColour[0]), kRuleF32, 0, 1},
    {L"DefVidErrGreen", 10129, AT(video.errorColour[1]), kRuleF32, 0, 1},
    {L"DefVidErrBlue", 10130, AT(video.errorColour[2]), kRuleF32, 0, 1},
    {L"Tile Width", 11014, AT(video.tileWidth), kRuleI32, 0, kTileSideMax},
    {L"Tile Height", 11015, AT(video.tileHeight), kRuleI32, 0, kTileSideMax},
    {L"rgbChecker1", 10537, AT(video.checkerColours[0]), kRuleU32, 0, kColourRefMax},
    {L"rgbChecker2", 10538, AT(video.checkerColours[1]), kRuleU32, 0, kColourRefMax},
    {L"Video Thumbnails Shown", kPrefMetricThumbnailsShown, AT(video.thumbnailsShown), kRuleI32, 0, 4},
    {L"Draw Video Frame Nums", kPrefMetricDrawFrameNumbers, AT(video.drawFrameNumbers), kRuleI32, 0, 1},
    {L"Video Frame Num Format", kPrefMetricFrameNumberFormat, AT(video.frameNumberFormat), kRuleI32, 0, 2},
    {L"Draw Video Frames", kPrefMetricDrawVideoFrames, AT(video.drawVideoFrames), kRuleI32, 0, 1},
    {L"Draw End Frames Only", kPrefMetricDrawEndFramesOnly, AT(video.drawEndFramesOnly), kRuleI32, 0, 1},
    {L"Default Cached Thumbnails Per Event", kPrefMetricCachedThumbnailsPerEvent,
     AT(video.cachedThumbnailsPerEvent), kRuleI32, 1, kMaxCachedThumbnailsPerEvent},
    {L"Animate video frames in Trimmer", kPrefMetricAnimateInTrimmer, AT(video.animateInTrimmer), kRuleI32, 0, 1},
    {L"Trimmer Single Frame", kPrefMetricTrimmerSingleFrame, AT(video.trimmerSingleFrame), kRuleI32, 0, 1},
    {nullptr, 10310, AT(video.gridColumns), kRuleI32, 0, 20},
    {nullptr, 10311, AT(video.gridRows), kRuleI32, 0, 20},
    {nullptr, 10826, AT(video.useExternalCaptureApp), kRuleI32, 0, 1},
    {nullptr, 10409, AT(video.fullScreenOn), kRuleI32, 0, 1},
    {nullptr, 10402, AT(video.fullScreenMode), kRuleI32, kFullScreenWhilePlaying, kFullScreenAlways},
    {nullptr, 10404, AT(video.fullScreenWidth), kRuleI32, 0, kFullScreenLargestSide},
    {nullptr, 10405, AT(video.fullScreenHeight), kRuleI32, 0, kFullScreenLargestSide},
    {nullptr, 10406, AT(video.fullScreenDepth), kRuleI32, 0, 32},
    {nullptr, 10120, AT(topFadeColor[0]), kRuleF32, 0, 1},
    {nullptr, 10121, AT(topFadeColor[1]), kRuleF32, 0, 1},
    {nullptr, 10122, AT(topFadeColor[2]), kRuleF32, 0, 1},
    {nullptr, 10123, AT(topFadeColor[3]), kRuleF32, 0, 1},
    {nullptr, 10124, AT(bottomFadeColor[0]), kRuleF32, 0, 1},
    {nullptr, 10125, AT(bottomFadeColor[1]), kRuleF32, 0, 1},
    {nullptr, 10126, AT(bottomFadeColor[2]), kRuleF32, 0, 1},
    {nullptr, 10127, AT(bottomFadeColor[3]), kRuleF32, 0, 1},
    {nullptr, 10314, AT(general.confirmDeleteMediaInUse), kRuleI32, 0, 1},
    {nullptr, 10389, AT(general.savePrerendersOnClose), kRuleI32, 0, 1},
    {nullptr, 10513, AT(general.updateNotices), kRuleI32, 0, 1},
    {nullptr, 10827, AT(general.saveMediaUseRelations), kRuleI32, 0, 1},
    {nullptr, 10828, AT(startup.useMediaDatabase), kRuleI32, 0, 1},
    {L"Render large Wave files as Wave64", 10414, AT(general.renderLargeWaveAsWave64), kRuleI32, 0, 1},
    {L"Allow wave renders up to 4 GB", 11004, AT(general.allowWaveRendersUpTo4GB), kRuleI32, 0, 1},
    {L"Ignore fact chunk when opening compressed WAV files", 10723, AT(general.ignoreFactChunk), kRuleI32, 0, 1},
    {L"Allow inverse telecine of AVI/DV", 10727, AT(general.allowInverseTelecine), kRuleI32, 0, 1},
    {nullptr, 10854, AT(general.aafFrameUnitsForAudio), kRuleI32, 0, 1},
    {nullptr, 10965, AT(general.aafClipBasedEnvelopes), kRuleI32, 0, 1},
    {nullptr, 10977, AT(general.longGopWithoutRecompression), kRuleI32, 0, 1},
    {L"Show Post Record Dialog", 10285, AT(general.showPostRecordDialog), kRuleI32, 0, 1},
    {L"Create undos for fx parameter changes", 10292, AT(general.undoFxParameterChanges), kRuleI32, 0, 1},
    {L"Automatically name regions and markers if not playing", 10428, AT(general.autoNameMarkers), kRuleI32, 0, 1},
    {L"Allow Ctrl+drag scrub over events", 10605, AT(general.ctrlDragScrub), kRuleI32, 0, 1},
    {L"Make spacebar and F12 Play/Pause instead of Play/Stop", 10590, AT(general.spacebarPlayPause), kRuleI32, 0, 1},
    {nullptr, 10591, AT(general.alwaysDrawMarkerLines), kRuleI32, 0, 1},
    {nullptr, 10734, AT(general.dragEditCursor), kRuleI32, 0, 1},
    {nullptr, 10352, AT(general.doubleClickLoadsTrimmer), kRuleI32, 0, 1},
    {L"Show trimmer history with filename first, then folder", 10413, AT(general.trimmerHistoryFileFirst), kRuleI32, 0, 1},
    {nullptr, 10315, AT(general.trimmerSavesRegions), kRuleI32, 0, 1},
    {L"Ignore third party DV codecs", 10456, AT(general.ignoreThirdPartyDvCodecs), kRuleI32, 0, 1},
    {L"MTC Input Device", 10676, AT(midiSync.timeCodeInputIndex), kRuleI32, -1, kMaxI32},
    {L"MTC Input SMPTE Format", 10317, AT(midiSync.timeCodeInputFormat), kRuleI32, 1, 5},
    {L"MTC Input FrameOffSet", 10319, AT(midiSync.syncDelay), kRuleI64, 10000000, 50000000},
    {L"MTC Input FreeWheel", 10320, AT(midiSync.freeWheel), kRuleI32, 0, 1},
    {L"MTC Input FreeWheel Time", 10321, AT(midiSync.freeWheelTime), kRuleI64, 0, 200000000},
    {L"MTC Input FreeWheel Slack", 10322, AT(midiSync.freeWheelSlack), kRuleI64, 0, 10000000},
    {L"MTC Input Use as Mst Clk", 10323, AT(midiSync.useAsMasterClock), kRuleI32, 0, 1},
    {L"MTC Input Chase", 10324, AT(midiSync.chase), kRuleI32, 0, 1},
    {L"MTC Input Always Listen", 10325, AT(midiSync.alwaysListen), kRuleI32, 0, 1},
    {L"MTC Input QuarterFrame adjust", 10561, AT(midiSync.quarterFrameAdjust), kRuleI32, -16, 16},
    {L"MTC Input Offset", kPrefMetricTimeCodeInputOffset, AT(midiSync.timeCodeInputOffset), kRuleI64, 0, 864000000000.0},
    {L"MTC Input Ignore FF Msgs", kPrefMetricTimeCodeIgnoreFullFrames, AT(midiSync.ignoreFullFrames), kRuleI32, 0, 1},
    {L"MTC Input QuarterFrame to Lock", kPrefMetricTimeCodeQuarterFramesToLock, AT(midiSync.quarterFramesToLock), kRuleI32,
     1, 64},
    {L"MTC Output Device", 10677, AT(midiSync.timeCodePortIndex), kRuleI32, -1, kMaxI32},
    {L"MCLK Output Device", 10678, AT(midiSync.clockPortIndex), kRuleI32, -1, kMaxI32},
    {L"MTC Output SMPTE Format", 10328, AT(midiSync.timeCodeFormat), kRuleI32, 1, 5},
    {L"MTC Output Offset", 10329, AT(midiSync.timeCodeOffset), kRuleI64, -kMaxI64, kMaxI64},
    {L"MTC Output Send FF Msgs", 10331, AT(midiSync.timeCodeFullFrames), kRuleI32, 0, 1},
    {L"MTC Output Always Open", 10333, AT(midiSync.timeCodeAlwaysOpen), kRuleI32, 0, 1},
    {L"MCLK Output Start Msg", 10338, AT(midiSync.clockStartMessage), kRuleI32, 0xFA, 0xFB},
    {L"MCLK Output Start SPP", 10339, AT(midiSync.clockStartSongPosition), kRuleI32, 0, 255},
    {L"MCLK Output Send SPP", 10340, AT(midiSync.clockSendSongPosition), kRuleI32, 0, 1},
    {L"Metronome Count-in bars", 11321, AT(midiMetronome.countInBars), kRuleI32, 0, 64},
    {L"Metronome MIDI Channel", 11322, AT(midiMetronome.channel), kRuleI32, 0, 15},
    {L"Metronome MIDI Note", 11323, AT(midiMetronome.note), kRuleI32, 0, 127},
    {L"Metronome Accent Velocity", 11324, AT(midiMetronome.accentVelocity), kRuleI32, 0, 127},
    {L"Metronome Half-bar Velocity", 11325, AT(midiMetronome.halfBarVelocity), kRuleI32, 0, 127},
    {L"Metronome Beat Velocity", 11326, AT(midiMetronome.beatVelocity), kRuleI32, 0, 127},
    {L"Use default ticks", 11328, AT(metronomeClicks.useDefaultTicks), kRuleI32, 0, 1},
    // Not stored, but held like the others.
    {L"Default Track Volume", 0, AT(defaultTrackVolume), kRuleF32, 0, 2},
};

#undef AT

// Copies a member out through its byte offset. T must have the size and representation of the
// member there, because nothing checks it: the row's kind is what selects T. Copying with memcpy
// rather than casting the address to T* keeps clear of the alignment and aliasing rules.
template <typename T>
T Read(const AppPrefs* block, uint32_t offset) {
  T value;
  // The cast to a byte pointer makes the addition count bytes, as offsetof does; added to an
  // AppPrefs pointer, the offset would step over whole blocks.
  memcpy(&value, reinterpret_cast<const unsigned char*>(block) + offset, sizeof(T));
  return value;
}

// The counterpart of Read, with the same demand on T. It is deduced from the argument, so a caller
// has to pass a value of exactly the member's type: an int given for an int64_t member would
// replace only four of its eight bytes.
template <typename T>
void Write(AppPrefs* block, uint32_t offset, T value) {
  memcpy(reinterpret_cast<unsigned char*>(block) + offset, &value, sizeof(T));
}

// Moves an integer member to the nearer end of its range. With [1, 9], a stored 0 becomes 1, 12
// becomes 9 and 5 stays. Both ends belong to the range. Nothing is reported, so a caller that
// wants to know whether something changed has to compare the block itself.
template <typename T>
void ClampInteger(AppPrefs* block, const PrefRangeRule& rule) {
  const T value = Read<T>(block, rule.offset);
  // The bounds are converted to T before comparing, so the test is done in whole numbers. An
  // int64_t compared as a double would lose its low bits above 2^53. Each row's bounds must
  // therefore be whole numbers that T can hold; a negative lower bound in a uint32 row, for
  // example, would not convert.
  const T low = static_cast<T>(rule.low), high = static_cast<T>(rule.high);
  // Only a value outside the range is written; one inside it leaves the block's bytes untouched.
  if (value < low) Write(block, rule.offset, low);
  else if (value > high) Write(block, rule.offset, high);
}

// Holds a floating-point member to its range, with a separate path for values that have no nearest
// end. A tempo of 0.5 in [1, 1000] becomes 1, while one that is not a number becomes the default
// tempo.
template <typename T>
void ClampFloat(AppPrefs* block, const PrefRangeRule& rule) {
  const T value = Read<T>(block, rule.offset);
  // This test has to come before the clamp. NaN compares false with both bounds, so std::clamp
  // would hand it back unchanged. Infinities take this path too: a tempo of plus infinity becomes
  // the default, not 1000.
  if (!std::isfinite(value)) {
    // The default is read at the same offset and as the same type from the shared default block,
    // so a row needs no default of its own. It is written as it is, without a range check, so a
    // default in AppPrefs has to lie inside its row's range.
    Write(block, rule.offset, Read<T>(&AppPrefs_Defaults(), rule.offset));
    // Without this return the line below would go on with the value read earlier, which is still
    // not finite, and overwrite the default just stored.
    return;
  }
  // std::clamp requires the low bound not to be above the high one, a condition each new
  // floating-point row has to meet. For float members the bounds are narrowed first, so both the
  // comparison and the stored result are floats.
  Write(block, rule.offset, std::clamp(value, static_cast<T>(rule.low), static_cast<T>(rule.high)));
}

// Chooses the C++ type for one row from its kind. The kind has to agree with the member's real
// type: a float listed as an int32 would have its bit pattern compared with the range, and an
// int32 listed as an int64 would draw in the four bytes that follow it. A kind that is none of
// these leaves the block alone.
void ApplyRule(AppPrefs* block, const PrefRangeRule& rule) {
  switch (rule.kind) {
    // Switches are stored as int32 and pass through here with [0, 1]: 5 becomes 1, but -1 becomes
    // 0, so a true stored as -1 turns into off.
    case kRuleI32: return ClampInteger<int32_t>(block, rule);
    // Read as unsigned, a stored -1 is 4294967295 and is cut to the upper end, not raised to the
    // lower one. For the number of recent files, with [1, 9], that gives 9.
    case kRuleU32: return ClampInteger<uint32_t>(block, rule);
    // Mostly times in 100-ns units, where a range of 0 to 20000000 means up to two seconds.
    case kRuleI64: return ClampInteger<int64_t>(block, rule);
    case kRuleF32: return ClampFloat<float>(block, rule);
    case kRuleF64: return ClampFloat<double>(block, rule);
  }
}

// Subtracting 1 flips the lowest set bit and all bits below it, so the AND is zero only when one
// bit was set: 1024 & 1023 is 0, while 1536 & 1535 is 1024. The test for a positive value goes
// first. It rejects 0, which would otherwise pass, and keeps the smallest int32 from overflowing
// in the subtraction.
bool IsPowerOfTwo(int32_t value) { return value > 0 && (value & (value - 1)) == 0; }

// A safe area kept in percent by older versions is taken as a fraction.
void NormaliseSafeArea(double* value, double fallback) {
  // A value that is not finite or is negative takes the fallback first. NaN would otherwise slip
  // through both comparisons below, since it is not greater than or equal to anything.
  if (!std::isfinite(*value) || *value < 0) *value = fallback;
  // 90 is read as percent and becomes 0.9, while 0.9 is already a fraction and stays.
  if (*value >= 1.0) *value /= kSafeAreaPercent;
  // What is still too large after the division made no sense as a percentage either: 250 becomes
  // 2.5 and then the fallback.
  if (*value >= 1.0) *value = fallback;
}

// The mix format is one the mixer mixes in: another tag is the default
// (float), and a depth the tag does not have is the next one up that holds
// every bit of it (the tag's deepest above them all).
void NormaliseMixFormat(int32_t* tag, int32_t* bits, int32_t fallbackTag) {
  // The tag is settled first because it decides which list of depths applies below. The fallback
  // is not checked against the two tags, so the caller has to pass one of them; any tag but PCM is
  // given the float depths.
  if (*tag != kMixFormatPcm && *tag != kMixFormatFloat) *tag = fallbackTag;
  // This line and the next make the same test, so that both pointers come from the same array. A
  // third format would have to be added to both.
  const int32_t* first = *tag == kMixFormatPcm ? std::begin(kMixPcmDepths) : std::begin(kMixFloatDepths);
  const int32_t* last = *tag == kMixFormatPcm ? std::end(kMixPcmDepths) : std::end(kMixFloatDepths);
  // Finds the first depth not below the stored one. For PCM, 20 bits gives 24, 16 stays 16, and 0
  // or a negative number gives 8. When no depth is large enough the search returns last, which
  // points past the array and must not be read, so the line below steps back to the deepest entry:
  // PCM with 64 bits becomes 32, and float with 80 becomes 64.
  const int32_t* depth = std::lower_bound(first, last, *bits);
  *bits = depth == last ? *(last - 1) : *depth;
}

// Replaces a curve that is not in the list of allowed ones. A range can't do this, because the
// list has gaps: 3, -1 and -3 all lie between -4 and 4 without being curves. The fallback is
// stored unchecked.
void NormaliseEnvelopeCurve(int32_t* curve, int32_t fallback) {
  // The list is not in numerical order, so it is searched from end to end; std::lower_bound would
  // not work on it.
  if (std::find(std::begin(kEnvelopeCurves), std::end(kEnvelopeCurves), *curve) == std::end(kEnvelopeCurves)) {
    *curve = fallback;
  }
}

}  // namespace

// Gives the block that holds the value of each setting before anything is stored. Everything here
// that needs a default takes it from this one object, so a default is changed in AppPrefs itself
// and not in the validation.
const AppPrefs& AppPrefs_Defaults() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and later calls cost almost nothing. The language makes the first construction happen once
  // even if several threads arrive together. Being const, it can't be altered by a caller that
  // only wanted to read it.
  static const AppPrefs defaults;
  return defaults;
}

// Lends the table to code outside, so that it can use the same ranges as the validation. The rows
// are static and constant: the caller neither frees nor changes them. A row's name may be null,
// and the row for the default track volume has the id 0, so a caller that looks rows up by name or
// id has to allow for both.
const PrefRangeRule* AppPrefs_RangeRules(int* count) {
  // The count comes from the array's own size, so adding a row needs no change here. A caller that
  // doesn't want the count may pass null.
  if (count) *count = static_cast<int>(sizeof(kRules) / sizeof(kRules[0]));
  return kRules;
}

// Brings the whole block into a usable state, in place. It may be called on any contents,
// including numbers that were damaged in storage, and reports nothing back except a debug line for
// an unknown driver model. A new single-field range belongs in the table. A step here is needed
// only when a value has an older form, comes from a list with gaps, or depends on another field,
// and which side of the clamping loop it goes on has to be chosen with care.
void AppPrefs_Validate(AppPrefs* block) {
  // A null block is accepted and does nothing.
  if (!block) return;
  const AppPrefs& defaults = AppPrefs_Defaults();

  // Forced values and the version word.
  block->video.enableDynamicVideoCaching = 1;
  // The stored version is overwritten, so code that needs to know which version wrote the block
  // has to read it before calling this. The steps below don't use it: they recognise an older form
  // from the value itself, such as a skin id above 99, where 130 gives 130 % 100 / 10 = 3.
  block->startup.version = kAppPrefsVersion;
  // A skin id of older versions kept its number in the tens.
  if (block->startup.skinId > 99) block->startup.skinId = (block->startup.skinId % 100) / 10;

  // Every stored folder names a folder that exists.
  AppPrefs_ValidateFolders(block);

  // Both safe areas have a [0, 1] row in the table, so their percentages must be converted before
  // the loop. Clamped first, 90 percent would become 1 and the real setting would be lost.
  NormaliseSafeArea(&block->general.actionSafe, defaults.general.actionSafe);
  NormaliseSafeArea(&block->general.titleSafe, defaults.general.titleSafe);

  // Before the ranges: a tag outside the two is the default, not the nearer one.
  NormaliseMixFormat(&block->engine.mixFormatTag, &block->engine.mixBitDepth, defaults.engine.mixFormatTag);
  // A clamp can't be undone, so the conversions above come first: a skin id of 130 stands for 3,
  // but this loop would make it 9. The steps below count on its result. The ring buffer time is at
  // most 10000000 * 10 / 2, so its product can't overflow, and the group marks are measured
  // against a header height of at least 1. A header of 10 rows leaves marks of at most 6; one of 3
  // rows would leave -1, hence the lower limit of 1 there.
  for (const PrefRangeRule& rule : kRules) ApplyRule(block, rule);

  // The external capture program: its kind, from a path that ends in its field.
  block->video.captureApp[kAppPathChars - 1] = L'\0';
  // Ends the display name inside its field, as the line above does for the path. A shorter text
  // keeps its own end and is not affected; one that fills the whole field loses its last
  // character.
  block->video.fullScreenDisplay[kAppPathChars - 1] = L'\0';
  // The kind is worked out anew at each validation and replaces whatever was stored. The path has
  // to be terminated before this call, since the detection is given the whole block and with it
  // the path.
  block->video.captureAppKind = CaptureApp_Detect(block);
  AudioEditor_Detect(block);

  // The meters: a floor that is a power of two, one of the two ranges.
  if (!IsPowerOfTwo(block->general.defaultMeterFloor)) block->general.defaultMeterFloor = kMeterFloorDefault;
  // The table has already limited the number to between 32768 and 8388608, but values in between
  // are still possible. They go to the default, not to the nearer end: 8000000 becomes 32768. The
  // floor above works alike. Its row allows 0 and numbers such as 3000, and both become 1024.
  if (block->general.meterRange != kMeterRangeWide) block->general.meterRange = kMeterRangeDefault;

  // A driver model the program does not know is the default one, and a log line says so.
  if (block->mixerDriverModel < 0 || block->mixerDriverModel > kDriverModelKindLast) {
    // Counted in wide characters, and so is the size passed to swprintf. The message takes fewer
    // than 80 of them even with the longest int32, so it fits; a longer text has to be checked
    // against this size.
    wchar_t line[128];
    // The line is made before the number is replaced, because it has to show the model that was
    // refused. Models 0 to 13 pass, so -1 and 14 both arrive here. This setting has no row in the
    // table, and a clamp would be wrong for it: the nearest model is just a different one.
    swprintf(line, 128, L"Preferences: driver model %d is unknown; the default model is used\n", block->mixerDriverModel);
    OutputDebugStringW(line);
    block->mixerDriverModel = defaults.mixerDriverModel;
    // The name is cleared together with the number. Otherwise the name stored for the refused
    // model would remain beside the default one.
    block->mixerDriverModelName[0] = L'\0';
  }

  // A group's marks fit inside its header strip, whose bars keep two pixels
  // from the strip's top and bottom.
  block->eventPaint.groupMarkHeight = std::min(
      block->eventPaint.groupMarkHeight, std::max(1, block->groupHeaderDesiredHeight - kGroupMarkStripMargins));

  // A new project's buses are no more than a project may have.
  block->defaultBusCount = std::min(block->defaultBusCount, block->maxBusCount);

  // The mixer's ring buffer follows the playback buffering.
  block->engine.circbufTime = block->engine.engineTime * block->engine.circbufMultiplier / 2;
  // The second of these two times may not exceed the first, and only the second gives way: with
  // 200000 in property10, a property11 of 300000 becomes 200000. Both have been held to at least
  // 100000 by the table, so the smaller one is still in range.
  block->engine.property11 = std::min(block->engine.property11, block->engine.property10);

  // These three curves also have a table row of -4 to 4, which has run by now. A stored 7 has
  // therefore become 4, which is an allowed curve and stays. Only the gaps within the range, -3,
  // -1 and 3, reach the default.
  NormaliseEnvelopeCurve(&block->defaultEnvelopeCurveAudio, defaults.defaultEnvelopeCurveAudio);
  NormaliseEnvelopeCurve(&block->defaultEnvelopeCurveVideo, defaults.defaultEnvelopeCurveVideo);
  NormaliseEnvelopeCurve(&block->defaultFxAutomationCurve, defaults.defaultFxAutomationCurve);
  // The two fade curves have no table row, so this list is their only check. Here a stored 7 is
  // still 7 and becomes the default, unlike the envelope curves above.
  NormaliseEnvelopeCurve(&block->defaultFadeCurveAudio, defaults.defaultFadeCurveAudio);
  NormaliseEnvelopeCurve(&block->defaultFadeCurveVideo, defaults.defaultFadeCurveVideo);

  // The command that the automatic ripple carries out is stored as a command id, so neither a
  // range nor a nearest value makes sense. Whatever is not one of the three ripple commands
  // becomes the default. The switch that turns the automatic ripple on is a separate field and is
  // not changed here. If a fourth ripple command is to be storable, it has to be added to this
  // condition.
  const int32_t ripple = block->autoPostEditRippleCommand;
  if (ripple != CMD_EDIT_RIPPLE_ALL && ripple != CMD_EDIT_RIPPLE_ALL_AFFECTED && ripple != CMD_EDIT_RIPPLE_AFFECTED_TRACKS) {
    block->autoPostEditRippleCommand = defaults.autoPostEditRippleCommand;
  }

  // Scrubbing reaches at least the playback rate's upper bound.
  if (!std::isfinite(block->audioSpeedUpperBound)) block->audioSpeedUpperBound = defaults.audioSpeedUpperBound;
  // Like its two neighbours, this bound has no table row, so the check for a finite number is made
  // here. Finite values are kept however large or small they are.
  if (!std::isfinite(block->audioSpeedLowerBound)) block->audioSpeedLowerBound = defaults.audioSpeedLowerBound;
  // Has to come before the comparison below. std::max returns its first argument when that one is
  // NaN, so a damaged scrub speed would survive it.
  if (!std::isfinite(block->maxScrubSpeed)) block->maxScrubSpeed = defaults.maxScrubSpeed;
  // Only the scrub speed is moved, and only upwards: with an upper bound of 4, a speed of 2
  // becomes 4 and a speed of 8 stays. Both values are finite by now, the upper bound because it
  // was checked first.
  block->maxScrubSpeed = std::max(block->maxScrubSpeed, block->audioSpeedUpperBound);

  // Video events get no quick fades.
  block->videoQuickFadeOn = 0;
  // The length is zeroed along with the switch, so code that looks at either field alone finds no
  // fade. What was stored for the two is not kept.
  block->videoQuickFadeLength = 0;

  // The RAM preview: worked out once from the memory when asked, never above the limit.
  const int32_t limit = block->general.ramPreviewLimitMB;
  // By now the table has made this switch 0 or 1 and held the limit to 0 through 1048576, so the
  // results below can't be negative because of the limit.
  if (block->general.autocalculateVideoMemory) {
    // The conversion to int32_t gives std::min two arguments of the same type, which it requires.
    // With a limit of 1024, a computed size of 2000 is stored as 1024.
    block->video.maxVideoRamBufferMiB = std::min(limit, static_cast<int32_t>(Prefs_DefaultMaxRamPreview()));
    // Clearing the request makes this a single event. If it stayed set, each later validation
    // would compute the size again and discard one the user had entered since.
    block->general.autocalculateVideoMemory = 0;
  }
  // Needed for a size that was stored and not computed: when the limit is lowered from 4096 to
  // 1024, a stored 3000 comes down to 1024. A limit of 0 makes the size 0. After the branch above,
  // this line changes nothing.
  block->video.maxVideoRamBufferMiB = std::min(block->video.maxVideoRamBufferMiB, limit);
}
