/*
 * Works out where the name strip of a video transition lies and paints it. For an ordinary event
 * piece, Transition_LabelSpan gives the times and height, TrackView_TransitionLabelRect turns them
 * into pixels cut to the piece, and TrackView_PaintTransitionLabel draws the result. A transition
 * piece in the lane of an expanded track skips those steps and uses its own rectangle. Both ways
 * end in PaintStrip, which leaves the device context as it found it.
 */
#include "timeline/view/paint/transitionlabels.h"

#include <algorithm>
#include <cwchar>

#include "kernel/ui/qzuifont.h"
#include "model/core/event.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/paint/visibleitems.h"
#include "ui/skinlook.h"

namespace {

constexpr int kLabelFont = 110;
constexpr int kTransitionLabelsColourHighlight = 13;
constexpr int kColourText = 18;
constexpr int kColourFrame = 16;
constexpr int kStripPad = 3;          // pixels above and below the text
constexpr int kButtonRoom = 20;       // kept free at the right for the transition's buttons
constexpr int kLeftInset = 2;
constexpr uint32_t kTransitionLabelsTrackFlagRowMuted = 0x20000;

const CVideoEffectChain* ChainOf(const QZEVENT* event, int side) {
  return side == 0 ? event->video.fadeInChain : event->video.fadeOutChain;
}

}  // namespace

// The buffer is emptied before the effect is asked, so a chain without a first effect leaves an
// empty text and returns false.
bool Transition_LabelName(const CVideoEffectChain* chain, wchar_t* name, int size) {
  const CVideoPluginInstance* first = VideoEffectChain_GetAt(chain, 0);
  if (!name || size <= 0) return false;
  name[0] = 0;
  if (first) first->GetName(name, size);
  return name[0] != 0;
}

// The outputs are left untouched by the early returns, but are already written when the last test
// fails, so use them only after true.
bool Transition_LabelSpan(const QZEVENT* event, int side, int boxHeight, int64_t* from, int64_t* to,
                          int* stripHeight) {
  if (!event || !event->track || event->track->type != QZTRACK_VIDEO) return false;
  const CVideoEffectChain* chain = ChainOf(event, side);
  if (!chain || chain->Count() == 0) return false;
  // A fade longer than its event is held to the event's length: with length 100 and fadeOut 150
  // the strip starts at the event's start, not 50 before it.
  const int64_t fadeIn = std::clamp<int64_t>(event->fade.fadeIn, 0, event->length);
  const int64_t fadeOut = std::clamp<int64_t>(event->fade.fadeOut, 0, event->length);
  *from = side == 0 ? event->start : event->start + event->length - fadeOut;
  *to = side == 0 ? event->start + fadeIn : event->start + event->length;
  const int textHeight = QzGetUIFontTextHeight(kLabelFont, L"Ag");
  *stripHeight = (textHeight > 0 ? textHeight : 13) + 2 * kStripPad;
  // The strip may take at most half the box. With the fallback text height of 13 it is 13 + 2 * 3
  // = 19 pixels, so a box under 38 gets no label.
  return *to > *from && boxHeight >= 2 * *stripHeight;
}

bool TrackView_TransitionLabelRect(const VisibleItem* item, const VisibleItemList* list, int side, RECT* out) {
  // Expanded video tracks show their transitions in the lane between the layers.
  if (!item || !list || !VisibleItem_IsEventPiece(*item) || (item->flags & kItemLayersExpanded) || !item->view)
    return false;
  const RECT& box = item->view->visible;
  int64_t from = 0, to = 0;
  int stripHeight = 0;
  if (!Transition_LabelSpan(static_cast<const QZEVENT*>(item->subject), side, box.bottom - box.top, &from, &to,
                            &stripHeight))
    return false;
  // The clamped conversion keeps far-off fade edges within a bounded pixel range when zoomed in;
  // the strip starts one pixel below the top of the box.
  RECT strip = {VisibleItemList_TimeToXClamped(list, from), box.top + 1, VisibleItemList_TimeToXClamped(list, to),
                box.top + 1 + stripHeight};
  // Inside this piece only.
  strip.left = std::max(strip.left, item->rect.left);
  strip.right = std::min(strip.right, item->rect.right);
  if (strip.right <= strip.left) return false;
  if (out) *out = strip;
  return true;
}

namespace {

// One transition strip: white (the highlight for a selected event, dimmed
// when the event or its track is muted) with the name of the effect on
// `side` centred in it, room kept at the right for the transition's button;
// with `frameLine` a line along its bottom keeps it apart from thumbnails.
void PaintStrip(HDC dc, const RECT& strip, const RECT& visible, const QZEVENT* event, bool selected, int side,
                bool frameLine) {
  COLORREF fill = selected ? Skin_GetColor(kTransitionLabelsColourHighlight) : RGB(255, 255, 255);
  // Dimming comes after the choice of fill, so a muted event that is selected shows a dimmed
  // highlight; event and track both muted still dim it once.
  if ((event->flags & QZEVENT_F_MUTE) || (event->track->flags & kTransitionLabelsTrackFlagRowMuted)) fill = DimColorRef(fill, 1);
  // Saves the clip region, colours, background mode and font, all of which change below; RestoreDC
  // also deselects the shared UI font.
  const int saved = SaveDC(dc);
  // Only the clip is narrowed to the visible part. Fill and text still use the whole strip, so a
  // partial repaint puts the name in the same place.
  IntersectClipRect(dc, visible.left, visible.top, visible.right, visible.bottom);
  SetBkColor(dc, fill);
  // With no characters to draw, ETO_OPAQUE just fills the rectangle with the background colour,
  // without needing a brush.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &strip, L"", 0, nullptr);
  const int line = frameLine ? 1 : 0;
  if (frameLine) {
    SetBkColor(dc, Skin_GetColor(kColourFrame));
    const RECT bottom = {strip.left, strip.bottom - 1, strip.right, strip.bottom};
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &bottom, L"", 0, nullptr);
  }
  wchar_t name[kTransitionLabelChars];
  if (Transition_LabelName(ChainOf(event, side), name, kTransitionLabelChars)) {
    HFONT font = QzGetUIFont(kLabelFont);
    if (font) SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, selected ? RGB(255, 255, 255) : Skin_GetColor(kColourText));
    // The right edge never passes left of the left one: a strip from 100 to 110 gives 102 to 102,
    // an empty box, instead of 102 to 90.
    RECT text = {strip.left + kLeftInset, strip.top, std::max(strip.left + kLeftInset, strip.right - kButtonRoom),
                 strip.bottom - line};
    // DT_NOPREFIX shows an ampersand in an effect's name as itself, and a name too long for the
    // box ends in an ellipsis.
    DrawTextW(dc, name, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  RestoreDC(dc, saved);
}

}  // namespace

void TrackView_PaintTransitionLabel(HDC dc, const RECT* clip, const VisibleItem* item, const VisibleItemList* list,
                                    int side) {
  RECT strip;
  // The rectangle call also rejects a null item or list, so the item can be read below without
  // another test.
  if (!dc || !TrackView_TransitionLabelRect(item, list, side, &strip)) return;
  RECT visible = strip;
  if (clip && !IntersectRect(&visible, &strip, clip)) return;
  PaintStrip(dc, strip, visible, static_cast<const QZEVENT*>(item->subject), (item->flags & kItemSelected) != 0, side,
             true);
}

// These pieces carry kItemLayersExpanded, which TrackView_TransitionLabelRect refuses, so a
// transition is not labelled by both painters. A cut's piece has no width, and with a clip given
// the intersection is empty and 0 is returned.
int TrackView_PaintTransitionPiece(HDC dc, const RECT* clip, const VisibleItem* item, const VisibleItemList*) {
  if (!dc || !item || !(item->flags & kItemTransition) || item->rect.bottom - item->rect.top < 1) return 0;
  RECT visible = item->rect;
  if (clip && !IntersectRect(&visible, &item->rect, clip)) return 0;
  const QZEVENT* event = static_cast<const QZEVENT*>(item->subject);
  if (!event || !event->track) return 0;
  PaintStrip(dc, item->rect, visible, event, (item->flags & kItemSelected) != 0,
             (item->flags & kItemTransitionOutSide) ? 1 : 0, false);
  return 1;
}

// Goes over the whole list without sorting out items first; the tests for piece, transition,
// height and clip are made in each call.
void TransitionLabels_Paint(TrackViewContext*, HDC dc, const RECT* clip, const VisibleItemList* list) {
  if (!dc || !list) return;
  for (int i = 0; i < list->count; ++i)
    for (int side = 0; side < 2; ++side) TrackView_PaintTransitionLabel(dc, clip, &list->items[i], list, side);
}
