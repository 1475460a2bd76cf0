// The image view control (window class "UlvoFerrantInc_ImageView"): one
// still picture shown zoomed and scrolled, with scroll bars that carry zoom
// buttons, and rows (sub-areas) that take the mouse and keys: the image area
// and the two bars. Only the visible part of the picture is drawn, rendered
// at screen size by the picture source, so zooming never scales a bitmap.
//
// Zoom levels: level 0 shows the most detail, each higher level more of the
// picture; the fit level F shows all of it, and levels up to F + 10 show it
// smaller (0.8 times per level).
#pragma once

#include <windows.h>
#include <vfw.h>

#include <cstdint>
#include <vector>

struct QZMEDIA;
struct tQZLIST;
class CImageView;

extern const wchar_t kImageViewClassName[];  // "UlvoFerrantInc_ImageView"

// The picture the view shows, handed over as the window's creation parameter.
struct ImageViewSource {
  // The 24-bit picture the last render made (bottom-up rows).
  BITMAPINFOHEADER bitmap{};
  std::vector<uint8_t> pixels;
  int32_t width = 0, height = 0;  // the picture's full size
  QZMEDIA* media = nullptr;
  tQZLIST* regions = nullptr;     // the media's red-eye regions (16-byte rectangles), or null
  int32_t changed = 0;            // set by the view when the regions change
  // Renders the picture's `area` (whole picture when null) at the size of
  // `target` (the area's size when null) into `bitmap`; false on failure.
  bool (*render)(ImageViewSource* source, const RECT* target, const RECT* area) = nullptr;
  // Puts the edited regions into the media (in their order) and lets what
  // shows the media redraw.
  void (*commitRegions)(ImageViewSource* source, const std::vector<RECT>& regions) = nullptr;
  void* owner = nullptr;
};

// Zoom step values of CView::Zoom besides plus and minus a number of levels.
constexpr int32_t kZoomSmallest = static_cast<int32_t>(0x80000001);  // F + 10
constexpr int32_t kZoomFit = static_cast<int32_t>(0x80000000);       // F
constexpr int32_t kZoomLargest = 0x7FFFFFFF;                          // 0

// Mouse states of the view.
enum : int32_t {
  kViewIdle = 0,
  kViewPressedRegion = 1,
  kViewDrawing = 2,
  kViewScrolling = 3,
  kViewMovingRegion = 4,
  kViewPressedPicture = 7,
};
// Hit codes: the row in the high word (0 the image area, 1 the vertical bar,
// 2 the horizontal bar), the part in the low word.
constexpr uint32_t kHitRowVertical = 0x10000;
constexpr uint32_t kHitRowHorizontal = 0x20000;
// Scroll-bar parts.
enum : uint32_t {
  kPartNone = 0,
  kPartArrowStart = 1,
  kPartTrackBefore = 2,
  kPartTrackAfter = 3,
  kPartArrowEnd = 4,
  kPartZoomIn = 5,
  kPartZoomDrag = 6,
  kPartZoomOut = 7,
  kPartCorner = 8,
  kPartThumbStart = 9,
  kPartThumbMiddle = 10,
  kPartThumbEnd = 11,
};
constexpr UINT_PTR kImageViewRepeatTimer = 2;
constexpr UINT kImageViewRepeatMilliseconds = 75;

class CView {
 public:
  virtual ~CView() = default;
  virtual void SetChanged(int32_t flag) = 0;
  virtual int64_t ScreenToImageX(int32_t x) const = 0;
  virtual int64_t ScreenToImageY(int32_t y) const = 0;
  virtual int32_t ImageToScreenX(int64_t x) const = 0;
  virtual int32_t ImageToScreenY(int64_t y) const = 0;
  virtual void PaintImage(HDC dc, const RECT& area, const RECT& clip) = 0;
  virtual void GetImageSize(int64_t* width, int64_t* height) const = 0;
  virtual void GetVisible(int64_t* x, int64_t* width, int64_t* y, int64_t* height) const = 0;
  virtual void SetVisibleWidth(int64_t x, int64_t width) = 0;
  virtual void SetVisibleHeight(int64_t y, int64_t height) = 0;
  virtual bool ScrollBy(int64_t dx, int64_t dy) = 0;
  virtual bool Zoom(int32_t stepsX, int32_t stepsY, int64_t anchorX, int64_t anchorY) = 0;
};

class CRow {
 public:
  virtual ~CRow() = default;
  virtual void Layout(CImageView* view, RECT* rect) = 0;
  virtual uint32_t HitTest(CImageView* view, int x, int y) = 0;
  virtual LRESULT OnMouse(CImageView* view, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual void Paint(CImageView* view, HDC dc, const RECT& clip) = 0;
  virtual int GetCursor(CImageView* view, uint32_t code) = 0;
  virtual bool OnKey(CImageView* view, UINT message, WPARAM key, LPARAM lParam) = 0;
  virtual int Reserved(CImageView*) { return 0; }
  virtual void OnTimer(CImageView* view, UINT_PTR timer) = 0;
};

class CImageView final : public CView {
 public:
  CImageView(HWND window, ImageViewSource* source);
  ~CImageView() override;

  void SetChanged(int32_t flag) override;
  int64_t ScreenToImageX(int32_t x) const override;
  int64_t ScreenToImageY(int32_t y) const override;
  int32_t ImageToScreenX(int64_t x) const override;
  int32_t ImageToScreenY(int64_t y) const override;
  void PaintImage(HDC dc, const RECT& area, const RECT& clip) override;
  void GetImageSize(int64_t* width, int64_t* height) const override;
  void GetVisible(int64_t* x, int64_t* width, int64_t* y, int64_t* height) const override;
  void SetVisibleWidth(int64_t x, int64_t width) override;
  void SetVisibleHeight(int64_t y, int64_t height) override;
  bool ScrollBy(int64_t dx, int64_t dy) override;
  bool Zoom(int32_t stepsX, int32_t stepsY, int64_t anchorX, int64_t anchorY) override;

  // Sets the visible region (clamped as the control does) and, with `layout`,
  // places the picture in the area again.
  void SetVisible(int64_t x, int64_t width, int64_t y, int64_t height, bool layout);
  void OnSize();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  // Zoom levels (exposed for tests).
  int32_t Level() const { return level_; }
  int32_t FitLevel() const;
  int64_t VisibleSizeAt(int32_t level, int axis) const;  // axis 0 x, 1 y
  int32_t LevelOf(int64_t width, int64_t height) const;
  double BaseX() const { return baseX_; }
  double BaseY() const { return baseY_; }

  HWND Window() const { return window_; }
  ImageViewSource* Source() const { return source_; }
  const RECT& Area() const { return area_; }
  const RECT& ViewRect() const { return view_; }
  int32_t MouseState() const { return mouse_; }
  void SetMouseState(int32_t state) { mouse_ = state; }
  uint32_t HitCode() const { return hit_; }
  CRow* MainRow() const { return rows_[0]; }
  // The row that owns the repeat timer, and capture helpers for rows.
  void StartRepeat(CRow* row);
  void StopRepeat();
  void EndCapture();
  // The scroll bars' thickness.
  static int HorizontalBarHeight();
  static int VerticalBarWidth();

 private:
  void ComputeBase();
  void ComputeViewRect();
  CRow* RowOf(uint32_t code) const;
  uint32_t HitAt(int x, int y);
  bool OnKeyDown(WPARAM key, LPARAM lParam);

  HWND window_;
  ImageViewSource* source_;
  // The DrawDib handle the picture is drawn with: lent by the framework's
  // pool while the view lives, or opened by the view when there is none.
  HDRAWDIB drawDib_ = nullptr;
  bool drawDibLent_ = false;
  HFONT font_ = nullptr;
  RECT area_{};
  RECT client_{};
  RECT view_{};
  int32_t mouse_ = kViewIdle;
  uint32_t hit_ = 0;
  CRow* timerRow_ = nullptr;
  CRow* rows_[3] = {};  // image area, vertical bar, horizontal bar
  int64_t visX_ = 0, visY_ = 0, visW_ = 0, visH_ = 0;
  int64_t anchorX_ = 0, anchorY_ = 0;
  int32_t areaW_ = 1, areaH_ = 1;
  int32_t level_ = 0;
  double baseX_ = 1, baseY_ = 1;
};

ATOM ImageView_RegisterClass(HINSTANCE instance);
void ImageView_UnregisterClass(HINSTANCE instance);
// The view of a window of the class, or null.
CImageView* ImageView_FromWindow(HWND window);

// The image area row (red-eye regions) the view makes for its picture; in
// its own file.
CRow* ImageArea_Create(CImageView* view);
// The scroll bar rows (style flags: bits 0-2 corner kind, 0x20 no thumb
// zones, 0x40 no zoom buttons).
CRow* ScrollRow_Create(bool vertical, uint32_t style);
