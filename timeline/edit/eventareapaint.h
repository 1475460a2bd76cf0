// The event area of a strip: track rows with their time-selection spans,
// event bodies (selected, muted, locked), the grid, the event data (waveforms
// of audio events, thumbnails of video events, the offline label of media
// that cannot be read), media markers, labels, fade curves and gain lines,
// event frames, fade handles, edge ticks, loop notches, the snap line,
// crossfade lengths, the placement bracket and the edit cursor line over it all.
// Tracks and events are painted once into the strip's off-screen DC and
// copied from there while the cached columns cover the clip.
#pragma once

#include <windows.h>

#include "timeline/view/layout/trackviewtypes.h"

struct VisibleItem;
struct VisibleItemList;

// The event area's Paint slot.
void TrackView_PaintEventArea(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* update);
// Every layer of the tracks and events of a built list into a DC: the entry
// a pane calls to paint the event area of its own list.
void TrackView_PaintTracksAndEvents(TrackViewContext* ctx, HDC dc, const RECT* clip, VisibleItemList* list);
// Row backgrounds, separators and event bodies.
void TrackView_PaintTrackRows(TrackViewContext* ctx, HDC dc, const RECT* clip, VisibleItemList* list);
// Event frames: width 1 in the outline colour, selected events in the
// selection outline thickness and the highlight colour.
void TrackView_PaintEventFrames(TrackViewContext* ctx, HDC dc, const RECT* clip, VisibleItemList* list);
// The data painter of one piece: waveforms for audio events, thumbnails for
// video events. 1 when drawn.
int TrackView_PaintItemData(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItem* item,
                            const VisibleItemList* list);
// The colours of a piece's body in its row, after selection, sync tint and
// muting: the body, and the colour of its part inside the time selection.
// With "Use Event Data Inversion" selected bodies take their track's palette
// colour at 0.6 of its saturation.
struct EventBodyColours {
  COLORREF body;
  COLORREF selectedPart;
};
EventBodyColours EventArea_BodyColours(const VisibleItem* item, const VisibleItem* row);
// The palette colour at `factor` of its saturation (hue and lightness kept).
COLORREF EventArea_ScaleSaturation(COLORREF colour, double factor);
// Darkens the spans of each listed track that its mute envelope mutes, from
// a point of value 0 to the next point (or the clip's right).
void TrackView_ShadeMutedTracks(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItemList* list);
