/*
 * Runs the cursor, marker and trim rows that ControlHandler_RunEdgeRow picks by handler. Several
 * rows share one handler, so direction, unit and selection mode are read from parts of the row's
 * name. Trimming works on the event edge that has the key focus, so a trim mode row has to set
 * that focus before a trim row can do anything.
 */
#include "controlsurface/functions/edgehandlers.h"

#include <cwchar>

#include "timeline/edit/eventkeys.h"
#include "timeline/edit/eventselection.h"
#include "timeline/rulers/markerbarinput.h"
#include "timeline/rulers/shuttle.h"
#include "timeline/view/layout/eventkeyfocus.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewrange.h"

namespace {

constexpr wchar_t kMarkerPrefix[] = L"CursorTo.Marker";
constexpr int kOnePixelOrFrame = 1;

bool EdgeRowNamed(const ControlFunctionRow& row, const wchar_t* part) { return row.name && wcsstr(row.name, part); }
// A name without "Right", or no name at all, means left.
int Direction(const ControlFunctionRow& row) { return EdgeRowNamed(row, L"Right") ? 1 : -1; }

// The nearest edge of the focus track's events on that side of the cursor;
// the selection keeps its far end when the row extends it.
HRESULT ByEdit(TrackViewContext* view, const ControlFunctionRow& row) {
  // Without a focus track there are no edges to look for, and the cursor stays where it is.
  const QZTRACK* track = TrackView_TrackAt(view, view->focusTrack);
  if (!track) return S_FALSE;
  const int64_t t = TrackView_EventEdgeNear(view, track, TrackView_GetCursorTime(view), Direction(row));
  TrackView_SetCursorAndSelection(view, t, 0, EdgeRowNamed(row, L"SelectCursorTo") ? kSelectExtend : 0);
  TrackView_ScrollToCursor(view, kScrollKeepVisible);
  return S_OK;
}

HRESULT GoToMarker(TrackViewContext* view, const ControlFunctionRow& row) {
  const uint32_t number = ControlHandler_MarkerNumberOf(row.name);
  TrackViewPane* bar = view->panes[kPaneMarkerBar];
  // Number 0 means that the name held no usable number.
  if (!number || !bar) return S_FALSE;
  return MarkerBar_GoToMarkerNumber(view, bar, number, false) ? S_OK : S_FALSE;
}

// The trim mode is the key focus on an event edge: on at the start edge of
// the event at or after the cursor, off again; the select rows move it.
HRESULT TrimMode(TrackViewContext* view, const ControlFunctionRow& row) {
  if (EdgeRowNamed(row, L"Toggle")) {
    // An existing focus turns the toggle into a drop (0); otherwise -1 asks for the start edge.
    const int direction = TrackView_GetFocusEvent(view, nullptr) ? 0 : -1;
    // Dropping the focus counts as done whatever the call returns; only a failed attempt to set it
    // gives S_FALSE.
    return TrackView_SelectEdgeForKeys(view, direction) || direction == 0 ? S_OK : S_FALSE;
  }
  return TrackView_SelectEdgeForKeys(view, Direction(row)) ? S_OK : S_FALSE;
}

HRESULT Trim(TrackViewContext* view, const ControlFunctionRow& row) {
  QZEVENT* event = nullptr;
  const int edge = TrackView_GetFocusEvent(view, &event);
  // Both are needed, the event to trim and a nonzero edge to say which end.
  if (!event || !edge) return S_FALSE;
  const BOOL frames = EdgeRowNamed(row, L"ByFrame") ? TRUE : FALSE;
  // The signed amount is +1 for right and -1 for left, counted in frames or pixels as the flag
  // says.
  return TrackView_KeyTrimEdge(view, event, edge, Direction(row) * kOnePixelOrFrame, FALSE, FALSE, frames) ? S_OK
                                                                                                          : S_FALSE;
}

}  // namespace

uint32_t ControlHandler_MarkerNumberOf(const wchar_t* name) {
  const wchar_t* at = name ? wcsstr(name, kMarkerPrefix) : nullptr;
  if (!at) return 0;
  at += wcslen(kMarkerPrefix);
  const auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  // The terminator check keeps this to exactly one digit: "CursorTo.Marker7" gives 7.
  if (digit(at[0]) && at[1] == 0) return at[0] == L'0' ? kMarkerDigitAloneZero : static_cast<uint32_t>(at[0] - L'0');
  // "CursorTo.Marker12" gives 1 * 10 + 2 = 12 and "CursorTo.Marker07" gives 7; three digits fall
  // through to 0.
  if (digit(at[0]) && digit(at[1]) && at[2] == 0) return static_cast<uint32_t>((at[0] - L'0') * 10 + (at[1] - L'0'));
  return 0;
}

HRESULT ControlHandler_RunEdgeRow(TrackViewContext* view, const ControlFunctionRow& row) {
  if (!view) return S_FALSE;
  switch (row.handler) {
    case ControlHandler::kByEdit: return ByEdit(view, row);
    case ControlHandler::kByCdTrack:
      TrackView_CursorToCDMarker(view, Direction(row), false, true);
      return S_OK;
    case ControlHandler::kMarkerKeys: return GoToMarker(view, row);
    case ControlHandler::kTrimMode: return TrimMode(view, row);
    case ControlHandler::kTrim: return Trim(view, row);
    default: return S_FALSE;
  }
}
