// The Tracks pane as a receiver of the frame's refresh: the four change masks
// reach the main timeline at its place in the receivers' order.
#pragma once

struct MainTimeline;

void TracksPane_RegisterRefresh(MainTimeline* timeline);
void TracksPane_UnregisterRefresh(MainTimeline* timeline);
