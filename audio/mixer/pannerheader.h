// The mark at the left of the surround panner's header that says what the
// panner edits: a track's colour badge with its number, as its track header
// shows it, or a bus's icon, as its mixer strip shows it.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZTRACK;
class MixerChannel;

// The gap between the mark and the header's text.
constexpr int kPannerHeaderMarkGap = 3;

// Draws the track's badge in the header rectangle (its left edge `left`);
// returns the x where the header's text begins.
int PannerHeader_DrawTrackBadge(HDC dc, const RECT& header, int left, QZPROJECT* project, const QZTRACK* track);
// The same for a bus's icon.
int PannerHeader_DrawBusIcon(HDC dc, const RECT& header, int left, const MixerChannel* bus);
// The badge's square in a header (its left edge `left`).
RECT PannerHeader_BadgeRect(const RECT& header, int left);
