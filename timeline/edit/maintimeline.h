// The main timeline: the "Tracks" window that hosts the one track-view strip
// every editing command acts on. It gives the strip its pane tables and the
// five edit-tool tables of the event area and binds a project to it. The
// editing state it keeps beside the strip (hit record, press and move state,
// snap indicator, drop plan) and the row conversions of the event area are
// in timeline/view/layout/maintimelinestate.h, where the strip's panes reach them.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZPROJECT;

// Window kind and title string of the Tracks window.
constexpr int kMainTimelineWindowKind = 770;
constexpr UINT IDS_MAIN_TIMELINE_TITLE = 16770;
constexpr int kMainTimelineHelpTopic = 37000;

// Flag bits the main timeline adds to its panes.
constexpr uint32_t kMainEventAreaFlags = 0xF0000000;
constexpr uint32_t kMainTrackListFlags = 0x08000000;
constexpr uint32_t kMainVerticalBarFlags = 0x1200;
constexpr uint32_t kMainMarkerBarFlags = 0xA00001D0;
constexpr uint32_t kMainRulerFlags = 0xB0000000;
constexpr uint32_t kMainCdBarFlags = 0x20000000;
constexpr uint32_t kMainBusBarFlags = 0x80;
constexpr uint32_t kMainBusRowFlags = 0xB8000000;

// Creates the strip window of the Tracks pane as a child of `parent` (the
// frame's main pane), with every table installed and `project` attached.
// Null on failure, with nothing left behind.
MainTimeline* MainTimeline_Create(HWND parent, QZPROJECT* project);
// Destroys the window and frees the record.
void MainTimeline_Destroy(MainTimeline* timeline);
HWND MainTimeline_Window(const MainTimeline* timeline);

// The scroll extent a strip returns to for `project` (attached or
// refreshed): ten seconds past the project's end, at least one default view.
int64_t MainTimeline_MinimumExtent(QZPROJECT* project);
// Binds a project to the strip (creation and every project change).
void TrackView_AttachProject(TrackViewContext* ctx, QZPROJECT* project);
// Applies the program's grid and frame-quantize switches to the strip.
void MainTimeline_ApplyGridSettings(TrackViewContext* ctx);

// The five edit-tool tables of the event area, by tool index.
const TrackViewPaneHandlers* MainTimeline_ToolTable(int tool);
