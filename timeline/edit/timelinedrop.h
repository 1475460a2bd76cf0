// Media files dropped on the main timeline: the OLE drop target of the strip
// window, the drop plan (one item per audio or video stream of every dropped
// file) laid out across time, across tracks or as takes, its feedback while
// dragging, and its execution as one undo step. A file that cannot be read
// or carries no stream the timeline takes refuses the whole drop with the
// reason, and nothing changes.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <cstdint>

#include "timeline/view/layout/maintimelinestate.h"

struct QZMEDIA;
struct QZEVENT;
struct QZPROJECT;
struct QZTRACK;

constexpr int kUndoOpDrop = 1142;
constexpr UINT IDS_DROP_REFUSED = 45550;  // "The file %s cannot be placed on the timeline."

// Layout modes of a drop plan.
enum : int32_t { kDropAcrossTime = 0, kDropAcrossTracks = 1, kDropAsTakes = 2 };

struct DropItem {
  QZMEDIA* media;
  int32_t fileIndex;
  int32_t streamType;   // kMediaStreamAudio or kMediaStreamVideo
  int32_t streamIndex;  // ordinal among the file's streams of that type
  int64_t length;
  int32_t row;          // target row; at or past the track count a new track
  int32_t insert;       // a new track goes in at `row`, above the track there now
  int64_t start;
  int32_t skipped;      // as takes over an event of another kind: stays out of the drop
  int32_t addedToList;  // the file entered the media list for this plan (its first item)
  int32_t ordinal;      // rank among the file's items of its type: the row offset of its track
  // The channels of an audio stream with more channels than the project
  // plays (0, 0: every channel), and the pan of their speaker (mode 0: none).
  uint16_t firstChannel, channelCount;
  float panX, panY;
  int32_t panMode;
  // The playback rate of the item's event: an audio loop added at the
  // project's tempo plays at its own length over the tempo-scaled length
  // (0: as the media plays).
  double rate;
  // The item's drag feedback: its outline kind (kDropOutline*), its
  // rectangle in strip pixels, and whether it is shown now.
  int32_t outline;
  RECT outlineRect;
  int32_t outlineShown;
};

struct DropPlan {
  int32_t count, capacity;
  int32_t fileCount;
  int32_t layoutMode;
  int32_t dropKind;
  int32_t topRow;        // above the tracks: the row the new tracks are inserted from
  QZEVENT* targetEvent;  // as takes over an event: the event its kind's items join
  int64_t startTime;
  POINT point;           // strip client coordinates of the last layout
  HRESULT refusal;       // S_OK, or why the files cannot be dropped
  int32_t dropped;       // the plan was carried out: its media stay
  wchar_t refusedPath[MAX_PATH];
  // The first project file among the dropped files (empty: none): the
  // right-button drop's menu offers to open it, and no layout takes the
  // files as takes.
  wchar_t projectPath[MAX_PATH];
  // The outlines are not drawn: while the right-button drop's menu asks
  // what to do with files among which a project file lies.
  int32_t feedbackHidden;
  // The drop itself ripples what follows the events it makes (a drop of the
  // mouse); the add-at-cursor ways that reuse the plan ripple on their own.
  int32_t ripplesAfter;
  DropItem* items;
  // The view the shown outlines were drawn in (its visible start and
  // duration, its vertical position).
  int64_t shownStart, shownDuration;
  int32_t shownVertical;
};

// Registers the strip window as an OLE drop target (E_FAIL when that fails).
HRESULT TimelineDrop_Register(MainTimeline* timeline);
void TimelineDrop_Revoke(MainTimeline* timeline);
// The drop target of the strip (a reference is added), for in-process drags.
IDropTarget* TimelineDrop_GetTarget(MainTimeline* timeline);

// Builds the plan for files: each enters the project's media list for the
// look; a failure leaves `refusal` set and no items.
HRESULT DropPlan_Create(MainTimeline* timeline, const wchar_t* const* paths, int count, DropPlan** plan);
// What lies under a drop's hit code: 0 refuses it; the event area gives 1 to 4
// by its part, the track list 5 to 9 (media dropped on a header goes onto the
// rows from that track's on, as over the event area), the ruler and the
// marker bars 10 (everything goes onto new tracks at the top).
int TrackView_DropKindFromHit(uint32_t hit);
// Lays the plan out at a strip point (hit-testing the point); 1 when the drop may happen there.
int TrackView_DropLayout(MainTimeline* timeline, DropPlan* plan, POINT point);
// The key a drag taps to take the next layout: the target hears of it as a
// change of the drag's key state (a plain key goes to the drag's source).
constexpr DWORD kDropCycleLayoutKey = MK_CONTROL;
// Takes a layout mode for the rest of the drag and lays the plan out again
// at the point; its result as TrackView_DropLayout's.
int TrackView_DropSetLayout(MainTimeline* timeline, DropPlan* plan, POINT point, int32_t mode);
// The next layout in the order across time, across tracks, as takes (and
// round again), through TrackView_DropSetLayout.
int TrackView_DropCycleLayout(MainTimeline* timeline, DropPlan* plan, POINT point);
// Creates tracks, events, takes and groups for the plan, as one undo step.
HRESULT TrackView_DropOpDrop(MainTimeline* timeline, DropPlan* plan);
// An empty audio track that receives one channel group of multichannel media
// is panned to the group's speaker (with "Set Pan for New Tracks from
// Multichannel" on), inside the open undo step.
void DropItem_PanTrack(QZPROJECT* project, QZTRACK* track, const DropItem& item);
// A still image's event whose pan/crop is still the default gets one that
// fills the project's frame: the still cropped to the frame's aspect.
void CropStillToFrame(QZEVENT* event);
// Frees the plan; media that entered the list only for the look leave it again.
void DropPlan_Free(MainTimeline* timeline, DropPlan** plan);
void TimelineDrop_FreePlan(MainTimeline* timeline);
// Shows the reason a drop was refused in the error box.
void TimelineDrop_ReportRefusal(MainTimeline* timeline, const DropPlan* plan);
// The event area's paint: the drag's outlines shown now, drawn again over it.
void TimelineDrop_PaintFeedback(MainTimeline* timeline, HDC dc);
