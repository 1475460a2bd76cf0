// The preferences the command dispatch flips and the menus check: snapping
// and the grid, editing switches, timeline display toggles and the path
// behaviour switch. Each field names its metric.
#pragma once

#include <cstdint>

// The stored defaults and last choices of Paste Repeat.
struct PasteRepeatSettings {
  int32_t evenSpacing = 1;          // "Paste Repeat Even Spacing", metric 10247 (1 seamless)
  int32_t timeFormat = 1;           // "Paste Repeat Default Format", metric 10248: the spacing's unit (1 seconds)
  int32_t count = 1;                // "Paste Repeat Object Count", metric 10249
  int32_t maxCount = 100;           // "Paste Repeat Max Pastes", metric 10282: the count's upper bound
  double spacing = 10000000.0;      // "Paste Repeat Default Spacing", metric 10250, 100-ns units
};

// The longest default command of new command markers, in characters.
constexpr int kDefaultMarkerCommandChars = 1000;

struct AppEditingPrefs {
  int32_t legacyPathBehavior = 1;     // "Legacy Raz Path Behavior", metric 11110 (read at start-up)
  int32_t enableSnapping = 1;         // metric 10192
  int32_t snapToGrid = 1;             // metric 10062
  int64_t gridSpacing = 0;            // metric 10063: 100-ns units, 0 the ruler, negative a musical grid
  int32_t quantizeToFrames = 1;       // metric 10528
  // Moves and trims of audio events alone stay off the frames (metric 11046).
  int32_t noFrameQuantizeForAudioOnly = 0;
  int32_t snapToMarkers = 1;          // metric 10193
  int32_t snapToAllEvents = 0;        // metric 10934
  // "Snap Width (in pixels)", metric 10150: how near a target a time snaps,
  // in pixels of the strip's event area.
  int32_t snapWidthPixels = 7;
  int32_t lockEnvelopesToEvents = 1;  // metric 10386
  // How track envelope points follow moved events ("Envelope Follow Type"):
  // 0 moves the points of whole event spans and clears the spans they land
  // on; any other value moves the points and clears only the span they cover,
  // 2 also taking the points of the empty places beside the events, up to
  // "Envelope Follow Snap Min" (100-ns units) or the snap width, whichever is
  // wider.
  int32_t envelopeFollowType = 1;
  int64_t envelopeFollowSnapMin = 600000;
  // "Defeat Group Timelock", metric 10366 (command "Options.IgnoreEventGrouping"):
  // edits and moves ignore event groups.
  int32_t ignoreEventGrouping = 0;
  // With groups honoured, Copy, Cut, Delete and the range edits of selected
  // events also take the unselected members of their groups (metric 10952).
  int32_t expandEditsToGroupMembers = 1;
  // Deleting selected events with a ripple closes the shortest gap a track's
  // run of deleted events leaves; off, the span of all of them
  // ("Use new event delete ripple logic", metric 11201).
  int32_t newEventDeleteRippleLogic = 1;
  int32_t slipAllTakes = 0;           // metric 11042
  int32_t autoRipple = 0;             // metric 10626
  // Media added one after the other overlap by "Default Transition Size" (metric 10450).
  int32_t overlapAddedMedia = 0;
  // "Default Explorer Drag Mode", metric 10387: how media dragged onto the
  // timeline are laid out at the start of each drag (0 across time, 1 across
  // tracks, 2 as takes).
  int32_t defaultDropLayout = 0;
  // "Allow any FX as track insert", metric 10453: an audio plug-in dropped on a
  // track goes into its chain even when it does not say it is made for one.
  int32_t allowAnyFxAsTrackInsert = 0;
  // The loop region and the time selection (metric 10160): 0 apart, 1 the loop
  // follows the time selection while there is one, 2 the loop is the selection.
  int32_t loopRegionLink = 1;
  // The row of the shuttle keys' rate table ("JKL / shuttle speed", 0 to 2).
  int32_t shuttleSpeedRow = 0;
  int64_t cursorPreviewLength = 20000000;  // the preview around the cursor, metric 10687, 100-ns units
  // Envelope fades at the edges of a time selection: on (metric 11047), their
  // length (metric 11048, 100-ns units) and placement (metric 11049: 0 outside
  // the selection, 1 centred on its edges, 2 inside).
  int32_t selectionEnvelopeFades = 1;
  int64_t selectionEnvelopeFadeLength = 500000;
  int32_t selectionEnvelopeFadePlacement = 1;
  // A still image added to the timeline gets a pan/crop that fills the
  // project's frame (metric 11059).
  int32_t cropAddedStills = 0;
  int32_t showActiveTakeInfo = 0;     // metric 10022
  int32_t showWaveforms = 1;          // metric 10021
  int32_t showEventButtons = 1;       // metric 10422
  int32_t showFadeLengths = 0;        // metric 10843
  int32_t showEnvelopes = 1;          // the tracks' envelope lines, metric 10098
  int32_t showEventEnvelopes = 1;     // the events' envelope layer, metric 10023
  int32_t showEventMediaMarkers = 1;  // metric 10682
  int32_t showMediaMarkerLabels = 1;  // metric 10887
  int32_t showEdgeFramesInEdits = 1;  // metric 10628
  int32_t showAudioBusTracks = 0;     // metric 10663
  int32_t showVideoBusTrack = 0;      // metric 10704
  int32_t multicamShowTakeNames = 1;  // metric 10978
  int32_t multicamShowTakeNumbers = 1;  // metric 10979
  int32_t multicamAudioWithVideo = 1;   // metric 10980
  int32_t externalMonitorFullFrame = 0; // metric 11213
  uint32_t shownFxSendEnvelopes = 0;    // metric 10159: bit n shows FX send n's envelope
  // The main timeline's track list: its last normal width in pixels (metric
  // 10079) and whether it is minimised to its splitter (metric 10531).
  int32_t trackListWidth = 250;
  int32_t trackListMinimized = 0;
  // How long the timeline waits for the second key of a two-key chord (the
  // digit keys' marker and track numbers), in milliseconds (metric 10738).
  int32_t keyChordTimeoutMs = 1000;
  int32_t alwaysUseWindowsClipboard = 0;  // "Always use windows clipboard", metric 10235
  int32_t buildPeaksForVisibleOnly = 0;   // "Build peaks for visible events only", metric 10679
  // Media with more audio channels than the project plays, added to the timeline.
  int32_t panNewTracksFromMultichannel = 1;  // "Set Pan for New Tracks from Multichannel", metric 10895
  int32_t groupMultichannelStereoPairs = 1;  // "Group Multichannel Stereo Pairs", metric 10894
  // Where a track hidden in the mixer keeps its hidden mark ("Mix Console
  // Channel Visiblity not local", metric 11540): on, a flag of its own that
  // the project keeps; off, the track's hidden flag 0x4, which the timeline
  // follows too and a project opened again does not keep.
  int32_t mixConsoleVisibilityNotLocal = 1;
  int32_t splitStereoIntoMono = 0;         // metric 11105: a two-channel stream counts as multichannel
  int32_t splitAnyAudioFormat = 0;         // metric 10962: every reader's audio may be split by channel
  int32_t rotateAddedVideo = 1;            // metric 10989: added video takes the project's output rotation
  PasteRepeatSettings pasteRepeat;
  // Pasting events that play generated media: 1 each pasted event gets a
  // generator of its own (the last answer of the question).
  int32_t createNewGeneratorInstance = 1;  // "fCreateNewGeneratorInstance", metric 11214
  // One-channel clips made from media pick their channel by the channel word
  // (1002 first, 1001 second) instead of the take's channels.
  int32_t monoClipsByChannelWord = 0;      // metric 11215
  int32_t rippleMarkers = 1;               // "Ripple Markers", metric 11216: inserted time moves the markers
  // How a ripple moves the markers after the edit point (metric 10717): 0 those
  // in removed time go and regions are cut, 1 they shift and those pushed onto
  // one time collapse, 2 they shift and regions over the edit point stretch.
  int32_t markerShiftMode = 0;
  // A click in the event area that is not followed by a second one within the
  // system's double-click time leaves the edit cursor a zero-length time
  // selection: its edges take a drag as a selection's do.
  int32_t delayedClick = 0;                // "Enable Delayed Click", metric 11396
  // Where events dragged across tracks land when the move passes a selected
  // track or runs past the last one: on the first selected track in the drag's
  // direction, and on the last track instead of new tracks appended.
  int32_t crushDraggedToSelected = 0;      // "Crush Dragged Events To Selected"
  int32_t crushDraggedToBottom = 1;        // "Crush Dragged Events To Bottom"
  // The timeline's marker bars: the command marker bar was shown once (it had
  // content or a command marker was inserted; its markers are snap points and
  // ripple from then on, metric 10132), a keyframe marker was inserted (metric
  // 10234), and the command a new command marker starts with when it is more
  // than one character (metric 11203; else the built-in "URL").
  int32_t commandBarShown = 0;
  int32_t keyframeBarShown = 0;
  wchar_t defaultMarkerCommand[kDefaultMarkerCommandChars + 1] = {};
  wchar_t lastProjectFolder[260] = {};  // metric 11035
  wchar_t lastMediaFolder[260] = {};    // metric 10356
};
