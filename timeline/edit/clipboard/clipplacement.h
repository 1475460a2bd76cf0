// Placement of event clipboard items: the routine every paste, paste insert,
// paste repeat and placement of another window's items ends in. It sorts the
// items, makes one new event group per group number, asks the mapper where
// each source track lands (creating the tracks it asks for), and puts back
// the events with their takes, fades, envelopes and audio or video
// attributes, and the envelope points of tracks, buses and the video bus.
// It runs inside the caller's undo step and records what it changes there.
//
// Also here: copying an item's attributes onto an existing event (Paste
// Event Attributes uses it as well).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "timeline/edit/clipboard/clipvideoattributes.h"
#include "timeline/view/layout/trackviewtypes.h"

struct tQZLIST;
struct QZEVENT;
struct QZPROJECT;
struct QZTRACK;
struct QZVIDEOEVENTREC;
struct ClipEventItem;
class QZEventMapper;

// A track the placement needed could not be added: the placement ends there,
// quietly (the caller shows no error box).
constexpr HRESULT kTrackLimitReached = QZ_E_TRACKLIMIT;

// What a placement made: every new event, the ones that become the new
// selection (all but those with the extents flag 0x400), and the end of the
// placed material: the later of the clip's end and the latest event end.
struct EventPlacement {
  int64_t end = 0;
  std::vector<QZEVENT*> placed;
  std::vector<QZEVENT*> selection;
};

struct ClipPlacementOptions {
  // Position in the sorted list of the item the mapper is told is the
  // anchor (the event a drag holds); -1 for none.
  int32_t anchorItem = -1;
  // GetTickCount() when the edit began (0: when the placement begins); the
  // wait cursor shows once half a second has passed.
  uint32_t startTick = 0;
  // The new events join the ripple list: they stay where they land when the
  // post-edit ripple runs.
  BOOL recordRippleEvents = FALSE;
  // Events a new event overlaps on its track make room for it.
  BOOL clearUnderNewEvents = FALSE;
  // The items were copied in this project: a track's envelope points pasted
  // back onto the track they came from merge into its envelopes, those of
  // effect parameters too.
  BOOL ownData = FALSE;
};

// Places the list's items with the clip's start at `time` (the list is
// sorted first). `ctx` may be null (no strip: the video bus row counts as
// hidden, nothing is repainted). S_OK; S_FALSE when a track could not be
// added (kTrackLimitReached), what was placed before it staying; another
// failure ends the placement with that failure.
HRESULT TrackView_PlaceClipboardItems(QZPROJECT* project, TrackViewContext* ctx, const tQZLIST* list, int64_t time,
                                      QZEventMapper* mapper, const ClipPlacementOptions& options,
                                      EventPlacement* out);

// The shorter form of the callers that place their own items (own data)
// without a strip's anchor or ripple: `view` is the strip whose bus rows decide where
// bus and video-bus items go.
HRESULT EventCopy_PlaceItems(QZPROJECT* project, const tQZLIST* list, int64_t time, QZEventMapper* mapper,
                             EventPlacement* out, void* view = nullptr);

// Gives the event the audio or video attributes of the item of its kind:
// audio: normalize switched when it differs, the audio fields with a copy of
// the item's plug-in graph (replacing the event's), the rate; video: the
// item's whole video record (switches, rates, colours, undersampling,
// pan/crop, motion, FX and transition chains), the rate. The track is marked
// dirty. E_INVALIDARG when the item is of another media type; nothing
// changes when a copy cannot be made.
HRESULT EventClip_ApplyStreamAttributes(QZEVENT* event, const ClipEventItem* item);
// Flag bits 0x1, 0x2, 0x4, 0x8 and 0x100 of the item, its envelopes (the
// list's display fields kept), then the stream attributes.
HRESULT EventClip_ApplyAttributes(QZEVENT* event, const ClipEventItem* item);

// Whether the strip shows the video bus row among its bus rows.
bool TrackView_ShowsVideoBusRow(void* view);

// How a placement adds the tracks it needs.
struct IClipPlacementTracks {
  virtual HRESULT AddTrack(QZTRACK** out, QZPROJECT* project, int type, int index) = 0;

 protected:
  ~IClipPlacementTracks() = default;
};
// Replaces the track adder (tests: the track limit; null takes it back) and
// returns the one it replaces; without one Project_AddTrack adds them.
IClipPlacementTracks* ClipPlacement_InstallTracks(IClipPlacementTracks* tracks);
