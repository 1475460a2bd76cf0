// The record of one track-view strip: its state, its seventeen panes and the
// three tables its owner supplies (pane handlers, transport, host). The strip
// knows no tracks or events; owners give it pane kinds through these tables.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "framework/appprefs.h"

struct QZPROJECT;
struct tQZLIST;
struct TrackViewContext;
struct TrackViewPane;
struct VisibleItemList;

constexpr int kTrackViewPaneCount = 17;

// Pane indices with a fixed role.
constexpr int kPaneEventArea = 0;
constexpr int kPaneTrackList = 1;
constexpr int kPaneHorizontalBar = 2;
constexpr int kPaneVerticalBar = 3;
constexpr int kPaneMarkerBar = 4;
constexpr int kPaneRuler = 6;
constexpr int kPaneBottomToolbar = 8;
constexpr int kPaneBusVerticalBar = 14;
constexpr int kPaneBusRows = 15;
constexpr int kPaneTimeBoxes = 16;

// State word bits.
enum : uint32_t {
  kStateCaretShown = 0x1,
  kStatePlaying = 0x2,
  kStateStepping = 0x4,
  kStateFollowSuspended = 0x20,
  kStateFollowScrolled = 0x40,
  kStateCentredFollow = 0x80,
  kStateFollowJumpPending = 0x100,
  kStateLoopOn = 0x200,
  kStateTooltipActive = 0x800,
  kStateHitWantsTooltip = 0x1000,
  kStateTooltipTextChanged = 0x2000,
  kStateDragSelecting = 0x4000,
  kStateDragBetweenMarkers = 0x8000,
  kStateRowAlignedResize = 0x80000,
  kStateNoModifierCursor = 0x1000000,
  kStateNoBlitScroll = 0x10000000,
  kStateMiddleScrolling = 0x20000000,
};

// Interaction flag bits.
enum : uint32_t {
  kInteractHitStale = 0x2,
  kInteractThumbnailsPending = 0x8,
  kInteractTrackMinHeights = 0x10,
  kInteractCaretBlinkPending = 0x40,
};

// Pane flag bits the strip reads.
enum : uint32_t {
  kPaneFlagDibPaint = 0x10,
  kPaneFlagRunPastEnd = 0x20,
  kPaneFlagFixedVertical = 0x40,
  kPaneFlagOwnVerticalResize = 0x100,
  kPaneFlagNoHitTest = 0x2000000,
  kPaneFlagTabLeaves = 0x4000000,
  kPaneFlagAsksFocus = 0x8000000,
};

// Drag modes with a meaning for the strip itself.
constexpr int32_t kDragModeMiddleScroll = 23;
constexpr int32_t kDragModeNoHitTest = 24;

// Timer ids of the strip window.
enum : UINT_PTR {
  kTimerHost = 2,
  kTimerTooltipHide = 3,
  kTimerScrubEnd = 4,
  kTimerDelayedKey = 5,
  kTimerDeferredCursor = 6,
  kTimerCaret = 7,
  kTimerLengthAnimation = 8,
  kTimerAutoScroll = 9,
  // The track list's deferred click (its pane takes it as WM_TIMER).
  kTimerTrackListClick = 10,
};

// Notification codes of OnNotify and private pane messages.
enum : UINT {
  kNotifyKeyDown = WM_KEYDOWN,
  kNotifyKeyUp = WM_KEYUP,
  kNotifyCaretSize = 1843,
  kNotifyCaretPosition = 1844,
  kNotifyFocusPane = 1845,
  kMsgAutoScrollTick = 1847,
  kNotifyKeyCommand = 1848,
  // The strip's marker lists were changed from outside: panes that keep
  // markers sort and index them again.
  kNotifyMarkersChanged = 1849,
  // The focus track changed (wParam its index): the event area's tool
  // follows it (the envelope tool edits the new focus track's envelopes).
  kNotifyFocusTrackChanged = 1850,
  // Ctrl+Shift+wheel over the strip (wParam the signed steps, later in time
  // toward the user; lParam 1 when Alt makes them frames): the event area
  // nudges its selected events, or changes the rate while playing, and
  // answers 1; 0 leaves the strip to nudge the cursor.
  kNotifyWheelNudge = 1851,
};

// Private messages the strip sends to itself for the host.
enum : UINT {
  kMsgPasteInsert = 0x7f07,
  kMsgSelectAll = 0x7f09,
};

// Asks a pane where one of its items takes a click, for what drives the
// strip from outside as a user would (the journeys): wParam the pane's
// index, lParam a RECT whose left member holds the item's index going in
// and which comes back as the rectangle of the click, in the strip's client
// coordinates. 1 when the item is shown, else 0. The main timeline's event
// area answers with an event's FX button (eventbuttons.h), from item
// 0x10000 on, an event's snap-offset marker (snapoffset.h), and from item
// 0x20000 on, an event's box as its fade handles lie in it (fadedrag.h), the bus rows
// with the video output row's name box (item 0), the mute button of the
// first audio bus row shown (item 1), the splitter above the rows (item 2),
// the video output row's FX button (item 3), automation button (item 4),
// fade slider (item 5), selector box (item 6) and multipurpose slider (item
// 7), the bus icon of the n-th audio bus row from the top (item 16 + n) and
// its header's FX button (item 0x1000 + n),
// the track list with a
// track's multipurpose value box (item 2n for track n), its mode button
// (item 2n + 1), from item 0x10000 on its whole header (0x10000 + n) and from
// item 0x50000 on its FX button (0x50000 + n), the time ruler with a place of its own away from the
// cursor's handle (item 0), the bottom toolbar with the button of the
// command given as the item, the scroll bars with the part given as the item
// (kBarArrowBack ... kBarSecondBox, timeline/view/trackviewbarparts.h).
constexpr UINT kMsgPaneItemRect = 0x7f10;

// Wheel answer that tells the strip a pane took the wheel.
constexpr LRESULT kWheelHandled = 105;

struct TrackViewPaneHandlers {
  int (*Init)(TrackViewContext* ctx, TrackViewPane* pane, int phase);
  void (*Layout)(TrackViewContext* ctx, TrackViewPane* pane, RECT* freeRect);
  uint32_t (*HitTest)(TrackViewContext* ctx, TrackViewPane* pane, int x, int y);
  LRESULT (*OnMessage)(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam, LPARAM lparam);
  void (*Paint)(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip);
  LPCWSTR (*GetCursor)(TrackViewContext* ctx, TrackViewPane* pane, uint32_t hitCode);
  void (*OnToolChange)(TrackViewContext* ctx, TrackViewPane* pane, int phase, int tool);
  LRESULT (*OnNotify)(TrackViewContext* ctx, TrackViewPane* pane, UINT code, WPARAM wparam, LPARAM lparam);
  LRESULT (*OnHelp)(TrackViewContext* ctx, TrackViewPane* pane, WPARAM wparam, LPARAM lparam);
};

struct TrackViewTransport {
  void (*Play)(TrackViewContext* ctx, int mode);
  void (*PlayRange)(TrackViewContext* ctx, int64_t start, int64_t end, int64_t loopStart, int64_t loopLength,
                    int loop, double rate);
  int (*Stop)(TrackViewContext* ctx, int moveCursor);
  void (*PlayFrom)(TrackViewContext* ctx, int64_t time);
  void (*Step)(TrackViewContext* ctx, int forward);
  void (*StepEnd)(TrackViewContext* ctx);
  void (*PlaybackChanged)(TrackViewContext* ctx, int started);
  int64_t (*GetPosition)(TrackViewContext* ctx);
  void (*Record)(TrackViewContext* ctx, int arg);
};

struct TrackViewHost {
  LRESULT (*OnHelp)(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT (*OnCommand)(TrackViewContext* ctx, WPARAM wparam, LPARAM lparam);
  LRESULT (*OnAppCommand)(TrackViewContext* ctx, WPARAM wparam, LPARAM lparam);
  LRESULT (*OnNotify)(TrackViewContext* ctx, WPARAM wparam, LPARAM lparam);
  LRESULT (*OnEditMessage)(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT (*OnSettingChange)(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT (*OnPalette)(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT (*OnOwnerDraw)(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT (*OnPrivate)(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam);
  void (*OnFocusPane)(TrackViewContext* ctx, int pane, int phase);
  void (*OnCursorSet)(TrackViewContext* ctx, uint32_t flags);
  void (*OnLoopChanged)(TrackViewContext* ctx, int phase);
  void (*GetDisplayState)(TrackViewContext* ctx, int64_t time, uint32_t* word);
  void (*OnVisibleRangeChanging)(TrackViewContext* ctx, int64_t* start, int64_t* duration);
  void (*FilterSelection)(TrackViewContext* ctx, int64_t* cursor, int64_t* length);
  int (*Zoom)(TrackViewContext* ctx, int horizontal, int vertical);
  int (*VerticalZoomStep)(TrackViewContext* ctx, int direction);
  void (*SetVerticalRange)(TrackViewContext* ctx, int32_t position, int32_t extent, uint32_t flags);
  void (*OnVerticalZoomSlider)(TrackViewContext* ctx, int32_t position, int32_t level);
  // The strip's marker list was edited through its bars (null: nothing to tell).
  void (*OnMarkersEdited)(TrackViewContext* ctx);
  // Minimises every track row unless all already are (the zoom-tool
  // button's double click; null: the strip's rows have no minimised state).
  void (*MinimizeAllRows)(TrackViewContext* ctx);
};

// Data of the horizontal bar pane (timeline length and zoom).
struct TrackViewHorizontalData {
  int64_t timelineLength;
  int64_t lengthAnimationStep;
  int32_t lengthAnimating;  // the view widens to a grown timeline on timer ticks
  int32_t zoomLevel;
  int32_t zoomOutLimit;
  // Layout of the bar's parts (client x), set by its Layout.
  int32_t usableLength;
  int32_t trackStartX, trackEndX;
  int32_t zoomInX, sliderX, zoomOutX, cornerX;
  RECT thumb;  // set by every paint, read by the hit test
  uint32_t pressedPart;
};

// Data of the vertical bar panes.
struct TrackViewVerticalData {
  int32_t contentExtent;
  int32_t zoomLevel;
  int32_t zoomLimit;
  int32_t defaultZoom;
  // Layout of the bar's parts (client y).
  int32_t usableLength;
  int32_t boxMarkerEndY, boxSecondEndY;
  int32_t trackStartY, trackEndY;
  int32_t zoomInY, sliderY, zoomOutY, cornerY;
  RECT thumb;
  uint32_t pressedPart;
};

// Data of the event area pane.
struct TrackViewEventAreaData {
  int32_t tool;
  const TrackViewPaneHandlers* toolTables[5];
  int32_t rememberedTool;
  RECT scrollRect;
  RECT clientCopy;
  int32_t scrollPhase;  // 0 to 4095
};

struct TrackViewPane {
  const TrackViewPaneHandlers* handlers;
  uint32_t flags;
  RECT rect;
  int32_t width;
  int32_t height;
  uint32_t hitBase;
  union {
    TrackViewHorizontalData horizontal;
    TrackViewVerticalData vertical;
    TrackViewEventAreaData eventArea;
    uint8_t raw[96];
  } data;
};

struct TrackViewSelection {
  int64_t cursor;
  int64_t length;
};

struct TrackViewPendingKey {
  uint32_t flags;  // 1 pending, 2 cancelled, 4 firing
  uint32_t deadline;
  uint32_t key;
  uint32_t keyData;
  uint32_t timerId;
  int32_t focusPane;
};

// Flags of the pending key.
enum : uint32_t { kKeyPending = 0x1, kKeyCancelled = 0x2, kKeyFiring = 0x4 };

// Auto-scroll flag bits.
enum : uint32_t {
  kAutoHorizontal = 0x1,
  kAutoRows = 0x2,
  kAutoNoBlit = 0x4,
  kAutoUpdateEachStep = 0x8,
  kAutoReverse = 0x10,
  kAutoSlow = 0x20,
  kAutoPastEnd = 0x40,
  kAutoMiddleButton = 0x80,
};

// One button of a strip toolbar.
struct TrackViewToolbarButton {
  RECT rect;  // left == right: not shown
  int16_t image;
  int16_t hideLevel;
  int32_t command;  // 0 a separator
  uint8_t state;    // 0x1 checked, 0x4 enabled, 0x8 hidden
  uint8_t style;    // 0x1 separator, 0x80 repeats while held
  uint8_t reserved[2];
  int32_t group;    // the More buttons command that lists it when it has no room
  int32_t extra;    // 0x1 a drop-down button
};

constexpr int kToolbarMaxButtons = 24;

// The toolbar block of a strip (pane 8).
struct TrackViewToolbar {
  uint32_t pressedButton;  // hit code of the button held down
  HIMAGELIST images[3];    // normal, hot, disabled
  int32_t imageWidth, imageHeight;
  RECT buttonArea;
  int32_t definitionId;    // 102 to 105
  int32_t buttonCount;
  TrackViewToolbarButton buttons[kToolbarMaxButtons];
};

// A millisecond clock; the strip's auto-scroll reads it (tests give their own).
typedef uint32_t (*TrackViewClock)();

struct TrackViewContext;
// What a right click on time box 1 to 3 opens (the menu at the screen point,
// the keys of its items named from the lists).
using TimeBoxMenuHandler = int (*)(TrackViewContext* ctx, TrackViewPane* pane, int box, POINT screen,
                                   const tQZLIST* const* lists, int listCount);

struct TrackViewContext {
  HWND window;
  HFONT font;
  void* owner;  // its first member is the owner window
  int32_t clientWidth, clientHeight;
  uint32_t state;
  uint32_t interaction;
  QZTIMESETTINGS timeFormat;
  TrackViewPane* panes[kTrackViewPaneCount];

  // Drags.
  int32_t dragStartX, dragStartY;
  int64_t dragAnchor;
  int32_t dragStartVertical;
  int32_t dragMode;
  int32_t lastDragX, lastDragY;
  int32_t dragThresholdX, dragThresholdY;

  // Edge auto-scroll.
  uint32_t autoFlags;
  uint32_t autoLastTick;
  uint32_t autoLastStepTick;
  int32_t autoSpeed;
  int32_t autoStepDivisor;
  RECT autoRect;  // inner rectangle grown by the margins
  int64_t autoLimits[4];
  POINT autoPoint;  // the point the dragging pane last reported
  BOOL autoRunning;
  TrackViewClock clock;

  // Hit test.
  uint32_t hitCode;
  int32_t hitX, hitY;

  // Host timer.
  UINT_PTR hostTimerId;
  UINT hostTimerNextPeriod;
  void (*hostTimerCallback)(TrackViewContext* ctx);

  // Grid and frames.
  double gridSpacing;
  double frameQuantum;
  double defaultGrid;
  double frameDuration;

  // Hover frame.
  uint32_t hoverId;
  RECT hoverRect;
  const RECT* hoverClip;
  void (*hoverPainter)(TrackViewContext* ctx, HDC dc, const RECT* rect, uint32_t id, int draw);

  int32_t transportState;
  int64_t returnCursor;
  int32_t pendingDeselection;
  int32_t offscreenNesting;
  int32_t selectionChangeCount;

  // Tooltips.
  HWND tooltip;
  TOOLINFOW toolInfo;
  wchar_t tooltipText[256];
  RECT tooltipHideRect;
  BOOL trackingToolAdded;
  wchar_t trackingText[81];

  // Context menu request.
  uint32_t menuHitCode, menuFlags;
  POINT menuPoint;

  HWND trackListWindow;
  RECT timeReadouts[3];
  uint32_t* settings;  // owner settings block (main timeline), bit 0x1000 turns scrubbing off

  TrackViewPane paneRecords[kTrackViewPaneCount];
  const TrackViewTransport* transport;
  const TrackViewHost* host;

  // Caret and focus.
  int32_t caretWidth, caretHeight;
  int32_t focusPane;
  TrackViewPendingKey pendingKey;

  // Playback.
  int32_t playLineX;
  int32_t playLineOffset;
  int64_t playPosition;
  int64_t viewAtPlayStart, cursorAtPlayStart;

  // Loop, cursor and selection.
  int64_t loopStart, loopLength;
  int64_t savedLoopStart, savedLoopLength;
  int64_t cursor;
  int64_t selectionLength;
  int32_t selectionX, selectionWidth;

  // Horizontal view.
  int64_t visibleStart, visibleDuration;
  int32_t width;
  int32_t rightMargin;
  double timePerPixel;

  // Vertical view.
  int32_t verticalPosition, verticalExtent;
  int32_t height;
  int32_t bottomMargin;
  double verticalScale;
  int32_t firstRow, trackCount;
  QZPROJECT* project;
  int32_t rowUnit;
  int32_t verticalLimit;
  // A second vertical level, 0 to 24, of a strip whose host steps it with the
  // keyboard's vertical zoom (the main timeline, whose vertical zoom is its
  // track heights).
  int32_t secondVerticalLevel;

  // Selection history ring.
  TrackViewSelection history[5];
  int32_t historyRead, historyCount, historyArmed, historyWrite;

  int32_t enables[3];
  tQZLIST* markerList;
  HDC paneCacheDC;
  HGDIOBJ paneCacheBitmap;
  int32_t focusTrack;
  tQZLIST* selectedEvents;
  // The event clipboard this strip last placed on the Windows clipboard,
  // reached through the place that holds it (null once released).
  tQZLIST* const* clipboardList;

  // Off-screen bitmap.
  HGDIOBJ offscreenOldBitmap;
  HBITMAP offscreenBitmap;
  HDC offscreenDC;
  int32_t offscreenCx, offscreenCy;
  int32_t cacheDirty;
  RECT cachedColumns;  // the event area's columns the off-screen DC holds
  int32_t offscreenMode;  // 0 none, 5 whole window
  const BITMAPINFO* paintBitmapInfo;
  const RECT* paintRect;
  void* paintBits;
  HDC paintDC;

  // Blinking caret.
  BOOL caretCreated;

  // The event area's item list, kept between paints, and the longest event
  // of each track it looked at.
  VisibleItemList* visibleItems;
  struct TrackViewReachCache* reachCache;

  // Time boxes (start, end, length) with their icons: the toolbar's and
  // those of the time-box pane.
  RECT toolbarBoxes[3], toolbarBoxIcons[3];
  RECT paneBoxes[3], paneBoxIcons[3];
  HWND timeBoxEditor;
  int32_t editingBox;  // 1 to 3 while an editor is open
  // The boxes' menu: the strips whose ruler offers the time formats set it
  // when they are made; null (the others) opens nothing on a right click.
  TimeBoxMenuHandler timeBoxMenu;

  TrackViewToolbar toolbar;

  // Strip overlays drawn over the events: the snap line and the placement
  // bracket of the music-generation host.
  int32_t snapLineShown;
  int64_t snapTime;
  COLORREF snapLineColor;
  int32_t snapLineTop, snapLineBottom;
  int32_t snapLineFullHeight;
  int32_t bracketShown;
  int32_t bracketTrack;
  int64_t bracketStart, bracketLength;

  // The bus rows below the track rows (the bus rows pane's; null without it).
  struct BusRowsState* busRows;

  // Per-track row heights: when set, the vertical units of row `index` and of
  // the group header strip at its top (the main timeline's track list sets
  // it); without it every row is kRowUnits high.
  void (*rowUnitsOf)(const TrackViewContext* ctx, int index, int32_t* units, int32_t* groupHeaderUnits);
};
