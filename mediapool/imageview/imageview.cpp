/*
 * Keeps the visible region of a picture in picture pixels, maps it to a rectangle in the window
 * and turns window messages into scrolling, zooming and painting. Clicks, mouse moves and keys go
 * to the row, picture or scroll bar, whose hit code the pointer last gave; the bars call back into
 * ScrollBy, Zoom and SetVisible. Scrolling and zooming both end in SetVisible, which limits the
 * region, recomputes the screen rectangle and invalidates the window. Levels count upwards from 0,
 * the closest view, to the whole picture and past it. OnSize supplies the area sizes the scaling
 * divides by.
 */
#include "mediapool/imageview/imageview.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "framework/application.h"
#include "framework/drawdibmanager.h"
#include "skins/skincolours.h"

const wchar_t kImageViewClassName[] = L"UlvoFerrantInc_ImageView";

namespace {

constexpr int kMaxLevelsPastFit = 10;
constexpr double kShrinkPerLevel = 0.8;
constexpr int32_t kScreenMin = -16384, kScreenMax = 16383;
// By the bits CScroll tests: the horizontal bar has zoom buttons and a corner box, the vertical
// bar neither, and both treat the whole thumb as one drag handle.
constexpr uint32_t kHorizontalBarStyle = 0x22, kVerticalBarStyle = 0x60;
constexpr int kMinBarHeight = 14, kMinBarWidth = 16;
constexpr COLORREF kMarginDark = RGB(0x80, 0x80, 0x80), kMarginLight = RGB(0xA0, 0xA0, 0xA0);
constexpr int kWheelNotch = WHEEL_DELTA;

int64_t Round(double v) { return static_cast<int64_t>(std::llround(v)); }

// f(n) = (2 + n mod 2) x 2^(n / 2); negative levels count as 2.
double LevelFactor(int32_t n) {
  if (n < 0) return 2;
  // Runs 2, 3, 4, 6, 8, 12: two levels double the size. VisibleSizeAt halves the result, so level
  // 0 is 1 x base.
  return (2 + (n % 2)) * std::ldexp(1.0, n / 2);
}

}  // namespace

CImageView::CImageView(HWND window, ImageViewSource* source) : window_(window), source_(source) {
  // A handle from the application's pool is preferred, and drawDibLent_ records it because the
  // destructor must give it back to the pool.
  CQzDrawDibManager* pool = g_pQzApp ? g_pQzApp->DrawDibPool() : nullptr;
  drawDibLent_ = pool && SUCCEEDED(pool->Acquire(&drawDib_)) && drawDib_;
  if (!drawDibLent_) drawDib_ = DrawDibOpen();
  // The index is fixed: 0 is the picture, 1 the vertical and 2 the horizontal bar, as RowOf, HitAt
  // and OnSize assume.
  rows_[0] = ImageArea_Create(this);
  rows_[1] = ScrollRow_Create(true, kVerticalBarStyle);
  rows_[2] = ScrollRow_Create(false, kHorizontalBarStyle);
}

CImageView::~CImageView() {
  // Stopped first, as timerRow_ points at one of the rows deleted next.
  StopRepeat();
  for (CRow*& row : rows_) {
    delete row;
    row = nullptr;
  }
  CQzDrawDibManager* pool = g_pQzApp ? g_pQzApp->DrawDibPool() : nullptr;
  if (drawDibLent_ && pool)
    pool->Release(&drawDib_);
  else if (drawDib_)
    DrawDibClose(drawDib_);
  drawDib_ = nullptr;
}

int CImageView::HorizontalBarHeight() { return std::max(GetSystemMetrics(SM_CYHSCROLL), kMinBarHeight); }
int CImageView::VerticalBarWidth() { return std::max(GetSystemMetrics(SM_CXVSCROLL), kMinBarWidth); }

void CImageView::SetChanged(int32_t flag) {
  if (source_) source_->changed = flag;
}

// Screen offset times picture pixels per screen pixel: with a view 400 wide showing 500 from 250,
// a point 200 in is 250 + 250 = 500. Points outside the view give coordinates outside the region,
// without a limit.
int64_t CImageView::ScreenToImageX(int32_t x) const {
  const int64_t w = std::max<LONG>(1, view_.right - view_.left);
  return visX_ + Round(static_cast<double>(x - view_.left) * visW_ / w);
}

int64_t CImageView::ScreenToImageY(int32_t y) const {
  const int64_t h = std::max<LONG>(1, view_.bottom - view_.top);
  return visY_ + Round(static_cast<double>(y - view_.top) * visH_ / h);
}

// The reverse of ScreenToImageX. An empty region has no scale, so the answer is -1.
int32_t CImageView::ImageToScreenX(int64_t x) const {
  if (visW_ == 0) return -1;
  const double v = view_.left + std::round(static_cast<double>(x - visX_) * (view_.right - view_.left) / visW_);
  return static_cast<int32_t>(std::clamp<double>(v, kScreenMin, kScreenMax));
}

int32_t CImageView::ImageToScreenY(int64_t y) const {
  if (visH_ == 0) return -1;
  const double v = view_.top + std::round(static_cast<double>(y - visY_) * (view_.bottom - view_.top) / visH_);
  return static_cast<int32_t>(std::clamp<double>(v, kScreenMin, kScreenMax));
}

void CImageView::GetImageSize(int64_t* width, int64_t* height) const {
  if (width) *width = source_ ? source_->width : 0;
  if (height) *height = source_ ? source_->height : 0;
}

void CImageView::GetVisible(int64_t* x, int64_t* width, int64_t* y, int64_t* height) const {
  if (x) *x = visX_;
  if (width) *width = visW_;
  if (y) *y = visY_;
  if (height) *height = visH_;
}

void CImageView::ComputeBase() {
  const double w = source_ ? source_->width : 0, h = source_ ? source_->height : 0;
  if (!(w > 0) || !(h > 0)) {
    baseX_ = baseY_ = 1;
    return;
  }
  const double sx = areaW_ / w, sy = areaH_ / h;
  if (std::fabs(sx - 1) < std::fabs(sy - 1)) {
    double b = sx;
    while (b < w / 8) b *= 2;
    baseX_ = b;
    baseY_ = b * areaH_ / areaW_;
  } else {
    double b = sy;
    while (b < h / 8) b *= 2;
    baseY_ = b;
    baseX_ = b * areaW_ / areaH_;
  }
}

int64_t CImageView::VisibleSizeAt(int32_t level, int axis) const {
  const double base = axis == 0 ? baseX_ : baseY_;
  const int64_t picture = source_ ? (axis == 0 ? source_->width : source_->height) : 0;
  return std::min<int64_t>(Round(LevelFactor(level) * base / 2), picture);
}

// Undoes LevelFactor: q is twice the size in bases, each halving stands for two levels and a
// remaining 3 for one more. A region covering the whole picture gets one extra level, which sets
// it apart from a partial view. 4000 x 3000 over a base of 546.1 x 409.6 gives q 15, then 7, then
// 3: level 5, and the extra one makes 6.
int32_t CImageView::LevelOf(int64_t width, int64_t height) const {
  int64_t q = Round(2 * std::min(width / baseX_, height / baseY_));
  int32_t level = 0;
  if (q >= 2) {
    while (q > 3) {
      q /= 2;
      level += 2;
    }
    if (q > 2) ++level;
  }
  if (source_ && width >= source_->width && height >= source_->height) ++level;
  return level;
}

int32_t CImageView::FitLevel() const { return source_ ? LevelOf(source_->width, source_->height) : 0; }

void CImageView::SetVisible(int64_t x, int64_t width, int64_t y, int64_t height, bool layout) {
  const int64_t pw = source_ ? source_->width : 0, ph = source_ ? source_->height : 0;
  if (pw <= 0 || ph <= 0) {
    visX_ = visY_ = visW_ = visH_ = 0;
  } else {
    x = std::max<int64_t>(0, x);
    y = std::max<int64_t>(0, y);
    width = std::max<int64_t>(0, width);
    height = std::max<int64_t>(0, height);
    // Size is limited before position, because the furthest start depends on the size. Nothing
    // smaller than the level 0 region is accepted.
    const int64_t bx = Round(baseX_), by = Round(baseY_);
    width = width < bx ? bx : std::min(width, pw);
    height = height < by ? by : std::min(height, ph);
    x = std::max<int64_t>(0, std::min(x, pw - width));
    y = std::max<int64_t>(0, std::min(y, ph - height));
    visX_ = x;
    visY_ = y;
    visW_ = width;
    visH_ = height;
    const int32_t level = LevelOf(width, height);
    // At the fit level and past it the region is the same whole picture, so it can't tell the
    // level; level_ is left as Zoom set it.
    if (level != level_ && level < FitLevel()) level_ = level;
  }
  if (layout) ComputeViewRect();
  InvalidateRect(window_, nullptr, FALSE);
}

// Scales the height by the same factor as the width so the picture isn't stretched; when the
// region is empty the height is left alone.
void CImageView::SetVisibleWidth(int64_t x, int64_t width) {
  const int64_t height = visW_ ? Round(static_cast<double>(visH_) * width / visW_) : visH_;
  SetVisible(x, width, visY_, height, true);
}

void CImageView::SetVisibleHeight(int64_t y, int64_t height) {
  const int64_t width = visH_ ? Round(static_cast<double>(visW_) * height / visH_) : visW_;
  SetVisible(visX_, width, y, height, true);
}

void CImageView::ComputeViewRect() {
  const int64_t pw = source_ ? source_->width : 0, ph = source_ ? source_->height : 0;
  double marginX = 0, marginY = 0;
  const bool wholeW = pw > 0 && visW_ >= pw, wholeH = ph > 0 && visH_ >= ph;
  if (level_ >= FitLevel() && wholeW && wholeH) {
    // Fits the width first, then the height if that is too tall. A 1000 x 500 picture in 800 x 600
    // becomes 800 x 400, leaving 100 above and below; one level past fit makes it 640 x 320.
    double dw = areaW_, dh = static_cast<double>(areaW_) * ph / pw;
    if (dh > areaH_) {
      dh = areaH_;
      dw = static_cast<double>(areaH_) * pw / ph;
    }
    const double shrink = std::pow(kShrinkPerLevel, level_ - FitLevel());
    marginX = areaW_ - dw * shrink;
    marginY = areaH_ - dh * shrink;
  } else {
    // The whole width is visible but the view is closer than fit: the margin takes what the width
    // can't fill at the height's scale. A 300 x 300 region in 800 x 600 is drawn 600 wide, so
    // marginX is 200.
    if (wholeW && visH_ > 0) marginX = areaW_ - static_cast<double>(areaH_) * visW_ / visH_;
    if (wholeH && visW_ > 0) marginY = areaH_ - static_cast<double>(areaW_) * visH_ / visW_;
  }
  const int mx = std::max(0, static_cast<int>(marginX)), my = std::max(0, static_cast<int>(marginY));
  view_.left = area_.left + mx / 2;
  view_.top = area_.top + my / 2;
  // The far side takes the odd pixel. At least one pixel remains, since OnSize divides by the
  // view's width and height.
  view_.right = std::max<LONG>(view_.left + 1, area_.left + areaW_ - (mx - mx / 2));
  view_.bottom = std::max<LONG>(view_.top + 1, area_.top + areaH_ - (my - my / 2));
}

// The move is clamped, so callers can pass the whole picture size to reach an edge. False means
// nothing moved. A move puts the zoom anchor of that axis at the new centre.
bool CImageView::ScrollBy(int64_t dx, int64_t dy) {
  const int64_t pw = source_ ? source_->width : 0, ph = source_ ? source_->height : 0;
  const int64_t x = std::clamp<int64_t>(visX_ + dx, 0, std::max<int64_t>(0, pw - visW_));
  const int64_t y = std::clamp<int64_t>(visY_ + dy, 0, std::max<int64_t>(0, ph - visH_));
  if (x == visX_ && y == visY_) return false;
  if (x != visX_) anchorX_ = x + visW_ / 2;
  if (y != visY_) anchorY_ = y + visH_ / 2;
  SetVisible(x, visW_, y, visH_, true);
  return true;
}

// Returns false if the level can't change, which ends a held zoom button. stepsY counts only when
// stepsX is 0, and an anchor of 0 or less keeps the stored one.
bool CImageView::Zoom(int32_t stepsX, int32_t stepsY, int64_t anchorX, int64_t anchorY) {
  const int32_t steps = stepsX ? stepsX : stepsY;
  if (!steps) return false;
  const int64_t pw = source_ ? source_->width : 0, ph = source_ ? source_->height : 0;
  if (anchorX > 0) anchorX_ = std::min(anchorX, pw);
  if (anchorY > 0) anchorY_ = std::min(anchorY, ph);
  const int32_t fit = FitLevel();
  int32_t target;
  if (steps == kZoomSmallest)
    target = fit + kMaxLevelsPastFit;
  else if (steps == kZoomLargest)
    target = 0;
  else if (steps == kZoomFit)
    target = fit;
  else
    target = std::clamp(level_ + steps, 0, fit + kMaxLevelsPastFit);
  if (target == level_) return false;
  // Rounding can leave a level just below fit already showing everything: a picture of exactly 6
  // bases fits at level 6, yet level 5 covers it.
  if (target < fit && VisibleSizeAt(target, 0) >= pw && VisibleSizeAt(target, 1) >= ph) {
    target += target > level_ ? 1 : -1;  // the same picture again: one level further
    if (target == level_) return false;
  }
  // Set before SetVisible, which doesn't record fit or higher levels, and whose margins depend on
  // level_.
  level_ = target;
  const int64_t newW = target >= fit ? pw : VisibleSizeAt(target, 0);
  const int64_t newH = target >= fit ? ph : VisibleSizeAt(target, 1);
  // The anchor is pulled into the region, then keeps its relative place in it: at 1250 in a region
  // of 1000 from 1000 it lies a quarter in, so a new width of 500 starts at 1250 - 125 = 1125.
  anchorX_ = std::clamp(anchorX_, visX_, visX_ + visW_);
  anchorY_ = std::clamp(anchorY_, visY_, visY_ + visH_);
  const double px = visW_ ? static_cast<double>(anchorX_ - visX_) / visW_ : 0.5;
  const double py = visH_ ? static_cast<double>(anchorY_ - visY_) / visH_ : 0.5;
  const int64_t x = std::clamp<int64_t>(anchorX_ - Round(newW * px), 0, pw);
  const int64_t y = std::clamp<int64_t>(anchorY_ - Round(newH * py), 0, ph);
  SetVisible(x, newW, y, newH, true);
  return true;
}

void CImageView::PaintImage(HDC dc, const RECT& area, const RECT& clip) {
  RECT shown{};
  if (!IntersectRect(&shown, &view_, &clip) && !IsRectEmpty(&clip)) {
    // Nothing of the picture needs drawing; the margins may.
  }
  const int w = view_.right - view_.left, h = view_.bottom - view_.top;
  if (source_ && source_->render && w > 0 && h > 0 && visW_ > 0 && visH_ > 0) {
    const RECT target{0, 0, w, h};
    const RECT picture{static_cast<LONG>(visX_), static_cast<LONG>(visY_), static_cast<LONG>(visX_ + visW_),
                       static_cast<LONG>(visY_ + visH_)};
    // The source scales the picture to the view's size. If it fails, the picture is left undrawn
    // and the margins are still painted.
    if (source_->render(source_, &target, &picture) && !source_->pixels.empty() && drawDib_) {
      // One bitmap pixel to one screen pixel: the source rendered at the view's size.
      BITMAPINFOHEADER header = source_->bitmap;
      DrawDibDraw(drawDib_, dc, view_.left, view_.top, w, h, &header, source_->pixels.data(), 0, 0, w, h, 0);
    }
  }
  // The margins between the area and the picture.
  SetBrushOrgEx(dc, area.left, area.top, nullptr);
  const COLORREF text = SetTextColor(dc, kMarginDark), back = SetBkColor(dc, kMarginLight);
  const RECT margins[4] = {{area.left, area.top, area.right, view_.top},
                           {area.left, view_.bottom, area.right, area.bottom},
                           {area.left, view_.top, view_.left, view_.bottom},
                           {view_.right, view_.top, area.right, view_.bottom}};
  for (const RECT& m : margins)
    if (m.right > m.left && m.bottom > m.top) FillRect(dc, &m, QzGetUIBrush(kUiBrushEmptyArea));
  SetTextColor(dc, text);
  SetBkColor(dc, back);
}

void CImageView::OnSize() {
  GetClientRect(window_, &client_);
  if (IsIconic(window_) || (client_.right == 0 && client_.bottom == 0)) return;
  RECT rest = client_;
  // Each bar cuts its strip from rest: the horizontal one goes first and gets the full width, with
  // its corner box below the vertical bar, and the picture comes last.
  rows_[2]->Layout(this, &rest);
  rows_[1]->Layout(this, &rest);
  rows_[0]->Layout(this, &rest);
  area_ = rest;
  // The same picture pixels per screen pixel before and after.
  const double perPixelX = areaW_ > 0 && visW_ > 0 ? static_cast<double>(visW_) / (view_.right - view_.left) : 0;
  // Taken before the new area replaces the old one; view_ still has the old size here.
  const double perPixelY = areaH_ > 0 && visH_ > 0 ? static_cast<double>(visH_) / (view_.bottom - view_.top) : 0;
  const bool first = visW_ == 0 && visH_ == 0;
  areaW_ = std::max<LONG>(1, area_.right - area_.left);
  areaH_ = std::max<LONG>(1, area_.bottom - area_.top);
  // The base depends on the area, so it must be current before FitLevel, Zoom or SetVisible.
  ComputeBase();
  if (first) {
    visW_ = source_ ? source_->width : 0;
    visH_ = source_ ? source_->height : 0;
    // One below fit so that Zoom doesn't refuse the fit level as already set.
    level_ = FitLevel() - 1;
    Zoom(kZoomFit, 0, 0, 0);
    ComputeViewRect();
    return;
  }
  int64_t w = visW_, h = visH_;
  // Zoomed in, the scale stays and the region grows or shrinks: 2 picture pixels per screen pixel
  // over 600 pixels shows 1200. At fit or past it the whole region is kept and rescaled.
  if (level_ < FitLevel() && perPixelX > 0 && perPixelY > 0) {
    w = Round(perPixelX * areaW_);
    h = Round(perPixelY * areaH_);
  }
  SetVisible(visX_, w, visY_, h, true);
}

void CImageView::StartRepeat(CRow* row) {
  timerRow_ = row;
  SetTimer(window_, kImageViewRepeatTimer, kImageViewRepeatMilliseconds, nullptr);
}

// With timerRow_ null, a timer message already queued is ignored by WindowProc.
void CImageView::StopRepeat() {
  if (timerRow_) KillTimer(window_, kImageViewRepeatTimer);
  timerRow_ = nullptr;
}

void CImageView::EndCapture() {
  StopRepeat();
  mouse_ = kViewIdle;
  if (GetCapture() == window_) ReleaseCapture();
}

CRow* CImageView::RowOf(uint32_t code) const {
  switch (code & 0xFFFF0000) {
    case kHitRowVertical: return rows_[1];
    case kHitRowHorizontal: return rows_[2];
    default: return rows_[0];
  }
}

uint32_t CImageView::HitAt(int x, int y) {
  for (int i = 2; i >= 1; --i)
    if (const uint32_t code = rows_[i]->HitTest(this, x, y)) return code;
  return rows_[0]->HitTest(this, x, y);
}

bool CImageView::OnKeyDown(WPARAM key, LPARAM lParam) {
  if (RowOf(hit_)->OnKey(this, WM_KEYDOWN, key, lParam)) return true;
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  const int64_t pw = source_ ? source_->width : 0, ph = source_ ? source_->height : 0;
  switch (key) {
    case VK_TAB: SendMessageW(GetParent(window_), WM_NEXTDLGCTL, shift ? 1 : 0, 0); return true;
    case VK_RETURN:
    case VK_ESCAPE: SendMessageW(GetParent(window_), WM_KEYDOWN, key, lParam); return true;
    case VK_PRIOR: return shift ? ScrollBy(-visW_, 0) : ScrollBy(0, -visH_);
    case VK_NEXT: return shift ? ScrollBy(visW_, 0) : ScrollBy(0, visH_);
    case VK_HOME: return shift ? ScrollBy(0, -ph) : ScrollBy(-pw, 0);
    case VK_END: return shift ? ScrollBy(0, ph) : ScrollBy(pw, 0);
    case VK_LEFT:
    case VK_RIGHT: {
      const int64_t step = ctrl ? pw : shift ? visW_ / 2 : visW_ / 20;
      return ScrollBy(key == VK_LEFT ? -std::max<int64_t>(1, step) : std::max<int64_t>(1, step), 0);
    }
    case VK_UP:
    case VK_DOWN: {
      const int64_t step = ctrl ? ph : shift ? visH_ / 2 : visH_ / 20;
      return ScrollBy(0, key == VK_UP ? -std::max<int64_t>(1, step) : std::max<int64_t>(1, step));
    }
    case 'E': return ScrollBy(pw, 0);
    case 'W': return ScrollBy(-pw, 0);
    case 'S': return ScrollBy(0, ph);
    case 'N': return ScrollBy(0, -ph);
    case 'C':
      if (ctrl || shift) return false;
      return ScrollBy((pw - visW_) / 2 - visX_, (ph - visH_) / 2 - visY_);
    case VK_MULTIPLY:
    case VK_OEM_5:
      return shift ? ScrollBy(0, (ph - visH_) / 2 - visY_) : ScrollBy((pw - visW_) / 2 - visX_, 0);
    case VK_APPS: SendMessageW(window_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window_), -1); return true;
    case VK_F10:
      if (!shift) return false;
      SendMessageW(window_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window_), -1);
      return true;
    default:
      // If the pointer is over a bar, the picture row hasn't seen this key yet.
      return RowOf(0)->OnKey(this, WM_KEYDOWN, key, lParam);
  }
}

LRESULT CImageView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) OnSize();
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window_, &ps);
      for (CRow* row : rows_) row->Paint(this, dc, ps.rcPaint);
      EndPaint(window_, &ps);
      return 0;
    }
    case WM_SETFONT: font_ = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_NCHITTEST: {
      const LRESULT answer = DefWindowProcW(window_, message, wParam, lParam);
      // While captured, hit_ stays on the row where the press began, so a drag that leaves a bar
      // still reaches it.
      if (!GetCapture()) {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(window_, &p);
        hit_ = HitAt(p.x, p.y);
      }
      return answer;
    }
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        const int id = RowOf(hit_)->GetCursor(this, hit_);
        SetCursor(LoadCursorW(nullptr, id ? MAKEINTRESOURCEW(id) : IDC_ARROW));
        return TRUE;
      }
      break;
    case WM_KEYDOWN:
      if (OnKeyDown(wParam, lParam)) return 0;
      break;
    case WM_KEYUP:
      RowOf(hit_)->OnKey(this, message, wParam, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam >= VK_LEFT && wParam <= VK_DOWN) {
        OnKeyDown(wParam, lParam);
        return 0;
      }
      if (wParam == VK_MENU && (mouse_ == kViewIdle || mouse_ == kViewMovingRegion)) {
        SendMessageW(window_, WM_SETCURSOR, reinterpret_cast<WPARAM>(window_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return 0;
      }
      break;
    case WM_SYSCHAR:
      if (wParam == VK_BACK) {
        SendMessageW(window_, WM_UNDO, 0, 0);
        return 0;
      }
      break;
    case WM_TIMER:
      if (wParam == kImageViewRepeatTimer && timerRow_) timerRow_->OnTimer(this, wParam);
      return 0;
    case WM_MENUSELECT:
    case WM_ENTERIDLE:
      return SendMessageW(GetParent(window_), message, wParam, lParam);
    case WM_CANCELMODE:
      RowOf(hit_)->OnMouse(this, message, wParam, lParam);
      EndCapture();
      return 0;
    case WM_CONTEXTMENU: {
      // The view's rows send it with a client point; the keys with -1.
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (lParam == -1 || wParam == 0) p = POINT{area_.left, area_.top};
      POINT screen = p;
      ClientToScreen(window_, &screen);
      return RowOf(hit_)->OnMouse(this, WM_CONTEXTMENU, wParam, MAKELPARAM(screen.x, screen.y));
    }
    case WM_NOTIFY:
    case WM_COMMAND:
      return 0;
    default:
      break;
  }
  if (message >= WM_MOUSEFIRST && message <= WM_XBUTTONDBLCLK) {
    // Wheel messages carry screen coordinates, so they are not hit-tested and go to the picture
    // row wherever the pointer is.
    if (!GetCapture() && message != WM_MOUSEWHEEL) hit_ = HitAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    if (message == WM_MOUSEWHEEL) return rows_[0]->OnMouse(this, message, wParam, lParam);
    return RowOf(hit_)->OnMouse(this, message, wParam, lParam);
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

namespace {

LRESULT CALLBACK ImageViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* view = reinterpret_cast<CImageView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // The view keeps the source pointer and does not delete it, so the source must outlive the
    // window.
    view = new (std::nothrow) CImageView(window, static_cast<ImageViewSource*>(create->lpCreateParams));
    if (!view) return -1;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    return 0;
  }
  if (message == WM_DESTROY && view) {
    // Cleared first so messages arriving during or after the delete don't reach a dead view.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    delete view;
    return 0;
  }
  return view ? view->WindowProc(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

ATOM ImageView_RegisterClass(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // If already registered the result is 1, not the class atom, so callers can only test it for
  // nonzero.
  if (GetClassInfoExW(instance, kImageViewClassName, &wc)) return static_cast<ATOM>(1);
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = ImageViewProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kImageViewClassName;
  return RegisterClassExW(&wc);
}

void ImageView_UnregisterClass(HINSTANCE instance) { UnregisterClassW(kImageViewClassName, instance); }

CImageView* ImageView_FromWindow(HWND window) {
  wchar_t name[64] = {};
  // A window of another class may keep anything in its user data, so the name is checked before
  // the cast. The result is also null once WM_DESTROY has cleared the pointer.
  if (!window || !GetClassNameW(window, name, 64) || lstrcmpW(name, kImageViewClassName) != 0) return nullptr;
  return reinterpret_cast<CImageView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}
