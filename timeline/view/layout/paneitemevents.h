// The events of the event area's item rectangles (kMsgPaneItemRect): item n
// is the project's n-th event, counted through the tracks in project order
// and through each track's events in list order.
#pragma once

struct QZEVENT;
struct QZPROJECT;

// The n-th event and the index of its track; null (and the track index
// left as it was) when the project has fewer events or `item` is negative.
const QZEVENT* PaneItem_EventAt(const QZPROJECT* project, int item, int* trackIndex);
