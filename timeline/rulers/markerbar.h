// The marker bar panes of a strip: the marker bar (pane 4: the strip's
// combined marker list with the loop region), the command-marker bar (pane
// 10), the keyframe-marker list (pane 11) and the CD layout bar (pane 12).
// Their shared handler table, lists, layout and painting, the marker lines
// they cast across other panes, and the strip's sorted marker snap points.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/markers.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZPROJECT;

constexpr int kPaneCommandBar = 10;
constexpr int kPaneKeyframeMarkers = 11;
constexpr int kPaneCdBar = 12;

// Bar kinds (pane index - 10).
enum MarkerBarKind : int32_t {
  kBarMarkers = -1,
  kBarCommands = 0,
  kBarKeyframes = 1,
  kBarCd = 2,
};

// Pane flag bits of the bars (marker-line bits as the ruler's).
enum : uint32_t {
  kBarClickSelectsTime = 0x10,
  kBarNoLabels = 0x20,
  kBarLoopStrip = 0x40,
  kBarPrerenderedStrip = 0x80,
  kBarNumberedFlags = 0x100,
  kBarLabelsWhenFilled = 0x200,
  kBarMayHide = 0x1000000,
};

// Snap point kinds the bars add.
enum : int32_t {
  kSnapKindMarker = 6,
  kSnapKindRegion = 7,
  kSnapKindCdIndex = 8,
  kSnapKindCdTrack = 9,
  kSnapKindCommand = 10,
};

// The project change bit set when the marker snap points were rebuilt.
constexpr uint32_t kChangeMarkerSnapPoints = 0x10000;
constexpr uint32_t kBandsAllBars = 511;
constexpr LRESULT kMarkerBarHelpTopic = 37850;
constexpr LRESULT kCommandBarHelpTopic = 38050;
constexpr LRESULT kCdBarHelpTopic = 38110;
constexpr int kLoopStripHeight = 8;
constexpr int kPrerenderedStripHeight = 8;
constexpr int32_t kTimeFormatCommandTimeAndFrames = CMD_OPTIONS_RULER_FORMAT_TIME_FRAMES;

struct MarkerSnapPoint {
  int64_t time;
  int32_t kind;
  int32_t spare;
};
static_assert(sizeof(MarkerSnapPoint) == 16, "snap points are 16 bytes");

// What the bars cache per marker while painting (read by hit testing).
struct MarkerPaintCache {
  int32_t x;
  int32_t available;  // label width up to the next flag (or the region's end flag)
  int32_t drawn;      // label width drawn, 0 when none
};

// The program-wide settings the bars read and write.
// (Whether the command and keyframe marker bars were shown once are the
// stored preferences' `commandBarShown` and `keyframeBarShown`.)
struct MarkerBarSettings {
  int32_t showPrerendered = 1;
};
extern MarkerBarSettings g_markerBarSettings;

// The state of one bar pane (held through its pane record).
struct MarkerBarState {
  tQZLIST* list = nullptr;  // the bar's own list; null for the marker bar
  int32_t focusIndex = -1;  // -1 none, -2 after the last
  int32_t anchorIndex = -1;
  int32_t labelTop = 0, labelBottom = 0;
  std::vector<MarkerPaintCache> cache;  // by list index, from the last paint
  std::vector<uint8_t> selected;        // by list index
  // Strip-level, kept by the marker bar: the combined list the strip owns
  // (null while it shows a borrowed one) and the snap points.
  tQZLIST* ownedCombined = nullptr;
  bool showMarkerFlags = true;
  std::vector<MarkerSnapPoint> snapPoints;
  int32_t loopStartX = 0, loopEndX = -1;
};

MarkerBarState* MarkerBar_State(const TrackViewPane* pane);
int MarkerBar_PaneKind(const TrackViewContext* ctx, const TrackViewPane* pane);

// The handler table of a bar pane (4, 10, 11 or 12); null for another pane.
const TrackViewPaneHandlers* MarkerBar_PaneHandlers(int paneIndex);
// Installs the bar tables on panes 4, 10, 11 and 12 of a strip before its window is made.
void MarkerBar_InstallPanes(TrackViewContext* ctx);

int MarkerBar_Init(TrackViewContext* ctx, TrackViewPane* pane, int destroying);
void MarkerBar_Layout(TrackViewContext* ctx, TrackViewPane* pane, RECT* freeRect);
void CommandBar_Layout(TrackViewContext* ctx, TrackViewPane* pane, RECT* freeRect);
void CDLayoutBar_Layout(TrackViewContext* ctx, TrackViewPane* pane, RECT* freeRect);
// The strip shows marker flags (1 in the main timeline and trimmer).
bool MarkerBar_ShowsFlags(const TrackViewContext* ctx);
bool MarkerBar_HasLabels(const TrackViewContext* ctx, const TrackViewPane* pane);
void MarkerBar_PaintPane(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip);
LPCWSTR MarkerBar_GetCursor(TrackViewContext* ctx, TrackViewPane* pane, uint32_t hitCode);

// Marker lines of the lists the pane's flags name, across the pane.
void MarkerBar_Paint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip);

// Shows the project's marker, command-marker, keyframe-marker and CD lists in
// the bars (borrowed: the project keeps them); without bars the strip's
// marker list is the project's.
void MarkerBar_AttachProjectLists(TrackViewContext* ctx, QZPROJECT* project);
// The strip's combined list: replaces (and frees, unless borrowed) the current one.
void TrackView_SetMarkerListPtr(TrackViewContext* ctx, tQZLIST* list, bool borrowed);
// A bar's own list (kind 0, 1 or 2); the former list's markers are deleted.
void MarkerBar_SetMarkerList(TrackViewContext* ctx, tQZLIST* list, int kind);
tQZLIST* MarkerBar_GetList(const TrackViewContext* ctx, const TrackViewPane* pane);
// True when the pane is laid out with a height.
bool MarkerBar_IsVisible(const TrackViewContext* ctx, int paneIndex);

// Sorts every bar's list again after its markers were changed from outside
// (the selection and focus stay on their markers) and rebuilds the snap points.
void MarkerBar_RebuildLists(TrackViewContext* ctx);
void MarkerBar_RebuildSnapList(TrackViewContext* ctx);
// Tells the strip's host that the bars edited its marker list.
void MarkerBar_NotifyEdited(TrackViewContext* ctx);
const std::vector<MarkerSnapPoint>& MarkerBar_SnapPoints(const TrackViewContext* ctx);

int Marker_CompareTime(void* context, const void* a, const void* b);
int CDMarker_Compare(void* context, const void* a, const void* b);
int MarkerSnapPoint_Compare(void* context, const void* a, const void* b);

// The number printed on a flag; false when the marker shows none.
bool MarkerBar_FlagNumber(uint32_t number, wchar_t* text, size_t capacity);
// The label of a marker in a bar of the given kind (CD items are numbered
// within the list when it is given).
std::wstring MarkerBar_LabelText(int kind, const _qzmarker* marker, const tQZLIST* list = nullptr,
                                int32_t firstCdTrack = 1);
