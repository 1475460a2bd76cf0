// The host as a third-party plug-in sees it: the probe filter, written only
// against the published OpenFX interface, reports what it was handed. Its
// effect tells red from blue, so a picture handed over in the wrong order
// shows; the reports show the host's label and version, the project format
// at creation, the actions in the order the host sends them, the fields of
// the images and clips, the region of definition honoured and, in a render
// handed no frame source, no frame of another time handed over for the
// frame being rendered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "plumeengine/plumeofxactions.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepluginmanager.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr wchar_t kReport[] = L"TAVRO_TEST_OFX_PROBE";
constexpr wchar_t kRod[] = L"TAVRO_TEST_OFX_PROBE_ROD";
constexpr wchar_t kFields[] = L"TAVRO_TEST_OFX_PROBE_FIELDS";
constexpr wchar_t kDepth[] = L"TAVRO_TEST_OFX_PROBE_DEPTH";
constexpr wchar_t kPreferDepth[] = L"TAVRO_TEST_OFX_PROBE_PREFER_DEPTH";
constexpr wchar_t kPremultiplication[] = L"TAVRO_TEST_OFX_PROBE_PREMULTIPLICATION";

std::wstring ProbeFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring exe(path);
  return exe.substr(0, exe.find_last_of(L'\\') + 1) + L"OFX Probe";
}

// The probe's reports: every value of a key in order, and the action sequence.
struct Reports {
  std::map<std::string, std::vector<std::string>> values;
  std::string Last(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() || it->second.empty() ? "(none)" : it->second.back();
  }
  std::string Sequence() const {
    std::string text;
    auto it = values.find("seq");
    if (it == values.end()) return text;
    for (const std::string& action : it->second) text += (text.empty() ? "" : ",") + action;
    return text;
  }
};

Reports TakeReports() {
  static wchar_t text[32768];
  text[0] = L'\0';
  GetEnvironmentVariableW(kReport, text, 32768);
  SetEnvironmentVariableW(kReport, nullptr);
  Reports reports;
  std::string all;
  for (const wchar_t* p = text; *p; ++p) all += static_cast<char>(*p);
  size_t at = 0;
  while (at < all.size()) {
    const size_t end = all.find(';', at);
    const std::string entry = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t equals = entry.find('=');
    if (equals != std::string::npos) reports.values[entry.substr(0, equals)].push_back(entry.substr(equals + 1));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return reports;
}

// A frame as the render engine keeps it: DIB header, bottom-up rows, B,G,R,A.
struct Frame {
  BITMAPINFOHEADER header = {};
  tQZVIDEOEXTENSION extension = {};
  std::vector<unsigned char> pixels;
  int stride = 0;

  Frame(int width, int height, bool floats, int32_t field_word) {
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = floats ? 128 : 32;
    stride = width * (floats ? 16 : 4);
    pixels.assign(static_cast<size_t>(stride) * height, 0x5A);
    extension.size = sizeof(extension);
    extension.fieldWord = field_word;
    extension.frameRate = 30.0;
    extension.pixelAspect = 1.0;
  }
  bool Floats() const { return header.biBitCount == 128; }
  float* Float(int x, int y) { return reinterpret_cast<float*>(pixels.data() + static_cast<size_t>(y) * stride) + x * 4; }
  unsigned char* Byte(int x, int y) { return pixels.data() + static_cast<size_t>(y) * stride + x * 4; }
  PlumeFrameImage Image(int64_t time) {
    PlumeFrameImage image;
    image.header = &header;
    image.pixels = pixels.data();
    image.stride = stride;
    image.extension = &extension;
    image.time = time;
    return image;
  }
  // A picture whose channels differ in every pixel, from a seed.
  void Fill(unsigned seed) {
    unsigned state = seed * 2654435761u + 1;
    for (int y = 0; y < header.biHeight; ++y) {
      for (int x = 0; x < header.biWidth; ++x) {
        for (int c = 0; c < 4; ++c) {
          state = state * 1103515245u + 12345u;
          if (Floats()) Float(x, y)[c] = static_cast<float>((state >> 8) & 0xFFFF) / 65535.0f;
          else Byte(x, y)[c] = static_cast<unsigned char>(state >> 16);
        }
      }
    }
  }
};

// The probe's effect on the engine's blue-first frame, inside the window;
// transparent black outside it. The probe declares its output
// unpremultiplied: the host premultiplies it by its alpha.
void ReferenceProbe(Frame& source, Frame& out, const int window[4]) {
  for (int y = 0; y < out.header.biHeight; ++y) {
    for (int x = 0; x < out.header.biWidth; ++x) {
      const bool inside = x >= window[0] && x < window[2] && y >= window[1] && y < window[3];
      if (out.Floats()) {
        const float* s = source.Float(x, y);
        float* o = out.Float(x, y);
        o[0] = 0.0f;                            // blue
        o[1] = inside ? s[2] * 0.5f : 0.0f;     // green: half the red
        o[2] = inside ? s[2] : 0.0f;            // red
        o[3] = inside ? s[3] : 0.0f;
        for (int c = 0; c < 3; ++c) o[c] *= o[3];
      } else {
        const unsigned char* s = source.Byte(x, y);
        unsigned char* o = out.Byte(x, y);
        o[0] = 0;
        o[1] = inside ? static_cast<unsigned char>(s[2] >> 1) : 0;
        o[2] = inside ? s[2] : 0;
        o[3] = inside ? s[3] : 0;
        for (int c = 0; c < 3; ++c) o[c] = static_cast<unsigned char>((o[c] * o[3] + 127) / 255);
      }
    }
  }
}

class OfxProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnvironmentVariableW(kReport, nullptr);
    SetEnvironmentVariableW(kRod, nullptr);
    saved_prefs_ = g_appPrefs.video;
    // What a new project starts with; no project is open in this test.
    g_appPrefs.video.width = 720;
    g_appPrefs.video.height = 576;
    g_appPrefs.video.pixelAspect = 1.0926;
    g_appPrefs.video.frameRate = 25.0;
    ASSERT_NO_FATAL_FAILURE(Scan());
  }
  // The probe described anew by a manager of its own (what it declares is read from the environment then).
  void Scan() {
    delete instance_;
    instance_ = nullptr;
    delete manager_;
    descriptor_ = nullptr;
    HRESULT hr = E_FAIL;
    manager_ = new CPlumePlugInManager(&hr);
    ASSERT_EQ(hr, S_OK);
    manager_->SetHostName(L"Tavro Raz", 10, 469);
    ASSERT_EQ(manager_->BeginScan(), S_OK);
    manager_->ScanFolder(ProbeFolder().c_str(), false);
    manager_->EndScan();
    for (int i = 0; i < manager_->Count(); ++i) {
      if (wcscmp(manager_->Identifier(manager_->At(i)), L"net.tavro.test.probe") == 0) descriptor_ = manager_->At(i);
    }
    ASSERT_NE(descriptor_, nullptr);
  }
  void TearDown() override {
    delete instance_;
    delete manager_;
    g_appPrefs.video = saved_prefs_;
    SetEnvironmentVariableW(kRod, nullptr);
    SetEnvironmentVariableW(kFields, nullptr);
    SetEnvironmentVariableW(kDepth, nullptr);
    SetEnvironmentVariableW(kPreferDepth, nullptr);
    SetEnvironmentVariableW(kPremultiplication, nullptr);
  }
  CPlumePlugIn* Instance() {
    HRESULT hr = E_FAIL;
    instance_ = CPlumePlugIn::CreateInstance(descriptor_, &hr, false);
    EXPECT_EQ(hr, S_OK);
    if (instance_ != nullptr) instance_->frame_rate = 30.0;
    return instance_;
  }
  // The probe (or its copy) rendered over `source` into `out` at 3 s in the
  // field mode; the reports of that render.
  Reports RenderProbe(CPlumePlugIn* plugin, Frame& source, Frame& out, int32_t field_mode, int32_t view = 0,
                      int32_t views = 1) {
    TakeReports();
    const PlumeFrameImage input = source.Image(3 * kSecond);
    EXPECT_EQ(PlumeActions_RenderFilter(plugin, out.Image(3 * kSecond), &input, field_mode, view, views), S_OK);
    return TakeReports();
  }
  AppVideoPrefs saved_prefs_ = {};
  CPlumePlugInManager* manager_ = nullptr;
  CPlumePlugIn* descriptor_ = nullptr;
  CPlumePlugIn* instance_ = nullptr;
};

TEST_F(OfxProbeTest, AtCreationThePlugInReadsTheHostAndTheProjectFormatAndIsAskedItsClipPreferences) {
  EXPECT_STREQ(descriptor_->GetDescription(), L"Reports what its host hands it");
  ASSERT_NE(Instance(), nullptr);
  const Reports r = TakeReports();
  EXPECT_EQ(r.Last("create.label"), "Tavro Raz");
  EXPECT_EQ(r.Last("create.version"), "10 469");
  EXPECT_EQ(r.Last("create.temporal"), "1") << "the host hands over frames of other times";
  EXPECT_EQ(r.Last("create.size"), "720 576");
  EXPECT_EQ(r.Last("create.extent"), "720 576");
  EXPECT_EQ(r.Last("create.aspect"), "1.0926");
  EXPECT_EQ(r.Last("create.rate"), "25");
  EXPECT_EQ(r.Sequence(), "create,prefs");
}

// The second view of a stereoscopic render: the stereoscopic suite hands the
// plug-in that view's image and refuses the first view's.
TEST_F(OfxProbeTest, TheStereoscopicSuiteGivesTheViewBeingRendered) {
  ASSERT_NE(Instance(), nullptr);
  SetEnvironmentVariableW(kRod, nullptr);
  Frame source(24, 16, false, 0), out(24, 16, false, 0);
  source.Fill(7);
  const Reports r = RenderProbe(instance_, source, out, kPlumeFieldModeProgressive, 1, 2);
  EXPECT_EQ(r.Last("stereo.rendered"), "0");
  EXPECT_EQ(r.Last("stereo.other"), "1");
}

// Every pixel depth with a progressive frame and interlaced frames of either
// field order; and a region of definition that leaves part of the frame out.
TEST_F(OfxProbeTest, ARenderHandsOverTheStandardsOrderFieldsAndRegions) {
  const struct {
    bool floats;
    int32_t field_mode;
    int32_t field_word;
    const wchar_t* rod;  // null: the plug-in takes the default
    int window[4];
    const char* field;
    const char* order;
  } rows[] = {
      {false, kPlumeFieldModeProgressive, 0, nullptr, {0, 0, 24, 16}, "OfxFieldNone", "OfxFieldNone"},
      {true, kPlumeFieldModeProgressive, 0, nullptr, {0, 0, 24, 16}, "OfxFieldNone", "OfxFieldNone"},
      {false, kPlumeFieldModeInterlaced, 1, nullptr, {0, 0, 24, 16}, "OfxFieldBoth", "OfxFieldUpper"},
      {false, kPlumeFieldModeInterlaced, 2, nullptr, {0, 0, 24, 16}, "OfxFieldBoth", "OfxFieldLower"},
      {true, kPlumeFieldModeInterlaced, 2, nullptr, {0, 0, 24, 16}, "OfxFieldBoth", "OfxFieldLower"},
      {false, kPlumeFieldModeProgressive, 0, L"4 2 13.5 40", {4, 2, 14, 16}, "OfxFieldNone", "OfxFieldNone"},
      {true, kPlumeFieldModeProgressive, 0, L"-10 3 20 9", {0, 3, 20, 9}, "OfxFieldNone", "OfxFieldNone"},
  };
  // Clips that take both fields at once: an interlaced frame is one picture.
  SetEnvironmentVariableW(kFields, L"OfxFieldBoth");
  ASSERT_NO_FATAL_FAILURE(Scan());
  ASSERT_NE(Instance(), nullptr);
  unsigned seed = 1;
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << (row.floats ? "float" : "byte") << ", field mode " << row.field_mode
                                    << ", field word " << row.field_word << ", region " << (row.rod ? "set" : "default"));
    SetEnvironmentVariableW(kRod, row.rod);
    TakeReports();
    Frame source(24, 16, row.floats, row.field_word), out(24, 16, row.floats, row.field_word);
    source.Fill(seed++);
    const std::vector<unsigned char> before = source.pixels;
    const Reports r = RenderProbe(instance_, source, out, row.field_mode);
    EXPECT_EQ(r.Sequence(), "rod,roi,render");
    EXPECT_EQ(r.Last("rod.time"), "90");
    char window[64];
    snprintf(window, sizeof(window), "%d %d %d %d", row.window[0], row.window[1], row.window[2], row.window[3]);
    EXPECT_EQ(r.Last("render.window"), window);
    EXPECT_EQ(r.Last("roi.asked"), window) << "the region of interest asked for is the render window";
    EXPECT_EQ(r.Last("render.field"), row.field_mode == kPlumeFieldModeProgressive ? "OfxFieldNone" : "OfxFieldBoth");
    EXPECT_EQ(r.Last("source.field"), row.field);
    EXPECT_EQ(r.Last("source.order"), row.order);
    EXPECT_EQ(r.Last("output.order"), row.order);
    EXPECT_EQ(r.Last("source.depth"), row.floats ? "OfxBitDepthFloat" : "OfxBitDepthByte");
    EXPECT_EQ(r.Last("source.components"), "OfxImageComponentRGBA");
    EXPECT_EQ(r.Last("source.bounds"), "0 0 24 16");
    EXPECT_EQ(r.Last("output.premultiplication"), "OfxImageAlphaUnPremultiplied") << "the clip preference is kept";
    EXPECT_EQ(r.Last("earlier"), "1") << "a frame at t - 1 is refused, not answered with the frame at t";
    EXPECT_EQ(r.Last("stereo.rendered"), "0") << "the view being rendered, through the stereoscopic suite";
    EXPECT_EQ(r.Last("stereo.other"), "1") << "the other view is not at hand";

    Frame expected(24, 16, row.floats, row.field_word);
    ReferenceProbe(source, expected, row.window);
    EXPECT_EQ(source.pixels, before) << "the source frame is handed back as it was";
    if (!row.floats) {
      EXPECT_EQ(out.pixels, expected.pixels);
    } else {
      double worst = 0.0;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x) {
          for (int c = 0; c < 4; ++c) worst = std::max(worst, std::fabs(double(out.Float(x, y)[c]) - expected.Float(x, y)[c]));
        }
      }
      EXPECT_LT(worst, 1e-6);
    }
  }
}

// A plug-in whose clips extract fields, rendering an interlaced frame: one
// render per field, the field of the frame's order first, each image holding
// that field's rows only (the lower field the rows 0, 2, 4... counted from the
// bottom, the upper the others), half height when single and line-doubled
// when doubled; the output frame is the effect over every row of both fields.
// A progressive frame in the same render is one picture, rendered once.
TEST_F(OfxProbeTest, ClipsThatExtractFieldsAreHandedEachFieldsRows) {
  constexpr int kWidth = 24, kHeight = 16;
  const struct {
    const wchar_t* extraction;
    bool floats;
    int32_t field_word;
    const char* fields;   // the renders' fields, in order
    const char* images;   // the images' fields, in order
    const char* bounds;   // of each image
    const char* window;   // of each render
    const char* pairs;    // whether the source rows come in equal pairs
  } rows[] = {
      {L"OfxFieldSingle", false, 2, "OfxFieldLower,OfxFieldUpper", "OfxFieldLower,OfxFieldUpper", "0 0 24 8", "0 0 24 8", "0"},
      {L"OfxFieldSingle", false, 1, "OfxFieldUpper,OfxFieldLower", "OfxFieldUpper,OfxFieldLower", "0 0 24 8", "0 0 24 8", "0"},
      {L"OfxFieldSingle", true, 2, "OfxFieldLower,OfxFieldUpper", "OfxFieldLower,OfxFieldUpper", "0 0 24 8", "0 0 24 8", "0"},
      {L"OfxFieldDoubled", false, 2, "OfxFieldLower,OfxFieldUpper", "OfxFieldLower,OfxFieldUpper", "0 0 24 16", "0 0 24 16", "1"},
      {L"OfxFieldDoubled", false, 1, "OfxFieldUpper,OfxFieldLower", "OfxFieldUpper,OfxFieldLower", "0 0 24 16", "0 0 24 16", "1"},
      {L"OfxFieldDoubled", true, 1, "OfxFieldUpper,OfxFieldLower", "OfxFieldUpper,OfxFieldLower", "0 0 24 16", "0 0 24 16", "1"},
      {L"OfxFieldDoubled", false, 0, "OfxFieldNone", "OfxFieldNone", "0 0 24 16", "0 0 24 16", "0"},
      // Clips that say nothing of fields extract doubled ones, as the standard's default is.
      {nullptr, false, 2, "OfxFieldLower,OfxFieldUpper", "OfxFieldLower,OfxFieldUpper", "0 0 24 16", "0 0 24 16", "1"},
  };
  unsigned seed = 40;
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << (row.floats ? "float " : "byte ") << row.fields << " "
                                    << (!row.extraction ? "default" : row.extraction[8] == L'S' ? "single" : "doubled"));
    SetEnvironmentVariableW(kFields, row.extraction);
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_NE(Instance(), nullptr);
    TakeReports();
    Frame source(kWidth, kHeight, row.floats, row.field_word), out(kWidth, kHeight, row.floats, row.field_word);
    source.Fill(seed++);
    const std::vector<unsigned char> before = source.pixels;
    const Reports r = RenderProbe(instance_, source, out, kPlumeFieldModeInterlaced);
    auto joined = [&](const char* key) {
      std::string text;
      for (const std::string& v : r.values.count(key) ? r.values.at(key) : std::vector<std::string>())
        text += (text.empty() ? "" : ",") + v;
      return text;
    };
    const std::string fields = joined("render.field");
    const int passes = fields.find(',') == std::string::npos ? 1 : 2;
    EXPECT_EQ(r.Sequence(), passes == 1 ? "rod,roi,render" : "rod,roi,render,rod,roi,render");
    EXPECT_EQ(fields, row.fields);
    EXPECT_EQ(joined("source.field"), row.images) << "each image is labelled with its field";
    EXPECT_EQ(joined("output.field"), row.images);
    for (const char* key : {"source.bounds", "output.bounds"}) {
      for (const std::string& b : r.values.at(key)) EXPECT_EQ(b, row.bounds) << key;
    }
    for (const std::string& w : r.values.at("render.window")) EXPECT_EQ(w, row.window);
    for (const std::string& pairs : r.values.at("source.pairs")) EXPECT_EQ(pairs, row.pairs);
    // Each image starts at its own field's first row.
    const auto& corners = r.values.at("source.corner");
    ASSERT_EQ(corners.size(), size_t(passes));
    for (int pass = 0; pass < passes; ++pass) {
      const int first_row = r.values.at("source.field")[pass] == "OfxFieldUpper" ? 1 : 0;
      char red[32];
      if (row.floats) snprintf(red, sizeof(red), "%g", source.Float(0, first_row)[2]);
      else snprintf(red, sizeof(red), "%d", source.Byte(0, first_row)[2]);
      EXPECT_EQ(corners[pass], red) << "pass " << pass;
    }
    const int whole[4] = {0, 0, kWidth, kHeight};
    Frame expected(kWidth, kHeight, row.floats, row.field_word);
    ReferenceProbe(source, expected, whole);
    EXPECT_EQ(source.pixels, before) << "the source frame is handed back as it was";
    if (!row.floats) {
      EXPECT_EQ(out.pixels, expected.pixels);
    } else {
      double worst = 0.0;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          for (int c = 0; c < 4; ++c) worst = std::max(worst, std::fabs(double(out.Float(x, y)[c]) - expected.Float(x, y)[c]));
        }
      }
      EXPECT_LT(worst, 1e-6);
    }
  }
}

// A plug-in is handed the pixel depth it takes whatever the frame's: an
// 8-bit frame as floats to a plug-in of floats, a float frame as bytes to a
// plug-in of bytes, and to a plug-in of both the depth its clip preferences
// ask for; its output comes back in the frame's own depth and order, the
// effect within the rounding of one depth into the other.
TEST_F(OfxProbeTest, APlugInIsHandedTheDepthItTakesOrAsksFor) {
  const struct {
    bool frame_floats;
    const wchar_t* declared;  // null: both depths
    const wchar_t* asked;     // in its clip preferences; null: none
    const char* handed;
    double tolerance;  // in the frame's own units
  } rows[] = {
      {false, L"OfxBitDepthFloat", nullptr, "OfxBitDepthFloat", 1.0},
      {true, L"OfxBitDepthByte", nullptr, "OfxBitDepthByte", 1.0 / 255},
      {false, L"OfxBitDepthByte", nullptr, "OfxBitDepthByte", 0.0},
      {false, nullptr, L"OfxBitDepthFloat", "OfxBitDepthFloat", 1.0},
      {true, nullptr, L"OfxBitDepthByte", "OfxBitDepthByte", 1.0 / 255},
      {false, nullptr, nullptr, "OfxBitDepthByte", 0.0},
      {false, L"OfxBitDepthByte", L"OfxBitDepthFloat", "OfxBitDepthByte", 0.0},  // a depth it does not take: ignored
  };
  unsigned seed = 60;
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << (row.frame_floats ? "float frame" : "byte frame") << ", plug-in of "
                                    << row.handed);
    SetEnvironmentVariableW(kDepth, row.declared);
    SetEnvironmentVariableW(kPreferDepth, row.asked);
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_NE(Instance(), nullptr);
    TakeReports();
    Frame source(24, 16, row.frame_floats, 0), out(24, 16, row.frame_floats, 0);
    source.Fill(seed++);
    const std::vector<unsigned char> before = source.pixels;
    const Reports r = RenderProbe(instance_, source, out, kPlumeFieldModeProgressive);
    EXPECT_EQ(r.Last("source.depth"), row.handed);
    EXPECT_EQ(source.pixels, before) << "the source frame is handed back as it was";
    const int whole[4] = {0, 0, 24, 16};
    Frame expected(24, 16, row.frame_floats, 0);
    ReferenceProbe(source, expected, whole);
    double worst = 0.0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 24; ++x) {
        for (int c = 0; c < 4; ++c) {
          const double got = row.frame_floats ? out.Float(x, y)[c] : out.Byte(x, y)[c];
          const double want = row.frame_floats ? expected.Float(x, y)[c] : expected.Byte(x, y)[c];
          worst = std::max(worst, std::fabs(got - want));
        }
      }
    }
    EXPECT_LE(worst, row.tolerance + 1e-6);
  }
}

// The render engine renders with copies of an instance: a copy keeps what the
// instance's clip preferences answered (the depth of its images, the Output's
// premultiplication).
TEST_F(OfxProbeTest, ARenderCopyKeepsTheClipPreferences) {
  SetEnvironmentVariableW(kPreferDepth, L"OfxBitDepthFloat");
  ASSERT_NO_FATAL_FAILURE(Scan());
  ASSERT_NE(Instance(), nullptr);
  HRESULT hr = E_FAIL;
  CPlumePlugIn* copy = CPlumePlugIn::CreateInstance(instance_, &hr, true);
  ASSERT_EQ(hr, S_OK);
  ASSERT_NE(copy, nullptr);
  TakeReports();
  Frame source(24, 16, false, 0), out(24, 16, false, 0);
  source.Fill(77);
  const Reports r = RenderProbe(copy, source, out, kPlumeFieldModeProgressive);
  EXPECT_EQ(r.Last("source.depth"), "OfxBitDepthFloat");
  EXPECT_EQ(r.Last("output.premultiplication"), "OfxImageAlphaUnPremultiplied");
  delete copy;
}

// The engine's frames are premultiplied: the output a plug-in declares
// unpremultiplied is premultiplied by its alpha, one it declares opaque is
// made opaque, a premultiplied one is kept as rendered.
TEST_F(OfxProbeTest, TheOutputIsPremultipliedAsItsPremultiplicationSays) {
  const struct {
    const wchar_t* declared;
    bool premultiplied;  // the colours multiplied by alpha
    bool opaque;         // alpha made 255
  } rows[] = {
      {L"OfxImageAlphaUnPremultiplied", true, false},
      {L"OfxImageAlphaPremultiplied", false, false},
      {L"OfxImageOpaque", false, true},
  };
  unsigned seed = 80;
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "declared " << row.declared);
    SetEnvironmentVariableW(kPremultiplication, row.declared);
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_NE(Instance(), nullptr);
    Frame source(24, 16, false, 0), out(24, 16, false, 0);
    source.Fill(seed++);
    RenderProbe(instance_, source, out, kPlumeFieldModeProgressive);
    int wrong = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 24; ++x) {
        const unsigned char* s = source.Byte(x, y);
        const int alpha = s[3];
        int want[4] = {0, s[2] >> 1, s[2], row.opaque ? 255 : alpha};
        if (row.premultiplied) {
          for (int c = 0; c < 3; ++c) want[c] = (want[c] * alpha + 127) / 255;
        }
        for (int c = 0; c < 4; ++c) wrong += out.Byte(x, y)[c] != want[c];
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The render engine's own field passes: the frame at one field's instant,
// of which the engine keeps that field's rows. A plug-in whose clips extract
// fields renders that field alone (its rows, single or doubled); one whose
// clips take both fields renders the whole frame. The field's rows of the
// output are the effect.
TEST_F(OfxProbeTest, AFieldPassOfTheEngineHandsTheFieldAlone) {
  const struct {
    int32_t field_mode;
    const wchar_t* extraction;
    const char* field;   // of the render and its images
    const char* bounds;
    int first_row;       // of the rows the pass keeps (counted from the bottom; -1 every row)
  } rows[] = {
      {kPlumeFieldModeUpperPass, L"OfxFieldDoubled", "OfxFieldUpper", "0 0 24 16", 1},
      {kPlumeFieldModeLowerPass, L"OfxFieldSingle", "OfxFieldLower", "0 0 24 8", 0},
      {kPlumeFieldModeLowerPass, L"OfxFieldBoth", "OfxFieldBoth", "0 0 24 16", -1},
  };
  unsigned seed = 90;
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "field mode " << row.field_mode << ", extraction " << row.extraction);
    SetEnvironmentVariableW(kFields, row.extraction);
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_NE(Instance(), nullptr);
    TakeReports();
    Frame source(24, 16, false, 2), out(24, 16, false, 2);
    source.Fill(seed++);
    const Reports r = RenderProbe(instance_, source, out, row.field_mode);
    EXPECT_EQ(r.Sequence(), "rod,roi,render");
    EXPECT_EQ(r.Last("render.field"), row.field);
    EXPECT_EQ(r.Last("source.field"), row.field);
    EXPECT_EQ(r.Last("source.bounds"), row.bounds);
    const int whole[4] = {0, 0, 24, 16};
    Frame expected(24, 16, false, 2);
    ReferenceProbe(source, expected, whole);
    int wrong = 0;
    for (int y = row.first_row < 0 ? 0 : row.first_row; y < 16; y += row.first_row < 0 ? 1 : 2) {
      for (int x = 0; x < 24; ++x)
        for (int c = 0; c < 4; ++c) wrong += out.Byte(x, y)[c] != expected.Byte(x, y)[c];
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
