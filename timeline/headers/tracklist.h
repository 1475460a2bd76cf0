// The track list: pane 1 of the main timeline strip, the column of track
// headers at the left of the event area, with its top strip level with the
// ruler, its bottom strip level with the scroll bar and a splitter along its
// right edge. This file holds the pane's state, its handler table and the
// part numbers its hit test answers.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/ui/qzslider.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZTRACK;
struct SkinBitmap;

// Flags of the track list state.
enum : uint32_t {
  kListRelayout = 0x1,
  kListAllMinimized = 0x2,
  kListEqualHeights = 0x4,
  kListHeightsWorkedOut = 0x8,
  kListHasBuses = 0x10,
  kListManyOutputs = 0x20,
  kListStereoOrBuses = 0x40,
  kListSendsShown = 0x80,
  kListSendsMode = 0x100,
  kListGangedDrag = 0x200,
  kListDragWritesAutomation = 0x400,
  kListNormalRateDragged = 0x800,
  kListRateInactive = 0x1000,
  kListTrackMaximized = 0x2000,  // one track fills the view
  kListDoubleClicked = 0x4000,   // the press in progress was a double click
};

// Hit parts of the track list.
enum : uint32_t {
  kPartSplitter = 1,
  kPartTrackBottom = 2,
  kPartTopStrip = 16,
  kPartTimeDisplay = 18,
  kPartBottomStrip = 32,
  kPartRateSlider = 34,
  kPartNormalRateSlider = 35,
  kPartRateText = 36,
  kPartHeader = 64,
  kPartAudioVolumeLabel = 66,  // an audio header's volume value box
  kPartParameterMenu = 69,     // the parameter button of a project with fewer than two sends
  kPartOutputMeter = 71,
  kPartNameBox = 72,
  kPartNumberBox = 73,
  kPartSlider1Label = 74,
  kPartSlider1 = 75,
  kPartSlider2 = 77,
  kPartPanSlider = 78,
  kPartPanLabel = 79,
  kPartInputMeter = 80,
  kPartFirstButton = 192,
  kPartMinimize = 193,
  kPartMaximize = 194,
  kPartLayers = 195,
  kPartKeyframeButton = 196,
  kPartMute = 197,
  kPartSolo = 198,
  kPartArm = 199,
  kPartOutput = 200,
  kPartInput = 201,
  kPartTrackFx = 202,
  kPartPanControl = 203,      // an audio header's surround pan control
  kPartTrackMotion = 206,
  kPartParentMotion = 207,
  kPartChildConnector = 208,
  kPartParameterButton = 209,
  kPartSlider2Label = 210,
  kPartCompositingMode = 212,
  kPartParentCompositing = 213,
  kPartKeyframeArea = 214,
  kPartPopupVolume = 222,     // an audio header's volume button that opens the pop-up fader
  kPartPhase = 215,
  kPartBypassMotionBlur = 218,
  kPartAutomationSettings = 219,
  kPartMakeChild = 220,
  kPartMakeParent = 221,
  kPartSliderMode = 223,      // the multipurpose slider's mode button
  kPartSendPlacement = 231,   // the pre/post volume button of the send the slider shows
  kPartGroupRow = 239,
  kPartGroupColumn = 240,
  kPartGroupName = 241,
  kPartGroupExpand = 242,
  kPartLastButton = 255,
};

// Drag modes of the track list.
enum : int32_t {
  kListDragNone = 0,
  kListDragPressed = 1,
  kListDragButton = 3,
  kListDragReorder = 4,
  kListDragWidth = 14,
  kListDragHeight = 15,
  kListDragSlider = 16,
  kListDragPanControl = 18,
  kListDragRate = 17,
  kListDragNothing = 19,
};

// Sizes of the pane.
constexpr int kSplitterWidth = 6;
constexpr int kListDefaultWidth = 250;
constexpr int kListMinimizedWidth = 3;
constexpr int kEventAreaMinWidth = 100;
constexpr int kCompositingIndent = 22;
constexpr UINT kTrackListHelpTopic = 38450;
constexpr UINT kTimeDisplayHelpTopic = 38500;

// The headers' spacing between elements.
constexpr int kHeaderSpacing = 4;

// Metrics of the headers, in pixels of the UI font.
struct HeaderMetrics {
  int32_t charWidth, charHeight;
  int32_t nameMargin;
  // The extent of the widest and of the tallest button glyph (headerglyphs.h) in the font.
  int32_t glyphWidth, glyphHeight;
  int32_t buttonSize;
  int32_t labelHeight, secondLine, lineHeight;
  int32_t buttonGap, buttonMargin, fourChars;
  int32_t anyWidth;
  int32_t labelColumn;
  int32_t automationModeWidth;
  int32_t tenChars;
  int32_t prePostWidth;
  int32_t outputWidth;
  int32_t rowStep, sliderThickness;
  int32_t groupHeaderHeight;
  int32_t groupLaneWidth;  // the bracket column a group's tracks stand indented beside
};

// One slider of a header: its rectangle, range and the control it shows.
struct HeaderSlider {
  RECT rect;
  int32_t control;
  int32_t minimum, maximum;
};

// The rectangles of one track's header, in strip coordinates (empty: not shown).
struct HeaderLayout {
  QZTRACK* track;
  uint32_t pressed;  // the part shown pressed, 0 none
  RECT body;
  RECT numberBox, minimize, maximize, nameBox;
  RECT mute, solo, arm, trackFx, automation, trackMotion, bypassBlur;
  RECT makeChild, makeParent;
  // The compositing mode button; on a compositing parent the parent's motion
  // and compositing mode buttons under the minimise and maximise tabs.
  RECT compositing, parentMotion, parentCompositing;
  // On a compositing parent: the column from its row's foot to its last
  // child's, which selects the parent with its children.
  RECT childConnector;
  // Tracks with keyframe lanes: the button showing or hiding them, and the
  // header's side of the lanes while they show.
  RECT keyframeButton, keyframeArea;
  RECT label1, label2;
  HeaderSlider slider1, slider2;
  // Audio headers: the phase-invert button, the output and record-input
  // buttons (`*Wide`: labelled with the bus or input's name) and the pan
  // slider with its value box.
  RECT phase, output, input;
  // A one-row audio header without room for its volume slider: the button
  // that opens the pop-up volume fader.
  RECT popupVolume;
  BOOL outputWide, inputWide;
  RECT panLabel;
  HeaderSlider pan;
  // An audio track routed to the master of a 5.1 project: the surround pan
  // control in its column at the header's right (instead of the pan slider),
  // a plain button that opens the surround panner when the header is too
  // small for it.
  RECT panControl;
  BOOL panControlButton;
  // The multipurpose slider's mode button (beside its label2 value box) and
  // the pre/post volume button of the send it shows, without its text when
  // `sendPlacementNoLabel`.
  RECT sliderMode, sendPlacement;
  BOOL sendPlacementNoLabel;
  // The automation button without its mode text.
  BOOL automationCompact;
  // A video track below one at least as deep: make child can nest it.
  BOOL canNest;
  // The level meters: the output meter column or row, and the record input
  // meter of an armed track with its label.
  RECT outputMeter, outputMeterLabel, inputMeter, inputMeterLabel;
  // Audio headers while control-surface devices exist: one column per device
  // at the header's left, in the colour of each device that shows the track.
  RECT surfaceStrip;
  // The group header row above a group's first track, with its expand
  // button and name box, and the bracket column beside a group's tracks.
  RECT groupRow, groupExpand, groupName, groupColumn;
  // The slider values (slider 1, slider 2, pan) the header last showed while
  // its controls followed the play position; kept across layouts.
  int32_t shownValue[3];
};

// The skin's images of the list (elements of the program's skin set, read at
// every paint, so a skin loaded later shows at the next paint): an element
// without an image leaves its part in the colour scheme's colour.
struct TrackListSkin {
  const SkinBitmap* body;
  const SkinBitmap* selectedBody;
  const SkinBitmap* groupRow;
  const SkinBitmap* selectedGroupRow;
  const SkinBitmap* background;
};

struct TrackListState {
  uint32_t flags;
  int32_t firstVisible;
  int32_t audioParameter, sendCount;
  int32_t audioSendParameter;
  int32_t videoParameter, videoParameterCount;
  int32_t videoBusParameter;
  int32_t gangBase;
  RECT timeDisplay;
  int32_t colourCount;
  double rate, normalRate;
  TrackHeaderTexts texts;
  HeaderMetrics metrics;
  // Column width (the preference value of the main timeline) and its minimised state.
  int32_t width;
  BOOL minimized;
  RECT rows;  // the track-rows rectangle
  TrackListSkin skin;
  // Headers, one per track in list order, rebuilt by every layout.
  HeaderLayout* headers;
  int32_t headerCount, headerCapacity;
  // The vertical view and rows the headers were laid out for.
  int32_t laidPosition, laidExtent, laidHeight;
  RECT laidRows;
  // The drag in progress.
  int32_t savedWidth;
  int32_t dragTrack;          // index of the track whose control or button is held
  uint32_t dragPart;
  int32_t anchorTrack;        // anchor of range selections
  // Reordering: the index the dragged tracks would land before, -1 none.
  int32_t dropIndex;
  // The kernel slider a held header slider's mouse messages go to (its id is
  // the track's index); it reports the drag back through the header.
  QzSlider heldSlider;
  // The kernel pan control a held surround pan control's messages go to
  // (`PanInst_GetSize` bytes, allocated at the press), null otherwise.
  struct QzPan* heldPan;
  // Ganged slider change: the tracks taking part and their base values.
  int32_t* gangBases;         // one per track, in list order
  int32_t gangCount;
  BOOL controlUndoOpen;
  // A header's value or full-name tip is shown, and whose control it is.
  BOOL tipShown;
  uint32_t tipPart;
  int32_t tipTrack;
  // When the list was last pressed (GetTickCount), once it was.
  DWORD lastPressTick;
  BOOL pressTimed;
  // The press that closed the pop-up volume fader from outside it (it stays
  // queued for the window pressed): its time and screen point, once one did.
  DWORD popupClosingPressTime;
  DWORD popupClosingPressPos;
  BOOL popupClosedByPress;
  // Height drag: the row height and minimised flag before it.
  int32_t savedHeight;
  uint32_t savedHeightFlags;
  // The playback-rate controls of the bottom strip.
  RECT rateText, shuttle, normalSlider;
  RECT normalRateText;  // below the rate text: the normal rate while its slider is dragged
  RECT laidBottom;  // the bottom strip they were laid out in
  // The slider mapping the controls were last laid out with ("Linear Scrub",
  // "Maximum Scrub speed"): a change clips the normal rate to the new bound.
  BOOL rateMappingLaid;
  int32_t laidLinearScrub;
  double laidMaxScrub;
  // Right-button press: the part and track the context menu is for.
  BOOL rightPressed;
  uint32_t menuPart;
  int32_t menuTrack;
  POINT rightPressPoint;  // a release beyond twice the drag threshold was a drag: no menu
  // A click on a compact multipurpose value box (no mode button beside it):
  // the mode menu waits for the double-click time, so that a double click
  // types the send level instead; the track it opens on.
  BOOL modeMenuPending;
  int32_t modeMenuTrack;
  // The audio headers' level meters (trackmeters.h); their shared settings
  // are the preference block's (g_appPrefs.trackMeters).
  struct HeaderMeters* meters;
};

// Points the list at the skin's images of its headers, group rows and
// background (the program's skin set).
void TrackList_ApplySkin(TrackViewContext* ctx);
// The sizes the preferences give the headers ("Desired group header height
// for drawing", "Width of grouping lane") taken again by the main
// timeline's track list, its rows and headers laid out again: a change made
// in the Preferences shows at once.
void TrackList_ApplySizePreferences();
// Fills a part with its skin image, repeated from the part's corner or from
// `origin` (a control over a header body continues the body's image); false
// (nothing drawn) without one.
bool TrackList_FillSkin(HDC dc, const RECT& rect, const SkinBitmap* element);
bool TrackList_FillSkin(HDC dc, const RECT& rect, POINT origin, const SkinBitmap* element);

// The pane's handler table.
const TrackViewPaneHandlers* TrackList_PaneHandlers();
// The state of a strip's track list; null when the strip has none.
TrackListState* TrackList_GetState(const TrackViewContext* ctx);

int TrackList_Init(TrackViewContext* ctx, TrackViewPane* pane, int destroy);
void TrackList_Layout(TrackViewContext* ctx, TrackViewPane* pane, RECT* free);
uint32_t TrackList_HitTest(TrackViewContext* ctx, TrackViewPane* pane, int x, int y);
// What a drop of media over the track list does, from the drop's hit code
// (pane << 16 | part): the splitter 7, the grip of the docked time display 6,
// the time display 5, any other part of the list 8 (its rows are the rows
// of the tracks), a code of no pane 0.
int TrackView_DropTrackListKind(uint32_t hitCode);
// While a header slider is dragged: its value as a tooltip 18 pixels under the
// pointer, replaced when the text changes.
void TrackList_ShowValueTip(TrackViewContext* ctx);
LRESULT TrackList_OnMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam, LPARAM lparam);
void TrackList_Paint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip);
LPCWSTR TrackList_GetCursor(TrackViewContext* ctx, TrackViewPane* pane, uint32_t hitCode);
LRESULT TrackList_OnNotify(TrackViewContext* ctx, TrackViewPane* pane, UINT code, WPARAM wparam, LPARAM lparam);
LRESULT TrackList_OnHelp(TrackViewContext* ctx, TrackViewPane* pane, WPARAM wparam, LPARAM lparam);

// The header parts a click may give the keyboard focus to (notification 1845).
bool TrackList_PartTakesFocus(const TrackViewContext* ctx, uint32_t part);
// Whether a point of the list lies on a track's header row (its splitter edge
// included): a click there gives the list the keyboard focus whatever part it hits.
bool TrackList_PointOnTrackHeader(TrackViewContext* ctx, int x, int y);
// The help topic at a point of the pane.
UINT TrackList_HelpTopicAt(const TrackViewContext* ctx, int x, int y);
// Header metrics in the UI font.
void TrackList_ComputeMetrics(HDC dc, HeaderMetrics* metrics);
// Lays out every header (the rows follow the event area's row layout).
void TrackList_LayoutHeaders(TrackViewContext* ctx);
// The header of the track at the index, null when there is none.
HeaderLayout* TrackList_HeaderAt(TrackViewContext* ctx, int index);
// Column width: resizing keeps it within 12..16384; minimising shows 3 pixels.
void TrackView_SetTrackListWidth(TrackViewContext* ctx, int32_t width);
// Minimising while the strip's keys are on the list (or another pane but the
// event area) hands them to the event area.
void TrackView_SetTrackListMinimized(TrackViewContext* ctx, BOOL minimized);
void TrackView_ToggleTrackListMinimized(TrackViewContext* ctx);

// Edits the track's name (or, with `group`, the name of the group it heads)
// in an edit box over `rect`; Enter renames it in one undo step.
LRESULT TrackList_RenameInPlace(TrackViewContext* ctx, QZTRACK* track, const RECT* rect, BOOL group = FALSE);
// Reordering by dragging headers: the drop line while a drag runs.
void TrackList_BeginTrackDrag(TrackViewContext* ctx, int x, int y);
void TrackList_TrackDragMove(TrackViewContext* ctx, int x, int y);
void TrackList_EndTrackDrag(TrackViewContext* ctx, int x, int y, BOOL commit);
void TrackList_PaintDropLine(TrackViewContext* ctx, HDC dc);
// The index the dragged tracks land before for a point at y.
int TrackList_DropIndexAt(TrackViewContext* ctx, int y);
// The tooltip of a header part: its fixed text, the value of a slider, or the
// full name when the name box cuts it; empty when the part has none.
void TrackList_TooltipText(TrackViewContext* ctx, const HeaderLayout* header, uint32_t part, wchar_t* text,
                           int capacity);
