// The image view's two scroll bars: arrows, track, thumb, and on the
// horizontal bar the zoom-in button, the zoom drag area, the zoom-out button
// and the corner box. Arrows and the track repeat while held, zoom buttons
// zoom a level a step, the drag area zooms by the pixels dragged, the thumb
// moves the visible region.
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mediapool/imageview/imageview.h"
#include "skins/skincolours.h"

namespace {

constexpr int kMinThumb = 12;
constexpr int kThumbExtra = 12;    // the thumb's length beyond the page's share
constexpr int kThumbShortest = 8;
constexpr int kZoomDrag = 6;
constexpr int kHorizontalZoom = 16, kVerticalZoom = 14;
constexpr int kStayWithin = 10;    // pixels across the bar a held press may wander
constexpr int kShortestBar = 10;
// Bits of the style word: a nonzero value in the low three bits asks for the corner box, the other
// two take parts away.
constexpr uint32_t kCornerKindMask = 0x7, kNoThumbZones = 0x20, kNoZoomButtons = 0x40;
constexpr int kCursorArrow = 32512, kCursorSizeWE = 32644, kCursorSizeNS = 32645;  // system cursors, not a command

class CScroll : public CRow {
 public:
  CScroll(bool vertical, uint32_t style) : vertical_(vertical), style_(style) {}

  // Cuts the bar's strip off rect, so the next row laid out gets what is left. A rect thinner than
  // the bar is left alone and bar_ stays empty, and an empty bar neither paints nor answers hits.
  void Layout(CImageView* view, RECT* rect) override {
    const int thickness = vertical_ ? CImageView::VerticalBarWidth() : CImageView::HorizontalBarHeight();
    bar_ = RECT{};
    if (vertical_) {
      if (rect->right - rect->left >= thickness) {
        bar_ = RECT{rect->right - thickness, rect->top, rect->right + 1, rect->bottom};
        rect->right -= thickness;
      }
    } else if (rect->bottom - rect->top >= thickness) {
      bar_ = RECT{rect->left, rect->bottom - thickness, rect->right, rect->bottom};
      rect->bottom -= thickness;
    }
    Divide();
    (void)view;
  }

  // Returns 0 off the bar, which lets the view try its next row; on the bar the axis bits in the
  // high word name the row and the low word holds the part.
  uint32_t HitTest(CImageView* view, int x, int y) override {
    if (IsRectEmpty(&bar_) || x < bar_.left || x >= bar_.right || y < bar_.top || y >= bar_.bottom) return 0;
    return Axis() | PartAt(view, vertical_ ? y - bar_.top : x - bar_.left);
  }

  LRESULT OnMouse(CImageView* view, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (Length() < kShortestBar) return 0;
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    const int along = vertical_ ? y - bar_.top : x - bar_.left;
    switch (message) {
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        pressed_ = PartAt(view, along);
        if (pressed_ == kPartNone || pressed_ == kPartCorner) return 0;
        pressPoint_ = along;
        lastX_ = x;
        int64_t w = 0, h = 0;
        view->GetVisible(&startValue_, &w, &startValueY_, &h);
        if (vertical_) startValue_ = startValueY_;
        SetCapture(view->Window());
        view->SetMouseState(kViewScrolling);
        // These two act on mouse moves, so they take neither a first step nor the repeat timer.
        if (pressed_ == kPartZoomDrag || pressed_ == kPartThumbMiddle) return 0;
        // The first step happens at once and the timer does the rest. An arrow or track press that
        // moves nothing still starts the timer, while a refused zoom gives the capture back.
        if (!Step(view) && (pressed_ == kPartZoomIn || pressed_ == kPartZoomOut)) {
          view->EndCapture();  // a refused zoom starts nothing
          return 0;
        }
        view->StartRepeat(this);
        return 0;
      }
      case WM_MOUSEMOVE:
        if (view->MouseState() != kViewScrolling || GetCapture() != view->Window()) return 0;
        if (pressed_ == kPartZoomDrag) {
          const int moved = x - lastX_;
          // Each move passes on just the pixels since the last one, one level per pixel: 3 to the
          // right is Zoom(3), which shows more of the picture. The zero anchors keep the view's
          // stored zoom centre.
          if (lastX_ != kNoPoint && moved) view->Zoom(moved, 0, 0, 0);
          lastX_ = x;
        } else if (pressed_ == kPartThumbMiddle) {
          // With Control held the drag only records thumbValue_, and the picture stays put until
          // the button is released.
          MoveThumb(view, along, (wParam & MK_CONTROL) == 0);
        }
        return 0;
      case WM_LBUTTONUP:
        if (view->MouseState() == kViewScrolling && pressed_ == kPartThumbMiddle) {
          MoveThumb(view, along, false);
          int64_t vx = 0, vw = 0, vy = 0, vh = 0;
          view->GetVisible(&vx, &vw, &vy, &vh);
          if (vertical_)
            view->SetVisibleHeight(thumbValue_, vh);
          else
            view->SetVisibleWidth(thumbValue_, vw);
        }
        pressed_ = kPartNone;
        lastX_ = kNoPoint;
        view->EndCapture();
        InvalidateRect(view->Window(), &bar_, FALSE);
        return 0;
      // The view calls EndCapture itself right after this, so only the row's own press state is
      // reset here.
      case WM_CANCELMODE:
        pressed_ = kPartNone;
        lastX_ = kNoPoint;
        return 0;
      default:
        return 0;
    }
  }

  void Paint(CImageView* view, HDC dc, const RECT& clip) override {
    RECT overlap{};
    if (IsRectEmpty(&bar_) || !IntersectRect(&overlap, &bar_, &clip)) return;
    Divide();
    // Track.
    const RECT track = Span(trackStart_, trackEnd_);
    // The dither of the highlight and face colours.
    const COLORREF text = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    const COLORREF back = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &track, QzGetUIBrush(kUiBrushDither));
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    // Thumb.
    int thumbStart = 0, thumbEnd = 0;
    Thumb(view, &thumbStart, &thumbEnd);
    if (thumbEnd > thumbStart) {
      RECT thumb = Span(thumbStart, thumbEnd);
      FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    }
    // Arrows.
    if (arrow_ > 0) {
      RECT first = Span(0, arrow_), second = Span(trackEnd_, trackEnd_ + arrow_);
      const UINT pushed = DFCS_FLAT;
      DrawFrameControl(dc, &first, DFC_SCROLL,
                       (vertical_ ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | pushed |
                           (pressed_ == kPartArrowStart ? DFCS_PUSHED : 0));
      DrawFrameControl(dc, &second, DFC_SCROLL,
                       (vertical_ ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | pushed |
                           (pressed_ == kPartArrowEnd ? DFCS_PUSHED : 0));
    }
    if (zoom_ > 0) {
      PaintZoomButton(dc, Span(zoomInStart_, zoomInStart_ + zoom_), true, pressed_ == kPartZoomIn);
      RECT drag = Span(zoomInStart_ + zoom_, zoomOutStart_);
      FillRect(dc, &drag, GetSysColorBrush(COLOR_BTNSHADOW));
      PaintZoomButton(dc, Span(zoomOutStart_, zoomOutStart_ + zoom_), false, pressed_ == kPartZoomOut);
    }
    if (corner_ > 0) {
      RECT box = Span(cornerStart_, cornerStart_ + corner_);
      FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    }
  }

  int GetCursor(CImageView*, uint32_t code) override {
    const uint32_t part = code & 0xFFFF;
    if (part == kPartZoomDrag) return vertical_ ? kCursorSizeNS : kCursorSizeWE;
    if ((part == kPartThumbStart || part == kPartThumbEnd) && !(style_ & kNoThumbZones))
      return vertical_ ? kCursorSizeNS : kCursorSizeWE;
    return kCursorArrow;
  }

  bool OnKey(CImageView*, UINT, WPARAM, LPARAM) override { return false; }

  // Repeats the held part, reading the pointer itself since a timer message carries no position.
  // Off the pressed part the tick does nothing but the timer runs on, so repeating resumes when
  // the pointer returns. A held track press also comes to rest this way: once the thumb lies under
  // the pointer, PartAt no longer answers with the pressed part. A zoom that reaches its limit
  // ends the capture.
  void OnTimer(CImageView* view, UINT_PTR) override {
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(view->Window(), &p);
    const int along = vertical_ ? p.y - bar_.top : p.x - bar_.left;
    const int across = vertical_ ? p.x - bar_.left : p.y - bar_.top;
    const int thickness = vertical_ ? bar_.right - bar_.left : bar_.bottom - bar_.top;
    if (across < -kStayWithin || across > thickness + kStayWithin || PartAt(view, along) != pressed_) return;
    if (!Step(view) && (pressed_ == kPartZoomIn || pressed_ == kPartZoomOut)) view->EndCapture();
  }

 private:
  static constexpr int kNoPoint = -100000;

  uint32_t Axis() const { return vertical_ ? kHitRowVertical : kHitRowHorizontal; }
  int Length() const { return vertical_ ? bar_.bottom - bar_.top : bar_.right - bar_.left; }
  RECT Span(int from, int to) const {
    return vertical_ ? RECT{bar_.left, bar_.top + from, bar_.right, bar_.top + to}
                     : RECT{bar_.left + from, bar_.top, bar_.left + to, bar_.bottom};
  }

  // The part boundaries along the bar.
  void Divide() {
    // Parts are given up in a fixed order as the bar shortens. With 17-pixel arrows, minimum thumb
    // and corner, the horizontal bar needs 108 pixels for everything, 91 without the corner and 51
    // without the zoom group; below that the arrows go too. At 300 pixels the track is 17 to 226,
    // and the end arrow starts at 226, zoom-in at 243, the drag area at 260, zoom-out at 266 and
    // the corner at 283.
    const int b = Length();
    const int systemArrow = GetSystemMetrics(vertical_ ? SM_CYVSCROLL : SM_CXHSCROLL);
    const int minThumb = std::max(GetSystemMetrics(vertical_ ? SM_CYVTHUMB : SM_CXHTHUMB), kMinThumb);
    arrow_ = b < minThumb + 2 * systemArrow ? 0 : systemArrow;
    const int z = std::max(arrow_, vertical_ ? kVerticalZoom : kHorizontalZoom);
    const int zoomRoom = 2 * z + kZoomDrag;
    zoom_ = !(style_ & kNoZoomButtons) && b >= minThumb + zoomRoom + 2 * arrow_ ? z : 0;
    const int cornerSize = vertical_ ? CImageView::HorizontalBarHeight() : CImageView::VerticalBarWidth();
    const bool cornerKind = (style_ & kCornerKindMask) != 0;
    corner_ = cornerKind && b >= minThumb + (zoom_ ? zoomRoom : 0) + 2 * arrow_ + cornerSize ? cornerSize : 0;
    cornerStart_ = b - corner_;
    zoomOutStart_ = cornerStart_ - zoom_;
    zoomInStart_ = zoomOutStart_ - (zoom_ ? kZoomDrag + zoom_ : 0);
    trackStart_ = arrow_;
    trackEnd_ = zoomInStart_ - arrow_;
    if (trackEnd_ < trackStart_) trackEnd_ = trackStart_;
  }

  // Values on this bar's axis: total, start and size.
  void Values(CImageView* view, int64_t* total, int64_t* start, int64_t* size) const {
    int64_t w = 0, h = 0, x = 0, y = 0, vw = 0, vh = 0;
    view->GetImageSize(&w, &h);
    view->GetVisible(&x, &vw, &y, &vh);
    *total = vertical_ ? h : w;
    *start = vertical_ ? y : x;
    *size = vertical_ ? vh : vw;
  }
  // Pixels that stand for the whole picture size. The thumb's extra length is taken off first so
  // its end meets the track's end at the last position, and the floor of 1 keeps MoveThumb from
  // dividing by zero.
  int TrackScale() const { return std::max(1, trackEnd_ - trackStart_ - kThumbExtra); }

  // Maps the visible region to pixels, adding half the total to round. With a track of 17 to 226
  // the scale is 197, so a region of 500 at 250 in a total of 1000 runs from 17 + 49 = 66 to 17 +
  // 148 + 12 = 177. An empty picture gives an empty thumb.
  void Thumb(CImageView* view, int* from, int* to) const {
    int64_t total = 0, start = 0, size = 0;
    Values(view, &total, &start, &size);
    *from = *to = trackStart_;
    if (total <= 0) return;
    const int64_t l = TrackScale();
    *from = trackStart_ + static_cast<int>((total / 2 + l * start) / total);
    *to = trackStart_ + static_cast<int>((total / 2 + l * (start + size)) / total) + kThumbExtra;
    // Reached when the track has 12 pixels or fewer, since TrackScale is then held at 1; the thumb
    // is cut at the track's end and given back a minimum length.
    if (*to > trackEnd_) {
      *to = trackEnd_;
      if (*to - *from < kThumbShortest) *from = std::max(0, trackEnd_ - kThumbShortest);
    }
  }

  uint32_t PartAt(CImageView* view, int along) const {
    if (along < 0 || along >= Length()) return kPartNone;
    int thumbStart = 0, thumbEnd = 0;
    Thumb(view, &thumbStart, &thumbEnd);
    if (along < trackStart_) return kPartArrowStart;
    if (along < trackEnd_) {
      if (along >= thumbStart && along < thumbEnd) {
        if (!(style_ & kNoThumbZones)) {
          // Each end zone is at most 5 pixels and leaves at least 2 in the middle: an 8-pixel
          // thumb gets zones of 3.
          const int zone = std::min(5, (thumbEnd - thumbStart - 2) / 2);
          if (along < thumbStart + zone) return kPartThumbStart;
          if (along >= thumbEnd - zone) return kPartThumbEnd;
        }
        return kPartThumbMiddle;
      }
      return along < thumbStart ? kPartTrackBefore : kPartTrackAfter;
    }
    if (along < trackEnd_ + arrow_) return kPartArrowEnd;
    if (zoom_ && along < zoomInStart_ + zoom_) return kPartZoomIn;
    if (zoom_ && along < zoomOutStart_) return kPartZoomDrag;
    if (zoom_ && along < zoomOutStart_ + zoom_) return kPartZoomOut;
    return corner_ ? kPartCorner : kPartNone;
  }

  // One step of the held part; false when nothing moved.
  bool Step(CImageView* view) {
    int64_t total = 0, start = 0, size = 0;
    Values(view, &total, &start, &size);
    // A twentieth of the visible size, then half of it, then 1, so a small region still moves:
    // size 10 steps by 5.
    int64_t small = size / 20;
    if (small == 0) small = size / 2;
    if (small == 0) small = 1;
    const int64_t page = std::max<int64_t>(1, size / 2);
    int64_t delta = 0;
    switch (pressed_) {
      case kPartArrowStart: delta = -small; break;
      case kPartArrowEnd: delta = small; break;
      case kPartTrackBefore: delta = -page; break;
      case kPartTrackAfter: delta = page; break;
      // Lower levels show less of the picture, so zooming in is a step of -1.
      case kPartZoomIn: return view->Zoom(-1, 0, 0, 0);
      case kPartZoomOut: return view->Zoom(1, 0, 0, 0);
      default: return false;
    }
    return vertical_ ? view->ScrollBy(0, delta) : view->ScrollBy(delta, 0);
  }

  // The new start is the start at the press plus the whole distance dragged, so rounding doesn't
  // build up over a drag and moving back to the press point restores it. With a total of 1000 over
  // a scale of 197, 20 pixels give 102. The result stays in thumbValue_, which the button-up
  // handler reads, even if update is false.
  void MoveThumb(CImageView* view, int along, bool update) {
    int64_t total = 0, start = 0, size = 0;
    Values(view, &total, &start, &size);
    const int64_t moved = std::llround(static_cast<double>(along - pressPoint_) * total / TrackScale());
    thumbValue_ = std::clamp<int64_t>(startValue_ + moved, 0, std::max<int64_t>(0, total - size));
    if (!update) return;
    int64_t x = 0, w = 0, y = 0, h = 0;
    view->GetVisible(&x, &w, &y, &h);
    if (vertical_)
      view->SetVisible(x, w, thumbValue_, h, true);
    else
      view->SetVisible(thumbValue_, w, y, h, true);
    // Paints now instead of waiting for the message queue to empty, so the picture keeps up with
    // the drag.
    UpdateWindow(view->Window());
  }

  static void PaintZoomButton(HDC dc, RECT box, bool plus, bool pushed) {
    FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &box, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    const int cx = (box.left + box.right) / 2 + (pushed ? 1 : 0), cy = (box.top + box.bottom) / 2 + (pushed ? 1 : 0);
    HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
    const RECT across{cx - 3, cy - 1, cx + 3, cy + 1};
    FillRect(dc, &across, ink);
    if (plus) {
      const RECT down{cx - 1, cy - 3, cx + 1, cy + 3};
      FillRect(dc, &down, ink);
    }
  }

  bool vertical_;
  uint32_t style_;
  // In client coordinates; the part offsets below count from the bar's left or top edge instead.
  RECT bar_{};
  int arrow_ = 0, zoom_ = 0, corner_ = 0;
  int trackStart_ = 0, trackEnd_ = 0, zoomInStart_ = 0, zoomOutStart_ = 0, cornerStart_ = 0;
  uint32_t pressed_ = kPartNone;
  int pressPoint_ = 0;
  int lastX_ = kNoPoint;
  int64_t startValue_ = 0, startValueY_ = 0, thumbValue_ = 0;
};

}  // namespace

// The caller owns the row; the view deletes it in its destructor.
CRow* ScrollRow_Create(bool vertical, uint32_t style) { return new CScroll(vertical, style); }
