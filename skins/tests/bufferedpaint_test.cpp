// Buffered painting of the toolkit's windows through the skin manager's one
// back buffer: real windows painted by WM_PAINT, their pixels read back from
// the screen, the buffer's growth across windows, empty updates and printing.
#include <windows.h>

#include <gtest/gtest.h>

#include "skins/wskynmanager.h"
#include "ui/paintbuffer.h"
#include "ui/painthandler.h"

namespace {

// Paints the client area in two colours split at `split`, into whatever the
// context offers.
class TwoColourPainter : public CQzPaintHandler {
 public:
  TwoColourPainter() : CQzPaintHandler(QZPAINT_DOUBLEBUFFER) {}
  void OnPaint(CQzWSkynPaintHandler& context) override {
    ++paints;
    // Noted at each paint, because one painter is painted through the buffer by WM_PAINT and
    // directly by WM_PRINTCLIENT.
    buffered = context.IsBuffered();
    RECT client;
    GetClientRect(context.Window(), &client);
    RECT left = client, right = client;
    // A RECT's right edge is exclusive: with split 50 the left colour covers columns 0 to 49 and
    // the right one starts at 50.
    left.right = right.left = split;
    HBRUSH a = CreateSolidBrush(leftColour), b = CreateSolidBrush(RGB(20, 40, 220));
    FillRect(context.Dc(), &left, a);
    FillRect(context.Dc(), &right, b);
    DeleteObject(a);
    DeleteObject(b);
  }
  int paints = 0;
  bool buffered = false;
  int split = 50;
  COLORREF leftColour = RGB(230, 30, 10);
};

LRESULT CALLBACK PainterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until Make has stored the painter, so the messages sent during creation go to the default
  // procedure.
  auto* painter = reinterpret_cast<TwoColourPainter*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  LRESULT result = 0;
  if (painter && CQzPaintHandler_HandleMessage(painter, window, message, wParam, lParam, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

class BufferedPainting : public ::testing::Test {
 protected:
  void SetUp() override {
    WSKYN_START start{};
    start.instance = GetModuleHandleW(nullptr);
    ASSERT_EQ(S_OK, manager_.Init(&start));
    // The toolkit paints through this manager from here on. TearDown puts the previous buffer back
    // before Cleanup, so that no paint can reach a manager already cleaned up.
    previous_ = QzPaintBuffer_Install(&manager_);
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PainterProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavroBufferedPaintTest";
    RegisterClassW(&wc);
  }
  void TearDown() override {
    QzPaintBuffer_Install(previous_);
    manager_.Cleanup();
    // A class cannot be unregistered while one of its windows exists, so each test destroys its
    // windows before it ends.
    UnregisterClassW(L"TavroBufferedPaintTest", GetModuleHandleW(nullptr));
  }
  // The window keeps a bare pointer to the painter, which must outlive it. Topmost and shown
  // without activation, it stays uncovered for the pixels to be read back.
  HWND Make(TwoColourPainter* painter, int width, int height) {
    HWND window = CreateWindowExW(WS_EX_TOPMOST, L"TavroBufferedPaintTest", L"", WS_POPUP, 0, 0, width, height,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(painter));
    ShowWindow(window, SW_SHOWNOACTIVATE);
    // Sends WM_PAINT at once instead of leaving it to a message loop, so the paint is counted when
    // Make returns.
    UpdateWindow(window);
    return window;
  }
  static COLORREF ScreenPixel(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
  }

  CQzWSkynManager manager_;
  IQzPaintBuffer* previous_ = nullptr;
};

TEST_F(BufferedPainting, OneSharedBufferGrowsToTheLargestClientAndReachesTheScreen) {
  TwoColourPainter wide, tall;
  HWND first = Make(&wide, 300, 200);
  EXPECT_EQ(1, wide.paints);
  EXPECT_TRUE(wide.buffered);
  ASSERT_NE(nullptr, manager_.PaintBuffer());
  EXPECT_EQ(300, manager_.PaintBuffer()->Width());
  EXPECT_EQ(200, manager_.PaintBuffer()->Height());
  EXPECT_EQ(RGB(230, 30, 10), ScreenPixel(first, 10, 100));
  // The last pixel of the 300 x 200 client: the copy to the screen reaches the far corner.
  EXPECT_EQ(RGB(20, 40, 220), ScreenPixel(first, 299, 199));
  DestroyWindow(first);
  HWND second = Make(&tall, 100, 400);
  // Width and height grow separately: 300 x 200 followed by 100 x 400 needs 300 x 400.
  EXPECT_EQ(300, manager_.PaintBuffer()->Width());  // never shrunk
  EXPECT_EQ(400, manager_.PaintBuffer()->Height());
  EXPECT_EQ(RGB(20, 40, 220), ScreenPixel(second, 99, 399));
  // Only the update rectangle is copied from the buffer.
  tall.leftColour = RGB(0, 160, 0);
  const RECT corner{0, 0, 20, 20};
  InvalidateRect(second, &corner, FALSE);
  UpdateWindow(second);
  EXPECT_EQ(RGB(0, 160, 0), ScreenPixel(second, 5, 5));
  // The painter filled the whole left part green, but (30, 300) lies outside the 20 x 20 update
  // and keeps the earlier red on the screen.
  EXPECT_EQ(RGB(230, 30, 10), ScreenPixel(second, 30, 300));
  DestroyWindow(second);
}

TEST_F(BufferedPainting, EmptyUpdatesPaintNothingAndPrintingPaintsDirectly) {
  TwoColourPainter painter;
  HWND window = Make(&painter, 120, 80);
  const int seen = painter.paints;
  // Empties the update region, so that the WM_PAINT sent by hand finds nothing to paint.
  ValidateRect(window, nullptr);
  SendMessageW(window, WM_PAINT, 0, 0);
  EXPECT_EQ(seen, painter.paints);
  HDC memory = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  // The negative height puts row 0 first in memory, so pixel (x, y) is at y * 120 + x.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 120, -80, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, section);
  // Differs from the 50 of the first paint: column 59 has the left colour only if this paint
  // reached the bitmap.
  painter.split = 60;
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
  EXPECT_EQ(seen + 1, painter.paints);
  EXPECT_FALSE(painter.buffered);
  const auto* pixels = static_cast<const DWORD*>(bits);
  // The mask drops the fourth byte, which carries no colour in a BI_RGB picture.
  EXPECT_EQ(0x00E61E0Au, pixels[10 * 120 + 59] & 0xFFFFFF);  // red 230, green 30, blue 10
  EXPECT_EQ(0x001428DCu, pixels[10 * 120 + 60] & 0xFFFFFF);
  SelectObject(memory, old);
  DeleteObject(section);
  DeleteDC(memory);
  EXPECT_EQ(120, manager_.PaintBuffer()->Width());  // printing took no buffer of its own
  DestroyWindow(window);
}

}  // namespace
