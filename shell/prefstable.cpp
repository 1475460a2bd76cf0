/*
 * Describes the fields of AppPrefs as a constant table, so that code can walk the preferences by
 * row instead of naming each field. A row joins an optional text name, the field's place and size
 * in the block, its kind with flags, the number it is stored under and its lowest and highest
 * value. The table holds no preference values itself; a reader adds a row's offset to the address
 * of a block to reach the field. The rows are private to this code and are reached through the two
 * functions at the end, which belong together: one gives the first row, the other the count.
 */
#include "shell/prefstable.h"

#include <cfloat>
#include <climits>
#include <cstddef>

#include "framework/appprefs.h"

namespace {

// One use fills two neighbouring initializers of a row, the offset from the start of AppPrefs and
// the size in bytes, in that order, so PrefRow must keep those two members side by side. The null
// pointer is never followed, because sizeof does not evaluate its operand. Nested members work
// too: PREF_AT(editing.pasteRepeat.count) gives the offset from the start of the whole block, not
// from pasteRepeat. Offset and size follow a change to the struct at the next build, but the kind
// beside them is written by hand and must be changed together with the field's type.
#define PREF_AT(member) static_cast<uint32_t>(offsetof(AppPrefs, member)), \
                        static_cast<uint32_t>(sizeof(static_cast<AppPrefs*>(nullptr)->member))

// The bounds of a row are doubles, so one row shape serves whole numbers, fractions and times.
// They are in the field's own unit: msAutoSaveInterval runs from 10000 to 86400000 milliseconds,
// which is ten seconds to 24 hours, so 0 lies outside it. A zero lower bound beside a non-zero
// upper one is a real limit, as in 0 to 20 for the recent files. Since a pair of zeros lifts the
// limit, a range that admits only 0 cannot be written. Text rows carry the zero pair as well.
constexpr double kAnyInt = 0;
// As an upper bound with 0 below it, this shuts out negative numbers and nothing else, which the
// zero pair would not do; defaultPanMode and the two Envelope Sat,Lum rows use it so. A double
// holds 2147483647 exactly, whereas a float would round it up to 2147483648, one more than an
// int32_t can hold.
constexpr double kMaxInt32 = INT32_MAX;
constexpr double kMaxUInt32 = UINT32_MAX;

// Ranges: {0, 0} means any value of the field's type.
const PrefRow kRows[] = {
    {nullptr, PREF_AT(startup.version), PREF_HEX | PREF_F_ALWAYS, kPrefMetricVersion, 0, 0},
    {L"Reset all settings on startup", PREF_AT(startup.resetOnStartup), PREF_BOOL, 10067, 0, 1},
    {L"Hide logo splash screen on startup", PREF_AT(startup.hideSplash), PREF_BOOL, 11190, 0, 1},
    {L"Min Splash Time (ms)", PREF_AT(startup.minSplashTimeMs), PREF_UINT, 10059, 0, 60000},
    {L"Open previous project on startup", PREF_AT(startup.openPreviousProject), PREF_BOOL, 10004, 0, 1},
    {nullptr, PREF_AT(startup.runningMarker), PREF_BOOL | PREF_F_ALWAYS | PREF_F_NOT_IN_LOOP, kPrefMetricRunningMarker, 0, 1},
    {L"Last open project", PREF_AT(lastOpenProject), PREF_TEXT, 10006, 0, 0},
    {L"Temporary files folder", PREF_AT(startup.tempFolder), PREF_TEXT, 10061, 0, 0},
    {L"Projects Folder Path", PREF_AT(startup.projectsFolder), PREF_TEXT, 10869, 0, 0},
    {L"Sound Editor", PREF_AT(startup.soundEditor), PREF_TEXT, 11191, 0, 0},
    {L"Open sound editor in direct mode", PREF_AT(startup.soundEditorDirect), PREF_BOOL, 11192, 0, 1},
    {L"Maximum Recent Files in Menu", PREF_AT(startup.maxRecentFiles), PREF_UINT, 10070, 0, 20},
    {L"Skin ID (0 to 9)", PREF_AT(startup.skinId), PREF_UINT, 10136, 0, 9},
    {L"Enable AutoSave", PREF_AT(startup.enableAutoSave), PREF_BOOL, 10486, 0, 1},
    {L"msAutoSaveInterval", PREF_AT(startup.autoSaveIntervalMs), PREF_UINT, 10539, 10000, 86400000},
    {L"Enable joystick support", PREF_AT(startup.enableJoystick), PREF_BOOL, 11193, 0, 1},
    {L"Check project file associations on startup", PREF_AT(startup.checkFileAssociations), PREF_BOOL, 11194, 0, 1},
    {L"Show Welcome Screen On Startup", PREF_AT(startup.showWelcomeScreen), PREF_BOOL, 11113, 0, 1},
    {L"Show Getting Started Tutor", PREF_AT(startup.showGettingStartedTutor), PREF_BOOL, 10868, 0, 1},
    {L"Maximum Modal Dialogs Shown at App Init", PREF_AT(startup.maxStartupModalDialogs), PREF_UINT, 11037, 0, 4},
    {L"Close media files when not the active application", PREF_AT(startup.releaseMediaWhenInactive), PREF_BOOL, 10401, 0, 1},
    {L"UI Tick Interval (ms)", PREF_AT(startup.uiTickIntervalMs), PREF_UINT, 11195, 10, 1000},
    {L"Use Multi Monitor API's", PREF_AT(startup.useMultiMonitorApis), PREF_BOOL, 11196, 0, 1},
    {L"Video Plug-In Path", PREF_AT(startup.videoPluginPath), PREF_TEXT, 11197, 0, 0},
    {L"cMaxTemplateMRUEntries", PREF_AT(startup.maxTemplateMruEntries), PREF_UINT, 11010, 0, 100},
    {L"Create project file backups (.tav.bak)", PREF_AT(startup.createProjectBackups), PREF_BOOL, 10461, 0, 1},
    {L"Enable ORVIK Explorer", PREF_AT(startup.enableOrvikExplorer), PREF_BOOL, 10963, 0, 1},
    {L"Enable Device Explorer", PREF_AT(startup.enableDeviceExplorer), PREF_BOOL, 11055, 0, 1},
    // The project model's preferences.
    {L"Default Tempo", PREF_AT(defaultTime.tempo), PREF_DOUBLE, 10014, 1, 1000},
    {nullptr, PREF_AT(normalizePeakLevel), PREF_FLOAT, 10142, 0, 1},
    {nullptr, PREF_AT(defaultSampleRate), PREF_UINT, 10115, 2000, 384000},
    {nullptr, PREF_AT(defaultBitDepth), PREF_UINT, 10114, 8, 64},
    {nullptr, PREF_AT(defaultMasterBusMode), PREF_INT, 10151, 0, 16},
    {nullptr, PREF_AT(defaultBusCount), PREF_UINT, 10152, 0, 26},
    {nullptr, PREF_AT(autoCrossfade), PREF_BOOL, 10025, 0, 1},
    {nullptr, PREF_AT(audioQuickFadeOn), PREF_BOOL, 10251, 0, 1},
    {nullptr, PREF_AT(audioQuickFadeLength), PREF_TIME, 10252, 0, 6.0e9},
    {nullptr, PREF_AT(defaultEnvelopeCurveAudio), PREF_INT, 10624, -4, 4},
    {nullptr, PREF_AT(defaultEnvelopeCurveVideo), PREF_INT, 10625, -4, 4},
    {L"Default FX Parameter Automation Fade Type", PREF_AT(defaultFxAutomationCurve), PREF_INT, 10669, -4, 4},
    {nullptr, PREF_AT(resetFpuParanoia), PREF_BOOL, 10542, 0, 1},
    {nullptr, PREF_AT(fxChainBlockValue), PREF_TIME, 10081, 0, 6.0e9},
    {nullptr, PREF_AT(defaultPanMode), PREF_INT, 10640, 0, kMaxInt32},
    {nullptr, PREF_AT(defaultCompositingMode), PREF_INT, 10569, 0, 64},
    {nullptr, PREF_AT(defaultCompositorGuid), PREF_TEXT, 10570, 0, 0},
    {L"Automation non-touch release (ms)", PREF_AT(automationNonTouchReleaseMs), PREF_INT, 10746, 0, 60000},
    {nullptr, PREF_AT(automationReduceOnOff), PREF_BOOL, 10807, 0, 1},
    {nullptr, PREF_AT(defaultSendLevel), PREF_FLOAT, 10233, 0, 16},
    {L"Automation fade in time (ms)", PREF_AT(automationFadeInMs), PREF_INT, 10744, 0, 60000},
    {L"Automation fade out time (ms)", PREF_AT(automationFadeOutMs), PREF_INT, 10745, 0, 60000},
    {L"Automation hold threshold (ms)", PREF_AT(automationHoldThresholdMs), PREF_INT, 10748, 0, 60000},
    {nullptr, PREF_AT(automationReduceAfterWrite), PREF_BOOL, 10760, 0, 1},
    {L"Thinning gap threshold (ms)", PREF_AT(thinningGapMs), PREF_INT, 10792, 0, 60000},
    {L"Max Motion Blur duration", PREF_AT(maxMotionBlurDuration), PREF_FLOAT, 10695, 0, 100},
    {L"Max Supersamples", PREF_AT(maxSupersamples), PREF_FLOAT, 10696, 1, 64},
    {nullptr, PREF_AT(shownEnvelopeMask), PREF_HEX | PREF_F_ALWAYS, 10158, 0, 0},
    {nullptr, PREF_AT(shownEnvelopeMaskB), PREF_HEX | PREF_F_ALWAYS, 10686, 0, 0},
    {nullptr, PREF_AT(shownEnvelopeMaskC), PREF_HEX | PREF_F_ALWAYS, 10353, 0, 0},
    {L"Use Threaded Rendering Mixer", PREF_AT(useThreadedRenderingMixer), PREF_BOOL, 10719, 0, 1},
    {L"Use High Priority Rendering Thread", PREF_AT(useHighPriorityRenderThread), PREF_BOOL, 10720, 0, 1},
    {L"Route MIDI input automatically", PREF_AT(routeMidiInputAutomatically), PREF_BOOL, 11135, 0, 1},
    {L"Allow Multiple Auto Routes", PREF_AT(allowMultipleAutoRoutes), PREF_BOOL, 11136, 0, 1},
    {nullptr, PREF_AT(metronomeActive), PREF_BOOL, 10350, 0, 1},
    {nullptr, PREF_AT(busSurroundMask), PREF_HEX, 10645, 0, 0},
    // The editing switches of the commands and menus.
    {L"Legacy Raz Path Behavior", PREF_AT(editing.legacyPathBehavior), PREF_BOOL, 11110, 0, 1},
    {nullptr, PREF_AT(editing.enableSnapping), PREF_BOOL, 10192, 0, 1},
    {nullptr, PREF_AT(editing.snapToGrid), PREF_BOOL, 10062, 0, 1},
    {nullptr, PREF_AT(editing.gridSpacing), PREF_TIME, 10063, -64, 6.0e11},
    {nullptr, PREF_AT(editing.quantizeToFrames), PREF_BOOL, 10528, 0, 1},
    {nullptr, PREF_AT(editing.snapToMarkers), PREF_BOOL, 10193, 0, 1},
    {nullptr, PREF_AT(editing.snapToAllEvents), PREF_BOOL, 10934, 0, 1},
    {nullptr, PREF_AT(editing.lockEnvelopesToEvents), PREF_BOOL, 10386, 0, 1},
    {nullptr, PREF_AT(editing.ignoreEventGrouping), PREF_BOOL, 10366, 0, 1},
    {nullptr, PREF_AT(editing.slipAllTakes), PREF_BOOL, 11042, 0, 1},
    {nullptr, PREF_AT(editing.autoRipple), PREF_BOOL, 10626, 0, 1},
    {nullptr, PREF_AT(editing.showActiveTakeInfo), PREF_BOOL, 10022, 0, 1},
    {nullptr, PREF_AT(editing.showWaveforms), PREF_BOOL, 10021, 0, 1},
    {nullptr, PREF_AT(editing.showEventButtons), PREF_BOOL, 10422, 0, 1},
    {nullptr, PREF_AT(editing.showFadeLengths), PREF_BOOL, 10843, 0, 1},
    {nullptr, PREF_AT(editing.showEnvelopes), PREF_BOOL, 10098, 0, 1},
    {nullptr, PREF_AT(editing.showEventMediaMarkers), PREF_BOOL, 10682, 0, 1},
    {nullptr, PREF_AT(editing.showMediaMarkerLabels), PREF_BOOL, 10887, 0, 1},
    {nullptr, PREF_AT(editing.showEdgeFramesInEdits), PREF_BOOL, 10628, 0, 1},
    {nullptr, PREF_AT(editing.showAudioBusTracks), PREF_BOOL, 10663, 0, 1},
    {nullptr, PREF_AT(editing.showVideoBusTrack), PREF_BOOL, 10704, 0, 1},
    {nullptr, PREF_AT(editing.multicamShowTakeNames), PREF_BOOL, 10978, 0, 1},
    {nullptr, PREF_AT(editing.multicamShowTakeNumbers), PREF_BOOL, 10979, 0, 1},
    {nullptr, PREF_AT(editing.multicamAudioWithVideo), PREF_BOOL, 10980, 0, 1},
    {nullptr, PREF_AT(editing.externalMonitorFullFrame), PREF_BOOL, 11213, 0, 1},
    {nullptr, PREF_AT(editing.shownFxSendEnvelopes), PREF_HEX | PREF_F_ALWAYS, 10159, 0, 0},
    {nullptr, PREF_AT(editing.lastProjectFolder), PREF_TEXT, 11035, 0, 0},
    {nullptr, PREF_AT(editing.lastMediaFolder), PREF_TEXT, 10356, 0, 0},
    {nullptr, PREF_AT(shownKeyframeMask), PREF_HEX, 10562, 0, 0},
    {L"Linear Scrub", PREF_AT(linearScrub), PREF_BOOL, 10586, 0, 1},
    {nullptr, PREF_AT(askMotionInto3d), PREF_BOOL, 10813, 0, 1},
    {nullptr, PREF_AT(askMotionOutOf3d), PREF_BOOL, 10814, 0, 1},
    {nullptr, PREF_AT(keyframeSyncMode), PREF_INT, 10443, 0, 0},
    {L"Envelope Sat,Lum (Normal mode)", PREF_AT(envelopeSatLumNormal), PREF_INT, 10029, 0, kMaxInt32},
    {L"Envelope Sat,Lum (Env mode)", PREF_AT(envelopeSatLumEnvMode), PREF_INT, 10030, 0, kMaxInt32},
    {L"Always use windows clipboard", PREF_AT(editing.alwaysUseWindowsClipboard), PREF_BOOL, 10235, 0, 1},
    {L"Build peaks for visible events only", PREF_AT(editing.buildPeaksForVisibleOnly), PREF_BOOL, 10679, 0, 1},
    {L"Set Pan for New Tracks from Multichannel", PREF_AT(editing.panNewTracksFromMultichannel), PREF_BOOL, 10895,
     0, 1},
    {L"Group Multichannel Stereo Pairs", PREF_AT(editing.groupMultichannelStereoPairs), PREF_BOOL, 10894, 0, 1},
    {nullptr, PREF_AT(editing.splitStereoIntoMono), PREF_BOOL, 11105, 0, 1},
    {nullptr, PREF_AT(editing.splitAnyAudioFormat), PREF_BOOL, 10962, 0, 1},
    {nullptr, PREF_AT(editing.rotateAddedVideo), PREF_BOOL, 10989, 0, 1},
    {L"Paste Repeat Even Spacing", PREF_AT(editing.pasteRepeat.evenSpacing), PREF_BOOL, 10247, 0, 1},
    {L"Paste Repeat Default Format", PREF_AT(editing.pasteRepeat.timeFormat), PREF_INT, 10248, 0, 0},
    {L"Paste Repeat Object Count", PREF_AT(editing.pasteRepeat.count), PREF_INT, 10249, 1, 9999},
    {L"Paste Repeat Default Spacing", PREF_AT(editing.pasteRepeat.spacing), PREF_DOUBLE, 10250, 0, 1e15},
};

#undef PREF_AT

}  // namespace

// The rows are static and constant, so the pointer stays valid for the whole run and is not to be
// freed. No closing row marks the end, so a walk has to stop at AppPrefs_TableSize. The name is
// null in many rows and must be tested before it is used as text. The numbers written out in the
// rows are all different and lie between 10004 and 11213; a new one must also avoid 11103 and
// 11104, which the colour sets use, and the ranges Prefs_DeleteStoredPlacements clears.
// PREF_F_ALWAYS is set row by row: shownEnvelopeMask has it, while busSurroundMask, also PREF_HEX,
// does not.
const PrefRow* AppPrefs_Table() { return kRows; }
// Taken from the array itself, the bytes of the whole table divided by those of one row, so adding
// or removing a row needs no change here. Valid indexes run from 0 to one less than the result.
// The division has to stay where kRows is visible as an array: on the pointer AppPrefs_Table
// returns, sizeof would give the size of a pointer.
int AppPrefs_TableSize() { return static_cast<int>(sizeof(kRows) / sizeof(kRows[0])); }
