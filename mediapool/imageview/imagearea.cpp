// The image area of the image view: the picture with the media's red-eye
// regions drawn over it as ellipses in dotted rectangles with eight handles.
// Dragging on the picture draws a new region (from its centre with Ctrl),
// dragging a region moves it, dragging a handle moves its edges; the right
// button's menu deletes a region or all of them. Every change is committed
// to the media at once.
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "mediapool/imageview/imageview.h"

namespace {

// Region parts and the band modes they start.
enum : int {
  // The parts run clockwise from the top edge, with 0 for none. The values index kPartModes and
  // kPartCursors, so the three must change together.
  kPartInside = 1, kPartTop = 2, kPartTopRight = 3, kPartRight = 4, kPartBottomRight = 5,
  kPartBottom = 6, kPartBottomLeft = 7, kPartLeft = 8, kPartTopLeft = 9,
};
// The edges are bits, so a corner is the sum of two: top right is 8 + 2 = 10. Moving and centred
// drawing stand alone, and mode 0 draws from corner to corner.
enum : int { kEdgeLeft = 1, kEdgeRight = 2, kEdgeBottom = 4, kEdgeTop = 8, kBandMove = 16, kBandCentred = 32 };
constexpr int kPartModes[10] = {0, kBandMove, kEdgeTop, kEdgeTop | kEdgeRight, kEdgeRight, kEdgeRight | kEdgeBottom,
                                kEdgeBottom, kEdgeBottom | kEdgeLeft, kEdgeLeft, kEdgeLeft | kEdgeTop};
// System cursor ids (IDC_CROSS, IDC_SIZEALL, ...): not a command
constexpr int kPartCursors[10] = {32515, 32646, 32645, 32643, 32644, 32642, 32645, 32643, 32644, 32642};  // not a command
constexpr double kEllipseInset = 0.05;

// A region in image coordinates, so zooming leaves it unchanged. hit holds the part found under
// the pointer by the last HitTest, 0 for none, and is how presses and the menu know which region
// is meant.
struct WorkingRegion {
  int64_t left, top, right, bottom;
  int32_t present;  // always 1; also the dotted pen's width
  int32_t hit;
};

// Works on its own copy of the source's regions. A drag changes only the band in client
// coordinates; the copy is changed on release or by the menu, and Commit then hands the whole set
// back. Presses and the menu go by the marks HitTest left, so it has to run for the pointer's
// position before them.
class CMain final : public CRow {
 public:
  explicit CMain(CImageView* view) {
    // Half the side of a handle, less its middle pixel: edges of 2 by 2 give 4, hence boxes 9
    // pixels wide.
    handle_ = GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CYEDGE);
    const ImageViewSource* source = view->Source();
    const tQZLIST* list = source ? source->regions : nullptr;
    for (int i = 0; list && i < list->count; ++i) {
      // The cast only serves QzList_Item's parameter type; the item is copied and the source's
      // list stays untouched.
      const RECT r = *QzList_Item<RECT>(const_cast<tQZLIST*>(list), i);
      regions_.push_back({r.left, r.top, r.right, r.bottom, 1, 0});
    }
  }

  void Layout(CImageView*, RECT* rect) override { area_ = *rect; }

  uint32_t HitTest(CImageView* view, int x, int y) override {
    if (x < area_.left || x >= area_.right || y < area_.top || y >= area_.bottom) return 0;
    uint32_t code = 0;
    // The loop runs through to the end, since each region's mark must be rewritten: one left from
    // an earlier position would let the next press seize the wrong region.
    for (WorkingRegion& r : regions_) {
      r.hit = PartOf(view, r, x, y);
      if (r.hit) code = static_cast<uint32_t>(r.hit);
    }
    return code;
  }

  LRESULT OnMouse(CImageView* view, UINT message, WPARAM wParam, LPARAM lParam) override {
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    HWND window = view->Window();
    switch (message) {
      case WM_LBUTTONDOWN:
        if (view->MouseState() != kViewIdle) return 0;
        SetFocus(window);
        press_ = p;
        // A press alone changes nothing yet. Only the first move turns either state into a drag,
        // so a plain click is released without a commit.
        view->SetMouseState(HasHit() ? kViewPressedRegion : kViewPressedPicture);
        SetCapture(window);
        return 0;
      case WM_MOUSEMOVE:
        if (GetCapture() != window) return 0;
        if (view->MouseState() == kViewPressedRegion) {
          WorkingRegion* r = FirstHit();
          if (!r) return 0;
          band_ = ScreenRect(view, *r);
          // The clamp keeps the index inside the table's ten entries.
          mode_ = kPartModes[std::clamp(r->hit, 0, 9)];
          // The drag counts from the press: on a busy machine the first
          // move reported may already lie far from it.
          anchor_ = last_ = press_;
          view->SetMouseState(kViewMovingRegion);
          active_ = true;
        } else if (view->MouseState() == kViewPressedPicture) {
          anchor_ = last_ = press_;
          // Ctrl is read once, as the drawing starts; pressing or releasing it later has no effect
          // on this band.
          mode_ = GetKeyState(VK_CONTROL) < 0 ? kBandCentred : 0;
          band_ = RECT{press_.x, press_.y, press_.x, press_.y};
          view->SetMouseState(kViewDrawing);
          active_ = true;
        }
        // The move that starts a drag comes through here as well, so its distance is not lost:
        // pressed at x = 100 and first reported at 140, the band moves by 40 at once.
        if (view->MouseState() == kViewDrawing || view->MouseState() == kViewMovingRegion) {
          MoveBand(p);
          InvalidateRect(window, &area_, FALSE);
        }
        return 0;
      case WM_LBUTTONUP: {
        const int32_t state = view->MouseState();
        if (state == kViewDrawing) {
          // A band without width or height adds no region.
          if (band_.right - band_.left >= 1 && band_.bottom - band_.top >= 1) regions_.push_back(ToImage(view, band_));
          Commit(view);
        } else if (state == kViewMovingRegion) {
          const auto r = std::find_if(regions_.begin(), regions_.end(), [](const WorkingRegion& w) { return w.hit; });
          if (r != regions_.end()) {
            // Pulling an edge onto its opposite one removes the region.
            if (band_.right - band_.left < 1 || band_.bottom - band_.top < 1)
              regions_.erase(r);
            else
              *r = ToImage(view, band_);
          }
          Commit(view);
        }
        // Cleared before the repaint below, which would otherwise draw the band once more.
        active_ = false;
        view->EndCapture();
        InvalidateRect(window, &area_, FALSE);
        return 0;
      }
      case WM_RBUTTONDOWN:
        // The capture brings the button's release here even when the pointer has left the window.
        if (view->MouseState() == kViewIdle && !(wParam & MK_LBUTTON)) SetCapture(window);
        return 0;
      case WM_RBUTTONUP:
        if (!(wParam & MK_LBUTTON) && GetCapture() == window) {
          ReleaseCapture();
          SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(p.x, p.y));
        }
        return 0;
      case WM_CONTEXTMENU:
        ShowMenu(view, p);
        return 0;
      case WM_CANCELMODE:
        // Drops the band without a commit; the regions still hold their values from before the
        // drag.
        active_ = false;
        InvalidateRect(window, &area_, FALSE);
        return 0;
      case WM_MOUSEWHEEL: {
        if (view->MouseState() != kViewIdle) return 0;
        // Wheel messages carry screen coordinates, unlike the other mouse messages, so the point
        // is converted before it is mapped to the image.
        POINT at = p;
        ScreenToClient(window, &at);
        // Whole notches only: a delta of 240 gives 2, while 40 gives 0 and leaves the zoom alone.
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        if (notches) view->Zoom(-notches, 0, view->ScreenToImageX(at.x), view->ScreenToImageY(at.y));
        return 0;
      }
      default:
        return 0;
    }
  }

  void Paint(CImageView* view, HDC dc, const RECT& clip) override {
    RECT shown{};
    if (!IntersectRect(&shown, &area_, &clip)) return;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, area_.left, area_.top, area_.right, area_.bottom);
    view->PaintImage(dc, area_, shown);
    HPEN dotted = CreatePen(PS_DOT, 1, GetSysColor(COLOR_HIGHLIGHT));
    HGDIOBJ oldPen = SelectObject(dc, dotted);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // In opaque mode the gaps of the dotted pen are filled with the white background colour, which
    // keeps the outline visible on dark and light pictures.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 255));
    for (const WorkingRegion& r : regions_) {
      const RECT s = ScreenRect(view, r);
      // GDI leaves out the right and bottom edge of the rectangle it is given; the added 1 puts
      // the line on s.right and s.bottom themselves.
      Rectangle(dc, s.left, s.top, s.right + 1, s.bottom + 1);
      // The inset applies on each side: a region 200 pixels wide has its ellipse start 10 pixels
      // in.
      const int ix = static_cast<int>(std::lround((s.right - s.left) * kEllipseInset));
      const int iy = static_cast<int>(std::lround((s.bottom - s.top) * kEllipseInset));
      Ellipse(dc, s.left + ix, s.top + iy, s.right - ix + 1, s.bottom - iy + 1);
      PaintHandles(dc, s);
    }
    // The pen must be out of the device context before it is deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(dotted);
    if (active_) {
      RECT band = band_;
      // This inverts pixels, so a second call on the same spot would erase the band. Moves
      // therefore repaint the area and draw it once over the fresh picture.
      DrawFocusRect(dc, &band);
    }
    RestoreDC(dc, saved);
  }

  int GetCursor(CImageView*, uint32_t code) override { return kPartCursors[std::min<uint32_t>(code & 0xFFFF, 9)]; }
  bool OnKey(CImageView*, UINT, WPARAM, LPARAM) override { return false; }
  void OnTimer(CImageView*, UINT_PTR) override {}

 private:
  bool HasHit() const {
    return std::any_of(regions_.begin(), regions_.end(), [](const WorkingRegion& r) { return r.hit != 0; });
  }
  WorkingRegion* FirstHit() {
    for (WorkingRegion& r : regions_)
      if (r.hit) return &r;
    return nullptr;
  }

  RECT ScreenRect(CImageView* view, const WorkingRegion& r) const {
    return RECT{view->ImageToScreenX(r.left), view->ImageToScreenY(r.top), view->ImageToScreenX(r.right),
                view->ImageToScreenY(r.bottom)};
  }
  WorkingRegion ToImage(CImageView* view, const RECT& band) const {
    return WorkingRegion{view->ScreenToImageX(band.left), view->ScreenToImageY(band.top),
                         view->ScreenToImageX(band.right), view->ScreenToImageY(band.bottom), 1, 0};
  }

  int PartOf(CImageView* view, const WorkingRegion& r, int x, int y) const {
    const RECT s = ScreenRect(view, r);
    // The handle zones lie outside the region, as PaintHandles draws them. With handle_ = 4 and a
    // region from x = 100 to 200, the left zone is 92 to 100, the middle 146 to 154 and the right
    // 201 to 209.
    const int e = 2 * handle_, right = s.right + 1, bottom = s.bottom + 1;
    const int midX = (s.left + s.right) / 2, midY = (s.top + s.bottom) / 2;
    auto across = [&](int leftPart, int middlePart, int rightPart) {
      if (x <= s.left && x >= s.left - e) return leftPart;
      if (middlePart && std::abs(x - midX) <= handle_) return middlePart;
      if (x >= right && x <= right + e) return rightPart;
      return 0;
    };
    int part = 0;
    if (y >= s.top - e && y <= s.top) part = across(kPartTopLeft, kPartTop, kPartTopRight);
    // The middle row passes 0 for its middle part, as there is no handle in the centre; a point
    // there goes on to the inside test.
    if (!part && std::abs(y - midY) <= handle_) part = across(kPartLeft, 0, kPartRight);
    if (!part && y >= bottom && y <= bottom + e) part = across(kPartBottomLeft, kPartBottom, kPartBottomRight);
    if (!part && x >= s.left && x < right && y >= s.top && y < bottom) part = kPartInside;
    return part;
  }

  void MoveBand(POINT p) {
    const LONG minX = area_.left, minY = area_.top, maxX = area_.right - 1, maxY = area_.bottom - 1;
    const LONG dx = p.x - last_.x, dy = p.y - last_.y;
    last_ = p;
    if (mode_ == 0 || mode_ == kBandCentred) {
      LONG x0 = anchor_.x, y0 = anchor_.y, x1 = p.x, y1 = p.y;
      if (mode_ == kBandCentred) {
        // The anchor is the centre: pressed at x = 50 with the pointer at 80, the band runs from
        // 20 to 80.
        const LONG rx = std::abs(p.x - anchor_.x), ry = std::abs(p.y - anchor_.y);
        x0 = anchor_.x - rx;
        x1 = anchor_.x + rx;
        y0 = anchor_.y - ry;
        y1 = anchor_.y + ry;
      }
      // Each side is clamped by itself, so a centred band that meets the area's border is cut
      // there and no longer symmetric.
      x0 = std::clamp(x0, minX, maxX);
      x1 = std::clamp(x1, minX, maxX);
      y0 = std::clamp(y0, minY, maxY);
      y1 = std::clamp(y1, minY, maxY);
      // Sorted, because the pointer may be left of or above the anchor, while the size tests on
      // release expect left <= right and top <= bottom.
      band_ = RECT{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
      return;
    }
    if (mode_ == kBandMove) {
      // The band may leave the area in part, never wholly.
      LONG mx = std::clamp(dx, minX - band_.right, maxX - band_.left);
      // A band whose bottom is at 30 in an area starting at 0 moves up by 30 at most, so its last
      // line stays in the area.
      LONG my = std::clamp(dy, minY - band_.bottom, maxY - band_.top);
      OffsetRect(&band_, mx, my);
      return;
    }
    // An edge stops at the opposite one instead of crossing it: left 40, right 90 and a move of 70
    // give left = 90, an empty band that the release takes as a deletion.
    if (mode_ & kEdgeLeft) band_.left = std::clamp(band_.left + dx, minX, band_.right);
    if (mode_ & kEdgeRight) band_.right = std::clamp(band_.right + dx, band_.left, maxX);
    if (mode_ & kEdgeTop) band_.top = std::clamp(band_.top + dy, minY, band_.bottom);
    if (mode_ & kEdgeBottom) band_.bottom = std::clamp(band_.bottom + dy, band_.top, maxY);
  }

  void PaintHandles(HDC dc, const RECT& s) const {
    const int h = handle_;
    // Grown by half a handle, so the boxes centred on this outline sit around the region rather
    // than over it.
    const RECT grown{s.left - h, s.top - h, s.right + h, s.bottom + h};
    const int xs[3] = {grown.left, (grown.left + grown.right) / 2, grown.right};
    const int ys[3] = {grown.top, (grown.top + grown.bottom) / 2, grown.bottom};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        if (i == 1 && j == 1) continue;
        RECT box{xs[i] - h, ys[j] - h, xs[i] + h + 1, ys[j] + h + 1};
        FillRect(dc, &box, GetSysColorBrush(COLOR_HIGHLIGHT));
        FrameRect(dc, &box, GetSysColorBrush(COLOR_HIGHLIGHTTEXT));
        // The second, outer frame sets the light inner one off from the picture.
        InflateRect(&box, 1, 1);
        FrameRect(dc, &box, GetSysColorBrush(COLOR_HIGHLIGHT));
      }
  }

  void ShowMenu(CImageView* view, POINT screen) {
    // Both items need a region under the pointer, Delete All included.
    if (!HasHit()) return;
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuW(menu, MF_STRING, CMD_EDIT_DELETE, L"&Delete");
    AppendMenuW(menu, MF_STRING, CMD_REDEYE_DELETE_ALL, L"Delete &All");
    // TPM_RETURNCMD hands back the chosen id instead of posting a command; 0, when the menu is
    // dismissed, ends below without a commit.
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                                         screen.x, screen.y, 0, view->Window(), nullptr));
    DestroyMenu(menu);
    if (chosen == CMD_EDIT_DELETE) {
      const auto r = std::find_if(regions_.begin(), regions_.end(), [](const WorkingRegion& w) { return w.hit; });
      if (r != regions_.end()) regions_.erase(r);
    } else if (chosen == CMD_REDEYE_DELETE_ALL) {
      regions_.clear();
    } else {
      return;
    }
    Commit(view);
  }

  void Commit(CImageView* view) {
    // A committed change ends the current selection; the next press needs fresh marks from
    // HitTest.
    for (WorkingRegion& r : regions_) r.hit = 0;
    std::vector<RECT> out;
    for (const WorkingRegion& r : regions_)
      out.push_back(RECT{static_cast<LONG>(r.left), static_cast<LONG>(r.top), static_cast<LONG>(r.right),
                         static_cast<LONG>(r.bottom)});
    view->SetChanged(1);
    ImageViewSource* source = view->Source();
    if (source && source->commitRegions) source->commitRegions(source, out);
    InvalidateRect(view->Window(), &area_, FALSE);
    // Paints at once instead of waiting for the queue to run empty.
    UpdateWindow(view->Window());
  }

  std::vector<WorkingRegion> regions_;
  RECT area_{};
  int handle_ = 2;
  // The rubber band.
  bool active_ = false;
  // In client coordinates, and drawn only while active_ is set.
  RECT band_{};
  // anchor_ is where drawing starts, last_ the pointer at the previous move, from which steps are
  // taken, and press_ where the button went down.
  POINT anchor_{}, last_{}, press_{};
  int mode_ = 0;
};

}  // namespace

CRow* ImageArea_Create(CImageView* view) { return new CMain(view); }
