// The application preference block and the program-wide state the other
// subsystems read directly.
#pragma once

#include <windows.h>
#include <cstdint>

#include "framework/discprefs.h"
#include "kernel/maths/qzcamera.h"
#include "framework/editingprefs.h"
#include "framework/makemovieprefs.h"
#include "framework/midimetronomeprefs.h"
#include "framework/midisyncprefs.h"
#include "framework/engineprefs.h"
#include "framework/eventpaintprefs.h"
#include "framework/generalprefs.h"
#include "framework/renderprefs.h"
#include "framework/startupprefs.h"
#include "framework/timerulerprefs.h"
#include "framework/transitionprefs.h"
#include "framework/trackmeterprefs.h"
#include "framework/trimmerprefs.h"
#include "framework/videoprefs.h"
#include "kernel/vocabulary/commandids.h"

struct QZPROJECT;

// Four change masks that any code ORs and the idle loop flushes to the views.
// The first mask is the change word of the current project.
extern volatile LONG RefreshFlags[4];
inline void RefreshFlags_Or(int mask, uint32_t bits) {
  InterlockedOr(&RefreshFlags[mask], static_cast<LONG>(bits));
}

// A 64-bit time in 100-ns units.
typedef int64_t QZTIME;

// Time settings of a project and of the program (40 bytes).
struct QZTIMESETTINGS {
  int32_t timeFormat;
  int32_t sampleRate;
  double frameRate;
  double tempo;             // beats per minute
  int64_t rulerOffset;
  uint16_t beatsPerMeasure;
  uint16_t beatNoteValue;
  uint32_t signatureExtra;
};
static_assert(sizeof(QZTIMESETTINGS) == 40, "time settings block is 40 bytes");

// The largest group header height and grouping lane width the track list takes.
constexpr int32_t kMaxGroupHeaderHeight = 250;
constexpr int32_t kMaxGroupLaneWidth = 50;

// The fields of the preference block that the project model reads, with their
// factory values.
struct AppPrefs {
  // New-track defaults.
  int32_t defaultAudioTrackHeight = 68;      // "Default Audio Track Height"
  int32_t defaultVideoTrackHeight = 64;      // "Default Video Track Height"
  // The main timeline's bus rows: the height their area's geometry takes
  // as a page (the least visible height the rows scroll by).
  int32_t busTrackRulerHeight = 70;          // "Bus Track Ruler Height"
  // The track list's group rows: the header row's wanted height (its floors
  // are the font's and the glyphs') and the lane beside the members' headers.
  int32_t groupHeaderDesiredHeight = 16;     // "Desired group header height for drawing"
  int32_t groupLaneWidth = 12;               // "Width of grouping lane"
  int32_t audioShowAutomationCtrls = 0;      // "A: Show automation ctrls"
  int32_t videoShowAutomationCtrls = 0;      // "V: Show automation ctrls"
  int32_t audioAutomationWriteMode = 0;      // "A: Automation writing (0=touch 1=latch)"
  int32_t videoAutomationWriteMode = 0;      // "V: Automation writing (0=touch 1=latch)"
  int32_t audioAutomationAdjustment = 0;     // "A: Automation adjustment (0=level 1=trim)"
  int32_t videoAutomationAdjustment = 0;     // "V: Automation adjustment (0=level 1=trim)"
  int32_t audioAutomationState = 2;          // "A: Automation state (0=off 1=read 2=write)"
  int32_t videoAutomationState = 2;          // "V: Automation state (0=off 1=read 2=write)"
  float defaultTrackVolume = 1.0f;           // "Default Track Volume"
  float trackParam10636 = 0.0f;              // metric 10636
  float trackParam10637 = 0.0f;              // metric 10637
  float trackParam10638 = 1.0f;              // metric 10638
  int32_t defaultPanMode = 55;               // metric 10640
  int32_t defaultTrackPanType = 0;           // "Default Track Pan Type"
  int32_t defaultRecordChannel = 0;          // "Default Record Channel"
  int32_t defaultRecordPort = 0;             // "Default Record Port"
  int32_t enableRecordInputMonitoring = 1;   // "Enable Record Input Monitoring"
  int32_t allowRecordPunchIn = 1;            // "Allow Record Punch-in", metric 10753: arming while the transport runs
  int32_t automationGuiPeriodMs = 75;        // "Automation GUI update period (ms)": how often the controls that
                                             // follow automation read the played position while the timeline runs
  int32_t noRecordFolderPrompt = 0;          // "Do not prompt for Record Files Path", metric 10604: arming asks for the
                                             // record folder only when it is not usable (or Shift is held)
  int32_t inputMonitoringOnNewTracks = 1;    // "Enable input monitoring on new tracks"
  int32_t audioTrackDefaultMonitorMode = 0;  // "Audio Track Default Monitor Mode"
  wchar_t insertEffect[4][40] = {            // "Insert Effect 1" to "Insert Effect 4" (metrics 10137 to 10140)
      L"{869419dd-501f-11d3-8cdc-00c04f6b8e4c}", L"{8cb69a0a-10e8-11d2-9b89-00104b8d13c2}",
      L"{23c9f225-40ec-11d2-9d36-00c04f8edc1e}", L"{00000000-0000-0000-0000-000000000000}"};
  float defVidTrackColor[4] = {0, 0, 0, 0};  // "DefVidTrackRed", Green, Blue, Alpha
  float topFadeColor[4] = {1, 1, 1, 1};      // metrics 10120 to 10123 (r, g, b, a)
  float bottomFadeColor[4] = {0, 0, 0, 1};   // metrics 10124 to 10127
  int32_t defaultCompositingMode = 4;        // metric 10569
  wchar_t defaultCompositorGuid[40] = L"{00000000-0000-0000-0000-000000000000}";  // metric 10570
  wchar_t defaultVideoTrackFx[4][40] = {     // metrics 10571 to 10574
      L"00000000-0000-0000-0000-000000000000", L"00000000-0000-0000-0000-000000000000",
      L"00000000-0000-0000-0000-000000000000", L"00000000-0000-0000-0000-000000000000"};
  uint32_t trackDefaultsChoice = 0;          // the last ticks of "Set Default Track Properties"

  // Standard controls drawn in the program's colours while its colour scheme runs.
  int32_t skinDialogs = 0;                   // "Skin Dialogs for Tavro Colors", metric 11108
  int32_t skinToolbars = 0;                  // "Skin Toolbars for Tavro Colors", metric 11100
  int32_t skinTooltips = 0;                  // "Skin Tooltips for Tavro Colors", metric 11109

  // Events.
  int32_t loopDefault = 1;                   // metric 10452, bit 0
  int32_t audioQuickFadeOn = 1;              // metric 10251
  int64_t audioQuickFadeLength = 100000;     // metric 10252
  int32_t videoQuickFadeOn = 0;              // "Enable Video Quickfade"
  int64_t videoQuickFadeLength = 1500000;    // "Video Quickfade size"
  int32_t defaultFadeCurveAudio = 4;         // "eDefEnvAudioASRType", metric 10551: fade curves of new audio events
  int32_t defaultFadeCurveVideo = 4;         // "eDefEnvVideoASRType", metric 10548: fade curves of new video events
  int32_t defaultStretchMethod = 0;          // "Default Timestretch Method"
  int32_t stretchDisabled = 0;
  int32_t stretchModeA = 0;                  // "Default Timestretch Mode 1"
  int32_t stretchModeB = 0;                  // "Default Timestretch Mode 2"
  int32_t videoEventSwitchDefault = 1;     // new video events keep their media's aspect ratio (factory on)
  int32_t videoEventDefaults[12] = {};
  int64_t defaultEventLength = 100000000;    // 10 s
  double normalizePeakLevel = 0.98;          // metric 10142
  // Recording and importing audio.
  int32_t recordWaveformDisplay = 2;         // metric 10446: waveforms drawn while recording: 0 none, 1 armed track, 2 all
  int32_t importAtProjectTempo = 0;          // "Import audio at project tempo", metric 10823
  int32_t recordBroadcastWave = 1;           // "Record files as broadcast wave", metric 11122: the "bext" chunk of takes

  // Projects.
  QZTIMESETTINGS defaultTime = {3, 48000, 30000.0 / 1001.0, 120.0, 0, 4, 4, 0};  // "Default Time Format" (time and frames) ...
  int32_t insertVideoTracksAtTop = 1;
  int32_t emptyClipboardOnClose = 1;         // "Empty Clipboard when closing projects"
  int32_t useProjectFolderPrefs = 0;         // the program-wide folder preference flag
  wchar_t recordPath[260] = {};              // "Record Path"
  wchar_t prerenderFolderPath[260] = {};     // "Prerender Folder Path"
  wchar_t summaryEngineer[260] = {};         // "IENG" ...
  wchar_t summaryName[260] = {};
  wchar_t summaryArtist[260] = {};
  wchar_t summaryCopyright[260] = {};
  wchar_t summaryComment[260] = {};
  int32_t previewAdjustment = 0;
  double defaultFieldOfView = kCameraDefaultFieldOfView;  // "Default Field of View", radians
  int32_t audioEngineSetting = 0;
  int32_t outputFilterSettings[3] = {};
  wchar_t lastOpenProject[260] = {};         // "Last open project"
  wchar_t keyMapFile[260] = {};              // metric 10752: the active key map file ("keyboard.ini" when empty)
  uint32_t keyMapSaveMode = 0;               // metric 10750: how the key maps are written (QZKEYSAVE_*)
  wchar_t keyMapFolder[260] = {};            // metric 10751: the key map folder (the program's own when empty)

  // Audio track FX chains.
  int32_t resetFpuParanoia = 1;              // "fResetFPUParanoia" (metric 10542)
  AppVideoPrefs video;                       // new-project video settings, video caching
  AppFolderPrefs folders;                    // folder preferences by kind
  // Audio properties and automation (added with the mixer channel layout).
  int32_t defaultMasterBusMode = 1;          // metric 10151
  int32_t defaultBusCount = 0;               // metric 10152
  int32_t maxBusCount = 26;                  // metric 10153: the most buses a project's Audio page offers
  int32_t defaultSampleRate = 44100;         // metric 10115
  int32_t defaultBitDepth = 16;              // metric 10114
  int32_t mixerDriverModel = 0;              // "Mixer Driver Model"
  wchar_t mixerDriverModelName[260] = {};    // "Mixer Driver Model Name"
  int32_t midiDriverType = 1;                // "MIDI Driver Type"
  int32_t defaultMasterPort = 0;             // "Default Master Port"
  int32_t defaultCenterLfePort = 0;          // "Default Center/LFE Port"
  int32_t defaultRearSurroundPort = 0;       // "Default Rear Surround Port"
  wchar_t defaultMasterPortLabel[260] = {};  // "Default Master Port Label": the front port's name
  wchar_t defaultRearSurroundLabel[260] = {};  // "Default Rear Surround"
  wchar_t defaultCenterLfeLabel[260] = {};   // "Default Center/LFE"
  wchar_t defaultRecordPortLabel[64] = {};   // "Default Record Port Label": the recording entry's name
  int32_t automationNonTouchReleaseMs = 1000;  // "Automation non-touch release (ms)", metric 10746
  int32_t automationReduceOnOff = 1;         // metric 10807: reduce points when automation turns off
  int32_t automationRecordRateLimitMs = -1;  // "Automation record rate limiting (ms)": the pause after each change a
                                             // plug-in's own window reports while it is recorded; -1 none
  float defaultSendLevel = 1.0f;             // metric 10233
  // Media ranges and keyframe rows (added with the track-list operations).
  int64_t mediaHandleLength = 0;             // handle kept on both sides of a used media range
  int32_t audioKeyframeDisplay = 2;          // bit 1: audio keyframe rows shown
  // Playback segments and the project length.
  int32_t autoCrossfade = 1;                 // metric 10025: automatic crossfades of overlapping events
  int64_t playPastEndOfProject = 20000000;   // "Play past end of project": 2 s
  int64_t minProjectDisplayLength = 1200000000;  // "Min project display length": 120 s
  int32_t enableSyncDetection = 1;           // "Enable Synchronization Detection"
  // Post-edit ripple.
  int32_t autoPostEditRipple = 0;            // "Auto-execute Post Edit Ripple"
  int32_t autoPostEditRippleCommand = CMD_EDIT_RIPPLE_AFFECTED_TRACKS; // "Auto-execute Post Edit Ripple Command"
  uint32_t defaultEventGroupFlags = 3;       // "Default Event Group Flags", metric 10474: groups the timeline makes
  int32_t eventCenterRipple = 1;             // "Use Event Center Ripple Method for Meta-Data"
  // How the track-view strips paint: straight into the window instead of
  // through a bitmap per paint, and the least distance between grid lines.
  int32_t paintTrackViewDirect = 0;          // "Paint Trackview Direct"
  int32_t minimumVisibleGrid = 9;            // "Minimum visible grid", pixels
  // How the strips scroll, zoom, scrub, auto-scroll and take the time boxes' edits.
  int32_t useScrollWindowEx = 1;             // "Use ScrollWindowEx": a small scroll moves the window's pixels
  int32_t defaultHorizontalZoom = 15;        // "Default horz zoom": the level a default horizontal zoom asks
  int32_t scrubLengthMs = 100;               // "Pause scrub max play (mS)": the length of a scrub preview
  int32_t dragScrollRate = 25;               // "DragScroll Rate": the auto-scroll speed of drags
  int32_t keyboardZoomSlider = 1;            // "Support keyboard zoom slider": Ctrl-wheel without Ctrl down zooms
  // The strips' scroll bars drawn from the skin's bitmaps, under the program's
  // colours and under the standard ones.
  int32_t barsFromBitmapsSkinned = 1;        // "Draw Trackview Scrollbars from Bitmaps if Tavro Colors"
  int32_t barsFromBitmapsStandard = 0;       // "Draw Trackview Scrollbars from Bitmaps if Standard Colors"
  int32_t moveSelectionOnEdit = 1;           // "Move Selection on Edit": the time boxes move, not resize, it
  // Automation writing (added with the automation writers).
  int32_t automationFadeInMs = 500;          // "Automation fade in time (ms)", metric 10744
  int32_t automationFadeOutMs = 500;         // "Automation fade out time (ms)", metric 10745
  int32_t automationHoldThresholdMs = 500;   // "Automation hold threshold (ms)", metric 10748
  int32_t automationReduceAfterWrite = 1;    // metric 10760: reduce the written points when a write ends
  int32_t thinningGapMs = 250;               // "Thinning gap threshold (ms)", metric 10792
  int32_t enableEnvelopePainting = 1;        // "Enable Envelope Painting": Shift-drag paints envelope points
  int32_t thinDrawnAutomation = 1;           // painted envelope points are thinned when the drag ends
  float maxMotionBlurDuration = 1.0f;        // "Max Motion Blur duration", metric 10695
  float maxSupersamples = 8.0f;              // "Max Supersamples", metric 10696
  uint32_t shownEnvelopeMask = 0;            // metric 10158: envelope keys 0-31 shown on tracks
  uint32_t shownEnvelopeMaskB = 0xFFFFFFFFu; // metric 10686: envelope keys 32-63 (video output)
  uint32_t shownEnvelopeMaskC = 0xFFFFFFFFu; // metric 10353: envelope keys 199-202 (events), bit (key + 57) mod 32
  // Mixdown render and MIDI input routing.
  int32_t useThreadedRenderingMixer = 0;     // "Use Threaded Rendering Mixer", metric 10719
  int32_t useHighPriorityRenderThread = 0;   // "Use High Priority Rendering Thread", metric 10720
  int32_t routeMidiInputAutomatically = 1;   // "Route MIDI input automatically", metric 11135
  int32_t allowMultipleAutoRoutes = 0;       // "Allow Multiple Auto Routes", metric 11136
  wchar_t midiThruPortName[260] = {};        // "MIDI Thru Output Device Name", metric 11331: the port MIDI input
                                             // passes through to, empty for none
  // The metronome switch.
  int32_t metronomeActive = 0;               // metric 10350, the Options.Metronome check
  // New mixer channels' pan defaults.
  float busPanDefault1 = 0.0f;               // "New Bus Pan X", metric 10641: left -1 to right 1
  float busPanDefault2 = 0.0f;               // "New Bus Pan Y", metric 10642: front -1 to rear 1
  float busCentreDefault = 1.0f;             // "New Bus Centre Level", metric 10643: 1.0 is 0 dB
  int32_t busSurroundMask = 0x37;            // metric 10645, every speaker but the LFE
  // New FX sends made with a plug-in.
  int32_t newFxSendGraphOff = 0;             // a new FX send's graph starts switched off when set
  // The program's start-up and shell preferences.
  AppStartupPrefs startup;
  // The editing switches of the commands and menus.
  AppEditingPrefs editing;
  // The Make Movie wizard and the data CD.
  AppMakeMoviePrefs makeMovie;
  AppDiscPrefs disc;
  // Point curves of new envelopes (envelope curve codes).
  int32_t defaultEnvelopeCurveAudio = 4;     // metric 10624: volume and pan envelopes
  int32_t defaultEnvelopeCurveVideo = 4;     // metric 10625: video track and event envelopes
  int32_t defaultFxAutomationCurve = 1;      // "Default FX Parameter Automation Fade Type", metric 10669
  // Keyframes of new video effects and motion (keyframe type codes) and the
  // smoothness of new track motion and pan/crop keyframes.
  int32_t defaultVideoFxKeyframeType = 0;    // "eDefEnvVideoKeyframeType", metric 10543
  int32_t defaultVideoMotionKeyframeType = 0;  // "eDefEnvVideoMotionType", metric 10544
  float trackMotionSmoothness = 0.0f;        // "Track Motion Default Smoothness", metric 10824
  float panCropSmoothness = 0.0f;            // "Pan/Crop Default Smoothness", metric 10961
  // The control-surface devices: their drivers' class identifiers in device order.
  wchar_t controlPlugIn[6][40] = {L"{00000000-0000-0000-0000-000000000000}", L"{00000000-0000-0000-0000-000000000000}",
                                  L"{00000000-0000-0000-0000-000000000000}", L"{00000000-0000-0000-0000-000000000000}",
                                  L"{00000000-0000-0000-0000-000000000000}", L"{00000000-0000-0000-0000-000000000000}"};
  int32_t controlPlugInsAllowed = 6;         // "Number of Control Plug-ins allowed", metric 10761
  // The devices are switched on after start-up (-1) or not (0): how the last session left them.
  int32_t externalControlActiveOnStartup = 0;  // "External Control Active on Startup", metric 10768
  // Keyframes shown in the main timeline: bit 0 the project's, bit 1 the tracks'.
  uint32_t shownKeyframeMask = 0x3;          // metric 10562
  // Scrubbing and the playback-rate sliders.
  int32_t linearScrub = 1;                   // "Linear Scrub", metric 10586
  float audioSpeedUpperBound = 4.0f;         // "Audio playback speed upper bound"
  float audioSpeedLowerBound = -4.0f;        // "Audio playback speed lower bound"
  int32_t previewLoopsAtProjectTempo = 0;    // "Preview loops at project tempo"
  float maxScrubSpeed = 20.0f;               // "Maximum Scrub speed"
  // Asking before a compositing mode change converts track motion.
  int32_t askMotionInto3d = 1;               // metric 10813: before converting 2-D motion to 3-D
  int32_t askMotionOutOf3d = 1;              // metric 10814: before converting 3-D motion to 2-D
  // The Track Motion window's workspace, kept from one opening to the next.
  uint32_t trackMotionGroupMask = 62;        // metric 10808: the property groups left open, a bit each
  int32_t trackMotionPaneWidth = 220;        // metric 10809: the property pane's width in pixels
  int32_t trackMotionStripHeight = 120;      // metric 10810: the keyframe strip's height in pixels
  int32_t trackMotionLayout3D = 6;           // metric 10811: the views' layout in 3-D
  uint32_t trackMotionToolbar = 0xC3;        // metric 10815: the toolbar's constraint bits
  int32_t trackMotionGrid = 10;              // metric 10816: grid lines across the frame
  int32_t trackMotionSnapDegrees = 5;        // metric 10817: the rotation snap angle in degrees
  double trackMotionFieldOfView = 0.87266462599716477;  // metric 10787: the camera's field of view, 50 degrees in radians
  int32_t disablePopupAnimations = 0;        // metric 10601: tool windows open without an animation
  // The Event Pan/Crop window's workspace options, kept from one run to the next.
  uint32_t panCropOptionBits = 0x6;          // metric 11610: 1 snap, 2 lock aspect ratio, 4 size about centre
  int32_t panCropConstraint = 2;             // metric 11611: moves along 0 X only, 1 Y only, 2 freely
  int32_t panCropSectionBits = 11;           // metric 11612: the property pane's open sections, a bit each
  int32_t panCropPaneWidth = 200;            // metric 11613: the property pane's width (0 hidden, largest: fills)
  int32_t panCropGrid = 16;                  // metric 11614: grid divisions of the workspace
  int32_t panCropTool = 0;                   // metric 11615: 0 normal, 1 add, 2 delete, 3 split tangent, 4 zoom
  // The keyframe strips' cursor follows the timeline's cursor when set (command CMD_KEYFRAME_SYNC_CURSOR).
  int32_t keyframeSyncMode = 0;              // metric 10443
  // The media pool's bin tree width, pixels (the splitter's wanted place; cxMediaPoolPaneSplitter).
  int32_t mediaPoolSplitter = 100;           // metric 11367
  // Compressed audio gets a proxy file beside it to play from (the media layer's copy is pushed at start and commit).
  int32_t createAudioProxies = 1;            // "Create Audio Proxy Files", metric 11431
  // Saturation and lightness of envelope colours (sat x 1000 + lum, sat 0-240)
  // out of and in the envelope tool.
  int32_t envelopeSatLumNormal = 240120;     // "Envelope Sat,Lum (Normal mode)", metric 10029
  int32_t envelopeSatLumEnvMode = 240120;    // "Envelope Sat,Lum (Env mode)", metric 10030
  // The audio engine's tuning and mixing switches.
  AppEnginePrefs engine;
  AppRenderPrefs render;
  // Widths of the plug-in lists of the effect browser panes; negative: as wide as the names.
  int32_t cxTransitionPaneSplitter = 100;    // "cxTransitionPaneSplitter", metric 11304
  int32_t cxVideoFxPaneSplitter = 100;       // "cxVideoFxPaneSplitter", metric 11305
  int32_t cxGeneratorPaneSplitter = 100;     // "cxGeneratorPaneSplitter", metric 11306
  AppTransitionPrefs transitions;
  // The event painters' settings.
  EventPaintSettings eventPaint;
  // The General page's switches, the meters, safe areas and RAM preview limit.
  AppGeneralPrefs general;
  // The MIDI time code and clock outputs.
  AppMidiSyncPrefs midiSync;
  // The metronome's flags, its count-in and its MIDI clicks.
  AppMidiMetronomePrefs midiMetronome;
  // The audio metronome's click sounds.
  AppMetronomeClickPrefs metronomeClicks;
  // The Trimmer window's splitter, loop and video monitor.
  AppTrimmerPrefs trimmer;
  // The track and bus header meters.
  AppTrackMeterPrefs trackMeters;
  // The time ruler's cursor drags and scrubs.
  AppTimeRulerPrefs timeRuler;
};

// The program's preference block.
extern AppPrefs g_appPrefs;

// The program's last project path, set or cleared by project destruction.
extern wchar_t App_LastProjectPath[260];
// The GUI thread id (0 until start-up records it).
extern DWORD App_GuiThreadId;
// The current project, or null when no project is open.
extern QZPROJECT* App_CurrentProject;
// Incremented whenever a track's selection bit changes.
extern LONG App_SelectionCounter;

// The program-wide allocator: a zero-filled block or null. App_FreeZeroed accepts null.
void* App_AllocZeroed(size_t size);
void App_FreeZeroed(void* block);
// Blocks of the program-wide allocator not yet freed (leak checks).
LONG App_LiveBlockCount();

// Copies a wide string into a buffer of `size` characters, always terminated.
void Str_CopyNLength(wchar_t* destination, const wchar_t* source, int size);
