// The model view's solid box: the owner's picture lies on the box's front
// face wherever the view projects that face, in the orthographic, the
// perspective and the camera views, turned and moved, and follows the box
// when the user drags it; a face turned away shows no picture. The view is
// printed into a DIB (WM_PRINTCLIENT) and its pixels read at points the test
// projects itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "motion/modelview/modelview.h"
#include "motion/tests/schemecolours.h"

namespace {

constexpr int kCellsX = 8, kCellsY = 6, kCellSide = 8;
constexpr int kPicW = kCellsX * kCellSide, kPicH = kCellsY * kCellSide;
constexpr int kViewW = 400, kViewH = 300;

// A distinct colour for each cell, none of them a colour the view draws its lines in.
uint32_t CellColour(int i, int j) {
  return 0xFF000000u | static_cast<uint32_t>((20 + 28 * i) << 16 | (30 + 36 * j) << 8 | (240 - 24 * ((i + j) % 8)));
}

std::vector<uint32_t> Picture() {
  std::vector<uint32_t> p(kPicW * kPicH);
  for (int y = 0; y < kPicH; ++y)
    for (int x = 0; x < kPicW; ++x) p[y * kPicW + x] = CellColour(x / kCellSide, y / kCellSide);
  return p;
}

LPARAM At(double x, double y) {
  return MAKELPARAM(static_cast<short>(std::lround(x)), static_cast<short>(std::lround(y)));
}

class ModelViewFaces : public ::testing::Test {
 protected:
  void SetUp() override {
    instance = GetModuleHandleW(nullptr);
    ASSERT_TRUE(ModelViewClassInitialize(instance, kModelViewClass));
    parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, kViewW + 20, kViewH + 20, nullptr, nullptr, instance,
                             nullptr);
    ASSERT_NE(parent, nullptr);
    view = CreateWindowExW(0, kModelViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, kViewW, kViewH, parent,
                           reinterpret_cast<HMENU>(1000), instance, nullptr);
    ASSERT_NE(view, nullptr);
    ModelView_SetStyle(view, MVS_BOX, 0xFFFFFFFF);
    const std::vector<uint32_t> pic = Picture();
    ASSERT_EQ(ModelView_SetPicture(view, pic.data(), kPicW, kPicH, kPicW * 4), S_OK);
  }
  void TearDown() override {
    if (parent) DestroyWindow(parent);
    ModelViewClassTerminate(instance, kModelViewClass);
  }
  // The view's client area as top-down 32-bit rows.
  std::vector<uint32_t> Print() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kViewW;
    info.bmiHeader.biHeight = -kViewH;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, dib);
    SendMessageW(view, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    GdiFlush();
    std::vector<uint32_t> out(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + kViewW * kViewH);
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    for (uint32_t& p : out) p |= 0xFF000000u;
    return out;
  }
  struct Samples {
    int own = 0, inView = 0, wrong = 0, anyPicture = 0;
  };
  // Reads every cell's centre where the view projects it on the front face
  // (z = +1 of the unit box; u to the right from x = -1, v down from y = +1).
  Samples Sample() {
    const std::vector<uint32_t> pixels = Print();
    Samples s;
    for (int j = 0; j < kCellsY; ++j)
      for (int i = 0; i < kCellsX; ++i) {
        const double u = (i + 0.5) / kCellsX, v = (j + 0.5) / kCellsY;
        double px, py;
        if (!ModelView_ProjectBoxPoint(view, 2 * u - 1, 1 - 2 * v, 1, &px, &py)) continue;
        const int x = static_cast<int>(std::floor(px)), y = static_cast<int>(std::floor(py));
        if (x < 0 || y < 0 || x >= kViewW || y >= kViewH) continue;
        ++s.inView;
        const uint32_t got = pixels[y * kViewW + x];
        bool isCell = false;
        for (int b = 0; b < kCellsY; ++b)
          for (int a = 0; a < kCellsX; ++a) isCell |= got == CellColour(a, b);
        if (got == CellColour(i, j)) ++s.own;
        else if (isCell) ++s.wrong, ADD_FAILURE() << "cell " << i << "," << j << " shows another cell's colour";
        if (isCell) ++s.anyPicture;
      }
    return s;
  }
  tBOUNDINGEDITBOX Box(double width, double height, double depth) {
    tBOUNDINGEDITBOX b;
    b.SetToDefault();
    b.size = {width, height, depth, 0};
    return b;
  }
  HINSTANCE instance = nullptr;
  HWND parent = nullptr, view = nullptr;
};

TEST_F(ModelViewFaces, ThePictureLiesOnTheProjectedFrontFace) {
  struct Case {
    const char* name;
    int32_t type;
    double rx, ry, rz;  // box rotation
    double x, y, z;     // box position
    double width, height, depth;
  };
  const Case cases[] = {
      {"front, frame-sized", kViewFront, 0, 0, 0, 0, 0, 0, 16.0 / 9, 1, 0.05},
      {"front, turned in the plane and moved", kViewFront, 0, 0, 0.5, 0.3, -0.2, 0, 1.2, 0.8, 0.05},
      {"front, mirrored", kViewFront, 0, 0, 0, 0, 0, 0, -1.0, 0.7, 0.05},
      {"perspective, default", kViewPerspective, 0, 0, 0, 0, 0, 0, 1.0, 0.75, 0.2},
      {"perspective, turned about x and y", kViewPerspective, 0.35, -0.5, 0.2, 0.1, 0.1, 0.2, 0.9, 0.6, 0.3},
      {"camera, moved toward the eye", kViewCamera, 0, 0.3, 0, 0, 0, 0.3, 0.8, 0.5, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelView_SetViewType(view, c.type, 16.0 / 9, nullptr, nullptr, nullptr);
    if (c.type != kViewFront) {
      // A narrow lens, so that the face is large beside the triad's lines and letters.
      const double fov = 0.5;
      ModelView_SetViewValues(view, nullptr, nullptr, &fov, nullptr, nullptr, nullptr, nullptr);
    }
    tBOUNDINGEDITBOX b = Box(c.width, c.height, c.depth);
    b.rotation = {c.rx, c.ry, c.rz, 0};
    b.position = {c.x, c.y, c.z, 0};
    ModelView_SetEditBox(view, &b, nullptr, nullptr, nullptr);
    const Samples s = Sample();
    ASSERT_EQ(s.inView, kCellsX * kCellsY) << "every cell is in the view";
    EXPECT_EQ(s.wrong, 0);
    // Some centres lie under the box's triad, its letters or the edges of
    // its far side, which the wireframe draws over the faces.
    EXPECT_GE(s.own, s.inView * 4 / 5);
  }
}

TEST_F(ModelViewFaces, AFaceTurnedAwayShowsNoPictureAndTheRestIsShaded) {
  ModelView_SetViewType(view, kViewBack, 1.0, nullptr, nullptr, nullptr);
  tBOUNDINGEDITBOX b = Box(0.8, 0.6, 0.2);
  ModelView_SetEditBox(view, &b, nullptr, nullptr, nullptr);
  EXPECT_EQ(Sample().anyPicture, 0) << "the back view sees the box's back face";
  // The back face is shaded over the background; outside the box the background stays.
  const std::vector<uint32_t> pixels = Print();
  double px, py;
  ASSERT_TRUE(ModelView_ProjectBoxPoint(view, 0.3, 0.3, -1, &px, &py));
  const uint32_t face = pixels[static_cast<int>(py) * kViewW + static_cast<int>(px)];
  const uint32_t outside = pixels[5 * kViewW + 5];
  EXPECT_NE(face, outside);
  // Without a picture the front view shows the same shaded face as the back one sees from behind.
  ASSERT_EQ(ModelView_SetPicture(view, nullptr, 0, 0, 0), S_OK);
  ModelView_SetViewType(view, kViewFront, 1.0, nullptr, nullptr, nullptr);
  const std::vector<uint32_t> plain = Print();
  ASSERT_TRUE(ModelView_ProjectBoxPoint(view, 0.3, 0.3, 1, &px, &py));
  EXPECT_EQ(plain[static_cast<int>(py) * kViewW + static_cast<int>(px)], face);
}

TEST_F(ModelViewFaces, ThePictureFollowsADraggedBox) {
  ModelView_SetViewType(view, kViewFront, 1.0, nullptr, nullptr, nullptr);
  tBOUNDINGEDITBOX b = Box(0.6, 0.45, 0.05);
  ModelView_SetEditBox(view, &b, nullptr, nullptr, nullptr);
  double x0, y0;
  ASSERT_TRUE(ModelView_ProjectBoxPoint(view, 0.4, 0.4, 1, &x0, &y0));
  SendMessageW(view, WM_MOUSEMOVE, 0, At(x0, y0));
  SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, At(x0, y0));
  for (int i = 1; i <= 4; ++i) SendMessageW(view, WM_MOUSEMOVE, MK_LBUTTON, At(x0 + 12 * i, y0 + 7 * i));
  SendMessageW(view, WM_LBUTTONUP, 0, At(x0 + 48, y0 + 28));
  tBOUNDINGEDITBOX moved;
  ASSERT_EQ(ModelView_GetBox(view, &moved), S_OK);
  ASSERT_GT(moved.position.x, 0.05) << "the drag moved the box";
  const Samples s = Sample();
  ASSERT_EQ(s.inView, kCellsX * kCellsY);
  EXPECT_EQ(s.wrong, 0);
  EXPECT_GE(s.own, s.inView * 9 / 10);
}

TEST_F(ModelViewFaces, BadPicturesAreRefused) {
  const std::vector<uint32_t> pic = Picture();
  struct Case {
    int32_t width, height, stride;
  };
  for (const Case& c : {Case{0, 10, 40}, Case{10, -1, 40}, Case{10, 10, 39}, Case{kModelViewMaxPicture + 1, 1, 0x7FFFFFF0}})
    EXPECT_EQ(ModelView_SetPicture(view, pic.data(), c.width, c.height, c.stride), E_INVALIDARG)
        << c.width << "x" << c.height << " stride " << c.stride;
  // A bottom-up picture passes its last row and a negative stride.
  std::vector<uint32_t> flipped(pic.size());
  for (int y = 0; y < kPicH; ++y)
    std::copy(pic.begin() + y * kPicW, pic.begin() + (y + 1) * kPicW, flipped.begin() + (kPicH - 1 - y) * kPicW);
  ASSERT_EQ(ModelView_SetPicture(view, flipped.data() + (kPicH - 1) * kPicW, kPicW, kPicH, -kPicW * 4), S_OK);
  ModelView_SetViewType(view, kViewFront, 1.0, nullptr, nullptr, nullptr);
  tBOUNDINGEDITBOX b = Box(0.9, 0.7, 0.05);
  ModelView_SetEditBox(view, &b, nullptr, nullptr, nullptr);
  const Samples s = Sample();
  EXPECT_EQ(s.wrong, 0);
  EXPECT_GE(s.own, s.inView * 9 / 10);
}

// The view draws in the colour scheme's track-motion workspace colours: a
// skins file's background, line and highlight colours, and the system's
// window colour once the scheme is off.
TEST_F(ModelViewFaces, TheViewDrawsInTheColourSchemesWorkspaceColours) {
  struct Reset {
    ~Reset() { SkinColors_Reset(); }
  } reset;
  const COLORREF background = RGB(0x10, 0x20, 0x30), line = RGB(0xC0, 0xC8, 0xD0), highlight = RGB(0xFF, 0x80, 0x00);
  ASSERT_EQ(schemecolours::ApplySkinsFile(L"TrackMotionWorkspaceBk=#102030\r\nTrackMotionWorkspaceGrayText=#C0C8D0\r\n"
                                          L"TrackMotionWorkspaceBtnText=#FF8000\r\n"),
            S_OK);
  auto count = [](const std::vector<uint32_t>& pixels, COLORREF colour) {
    int n = 0;
    for (uint32_t p : pixels) n += schemecolours::ToColorref(p) == colour;
    return n;
  };
  std::vector<uint32_t> shot = Print();
  EXPECT_EQ(schemecolours::MostCommon(shot), background);
  EXPECT_GT(count(shot, line), 0) << "the box's edges in the line colour";
  EXPECT_EQ(count(shot, highlight), 0) << "nothing is hovered";
  SendMessageW(view, WM_MOUSEMOVE, 0, At(kViewW / 2.0, kViewH / 2.0));
  shot = Print();
  EXPECT_GT(count(shot, highlight), 0) << "the hovered box's edges in the highlight colour";

  ASSERT_EQ(schemecolours::SchemeOff(), S_OK);
  EXPECT_EQ(schemecolours::MostCommon(Print()), GetSysColor(COLOR_WINDOW));
}

}  // namespace
