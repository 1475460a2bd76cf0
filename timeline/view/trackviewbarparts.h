// Where a part of a bar lies, and the bars' context help: the bars' answers
// to the strip's item-rectangle request (kMsgPaneItemRect, with the part
// code as the item) and to a help request at a point.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

// The rectangle of a part (kBarArrowBack ... kBarSecondBox) of a horizontal
// or vertical bar in the strip's client coordinates; false when the bar
// shows no such part now.
bool TrackView_BarPartRect(TrackViewContext* ctx, TrackViewPane* pane, uint32_t part, RECT* rect);
// The request itself: lParam a RECT whose left member holds the part. 1 when
// the part is shown.
LRESULT TrackView_BarAnswerItemRect(TrackViewContext* ctx, TrackViewPane* pane, LPARAM lparam);

// Help topics of the bars.
constexpr LRESULT kBarZoomHelpTopic = 99109;
constexpr LRESULT kBarScrollHelpTopic = 99106;
constexpr LRESULT kBarMarkerToolHelpTopic = 37555;
// The OnHelp slots (x, y: the client point of the request): the zoom parts
// name the zoom topic, the marker-tool box its own, every other part (and
// every part of the bus-row bar) the scrolling topic.
LRESULT TrackView_HBarHelp(TrackViewContext* ctx, TrackViewPane* pane, WPARAM x, LPARAM y);
LRESULT TrackView_VBarHelp(TrackViewContext* ctx, TrackViewPane* pane, WPARAM x, LPARAM y);
