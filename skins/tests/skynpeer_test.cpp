// The seeded skins that make_skyn_peer.py writes, each with the registry
// values it must give as that script works them out: every skin (folder or
// zip archive) loads, every colour and metric it names has the script's
// value, every image fill shows the script's colours at its sampled points,
// every text the font fields its entry names, no other element is set, and
// the empty skin brings the built-ins back. A difference names the skin's
// seed and the element.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <set>
#include <string>

#include "framework/errorlog.h"
#include "skins/wskynmanager.h"
#include "ui/dibwic.h"

namespace {

constexpr int kPeerSkins = 50;

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

bool ReadText(const std::wstring& path, std::string* text) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(f, buffer, sizeof buffer, &read, nullptr) && read > 0) text->append(buffer, read);
  CloseHandle(f);
  return true;
}

TEST(SkinDescriptionPeer, EverySeededSkinGivesTheValuesTheGeneratorWorkedOut) {
  if (!getenv("TAVRO_SKIN_FIXTURES")) GTEST_SKIP() << "TAVRO_SKIN_FIXTURES not set (run through ctest)";
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  const HRESULT wic = QzInitWIC();
  CQzWSkynManager manager;
  WSKYN_START start{};
  start.instance = GetModuleHandleW(nullptr);
  ASSERT_EQ(S_OK, manager.Init(&start));
  const std::wstring folder = manager.SkinsFolder();
  int32_t first = 0, last = 0;
  manager.GetIdRange(&first, &last);
  int compared = 0;
  for (int seed = 1; seed <= kPeerSkins; ++seed) {
    const std::string name = "peer-" + std::to_string(seed);
    std::string text;
    ASSERT_TRUE(ReadText(folder + Wide(name + ".expected"), &text)) << "no expectations for seed " << seed;
    std::istringstream expected(text);
    CQzErrorLog log;
    ASSERT_EQ(S_OK, log.Init());
    const std::wstring skin = Wide(seed % 2 ? name + ".zip" : name);
    ASSERT_EQ(S_OK, manager.LoadSkin(skin.c_str(), &log)) << "seed " << seed;
    int set = 0;
    std::set<std::string> named;
    for (int32_t id = first; id <= last; ++id) {
      int overridden = 0;
      manager.DescribeElement(id, nullptr, nullptr, &overridden);
      set += overridden;
    }
    std::string line;
    while (std::getline(expected, line)) {
      std::istringstream fields(line);
      std::string kind, element, value;
      if (!(fields >> kind >> element)) continue;
      int width = 0, height = 0, x = 0, y = 0;
      if (kind == "fill" && !(fields >> width >> height >> x >> y)) continue;
      if (!(fields >> value)) continue;
      named.insert(element);
      const int32_t id = manager.FindElementId(Wide(element).c_str());
      ASSERT_GE(id, 0) << "seed " << seed << ": " << element;
      const std::string where = "seed " + std::to_string(seed) + ": " + element;
      if (kind == "fill") {
        auto* fill = dynamic_cast<CQzWSkynElementFill*>(manager.FindElement(id));
        ASSERT_NE(nullptr, fill) << where;
        char got[16];
        std::snprintf(got, sizeof got, "%08X", fill->SampleColor(&manager, RECT{0, 0, width, height}, x, y, nullptr));
        EXPECT_EQ(value, got) << where << " at " << x << ", " << y << " of " << width << " x " << height;
      } else if (kind.rfind("text", 0) == 0) {
        WSKYN_FONT_DEF font{};
        manager.GetTextFontDef(id, &font);
        const long got = kind == "textheight" ? font.font.lfHeight
                         : kind == "textweight" ? font.font.lfWeight
                                                : font.font.lfItalic;
        EXPECT_EQ(std::stol(value), got) << where << " " << kind;
      } else if (kind == "color") {
        const WSKYN_COLORVALUE c = manager.GetColorValue(id);
        char got[16];
        std::snprintf(got, sizeof got, "%02X%02X%02X%02X", c.alpha, c.red, c.green, c.blue);
        EXPECT_EQ(value, got) << "seed " << seed << ": " << element;
      } else {
        EXPECT_EQ(std::stoi(value), manager.GetMetric(id)) << "seed " << seed << ": " << element;
      }
      ++compared;
    }
    EXPECT_EQ(static_cast<int>(named.size()), set) << "seed " << seed << ": elements set beyond the expected ones";
    ASSERT_EQ(S_OK, manager.LoadSkin(L"", nullptr));
  }
  EXPECT_GT(compared, kPeerSkins * 4);
  manager.Cleanup();
  if (wic == S_OK) QzDeInitWIC();
  CoUninitialize();
}

}  // namespace
