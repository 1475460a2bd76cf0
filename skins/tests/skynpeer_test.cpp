// The seeded skins that make_skyn_peer.py writes, loaded one by one, and
// what the registry gives for each, dumped for the host's comparison
// (compare_skyn_peer.py, the skyn_peer entry): for every line of the
// generator's "peer-N.expected" the same line with the registry's own value
// in place of the generator's (a colour or metric, the colour a fill shows or
// paints at a point, a fill's frame rectangles, a text's colour, font fields,
// shadow growth, capitals and painted shadow, a control state's colour and
// painted text, a theme control's states and drawing, an image set's, animation's or bitmap
// style's sizes, counts, pixels and rectangles), then one line per element of
// the whole registry (its name, kind, whether the skin set it and a value of
// its kind). The registry of the built-in skin is dumped before the first
// skin and again after the empty skin.
#include <gtest/gtest.h>
#include <windows.h>
#include <uxtheme.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "framework/errorlog.h"
#include "skins/fontrefs.h"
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

std::string Hex8(uint32_t argb) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", argb);
  return text;
}

std::string Argb(const WSKYN_COLORVALUE& c) {
  return Hex8(static_cast<uint32_t>(c.alpha) << 24 | c.red << 16 | c.green << 8 | c.blue);
}

std::string Join(std::initializer_list<long long> values) {
  std::string out;
  for (long long v : values) out += (out.empty() ? "" : " ") + std::to_string(v);
  return out;
}

// The text's own font measure of the text, without its shadow or capitals.
SIZE FontExtent(CQzWSkynManager& manager, int32_t id, const wchar_t* text) {
  auto* element = dynamic_cast<CQzWSkynElementText*>(manager.FindElement(id));
  HFONT font = element ? element->GetFont(&manager, nullptr) : nullptr;
  return font ? WSkyn_FontTextExtent(font, text, lstrlenW(text)) : SIZE{-1000, -1000};
}

// Pixels of a W x H fill painted that differ from the theme's own drawing of
// the button part and state (-1 without a theme).
long ThemeDifferences(CQzWSkynManager& manager, int32_t id, int width, int height, int part, int state) {
  HTHEME theme = OpenThemeData(nullptr, L"BUTTON");
  if (!theme) return -1;
  Canvas painted(width, height), reference(width, height);
  const RECT rect = painted.Rect();
  manager.PaintFillRect(nullptr, painted.Dc(), id, &rect, FALSE, nullptr);
  DrawThemeBackground(theme, reference.Dc(), part, state, &rect, nullptr);
  CloseThemeData(theme);
  long differ = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) differ += painted.At(x, y) != reference.At(x, y);
  return differ;
}

// Pixels of a canvas that differ from another's.
long Differences(Canvas& a, Canvas& b, int width, int height) {
  long differ = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) differ += a.At(x, y) != b.At(x, y);
  return differ;
}

// Text drawn with plain GDI in a font and a colour at a point, transparent.
void DrawPlainText(HDC dc, HFONT font, uint32_t rgb, int x, int y, const wchar_t* text, const RECT* clip) {
  const HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
  ExtTextOutW(dc, x, y, clip ? ETO_CLIPPED : 0, clip, text, static_cast<UINT>(lstrlenW(text)), nullptr);
  SelectObject(dc, old);
}

constexpr int kTextMargin = 8;
constexpr wchar_t kSampleText[] = L"Mixgy";

// Pixels of the text "Mixgy" the registry paints that differ from plain GDI's
// drawing of the shown text: the shadow's colour at its offset, the text's colour over it.
long ShadowDifferences(CQzWSkynManager& manager, int32_t id, const std::string& shown, uint32_t text, uint32_t shadow,
                       int dx, int dy) {
  auto* element = dynamic_cast<CQzWSkynElementText*>(manager.FindElement(id));
  HFONT font = element ? element->GetFont(&manager, nullptr) : nullptr;
  if (!font) return -1;
  const std::wstring drawn = Wide(shown);
  const SIZE size = WSkyn_FontTextExtent(font, drawn.c_str(), static_cast<int>(drawn.size()));
  const int width = size.cx + 2 * kTextMargin, height = size.cy + 2 * kTextMargin;
  Canvas painted(width, height), reference(width, height);
  manager.DrawSkinTextAt(painted.Dc(), id, kSampleText, kTextMargin, kTextMargin, nullptr);
  DrawPlainText(reference.Dc(), font, shadow, kTextMargin + dx, kTextMargin + dy, drawn.c_str(), nullptr);
  DrawPlainText(reference.Dc(), font, text, kTextMargin, kTextMargin, drawn.c_str(), nullptr);
  return Differences(painted, reference, width, height);
}

// Pixels of "Mixgy" a control state's text paints in its rectangle that differ
// from plain GDI's drawing in the state's font and the colour given.
long StateTextDifferences(CQzWSkynManager& manager, int32_t id, int32_t state, uint32_t colour) {
  WSKYN_FONT_DEF def{};
  manager.GetControlFontDef(id, state, &def);
  HFONT font = CreateFontIndirectW(&def.font);
  if (!font) return -1;
  const SIZE size = WSkyn_FontTextExtent(font, kSampleText, lstrlenW(kSampleText));
  const int width = size.cx + 2 * kTextMargin, height = size.cy + 2 * kTextMargin;
  Canvas painted(width, height), reference(width, height);
  const RECT rect{kTextMargin, kTextMargin, width - kTextMargin / 2, height - kTextMargin / 2};
  manager.DrawControlText(painted.Dc(), id, state, kSampleText, &rect, nullptr, nullptr);
  DrawPlainText(reference.Dc(), font, colour, rect.left, rect.top, kSampleText, &rect);
  DeleteObject(font);
  return Differences(painted, reference, width, height);
}

// Pixels of a control's state painted in a W x H rectangle that differ from
// the theme's own drawing of the class's part and state (-1 without the theme).
long ThemeControlDifferences(CQzWSkynManager& manager, int32_t id, int width, int height, const std::string& cls,
                             int part, int state) {
  HTHEME theme = OpenThemeData(nullptr, Wide(cls).c_str());
  if (!theme) return -1;
  Canvas painted(width, height), reference(width, height);
  const RECT rect = painted.Rect();
  manager.PaintElementRect(nullptr, painted.Dc(), id, state, &rect, FALSE, nullptr);
  DrawThemeBackground(theme, reference.Dc(), part, state, &rect, nullptr);
  CloseThemeData(theme);
  return Differences(painted, reference, width, height);
}

// The registry's answer to one line of the generator's: its kind, element
// and the parameters the kind takes, then the value the registry gives.
std::string Answer(CQzWSkynManager& manager, const std::string& line) {
  std::istringstream fields(line);
  std::string kind, element;
  if (!(fields >> kind >> element)) return line;
  std::vector<std::string> v;
  for (std::string field; fields >> field;) v.push_back(field);
  const int32_t id = manager.FindElementId(Wide(element).c_str());
  auto n = [&](size_t i) { return i < v.size() ? std::strtol(v[i].c_str(), nullptr, 10) : -1L; };
  auto head = [&](size_t count) {
    std::string out = kind + " " + element;
    for (size_t i = 0; i < count && i < v.size(); ++i) out += " " + v[i];
    return out + " ";
  };
  if (id < 0) return head(0) + "missing";
  const RECT box{0, 0, n(0), n(1)};
  if (kind == "color") return head(0) + Argb(manager.GetColorValue(id));
  if (kind == "metric") return head(0) + std::to_string(manager.GetMetric(id));
  if (kind == "fill") {
    auto* fill = dynamic_cast<CQzWSkynElementFill*>(manager.FindElement(id));
    if (!fill) return head(4) + "notafill";
    return head(4) + Hex8(fill->SampleColor(&manager, box, n(2), n(3), nullptr));
  }
  if (kind == "paint") {
    Canvas canvas(n(0), n(1));
    manager.PaintFillRect(nullptr, canvas.Dc(), id, &box, FALSE, nullptr);
    return head(4) + Hex6(canvas.At(n(2), n(3)));
  }
  if (kind == "theme") return head(4) + std::to_string(ThemeDifferences(manager, id, n(0), n(1), n(2), n(3)));
  if (kind == "fillframe") {
    RECT content{};
    manager.GetFillContentRect(id, box, &content);
    POINT offset{};
    manager.GetFillOffset(id, &offset);
    SIZE preferred{};
    manager.GetFillPreferredSize(id, &preferred);
    return head(2) + Join({content.left, content.top, content.right, content.bottom, offset.x, offset.y, preferred.cx,
                           preferred.cy});
  }
  if (kind == "shadowpaint") {
    const auto hex = [&](size_t i) { return static_cast<uint32_t>(std::strtoul(v[i].c_str(), nullptr, 16)); };
    if (v.size() < 5) return head(v.size()) + "short";
    return head(5) + std::to_string(ShadowDifferences(manager, id, v[0], hex(1), hex(2), n(3), n(4)));
  }
  if (kind == "statetext") {
    const uint32_t colour = v.size() < 2 ? 0 : static_cast<uint32_t>(std::strtoul(v[1].c_str(), nullptr, 16));
    return head(2) + std::to_string(StateTextDifferences(manager, id, n(0), colour));
  }
  if (kind == "themestate") return head(1) + std::to_string(manager.ControlHasState(id, n(0)));
  if (kind == "themepaint") {
    if (v.size() < 5) return head(v.size()) + "short";
    return head(5) + std::to_string(ThemeControlDifferences(manager, id, n(0), n(1), v[2], n(3), n(4)));
  }
  if (kind == "control") {
    WSKYN_COLORVALUE c{};
    manager.SampleControlColor(&c, id, n(0), RECT{0, 0, n(1), n(2)}, n(3), n(4), nullptr);
    return head(5) + Argb(c);
  }
  if (kind == "textcolor") {
    auto* text = dynamic_cast<CQzWSkynElementGDIText*>(manager.FindElement(id));
    return head(0) + (text ? Hex8(text->TextColour(&manager)) : "notagditext");
  }
  if (kind == "textheight" || kind == "textweight" || kind == "textitalic") {
    WSKYN_FONT_DEF font{};
    manager.GetTextFontDef(id, &font);
    const long value = kind == "textheight" ? font.font.lfHeight
                       : kind == "textweight" ? font.font.lfWeight
                                              : font.font.lfItalic;
    return head(0) + std::to_string(value);
  }
  if (kind == "textshadow") {
    // Capitals measured, so that only the shadow can make the difference.
    SIZE measured{};
    manager.GetSkinTextExtent(id, L"MIX GY", &measured);
    const SIZE font = FontExtent(manager, id, L"MIX GY");
    return head(0) + Join({measured.cx - font.cx, measured.cy - font.cy});
  }
  if (kind == "textcaps") {
    SIZE lower{}, upper{};
    manager.GetSkinTextExtent(id, L"Mix gy", &lower);
    manager.GetSkinTextExtent(id, L"MIX GY", &upper);
    return head(0) + (lower.cx == upper.cx && lower.cy == upper.cy ? "1" : "0");
  }
  if (kind == "strip") {
    int32_t info[3] = {};
    manager.GetImageSetStripInfo(id, info);
    SIZE size{};
    manager.GetImageSetItemSize(id, &size);
    std::string out = head(0) + Join({info[0], info[1], info[2]});
    // The item size the set reports apart from its strip's, only when they disagree.
    if (size.cx != info[0] || size.cy != info[1]) out += " item size " + Join({size.cx, size.cy});
    return out;
  }
  if (kind == "item") {
    SIZE size{};
    manager.GetImageSetItemSize(id, &size);
    if (size.cx <= 0 || size.cy <= 0) return head(3) + "empty";
    Canvas canvas(size.cx, size.cy);
    RECT rect{};
    if (manager.PlaceImageSetItem(id, &rect, canvas.Rect(), 0) != 1) return head(3) + "notplaced";
    manager.PaintImageSetItemRect(canvas.Dc(), id, n(0), &rect);
    return head(3) + Hex6(canvas.At(n(1), n(2)));
  }
  if (kind == "whole") {
    // The strip at its own size: its width as the generator made it.
    SIZE size{};
    manager.GetImageSetItemSize(id, &size);
    if (size.cy <= 0 || n(0) <= 0) return head(3) + "empty";
    Canvas canvas(n(0), size.cy);
    const RECT rect = canvas.Rect();
    manager.PaintImageSetStrip(canvas.Dc(), id, &rect);
    return head(3) + Hex6(canvas.At(n(1), n(2)));
  }
  if (kind == "animation") {
    WSKYN_ANIMATION_INFO info{};
    manager.GetAnimationInfo(id, &info);
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", info.frameRate);
    return head(0) + Join({info.frameCount, info.duration, info.frameWidth, info.frameHeight}) + " " + rate;
  }
  if (kind == "frame") {
    WSKYN_ANIMATION_INFO info{};
    manager.GetAnimationInfo(id, &info);
    if (info.frameWidth <= 0 || info.frameHeight <= 0) return head(3) + "empty";
    Canvas canvas(info.frameWidth, info.frameHeight);
    RECT rect{};
    if (manager.PlaceAnimationFrame(id, &rect, canvas.Rect(), 0) != 1) return head(3) + "notplaced";
    manager.PaintAnimationRect(canvas.Dc(), id, std::strtoll(v[0].c_str(), nullptr, 10), &rect);
    return head(3) + Hex6(canvas.At(n(1), n(2)));
  }
  if (kind == "style") {
    RECT content{};
    manager.GetStyleContentRect(id, box, &content);
    return head(2) + Join({content.left, content.top, content.right, content.bottom});
  }
  return head(v.size()) + "unknown";
}

// One line per element of the registry: "registry NAME KIND SET VALUE", the
// value one its kind gives (a colour, a metric, a fill's colour at a point, a
// text's font fields, a control's first state, an image's or set's sizes).
std::string RegistryDump(CQzWSkynManager& manager) {
  int32_t first = 0, last = 0;
  manager.GetIdRange(&first, &last);
  std::string out;
  for (int32_t id = first; id <= last; ++id) {
    int32_t kind = -1;
    std::wstring name;
    int overridden = 0;
    manager.DescribeElement(id, &kind, &name, &overridden);
    std::string value;
    const RECT box{0, 0, 16, 16};
    switch (kind) {
      case WSKYN_KIND_COLOR: value = Argb(manager.GetColorValue(id)); break;
      case WSKYN_KIND_METRIC: value = std::to_string(manager.GetMetric(id)); break;
      case WSKYN_KIND_FILL: {
        WSKYN_COLORVALUE c{};
        manager.SampleFillColor(&c, id, box, 3, 3, nullptr);
        value = Argb(c);
        break;
      }
      case WSKYN_KIND_TEXT: {
        WSKYN_FONT_DEF font{};
        manager.GetTextFontDef(id, &font);
        value = Join({font.font.lfHeight, font.font.lfWeight, font.font.lfItalic});
        break;
      }
      case WSKYN_KIND_CONTROL: {
        WSKYN_COLORVALUE c{};
        manager.SampleControlColor(&c, id, 1, box, 3, 3, nullptr);
        value = std::to_string(manager.ControlHasState(id, 1)) + " " + Argb(c);
        break;
      }
      case WSKYN_KIND_IMAGE: {
        SIZE size{};
        manager.GetImageSize(id, &size);
        value = Join({size.cx, size.cy});
        break;
      }
      case WSKYN_KIND_IMAGESET: {
        int32_t info[3] = {};
        manager.GetImageSetStripInfo(id, info);
        value = Join({info[0], info[1], info[2]});
        break;
      }
      case WSKYN_KIND_ANIMATION: {
        WSKYN_ANIMATION_INFO info{};
        manager.GetAnimationInfo(id, &info);
        value = Join({info.frameCount, info.duration});
        break;
      }
      case WSKYN_KIND_BITMAPSTYLE: {
        RECT content{};
        manager.GetStyleContentRect(id, RECT{0, 0, 40, 40}, &content);
        value = Join({content.left, content.top, content.right, content.bottom});
        break;
      }
      default: value = "-"; break;
    }
    std::string narrow;
    for (wchar_t c : name) narrow.push_back(c < 128 && c > 32 ? static_cast<char>(c) : '?');
    out += "registry " + narrow + " " + std::to_string(kind) + " " + std::to_string(overridden) + " " + value + "\n";
  }
  return out;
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

bool WriteText(const std::wstring& path, const std::string& text) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  CloseHandle(f);
  return ok;
}

// Writes "builtin.dump", "peer-N.dump" for each seed and "empty.dump" beside
// the skins; compare_skyn_peer.py judges them.
TEST(SkinDescriptionPeer, DumpsTheRegistryOfEverySeededSkin) {
  if (!getenv("TAVRO_SKIN_FIXTURES") || !getenv("TAVRO_SKYN_PEER_DUMP"))
    GTEST_SKIP() << "run through the skyn_peer ctest entry";
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  const HRESULT wic = QzInitWIC();
  PeerManager manager;
  WSKYN_START start{};
  start.instance = GetModuleHandleW(nullptr);
  start.themed = TRUE;  // as the program starts its manager: theme fills draw with the prefix's theme
  ASSERT_EQ(S_OK, manager.Init(&start));
  const std::wstring folder = manager.SkinsFolder();
  ASSERT_TRUE(WriteText(folder + L"builtin.dump", RegistryDump(manager)));
  for (int seed = 1; seed <= kPeerSkins; ++seed) {
    const std::string name = "peer-" + std::to_string(seed);
    std::string text;
    ASSERT_TRUE(ReadText(folder + Wide(name + ".expected"), &text)) << "no expectations for seed " << seed;
    CQzErrorLog log;
    ASSERT_EQ(S_OK, log.Init());
    const std::wstring skin = Wide(seed % 2 ? name + ".zip" : name);
    ASSERT_EQ(S_OK, manager.LoadSkin(skin.c_str(), &log)) << "seed " << seed;
    std::string dump;
    std::istringstream expected(text);
    for (std::string line; std::getline(expected, line);)
      if (!line.empty()) dump += Answer(manager, line) + "\n";
    dump += RegistryDump(manager);
    // The load's messages, for a difference's reader.
    std::istringstream messages(LogText(log));
    for (std::string line; std::getline(messages, line);) dump += "message " + line + "\n";
    ASSERT_TRUE(WriteText(folder + Wide(name + ".dump"), dump)) << "seed " << seed;
    ASSERT_EQ(S_OK, manager.LoadSkin(L"", nullptr));
  }
  ASSERT_TRUE(WriteText(folder + L"empty.dump", RegistryDump(manager)));
  manager.Cleanup();
  if (wic == S_OK) QzDeInitWIC();
  CoUninitialize();
}

}  // namespace
