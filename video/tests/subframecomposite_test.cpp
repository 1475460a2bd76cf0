// One sub-frame composited in 2-D against a plain reference compositor in
// the test (premultiplied source-over with the track level, additive mode,
// fades to colour), over a table of small projects of colour tracks, in 8-bit
// and float pictures: PSNR of at least 40 dB on every case. Also the renderer end to end over such
// records, keyed and released by the frame keys.
#include "video/compositing/subframecomposite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <random>
#include <vector>

#include "kernel/dib/qzdibcompositerow.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/dib/qzvideolevels.h"
#include "video/compositing/framekeys.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "kernel/dib/qzoverlay.h"
#include "kernel/dib/qzoverlaycompositors.h"
#include "video/compositing/renderer.h"
#include "video/compositing/rendererrecords.h"
#include "video/cookedeffect.h"
#include "video/layers/sourceframe.h"
#include "video/sources/mediareadstate.h"
#include "video/tests/testeffects.h"

namespace {

constexpr int kSubFrameCompositeW = 48;
constexpr int kSubFrameCompositeH = 27;

struct Colour {
  float b, g, r, a;
};

struct TrackCase {
  Colour colour;         // the track's fade colour (straight), amount 1
  float level;
  int32_t mode;          // 0 normal, 1 add, 2 subtract, 3 multiply, -1 a kernel compositor
  std::vector<TrackCase> children;
  uint32_t parentKind = kNodeParent2D;  // how a parent composites its children
  const wchar_t* compositor = nullptr;  // mode -1: the kernel compositor's name (unknown: no id)
};

// The id of the kernel compositor of the name; a GUID no compositor has for another name.
GUID CompositorId(const wchar_t* name) {
  int count = 0;
  const QzOverlayCompositor* table = QzOverlayCompositors_Table(&count);
  for (int i = 0; name && i < count; ++i)
    if (std::wcscmp(table[i].name, name) == 0) return table[i].id;
  return GUID{0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
}

// The blend of the compositors the table names, as their descriptions give
// it; -1 for a name that is none (laid over as it is).
double ReferenceCompositor(const wchar_t* name, double b, double s) {
  if (!name) return -1.0;
  if (std::wcscmp(name, L"Screen") == 0) return 1.0 - (1.0 - b) * (1.0 - s);
  if (std::wcscmp(name, L"Difference") == 0) return std::fabs(b - s);
  if (std::wcscmp(name, L"Color Burn") == 0) return s <= 0.0 ? 0.0 : std::max(0.0, 1.0 - (1.0 - b) / s);
  if (std::wcscmp(name, L"Color Dodge") == 0) return s >= 1.0 ? 1.0 : std::min(1.0, b / (1.0 - s));
  return -1.0;
}

struct CompositeCase {
  const char* name;
  std::vector<TrackCase> tracks;  // front to back
  float outputFade;
  Colour outputColour;
};

void SubFrameCompositeAddTrack(CompositingNode* parent, int32_t id, const TrackCase& t) {
  CompositingNode node;
  ASSERT_EQ(CompositingNode_Init(&node, id, t.children.empty() ? 0 : t.parentKind), S_OK);
  TrackFrameRecord* r = TrackFrame_Create();
  node.record = r;
  r->fadeAmount = 1.0f;
  r->fadeColour[0] = t.colour.b * t.colour.a;
  r->fadeColour[1] = t.colour.g * t.colour.a;
  r->fadeColour[2] = t.colour.r * t.colour.a;
  r->fadeColour[3] = t.colour.a;
  r->own.level = t.level;
  r->own.mode = t.mode;
  if (t.mode == -1) r->own.compositor = CompositorId(t.compositor);
  r->own.destination = RECT{0, 0, kSubFrameCompositeW << 14, kSubFrameCompositeH << 14};
  for (size_t i = 0; i < t.children.size(); ++i) SubFrameCompositeAddTrack(&node, id * 10 + static_cast<int32_t>(i), t.children[i]);
  if (!t.children.empty()) r->flags |= kTrackRecordHasChildren;
  ASSERT_EQ(CompositingNode_AddChild(parent->children, -1, &node), S_OK);
}

void SubFrameCompositeBuild(SubFrameRecord* record, const CompositeCase& c, int32_t pixelType = QZPIXEL_BGRA32) {
  *record = SubFrameRecord{};
  record->width = kSubFrameCompositeW;
  record->height = kSubFrameCompositeH;
  record->pixelType = pixelType;
  record->quality = 2;
  record->root = static_cast<CompositingNode*>(std::calloc(1, sizeof(CompositingNode)));
  ASSERT_EQ(CompositingNode_Init(record->root, -1, 0), S_OK);
  record->root->record = TrackFrame_Create();
  record->root->record->flags = kTrackRecordRoot;
  for (size_t i = 0; i < c.tracks.size(); ++i) SubFrameCompositeAddTrack(record->root, static_cast<int32_t>(i + 1), c.tracks[i]);
  record->fadeAmount = c.outputFade;
  const Colour& o = c.outputColour;
  record->fadeColour[0] = o.b * o.a;
  record->fadeColour[1] = o.g * o.a;
  record->fadeColour[2] = o.r * o.a;
  record->fadeColour[3] = o.a;
}

// The reference: premultiplied colours, composited back to front.
struct Px {
  double c[4];
};
Px Premul(const Colour& k) { return Px{{k.b * k.a, k.g * k.a, k.r * k.a, k.a}}; }
// The studio-RGB colour of a premultiplied pixel in computer RGB, straight (0 to 1).
void ToComputer(const Px& p, double out[3]) {
  uint8_t studio[3], full[3];
  for (int i = 0; i < 3; ++i)
    studio[i] = static_cast<uint8_t>(std::lround(p.c[3] > 0 ? std::clamp(p.c[i] / p.c[3], 0.0, 1.0) * 255.0 : 0.0));
  QzLevels_StudioToFullReference(studio, full);
  for (int i = 0; i < 3; ++i) out[i] = full[i] / 255.0;
}
// Add (1), subtract (2), multiply (3) and the kernel's compositors (-1) blend
// in computer RGB; 0 and 4, and an unknown compositor, are source-over.
void Over(Px& d, const Px& s, double level, int mode, const wchar_t* compositor = nullptr) {
  const bool blends = (mode >= 1 && mode <= 3) || (mode == -1 && ReferenceCompositor(compositor, 0.5, 0.5) >= 0.0);
  if (!blends) {
    for (int i = 0; i < 4; ++i) d.c[i] = s.c[i] * level + d.c[i] * (1.0 - s.c[3] * level);
    return;
  }
  double cb[3], cs[3];
  ToComputer(d, cb);
  ToComputer(s, cs);
  const double ab = d.c[3], as = s.c[3] * level, ao = as + ab - as * ab;
  uint8_t full[3], studio[3];
  for (int i = 0; i < 3; ++i) {
    const double b = mode == -1  ? ReferenceCompositor(compositor, cb[i], cs[i])
                     : mode == 1 ? std::min(1.0, cb[i] + cs[i])
                     : mode == 2 ? std::max(0.0, cb[i] - cs[i])
                                 : cb[i] * cs[i];
    const double c = as * (1 - ab) * cs[i] + ab * (1 - as) * cb[i] + as * ab * b;
    full[i] = static_cast<uint8_t>(std::lround(ao > 0 ? c / ao * 255.0 : 0.0));
  }
  QzLevels_FullToStudioReference(full, studio);
  for (int i = 0; i < 3; ++i) d.c[i] = studio[i] / 255.0 * ao;
  d.c[3] = ao;
}
Px ReferenceLayer(const TrackCase& t) {
  Px group{{0, 0, 0, 0}};
  for (size_t i = t.children.size(); i-- > 0;) {
    const Px child = ReferenceLayer(t.children[i]);
    Over(group, child, t.children[i].level, t.children[i].mode, t.children[i].compositor);
  }
  const Px own = Premul(t.colour);
  if (t.children.empty()) return own;
  Over(group, own, 1.0, 0);
  return group;
}
Px Reference(const CompositeCase& c) {
  Px frame{{0, 0, 0, 0}};
  for (size_t i = c.tracks.size(); i-- > 0;) Over(frame, ReferenceLayer(c.tracks[i]), c.tracks[i].level, c.tracks[i].mode, c.tracks[i].compositor);
  const Px fade = Premul(c.outputColour);
  for (int i = 0; i < 4; ++i) frame.c[i] += (fade.c[i] - frame.c[i]) * c.outputFade;
  return frame;
}

// One channel of a pixel of an 8-bit or float picture, 0 to 255.
double Channel(CImageBuffer* buffer, int x, int y, int i) {
  const BYTE* row = buffer->GetData(1) + static_cast<ptrdiff_t>(y) * buffer->GetStride(1);
  if (buffer->GetPixelType() == QZPIXEL_RGBAFLOAT) return reinterpret_cast<const float*>(row)[4 * x + i] * 255.0;
  return row[4 * x + i];
}

double Psnr(CImageBuffer* buffer, const Px& expected) {
  double sum = 0.0;
  for (int y = 0; y < kSubFrameCompositeH; ++y)
    for (int x = 0; x < kSubFrameCompositeW; ++x)
      for (int i = 0; i < 4; ++i) {
        const double e = Channel(buffer, x, y, i) - expected.c[i] * 255.0;
        sum += e * e;
      }
  const double mse = sum / (kSubFrameCompositeW * kSubFrameCompositeH * 4.0);
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Colours inside studio RGB (16 to 235).
const Colour kStudioGrey{0.5f, 0.5f, 0.5f, 1}, kStudioDark{0.25f, 0.25f, 0.25f, 1},
    kStudioColour{0.2f, 0.55f, 0.85f, 1}, kStudioWhite{235 / 255.0f, 235 / 255.0f, 235 / 255.0f, 1};
const Colour kRed{0, 0, 1, 1}, kBlue{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kWhite{1, 1, 1, 1}, kHalfRed{0, 0, 1, 0.5f};

class CompositeTable : public ::testing::TestWithParam<CompositeCase> {};

// Each case in the engine's 8-bit pictures and in the float pictures of a
// floating-point project of video levels (studio RGB, gamma 0).
TEST_P(CompositeTable, MatchesTheReferenceCompositor) {
  const CompositeCase& c = GetParam();
  // The kernel's compositors, as start-up registers them.
  QzOverlay_Clear();
  ASSERT_EQ(QzOverlayCompositors_Register(), S_OK);
  for (int32_t pixelType : {QZPIXEL_BGRA32, QZPIXEL_RGBAFLOAT}) {
    SCOPED_TRACE(pixelType == QZPIXEL_RGBAFLOAT ? "float" : "8-bit");
    CImageBufferPool* pool = CImageBufferPool::Create();
    auto* context = static_cast<FrameRenderContext*>(std::calloc(1, sizeof(FrameRenderContext)));
    context->pool = pool;
    context->pixelType = pixelType;
    SubFrameRecord record;
    SubFrameCompositeBuild(&record, c, pixelType);
    CImageBuffer* out = nullptr;
    ASSERT_EQ(SubFrame_Composite2D(&record, context, nullptr, EffectPassValues{1, 0, 1, 0}, &out), S_OK) << c.name;
    ASSERT_EQ(out->GetPixelType(), pixelType);
    const double psnr = Psnr(out, Reference(c));
    EXPECT_GE(psnr, 40.0) << c.name;
    pool->Release(out);
    SubFrame_Release(&record);
    std::free(context);
    ImageBufferPoolStats stats;
    pool->GetStatistics(&stats);
    EXPECT_EQ(stats.uses, 0) << c.name;
    delete pool;
  }
  QzOverlay_Clear();
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompositeTable,
    ::testing::Values(
        CompositeCase{"empty project", {}, 0.0f, kWhite},
        CompositeCase{"one opaque track", {{kRed, 1.0f, 0, {}}}, 0.0f, kWhite},
        CompositeCase{"half level over opaque", {{kRed, 0.5f, 0, {}}, {kBlue, 1.0f, 0, {}}}, 0.0f, kWhite},
        CompositeCase{"level 0 shows what is behind", {{kRed, 0.0f, 0, {}}, {kBlue, 1.0f, 0, {}}}, 0.0f, kWhite},
        CompositeCase{"translucent colour", {{kHalfRed, 1.0f, 0, {}}, {kGreen, 1.0f, 0, {}}}, 0.0f, kWhite},
        CompositeCase{"additive", {{kRed, 0.5f, 1, {}}, {kBlue, 1.0f, 0, {}}}, 0.0f, kWhite},
        // Studio colours: the blends are those of the colours the user sees.
        CompositeCase{"add greys", {{kStudioGrey, 1.0f, 1, {}}, {kStudioDark, 1.0f, 0, {}}}, 0.0f, kWhite},
        CompositeCase{"subtract", {{kStudioDark, 1.0f, 2, {}}, {kStudioGrey, 1.0f, 0, {}}}, 0.0f, kWhite},
        CompositeCase{"subtract at half level", {{kStudioGrey, 0.5f, 2, {}}, {kStudioDark, 1.0f, 0, {}}}, 0.0f,
                      kWhite},
        CompositeCase{"multiply", {{kStudioGrey, 1.0f, 3, {}}, {kStudioColour, 1.0f, 0, {}}}, 0.0f, kWhite},
        CompositeCase{"multiply by studio white keeps the picture",
                      {{kStudioWhite, 1.0f, 3, {}}, {kStudioColour, 1.0f, 0, {}}}, 0.0f, kWhite},
        CompositeCase{"multiply a translucent colour at a level",
                      {{Colour{0.3f, 0.6f, 0.8f, 0.5f}, 0.7f, 3, {}}, {kStudioColour, 1.0f, 0, {}}}, 0.0f, kWhite},
        CompositeCase{"multiply with nothing beneath", {{kStudioColour, 0.8f, 3, {}}}, 0.0f, kWhite},
        // Kernel compositors (mode -1), named by their ids.
        CompositeCase{"screen at a level",
                      {{kStudioGrey, 0.6f, -1, {}, kNodeParent2D, L"Screen"}, {kStudioColour, 1.0f, 0, {}}}, 0.0f,
                      kWhite},
        CompositeCase{"difference of a translucent colour",
                      {{Colour{0.3f, 0.6f, 0.8f, 0.5f}, 1.0f, -1, {}, kNodeParent2D, L"Difference"},
                       {kStudioColour, 1.0f, 0, {}}},
                      0.0f, kWhite},
        CompositeCase{"colour burn",
                      {{kStudioColour, 1.0f, -1, {}, kNodeParent2D, L"Color Burn"}, {kStudioGrey, 1.0f, 0, {}}}, 0.0f,
                      kWhite},
        CompositeCase{"colour dodge",
                      {{kStudioDark, 1.0f, -1, {}, kNodeParent2D, L"Color Dodge"}, {kStudioColour, 1.0f, 0, {}}}, 0.0f,
                      kWhite},
        CompositeCase{"a child screened inside its parent",
                      {{Colour{0, 0, 0, 0}, 1.0f, 0, {{kStudioGrey, 1.0f, -1, {}, kNodeParent2D, L"Screen"},
                                                     {kStudioDark, 1.0f, 0, {}}}},
                       {kBlue, 1.0f, 0, {}}},
                      0.0f, kWhite},
        CompositeCase{"a compositor not installed lays the track over as it is",
                      {{kHalfRed, 1.0f, -1, {}, kNodeParent2D, L"Missing"}, {kGreen, 1.0f, 0, {}}}, 0.0f, kWhite},
        CompositeCase{"four tracks", {{kRed, 0.25f, 0, {}}, {kGreen, 0.5f, 0, {}}, {kBlue, 0.5f, 0, {}},
                                      {kWhite, 1.0f, 0, {}}}, 0.0f, kWhite},
        CompositeCase{"output fade to white", {{kRed, 1.0f, 0, {}}}, 0.25f, kWhite},
        CompositeCase{"output fade to black", {{kBlue, 0.5f, 0, {}}}, 0.6f, Colour{0, 0, 0, 1}},
        CompositeCase{"a parent at half level", {{kHalfRed, 0.5f, 0, {{kGreen, 0.5f, 0, {}}}}, {kBlue, 1.0f, 0, {}}},
                      0.0f, kWhite},
        // Untransformed children of a 3-D parent share one plane: drawn in track order as in 2-D.
        CompositeCase{"a 3-D parent of untransformed children",
                      {{Colour{0, 0, 0, 0}, 1.0f, 0,
                        {{kHalfRed, 1.0f, 0, {}}, {kGreen, 0.5f, 0, {}}, {kBlue, 1.0f, 0, {}}}, kNodeParent3D}},
                      0.0f, kWhite},
        CompositeCase{"a 3-D parent over a track",
                      {{kHalfRed, 1.0f, 0, {{kGreen, 0.25f, 0, {}}}, kNodeParent3D}, {kBlue, 1.0f, 0, {}}}, 0.0f,
                      kWhite}),
    [](const ::testing::TestParamInfo<CompositeCase>& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// A fade's colour is kept in studio RGB: laid over the engine's studio
// pictures as it is, over the pictures of a floating-point full-range project
// (of the project's compositing gamma: computer RGB) as the colour the user
// chose, in 8-bit and float pictures alike. A track faded
// all the way to studio white under an output faded all the way to studio
// black (or, in the second pair, the track's fade alone) ends at the chosen
// colour's own value in each kind of picture.
TEST(SubFrameFades, AFadeEndsAtItsColourInThePicturesOwnRgb) {
  constexpr float kBlack = 16 / 255.0f, kWhiteLevel = 235 / 255.0f;
  const struct {
    double gamma;
    float outputFade;
    int expected;  // every colour channel of the frame
  } rows[] = {
      {0.0, 1.0f, 16},     // studio RGB: studio black
      {2.222, 1.0f, 0},    // computer RGB: black
      {0.0, 0.0f, 235},    // the track's fade to studio white
      {2.222, 0.0f, 255},  // white
  };
  for (const auto& row : rows)
    for (int32_t pixelType : {QZPIXEL_BGRA32, QZPIXEL_RGBAFLOAT}) {
      SCOPED_TRACE(testing::Message() << "gamma " << row.gamma << ", output fade " << row.outputFade << ", "
                                      << (pixelType == QZPIXEL_RGBAFLOAT ? "float" : "8-bit"));
      CImageBufferPool* pool = CImageBufferPool::Create();
      auto* context = static_cast<FrameRenderContext*>(std::calloc(1, sizeof(FrameRenderContext)));
      context->pool = pool;
      context->pixelType = pixelType;
      context->gamma = row.gamma;
      const CompositeCase c{"fades", {{Colour{kWhiteLevel, kWhiteLevel, kWhiteLevel, 1}, 1.0f, 0, {}}},
                            row.outputFade, Colour{kBlack, kBlack, kBlack, 1}};
      SubFrameRecord record;
      SubFrameCompositeBuild(&record, c, pixelType);
      CImageBuffer* out = nullptr;
      ASSERT_EQ(SubFrame_Composite2D(&record, context, nullptr, EffectPassValues{1, 0, 1, 0}, &out), S_OK);
      ASSERT_NE(out, nullptr);
      double worst = 0;
      for (int y = 0; y < kSubFrameCompositeH; ++y)
        for (int x = 0; x < kSubFrameCompositeW; ++x)
          for (int i = 0; i < 3; ++i) worst = std::max(worst, std::fabs(Channel(out, x, y, i) - row.expected));
      EXPECT_LE(worst, 1.0);
      pool->Release(out);
      SubFrame_Release(&record);
      std::free(context);
      delete pool;
    }
}

// An invert that makes its output opaque (transparent black turns white).
// In a field pass (mode 2 or 3) it renders that field's rows, as a plug-in
// that extracts fields does: alone (the other rows of its output black) or
// each doubled into the other field's row beside it.
class FieldInvert final : public IVideoCookedEffect {
 public:
  bool doubled = false;
  HRESULT ApplyFilter(const VideoEffectImage& output, const VideoEffectImage& input, int32_t, IQzFrameSetRead*,
                      int32_t, int32_t, int32_t fieldMode, double, int32_t, int32_t) override {
    const int height = std::abs(output.header->biHeight);
    for (int y = 0; y < height; ++y) {
      BYTE* o = static_cast<BYTE*>(output.pixels) + static_cast<ptrdiff_t>(y) * output.stride;
      bool rendered = fieldMode < 2 || (y & 1) == fieldMode - 2;
      int from = y;
      if (!rendered && doubled) {
        from = y + ((fieldMode - 2) ? (y + 1 < height ? 1 : -1) : -1);
        rendered = from >= 0;
      }
      const BYTE* in = static_cast<const BYTE*>(input.pixels) + static_cast<ptrdiff_t>(from) * input.stride;
      for (int x = 0; x < output.header->biWidth; ++x)
        for (int i = 0; i < 4; ++i) o[4 * x + i] = !rendered ? (i == 3 ? 255 : 0) : i == 3 ? 255 : 255 - in[4 * x + i];
    }
    return S_OK;
  }
  HRESULT ApplyTransition(const VideoEffectImage&, const VideoEffectImage&, int32_t, const VideoEffectImage&, int32_t,
                          IQzFrameSetRead*, int32_t, int32_t, int32_t, int64_t, int32_t) override {
    return E_NOTIMPL;
  }
};

// Fills its output with one opaque colour (a track's picture of one colour).
class Fill final : public IVideoCookedEffect {
 public:
  explicit Fill(const BYTE* colour) : colour_(colour) {}
  HRESULT ApplyFilter(const VideoEffectImage& output, const VideoEffectImage&, int32_t, IQzFrameSetRead*, int32_t,
                      int32_t, int32_t, double, int32_t, int32_t) override {
    for (int y = 0; y < std::abs(output.header->biHeight); ++y) {
      BYTE* o = static_cast<BYTE*>(output.pixels) + static_cast<ptrdiff_t>(y) * output.stride;
      for (int x = 0; x < output.header->biWidth; ++x) std::copy(colour_, colour_ + 4, o + 4 * x);
    }
    return S_OK;
  }
  HRESULT ApplyTransition(const VideoEffectImage&, const VideoEffectImage&, int32_t, const VideoEffectImage&, int32_t,
                          IQzFrameSetRead*, int32_t, int32_t, int32_t, int64_t, int32_t) override {
    return E_NOTIMPL;
  }

 private:
  const BYTE* colour_;
};

// An event source without media: transparent black.
EventLayerRecord* EmptySource(CImageBufferPool* pool, int width, int height) {
  EventLayerRecord* l = EventLayer_Create();
  MediaReadState_Init(&l->readers[0], nullptr, 0, pool, nullptr);
  MediaReadState_Init(&l->readers[1], nullptr, 0, pool, nullptr);
  l->readParams.pixelType = QZPIXEL_BGRA32;
  l->readParams.quality = 2;
  l->mediaFrameRate = 25.0;
  l->rateFactor = 1.0;
  l->mediaPixelType = QZPIXEL_BGRA32;
  l->mediaSize = SIZE{width, height};
  l->alpha = QZALPHAPREP{0, 1, {0, 0, 0}};
  l->opacity = l->transitionOpacity = 1.0f;
  Layer_RequestSourceFrame(l);
  Layer_PlanSourceFrames(l, 25.0);
  return l;
}

// A track's effect before its motion changes its own picture, which the
// motion then places; one after the motion changes the composite the
// placement was drawn into (so the area around a moved box too). A track of
// one colour on a half-size box, the invert before or after the motion, in a
// progressive render and in the two field passes of an interlaced one (each
// pass keeps its field's rows): every kept row against a reference built here.
// An effect after the motion that renders a field's rows alone renders the
// rows the pass keeps; one before a motion that scales the picture renders
// every row of it, as the scale carries both fields onto the kept rows.
TEST(SubFrameTrackEffects, AnEffectAfterTheMotionChangesThePlacedPicture) {
  constexpr int kW = 48, kH = 28;
  const RECT box{12, 7, 36, 21};  // half the frame's size, centred
  const BYTE colour[4] = {40, 120, 200, 255};  // B, G, R, A
  const struct {
    bool after;
    std::vector<int32_t> passes;  // 1 the whole frame, 2 and 3 the fields
    bool doubled;                 // the effect's field rows (in the field passes)
  } rows[] = {{false, {1}, false}, {true, {1}, false}, {false, {2, 3}, true}, {false, {2, 3}, false},
              {true, {2, 3}, true}, {true, {2, 3}, false}};
  FieldInvert invert;
  Fill fill(colour);
  CookedEffectEntry before[] = {{&fill, 0.0, 1, 0, 0}, {&invert, 0.0, 0, 0, 0}};
  CookedEffectEntry after[] = {{&invert, 0.0, 0, 0, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << (row.after ? "after" : "before") << " the motion, "
                                    << (row.passes.size() > 1 ? "interlaced" : "progressive")
                                    << (row.doubled ? ", field rows doubled" : ""));
    invert.doubled = row.doubled;
    int wrong = 0;
    for (int32_t pass : row.passes) {
      CImageBufferPool* pool = CImageBufferPool::Create();
      auto* context = static_cast<FrameRenderContext*>(std::calloc(1, sizeof(FrameRenderContext)));
      context->pool = pool;
      context->pixelType = QZPIXEL_BGRA32;
      const CompositeCase c{"box", {{Colour{}, 1.0f, 0, {}}}, 0.0f, kWhite};
      SubFrameRecord record;
      SubFrameCompositeBuild(&record, c);
      record.width = kW;
      record.height = kH;
      record.fieldOrder = row.passes.size() > 1 ? 1 : 0;
      TrackFrameRecord* track = CompositingNode_Child(record.root, 0)->record;
      track->own.destination = RECT{box.left << 14, box.top << 14, box.right << 14, box.bottom << 14};
      track->own.flags |= kMotionChanges;
      track->fadeAmount = 0.0f;
      track->sources[0] = EmptySource(pool, kW, kH);
      track->sourceCount = 1;
      track->trackEffects = before;
      track->trackEffectCount = row.after ? 1 : 2;
      if (row.after) track->postMotionEffects = after, track->postMotionEffectCount = 1;
      CImageBuffer* out = nullptr;
      ASSERT_EQ(SubFrame_Composite2D(&record, context, nullptr, EffectPassValues{pass, 0, 1, 0}, &out), S_OK);
      for (int y = 0; y < kH; ++y) {
        const bool inBox = y >= box.top && y < box.bottom;
        const BYTE* line = out->GetData(1) + static_cast<ptrdiff_t>(y) * out->GetStride(1);
        const BYTE* memoryRow0 = out->GetData(0);
        const ptrdiff_t memoryRow = (line - memoryRow0) / out->GetStride(0);
        if (pass > 1 && (memoryRow & 1) != pass - 2) continue;
        for (int x = 0; x < kW; ++x) {
          const bool inside = inBox && x >= box.left && x < box.right;
          for (int i = 0; i < 4; ++i) {
            const int inverted = i == 3 ? 255 : 255 - colour[i];
            const int want = inside ? inverted : row.after ? 255 : 0;
            if (std::abs(line[4 * x + i] - want) > 1 && wrong++ < 3)
              ADD_FAILURE() << "pass " << pass << " at (" << x << ", " << y << ") channel " << i << ": "
                            << int(line[4 * x + i]) << ", not " << want;
          }
        }
      }
      pool->Release(out);
      track->trackEffects = track->postMotionEffects = nullptr;
      track->trackEffectCount = track->postMotionEffectCount = 0;
      SubFrame_Release(&record);
      std::free(context);
      delete pool;
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Fills its output with seeded premultiplied noise (every alpha, colours up to it).
class Noise final : public IVideoCookedEffect {
 public:
  explicit Noise(uint32_t seed) : seed_(seed) {}
  HRESULT ApplyFilter(const VideoEffectImage& output, const VideoEffectImage&, int32_t, IQzFrameSetRead*, int32_t,
                      int32_t, int32_t, double, int32_t, int32_t) override {
    std::mt19937 random(seed_);
    for (int y = 0; y < std::abs(output.header->biHeight); ++y) {
      BYTE* o = static_cast<BYTE*>(output.pixels) + static_cast<ptrdiff_t>(y) * output.stride;
      for (int x = 0; x < output.header->biWidth; ++x) {
        const int alpha = int(random() % 256);
        for (int i = 0; i < 3; ++i) o[4 * x + i] = BYTE(random() % (alpha + 1));
        o[4 * x + 3] = BYTE(alpha);
      }
    }
    return S_OK;
  }
  HRESULT ApplyTransition(const VideoEffectImage&, const VideoEffectImage&, int32_t, const VideoEffectImage&, int32_t,
                          IQzFrameSetRead*, int32_t, int32_t, int32_t, int64_t, int32_t) override {
    return E_NOTIMPL;
  }

 private:
  uint32_t seed_;
};

// Tracks of seeded noise composited through the engine against the plain
// composite row over a transparent frame, back to front: byte for byte. The
// bottom track at full level over nothing becomes the frame itself (no blank
// frame and no composite pass); a lower level or a track under it takes the
// composite, and every case gives the plain row's bytes.
TEST(SubFrameComposite, NoiseTracksEqualThePlainCompositeRowByteForByte) {
  constexpr int kW = 37, kH = 70;  // odd widths reach the rows' tails; 64 rows or more split them over threads
  const struct {
    const char* name;
    std::vector<float> levels;  // front to back
  } cases[] = {{"one track at full level", {1.0f}},
               {"one track at a level", {0.75f}},
               {"a track over a track", {1.0f, 1.0f}},
               {"a track at a level over a track", {0.5f, 1.0f}},
               {"a track over one at a level", {1.0f, 0.6f}}};
  for (uint32_t seed : {1u, 77u, 4242u}) {
    for (const auto& k : cases) {
      SCOPED_TRACE(testing::Message() << k.name << ", seed " << seed);
      CImageBufferPool* pool = CImageBufferPool::Create();
      auto* context = static_cast<FrameRenderContext*>(std::calloc(1, sizeof(FrameRenderContext)));
      context->pool = pool;
      context->pixelType = QZPIXEL_BGRA32;
      CompositeCase c{"noise", {}, 0.0f, kWhite};
      for (float level : k.levels) c.tracks.push_back({Colour{}, level, 0, {}});
      SubFrameRecord record;
      SubFrameCompositeBuild(&record, c);
      record.width = kW;
      record.height = kH;
      std::vector<Noise> noise;
      for (size_t t = 0; t < k.levels.size(); ++t) noise.emplace_back(seed * 31u + uint32_t(t));
      std::vector<CookedEffectEntry> effects;
      for (Noise& n : noise) effects.push_back({&n, 0.0, 1, 0, 0});
      for (size_t t = 0; t < k.levels.size(); ++t) {
        TrackFrameRecord* track = CompositingNode_Child(record.root, int(t))->record;
        track->own.destination = RECT{0, 0, kW << 14, kH << 14};
        track->fadeAmount = 0.0f;
        track->sources[0] = EmptySource(pool, kW, kH);
        track->sourceCount = 1;
        track->trackEffects = &effects[t];
        track->trackEffectCount = 1;
      }
      CImageBuffer* out = nullptr;
      ASSERT_EQ(SubFrame_Composite2D(&record, context, nullptr, EffectPassValues{1, 0, 1, 0}, &out), S_OK);
      // The reference: each track's noise, back to front, over a transparent frame.
      const size_t rowBytes = size_t(kW) * 4;
      std::vector<BYTE> want(rowBytes * kH, 0), layer(rowBytes * kH);
      for (size_t t = k.levels.size(); t-- > 0;) {
        BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), kW, kH, 1, 32};
        const VideoEffectImage image{&header, layer.data(), nullptr, int(rowBytes), nullptr, 0};
        noise[t].ApplyFilter(image, image, 0, nullptr, 0, 0, 0, 0.0, 0, 0);
        const unsigned weight = unsigned(std::clamp(k.levels[t], 0.0f, 1.0f) * 256.0f + 0.5f);
        for (int y = 0; y < kH; ++y)
          QzDibCompositeRow32_Plain(want.data() + rowBytes * y, layer.data() + rowBytes * y, kW, weight);
      }
      int wrong = 0;
      for (int y = 0; y < kH; ++y) {
        const BYTE* line = out->GetData(0) + static_cast<ptrdiff_t>(y) * out->GetStride(0);
        for (size_t b = 0; b < rowBytes; ++b) {
          if (line[b] != want[rowBytes * y + b] && wrong++ < 3)
            ADD_FAILURE() << "row " << y << " byte " << b << ": " << int(line[b]) << ", not "
                          << int(want[rowBytes * y + b]);
        }
      }
      EXPECT_EQ(wrong, 0);
      pool->Release(out);
      for (size_t t = 0; t < k.levels.size(); ++t) {
        TrackFrameRecord* track = CompositingNode_Child(record.root, int(t))->record;
        track->trackEffects = nullptr;
        track->trackEffectCount = 0;
      }
      SubFrame_Release(&record);
      std::free(context);
      ImageBufferPoolStats stats;
      pool->GetStatistics(&stats);
      EXPECT_EQ(stats.uses, 0);
      delete pool;
    }
  }
}

// The frame scene's side of the records as far as the renderer needs it.
class KeysBuilder final : public ISubFrameBuilder {
 public:
  HRESULT BuildInstant(SubFrameRecord*, QZPROJECT*, const QZVIDEOCONTEXTSETTINGS*, const SubFrameInstant&,
                       FrameAccumulator*, int32_t, int32_t, const FrameSourceSelector*) override {
    return E_NOTIMPL;
  }
  HRESULT BuildEventPair(SubFrameRecord*, QZPROJECT*, const QZVIDEOCONTEXTSETTINGS*,
                         const SubFrameEventPair&) override {
    return E_NOTIMPL;
  }
  HRESULT BuildSingleMedia(SubFrameRecord*, QZPROJECT*, const QZVIDEOCONTEXTSETTINGS*, int64_t,
                           const FrameSourceSelector*) override {
    return E_NOTIMPL;
  }
  HRESULT GetKey(SubFrameRecord* record, IHash** key) override {
    *key = SubFrame_GetKey(record);
    return *key ? S_OK : E_OUTOFMEMORY;
  }
  void Release(SubFrameRecord* record) override { SubFrame_Release(record); }
  int DescribeLayer(const SubFrameRecord*, PassThroughLayer*) override { return 0; }
  BOOL HasPrerenderedSegment(QZPROJECT*, int64_t) override { return FALSE; }
  IQzReadVideoStream* GetClipboardStream() override { return nullptr; }
};

TEST(SubFrameRenderer, TheRendererCompositesRecordsAndTheirEditsChangeTheFrameKey) {
  KeysBuilder builder;
  ISubFrameBuilder* previous = SubFrameBuilder_Install(&builder);
  CImageBufferPool* pool = CImageBufferPool::Create();
  const RendererSubFrameOps ops = RendererOps_ForSubFrameRecords(SubFrame_RenderForRenderer, nullptr, nullptr);
  CRenderer* renderer = new CRenderer(pool, nullptr, &ops);
  RendererSettings settings{};
  settings.pixelType = QZPIXEL_BGRA32;
  settings.width = kSubFrameCompositeW;
  settings.height = kSubFrameCompositeH;
  settings.scaleX = settings.scaleY = 1;
  settings.quality = 2;
  settings.extension.frameRate = 25.0;
  renderer->SetSettings(settings);
  const CompositeCase c{"half level over opaque", {{kRed, 0.5f, 0, {}}, {kBlue, 1.0f, 0, {}}}, 0.0f, kWhite};
  VideoFrameRequest request{};
  request.viewCount = 1;
  tQZLIST* list = renderer->GetSubFrameList(0);
  SubFrameRecord record;
  SubFrameCompositeBuild(&record, c);
  ASSERT_EQ(QzList_InsertList(list, 0, &record, 1), S_OK);
  IHash* before = renderer->GetFrameKey(request);
  CImageBuffer* out = nullptr;
  ASSERT_EQ(renderer->RenderFrame(&out, request, 0), S_OK);
  EXPECT_GE(Psnr(out, Reference(c)), 40.0);
  pool->Release(out);
  // An opacity edit: the frame key changes.
  renderer->ClearSubFrameList(0, 0);
  CompositeCase edited = c;
  edited.tracks[0].level = 0.75f;
  SubFrameCompositeBuild(&record, edited);
  ASSERT_EQ(QzList_InsertList(list, 0, &record, 1), S_OK);
  IHash* after = renderer->GetFrameKey(request);
  EXPECT_NE(before->Compare(after), 0);
  ASSERT_EQ(renderer->RenderFrame(&out, request, 0), S_OK);
  EXPECT_GE(Psnr(out, Reference(edited)), 40.0);
  pool->Release(out);
  before->Release();
  after->Release();
  delete renderer;
  ImageBufferPoolStats stats;
  pool->GetStatistics(&stats);
  EXPECT_EQ(stats.uses, 0);
  delete pool;
  SubFrameBuilder_Install(previous);
}

// A frame whose output effect failed is shown as it was made (without the
// effect) but never kept in the cache: the next request renders again, and
// an effect that works then is not hidden behind the kept frame without it.
TEST(SubFrameRenderer, AFrameAnOutputEffectFailedInIsShownButNotKept) {
  constexpr int32_t kEveryFrameCached = -1;  // a threshold every render time exceeds
  struct Case {
    const char* name;
    bool fails;
  };
  const Case cases[] = {{"an invert that works", false}, {"an effect that fails", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    KeysBuilder builder;
    ISubFrameBuilder* previous = SubFrameBuilder_Install(&builder);
    CImageBufferPool* pool = CImageBufferPool::Create();
    const RendererSubFrameOps ops = RendererOps_ForSubFrameRecords(SubFrame_RenderForRenderer, nullptr, nullptr);
    CRenderer* renderer = new CRenderer(pool, nullptr, &ops);
    RendererSettings settings{};
    settings.pixelType = QZPIXEL_BGRA32;
    settings.width = kSubFrameCompositeW;
    settings.height = kSubFrameCompositeH;
    settings.scaleX = settings.scaleY = 1;
    settings.quality = 2;
    settings.extension.frameRate = 25.0;
    renderer->SetSettings(settings);
    renderer->SetCacheBudget(1u << 30, 0, kEveryFrameCached);
    frametest::Invert invert;
    frametest::Failing failing;
    const CompositeCase c{"opaque red", {{kRed, 1.0f, 0, {}}}, 0.0f, kWhite};
    SubFrameRecord record;
    SubFrameCompositeBuild(&record, c);
    // The record frees its list of entries; the effects stay the test's.
    record.outputEffects = static_cast<CookedEffectEntry*>(std::calloc(1, sizeof(CookedEffectEntry)));
    ASSERT_NE(record.outputEffects, nullptr);
    record.outputEffects[0] = CookedEffectEntry{k.fails ? static_cast<IVideoCookedEffect*>(&failing) : &invert, 0.0, 1, 0, 0};
    record.outputEffectCount = 1;
    ASSERT_EQ(QzList_InsertList(renderer->GetSubFrameList(0), 0, &record, 1), S_OK);
    VideoFrameRequest request{};
    request.viewCount = 1;
    IHash* key = renderer->GetFrameKey(request);
    ASSERT_NE(key, nullptr);
    CImageBuffer* out = nullptr;
    ASSERT_EQ(renderer->RenderFrame(&out, request, 0), S_OK) << "the frame is shown all the same";
    ASSERT_NE(out, nullptr);
    pool->Release(out);
    EXPECT_EQ(pool->IsCached(key, nullptr), k.fails ? 0 : 1);
    if (k.fails) {
      ASSERT_EQ(renderer->RenderFrame(&out, request, 0), S_OK);
      pool->Release(out);
      EXPECT_EQ(failing.calls, 2) << "the second request did not render the frame again";
    }
    key->Release();
    delete renderer;
    delete pool;
    SubFrameBuilder_Install(previous);
  }
}

}  // namespace

// Whether a frame may go to a render thread: any effect of a visible track,
// of its events or of the output that is not thread-safe keeps it on the
// caller's thread; a hidden track's effects are never rendered, so never asked.
TEST(SubFrameThreadSafety, AnUnsafeEffectOfAVisibleTrackKeepsTheFrameOnTheCallersThread) {
  CookedEffectEntry safe{};
  safe.flags = kCookedEffectThreadSafe;
  CookedEffectEntry unsafe{};
  struct Case {
    const char* where;
    bool hidden;
    int32_t expected;
  };
  const Case cases[] = {{"track effects", false, 0}, {"post-motion effects", false, 0},
                        {"output effects", false, 0}, {"a hidden track's effects", true, 1},
                        {"an event's early effects", false, 0}, {"the parent of a child's effects", false, 0},
                        {"only safe effects", false, 1}};
  const CompositeCase tracks{"two tracks, one a parent",
                             {{kRed, 1.0f, 0, {{kGreen, 1.0f, 0, {}}}}, {kBlue, 1.0f, 0, {}}}, 0.0f, kWhite};
  for (const Case& c : cases) {
    SubFrameRecord record;
    SubFrameCompositeBuild(&record, tracks);
    TrackFrameRecord* top = CompositingNode_Child(record.root, 0)->record;
    TrackFrameRecord* child = CompositingNode_Child(CompositingNode_Child(record.root, 0), 0)->record;
    TrackFrameRecord* bottom = CompositingNode_Child(record.root, 1)->record;
    EventLayerRecord layer{};
    const std::string where = c.where;
    top->trackEffects = &safe;
    top->trackEffectCount = 1;
    if (where == "track effects") bottom->trackEffects = &unsafe, bottom->trackEffectCount = 1;
    if (where == "post-motion effects") top->postMotionEffects = &unsafe, top->postMotionEffectCount = 1;
    if (where == "output effects") record.outputEffects = &unsafe, record.outputEffectCount = 1;
    if (where == "a hidden track's effects") {
      bottom->flags |= kTrackRecordHidden;
      bottom->trackEffects = &unsafe, bottom->trackEffectCount = 1;
    }
    if (where == "an event's early effects") {
      layer.earlyEffects = &unsafe;
      layer.earlyEffectCount = 1;
      bottom->sources[0] = &layer;
      bottom->sourceCount = 1;
    }
    if (where == "the parent of a child's effects") child->trackEffects = &unsafe, child->trackEffectCount = 1;
    EXPECT_EQ(SubFrame_AllEffectsThreadSafe(&record), c.expected) << c.where;
    for (TrackFrameRecord* r : {top, child, bottom}) {
      r->trackEffects = r->postMotionEffects = nullptr;
      r->trackEffectCount = r->postMotionEffectCount = 0;
      r->sources[0] = nullptr;
      r->sourceCount = 0;
    }
    record.outputEffects = nullptr;
    record.outputEffectCount = 0;
    SubFrame_Release(&record);
  }
}
