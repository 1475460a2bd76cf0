/*
 * Builds the main timeline strip, binds it to a project and tears it down. A MainTimeline owns a
 * TrackViewContext, whose panes work through handler tables; ConfigurePanes installs these before
 * the window is created. The event area has one table per edit tool, all sharing the same setup,
 * layout, hit test and painting. MainTimeline_Create publishes the global pointers once the window
 * exists and then calls TrackView_AttachProject, which resets everything tied to a particular
 * project. MainTimeline_Destroy ends running work and the window first and frees the memory last.
 */
#include "timeline/edit/maintimeline.h"
#include "timeline/edit/nonrealtimefxdrop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/services/timelineview.h"
#include "timeline/edit/busrowshandlers.h"
#include "timeline/edit/edittools.h"
#include "timeline/edit/envelopetoolmouse.h"
#include "timeline/edit/eventbuttons.h"
#include "timeline/edit/transitionlane.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/eventkeys.h"
#include "timeline/edit/eventmove.h"
#include "timeline/edit/keyframes/keyframerows.h"
#include "timeline/edit/normaltool.h"
#include "timeline/edit/rubberband.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/edit/timelineeditingservice.h"
#include "timeline/edit/timelinerouting.h"
#include "timeline/edit/transportbuttons.h"
#include "timeline/edit/timelinedrop.h"
#include "timeline/edit/trimdrag.h"
#include "timeline/edit/fadedrag.h"
#include "timeline/edit/eventareapaint.h"
#include "timeline/rulers/timeboxmenu.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/layout/trackviewsettings.h"
#include "timeline/view/trackviewtoolbar.h"
#include "timeline/view/trackviewvbar.h"
#include "timeline/view/trackviewwindow.h"
#include "timeline/view/paint/visibleitems.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/edit/snapping/snapoffset.h"
#include "timeline/rulers/timeruler.h"
#include "timeline/rulers/timerulermouse.h"
#include "timeline/headers/tracklist.h"

namespace {

constexpr int kStripControlId = 770;
constexpr uint32_t kPaneFlagHorizontalBarCleared = 0x4;
constexpr uint32_t kPaneFlagHorizontalBarSet = 0x3;
constexpr uint32_t kEventAreaInitFlag = 0x20;
constexpr uint32_t kChangeSelectionViews = REFRESH_UI_COMMAND_STATE;
// Times are in units of 100 ns, so the default 20 s view is 200,000,000 units.
constexpr int kTimelineSecond = 10000000;
constexpr int64_t kDefaultVisibleDuration = 20LL * kTimelineSecond;
constexpr int64_t kMinimumExtentPastEnd = 10LL * kTimelineSecond;
constexpr uint32_t kRangeRecountRows = 4;  // the vertical range counts the rows again

// Phase 0 sets the pane up and any other phase tears it down; a return of 0 reports failed setup.
// A context without a MainTimeline still gets its selected event list, but no drop registration.
int EventAreaInit(TrackViewContext* ctx, TrackViewPane* pane, int phase) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (phase == 0) {
    pane->flags |= kEventAreaInitFlag;
    if (timeline) timeline->dropLayoutMode = g_appPrefs.editing.defaultDropLayout;
    if (FAILED(TrackView_CreateSelectedEventList(ctx))) return 0;
    TrackView_SyncSelectedEvents(ctx);
    if (timeline && FAILED(TimelineDrop_Register(timeline))) return 0;
    return 1;
  }
  // A right-button effect drop's request not run yet goes with the strip.
  NonRealTimeFxDrop_Forget(ctx);
  if (timeline) {
    TimelineDrop_Revoke(timeline);
    TrackView_EndEventMove(ctx, TRUE);
  }
  // Freed last, after the running event move has been ended.
  TrackView_FreeSelectedEventList(ctx);
  return 1;
}

// With the flag set and 800 pixels free, the margin becomes 600; without it, rightMargin keeps its
// earlier value.
void EventAreaLayout(TrackViewContext* ctx, TrackViewPane* pane, RECT* free) {
  // The strip gives pane 0 what is left; three quarters of it are the time
  // scale's margin when the pane asks for that.
  if (pane->flags & kPaneFlagFixedVertical) ctx->rightMargin = (free->right - free->left) * 3 / 4;
}

// The strip's help slot hands the topic to the frame, which opens it.
LRESULT EventAreaHelp(TrackViewContext*, TrackViewPane*, WPARAM, LPARAM) { return kMainTimelineHelpTopic; }

// Paints back to front, so the order decides what covers what: events first, then keyframe rows,
// transition buttons and snap offsets, with the drag and drop feedback, selection frame and snap
// indicator over them. Without a MainTimeline only the events are drawn.
void EventAreaPaint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (timeline && timeline->eventPainter) timeline->eventPainter(ctx, pane, dc, clip);
  else TrackView_PaintEventItems(ctx, pane, dc, clip);
  if (!timeline) return;
  KeyframeRows_Paint(ctx, dc, clip);
  TransitionLane_PaintButtons(ctx, dc, clip);
  EventSnapOffset_PaintAll(ctx, dc, clip);
  TrackView_PaintMoveGhost(ctx, dc);
  TimelineDrop_PaintFeedback(timeline, dc);
  // An empty rectangle means there is no band to draw. The brush is created for each paint and
  // must be deleted here, or every repaint would leak a GDI object.
  if (!IsRectEmpty(&timeline->band)) {
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
    if (brush) {
      FrameRect(dc, &timeline->band, brush);
      DeleteObject(brush);
    }
  }
  TrackView_PaintSnapIndicator(ctx, dc);
  RubberBand_OnPaint(ctx, dc, TRUE);
}

// The five tool tables: normal, envelope, selection, zoom and transient.
const TrackViewPaneHandlers kToolTables[5] = {
    {EventAreaInit, EventAreaLayout, TrackView_EventAreaHitTest, TrackView_NormalToolMessage, EventAreaPaint,
     TrackView_FadeHandleCursor, nullptr, TrackView_EventAreaNotify, EventAreaHelp},
    {EventAreaInit, EventAreaLayout, TrackView_EventAreaHitTest, TrackView_EnvelopeToolMessage, EventAreaPaint,
     TrackView_EnvelopeToolCursor, TrackView_EnvelopeToolChange, TrackView_EnvelopeToolNotify, EventAreaHelp},
    {EventAreaInit, EventAreaLayout, TrackView_EventAreaHitTest, TrackView_SelectionToolMessage, EventAreaPaint,
     SelectionTool_GetCursor, nullptr, TrackView_EventAreaNotify, EventAreaHelp},
    {EventAreaInit, EventAreaLayout, TrackView_EventAreaHitTest, TrackView_ZoomToolMessage, EventAreaPaint,
     ZoomTool_GetCursor, ZoomTool_OnToolChange, TrackView_EventAreaNotify, EventAreaHelp},
    {EventAreaInit, EventAreaLayout, TrackView_EventAreaHitTest, TrackView_TransientToolMessage, EventAreaPaint,
     TrackView_EventAreaCursor, TrackView_TransientToolChange, TrackView_EventAreaNotify, EventAreaHelp},
};

// Expects an initialised context, because most flags are added to what the panes already hold
// rather than assigned.
void ConfigurePanes(MainTimeline* timeline) {
  TrackViewContext* ctx = timeline->ctx;
  TrackViewPane** panes = ctx->panes;
  // Clears 0x4 and sets 0x3 while keeping the other bits: 0x14 becomes 0x13.
  panes[kPaneHorizontalBar]->flags = (panes[kPaneHorizontalBar]->flags & ~kPaneFlagHorizontalBarCleared) |
                                     kPaneFlagHorizontalBarSet;
  panes[kPaneVerticalBar]->flags |= kMainVerticalBarFlags;
  panes[kPaneBusVerticalBar]->flags |= kMainBusBarFlags;
  panes[kPaneBusVerticalBar]->handlers = TrackView_BusVBarHandlers();
  panes[kPaneTrackList]->flags |= kMainTrackListFlags;
  panes[kPaneTrackList]->handlers = TrackList_PaneHandlers();
  panes[kPaneMarkerBar]->flags |= kMainMarkerBarFlags;
  panes[12]->flags |= kMainCdBarFlags;
  panes[kPaneRuler]->flags |= kMainRulerFlags;
  panes[kPaneRuler]->handlers = TimeRuler_PaneHandlers();
  MarkerBar_InstallPanes(ctx);
  panes[kPaneEventArea]->flags |= kMainEventAreaFlags;
  panes[kPaneBusRows]->flags |= kMainBusRowFlags;
  panes[kPaneBusRows]->handlers = BusRowsPane_Handlers();
  // Along the bottom: the transport buttons and the selection's time boxes.
  panes[kPaneBottomToolbar]->handlers = TrackView_ToolbarHandlers();
  ctx->timeBoxMenu = TrackView_ShowTimeBoxMenu;
  ctx->toolbar.definitionId = kToolbarMainTimeline;
  TrackViewEventAreaData& area = panes[kPaneEventArea]->data.eventArea;
  // The tool number is the index into kToolTables, so the order of the table and the tool
  // constants must match. The pane stores pointers to these static tables and does not own them.
  for (int i = 0; i < kEditToolCount; ++i) area.toolTables[i] = &kToolTables[i];
  area.tool = kToolNormal;
  // Has to name the same tool as area.tool above, or the pane would handle input for one tool
  // while reporting another.
  panes[kPaneEventArea]->handlers = &kToolTables[kToolNormal];
  ctx->rightMargin = kMainTimelineRightMargin;
  ctx->bottomMargin = 0;
  ctx->transport = MainTimeline_TransportTable();
  ctx->host = EnvelopeTool_WrapHost(MainTimeline_HostTable());
}

}  // namespace

// Returns null for a number outside the tool range, such as -1, so callers must check the result.
const TrackViewPaneHandlers* MainTimeline_ToolTable(int tool) {
  return tool >= 0 && tool < kEditToolCount ? &kToolTables[tool] : nullptr;
}

// Returns null if the parent is missing or any step fails, after freeing what was allocated. On
// success the caller releases the result with MainTimeline_Destroy.
MainTimeline* MainTimeline_Create(HWND parent, QZPROJECT* project) {
  if (!parent) return nullptr;
  // Zeroed memory gives most fields their idle value. Those set below need another one; for the
  // row and track indexes that is -1, because 0 is a real row.
  auto* timeline = static_cast<MainTimeline*>(calloc(1, sizeof(MainTimeline)));
  if (!timeline) return nullptr;
  timeline->ownerWindow = parent;
  timeline->anchorTrack = -1;
  timeline->rangeRow = -1;
  timeline->rangeTime = -1;
  timeline->snapPointsStale = 1;
  timeline->buttonRow = -1;
  timeline->scrubPosition = INT32_MIN;
  timeline->eventPainter = &TrackView_PaintEventArea;
  TrackView_HeldEventButton = &EventButtons_Held;
  // The strip panes' drags snap, and the shuttle keys trim, through the main
  // timeline's editing from now on.
  TimelineEditing_SetService(MainTimeline_EditingService());
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
  // If the allocation fails, the class is not registered at all. If registration fails, the
  // context already exists and must be freed, but TrackView_ModuleShutdown is not called as it is
  // on the later failure path.
  if (FAILED(TrackView_AllocContext(&timeline->ctx)) || !TrackView_RegisterClass(instance)) {
    if (timeline->ctx) TrackView_FreeContext(timeline->ctx);
    free(timeline);
    return nullptr;
  }
  TrackViewContext* ctx = timeline->ctx;
  TrackView_InitContext(ctx, timeline);
  ConfigurePanes(timeline);
  // Project, view duration and grid are set before the window is created, because Windows sends a
  // new window its first messages before the creating call returns.
  ctx->project = project;
  ctx->visibleDuration = kDefaultVisibleDuration;
  MainTimeline_ApplyGridSettings(ctx);
  if (!TrackView_CreateWindow(ctx, parent, kStripControlId, WS_CLIPCHILDREN)) {
    TrackView_FreeContext(ctx);
    TrackView_ModuleShutdown(instance);
    free(timeline);
    return nullptr;
  }
  // Published only now, so a failed creation leaves these three globals as they were. They are set
  // before the project is attached, so code reached from there can already find the strip.
  MainTimeline_Current = timeline;
  TrackView_Current = ctx;
  Timeline_MainWindow = ctx->window;
  TrackView_AttachProject(ctx, project);
  return timeline;
}

// Accepts null. The module instance and the window handle are read first, since neither can be
// fetched from the window once it is destroyed.
void MainTimeline_Destroy(MainTimeline* timeline) {
  if (!timeline) return;
  TrackViewContext* ctx = timeline->ctx;
  HINSTANCE instance = ctx->window ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(ctx->window, GWLP_HINSTANCE))
                                   : GetModuleHandleW(nullptr);
  HWND window = ctx->window;
  TrackView_EndEdgeTrim(ctx, TRUE);
  // Windows runs the window's destroy handling inside this call, so the context and the timeline
  // must still be intact here.
  if (window) DestroyWindow(window);
  // Each global is cleared only if it still refers to this timeline; one that has since been
  // pointed at another strip is left alone.
  if (Timeline_MainWindow == window) Timeline_MainWindow = nullptr;
  if (MainTimeline_Current == timeline) MainTimeline_Current = nullptr;
  if (TrackView_Current == ctx) TrackView_Current = nullptr;
  // What hangs off the context or the timeline is released before its owner: the move list and
  // envelope tool state before the context, the drop plan, rubber band and snap points before the
  // timeline.
  TrackView_FreeMoveList(ctx);
  EnvelopeTool_ForgetStrip(ctx);
  TimelineDrop_FreePlan(timeline);
  RubberBand_Release(&timeline->rubberBand);
  free(timeline->snapPoints);
  TrackView_FreeContext(ctx);
  TrackView_ModuleShutdown(instance);
  free(timeline);
}

HWND MainTimeline_Window(const MainTimeline* timeline) { return timeline ? timeline->ctx->window : nullptr; }

// Must run again whenever the frame rate or the editing preferences change, as the context keeps
// computed copies.
void MainTimeline_ApplyGridSettings(TrackViewContext* ctx) {
  ctx->frameDuration = TrackView_GetFrameDuration(ctx);
  // Frames per second from a duration in 100 ns units: 400,000 gives 25. A duration of 1 or less
  // counts as no frame rate, which also avoids dividing by zero.
  const double fps = ctx->frameDuration > 1.0 ? 10000000.0 / ctx->frameDuration : 0.0;
  // Holds a rate, not a duration; 0 turns frame quantizing off.
  ctx->frameQuantum = g_appPrefs.editing.quantizeToFrames ? fps : 0.0;
  // With grid snapping off the spacing is a single 100 ns unit.
  TrackView_SetGridSpacing(ctx, g_appPrefs.editing.snapToGrid ? g_appPrefs.editing.gridSpacing : 1);
}

// Leaves 10 s after the project's end, but never less than the default view: 45 s gives 55 s,
// while 4 s would give 14 s and is raised to 20 s. A null project gives 20 s.
int64_t MainTimeline_MinimumExtent(QZPROJECT* project) {
  const int64_t length = project ? Project_GetLength(project) : 0;
  return std::max<int64_t>(length + kMinimumExtentPastEnd, kDefaultVisibleDuration);
}

// Also serves a strip that already showed another project. The new pointer is stored first because
// the calls below work from the context.
void TrackView_AttachProject(TrackViewContext* ctx, QZPROJECT* project) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  ctx->project = project;
  ctx->focusTrack = 0;
  TrackView_ClearKeyFocus(ctx);
  if (timeline) {
    // The record holds pointers found by an earlier hit test, which must not outlive the project
    // they came from.
    timeline->hit = EventHitRecord{-1, nullptr, -1, nullptr};
    timeline->snapPointsStale = 1;
    timeline->anchorTrack = -1;
    timeline->rangeRow = -1;
  }
  MainTimeline_ApplyGridSettings(ctx);
  TrackView_SyncSelectedEvents(ctx);
  // The transient tool is not carried over to the new project; the other tools stay selected. The
  // refresh bit announces the switch to the rest of the interface.
  if (TrackView_GetEditTool(ctx) == kToolTransient) {
    TrackView_SetEditTool(ctx, kToolNormal);
    RefreshFlags_Or(REFRESH_WORD_UI, kChangeSelectionViews);
    TrackView_SetFocusPane(ctx, kPaneEventArea);
  }
  MarkerBar_AttachProjectLists(ctx, project);
  TimeRuler_AttachProject(ctx, project);
  // Sets the starting extent outright; later refreshes only enlarge it.
  TrackView_SetTimelineLength(ctx, MainTimeline_MinimumExtent(project));
  // The new project's rows from the top, each at its track's height.
  TrackView_SetVerticalRangeOrHost(ctx, 0, ctx->verticalExtent, kRangeRecountRows);
  // Cursor and selection go to the start without a history entry, since attaching a project is not
  // a user's move.
  TrackView_SetCursorAndSelection(ctx, 0, 0, kSelectNoHistory);
  TrackView_UpdateTransportButtons(ctx);
  TrackView_InvalidateAll(ctx, 0);
}
