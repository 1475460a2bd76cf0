// The envelope edit tool (tool 1) of the main timeline's event area: presses
// on a shown envelope's points and lines edit the envelope of the row or
// event under the pointer; presses elsewhere place the cursor or draw a time
// selection; cut, copy, paste, paste repeat, paste insert and delete act on
// the current envelope's points inside the time selection. Also the drawing
// of track and event envelopes over the rows, which every tool shows.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

struct EnvelopeEditServices;
struct EnvelopeList;

// The tool table's slots.
LRESULT TrackView_EnvelopeToolMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM keys,
                                      LPARAM point);
LPCWSTR TrackView_EnvelopeToolCursor(TrackViewContext* ctx, TrackViewPane* pane, uint32_t hitCode);
// Phase 2 entering the tool, 1 leaving it.
void TrackView_EnvelopeToolChange(TrackViewContext* ctx, TrackViewPane* pane, int phase, int tool);
// Keys go to the current envelope first, then to the event area's keys.
LRESULT TrackView_EnvelopeToolNotify(TrackViewContext* ctx, TrackViewPane* pane, UINT code, WPARAM wparam,
                                     LPARAM lparam);

// The other tools' presses on a shown envelope's points and lines (the
// track's, then the event's under the pointer) go to the envelope editor, and
// so do the moves and the release of such a press; a right click there opens
// the envelope's menu. True when taken; a press elsewhere is left to the tool.
bool TrackView_EnvelopeLineMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM keys,
                                   LPARAM point);
// The part under (x, y) of the track's drawn envelopes (with a track) or of
// the event's (without one): kPartTrackEnvelope, kPartTransitionInEnvelope,
// kPartTransitionOutEnvelope or kPartEventEnvelope with the envelope editor's
// hit kind in the low byte; 0 when no drawn envelope is there. The hovered
// point's text (label, time and value) or line's (its name) goes to the
// strip's tooltip.
uint32_t TrackView_EnvelopePartAt(TrackViewContext* ctx, struct QZTRACK* track, struct QZEVENT* event, int x, int y);
// The envelope editor's cursor over a shown envelope (or during its drag), null elsewhere.
LPCWSTR TrackView_EnvelopeLineCursor(TrackViewContext* ctx, TrackViewPane* pane);

// WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR and WM_UNDO while the envelope tool is
// current (1 when it is not, so the caller goes on).
LRESULT TrackView_EnvelopeEditMessage(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam);
// The strip's host table with the envelope tool's edit messages and its
// clipboard commands (cut, copy, paste, paste repeat, paste insert, delete)
// in front of `base`'s.
const TrackViewHost* EnvelopeTool_WrapHost(const TrackViewHost* base);

// Whether cut, copy and delete find selected points of the current list in
// the time selection, and whether the clipboard holds points to paste.
bool TrackView_EnvelopePointsCanCutCopy(const TrackViewContext* ctx);
bool TrackView_EnvelopePointsCanPaste(const TrackViewContext* ctx);
// Envelope point clipboard commands on the current list and the time selection.
HRESULT TrackView_EnvelopePointsCopy(TrackViewContext* ctx, BOOL cut);
HRESULT TrackView_EnvelopePointsDelete(TrackViewContext* ctx);
// `count` below 1 asks how many times (the paste-repeat dialog).
HRESULT TrackView_EnvelopePointsPaste(TrackViewContext* ctx, BOOL keepCursor, int count);

// The focus track's list becomes current with the points of the time
// selection selected; other lists lose their point selection.
void TrackView_SyncPointSelection(TrackViewContext* ctx);
// A bus row (or the video bus row) took the focus: its list is the one the
// envelope tool pastes into and takes up when it is chosen, until a track
// takes the focus; with the tool on, the list becomes the tool's at once,
// with the points inside the time selection selected (the other lists lose
// their point selection). Nothing for null.
void TrackView_FollowFocusedRowEnvelopes(TrackViewContext* ctx, EnvelopeList* list);
// The focus track changed (taking the focus from a bus row, whatever the
// tool): with the envelope tool its envelopes become the ones the tool edits
// (a list of the track's own or of one of its events that the tool edits
// already stays).
void TrackView_EnvelopeToolFollowFocusTrack(TrackViewContext* ctx);
// With the envelope tool: the track (or the event's track) becomes the focus
// track and its envelope list (the event's lists) the tool's, with the points
// inside the time selection selected.
void TrackView_SelectTrackEnvelopePoints(TrackViewContext* ctx, struct QZTRACK* track);
void TrackView_SelectEventEnvelopePoints(TrackViewContext* ctx, struct QZEVENT* event);
// The whole project time selected (or, with `select` false, no selection).
void TrackView_SelectAllTime(TrackViewContext* ctx, BOOL select);
// The list the envelope tool edits (null for none); setting null clears it.
EnvelopeList* TrackView_GetCurrentEnvelopeList(const TrackViewContext* ctx);
void TrackView_SetCurrentEnvelopeList(TrackViewContext* ctx, EnvelopeList* list);
// The envelope view services of the strip (window, snapping, undo owner).
EnvelopeEditServices* EnvelopeTool_Services(TrackViewContext* ctx);
// The strip goes away: the tool's services and lists no longer refer to it.
void EnvelopeTool_ForgetStrip(TrackViewContext* ctx);
// Frees the point clipboard (program end).
void EnvelopeTool_ReleaseClipboard();
