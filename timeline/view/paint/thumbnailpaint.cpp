/*
 * Paints a video event's piece of a timeline strip as a row of thumbnails with frame ticks,
 * position marks and optional frame labels. A paint refreshes the event's cache state, which sets
 * the thumbnail size, lays out slots of box plus time, maps those times to media frames, requests
 * the frames and draws whatever the cache can give at once. Missing or stale pictures only set a
 * pending bit on the view. The arrival handler then invalidates the event area, so a later paint
 * runs the same path and finds the new frames. The trimmer view goes the same way, but its slots
 * can follow the cursor or play position.
 */
#include "timeline/view/paint/thumbnailpaint.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/ui/qzuifont.h"
#include "media/mediarecord.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/timemapping.h"
#include "model/core/track.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/paint/thumbnailcache.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "timeline/view/layout/trimmerview.h"
#include "timeline/view/paint/visibleitems.h"
#include "kernel/dib/qzdib.h"


namespace {

// Times are counted in units of which 10,000,000 make a second, so a frame at 25 frames per second
// lasts 400,000 units.
constexpr double kThumbUnitsPerSecond = 1e7;
constexpr int kMinItemHeight = 5;
// Thumb_Size takes 6 pixels off the view height, so starting 3 pixels down leaves 3 pixels free
// below as well. Change the two together.
constexpr int kThumbTop = 3;
constexpr int kSpacing = 2;
constexpr int kTrimmerSpacing = 14;
constexpr int kTrimmerMode = 4;  // as many thumbnails as fit
constexpr int kOffRateSpacing = 8;
constexpr int kZigzagAmplitude = 4;
// A box becomes a plain fill only when it is within both this width and the height limit below;
// passing either one is enough to get a picture.
constexpr int kMinDrawnWidth = 8;
constexpr int kMinDrawnHeight = 6;
constexpr int kInset = 3;
constexpr int kTickMinPixels = 3;
// Caps the slots over the whole event, not just over its visible part, and is also the size of the
// painter's slot buffer.
constexpr int kMaxSlots = 4096;
constexpr int kThumbnailPaintLabelFont = 110;
constexpr int kVideoType = 3;
constexpr int kThumbnailPaintCoordinateLimit = 16384;
constexpr int kTimeFormatTimeCode = 1;

// Deep zoom can put the edges of a long event far outside the window; this bounds such coordinates
// before they reach GDI.
int ThumbnailPaintClamp(int v) { return std::clamp(v, -kThumbnailPaintCoordinateLimit, kThumbnailPaintCoordinateLimit); }

// An opaque text call with no characters fills the rectangle in the background colour, so no brush
// has to be made or freed. Empty and inverted rectangles draw nothing, and the old background
// colour is put back.
void ThumbnailPaintFill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  if (right <= left || bottom <= top) return;
  RECT r = {ThumbnailPaintClamp(left), ThumbnailPaintClamp(top), ThumbnailPaintClamp(right), ThumbnailPaintClamp(bottom)};
  const COLORREF old = SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, L"", 0, nullptr);
  SetBkColor(dc, old);
}

// The result stays unrounded so that each caller can choose to floor or truncate after adding its
// own offsets. With originX 100, visibleStart 0 and 100,000 units per pixel, time 1,000,000 lands
// at x 110.
double TimeToXExact(const VisibleItemList* list, int64_t t) {
  return list->originX + (t - list->visibleStart) / list->timePerPixel;
}

void DrawZigzag(HDC dc, const RECT& r, double rate) {
  const int step = Thumb_ZigzagStep(rate);
  const int middle = (r.top + r.bottom) / 2;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  if (!pen) return;
  HGDIOBJ old = SelectObject(dc, pen);
  bool up = true;
  MoveToEx(dc, ThumbnailPaintClamp(r.left), middle - kZigzagAmplitude, nullptr);
  // Running one step past the right edge, with x capped there, makes the line reach the edge. From
  // 0 to 10 with step 4 the points are 4, 8 and 10; the last stroke is just shorter.
  for (int x = r.left + step; x < r.right + step; x += step) {
    up = !up;
    LineTo(dc, ThumbnailPaintClamp(std::min<int>(x, r.right)), up ? middle - kZigzagAmplitude : middle + kZigzagAmplitude);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void DrawImage(HDC dc, const RECT& box, const ThumbImage& image) {
  BITMAPINFO info = QzDib_TopDownInfo(image.width, image.height);
  // HALFTONE averages pixels when the picture and box sizes differ, as with an inset box. Windows
  // requires the brush origin to be set after choosing this mode, hence the call below; both
  // settings are restored afterwards.
  const int oldMode = SetStretchBltMode(dc, HALFTONE);
  POINT origin;
  SetBrushOrgEx(dc, 0, 0, &origin);
  StretchDIBits(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, 0, 0, image.width, image.height,
                image.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  SetBrushOrgEx(dc, origin.x, origin.y, nullptr);
  SetStretchBltMode(dc, oldMode);
}

// Three stacked rows, 5, 3 and 1 pixels wide, form a small triangle pointing down at x.
void DrawPositionMark(HDC dc, int x, int bottom, COLORREF colour) {
  ThumbnailPaintFill(dc, x - 2, bottom - 4, x + 3, bottom - 3, colour);
  ThumbnailPaintFill(dc, x - 1, bottom - 3, x + 2, bottom - 2, colour);
  ThumbnailPaintFill(dc, x, bottom - 2, x + 1, bottom - 1, colour);
}

void DrawFrameLabel(HDC dc, const RECT& box, const wchar_t* text, bool stale) {
  HFONT font = QzGetUIFont(kThumbnailPaintLabelFont);
  const int fontHeight = QzGetUIFontTextHeight(kThumbnailPaintLabelFont, L"0");
  // The label is left out when its text would fill more than two thirds of the box: a font 12
  // pixels high needs a box of at least 18.
  if (2 * (box.bottom - box.top) < 3 * fontHeight) return;
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  const int length = static_cast<int>(wcslen(text));
  SIZE size{};
  GetTextExtentPoint32W(dc, text, length, &size);
  int left = (box.left + box.right - size.cx) / 2;
  // The left edge wins when the text is wider than the box. For a box from 0 to 40 and text 60
  // wide, centring gives -10, the right limit gives -20 and the result is 0, so the text is cut at
  // its right end.
  left = std::max<int>(box.left, std::min<int>(left, box.right - size.cx));
  RECT r = {left, box.bottom - size.cy, std::min<int>(left + size.cx, box.right), box.bottom};
  const COLORREF oldBk = SetBkColor(dc, stale ? kThumbStaleLabel : RGB(255, 255, 255));
  const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
  ExtTextOutW(dc, left, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, text, UINT(length), nullptr);
  SetTextAlign(dc, oldAlign);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBk);
  if (oldFont) SelectObject(dc, oldFont);
}

}  // namespace

// The teeth get narrower as the event plays faster, whatever the direction: rate 0.5 gives 8
// pixels, rate 2 gives 2. The minimum of 2 also keeps the drawing loop moving forward, and rate 0
// is caught before the division.
int Thumb_ZigzagStep(double rate) {
  if (rate == 0.0) return 4;
  return std::max(2, static_cast<int>(4.0 / std::fabs(rate) + 0.5));
}

// The width follows the frame's shape at the height left by the view. A view 60 high with 1920 by
// 1080 frames and square pixels gives 96 by 54. Under 7 pixels of height, or with no frame height,
// the width stays 1; a pixel aspect that is not positive counts as 1.
SIZE Thumb_Size(int viewHeight, int frameWidth, int frameHeight, double pixelAspect) {
  SIZE s = {1, std::max(0, viewHeight - 6)};
  if (s.cy >= 7 && frameHeight > 0)
    s.cx = std::max<LONG>(1, std::lround(double(s.cy) * frameWidth * (pixelAspect > 0 ? pixelAspect : 1.0) /
                                         frameHeight));
  return s;
}

// Fills the slots from left to right and returns how many were written. There are two layouts:
// slots tied to media frames when zoomed in far enough, otherwise a number of slots spread evenly
// over the whole event. The item must have a view, frameRate must be above 0 and capacity at least
// 1, since the single slot is written without looking at it.
int Thumb_PlaceSlots(const TrackViewContext* ctx, const QZEVENT* event, const VisibleItem* item,
                     const VisibleItemList* list, SIZE thumb, int spacing, int mode, double frameRate,
                     uint32_t viewFlags, uint32_t drawFlags, bool moving, ThumbSlot* slots, int capacity,
                     bool* perFrame) {
  (void)ctx;
  *perFrame = false;
  const EventViewState* view = item->view;
  const int top = view->visible.top + kThumbTop;
  const int bottom = top + thumb.cy;
  const double frameDuration = kThumbUnitsPerSecond / frameRate;
  const double slotTime = (thumb.cx + spacing) * list->timePerPixel;
  const int64_t offset = event->activeTake ? event->activeTake->offset : 0;
  const int64_t end = event->start + event->length;
  int count = 0;

  // The per-frame layout starts once a slot covers less than two frames of time. At 25 frames per
  // second with slots of 98 pixels, 4,000 units per pixel give 392,000, under one frame, so every
  // frame gets a slot; 6,000 give 588,000, so every second frame does.
  if (moving && g_appPrefs.video.drawVideoFrames && slotTime < 2 * frameDuration) {
    // One thumbnail per frame (or per second frame) from the first visible to the last visible + 1.
    *perFrame = true;
    const int step = slotTime < frameDuration ? 1 : 2;
    const int64_t visibleStart = std::max(event->start, item->visibleStart);
    const int64_t visibleEnd = std::min(end, item->visibleStart + item->visibleLength);
    // Frames are counted from the start of the media through the take's offset, so slots sit on
    // frame boundaries even when the event begins in the middle of a frame.
    int64_t first = static_cast<int64_t>(std::floor((visibleStart - event->start + offset) / frameDuration));
    const int64_t last = static_cast<int64_t>(std::floor((visibleEnd - event->start + offset) / frameDuration)) + 1;
    // Starting on an even number keeps the same frames chosen while scrolling; otherwise the row
    // would flip between odd and even frames as the first visible frame changes.
    if (step == 2 && (first & 1)) --first;
    for (int64_t n = first; n <= last && count < capacity; n += step) {
      const int64_t t = event->start + static_cast<int64_t>(std::llround(n * frameDuration)) - offset;
      if (t >= end) break;
      // The first frame may begin before the event does, so both its position and its time are
      // held at the event's start.
      const int left = static_cast<int>(std::floor(TimeToXExact(list, std::max(t, event->start)))) + 1;
      slots[count++] = {{left, top, left + thumb.cx, bottom}, std::max(t, event->start)};
    }
    return count;
  }

  const double startX = TimeToXExact(list, event->start);
  const double endX = TimeToXExact(list, end);
  const double width = endX - startX;
  // For example, an event 300 pixels wide with 96 pixel thumbnails and spacing 2 fits 296 / 98, so
  // 3. A narrow event still gets one slot.
  const int fit = std::max(1, static_cast<int>((width - 2 * spacing) / (thumb.cx + spacing)));
  int n;
  bool keepLast = false;
  switch (mode) {
    case 1:
      n = (viewFlags & kThumbViewEndsOnly) ? std::min(2, fit) : 1;
      keepLast = (viewFlags & kThumbViewEndsOnly) && fit < 2;
      break;
    case 2:
      n = std::min(2, fit);
      keepLast = (viewFlags & kThumbViewEndsOnly) && fit < 2;
      break;
    case 3: n = std::min(3, fit); break;
    default: n = std::min(fit, kMaxSlots); break;
  }
  // The end of an event is exclusive, so the last slot asks for a time a sixteenth of a frame
  // earlier, which still falls in the last frame.
  const int64_t lastTime = end - static_cast<int64_t>(frameDuration / 16);
  if (n == 1) {
    int left = static_cast<int>((startX + endX - thumb.cx) / 2);
    int64_t t = event->start + event->length / 2;
    // The end mark is tested first and so wins when both edge marks are set. Position and time
    // move together, so the picture shows the frame at the edge it sits by.
    if (keepLast || (viewFlags & kThumbViewSingleAtEnd)) {
      left = static_cast<int>(endX) - 2 - thumb.cx;
      t = lastTime;
    } else if (viewFlags & kThumbViewSingleAtStart) {
      left = static_cast<int>(startX) + 3;
      t = event->start;
    }
    // Centres on the visible piece instead of the whole event and changes only the position; the
    // time chosen above stays.
    if (drawFlags & kThumbDrawCentredSingle) left = (item->rect.left + item->rect.right - thumb.cx) / 2;
    slots[count++] = {{left, top, left + thumb.cx, bottom}, t};
    return count;
  }
  // At least two slots remain here, so the division is sound. The first slot starts one spacing in
  // and the last ends one spacing before the end: width 300, three 96 pixel slots and spacing 2
  // put the left edges at 2, 102 and 202, the last ending at 298.
  const double stepX = (width - 2 * spacing - thumb.cx) / (n - 1);
  const double stepT = double(lastTime - event->start) / (n - 1);
  // Only the slots that reach into the piece.
  int firstSlot = 0;
  // Skips slots whose right edge lies left of the piece without stepping through them. Truncation
  // can only start too early, and the painter drops boxes outside the piece.
  if (stepX > 0) firstSlot = std::max(0, static_cast<int>((item->rect.left - startX - spacing - thumb.cx) / stepX));
  for (int i = firstSlot; i < n && count < capacity; ++i) {
    const int left = static_cast<int>(startX + spacing + i * stepX);
    if (left > item->rect.right) break;
    slots[count++] = {{left, top, left + thumb.cx, bottom}, event->start + static_cast<int64_t>(i * stepT)};
  }
  return count;
}

// Views other than the trimmer get 0. The single-frame preference wins over the animation
// preference; without it, animation pauses while playing at normal speed, forwards or backwards.
uint32_t Thumb_TrimmerDrawFlags(const TrackViewContext* ctx) {
  const AppVideoPrefs& s = g_appPrefs.video;
  if (!ctx || ctx != Trimmer_GetView()) return 0;
  if (s.trimmerSingleFrame) return kThumbDrawAnimate | kThumbDrawCentredSingle;
  const bool normal = (ctx->state & kStatePlaying) && std::fabs(Trimmer_ViewPlayRate()) == 1.0;
  return s.animateInTrimmer && !normal ? kThumbDrawAnimate : 0;
}

int64_t Thumb_AnimatedTime(const TrackViewContext* ctx, const ThumbSlot& slot, const VisibleItemList* list,
                           const QZEVENT* whole) {
  if (!ctx || !list || list->timePerPixel <= 0) return slot.time;
  // Turns the box edges back into times, the inverse of TimeToXExact, to find the span of timeline
  // the slot covers. When a whole event is passed, its full span is used instead.
  double from = list->visibleStart + (slot.box.left - list->originX) * list->timePerPixel;
  double to = list->visibleStart + (slot.box.right - list->originX) * list->timePerPixel;
  if (whole) {
    from = static_cast<double>(whole->start);
    to = static_cast<double>(whole->start + whole->length);
  }
  // The order is the priority: play position, then cursor, then the selection's two ends. The
  // first one inside the half-open span is shown, and the slot's own time is the fallback. The
  // selection length may be negative, hence the min and max.
  int64_t candidates[4];
  int n = 0;
  if (ctx->state & kStatePlaying) candidates[n++] = ctx->playPosition;
  candidates[n++] = ctx->cursor;
  if (ctx->selectionLength != 0) {
    candidates[n++] = std::min(ctx->cursor, ctx->cursor + ctx->selectionLength);
    candidates[n++] = std::max(ctx->cursor, ctx->cursor + ctx->selectionLength);
  }
  for (int i = 0; i < n; ++i)
    if (candidates[i] >= from && candidates[i] < to) return candidates[i];
  return slot.time;
}

void Thumb_FrameLabelText(const QZMEDIA* media, int64_t frame, double frameRate, int format, wchar_t* text,
                          size_t capacity) {
  // Labels count from the media's own start time code. A start of one hour at 25 frames per second
  // adds 90,000, so frame 10 reads 90010.
  const int64_t startFrames =
      media && frameRate > 0 ? static_cast<int64_t>(std::llround(media->timeCodeStart * frameRate / kThumbUnitsPerSecond))
                             : 0;
  // Format 1 forces time code, and format 2 uses it only when the media has a time code format.
  // This test also guarantees that media is not null where its format is read below.
  const bool timeCode = format == 1 || (format == 2 && media && media->timeCodeFormat > 0);
  if (!timeCode || frameRate <= 0) {
    swprintf(text, capacity, L"%lld", static_cast<long long>(frame + startFrames));
    return;
  }
  QZTIMESETTINGS settings{};
  settings.timeFormat = format == 1 ? kTimeFormatTimeCode : media->timeCodeFormat;
  settings.frameRate = frameRate;
  wchar_t full[64] = {};
  const int64_t time = static_cast<int64_t>(std::llround((frame + startFrames) * kThumbUnitsPerSecond / frameRate));
  QzNanoTimeToText(&settings, time, full, ARRAYSIZE(full));
  // Leading zeros and separators go, up to the last field.
  const size_t length = wcslen(full);
  size_t lastSeparator = 0;
  for (size_t i = 0; i < length; ++i)
    if (!iswdigit(full[i])) lastSeparator = i;
  // The digit just before the last separator is kept, so 00:00:05:12 becomes 5:12 and 00:00:00:12
  // becomes 0:12. Text with no separator is left whole.
  size_t start = 0;
  while (start + 1 < lastSeparator && (full[start] == L'0' || !iswdigit(full[start]))) ++start;
  swprintf(text, capacity, L"%ls", full + start);
}

// Returns 0 when it has drawn nothing and 1 when it has dealt with the event, even if the
// thumbnail mode is 0 and only the zigzag may appear. Each 0 return comes before SaveDC; any exit
// added after it must restore the DC.
int TrackView_PaintVideoEvent(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItem* item,
                              const VisibleItemList* list) {
  (void)clip;
  const AppVideoPrefs& s = g_appPrefs.video;
  const EventViewState* view = item->view;
  if (!s.drawVideoFrames || !view || view->height < kMinItemHeight) return 0;
  QZEVENT* event = static_cast<QZEVENT*>(item->subject);
  if (!event || !event->activeTake || !event->activeTake->media) return 0;
  QZMEDIA* media = event->activeTake->media;
  if (media->flags & QZMEDIA_F_OFFLINE) return 0;
  if (event->type != kVideoType) {
    ThumbnailPaintFill(dc, item->rect.left, view->visible.top + 5, item->rect.right, view->visible.bottom - 5, kThumbNonVideoBox);
    return 1;
  }
  const MediaStream* stream = Take_GetStream(event->activeTake);
  if (!stream || !stream->hasVideoFormat) return 0;
  VideoThumbState* state = VideoThumbs_Get(event, true, ctx ? ctx->window : nullptr,
                                           static_cast<int32_t>(event->identity), s.cachedThumbnailsPerEvent);
  if (!state) return 0;
  const bool still = Media_IsStillImage(media);
  // A still image counts as one frame per second, whatever rate its stream reports.
  const double effectiveRate = event->rate * (still ? 1.0 : stream->frameRate);
  // Must run before the slots are laid out, because it sets the thumbnail size read from the state
  // further down.
  VideoThumbs_Update(ctx ? ctx->project : nullptr, event, effectiveRate, state, view->height, false);
  // The frame durations below divide by this rate. Leaving only after the update keeps the cache
  // state current all the same.
  if (effectiveRate <= 0) return 0;
  uint32_t drawFlags = kThumbDrawAlways | Thumb_TrimmerDrawFlags(ctx);
  if (s.drawEndFramesOnly) drawFlags |= kThumbDrawEndFramesOnly;
  const bool trimmer = ctx && ctx == Trimmer_GetView();

  const bool velocity = EnvelopeList_Find(&event->envelopes, kEnvVelocity) != nullptr;
  const RECT& piece = item->rect;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, piece.left, view->visible.top, piece.right + 1, view->visible.bottom);
  // Drawn before the thumbnails, which cover it; the wider spacing for off-rate events leaves it
  // showing in the gaps.
  if (event->rate != 1.0) DrawZigzag(dc, {piece.left, view->visible.top, piece.right, view->visible.bottom}, event->rate);
  // The end-frames preference beats the trimmer's mode, and the centred single thumbnail beats
  // both.
  int mode = (drawFlags & kThumbDrawEndFramesOnly) ? 2 : (trimmer ? kTrimmerMode : g_appPrefs.video.thumbnailsShown);
  if (drawFlags & kThumbDrawCentredSingle) mode = 1;
  if (mode == 0) {
    RestoreDC(dc, saved);
    return 1;
  }
  const SIZE thumb = {state->width, state->height};
  const int spacing = (trimmer ? kTrimmerSpacing : kSpacing) + (event->rate != 1.0 ? kOffRateSpacing : 0);
  static std::vector<ThumbSlot> slots(kMaxSlots);  // painting runs on the GUI thread only
  bool perFrame = false;
  const int count = Thumb_PlaceSlots(ctx, event, item, list, thumb, spacing, mode, effectiveRate, state->flags,
                                     drawFlags, !still && !velocity, slots.data(), kMaxSlots, &perFrame);
  const bool selected = (item->flags & kItemSelected) != 0;
  const COLORREF markColour = selected ? kThumbTickSelectedColour : kThumbTickColour;

  // Frame ticks along the bottom edge.
  const double frameDuration = kThumbUnitsPerSecond / effectiveRate;
  const double framePixels = frameDuration / list->timePerPixel;
  // Ticks assume a constant frame length, so stills and events with a velocity envelope have none.
  // The minimum distance also bounds how many are drawn. Frames 4 pixels apart get a single dot, 7
  // apart a dot two pixels high, and 12 apart a dot under a row of three.
  if (framePixels > kTickMinPixels && !velocity && !still) {
    const int size = std::clamp(static_cast<int>(framePixels / 5), 0, 2);
    const int bottom = view->visible.bottom;
    const int64_t offset = event->activeTake->offset;
    const int64_t visibleEnd = item->visibleStart + item->visibleLength;
    int64_t n = static_cast<int64_t>(std::ceil((item->visibleStart - event->start + offset) / frameDuration));
    for (;; ++n) {
      const int64_t t = event->start + static_cast<int64_t>(std::llround(n * frameDuration)) - offset;
      if (t > visibleEnd) break;
      const int x = static_cast<int>(std::floor(TimeToXExact(list, t)));
      ThumbnailPaintFill(dc, x, bottom - 2, x + 1, bottom - 1, markColour);
      if (size == 1) ThumbnailPaintFill(dc, x, bottom - 3, x + 1, bottom - 2, markColour);
      if (size == 2) ThumbnailPaintFill(dc, x - 1, bottom - 3, x + 2, bottom - 2, markColour);
    }
  }

  // Ask for every slot's frame first, then draw what the cache holds.
  std::vector<int64_t> frames(count);
  for (int i = 0; i < count; ++i) {
    const QZEVENT* whole = (drawFlags & kThumbDrawCentredSingle) ? event : nullptr;
    const int64_t shown =
        (drawFlags & kThumbDrawAnimate) ? Thumb_AnimatedTime(ctx, slots[i], list, whole) : slots[i].time;
    frames[i] = Event_MapTimeToMedia(ctx ? ctx->project : nullptr, event, -1, shown - event->start, nullptr,
                                     nullptr, nullptr, nullptr, nullptr);
    if (frames[i] < 0) frames[i] = 0;
  }
  bool pending = false;
  for (int i = 0; i < count; ++i) {
    RECT box = slots[i].box;
    if (box.right < piece.left || box.left > piece.right) continue;
    // This must stay the exact opposite of the small-box test in the drawing loop. Otherwise a box
    // could look for a frame that was never requested and stay pending.
    if (box.right - box.left > kMinDrawnWidth || box.bottom - box.top > kMinDrawnHeight) {
      if (!(drawFlags & kThumbDrawNoRequests)) VideoThumbs_Request(frames[i], state);
    }
  }
  for (int i = 0; i < count; ++i) {
    RECT box = slots[i].box;
    if (box.right < piece.left || box.left > piece.right) continue;
    if (box.right - box.left <= kMinDrawnWidth && box.bottom - box.top <= kMinDrawnHeight) {
      ThumbnailPaintFill(dc, box.left, box.top, box.right, box.bottom, kThumbSmallBox);
      continue;
    }
    // Holding a shared reference keeps the pixels alive while they are drawn, even if the cache
    // lets go of the image meanwhile.
    std::shared_ptr<const ThumbImage> image;
    bool stale = false;
    if (!VideoThumbs_Lookup(frames[i], state, true, &image, &stale) || !image) {
      pending = true;
      continue;
    }
    if (stale) pending = true;
    // The box itself shrinks, so the position mark and label below follow the inset picture.
    if (drawFlags & kThumbDrawInset) InflateRect(&box, -kInset, -kInset);
    DrawImage(dc, box, *image);
    if (!velocity) {
      // In the spread layout the mark shows where the slot's time really lies, held inside its
      // box. In the 300 pixel example the middle mark lands near 150, while the first and last are
      // pulled in to 2 and 297.
      const int x = perFrame ? box.left : static_cast<int>(TimeToXExact(list, slots[i].time));
      DrawPositionMark(dc, std::clamp<int>(x, box.left, box.right - 1), box.bottom, markColour);
    }
    if (g_appPrefs.video.drawFrameNumbers) {
      wchar_t text[64];
      // The label names the frame that was asked for, even when a nearby one is on show; the stale
      // background colour tells the two cases apart.
      Thumb_FrameLabelText(media, frames[i], stream->frameRate, g_appPrefs.video.frameNumberFormat, text, ARRAYSIZE(text));
      DrawFrameLabel(dc, box, text, stale);
    }
  }
  // Only ever set here, not cleared, so an event with all its frames leaves the mark of an earlier
  // one in place.
  if (pending && ctx) ctx->interaction |= kInteractThumbnailsPending;
  RestoreDC(dc, saved);
  return 1;
}

void TrackView_RepaintDuringPlayback(TrackViewContext* ctx) {
  if (Thumb_TrimmerDrawFlags(ctx) & kThumbDrawAnimate) TrackView_OnThumbnailsReady(ctx, 0);
}

// Draws nothing itself. The view is marked dirty even when it has no window, and the whole event
// area is invalidated whichever event the frames belong to, which is why the playback path can
// pass 0.
void TrackView_OnThumbnailsReady(TrackViewContext* ctx, LPARAM eventId) {
  (void)eventId;
  if (!ctx) return;
  ctx->cacheDirty = 1;
  TrackViewPane* pane = ctx->panes[kPaneEventArea];
  if (!ctx->window || !pane) return;
  RECT r = {pane->rect.left, pane->rect.top, pane->rect.left + pane->width, pane->rect.top + pane->height};
  InvalidateRect(ctx->window, &r, FALSE);
}
