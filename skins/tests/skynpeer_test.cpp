// The seeded skins that make_skyn_peer.py writes, each with the registry
// values it must give as that script works them out: every skin (folder or
// zip archive) loads, every colour and metric it names has the script's
// value, every colour, gradient, ellipse and image fill shows the script's
// colours at its sampled points, every text its colour and the font fields
// its entry names, every user control's state its own colour or its
// DEFAULT's, every image set, tri-state set and animation its strip's item
// size, count and timing and the PNG's pixels in its items and whole strip,
// every bitmap style its content rectangles, no other element is set, and the
// empty skin brings the built-ins back. A difference names the skin's seed and
// the element.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <set>
#include <string>

#include <vector>

#include "framework/errorlog.h"
#include "skins/skintexts.h"
#include "skins/tests/canvas.h"
#include "skins/wskynmanager.h"
#include "ui/images/dibwic.h"

namespace {

constexpr int kPeerSkins = 50;

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The manager of a program with image sets, an animation and a bitmap style
// of the names the generator's skins set (each empty until a skin sets it).
class PeerManager : public CQzWSkynManager {
 public:
  HRESULT AddAppElements(IQzWSkynManagerAdd* add) override {
    const wchar_t* const sets[] = {L"Peer.Strip.ImageSet", L"Peer.Glyphs.ImageSet", L"Peer.Tool.Normal.Images",
                                   L"Peer.Tool.Hot.Images", L"Peer.Tool.Disabled.Images"};
    for (const wchar_t* name : sets) {
      HRESULT hr = add->AddElement(NextId(), name,
                                   new CQzWSkynElementImageSet(static_cast<CQzWSkynImageRef*>(nullptr), 0, false));
      if (FAILED(hr)) return hr;
    }
    HRESULT hr = add->AddElement(NextId(), L"Peer.Spinner.Animation",
                                 new CQzWSkynElementImageSetAnimation(nullptr, 0, false, 1.0));
    if (FAILED(hr)) return hr;
    return add->AddElement(NextId(), L"Peer.Thumb.Style",
                           new CQzWSkynElementFramedBitmapStyle(nullptr, nullptr, WSKYN_FRAMED_STYLE_DEF{}));
  }

 private:
  int32_t NextId() const { return kFirstId + ElementRowCount(); }
};

// The load's messages, for a failure's text.
std::string LogText(const CQzErrorLog& log) {
  std::string out;
  for (auto it = log.begin(), end = log.end(); !(it == end); ++it) {
    for (const wchar_t* c = it->text; c && *c; ++c) out.push_back(*c < 128 ? static_cast<char>(*c) : '?');
    out += "\n";
  }
  return out;
}

std::string Hex6(uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFF);
  return text;
}

// One strip, animation or style line: what the manager gives against the generator's value.
void CheckStripLine(CQzWSkynManager& manager, int32_t id, const std::string& kind, const std::vector<std::string>& v,
                    const std::string& where) {
  auto number = [&](size_t i) { return i < v.size() ? std::stol(v[i]) : -1L; };
  if (kind == "strip") {
    int32_t info[3] = {};
    manager.GetImageSetStripInfo(id, info);
    EXPECT_EQ(number(0), info[0]) << where << " item width";
    EXPECT_EQ(number(1), info[1]) << where << " item height";
    EXPECT_EQ(number(2), info[2]) << where << " item count";
    SIZE size{};
    manager.GetImageSetItemSize(id, &size);
    EXPECT_EQ(number(0), size.cx) << where;
    EXPECT_EQ(number(1), size.cy) << where;
  } else if (kind == "item") {
    SIZE size{};
    manager.GetImageSetItemSize(id, &size);
    ASSERT_GT(size.cx, 0) << where;
    Canvas canvas(size.cx, size.cy);
    RECT rect{};
    EXPECT_EQ(1, manager.PlaceImageSetItem(id, &rect, canvas.Rect(), 0)) << where;
    manager.PaintImageSetItemRect(canvas.Dc(), id, static_cast<int32_t>(number(0)), &rect);
    EXPECT_EQ(v[3], Hex6(canvas.At(static_cast<int>(number(1)), static_cast<int>(number(2)))))
        << where << " item " << number(0) << " at " << number(1) << ", " << number(2);
  } else if (kind == "whole") {
    // The strip at its own size: its width as the generator made it.
    SIZE size{};
    manager.GetImageSetItemSize(id, &size);
    ASSERT_GT(number(0), 0) << where;
    Canvas canvas(static_cast<int>(number(0)), size.cy);
    const RECT rect = canvas.Rect();
    manager.PaintImageSetStrip(canvas.Dc(), id, &rect);
    EXPECT_EQ(v[3], Hex6(canvas.At(static_cast<int>(number(1)), static_cast<int>(number(2)))))
        << where << " strip at " << number(1) << ", " << number(2);
  } else if (kind == "animation") {
    WSKYN_ANIMATION_INFO info{};
    manager.GetAnimationInfo(id, &info);
    EXPECT_EQ(number(0), info.frameCount) << where;
    EXPECT_EQ(std::stoll(v[1]), info.duration) << where;
    EXPECT_EQ(number(2), info.frameWidth) << where;
    EXPECT_EQ(number(3), info.frameHeight) << where;
    EXPECT_DOUBLE_EQ(std::stod(v[4]), info.frameRate) << where;
  } else if (kind == "frame") {
    WSKYN_ANIMATION_INFO info{};
    manager.GetAnimationInfo(id, &info);
    ASSERT_GT(info.frameWidth, 0) << where;
    Canvas canvas(info.frameWidth, info.frameHeight);
    RECT rect{};
    EXPECT_EQ(1, manager.PlaceAnimationFrame(id, &rect, canvas.Rect(), 0)) << where;
    manager.PaintAnimationRect(canvas.Dc(), id, std::stoll(v[0]), &rect);
    EXPECT_EQ(v[3], Hex6(canvas.At(static_cast<int>(number(1)), static_cast<int>(number(2)))))
        << where << " at time " << v[0];
  } else if (kind == "style") {
    const RECT bounds{0, 0, static_cast<LONG>(number(0)), static_cast<LONG>(number(1))};
    RECT content{};
    manager.GetStyleContentRect(id, bounds, &content);
    EXPECT_EQ(number(2), content.left) << where;
    EXPECT_EQ(number(3), content.top) << where;
    EXPECT_EQ(number(4), content.right) << where;
    EXPECT_EQ(number(5), content.bottom) << where;
  }
}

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
  PeerManager manager;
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
      if (kind == "strip" || kind == "item" || kind == "whole" || kind == "animation" || kind == "frame" ||
          kind == "style") {
        std::vector<std::string> values;
        for (std::string field; fields >> field;) values.push_back(field);
        named.insert(element);
        const int32_t id = manager.FindElementId(Wide(element).c_str());
        ASSERT_GE(id, 0) << "seed " << seed << ": " << element;
        int overridden = 0;
        manager.DescribeElement(id, nullptr, nullptr, &overridden);
        ASSERT_EQ(1, overridden) << "seed " << seed << ": " << element << " not set; the load's messages:\n"
                                 << LogText(log);
        CheckStripLine(manager, id, kind, values, "seed " + std::to_string(seed) + ": " + element);
        ++compared;
        continue;
      }
      int width = 0, height = 0, x = 0, y = 0, state = 0;
      if (kind == "control" && !(fields >> state)) continue;
      if ((kind == "fill" || kind == "control") && !(fields >> width >> height >> x >> y)) continue;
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
      } else if (kind == "control") {
        WSKYN_COLORVALUE c{};
        manager.SampleControlColor(&c, id, state, RECT{0, 0, width, height}, x, y, nullptr);
        char got[16];
        std::snprintf(got, sizeof got, "%02X%02X%02X%02X", c.alpha, c.red, c.green, c.blue);
        EXPECT_EQ(value, got) << where << " state " << state << " at " << x << ", " << y;
      } else if (kind == "textcolor") {
        auto* text = dynamic_cast<CQzWSkynElementGDIText*>(manager.FindElement(id));
        ASSERT_NE(nullptr, text) << where;
        char got[16];
        std::snprintf(got, sizeof got, "%08X", text->TextColour(&manager));
        EXPECT_EQ(value, got) << where << " text colour";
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
