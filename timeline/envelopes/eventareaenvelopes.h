// The envelopes of the event area: each track's envelope lines over its
// row, each event's envelopes over its piece, and the fade envelopes of a
// video event's transitions over the transition's span. The envelope
// painter draws them and keeps, in each list, the rectangle and time range
// of this paint, which the envelope editing reads for its hit tests.
#pragma once

#include <windows.h>

#include <cstdint>

struct EnvelopeList;
struct TrackViewContext;
struct VisibleItemList;

// The services a strip's envelope lists are painted and edited through: the
// envelope tool installs its own for the strips it edits; without it, or
// when it answers null, each list keeps the services it has.
extern void* (*TrackView_EnvelopeServicesFor)(TrackViewContext* ctx);

// Draws `list` (whose times run 0 to 1,000,000 over the span) over the span
// [start, start + length) of the timeline inside the view's rows
// [top, bottom), the span becoming the list's time base (its start and
// display length). Nothing when the span has no width on screen.
void TrackView_DrawEventEnvelopeSpan(TrackViewContext* ctx, int64_t start, int64_t length, EnvelopeList* list,
                                     HDC dc, int top, int bottom, const RECT* clip, BOOL dim);
// The event envelope layer: transition fade envelopes and event envelopes of
// the pieces tall enough to show them.
void TrackView_PaintEventEnvelopes(TrackViewContext* ctx, HDC dc, const RECT* clip, VisibleItemList* list);
// The track overlays after the events (pass 0): the tracks' envelope lines.
void TrackView_PaintTrackOverlays(TrackViewContext* ctx, HDC dc, const RECT* clip, VisibleItemList* list, int pass);
