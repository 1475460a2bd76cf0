// Copy and paste of events through the program's event clipboard list: Copy
// of the selected events (with their groups' members) or of every event
// under the time selection, Cut, Paste, Paste Insert, Paste Repeat and Paste
// Event Attributes. Items carry the copied part of each event: its fades
// adjusted to the cut, its takes moved into the media by the part cut away,
// its envelopes, its audio attributes and its group number. Each paste is
// one undo step; pasted events become the selection.
#pragma once

#include <windows.h>

#include <cstdint>
#include "timeline/edit/clipboard/clipplacement.h"
#include "timeline/view/layout/trackviewtypes.h"

struct tQZLIST;
struct QZEVENT;
struct QZPROJECT;
class QZEventMapper;

// The list Copy fills and Paste reads (null until the first copy).
tQZLIST* EventClipboard_List();
// The list emptied for a clip that comes from no project (made when there
// is none yet; null without memory), and the place that holds it.
tQZLIST* EventClipboard_StartFresh();
tQZLIST* const* EventClipboard_ListHolder();
// Frees the items and empties the Windows clipboard this process placed them
// on (when a project closes with "Empty Clipboard when closing projects" on).
void EventClipboard_ReleaseAll();
// Frees the items when they came from the project.
void EventClipboard_ForgetProject(const QZPROJECT* project);

// S_OK after copying, S_FALSE when there was nothing to copy.
HRESULT TrackView_Copy(TrackViewContext* ctx, int takeWholeGroups);
// Copy, then delete what was copied (undo step 33); nothing is deleted when
// the copy fails.
HRESULT TrackView_Cut(TrackViewContext* ctx, int takeWholeGroups, int ripple);
// Pastes `count` copies at the edit cursor, end to end; with `insert` the
// later material on every track moves right by their length first.
HRESULT TrackView_Paste(TrackViewContext* ctx, int insert, int count);
// Pastes `count` copies, end to end with `evenSpacing`, else `spacing` apart
// from the cursor.
HRESULT TrackView_PasteRepeat(TrackViewContext* ctx, int count, int evenSpacing, int64_t spacing);
// Gives the selected events the fades, gain, switches and envelopes of the
// last copied event of their kind (undo step 1172).
HRESULT TrackView_PasteEventAttributes(TrackViewContext* ctx);

// The event clipboard item of the part of `event` inside [s, s + l) appended
// to `list`: fades cut to the part, takes moved into their media by the part
// cut away, envelopes, attributes and the event's group number. S_FALSE when
// the part is empty.
HRESULT EventCopy_AddEventItem(QZPROJECT* project, const QZEVENT* event, int64_t s, int64_t l, tQZLIST* list);

// The envelope items of the events' tracks, each over the span of that
// track's events (what travels with copies while envelopes are locked to events).
HRESULT EventCopy_AddTrackEnvelopeItems(QZPROJECT* project, const std::vector<QZEVENT*>& events, tQZLIST* list);

// Placed events that play media with more audio channels than the project's
// output offer the switch to 5.1 once per project, inside the undo step the
// caller has open (as a drop does).
void EventCopy_OfferSurround(QZPROJECT* project, const std::vector<QZEVENT*>& placed);
