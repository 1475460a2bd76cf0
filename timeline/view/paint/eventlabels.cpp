/*
 * Builds the texts shown on events and draws them: take name, pitch, rate and sync offset, plus
 * fade-length badges, marker names and notices repeated along an event. EventLabels_PaintLabels
 * walks the visible pieces, draws the name first and then fits the value labels into the height
 * left between a lower and an upper bound that move as labels are placed. Results pass through the
 * view's flags: one marks the name as drawn, the other tells TrackView_DrawTimeBadge that a sync
 * label takes the middle, so labels must be painted before the badges for these to move aside.
 * Device context settings are put back after use, as the helpers read the current font, alignment
 * and background colour.
 */
#include "timeline/view/paint/eventlabels.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzuifont.h"
#include "media/loopinfo.h"
#include "media/mediarecord.h"
#include "media/mediastreamside.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/layout/overlapsegments.h"
#include "timeline/view/paint/eventmarks.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "timeline/view/paint/visibleitems.h"
#include "ui/skinlook.h"

EventLabelSettings g_eventLabelSettings;

namespace {

constexpr int kEventLabelsLabelFont = 100;
constexpr int kBadgeFont = 110;
constexpr int kColourFrame = 16;
constexpr int kColourBadgeText = 23;
constexpr int kColourBadgeFill = 24;
constexpr int kPaneSlack = 5;
constexpr int kAreaInset = 2;
constexpr int kTextInset = 4;
constexpr int kStickyInset = 6;
constexpr int kMinNameSpan = 10;
constexpr int kMinValueSpan = 9;
constexpr int kOfflineTextChars = 64;
constexpr int kOfflineMargin = 4;
constexpr int kBadgeMargin = 6;
constexpr int kAudioType = 2;
constexpr uint32_t kStretchPitchFollowsRate = 0x2;
constexpr uint32_t kLoopKeyAware = LOOPINFO_F_ROOTNOTE;
constexpr COLORREF kSyncText = RGB(255, 255, 255);
constexpr COLORREF kOfflineText = 0x606060;
constexpr COLORREF kOfflineSelectedText = 0xFFFFFF;
constexpr uint32_t kGroupHighlighted = 0x200;  // bit 9 of the second flag word

const wchar_t* const kSharpNames[12] = {L"C", L"C#", L"D", L"D#", L"E", L"F", L"F#", L"G", L"G#", L"A", L"A#", L"B"};
const wchar_t* const kFlatNames[12] = {L"C", L"Db", L"D", L"Eb", L"E", L"F", L"Gb", L"G", L"Ab", L"A", L"Bb", L"B"};
constexpr int kNoteB = 11;

const QZEVENT* EventLabelsEventOf(const VisibleItem& item) { return static_cast<const QZEVENT*>(item.subject); }

// ETO_OPAQUE with zero characters fills the rectangle in the background colour without needing a
// brush. The old colour is put back because the label code relies on the background colour its
// caller set.
void FillBox(HDC dc, const RECT& r, COLORREF colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  const COLORREF old = SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, L"", 0, nullptr);
  SetBkColor(dc, old);
}
// Draws a one pixel frame just inside the rectangle, whose right and bottom ends are exclusive.
void FrameBox(HDC dc, const RECT& r, COLORREF colour) {
  FillBox(dc, {r.left, r.top, r.right, r.top + 1}, colour);
  FillBox(dc, {r.left, r.bottom - 1, r.right, r.bottom}, colour);
  FillBox(dc, {r.left, r.top, r.left + 1, r.bottom}, colour);
  FillBox(dc, {r.right - 1, r.top, r.right, r.bottom}, colour);
}

std::wstring Resource(UINT id) {
  const wchar_t* s = QzGetString(nullptr, id);
  return s ? s : L"";
}

// The result points into the stream's own data, so it must not be kept longer than the stream.
const QzLoopInfo* LoopInfoOf(const MediaStream* stream) {
  if (!stream || !stream->audioSide || !stream->audioSide->loop.hasInfo) return nullptr;
  return &stream->audioSide->loop.info;
}

int RoundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

double PitchSemitones(const QZEVENT* event) {
  // With this flag the pitch comes from the playback rate: rate 2 gives 12 * log2(2) = +12
  // semitones, rate 0.5 gives -12. A rate of zero or below has no logarithm and counts as 0.
  if (event->audio.stretch & kStretchPitchFollowsRate)
    return event->rate > 0 ? 12.0 * std::log2(event->rate) : 0.0;
  return event->audio.pitch;
}

std::wstring FormatSemitones(double s) {
  // Whole numbers are recognised to the nearest thousandth: 2.0004 rounds to 2000 thousandths and
  // prints +2, while 2.5 prints +2.500.
  if (std::llround(s * 1000.0) % 1000 != 0) return QzFormat(L"%+.3f", s);
  return QzFormat(L"%+.0f", double(RoundHalfAway(s)));
}

// The area labels are placed in: the view clamped near the pane, 2 pixels in.
RECT LabelArea(const TrackViewContext* ctx, const EventViewState* view) {
  RECT area = view->visible;
  const TrackViewPane* pane = ctx ? ctx->panes[kPaneEventArea] : nullptr;
  if (pane) {
    // For an event reaching far out of the pane, the area ends 5 pixels beyond the pane edges.
    // With the pane at 100 and 800 wide the range is 95 to 905, so a left end of -3000 becomes 95,
    // and 97 after the inset.
    const int lo = pane->rect.left - kPaneSlack, hi = pane->rect.left + pane->width + kPaneSlack;
    area.left = std::clamp<int>(area.left, lo, hi);
    area.right = std::clamp<int>(area.right, lo, hi);
  }
  InflateRect(&area, -kAreaInset, -kAreaInset);
  return area;
}

// The right end a label may reach: the last following piece of the same event in the same row.
int PieceRightLimit(const VisibleItemList* list, int index) {
  const VisibleItem& item = list->items[index];
  int right = item.rect.right;
  // Relies on the pieces of an event lying next to each other in the list: the search stops at the
  // first item of another event or row. For pieces ending at 100 and 180, a label on the first may
  // run to 180.
  for (int i = index + 1; i < list->count; ++i) {
    const VisibleItem& next = list->items[i];
    if (!VisibleItem_IsEventPiece(next) || next.subject != item.subject || next.rect.top != item.rect.top) break;
    right = next.rect.right;
  }
  return right;
}

// A group highlight counts as selection only while event grouping is in force.
bool SelectedForBadge(const QZEVENT* e) {
  if (e->flags & QZEVENT_F_SELECTED) return true;
  return !g_appPrefs.editing.ignoreEventGrouping && (e->flags2 & kGroupHighlighted);
}

}  // namespace

const wchar_t* NoteName_Get(int root, int semitones, bool flats) {
  // The second modulo brings negative sums back into 0 to 11. For root 60 and -1 semitone: (-1 +
  // 0) % 12 = -1, plus 12 is 11, the note B.
  int index = ((semitones + root % 12) % 12 + 12) % 12;
  // Only B itself becomes H; the note a semitone lower keeps its sharp or flat name.
  if (index == kNoteB && g_eventLabelSettings.germanNoteNames) return L"H";
  return flats ? kFlatNames[index] : kSharpNames[index];
}

// The order of the tests decides when several flags are set: the one-shot flag wins over the rest.
// EventLabel_RateText takes a tempo only from kind 0, computed from the beats, and kind 2, stored
// in the info; kinds 1 and 3 give none. The info must not be null.
int MediaTempoInfo_GetKind(const QzLoopInfo* info) {
  const uint32_t f = info->flags;
  if ((f & LOOPINFO_F_ONESHOT) || ((f & LOOPINFO_F_8) && !(f & LOOPINFO_F_BEATMAPPED))) return 1;
  if (f & LOOPINFO_F_TYPE3) return 3;
  if (f & LOOPINFO_F_BEATMAPPED) return 2;
  // Without beats no tempo can be computed, so such media falls into the same kind as one-shots.
  return info->beats == 0 ? 1 : 0;
}

std::wstring EventLabel_NameText(const QZEVENT* event) {
  const QZTAKE* take = event ? event->activeTake : nullptr;
  if (!take) return L"";
  std::wstring text = take->name ? take->name : L"";
  const MediaStream* stream = Take_GetStream(take);
  if (take->media && stream) {
    // The stream suffix appears only if the media has more than one stream of the event's own
    // type; a single audio stream beside a video stream needs none.
    int sameType = 0;
    for (int i = 0; i < take->media->streamCount; ++i)
      if (take->media->streams[i].type == event->type) ++sameType;
    if (sameType > 1)
      text += L" [" + QzFormat(Resource(kIdsStreamSuffix).c_str(), QzFormat(L"%d", take->streamIndex + 1).c_str()) +
              L"]";
    // A stereo stream needs a channel suffix only when stereo is split into mono; otherwise the
    // suffix starts at three channels.
    const int threshold = g_appPrefs.editing.splitStereoIntoMono ? 1 : 2;
    if (event->type == kAudioType && stream->channels > threshold) {
      const int first = take->firstChannel;
      // Indexes are stored from 0 and shown from 1: a pair with first channel 2 reads as 3 and 4.
      // Takes with other channel counts get no suffix.
      if (take->channelCount == 1)
        text += L" [" + QzFormat(Resource(kIdsOneChannelSuffix).c_str(), QzFormat(L"%d", first + 1).c_str()) + L"]";
      else if (take->channelCount == 2)
        text += L" [" +
                QzFormat(Resource(kIdsTwoChannelsSuffix).c_str(), QzFormat(L"%d", first + 1).c_str(),
                         QzFormat(L"%d", first + 2).c_str()) +
                L"]";
    }
  }
  const int takes = Event_GetTakeCount(event);
  const int active = Event_GetActiveTakeIndex(event);
  // The second of three takes adds "(2 / 3)", set off by spaces only when there is text before it.
  if (takes > 1 && active >= 0) {
    text = text.empty() ? QzFormat(L"(%d / %d)", active + 1, takes)
                        : QzFormat(L"%s   (%d / %d)", text.c_str(), active + 1, takes);
  }
  return text;
}

std::wstring EventLabel_PitchText(const QZEVENT* event) {
  if (!event || event->type != kAudioType) return L"";
  const double s = PitchSemitones(event);
  const int n = RoundHalfAway(s);
  const QzLoopInfo* info = LoopInfoOf(Take_GetStream(event->activeTake));
  // Media with a root note shows its sounding note even when unshifted; other media shows nothing
  // at 0 semitones. With root 60, +2 semitones gives "+2 (D)" and no shift gives "(C)".
  const bool keyAware = info && (info->flags & kLoopKeyAware) && !(info->flags & LOOPINFO_F_ONESHOT);
  if (!keyAware) return s == 0.0 ? L"" : FormatSemitones(s);
  // The note follows the rounded shift while the number keeps its fraction, so root C at +2.5
  // reads "+2.500 (D#)".
  const wchar_t* note = NoteName_Get(info->rootNote & 0xff, n, false);
  if (s == 0.0) return QzFormat(L"(%s)", note);
  return QzFormat(L"%s (%s)", FormatSemitones(s).c_str(), note);
}

// Joins the rate in percent with the tempo at that rate. The text is empty only when the rate is 1
// and no tempo is known.
std::wstring EventLabel_RateText(const QZEVENT* event, bool) {
  if (!event || event->type != kAudioType) return L"";
  const MediaStream* stream = Take_GetStream(event->activeTake);
  const QzLoopInfo* info = LoopInfoOf(stream);
  double tempo = 0;
  if (info) {
    const int kind = MediaTempoInfo_GetKind(info);
    // Beats over the length in seconds, times 60: 8 beats in 192000 samples at 48000 Hz last 4
    // seconds, which gives 120. At rate 1.5 the label reads "150.0% (180.0 )".
    if (kind == 0 && stream->sampleCount > 0 && stream->sampleRate > 0)
      tempo = info->beats / (double(stream->sampleCount) / stream->sampleRate) * 60.0;
    else if (kind == 2)
      tempo = info->tempo;
  }
  const double rate = event->rate;
  tempo *= rate;
  if (tempo > 0) {
    if (rate != 1.0) return QzFormat(L"%.1f%% (%.1f )", rate * 100.0, tempo);
    return QzFormat(L"(%.1f )", tempo);
  }
  if (rate == 1.0) return L"";
  return QzFormat(L"%.1f%%", rate * 100.0);
}

std::wstring EventLabel_TrimmedTime(const TrackViewContext* ctx, int64_t time, wchar_t sign) {
  wchar_t buffer[64] = {};
  QZTIMESETTINGS format{};
  if (ctx) format = ctx->timeFormat;
  // The time is formatted without its sign; the caller passes the sign character, or 0 for none.
  QzNanoTimeToText(&format, time < 0 ? -time : time, buffer, ARRAYSIZE(buffer));
  const std::wstring text = buffer;
  // Leading zeros and separators are dropped, but one digit before the last separator stays:
  // 00:01:23.000 becomes 1:23.000 and 00:00:00.500 becomes 0.500.
  size_t lastSeparator = std::wstring::npos;
  for (size_t i = 0; i < text.size(); ++i)
    if (!iswdigit(text[i])) lastSeparator = i;
  size_t start = 0;
  while (start < text.size() && (!iswdigit(text[start]) || text[start] == L'0')) ++start;
  // The test for a separator above 0 matters because size_t would wrap around at 0 - 1.
  if (lastSeparator != std::wstring::npos && lastSeparator > 0 && start > lastSeparator - 1) start = lastSeparator - 1;
  // Text of zeros with no separator would be trimmed away entirely; its last digit is kept.
  if (start >= text.size()) start = text.empty() ? 0 : text.size() - 1;
  std::wstring out = text.substr(start);
  if (sign) out.insert(out.begin(), sign);
  return out;
}

// The count grows in steps of powers of two, so it stays the same over a range of zoom levels.
// Length 10 in a view of 4 gives v = 5, two halvings, and 4 | 1 = 5 copies. The low bit makes the
// count odd, which puts one copy at the middle of the event.
int64_t EventLabel_RepeatCount(int64_t length, int64_t visibleDuration) {
  if (visibleDuration <= 0) return 1;
  int64_t v = 2 * length / visibleDuration;
  int k = 0;
  while (v > 1) {
    v /= 2;
    ++k;
  }
  return (int64_t(1) << k) | 1;
}

// The text is loaded at the first call and kept in a static buffer. A failed load is remembered as
// an empty text, for which TrackView_DrawEventNotice draws nothing.
const wchar_t* EventLabel_OfflineText() {
  static wchar_t text[kOfflineTextChars + 1];
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    if (QzLoadString(nullptr, kIdsOfflineText, text, kOfflineTextChars + 1) <= 0) text[0] = 0;
  }
  return text;
}

// Expects the label font, top-left alignment and the label's background colour to be set in dc.
// When no name is drawn, labelBottom is left as it was, so the caller must preset it.
void TrackView_DrawEventName(TrackViewContext* ctx, HDC dc, const VisibleItemList* list, int index,
                             int* labelBottom) {
  VisibleItem& item = const_cast<VisibleItem&>(list->items[index]);
  const QZEVENT* event = EventLabelsEventOf(item);
  EventViewState* view = item.view;
  if (!event || !view) return;
  const std::wstring text = EventLabel_NameText(event);
  if (text.empty()) return;
  const RECT area = LabelArea(ctx, view);
  // Measured over the whole event, not over the part in view.
  if (view->endX - view->startX < kMinNameSpan) return;
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  const bool sticky = g_eventLabelSettings.labelsStickToStart != 0;
  // Sticky labels hang on the event's start and can scroll away with it; the others begin at the
  // left of the visible area.
  int x = sticky ? view->startX + kStickyInset : area.left + kTextInset;
  // The name stands 4 pixels below the top if as much is left under it, else it is centred in the
  // height. Text 16 high needs an area of 24.
  int top = (area.bottom - area.top >= size.cy + 8) ? area.top + kTextInset
                                                     : area.top + (area.bottom - area.top - size.cy) / 2;
  // Under the labels of the media's markers when they are shown.
  const QZTAKE* take = event->activeTake;
  const int markerFont = QzGetUIFontTextHeight(kBadgeFont, L"M");
  // The name moves below the marker names only if the media has named markers, the height holds
  // both lines, and there is neither a pitch nor a rate text. With 13 for the marker font and 16
  // for the name, the area must be higher than 41 and the name starts 21 below its top.
  if (g_appPrefs.editing.showEventMediaMarkers && g_appPrefs.editing.showMediaMarkerLabels && take && take->media &&
      take->media->HasNamedMarkers() && area.bottom - area.top > markerFont + size.cy + 12 &&
      EventLabel_PitchText(event).empty() && EventLabel_RateText(event, false).empty())
    top = area.top + markerFont + 8;
  const int bottom = std::min<int>(area.bottom, top + size.cy);
  // The right end is taken before x is clamped. A sticky label whose start has scrolled out
  // therefore gets narrower, and is dropped once nothing of it remains.
  int right = x + size.cx;
  right = std::min(right, PieceRightLimit(list, index));
  x = std::clamp<int>(x, area.left, area.right);
  right = std::clamp<int>(right, area.left, area.right);
  if (right <= x) return;
  const RECT box = {x - 2, std::max<int>(area.top, top - 2), right + 2, std::min<int>(area.bottom, bottom + 2)};
  FillBox(dc, box, GetBkColor(dc));
  FrameBox(dc, box, Skin_GetColor(kColourFrame));
  RECT textRect = {x, top, right, bottom};
  ExtTextOutW(dc, x, top, ETO_CLIPPED, &textRect, text.c_str(), UINT(text.size()), nullptr);
  // EventLabels_PaintLabels skips pieces whose view has this mark, so the name is not drawn again
  // for the same view.
  view->viewFlags |= kViewNameDrawn;
  if (labelBottom) *labelBottom = box.bottom + 1;
}

// Returns 0 if the label has no room in height or the event is too narrow, else 1, even when the
// label was held back by xLimit and not drawn. labelTop is written only on drawing, so a caller
// must preset it to tell the two apart.
int TrackView_PlaceEventLabel(TrackViewContext* ctx, HDC dc, const VisibleItemList* list, int index,
                              const QZEVENT* event, const wchar_t* text, int length, bool rightAligned,
                              int verticalMode, int* xLimit, int* labelTop, int minimumTop, int maximumBottom) {
  (void)event;
  const VisibleItem& item = list->items[index];
  const EventViewState* view = item.view;
  if (!view || !text || length <= 0) return 0;
  SIZE size{};
  GetTextExtentPoint32W(dc, text, length, &size);
  // The box is 4 pixels lower than the font's cell; the text is drawn 2 pixels above it, which
  // clips 2 pixels at the top and the bottom.
  const int height = size.cy - 4;
  const RECT area = LabelArea(ctx, view);
  if (view->endX - view->startX <= kMinValueSpan) return 0;
  const bool sticky = g_eventLabelSettings.labelsStickToStart != 0;
  int x, right;
  if (rightAligned) {
    right = sticky ? view->endX - kStickyInset : area.right - kTextInset;
    x = right - size.cx;
  } else {
    x = sticky ? view->startX + kStickyInset : area.left + kTextInset;
    right = x + size.cx;
  }
  int top = 0;
  // Mode 0 centres the label in the height, mode 1 puts it at the bottom. The result is still
  // moved into the bounds below.
  if (verticalMode == 0) {
    top = area.top + (area.bottom - area.top - height) / 2;
  } else if (verticalMode == 1) {
    top = std::max<int>(area.bottom - kTextInset - height, area.top + 2);
  }
  // The upper bound is applied first, then the lower one, and a label that then sticks out at the
  // top is given up. Between 100 and 112 a height of 12 fits at 100; a height of 14 would end up
  // at 98 and returns 0.
  if (top < minimumTop) top = minimumTop;
  if (top + height > maximumBottom) top = maximumBottom - height;
  if (top < minimumTop) return 0;
  if (!rightAligned) right = std::min(right, PieceRightLimit(list, index));
  x = std::clamp<int>(x, area.left, area.right);
  right = std::clamp<int>(right, area.left, area.right);
  const int bottom = top + height;
  // For a left-hand label xLimit is the left end of what stands to its right; for a right-hand one
  // it is the right end of what stands to its left. Touching counts as blocked. A null xLimit
  // never blocks.
  const bool blocked = xLimit && (rightAligned ? *xLimit >= x : *xLimit <= right);
  if (!blocked && right > x) {
    RECT inside = {x - 1, top - 1, right + 1, bottom + 1};
    ExtTextOutW(dc, x, top - 2, ETO_CLIPPED | ETO_OPAQUE, &inside, text, UINT(length), nullptr);
    FrameBox(dc, {x - 2, top - 2, right + 2, bottom + 2}, Skin_GetColor(kColourFrame));
    // One pixel above the frame. A label ending exactly at this bound has its frame's last row on
    // this frame's first row, so the two share a line.
    if (labelTop) *labelTop = top - 3;
  }
  // Passed on even if this label was blocked, so the next one is measured against the place it
  // would have taken.
  if (xLimit) *xLimit = rightAligned ? x : right;
  return 1;
}

void TrackView_DrawRepeatedLabel(HDC dc, const RECT* rect, const VisibleItemList* list, const VisibleItem* item,
                                 const wchar_t* text, int length) {
  const QZEVENT* event = EventLabelsEventOf(*item);
  if (!event || !text || length <= 0 || event->length <= 0) return;
  SIZE size{};
  GetTextExtentPoint32W(dc, text, length, &size);
  const int64_t count = EventLabel_RepeatCount(event->length, list->visibleDuration);
  const int64_t visibleEnd = list->visibleStart + list->visibleDuration;
  const int rightEnd = VisibleItemList_TimeToXClamped(list, std::min(visibleEnd, event->start + event->length));
  const RECT& v = item->view ? item->view->visible : item->rect;
  // The y given to the text is its bottom edge, so the caller must have set bottom alignment, as
  // TrackView_DrawEventNotice does.
  const int baseline = (v.top + v.bottom) / 2 + size.cy / 2 + 1;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, rect->left, rect->top, rect->right, rect->bottom);
  // Passes over copies anchored before the visible start. With 5 copies on a length of 1000 and
  // the view starting 500 into the event, drawing begins at copy 2, which is anchored at 500.
  int64_t first = std::max<int64_t>(0, (list->visibleStart - event->start) * count / event->length);
  for (int64_t n = first; n < count; ++n) {
    int x;
    if (count > 1) {
      // Spreads the copies evenly from start to end, rounded to the nearest time unit. The branch
      // for a single copy avoids dividing by count - 1 = 0.
      const int64_t t = event->start + (event->length * n + (count - 1) / 2) / (count - 1);
      // A growing share of the text width moves each copy left, so the first starts 4 pixels after
      // the event's start and the last ends 4 pixels before its end. For text 60 wide, the middle
      // one of 5 moves by 34 - 4 = 30 and is centred.
      x = VisibleItemList_TimeToXClamped(list, t) - MulDiv(size.cx + 8, int(n), int(count - 1)) + kOfflineMargin;
    } else {
      const int startX = VisibleItemList_TimeToXClamped(list, event->start);
      const int endX = VisibleItemList_TimeToXClamped(list, event->start + event->length);
      // Text wider than the event starts 4 pixels inside it and runs out to the right, rather than
      // beginning before the event.
      x = std::max<int>(startX + kOfflineMargin, (startX + endX - size.cx) / 2);
    }
    if (x > rightEnd) break;
    ExtTextOutW(dc, x, baseline, 0, nullptr, text, UINT(length), nullptr);
  }
  RestoreDC(dc, saved);
}

void TrackView_DrawOfflineLabel(HDC dc, const RECT* rect, const VisibleItemList* list, const VisibleItem* item) {
  TrackView_DrawEventNotice(dc, rect, list, item, EventLabel_OfflineText());
}

void TrackView_DrawEventNotice(HDC dc, const RECT* rect, const VisibleItemList* list, const VisibleItem* item,
                               const wchar_t* text) {
  if (!dc || !rect || !list || !item || !text || !text[0]) return;
  HFONT font = QzGetUIFont(kBadgeFont);
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  const COLORREF oldText = SetTextColor(dc, (item->flags & kItemSelected) ? kOfflineSelectedText : kOfflineText);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const UINT oldAlign = SetTextAlign(dc, TA_BOTTOM | TA_LEFT);
  TrackView_DrawRepeatedLabel(dc, rect, list, item, text, int(wcslen(text)));
  SetTextAlign(dc, oldAlign);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  if (oldFont) SelectObject(dc, oldFont);
}

void TrackView_DrawTimeBadge(const VisibleItem* item, const VisibleItemList* list, HDC dc, TrackViewContext* ctx,
                             int xMinimum, int xMaximum, int64_t length, int64_t centreTime) {
  const std::wstring text = EventLabel_TrimmedTime(ctx, length, 0);
  HFONT font = QzGetUIFont(kBadgeFont);
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  int left = VisibleItemList_TimeToXClamped(list, centreTime) - size.cx / 2;
  // INT_MIN and INT_MAX stand for no limit on that side.
  if (xMinimum != INT_MIN) left = std::max(left, xMinimum + kBadgeMargin);
  if (xMaximum != INT_MAX) left = std::min(left, xMaximum - kBadgeMargin);
  const int right = left + size.cx;
  const RECT& v = item->view ? item->view->visible : item->rect;
  int bottom = (v.top + v.bottom) / 2 + size.cy / 2;
  // The sync label has the middle of the view, so the badge moves down. In a view 80 high with
  // text 16 high, the badge's bottom goes from 48 to 62 below the top.
  if (item->view && (item->view->viewFlags & kViewSyncOffsetDrawn))
    bottom = v.top + (v.bottom - v.top) * 5 / 8 + size.cy / 2 + 4;
  const RECT box = {left - 3, bottom - size.cy, right + 4, bottom};
  FillBox(dc, box, Skin_GetColor(kColourBadgeFill));
  FrameBox(dc, box, RGB(0, 0, 0));
  const COLORREF oldText = SetTextColor(dc, Skin_GetColor(kColourBadgeText));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  RECT textRect = {left, bottom - size.cy + 2, right, bottom};
  DrawTextW(dc, text.c_str(), int(text.size()), &textRect, DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  if (oldFont) SelectObject(dc, oldFont);
}

void TrackView_DrawMediaMarkerLabel(int nextX, bool selected, PendingMarkerLabel* pending, HDC dc) {
  if (!pending || !pending->shown) return;
  // Cleared before any drawing, so a pending label is handled once, even if its name is empty or
  // it finds no room.
  pending->shown = 0;
  if (!pending->name || !pending->name[0]) return;
  HFONT font = QzGetUIFont(kBadgeFont);
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  const int length = int(wcslen(pending->name));
  SIZE size{};
  GetTextExtentPoint32W(dc, pending->name, length, &size);
  const int mx = pending->x;
  RECT box = {mx + 4, pending->viewTop + 2, mx + size.cx + 8, pending->viewTop + size.cy + 4};
  // A label needs room before the next marker and inside the view, and its marker must not lie
  // before the event's start.
  if (box.left < pending->visibleRight && box.left < nextX - 1 && mx >= pending->eventStartX &&
      box.top < pending->viewBottom) {
    if (nextX >= 0) box.right = std::min<LONG>(box.right, nextX - 1);
    box.right = std::min<LONG>(box.right, pending->visibleRight);
    box.bottom = std::min<LONG>(box.bottom, pending->viewBottom);
    // Only the box is cut at the left. The text is still placed from the marker's x, so a name
    // partly out of view is clipped instead of sliding along.
    box.left = std::max<LONG>(box.left, pending->visibleLeft);
    // The fill is the marker's colour brightened once, or twice when selected; the frame has half
    // of each fill component, such as 100 for 200.
    COLORREF fill = Marks_Brighten(QzGetUIColorAbsolute(pending->colourIndex));
    if (selected) fill = Marks_Brighten(fill);
    FillBox(dc, box, fill);
    FrameBox(dc, box, RGB(GetRValue(fill) / 2, GetGValue(fill) / 2, GetBValue(fill) / 2));
    const COLORREF oldText = SetTextColor(dc, g_eventLabelSettings.labelText);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
    RECT inside = box;
    InflateRect(&inside, -2, -1);
    ExtTextOutW(dc, mx + 6, pending->viewTop + 3, ETO_CLIPPED, &inside, pending->name, UINT(length), nullptr);
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldText);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

void EventLabels_PaintLabels(TrackViewContext* ctx, HDC dc, const RECT* clip, VisibleItemList* list) {
  (void)clip;
  const EventLabelSettings& s = g_eventLabelSettings;
  if (!g_appPrefs.editing.showActiveTakeInfo) return;
  HFONT font = QzGetUIFont(kEventLabelsLabelFont);
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  const COLORREF oldBk = GetBkColor(dc);
  const COLORREF oldText = SetTextColor(dc, s.labelText);
  const int oldMode = SetBkMode(dc, OPAQUE);
  const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
  const int fontHeight = QzGetUIFontTextHeight(kEventLabelsLabelFont, L"M");
  bool rowMuted = false;
  for (int i = 0; i < list->count; ++i) {
    VisibleItem& item = list->items[i];
    if (item.flags & kItemRow) {
      // Holds for the pieces that follow, up to the next row item.
      rowMuted = (item.flags & kItemMuted) != 0;
      continue;
    }
    const QZEVENT* event = EventLabelsEventOf(item);
    if (!VisibleItem_IsEventPiece(item)) continue;
    if (!item.view || !event || !event->activeTake || (item.view->viewFlags & kViewNameDrawn)) continue;
    // Cleared before the labels are placed anew; a mark left from an earlier paint would push the
    // time badges down with no sync label there.
    item.view->viewFlags &= ~kViewSyncOffsetDrawn;
    const bool muted = (item.flags & kItemMuted) || rowMuted;
    SetBkColor(dc, muted ? DimColorRef(s.labelBackground, 0) : s.labelBackground);
    SetTextColor(dc, s.labelText);
    // The value labels may use the height from here down; drawing the name moves this bound below
    // its box.
    int minimumTop = item.rect.top;
    TrackView_DrawEventName(ctx, dc, list, i, &minimumTop);
    // Low pieces show the name only. With a font height of 14 the value labels need at least 40
    // pixels.
    if (item.rect.bottom - item.rect.top < 2 * fontHeight + 12) continue;
    int maximumBottom = item.rect.bottom;
    int limit = INT_MAX;
    int top = 0;
    const std::wstring pitch = EventLabel_PitchText(event);
    // A drawn pitch label lowers the available bottom to just above itself, so the labels placed
    // after it end higher. The test of top leaves the bound alone when the label was blocked.
    if (!pitch.empty() && TrackView_PlaceEventLabel(ctx, dc, list, i, event, pitch.c_str(), int(pitch.size()), false, 1,
                                                    &limit, &top, minimumTop, maximumBottom) &&
        top)
      maximumBottom = top;
    // INT_MAX blocks no left-hand label but would block any right-hand one. If the pitch label set
    // no limit, the value is turned round for the rate label.
    if (limit == INT_MAX) limit = INT_MIN;
    top = 0;
    const std::wstring rate = EventLabel_RateText(event, false);
    if (!rate.empty() && TrackView_PlaceEventLabel(ctx, dc, list, i, event, rate.c_str(), int(rate.size()), true, 1,
                                                   &limit, &top, minimumTop, maximumBottom) &&
        top)
      maximumBottom = std::min(maximumBottom, top);
    if (event->syncOffset != 0) {
      const std::wstring text = EventLabel_TrimmedTime(ctx, event->syncOffset, event->syncOffset < 0 ? L'-' : L'+');
      // These colours last only for this label: the next piece sets its own, and the originals
      // return after the loop.
      SetBkColor(dc, g_eventPaintSettings.eventSyncColor);
      SetTextColor(dc, kSyncText);
      top = 0;
      // No horizontal limit is passed, so this label can be drawn whatever width the pitch and
      // rate labels take; only the height bounds hold it.
      if (TrackView_PlaceEventLabel(ctx, dc, list, i, event, text.c_str(), int(text.size()), false, 0, nullptr, &top,
                                    minimumTop, maximumBottom))
        item.view->viewFlags |= kViewSyncOffsetDrawn;
    }
  }
  SetTextAlign(dc, oldAlign);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBk);
  if (oldFont) SelectObject(dc, oldFont);
}

void EventLabels_PaintCrossfadeLengths(TrackViewContext* ctx, HDC dc, const RECT* clip, VisibleItemList* list) {
  (void)clip;
  if (!g_appPrefs.editing.showFadeLengths) return;
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& item = list->items[i];
    if (!VisibleItem_IsEventPiece(item) || !item.view) continue;
    const QZEVENT* first = EventLabelsEventOf(item);
    if (!first || !first->track) continue;
    const int64_t end = first->start + first->length;
    // The track's overlap spans can be used only while they are current; until then the overlap is
    // judged from the two neighbouring events.
    if (!TrackOverlaps_Current(first->track)) {
      // Overlaps not rebuilt since the last edit: the overlap with the event that follows.
      const QZEVENT* second = Event_FindSuccessor(first);
      // A badge appears only when exactly one of the two events is selected, in this branch and in
      // the one below.
      if (!second || second->start >= end || SelectedForBadge(first) == SelectedForBadge(second)) continue;
      const int64_t length = first->fade.fadeOut;
      if (length > 0) TrackView_DrawTimeBadge(&item, list, dc, ctx, INT_MIN, INT_MAX, length, end - length / 2);
      continue;
    }
    // The overlaps the event is the first of: where it fades in over the
    // event before it, and where it ends inside a longer one.
    for (int side = 0; side < 2; ++side) {
      OverlapSpan span{};
      // The end is exclusive, so end - 1 is the last moment that still belongs to the event.
      const int64_t at = side ? end - 1 : first->start;
      if (!TrackOverlaps_Span(first->track, TrackOverlaps_IndexAt(first->track, at), &span)) continue;
      // The event must be the span's first and the span must be of the side now tested. This keeps
      // the second event from drawing a badge for the same span.
      if (span.first != first || !span.second || span.fadeOutSide != (side == 1)) continue;
      if (SelectedForBadge(first) == SelectedForBadge(span.second)) continue;
      // A fade counts for no more than the event's length.
      const int64_t length = std::clamp<int64_t>(side ? first->fade.fadeOut : first->fade.fadeIn, 0, first->length);
      if (length <= 0) continue;
      // The badge is centred on the fade: a fade-in of 200 from 1000 puts it at 1100, a fade-out
      // of 200 ending at 2000 at 1900.
      TrackView_DrawTimeBadge(&item, list, dc, ctx, INT_MIN, INT_MAX, length,
                              side ? end - length / 2 : first->start + length / 2);
    }
  }
}
