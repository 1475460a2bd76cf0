// The mixer window with no skin loaded looks as its own code paints it when
// the strips' backgrounds go through the application's skin manager (the
// built-in skin), pixel for pixel: the master and four buses, their faders,
// buttons, labels and readouts.
// The skin manager's header comes before the fixture's windowsx.h, whose
// SetWindowFont macro would take the manager's method of that name.
#include "skins/frameworkskinmanager.h"
#include "skins/programelements.h"
#include "skins/wskynlook.h"
#include "audio/mixer/tests/mixerfixture.h"

#include <vector>

namespace {

using namespace mixer_test;

class MixerLook : public MixerWindowTest {
 protected:
  // The window's client as it shows once repainted whole (0xRRGGBB a pixel).
  std::vector<uint32_t> Shown() {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    RECT client{};
    GetClientRect(window, &client);
    std::vector<uint32_t> pixels;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) {
      HGDIOBJ old = SelectObject(memory, bitmap);
      BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
      GdiFlush();
      const auto* p = static_cast<const uint32_t*>(bits);
      pixels.assign(p, p + static_cast<size_t>(client.right) * client.bottom);
      for (uint32_t& pixel : pixels) pixel &= 0xFFFFFFu;
      SelectObject(memory, old);
      DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return pixels;
  }
};

TEST_F(MixerLook, IsTheSamePaintedThroughTheSkinEngineWithTheBuiltInSkin) {
  ASSERT_EQ(nullptr, WSkyn_SkinLook()->Manager()) << "the fixture starts no skin manager";
  const std::vector<uint32_t> own = Shown();
  ASSERT_FALSE(own.empty());

  CQzWSkynManagerFramework manager;
  WSKYN_START start{};
  start.instance = GetModuleHandleW(nullptr);
  start.themed = TRUE;
  ASSERT_EQ(S_OK, manager.Init(&start));
  WSkyn_SkinLook()->SetManager(&manager);
  HDC probe = CreateCompatibleDC(nullptr);
  EXPECT_TRUE(WSkyn_PaintProgramFill(nullptr, probe, WSKYN_ID_MIXERSTRIP_BACKGROUND, RECT{0, 0, 1, 1}))
      << "the strips' fills do not go through the manager";
  DeleteDC(probe);
  const std::vector<uint32_t> engine = Shown();
  WSkyn_SkinLook()->SetManager(nullptr);
  manager.Cleanup();

  ASSERT_EQ(own.size(), engine.size());
  RECT client{};
  GetClientRect(window, &client);
  size_t differ = 0, first = own.size();
  for (size_t i = 0; i < own.size(); ++i) {
    if (own[i] == engine[i]) continue;
    if (!differ) first = i;
    ++differ;
  }
  EXPECT_EQ(0u, differ) << "first at (" << (first % client.right) << ", " << (first / client.right) << "): own "
                        << std::hex << (first < own.size() ? own[first] : 0) << ", engine "
                        << (first < own.size() ? engine[first] : 0);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const uint32_t faceRgb = (uint32_t{GetRValue(face)} << 16) | (uint32_t{GetGValue(face)} << 8) | GetBValue(face);
  size_t faces = 0;
  for (uint32_t pixel : own) faces += pixel == faceRgb;
  EXPECT_GT(faces, own.size() / 10) << "the strips' face does not show";
}

}  // namespace
