// Commands on the marker bars: going to markers, inserting markers, regions
// and command markers, deleting one, the selected, all or those in the time
// selection, and selecting regions, the loop region or the project. Every
// change to a project's list is one undo step.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/markers.h"
#include "timeline/view/trackviewtypes.h"

enum : UINT {
  kCmdLoopPlayback = 31015,
  kCmdSelectProject = 32462,
  kCmdGoToMarker = 32464,
  kCmdInsertMarker = 32465,
  kCmdDeleteMarker = 32466,
  kCmdDeleteAllMarkers = 32468,
  kCmdDeleteMarkersInSelection = 32469,
  kCmdSelectRegion = 32490,
  kCmdInsertRegion = 32491,
  kCmdGoToRegionStart = 32492,
  kCmdGoToRegionEnd = 32493,
  kCmdSelectLoopRegion = 32495,
  kCmdInsertCommandMarker = 32720,
  kCmdInsertKeyframeMarker = 32721,
  kCmdSelectView = 32463,
  kCmdZoomSelection = 32214,
  kCmdEditMarker = 32470,
  kCmdGridFirst = 32280,
  kCmdGridLast = 32296,
  kCmdGridToRuler = 32494,
  kCmdQuantizeToFrames = 32305,
  kCmdEnableSnapping = 32309,
  kCmdSnapToGrid = 32310,
  kCmdSnapToMarkers = 32311,
  kCmdSnapToAllEvents = 32312,
  kCmdRenderToNewTrack = 32600,
  kCmdCleanPrerenderedVideo = 32603,
  kCmdPrerenderVideo = 32614,
  kCmdSelectAllMedia = 33060,
  kCmdCreateSubclip = 32648,
};

// Undo step codes by bar kind (marker bar, command bar, keyframe markers).
enum : int {
  kUndoMarkerRename = 1,
  kUndoRegionRename = 2,
  kUndoMarkerInsert = 3,
  kUndoRegionInsert = 4,
  kUndoMarkerDelete = 5,
  kUndoRegionDelete = 6,
  kUndoCommandInsert = 80,
  kUndoCommandDelete = 81,
  kUndoKeyframeInsert = 86,
  kUndoKeyframeDelete = 87,
};

// The command marker's stored text is at most this long.
constexpr size_t kCommandTextCapacity = 4000;
constexpr size_t kCommandNameCapacity = 259;
// The project change bit of a changed marker list.
constexpr uint32_t kChangeMarkerList = 0x100;
// A range reaching every marker.
constexpr int64_t kAllMarkersLength = int64_t(1) << 61;

// Set while a double click runs a command (set selection to project or view
// then brings back the range it replaced).
void MarkerBar_SetDoubleClicked(bool on);
// Runs a bar command; 0 when handled, 1 when the id is not a bar command.
LRESULT MarkerBar_OnCommand(TrackViewContext* ctx, TrackViewPane* pane, UINT id, const POINT* point,
                            _qzmarker* marker);

// Inserts a marker or region (number -1: the next free one, 0 in bars
// without numbered flags); the list index or a negative error.
int MarkerBar_InsertMarker(TrackViewContext* ctx, _qzmarker** created, TrackViewPane* pane, bool region,
                           int number, int64_t start, int64_t length, const wchar_t* name);
// Inserts a made marker record into the bar's list (freed on failure), sorts
// the list and rebuilds the snap points; the list index or a negative error.
int MarkerBar_InsertRecord(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker);
// A command marker; a missing command is "URL".
int MarkerBar_InsertCommandMarker(TrackViewContext* ctx, TrackViewPane* pane, int64_t position, const wchar_t* name,
                                  const wchar_t* command, const wchar_t* parameter);
bool MarkerBar_MarkerExistsAt(const TrackViewPane* pane, const TrackViewContext* ctx, bool region, int64_t start,
                              int64_t length);
// Removes and frees the marker at index; with keepTexted a marker that has a
// second text stays. S_FALSE when it stayed.
HRESULT MarkerBar_DeleteMarker(tQZLIST* list, int index, bool keepTexted);
