// Layered skin windows through their update record: what reaches the
// system's layered update (position, size, picture, constant alpha) for each
// kind of update, and plain windows shaped by the picture's alpha.
#include "ui/skinwnd.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr wchar_t kClassName[] = L"TavroSkinWndTest";

struct LayeredCall {
  bool position, size, picture;
  POINT at;
  SIZE extent;
  BYTE constantAlpha;
  std::vector<BYTE> firstPixel;  // BGRA of the picture's top-left pixel
};
std::vector<LayeredCall> g_calls;
BOOL g_layeredResult = TRUE;

BOOL WINAPI RecordLayered(HWND, HDC, POINT* at, SIZE* extent, HDC source, POINT*, COLORREF, BLENDFUNCTION* blend, DWORD) {
  LayeredCall call{at != nullptr, extent != nullptr, source != nullptr, at ? *at : POINT{},
                   extent ? *extent : SIZE{}, blend->SourceConstantAlpha, {}};
  if (source) {
    HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(source, OBJ_BITMAP));
    DIBSECTION section{};
    if (GetObjectW(bitmap, sizeof(section), &section) == sizeof(section) && section.dsBm.bmBits) {
      // Rows are top-down in our sections.
      const BYTE* p = static_cast<const BYTE*>(section.dsBm.bmBits);
      call.firstPixel.assign(p, p + 4);
    }
  }
  g_calls.push_back(call);
  if (!g_layeredResult) SetLastError(ERROR_INVALID_PARAMETER);
  return g_layeredResult;
}

// The application's DrawDib pool is not made here: creation keeps the layered style only.
class TestSkinWnd : public CQzSkinWnd {
 public:
  using CQzSkinWnd::CQzSkinWnd;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CREATE) {
      OnBaseCreate();
      return 0;
    }
    return CQzSkinWnd::WindowProc(window, message, wParam, lParam);
  }
};

QZDIB* Picture(int w, int h, BYTE value, BYTE alpha) {
  QZDIB* dib = nullptr;
  EXPECT_EQ(S_OK, QzDib_Create(w, h, 32, &dib));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* p = QzDib_Pixel(dib, x, y);
      p[0] = p[1] = p[2] = value;
      p[3] = alpha;
    }
  return dib;
}

class SkinWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpszClassName = kClassName;
    ASSERT_EQ(S_OK, Toolkit_RegisterWindowClass(&wc));
    g_calls.clear();
    g_layeredResult = TRUE;
  }
  void TearDown() override {
    layered.Destroy();
    plain.Destroy();
    Toolkit_UnregisterWindowClass(kClassName);
  }
  void CreateLayered() {
    layered.SetLayeredUpdateFunction(&RecordLayered);
    layered.SetMode(QZSKINWND_MODE_LAYERED);
    ASSERT_TRUE(layered.IsLayered()) << "needs a high-colour display";
    ASSERT_EQ(S_OK, layered.Create(0, kClassName, L"", WS_POPUP, 10, 10, 40, 30, nullptr, nullptr));
    EXPECT_TRUE(GetWindowLongPtrW(layered.Window(), GWL_EXSTYLE) & WS_EX_LAYERED);
  }
  static SkinWndUpdate Record(DWORD what, UINT flags, void* image = nullptr, DWORD kind = QZSKINWND_IMAGE_PLAIN) {
    SkinWndUpdate u{};
    u.what = what;
    u.imageKind = kind;
    u.image = image;
    u.alpha = 1.0f;
    u.x = 100;
    u.y = 60;
    u.width = 15;
    u.height = 50;
    u.flags = flags | SWP_NOZORDER | SWP_NOACTIVATE;
    return u;
  }
  TestSkinWnd layered{QZSKINWND_MODE_LAYERED};
  TestSkinWnd plain{QZSKINWND_MODE_PLAIN};
};

TEST_F(SkinWindow, EachKindOfLayeredUpdateHandsTheSystemWhatItChanges) {
  CreateLayered();
  // A new picture at half opacity: picture, size and place, premultiplied.
  SkinWndUpdate u = Record(QZSKINWND_SET_IMAGE | QZSKINWND_MOVE | QZSKINWND_ALPHA, 0, Picture(20, 10, 200, 128));
  u.alpha = 0.5f;
  ASSERT_EQ(S_OK, layered.Update(u));
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_TRUE(g_calls[0].picture && g_calls[0].position && g_calls[0].size);
  EXPECT_EQ(20, g_calls[0].extent.cx) << "the picture's own size, not the record's";
  EXPECT_EQ(100, g_calls[0].at.x);
  EXPECT_EQ(128, g_calls[0].constantAlpha);
  EXPECT_EQ((std::vector<BYTE>{100, 100, 100, 128}), g_calls[0].firstPixel);
  EXPECT_EQ(20, QzDib_Width(layered.Picture()));

  const struct {
    const char* what;
    DWORD record;
    UINT flags;
    bool calls, position, size, picture;
    BYTE constantAlpha;
  } kCases[] = {
      {"a move only", QZSKINWND_MOVE, SWP_NOSIZE, true, true, false, false, 128},
      {"a size change shows the own picture", QZSKINWND_MOVE, SWP_NOMOVE, true, false, true, true, 128},
      {"a re-order only", QZSKINWND_MOVE, SWP_NOMOVE | SWP_NOSIZE, false, false, false, false, 0},
      {"full opacity again", QZSKINWND_ALPHA, 0, true, false, false, false, 255},
  };
  for (const auto& c : kCases) {
    g_calls.clear();
    ASSERT_EQ(S_OK, layered.Update(Record(c.record, c.flags))) << c.what;
    ASSERT_EQ(c.calls ? 1u : 0u, g_calls.size()) << c.what;
    if (!c.calls) continue;
    EXPECT_EQ(c.position, g_calls[0].position) << c.what;
    EXPECT_EQ(c.size, g_calls[0].size) << c.what;
    EXPECT_EQ(c.picture, g_calls[0].picture) << c.what;
    EXPECT_EQ(c.constantAlpha, g_calls[0].constantAlpha) << c.what;
  }
  // A refused update is reported.
  g_layeredResult = FALSE;
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER), layered.Update(Record(QZSKINWND_ALPHA, 0)));
}

TEST_F(SkinWindow, NineGridSourcesAreStretchedToTheRecordsSize) {
  CreateLayered();
  QZDIB* source = Picture(100, 50, 90, 255);
  SkinNineGrid grid{source, 10, 10, 10, 10};
  ASSERT_EQ(S_OK, layered.Update(Record(QZSKINWND_RESIZE_IMAGE | QZSKINWND_MOVE, SWP_NOMOVE, &grid,
                                        QZSKINWND_IMAGE_NINEGRID)));
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(15, g_calls[0].extent.cx);
  EXPECT_EQ(50, g_calls[0].extent.cy);
  ASSERT_NE(nullptr, layered.Picture());
  EXPECT_NE(source, layered.Picture()) << "the source stays the caller's";
  EXPECT_EQ(15, QzDib_Width(layered.Picture()));
  QzDib_Destroy(source);
}

TEST_F(SkinWindow, PlainWindowsAreShapedByThePicturesAlphaAndMoved) {
  QZDIB* early = Picture(4, 4, 10, 255);
  EXPECT_EQ(S_OK, plain.Update(Record(QZSKINWND_SET_IMAGE, 0, early))) << "before the window exists";
  EXPECT_EQ(early, plain.Picture());
  ASSERT_EQ(S_OK, plain.Create(0, kClassName, L"", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr));
  EXPECT_FALSE(plain.IsLayered());
  EXPECT_FALSE(GetWindowLongPtrW(plain.Window(), GWL_EXSTYLE) & WS_EX_LAYERED);

  // Row 0 transparent, row 1 two opaque runs, the rest opaque.
  QZDIB* shape = Picture(30, 20, 50, 255);
  for (int x = 0; x < 30; ++x) {
    QzDib_Pixel(shape, x, 0)[3] = 0;
    if (x >= 5 && x < 10) QzDib_Pixel(shape, x, 1)[3] = 0;
  }
  SkinWndUpdate u = Record(QZSKINWND_SET_IMAGE | QZSKINWND_MOVE, 0, shape);
  u.width = 30;
  u.height = 20;
  ASSERT_EQ(S_OK, plain.Update(u));
  EXPECT_EQ(shape, plain.Picture());
  RECT frame{};
  GetWindowRect(plain.Window(), &frame);
  EXPECT_EQ(100, frame.left);
  EXPECT_EQ(30, frame.right - frame.left);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(ERROR, GetWindowRgn(plain.Window(), region));
  const struct {
    int x, y;
    bool inside;
  } kPoints[] = {{3, 0, false}, {3, 1, true}, {7, 1, false}, {12, 1, true}, {7, 2, true}, {29, 19, true}};
  for (const auto& p : kPoints) EXPECT_EQ(p.inside, PtInRegion(region, p.x, p.y) != 0) << p.x << "," << p.y;
  DeleteObject(region);

  // Switching to layered drops the region; the keep-layered mode keeps only the style.
  plain.SetLayeredUpdateFunction(&RecordLayered);
  plain.SetMode(QZSKINWND_MODE_LAYERED);
  EXPECT_TRUE(GetWindowLongPtrW(plain.Window(), GWL_EXSTYLE) & WS_EX_LAYERED);
  region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(ERROR, GetWindowRgn(plain.Window(), region));
  DeleteObject(region);
  plain.SetMode(QZSKINWND_MODE_PLAIN);
  EXPECT_FALSE(GetWindowLongPtrW(plain.Window(), GWL_EXSTYLE) & WS_EX_LAYERED);
  plain.SetMode(QZSKINWND_MODE_KEEP_LAYERED);
  EXPECT_FALSE(plain.IsLayered());
  EXPECT_TRUE(GetWindowLongPtrW(plain.Window(), GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_TRUE(plain.SetWindowPosition(nullptr, 5, 6, 30, 20, SWP_NOZORDER | SWP_NOACTIVATE));
}

}  // namespace
