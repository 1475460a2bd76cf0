// The bus rows of a timeline strip: below its track rows, one row for the
// video bus (while the video bus track is shown) and one row per audio bus of
// the mixer (while bus tracks are shown), each with its header in the track
// list's column, its envelopes and its keyframe lanes. This file holds the
// records every part of the bus rows shares: the row record of one row, the
// header laid out in it, and the strip's state of its rows.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/ui/qzslider.h"

class MixerChannel;
class STrackViewBusContext;
struct QzMeter;
struct QzPan;
struct QZPROJECT;
struct TrackViewContext;

// Hit parts of the bus header area (track list pane: 65536 + part).
enum : uint32_t {
  kBusPartAreaSplitter = 38,  // between the track rows and the bus rows
  kBusPartRowBody = 2048,     // the area without a row, or a row's body
  kBusPartFader = 2049,
  kBusPartVolumeText = 2050,
  kBusPartVolumeText2 = 2051,
  kBusPartPanSlider = 2052,
  kBusPartIcon = 2054,        // the number box or the video bus icon
  kBusPartRowEdge = 2055,     // a row's bottom edge: the height drag
  kBusPartOutputMeter = 2056,
  kBusPartFadeSlider = 2057,  // the video bus row's fade slider
  kBusPartFadeLabel = 2058,
  kBusPartNothing = 2059,     // a row without a header
  kBusPartFirstButton = 2176,
  kBusPartMinimize = 2177,
  kBusPartMaximize = 2178,
  kBusPartKeyframeToggle = 2180,
  kBusPartName = 2181,
  kBusPartSolo = 2182,
  kBusPartMute = 2183,
  kBusPartOutput = 2184,
  kBusPartBypass = 2185,      // the video bus's bypass of its FX and envelopes
  kBusPartInput = 2186,
  kBusPartFx = 2187,
  kBusPartPanControl = 2188,
  kBusPartSelector = 2208,    // the video bus row's multipurpose selector
  kBusPartKeyframeLane = 2212,
  kBusPartAutomation = 2217,
  kBusPartMultiSlider = 2220,
  kBusPartModeButton = 2224,
  kBusPartSliderLabel = 2228,
  kBusPartSendPlacement = 2232,
  kBusPartFxPlacement = 2236,
  kBusPartLastButton = 2303,
};

// Hit parts of the bus rows pane (pane 15).
enum : uint32_t {
  kBusRowPartRow = 1,
  kBusRowPartNone = 2,
  kBusRowPartSplitter = 0x0F,
  kBusRowPartSelectionStart = 0xFD,
  kBusRowPartSelectionEnd = 0xFE,
  kBusRowPartEnvelopes = 0x400,
  kBusRowPartKeyframes = 0x500,
};

// The touch source of the bus headers' value edits.
constexpr int32_t kBusValueSource = 5;

// A minimised bus row's height, the limits of a stored one and the height every row is reset to.
constexpr int32_t kBusRowMinimized = 23;
constexpr int32_t kBusRowMaximum = 1000;
constexpr int32_t kBusRowResetHeight = 46;
// The splitter band along the pane's top.
constexpr int kBusRowsSplitter = 6;

// One slider of a bus header: its rectangle, range and what it shows (a
// multipurpose slider mode: 0 volume, 2 pan, 256 + n send to bus n, 512 + n FX send n).
struct BusHeaderSlider {
  RECT rect;
  int32_t mode;
  int32_t minimum, maximum;
};

// The header of an audio bus row, laid out in its row (strip coordinates; an
// empty rectangle is an element not shown).
struct BusHeader {
  RECT rect;  // the header's rectangle inside the row
  RECT numberBox, minimize, maximize, nameBox;
  RECT mute, solo, automation, fx, fxPlacement, output, input;
  BOOL outputWide, inputWide;
  RECT volumeText, volumeText2;
  BusHeaderSlider fader;
  RECT panText;
  BusHeaderSlider pan;
  RECT panControl;
  BOOL panControlButton;
  RECT outputMeter;
  RECT keyframeToggle, keyframeLane;
  RECT modeButton, sliderLabel, sendPlacement;
  BusHeaderSlider slider;  // the multipurpose slider (a send level)
  BOOL sendPlacementNoLabel;
  int32_t sendTargetCount;
  int32_t sliderMode;      // 256 + n a send to bus n, 512 + n to FX send n, 0 none
  int32_t rows;            // the rows the header has
  uint32_t pressed;        // the part drawn pressed
  BOOL modeMenuOpen;
  BOOL fxSplit;            // the FX button has a drop part: its automation menu
  BOOL fxMenuOpen;         // the FX automation menu is up
  BOOL panRow;             // the bus has a pan slider row
  BOOL stereoFader;        // the fader sets the two channels of the static gain
  BOOL laid;
};

// The video bus row's header (one for the program, hung on the strip's video row).
struct VideoBusHeaderState {
  uint32_t flags;          // 0x8000 the selector's menu is open
  RECT iconRect, minimizeButton, maximizeButton, keyframesButton, nameBox;
  RECT muteButton, fxButton, automationButton, bypassButton;
  RECT fadeLabel;
  BusHeaderSlider fadeSlider;
  RECT selectorBox;
  BusHeaderSlider multiSlider;
  RECT fxListArea;
  int32_t labelColumnWidth;
  int32_t labelColumnKey;
};

// The record of one row: where it lies, its keyframe area and its header.
struct BusRowRecord {
  RECT rowRect;          // the row in strip pixels (the pane's band)
  RECT keyframeRect;     // the keyframe lanes at the row's bottom; empty without
  int32_t controlsBottom;
  int64_t visibleStart, visibleDuration;
  int32_t kind;          // 3 the video bus row, 6 an audio bus row
  BusHeader header;
  QzMeter* meter;        // the header's level meter while it shows one
  // The free routine the bus context calls when it lets the record go.
  static void Free(void* record);
};
constexpr int32_t kRowRecordVideoBus = 3;
constexpr int32_t kRowRecordBus = 6;

// The strip's bus rows.
struct BusRowsState {
  // The rows' vertical placement (the area's geometry).
  int32_t areaHeight;      // "Bus Track Ruler Height" (BusRows_RulerHeight)
  int32_t visibleHeight;
  int32_t scrollOffset;    // always at a row's top
  int32_t firstRow;
  int32_t firstRowHeight;
  int32_t totalHeight;
  int32_t tallestRow;
  int32_t extent;
  BOOL fillMode;           // every row is one page tall (a row was maximised)
  int32_t lastVisibleBottom;
  int32_t tallestSurroundRow;
  // Focus, selection anchor and the minimise-all state.
  int32_t focusedRow;
  int32_t anchorRow;
  BOOL focusValid;
  BOOL hasFocus;
  BOOL focusChanged;
  BOOL allMinimized;
  // The vertical zoom of the rows (a pixel offset from the default height).
  int32_t zoomLevel;
  int32_t zoomLimit;
  int32_t defaultZoom;
  BOOL zoomTracking;
  BOOL liveResize;
  // The last hit: row, video row, bus, video context, the element's rectangle.
  int32_t hitRow;
  BOOL hitVideo;
  MixerChannel* hitBus;
  int32_t hitVideoIndex;
  RECT hitRect;
  // The slider whose value tip shows (0 when none does), and its row.
  uint32_t valueTipPart;
  int32_t valueTipRow;
  uint32_t pressedCode;
  // The drag of the pane and of the header area.
  int32_t dragMode;
  POINT pressPoint;
  int64_t pressTime;
  uint32_t pressPart;      // the pane's part under the press (0xFD, 0xFE an edge of the selection)
  int32_t heightAtPress;
  int32_t savedValue;
  int32_t savedHeight;
  int32_t drawnHeight;
  BOOL doubleClick, tripleClick;
  LONG lastDoubleTime;
  POINT lastDoublePoint;
  BOOL rightArmed;
  // Reordering: the drop marker row while it shows.
  int32_t dropRow;
  BOOL dropShown;
  // The video bus row: its record and header, and what its multipurpose slider edits.
  BusRowRecord videoRecord;
  VideoBusHeaderState video;
  int32_t videoMultiMode;  // 131 motion blur, 132 supersampling
  // A held kernel control of a header: the bus (null the video row), the
  // part, the slider, or the pan control.
  MixerChannel* heldBus;
  uint32_t heldPart;
  QzSlider heldSlider;
  QzPan* heldPan;
  BOOL heldEditGroup;
  // The value tip's control (-1 none) while a slider is dragged.
  int32_t valueTipMode;
};

// The state of the strip's bus rows; null when the strip has none.
BusRowsState* BusRows_State(const TrackViewContext* ctx);
// The program-wide settings of the bus rows.
struct BusRowSettings {
  int32_t paneHeight = 0;        // the stored pane height minus 5
  int32_t paneRestoreHeight = 0; // the last stored height that was neither the minimum nor the maximum
};
extern BusRowSettings g_busRowSettings;
