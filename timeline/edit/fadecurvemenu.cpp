/*
 * Builds and runs the popup menu that sets the curve of an event's fade, or the pair of curves of
 * a crossfade. TrackView_ShowFadeCurveMenu turns the click into a time relative to the event's
 * start, FadeCurveMenu_TimeForPart pulls it into the fade that was grabbed, and
 * TrackView_BuildFadeCurveMenu picks the side and items from that time. The chosen command goes to
 * Event_ApplyFadeCurveCommand with the same side.
 */
#include "timeline/edit/fadecurvemenu.h"

#include <algorithm>
#include <string>

#include "kernel/base/qzlist.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "model/core/event.h"
#include "model/core/track.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/headers/trackmenuitems.h"
#include "timeline/view/layout/overlapsegments.h"
#include "timeline/view/paint/fadecurves.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace {

constexpr UINT kIdsCurveLinear = 47100;
constexpr UINT kIdsCurveFast = 47101;
constexpr UINT kIdsCurveSlow = 47102;
constexpr UINT kIdsCurveSmooth = 47103;
constexpr UINT kIdsCurveSharp = 47104;
constexpr UINT kIdsCurvePair = 47105;
constexpr int kCurveCount = 5;
constexpr int kPairColumns = 5;

// The orders of the menu's commands (see kCmd* in fadecurves.h).
constexpr int kPairOrder[kCurveCount] = {kFadeCurveLinear, kFadeCurveFast, kFadeCurveSlow, kFadeCurveSmooth,
                                         kFadeCurveSharp};
// The position in the order is the command's offset from the first command, so reordering a row
// here changes which command stands for which curve.
constexpr int kFadeInOrder[kCurveCount] = {kFadeCurveFast, kFadeCurveLinear, kFadeCurveSlow, kFadeCurveSmooth,
                                           kFadeCurveSharp};
constexpr int kFadeOutOrder[kCurveCount] = {kFadeCurveSlow, kFadeCurveLinear, kFadeCurveFast, kFadeCurveSmooth,
                                            kFadeCurveSharp};

// An unknown curve value gets the linear name.
std::wstring CurveName(int curve) {
  UINT id = kIdsCurveLinear;
  switch (curve) {
    case kFadeCurveFast: id = kIdsCurveFast; break;
    case kFadeCurveSlow: id = kIdsCurveSlow; break;
    case kFadeCurveSmooth: id = kIdsCurveSmooth; break;
    case kFadeCurveSharp: id = kIdsCurveSharp; break;
    default: break;
  }
  return QzGetString(nullptr, id);
}

bool FadeCurveMenuFadeInPart(int part) {
  return part == kFadePartInEdge || part == kFadePartInEdgeCrossfade || part == kFadePartInHandle;
}
bool FadeCurveMenuFadeOutPart(int part) {
  return part == kFadePartOutEdge || part == kFadePartOutHandle || part == kFadePartOutEdgeCrossfade;
}

void Append(HMENU menu, UINT command, const std::wstring& text, bool checked, bool breakBefore) {
  UINT flags = MF_STRING;
  if (checked) flags |= MF_CHECKED;
  if (breakBefore) flags |= MF_MENUBARBREAK;
  AppendMenuW(menu, flags, command, text.c_str());
}

// Whether the event is the second event of the overlap the track's current
// segments hold at the time: the crossfade there is the first event's, and
// its menu is the first event's.
bool SecondOfOverlapAt(const QZEVENT* event, int64_t time) {
  const QZTRACK* track = event->track;
  // An event without a track gives -1 and so counts as not second.
  const int index = track ? TrackOverlaps_IndexAt(track, time) : -1;
  OverlapSpan span{};
  return index >= 0 && TrackOverlaps_Span(track, index, &span) && span.second == event && span.first != event;
}

}  // namespace

// A click on an edge or handle can land slightly outside the fade, where the menu would find no
// side. With length 1000 and a fade-out of 200, a time of 790 becomes 800 and 1050 becomes 1000;
// other parts keep their time.
int64_t FadeCurveMenu_TimeForPart(const QZEVENT* event, int part, int64_t t) {
  if (!event) return t;
  const int64_t fadeIn = std::clamp<int64_t>(event->fade.fadeIn, 0, event->length);
  const int64_t outStart = event->length - std::clamp<int64_t>(event->fade.fadeOut, 0, event->length);
  if (FadeCurveMenuFadeInPart(part)) return std::clamp<int64_t>(t, 0, fadeIn);
  if (FadeCurveMenuFadeOutPart(part)) return std::clamp<int64_t>(t, outStart, event->length);
  return t;
}

// Expects t relative to the event's start. Returns null, with the outputs reset, when t lies in
// neither fade; otherwise the caller owns the menu and must destroy it.
HMENU TrackView_BuildFadeCurveMenu(TrackViewContext* ctx, const QZEVENT* event, int64_t t, int part, BOOL* crossfade,
                                   int* side) {
  (void)part;
  if (crossfade) *crossfade = FALSE;
  if (side) *side = kFadePartNone;
  if (!event || event->length <= 0) return nullptr;
  if (SecondOfOverlapAt(event, event->start + t)) return nullptr;
  const QZFADERECORD& fade = event->fade;
  const int64_t fadeIn = std::clamp<int64_t>(fade.fadeIn, 0, event->length);
  const int64_t fadeOut = std::clamp<int64_t>(fade.fadeOut, 0, event->length);
  bool inSide;
  // Both ends of a fade count as inside, so a fade-in of length 0 still matches at t = 0. Where
  // the two fades meet, the fade-in wins.
  if (t >= 0 && t <= fadeIn) inSide = true;
  else if (t >= event->length - fadeOut && t <= event->length) inSide = false;
  else return nullptr;
  // A crossfade partner on this side switches the menu from five single curves to the grid of 25
  // pairs.
  const bool pair = inSide ? Event_CrossfadeInPartner(event) != nullptr : Event_CrossfadeOutPartner(event) != nullptr;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  if (pair) {
    // The event's own curve goes first on the fade-in side and second on the fade-out side; the
    // grid has to be searched with the pair in that order.
    const UINT checked = inSide ? FadeCurveMenu_FindCommand(fade.curves[0], fade.curves[2])
                                : FadeCurveMenu_FindCommand(fade.curves[3], fade.curves[1]);
    const std::wstring format = QzGetString(nullptr, kIdsCurvePair);
    for (int i = 0; i < kCurveCount; ++i)
      for (int j = 0; j < kCurveCount; ++j) {
        // Row i and column j of the orders give the offset: i = 2 and j = 3 make 13. Breaks before
        // items 5, 10, 15 and 20 split the 25 items into five columns, one for each first curve.
        const int n = kCurveCount * i + j;
        const UINT command = kCmdCrossfadePairFirst + static_cast<UINT>(n);
        const std::wstring text =
            QzFormat(format.c_str(), CurveName(kPairOrder[i]).c_str(), CurveName(kPairOrder[j]).c_str());
        Append(menu, command, text, command == checked, n > 0 && n % kPairColumns == 0);
      }
  } else if (inSide) {
    for (int i = 0; i < kCurveCount; ++i)
      Append(menu, kCmdFadeInFirst + i, CurveName(kFadeInOrder[i]), fade.curves[0] == kFadeInOrder[i], false);
  } else {
    for (int i = 0; i < kCurveCount; ++i)
      Append(menu, kCmdFadeOutFirst + i, CurveName(kFadeOutOrder[i]), fade.curves[1] == kFadeOutOrder[i], false);
  }
  // Where the strip's host draws menu items, each item shows its curves as a
  // picture; the texts stay for the keys.
  if (ctx && ctx->host && ctx->host->OnOwnerDraw)
    for (int i = 0; i < GetMenuItemCount(menu); ++i) TrackHeader_MakeFadeItemOwnerDrawn(menu, GetMenuItemID(menu, i));
  if (crossfade) *crossfade = pair ? TRUE : FALSE;
  if (side) *side = inSide ? kFadePartInEdge : kFadePartOutEdge;
  return menu;
}

// Returns S_FALSE when there is no menu for the spot or the user dismisses it; the event is then
// unchanged.
HRESULT TrackView_ShowFadeCurveMenu(TrackViewContext* ctx, HWND window, POINT point, QZEVENT* event, int part) {
  if (!ctx || !event) return E_POINTER;
  const int64_t t = FadeCurveMenu_TimeForPart(event, part, TrackView_XToTime(ctx, point.x) - event->start);
  int side = kFadePartNone;
  HMENU menu = TrackView_BuildFadeCurveMenu(ctx, event, t, part, nullptr, &side);
  if (!menu) return S_FALSE;
  // Works on a copy in screen coordinates, which TrackPopupMenu needs, while the time above was
  // taken from the client position.
  POINT screen = point;
  ClientToScreen(window, &screen);
  // With TPM_RETURNCMD the chosen id is the return value, and TPM_NONOTIFY keeps the window from
  // being sent messages about the choice; 0 means nothing was picked.
  const UINT command = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0, window, nullptr));
  DestroyMenu(menu);
  if (command == 0) return S_FALSE;
  const HRESULT hr = Event_ApplyFadeCurveCommand(event, command, side);
  // The events are repainted only when the curve was applied.
  if (SUCCEEDED(hr)) MainTimeline_InvalidateEvents(ctx);
  return hr;
}
