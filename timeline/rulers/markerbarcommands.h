// Commands on the marker bars: going to markers, inserting markers, regions
// and command markers, deleting one, the selected, all or those in the time
// selection, and selecting regions, the loop region or the project. Every
// change to a project's list is one undo step.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"
#include "model/core/markers.h"
#include "timeline/view/layout/trackviewtypes.h"

enum : UINT {
  kCmdLoopPlayback = CMD_TRANSPORT_LOOP_PLAYBACK,
  kCmdSelectProject = CMD_MARKER_SELECT_PROJECT,
  kCmdGoToMarker = CMD_MARKER_GO_TO,
  kCmdInsertMarker = CMD_INSERT_MARKER,
  kCmdDeleteMarker = CMD_MARKER_DELETE,
  kCmdDeleteAllMarkers = CMD_MARKER_DELETE_ALL,
  kCmdDeleteMarkersInSelection = CMD_MARKER_DELETE_IN_SELECTION,
  kCmdSelectRegion = CMD_REGION_SELECT,
  kCmdInsertRegion = CMD_INSERT_REGION,
  kCmdGoToRegionStart = CMD_REGION_GO_TO_START,
  kCmdGoToRegionEnd = CMD_REGION_GO_TO_END,
  kCmdSelectLoopRegion = CMD_TRACK_VIEW_SELECT_LOOP,
  kCmdInsertCommandMarker = CMD_INSERT_COMMAND,
  kCmdInsertKeyframeMarker = CMD_INSERT_KEYFRAME_MARKER,
  kCmdSelectView = CMD_MARKER_SELECT_VIEW,
  kCmdZoomSelection = CMD_TRIMMER_ZOOM_SELECTION,
  kCmdEditMarker = CMD_MARKER_EDIT,
  kCmdGridFirst = CMD_OPTIONS_SNAP_TO_MILLISECONDS,
  kCmdGridLast = CMD_OPTIONS_SNAP_TO_32ND_NOTE_TRIPLETS,
  kCmdGridToRuler = CMD_MARKER_GRID_TO_RULER,
  kCmdQuantizeToFrames = CMD_OPTIONS_QUANTIZE_TO_FRAMES,
  kCmdEnableSnapping = CMD_OPTIONS_ENABLE_SNAPPING,
  kCmdSnapToGrid = CMD_OPTIONS_SNAP_TO_GRID,
  kCmdSnapToMarkers = CMD_OPTIONS_SNAP_TO_MARKERS,
  kCmdSnapToAllEvents = CMD_OPTIONS_SNAP_TO_ALL_EVENTS,
  kCmdRenderToNewTrack = CMD_TOOLS_RENDER_TO_NEW,
  kCmdCleanPrerenderedVideo = CMD_TOOLS_DELETE_PRERENDERED_VIDEO,
  kCmdPrerenderVideo = CMD_TOOLS_PRERENDER_VIDEO,
  kCmdSelectAllMedia = CMD_TRIMMER_SELECT_ALL_MEDIA,
  kCmdCreateSubclip = CMD_MARKER_CREATE_SUBCLIP,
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
// The command a new command marker starts with: the stored default when it is
// more than one character, else the built-in "URL".
const wchar_t* MarkerBar_DefaultCommand();
// A command marker; a missing command is the default one. Texts left out are asked for
// (again, after the too-long box, until they fit); given texts that do not
// fit are stored cut short after that box.
int MarkerBar_InsertCommandMarker(TrackViewContext* ctx, TrackViewPane* pane, int64_t position, const wchar_t* name,
                                  const wchar_t* command, const wchar_t* parameter);
bool MarkerBar_MarkerExistsAt(const TrackViewPane* pane, const TrackViewContext* ctx, bool region, int64_t start,
                              int64_t length);
// Removes and frees the marker at index; with keepTexted a marker that has a
// second text stays. S_FALSE when it stayed.
HRESULT MarkerBar_DeleteMarker(tQZLIST* list, int index, bool keepTexted);
