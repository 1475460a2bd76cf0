// The tips of the track headers. A control's fixed name goes to the strip's
// hover tool, which shows it once the pointer has rested there for the
// system's initial delay; a slider's value shows at once under the pointer,
// and a name the box cuts shows at once over its box; both go when the
// pointer leaves the control.
#pragma once

#include <windows.h>

#include <cstdint>

struct TrackViewContext;
struct TrackListState;
struct HeaderLayout;

enum HeaderTipKind {
  kHeaderTipNone,
  kHeaderTipFixed,     // the control's name, through the hover tool
  kHeaderTipValue,     // a slider's value, 18 pixels under the pointer
  kHeaderTipFullName,  // the whole track or group name, over its box
};

struct HeaderTip {
  HeaderTipKind kind;
  wchar_t text[256];
  POINT at;   // where a value or full-name tip shows (client coordinates)
  RECT hide;  // the control's rectangle: the tip goes when the pointer leaves it
};

// The tip of a header part under the point (x, y); `state` tells how long
// ago the list was last pressed.
void TrackList_ChooseTip(TrackViewContext* ctx, const TrackListState* state, const HeaderLayout* header,
                         uint32_t part, int x, int y, HeaderTip* tip);
// Shows the chosen tip of the part of track `index` (the hit test's, after
// every move of the pointer over a header).
void TrackList_ShowPartTip(TrackViewContext* ctx, TrackListState* state, const HeaderLayout* header, int index,
                           uint32_t part, int x, int y);
// Hides a value or full-name tip the headers show.
void TrackList_HideHeaderTip(TrackViewContext* ctx, TrackListState* state);
// A press in the list: a cut name shows again only once the double-click
// time has gone by since.
void TrackList_NotePress(TrackListState* state);
// True when `text` in the UI font is wider than `box` less its margin (a box
// of no width cuts any text).
bool TrackList_TextIsCut(TrackViewContext* ctx, const wchar_t* text, const RECT& box);
