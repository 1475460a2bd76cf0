// The mixer's pane base: a child window built of up to four rows (the
// content, a horizontal scroll bar, a vertical scroll bar or an empty row,
// and a header row) that scrolls its content horizontally and routes every
// window message to the row concerned. `TM_ROW` is the base of a row;
// `TrackMixer` is the pane, which is its own content row. The bus-strip pane
// (audio/mixer/outmix.h) is the concrete pane.
//
// Hit codes name a row and a part: the row's index in the pane's row table
// shifted left by 16, ORed with the part code the row's hit test gives.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

class TrackMixer;
class IQzDialogSkin;
struct MixerDropItems;

// Row ids (the row table index << 16).
enum : uint32_t {
  kRowContent = 0x00000,
  kRowHScroll = 0x10000,
  kRowVScroll = 0x20000,
  kRowHeader = 0x30000,
  kRowIdMask = 0xFFFF0000u,
  kRowPartMask = 0x0000FFFFu,
};

// Cursor ids rows answer.
constexpr int kCursorArrow = 0x7F00;  // IDC_ARROW
constexpr int kCursorNo = 32648;      // not a command: IDC_NO

// Row flags: hide a scroll bar while the whole extent is visible.
constexpr uint32_t kRowHideWhenAllVisible = 0x100;

// Pane flags.
enum : uint32_t {
  kPaneViewChanged = 0x1,
  kPaneTooltipActive = 0x2,
  kPaneTimerRunning = 0x4,
  kPaneDoubleClick = 0x10,
  kPaneTooltipWanted = 0x40,
  kPaneTooltipTextChanged = 0x800,
};

// The repeat timer of the scroll-bar rows.
constexpr UINT_PTR kPaneRepeatTimer = 2;
constexpr UINT kPaneRepeatMs = 75;
// The help topic of the mixer.
constexpr int kMixerHelpTopic = 99203;
// The message that fits the docked window to its strips.
constexpr UINT kPaneMsgFitDock = 1859;
// The largest horizontal extent.
constexpr int32_t kPaneMaxExtent = 0x1000000;
// Zoom steps with a meaning of their own.
constexpr int32_t kZoomToFirst = 0x7FFFFFFF;
constexpr int32_t kZoomToDefault = static_cast<int32_t>(0x80000000u);
constexpr int32_t kZoomToLast = static_cast<int32_t>(0x80000001u);

class TM_ROW {
 public:
  virtual ~TM_ROW() = default;
  // Prepares or releases the row; nonzero on success.
  virtual BOOL Init(TrackMixer* /*pane*/, BOOL /*teardown*/) { return TRUE; }
  // Takes the row's band out of the remaining client rectangle.
  virtual void Layout(TrackMixer* /*pane*/, RECT* /*remaining*/) {}
  virtual uint32_t HitTest(TrackMixer* /*pane*/, int /*x*/, int /*y*/) { return 0; }
  // A drag over the row: phase 0 asks for the cursor (or effect), 2 whether the
  // drop is taken, 3 drops.
  virtual LRESULT OnDrop(TrackMixer* /*pane*/, const MixerDropItems* /*items*/, int /*x*/, int /*y*/, int /*phase*/) {
    return kCursorNo;
  }
  virtual int GetCursor(TrackMixer* /*pane*/, uint32_t /*hit*/) { return kCursorArrow; }
  virtual LRESULT OnMouse(TrackMixer* /*pane*/, UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return 0; }
  virtual void Paint(TrackMixer* /*pane*/, HDC /*dc*/, const RECT* /*rect*/) {}
  virtual void OnTimer(TrackMixer* /*pane*/, UINT_PTR /*id*/) {}
  virtual BOOL OnHelp(TrackMixer* /*pane*/) { return FALSE; }
  virtual void OnCreate(TrackMixer* /*pane*/) {}
  virtual void OnDestroy(TrackMixer* /*pane*/) {}
  virtual void OnWindowChanged(TrackMixer* /*pane*/, BOOL /*tooltipRecreated*/) {}

  // Left and top inclusive, right and bottom exclusive.
  BOOL Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom ? TRUE : FALSE; }
  RECT Rect() const { return RECT{left, top, right, bottom}; }
  void SetBand(int l, int t, int w, int h) {
    left = l, top = t, width = w < 0 ? 0 : w, height = h < 0 ? 0 : h;
    right = left + width, bottom = top + height;
  }

  uint32_t flags = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  int width = 0, height = 0;
  uint32_t rowId = 0;
  // The scroll-bar rows keep the pane's extent and zoom level.
  int32_t extent = 0;
  int32_t zoomLevel = 1;
};

// The horizontal scroll bar the pane draws and drives itself.
class TM_HSCROLL : public TM_ROW {
 public:
  enum : uint32_t { kPartLeftArrow = 1, kPartPageLeft = 2, kPartPageRight = 3, kPartRightArrow = 4, kPartThumb = 10 };

  void Layout(TrackMixer* pane, RECT* remaining) override;
  uint32_t HitTest(TrackMixer* pane, int x, int y) override;
  LRESULT OnMouse(TrackMixer* pane, UINT message, WPARAM wParam, LPARAM lParam) override;
  void Paint(TrackMixer* pane, HDC dc, const RECT* rect) override;
  void OnTimer(TrackMixer* pane, UINT_PTR id) override;

  // The thumb for the pane's view, as painting computes it.
  RECT ThumbRect(const TrackMixer* pane) const;

  int32_t trackLength = 1;
  int trackStart = 0, trackEnd = 0;
  RECT thumb{};
  uint32_t pressedPart = 0;
  BOOL partHighlighted = FALSE;
  int pressX = 0;
  int32_t pressPosition = 0;
};

class TrackMixer : public TM_ROW {
 public:
  TrackMixer();
  ~TrackMixer() override;
  TrackMixer(const TrackMixer&) = delete;
  TrackMixer& operator=(const TrackMixer&) = delete;

  LRESULT OnDrop(TrackMixer* pane, const MixerDropItems* items, int x, int y, int phase) override {
    return TM_ROW::OnDrop(pane, items, x, y, phase);
  }

  // The view.
  virtual void SetExtent(int32_t total);
  virtual int32_t ZoomLevelForPage(int32_t page);
  virtual int32_t PageForZoomLevel(int32_t level);
  virtual int32_t VerticalZoomLevelForPage(int32_t /*page*/) { return 1; }
  virtual int32_t VerticalPageForZoomLevel(int32_t /*level*/) { return vviewport; }
  // Messages and commands the concrete pane answers.
  virtual LRESULT OnNotify(WPARAM /*wParam*/, LPARAM /*lParam*/) { return 0; }
  virtual LRESULT OnCommand(UINT /*command*/, LPARAM /*argument*/) { return 0; }
  virtual LRESULT OnKey(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return 0; }
  virtual LRESULT RunCommand(UINT /*command*/, UINT /*modifiers*/, LPARAM /*lParam*/) { return 0; }
  virtual LRESULT OnEditMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return 0; }
  virtual BOOL OnContextHelp(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnSettingChange(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return 0; }
  virtual LRESULT OnWindowReplaced(HWND /*old*/, HWND /*replacement*/) { return 0; }
  virtual LRESULT OnAttachWindow(HWND /*window*/) { return 0; }
  virtual LRESULT OnDetachWindow() { return 0; }
  virtual LRESULT OnSetFocus(UINT /*message*/, WPARAM /*wParam*/) { return 0; }
  virtual LRESULT OnKillFocus(UINT /*message*/, WPARAM /*wParam*/) { return 0; }
  // WM_VSCROLL and WM_HSCROLL of child controls (the faders).
  virtual LRESULT OnChildScroll(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return 0; }
  // The docked window's fit (message 1859): the wanted width and height.
  virtual SIZE WantedDockSize();

  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
  // WndProc's handlers of single messages.
  void CreatePane();
  void DestroyPane();
  // The skin's look of the pane's child controls (the faders), found again
  // after the pane made or destroyed some.
  void FindSkinnedControls();
  void Resize(WPARAM kind, int w, int h);
  void PaintWindow();
  LRESULT SetCursorForHit(WPARAM wParam, LPARAM lParam);
  void OpenContextMenu(WPARAM wParam, LPARAM lParam);
  LRESULT HitTestNonClient(WPARAM wParam, LPARAM lParam);
  void FitDock();
  LRESULT RouteMouse(UINT message, WPARAM wParam, LPARAM lParam);
  void SetWindow(HWND window);
  // Init of the four rows in table order; -1 at the first that fails, else 0.
  int InitRows(BOOL teardown);
  void SetView(int32_t newPosition, int32_t newPage, uint32_t viewFlags);
  int Zoom(int32_t step);
  int Scroll(int32_t delta);
  void SetHotRect(const RECT* rect, uint32_t code);
  LRESULT DropAt(const MixerDropItems* items, int x, int y, int phase);
  void ShowContextMenu(int screenX, int screenY, uint32_t hitCode, BOOL keyboard);
  // The hit for a client point (no change while a window has the capture).
  void RecomputeHit(int x, int y);
  TM_ROW* RowOfHit(uint32_t code) const;
  // Lays the rows out for the client size.
  void LayoutRows(int newWidth, int newHeight);
  void PaintBuffered(HDC dc, const RECT* update);
  // The back buffer for the client (made or grown as needed); null without memory.
  HDC BackBuffer(HDC compatible);
  void FreeBackBuffer();
  void PaintRows(HDC dc, const RECT* update);
  void StartRepeatTimer();
  void StopRepeatTimer();
  // Whether the horizontal scroll bar is needed for the view.
  bool ScrollBarNeeded() const;
  int32_t Position() const { return position; }
  int32_t Page() const { return page; }

  // Program-wide switches of painting (tests and the shell set them).
  static BOOL drawingAllowed;
  static BOOL doubleBufferingOff;

  HWND window = nullptr;
  int clientWidth = 0, clientHeight = 0;
  uint32_t paneFlags = 0;
  TM_ROW* rows[4] = {};
  POINT press{};
  int mouseState = 0;
  int dragHalfX = 2, dragHalfY = 2;
  uint32_t hit = 0;
  POINT hitPoint{-100000, -100000};
  uint32_t hotCode = 0;
  RECT hotRect{};
  HWND tooltip = nullptr;
  wchar_t tipText[260] = {};
  IQzDialogSkin* skin = nullptr;  // the skinned faders, while the window lives
  // The back buffer of the painting, kept between paints at the client's size.
  HDC bufferDc = nullptr;
  HBITMAP buffer = nullptr, bufferOld = nullptr;
  SIZE bufferSize{};
  struct {
    uint32_t hit;
    BOOL keyboard;
    POINT screen;
  } menuRequest{};
  TM_HSCROLL hscroll;
  TM_ROW vscroll;
  TM_ROW placeholder;
  RECT content{};
  int contentWidth = 1, contentHeight = 1;
  int32_t position = 0, page = 0, zoomAnchor = 0, viewport = 1, leftMargin = 0;
  // Whether the rows were last laid out with the scroll bar needed.
  bool barLaidOut = false;
  int32_t vpage = 0, vviewport = 1, topMargin = 0;

 protected:
  void CreateTooltip();
  void DestroyTooltip();
  void ReadDragRect();
  void UpdateTooltip(bool changedRow);
};

// The window class every mixer pane window is made with; the creation
// parameter is the pane.
extern const wchar_t kMixerPaneClass[];
HRESULT MixerPane_RegisterClass();
// Makes the pane's window as a child of the parent.
HWND MixerPane_CreateWindow(TrackMixer* pane, HWND parent, const RECT& rect);
// The pane of a pane window, null for any other window.
TrackMixer* MixerPane_FromWindow(HWND window);
