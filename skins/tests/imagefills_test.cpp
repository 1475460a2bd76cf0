// Image and ellipse fills as a skin's description makes them and a window
// paints them: a 30 x 30 bitmap cut by its edges into a nine-grid over a
// rectangle of another size (corners kept, the top edge tiled, the rest
// stretched), at half opacity, a picture of one colour in every cell painted
// as one rectangle, the ellipse against its colour function, and the messages of
// entries that cannot be made.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/errorlog.h"
#include "skins/imageeffects.h"
#include "skins/paint/ninegrid.h"
#include "skins/skincontrols.h"
#include "skins/skinimagefills.h"
#include "skins/tests/bitmapfile.h"
#include "skins/tests/canvas.h"
#include "skins/tests/teststart.h"
#include "skins/wskynmanager.h"
#include "ui/images/dibwic.h"

namespace {

// Each cell has a colour of its own, so a wrong pixel also tells which cell it was taken from.
constexpr uint32_t kTopLeft = 0xFF0000, kTopRight = 0x00FF00, kBottomLeft = 0x0000FF, kBottomRight = 0xFFFF00;
constexpr uint32_t kTopEven = 0x800000, kTopOdd = 0x008000, kBottom = 0x000080, kLeft = 0x808000;
constexpr uint32_t kRight = 0x008080, kCentre = 0x404040;
constexpr int kImageSize = 30, kEdge = 10;

// The source's colour at (x, y): corners, edges and centre of 10 pixels each;
// the top edge alternates by column.
uint32_t GridColour(int x, int y) {
  // Cells change at 10 and 20: (9, 0) is still the left corner, (10, 0) the first column of the
  // top edge and (20, 0) the right corner.
  const int column = x < kEdge ? 0 : x < kImageSize - kEdge ? 1 : 2;
  const int row = y < kEdge ? 0 : y < kImageSize - kEdge ? 1 : 2;
  // Even columns of the top edge are dark red and odd ones dark green. A stretched edge would blur
  // or widen these stripes, a tiled one repeats them exactly.
  const uint32_t cells[3][3] = {{kTopLeft, x % 2 == 0 ? kTopEven : kTopOdd, kTopRight},
                                {kLeft, kCentre, kRight},
                                {kBottomLeft, kBottom, kBottomRight}};
  return cells[row][column];
}

constexpr wchar_t kSkin[] = L"imagefills-test";
// These names are only places to put a fill. Tests reuse them freely, so the one called
// kEllipseFill may hold a picture.
constexpr wchar_t kGridFill[] = L"System.Dialog.Parent.Background.Fill";
constexpr wchar_t kEllipseFill[] = L"System.Dialog.Child.Background.Fill";
constexpr wchar_t kSolidFill[] = L"System.DoneBar.Bar.Fill";

// Writes a skin folder with two bitmaps for each test, loads descriptions from it and keeps the
// logged texts in `lines`. A test calls Load first, then looks up elements and paints them.
class ImageFills : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Needs COM to be initialised already. The result is kept because TearDown may undo only an
    // initialisation that succeeded.
    wic_ = QzInitWIC();
    const WSKYN_START start = TestStartRecord();
    ASSERT_EQ(S_OK, manager.Init(&start));
    ASSERT_EQ(S_OK, log.Init());
    // The folder may exist already, so the result is not looked at; if it could not be made,
    // writing the bitmaps fails below.
    CreateDirectoryW(manager.SkinsFolder(), nullptr);
    folder = std::wstring(manager.SkinsFolder()) + kSkin + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(Write(L"grid.bmp", SkinTest_BitmapFile(kImageSize, kImageSize, GridColour)));
    ASSERT_TRUE(Write(L"solid.bmp", SkinTest_BitmapFile(4, 4, [](int, int) { return 0x336699u; })));
  }
  void TearDown() override {
    manager.Cleanup();
    // Covers only the files each test has. One that writes another bitmap must delete it itself,
    // or the folder is not empty and stays behind.
    for (const wchar_t* name : {L"Skyns.xml", L"grid.bmp", L"solid.bmp"}) DeleteFileW((folder + name).c_str());
    RemoveDirectoryW(folder.c_str());
    if (wic_ == S_OK) QzDeInitWIC();
    CoUninitialize();
  }
  bool Write(const wchar_t* name, const std::string& bytes) {
    // CREATE_ALWAYS replaces an earlier file, which lets one test load several descriptions in
    // turn.
    HANDLE f = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    // A file cut short counts as a failure too.
    return written == bytes.size();
  }
  // A failed assertion leaves only this helper, not the test, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  void Load(const std::string& list) {
    ASSERT_TRUE(Write(L"Skyns.xml", "<Skyns><SKYN-LIST>" + list + "</SKYN-LIST></Skyns>"));
    // Without this the messages of an earlier load in the same test would be compared again.
    log.RemoveAll();
    // Entries that cannot be made do not fail the load; they show only in the log.
    ASSERT_EQ(S_OK, manager.LoadSkin(kSkin, &log));
    lines.clear();
    for (auto it = log.begin(), end = log.end(); !(it == end); ++it)
      lines.emplace_back(static_cast<const wchar_t*>(it->text));
  }
  void Paint(Canvas* canvas, const wchar_t* name, const RECT& rect, const WSKYN_FILL_PAINT_PARAMS* params = nullptr) {
    manager.PaintFillRect(nullptr, canvas->Dc(), manager.FindElementId(name), &rect, FALSE, params);
  }
  CQzWSkynElementFill* Fill(const wchar_t* name) {
    // The cast is not checked, so the name must be that of a fill.
    return static_cast<CQzWSkynElementFill*>(manager.FindElement(manager.FindElementId(name)));
  }

  CQzWSkynManager manager;
  CQzErrorLog log;
  std::wstring folder;
  std::vector<std::wstring> lines;
  HRESULT wic_ = E_FAIL;
};

const char kGridEntry[] =
    "<SKYN type=\"Fill\" mode=\"Image\" name=\"System.Dialog.Parent.Background.Fill\"><FILENAME>grid.bmp</FILENAME>"
    "<EDGE-RECT>10,10,10,10</EDGE-RECT><EXPAND>STRETCH, STRETCH, TILE, STRETCH, STRETCH</EXPAND></SKYN>";

// What the nine-grid of the 30 x 30 source shows at (x, y) of a 100 x 60 rectangle at (5, 5).
uint32_t ExpectedGrid(int x, int y) {
  // The rectangle is 70 wider and 30 higher than the source. The far corners are moved back by
  // that much: dx 95 reads source column 25 and dy 55 reads row 25.
  const int dx = x - 5, dy = y - 5;
  // Between the corners the pattern repeats every 10 columns: dx 37 gives 10 + 27 % 10 = 17. For
  // the centre and the bottom edge the column makes no difference, as each has one colour.
  const int sx = dx < kEdge ? dx : dx >= 90 ? dx - 70 : kEdge + (dx - kEdge) % 10;
  // The rows between the corners do not vary, so row 15 stands for all of them.
  const int sy = dy < kEdge ? dy : dy >= 50 ? dy - 30 : kEdge + 5;
  return GridColour(sx, sy);
}

TEST_F(ImageFills, TheNineGridKeepsItsCornersTilesAndStretchesItsCellsIntoTheRectangle) {
  ASSERT_NO_FATAL_FAILURE(Load(kGridEntry));
  ASSERT_TRUE(lines.empty()) << lines.size();
  // Five pixels wider than the rectangle on each side, so that painting outside it is noticed.
  Canvas canvas(110, 70);
  Paint(&canvas, kGridFill, RECT{5, 5, 105, 65});
  int wrong = 0;
  for (int y = 0; y < 70; ++y) {
    for (int x = 0; x < 110; ++x) {
      const bool inside = x >= 5 && x < 105 && y >= 5 && y < 65;
      const uint32_t expected = inside ? ExpectedGrid(x, y) : kWhite;
      // Every wrong pixel is counted but only the first five are reported, which keeps a total
      // failure readable.
      if (canvas.At(x, y) != expected && wrong++ < 5)
        ADD_FAILURE() << "(" << x << ", " << y << ") " << std::hex << canvas.At(x, y) << " not " << expected;
    }
  }
  EXPECT_EQ(0, wrong);
  uint32_t flags[2] = {0, 0};
  Fill(kGridFill)->GetPaintFlags(&manager, flags);
  // Only the top edge varies (along x), and it is tiled: no span or edge variation.
  EXPECT_EQ(WSKYN_PF_VARIES_X, flags[0]) << std::hex << flags[0];
  // x 16 is 11 columns into the rectangle and reads source column 11, an odd one. The fill answers
  // without painting, with full opacity in the top byte.
  EXPECT_EQ(0xFF000000u | kTopOdd, Fill(kGridFill)->SampleColor(&manager, RECT{5, 5, 105, 65}, 16, 5, nullptr));

  // At half opacity each pixel is halfway to the white behind it.
  Canvas half(110, 70);
  // The first value is the opacity.
  const WSKYN_FILL_PAINT_PARAMS params{0.5f, 0, {}, 0, {0, 0}, 1.0f, 1.0f};
  Paint(&half, kGridFill, RECT{5, 5, 105, 65}, &params);
  // Two opposite corners, the stretched centre and the tiled top edge: one point for each way a
  // cell is drawn.
  for (const POINT at : {POINT{5, 5}, POINT{50, 30}, POINT{104, 64}, POINT{16, 6}}) {
    const uint32_t c = ExpectedGrid(at.x, at.y), got = half.At(at.x, at.y);
    for (int shift : {0, 8, 16}) {
      // The centre's 0x40 over white gives (64 + 255 + 1) / 2 = 160. A difference of 1 is allowed,
      // since blending may round either way.
      const int expected = (((c >> shift) & 0xFF) + 255 + 1) / 2;
      EXPECT_LE(std::abs(static_cast<int>((got >> shift) & 0xFF) - expected), 1)
          << at.x << ", " << at.y << std::hex << " " << got;
    }
  }
}

// Four by four pixels of one colour still have nine cells with these edges, yet the fill can be
// treated as a plain rectangle.
TEST_F(ImageFills, APictureOfOneColourPaintsAsThatColourAndTellsItIsSolid) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "<SKYN type=\"Fill\" mode=\"Image\" name=\"System.DoneBar.Bar.Fill\"><FILENAME>solid.bmp</FILENAME>"
      "<EDGE-RECT>1,1,1,1</EDGE-RECT></SKYN>"));
  ASSERT_TRUE(lines.empty());
  uint32_t flags[2] = {0, 0};
  Fill(kSolidFill)->GetPaintFlags(&manager, flags);
  EXPECT_TRUE(flags[0] & WSKYN_PF_SOLID) << std::hex << flags[0];
  // For a solid fill the second value is its colour, with the opacity in the top byte.
  EXPECT_EQ(0xFF336699u, flags[1]);
  Canvas canvas(50, 20);
  // Ten columns are left unpainted: the exact counts show that the colour fills the rectangle and
  // goes no further.
  Paint(&canvas, kSolidFill, RECT{0, 0, 40, 20});
  EXPECT_EQ(40 * 20, canvas.Count(0x336699));
  EXPECT_EQ(10 * 20, canvas.Count(kWhite));
}

TEST_F(ImageFills, TheEllipseShowsItsColoursInsideAndLeavesTheCornersAsTheyWere) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "<SKYN type=\"Fill\" mode=\"Ellipse\" name=\"System.Dialog.Child.Background.Fill\"><COLOR>#00C000</COLOR>"
      "<BORDER-THICKNESS>2</BORDER-THICKNESS><BORDER-COLOR>#C00000</BORDER-COLOR></SKYN>"));
  ASSERT_TRUE(lines.empty());
  Canvas canvas(40, 24);
  const RECT rect{0, 0, 40, 24};
  Paint(&canvas, kEllipseFill, rect);
  // The centre and three points towards the left, right and top, all well clear of the 2-pixel
  // border.
  for (const POINT inside : {POINT{20, 12}, POINT{8, 12}, POINT{32, 12}, POINT{20, 5}})
    EXPECT_EQ(0x00C000u, canvas.At(inside.x, inside.y)) << inside.x << ", " << inside.y;
  // Two opposite corners lie outside the curve and must keep the white of the empty canvas.
  EXPECT_EQ(kWhite, canvas.At(0, 0));
  EXPECT_EQ(kWhite, canvas.At(39, 23));
  // Every pixel is the colour function's colour over the white behind it.
  int wrong = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 40; ++x) {
      const uint32_t c = Fill(kEllipseFill)->SampleColor(&manager, rect, x, y, nullptr);
      const int alpha = static_cast<int>(c >> 24);
      const uint32_t got = canvas.At(x, y);
      for (int shift : {0, 8, 16}) {
        // The sampled colour is not premultiplied, so it is weighted by its opacity here: opacity
        // 0 gives 255, the white behind, and 255 gives the colour itself.
        const int expected = (static_cast<int>((c >> shift) & 0xFF) * alpha + 255 * (255 - alpha)) / 255;
        // Two steps of tolerance per channel cover the rounding along the soft edge.
        wrong += std::abs(static_cast<int>((got >> shift) & 0xFF) - expected) > 2;
      }
    }
  }
  EXPECT_EQ(0, wrong);
  uint32_t flags[2] = {0, 0};
  Fill(kEllipseFill)->GetPaintFlags(&manager, flags);
  EXPECT_EQ(0x3331u, flags[0]);
}

// Six entries give eight lines, as one entry can log both its reason and the failure that follows.
// The 20,0,40,10 cut is refused because the picture is only 30 wide.
TEST_F(ImageFills, EntriesThatCannotBeMadeSayWhyAndLeaveTheirElements) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "<SKYN type=\"Fill\" mode=\"Image\" name=\"System.Dialog.Parent.Background.Fill\"/>"
      "<SKYN type=\"Fill\" mode=\"Image\" name=\"System.Dialog.Parent.Background.Fill\"><FILENAME>none.bmp</FILENAME>"
      "</SKYN>"
      "<SKYN type=\"Fill\" mode=\"Image\" name=\"System.Dialog.Parent.Background.Fill\"><FILENAME>grid.bmp</FILENAME>"
      "<SUB-RECT>20,0,40,10</SUB-RECT></SKYN>"
      "<SKYN type=\"Fill\" mode=\"Image\" name=\"No.Such.Fill\"><FILENAME>grid.bmp</FILENAME>"
      "<EDGE-RECT>$1,1,1,1</EDGE-RECT></SKYN>"
      "<SKYN type=\"Fill\" mode=\"Ellipse\" name=\"System.Dialog.Child.Background.Fill\"><COLOR>#FFFFFF</COLOR>"
      "<BORDER-THICKNESS>-1</BORDER-THICKNESS></SKYN>"
      "<SKYN type=\"Fill\" mode=\"Ellipse\" name=\"System.DoneBar.Bar.Fill\"><COLOR>#FFFFFF</COLOR>"
      "<BORDER-COLOR>#000000</BORDER-COLOR></SKYN>"));
  const std::vector<std::wstring> expected = {
      L"Skin 'System.Dialog.Parent.Background.Fill' : Image Fill specified without <FILENAME> specified.",
      L"Skin 'System.Dialog.Parent.Background.Fill' : Failed to read image fill settings",
      L"Skin 'System.Dialog.Parent.Background.Fill' : Unable to open file: none.bmp.",
      L"Skin 'System.Dialog.Parent.Background.Fill' : Invalid <SUB-RECT> specified for image file: grid.bmp.",
      L"Skin 'No.Such.Fill' : One or more dimensions in <EDGE-RECT> is using dialog units.",
      L"Skin 'No.Such.Fill' : Unable to set image fill.",
      L"Skin 'System.Dialog.Child.Background.Fill' : Invalid <BORDER-THICKNESS>.",
      L"Skin 'System.DoneBar.Bar.Fill' : <BORDER-THICKNESS> is zero (no border), but <BORDER-COLOR> or "
      L"<BORDER-COLOREX> is specified.",
  };
  // Compared as a whole, so an extra, missing or reordered message fails as well.
  EXPECT_EQ(expected, lines);
  for (const wchar_t* name : {kGridFill, kEllipseFill}) {
    // Starts at 1 so that a call that writes nothing cannot pass for an element left alone.
    int overridden = 1;
    manager.DescribeElement(manager.FindElementId(name), nullptr, nullptr, &overridden);
    EXPECT_EQ(0, overridden);
  }
  // Its message about the border colour is only a warning: unlike the entries before it, this fill
  // is still made.
  EXPECT_NE(nullptr, dynamic_cast<CQzWSkynElementEllipseFill*>(Fill(kSolidFill))) << "made without a border";
}

// A control's states may be nine-grid pictures and ellipses, their children
// inherited from the DEFAULT; a state without its picture file stays empty.
TEST_F(ImageFills, ControlStatesArePicturesAndEllipsesWithTheirDefaultsChildren) {
  // The first description has faults in states 1 and 3. The second leaves those states out, so
  // that what is inherited can be looked at.
  const wchar_t* name = L"Dezu.WListView.ListViewItem.Select.Control";
  ASSERT_NO_FATAL_FAILURE(Load(
      "<SKYN type=\"Control\" name=\"Dezu.WListView.ListViewItem.Select.Control\"><FILL-STATE-LIST>"
      "<DEFAULT mode=\"Image\"><FILENAME>grid.bmp</FILENAME><EDGE-RECT>10,10,10,10</EDGE-RECT>"
      "<EXPAND>STRETCH, STRETCH, TILE, STRETCH, STRETCH</EXPAND><COLOR>#00C000</COLOR></DEFAULT>"
      "<FILL-STATE id=\"1\" mode=\"Ellipse\"><BORDER-THICKNESS>-1</BORDER-THICKNESS></FILL-STATE>"
      "<FILL-STATE id=\"2\" mode=\"Ellipse\"/>"
      "<FILL-STATE id=\"3\" mode=\"Image\"><SUB-RECT>0,0,40,40</SUB-RECT></FILL-STATE>"
      "<FILL-STATE id=\"15\"/></FILL-STATE-LIST></SKYN>"));
  // State 3 names no file, yet the message does: the file comes from the DEFAULT. Its cut of 40 x
  // 40 is larger than the 30 x 30 picture.
  const std::vector<std::wstring> expected = {
      L"Skin 'Dezu.WListView.ListViewItem.Select.Control' : Invalid <BORDER-THICKNESS> for fill state 1.",
      L"Skin 'Dezu.WListView.ListViewItem.Select.Control' : Invalid <SUB-RECT> specified for image file: grid.bmp for "
      L"state 3.",
  };
  EXPECT_EQ(expected, lines);
  // One bad state is enough for the whole control to be given up; the good states are not used on
  // their own.
  ASSERT_EQ(0, [&] {
    int overridden = 0;
    manager.DescribeElement(manager.FindElementId(name), nullptr, nullptr, &overridden);
    return overridden;
  }()) << "the failing picture state keeps the built-in control";
  // Without the failing state the control is made: the DEFAULT's picture and a state's ellipse.
  ASSERT_NO_FATAL_FAILURE(Load(
      "<SKYN type=\"Control\" name=\"Dezu.WListView.ListViewItem.Select.Control\"><FILL-STATE-LIST>"
      "<DEFAULT mode=\"Image\"><FILENAME>grid.bmp</FILENAME><EDGE-RECT>10,10,10,10</EDGE-RECT>"
      "<EXPAND>STRETCH, STRETCH, TILE, STRETCH, STRETCH</EXPAND><COLOR>#00C000</COLOR></DEFAULT>"
      "<FILL-STATE id=\"2\" mode=\"Ellipse\"/></FILL-STATE-LIST></SKYN>"));
  EXPECT_TRUE(lines.empty()) << lines.size();
  // Looked up after the load, since loading replaces the elements.
  auto* control = static_cast<CQzWSkynElementUserControl*>(manager.FindElement(manager.FindElementId(name)));
  ASSERT_EQ(WSKYN_CONTROL_USER, control->GetControlType());
  const RECT area{5, 5, 105, 65};
  // Starts from 0 and drops the opacity, so a clear pixel and one that is never written both read
  // as 0.
  auto sample = [&](int32_t state, int x, int y) {
    uint32_t c = 0;
    control->SampleStateColor(&manager, state, area, x, y, nullptr, &c);
    return c & 0xFFFFFFu;
  };
  // State 0 has no entry in the list and therefore shows the DEFAULT's picture, cut and tiled as
  // the fill in the first test is.
  for (const POINT at : {POINT{5, 5}, POINT{16, 5}, POINT{50, 30}, POINT{104, 64}})
    EXPECT_EQ(ExpectedGrid(at.x, at.y), sample(0, at.x, at.y)) << at.x << ", " << at.y;
  // (55, 35) is the middle of the area. The state names no colour, so green can only have come
  // from the DEFAULT.
  EXPECT_EQ(0x00C000u, sample(2, 55, 35)) << "the ellipse takes the DEFAULT's colour";
  EXPECT_EQ(0u, sample(2, 5, 5)) << "outside the ellipse nothing shows";
}

// The effects on one pixel: opaque red, half-transparent red (premultiplied)
// and a transparent pixel, against the HSL arithmetic worked by hand.
TEST(ImageEffects, EachPresetTurnsThePixelsColourAndKeepsItsAlpha) {
  // Premultiplied: at opacity 0x80 full red is stored as 0x80, and no channel may be larger than
  // the opacity.
  constexpr uint32_t kRed = 0xFFFF0000u, kHalfRed = 0x80800000u;
  // The hue runs from 0 to 1 around the colour circle, so a third of a turn takes red to green.
  const float third = 1.0f / 3;
  // Worked for HOT: lightness 0.625 at full saturation spreads the channels from 0.25 to 1, which
  // is 0x40 to 0xFF. For DISABLED: 0.45 + 0.225 = 0.675, and 0.675 * 255 rounds to 172, 0xAC.
  struct Case {
    WSKYN_IMAGE_FX fx;
    uint32_t pixel, expected;
  } cases[] = {
      {{WSKYN_FX_NONE, 0, 1, 1, 0}, kRed, kRed},
      {{WSKYN_FX_HOT, 0, 1, 1, 0}, kRed, 0xFFFF4040u},       // lightness 0.5 -> 0.625
      {{WSKYN_FX_DISABLED, 0, 1, 1, 0}, kRed, 0xFFACACACu},  // grey of lightness 0.45 + 0.5 * 0.45
      {{WSKYN_FX_SHIFTHUE, third, 1, 1, 0}, kRed, 0xFF00FF00u},
      {{WSKYN_FX_SHIFTHUE, third, 1, 1, 0}, kHalfRed, 0x80008000u},
      {{WSKYN_FX_SHIFTHUE, 0, 0, 1, 0}, kRed, 0xFF808080u},  // saturation scaled to 0
      {{WSKYN_FX_SETHUE, 0, 1, 1, 0xFF0000FFu}, kRed, 0xFF0000FFu},
      {{WSKYN_FX_COLORIZE, 0, 1, 1, 0xFF00FF00u}, 0xFF800000u, 0xFF008000u},  // the colour's hue, the pixel's lightness
      {{WSKYN_FX_COLORIZE, 0, 1, 1, 0xFF00FF00u}, 0u, 0u},
  };
  for (const Case& c : cases) {
    const uint32_t got = WSkyn_ImageFxPixel(c.fx, c.pixel);
    // Shift 24 takes in the opacity as well. One step of difference is allowed for rounding
    // between the colour models.
    for (int shift : {0, 8, 16, 24})
      EXPECT_LE(std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((c.expected >> shift) & 0xFF)), 1)
          << "preset " << c.fx.preset << std::hex << " pixel " << c.pixel << " gave " << got;
  }
}

// A picture's effect is painted; two colours of one hue effect are two pictures.
TEST_F(ImageFills, APicturesEffectIsPaintedAndEachColourIsAPictureOfItsOwn) {
  // All three entries use the same file, and the last two the same preset, so only the effect's
  // colour tells those two pictures apart.
  ASSERT_NO_FATAL_FAILURE(Load(
      "<SKYN type=\"Fill\" mode=\"Image\" name=\"System.DoneBar.Bar.Fill\"><FILENAME>solid.bmp</FILENAME>"
      "<EDGE-RECT>1,1,1,1</EDGE-RECT><IMAGE-FX><PRESET type=\"Disabled\"/></IMAGE-FX></SKYN>"
      "<SKYN type=\"Fill\" mode=\"Image\" name=\"System.Dialog.Parent.Background.Fill\"><FILENAME>solid.bmp</FILENAME>"
      "<IMAGE-FX><PRESET type=\"SetHue\"><COLOR>#FF0000</COLOR></PRESET></IMAGE-FX></SKYN>"
      "<SKYN type=\"Fill\" mode=\"Image\" name=\"System.Dialog.Child.Background.Fill\"><FILENAME>solid.bmp</FILENAME>"
      "<IMAGE-FX><PRESET type=\"SetHue\"><COLOR>#00FF00</COLOR></PRESET></IMAGE-FX></SKYN>"));
  ASSERT_TRUE(lines.empty()) << lines.size();
  // The fills lie side by side, 10 columns each, and are read in the middle of their strips at x =
  // 5, 15 and 25.
  Canvas canvas(30, 10);
  Paint(&canvas, kSolidFill, RECT{0, 0, 10, 10});
  Paint(&canvas, kGridFill, RECT{10, 0, 20, 10});
  Paint(&canvas, kEllipseFill, RECT{20, 0, 30, 10});
  const WSKYN_IMAGE_FX disabled{WSKYN_FX_DISABLED, 0, 1, 1, 0};
  // The pixel function serves as the reference here; its own values are checked in the test above.
  EXPECT_EQ(WSkyn_ImageFxPixel(disabled, 0xFF336699u) & 0xFFFFFF, canvas.At(5, 5));
  const uint32_t red = canvas.At(15, 5), green = canvas.At(25, 5);
  // The source has more blue than red, so more red than blue means that the hue was set. A picture
  // shared by both entries would fail here or in the next check.
  EXPECT_GT((red >> 16) & 0xFF, red & 0xFF) << std::hex << red;
  EXPECT_GT((green >> 8) & 0xFF, green & 0xFF) << std::hex << green;
}

// A control's states cut from an image strip, one row each; a state without
// a mode overrides its row (which must lie in the picture); the strip's
// mistakes each fail the control.
TEST_F(ImageFills, ControlStatesAreTheRowsOfTheirImageStrip) {
  constexpr uint32_t kRows[3] = {0x802010, 0x108020, 0x201080};
  // Rows of 8 pixels: y 0 to 7 is state 0, 8 to 15 state 1 and 16 to 23 state 2.
  ASSERT_TRUE(Write(L"strip.bmp", SkinTest_BitmapFile(10, 24, [&](int, int y) { return kRows[y / 8]; })));
  const std::string control = "<SKYN type=\"Control\" name=\"Dezu.WListView.ListViewItem.Select.Control\">";
  // State 3 lies past the strip's three rows and brings its own colour, while state 1 changes only
  // how its row is expanded.
  ASSERT_NO_FATAL_FAILURE(Load(control + "<FILENAME>strip.bmp</FILENAME><ROW-HEIGHT>8</ROW-HEIGHT>"
                                         "<IMAGE-COUNT>3</IMAGE-COUNT><FILL-STATE-LIST><FILL-STATE id=\"3\" "
                                         "mode=\"Color\"><COLOR>#FFFFFF</COLOR></FILL-STATE><FILL-STATE id=\"1\">"
                                         "<EXPAND>TILE</EXPAND></FILL-STATE></FILL-STATE-LIST></SKYN>"));
  EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : std::string(lines[0].begin(), lines[0].end()));
  const wchar_t* name = L"Dezu.WListView.ListViewItem.Select.Control";
  auto* made = static_cast<CQzWSkynElementUserControl*>(manager.FindElement(manager.FindElementId(name)));
  ASSERT_EQ(WSKYN_CONTROL_USER, made->GetControlType());
  // Three rows of the strip and the added state 3.
  EXPECT_EQ(4, made->FillCount());
  auto sample = [&](int32_t state) {
    uint32_t c = 0;
    made->SampleStateColor(&manager, state, RECT{0, 0, 40, 20}, 20, 10, nullptr, &c);
    return c & 0xFFFFFFu;
  };
  // State 1 still shows its own row: an entry without a mode changes the strip's picture but does
  // not replace it.
  for (int32_t state = 0; state < 3; ++state) EXPECT_EQ(kRows[state], sample(state)) << state;
  EXPECT_EQ(0xFFFFFFu, sample(3));

  // Each set of children has one mistake. 24 rows of pixels do not divide by 5; divided by 8 they
  // give 3 images and not 2. State 3 without a mode would need pixel rows 24 to 31, below the
  // picture. With states 0 to 2 from the strip and 4 from the list, state 3 is a gap.
  struct Case {
    const char* children;
    const wchar_t* message;
  } cases[] = {
      {"<FILENAME>strip.bmp</FILENAME><IMAGE-COUNT>3</IMAGE-COUNT>", L"A control with <FILENAME> requires <ROW-HEIGHT>."},
      {"<FILENAME>strip.bmp</FILENAME><ROW-HEIGHT>5</ROW-HEIGHT><SUB-RECT>0,0,10,24</SUB-RECT>",
       L"Height of <SUB-RECT> rectangle (24) is not a multiple of <ROW-HEIGHT> (5)."},
      {"<FILENAME>strip.bmp</FILENAME><ROW-HEIGHT>8</ROW-HEIGHT><SUB-RECT>0,0,10,24</SUB-RECT><IMAGE-COUNT>2"
       "</IMAGE-COUNT>",
       L"Specified <IMAGE-COUNT> (2) does not match calculated image (3) count from <SUB-RECT> and <ROW-HEIGHT>."},
      {"<FILENAME>strip.bmp</FILENAME><ROW-HEIGHT>8</ROW-HEIGHT><IMAGE-COUNT>101</IMAGE-COUNT>",
       L"Invalid <IMAGE-COUNT> specified."},
      {"<FILENAME>strip.bmp</FILENAME><ROW-HEIGHT>0</ROW-HEIGHT><IMAGE-COUNT>2</IMAGE-COUNT>",
       L"Invalid <ROW-HEIGHT> specified."},
      {"<FILENAME>strip.bmp</FILENAME><ROW-HEIGHT>8</ROW-HEIGHT>",
       L"A control with <FILENAME> requires <IMAGE-COUNT> and/or <SUB-RECT>."},
      {"<FILENAME>strip.bmp</FILENAME><ROW-HEIGHT>8</ROW-HEIGHT><IMAGE-COUNT>3</IMAGE-COUNT><FILL-STATE-LIST>"
       "<DEFAULT mode=\"Color\"><COLOR>#000000</COLOR></DEFAULT></FILL-STATE-LIST>",
       L"Both <FILENAME> and <DEFAULT> (under <FILL-STATE-LIST>) are specified."},
      {"<FILENAME>gone.bmp</FILENAME><ROW-HEIGHT>8</ROW-HEIGHT><IMAGE-COUNT>3</IMAGE-COUNT>",
       L"Unable to open file 'gone.bmp' for state 0."},
      {"<FILENAME>strip.bmp</FILENAME><ROW-HEIGHT>8</ROW-HEIGHT><IMAGE-COUNT>3</IMAGE-COUNT><FILL-STATE-LIST>"
       "<FILL-STATE id=\"3\"/></FILL-STATE-LIST>",
       L"Invalid <SUB-RECT> specified for image file: strip.bmp for state 3."},
      {"<FILENAME>strip.bmp</FILENAME><ROW-HEIGHT>8</ROW-HEIGHT><IMAGE-COUNT>3</IMAGE-COUNT><FILL-STATE-LIST>"
       "<FILL-STATE id=\"4\" mode=\"Color\"><COLOR>#000000</COLOR></FILL-STATE></FILL-STATE-LIST>",
       L"No fill state or image defined for state 3."},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Load(control + c.children + "</SKYN>"));
    // Exactly one line: the control is given up at its first mistake without further messages.
    ASSERT_EQ(1u, lines.size()) << c.children;
    EXPECT_EQ(std::wstring(L"Skin 'Dezu.WListView.ListViewItem.Select.Control' : ") + c.message, lines[0]) << c.children;
    int overridden = 1;
    manager.DescribeElement(manager.FindElementId(name), nullptr, nullptr, &overridden);
    // None of the failed controls may replace the one that was there before.
    EXPECT_EQ(0, overridden) << c.children;
  }
  // TearDown does not know this file, and the folder can only be removed when empty.
  DeleteFileW((folder + L"strip.bmp").c_str());
}

// A tiled centre's pattern starts at the paint's origin: a negative origin
// counts back from the far edge (-3 of 16 is 13).
TEST_F(ImageFills, ATiledCentreStartsAtThePaintsOrigin) {
  // The column number is in the top four bits of red, so all 16 columns differ: column 4 is
  // 0x400040 and column 15 is 0xF00040.
  auto column = [](int x, int) { return static_cast<uint32_t>(0x100000 * x + 0x40); };
  ASSERT_TRUE(Write(L"columns.bmp", SkinTest_BitmapFile(16, 4, column)));
  ASSERT_NO_FATAL_FAILURE(Load(
      "<SKYN type=\"Fill\" mode=\"Image\" name=\"System.DoneBar.Bar.Fill\"><FILENAME>columns.bmp</FILENAME>"
      "<EXPAND>TILE</EXPAND></SKYN>"));
  ASSERT_TRUE(lines.empty());
  Canvas canvas(40, 4);
  // Full opacity; the pair {-3, 0} is the origin of the pattern.
  const WSKYN_FILL_PAINT_PARAMS params{1.0f, 0, {}, 0, {-3, 0}, 1.0f, 1.0f};
  Paint(&canvas, kSolidFill, RECT{0, 0, 40, 4}, &params);
  // 17 - 13 = 4 columns into the pattern.
  EXPECT_EQ(column(4, 0), canvas.At(17, 1));
  // Before the first start the pattern runs backwards: 0 - 13 + 16 = 3.
  EXPECT_EQ(column(3, 0), canvas.At(0, 1)) << "the pattern's first column lands at x = 13";
  // Sampling has to follow the origin exactly as painting does, so the two are compared across the
  // full width.
  for (int x = 0; x < 40; ++x)
    EXPECT_EQ(canvas.At(x, 2), Fill(kSolidFill)->SampleColor(&manager, RECT{0, 0, 40, 4}, x, 2, &params) & 0xFFFFFF)
        << x;
  DeleteFileW((folder + L"columns.bmp").c_str());
}

// The expand code's fields go to the centre, then the left, top, right and bottom edges.
TEST(ImageFillGrid, TheExpandCodesFieldsGiveTheCellsTheirModes) {
  // The lowest hexadecimal digit is the first field: 1 for the centre, 2 left, 3 top, 5 right and
  // 7 bottom.
  const WSKYN_3X3_DEF grid = WSkyn_GridOfExpand(0x75321, RECT{1, 2, 3, 4});
  // Cells are numbered row by row: 1 is the top edge, 3 the left, 4 the centre, 5 the right and 7
  // the bottom. The corners 0, 2, 6 and 8 have no field in the code and stay 0.
  const uint32_t expected[9] = {0, 3, 0, 2, 1, 5, 0, 7, 0};
  for (int cell = 0; cell < 9; ++cell) EXPECT_EQ(expected[cell], grid.modes[cell]) << cell;
  // The edge sizes are passed through unchanged; 4 is the last value of the rectangle.
  EXPECT_EQ(4, grid.edges.bottom);
}

}  // namespace
