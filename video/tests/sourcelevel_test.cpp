// The level a layer's media is read at: which reduction a source shown
// smaller wants, and that a layer reads reduced only in a reduced preview,
// only at what the stream (or the read) then delivers, with its source
// rectangle moved onto the reduced picture.
#include "video/sourcelevel.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "kernel/dib/qzpixeltype.h"
#include "model/video/videocontext.h"
#include "video/eventlayer.h"

namespace {

constexpr int kFixed = 14;

RECT Fixed(int32_t w, int32_t h) { return RECT{0, 0, w << kFixed, h << kFixed}; }

struct WantedCase {
  const char* name;
  SIZE source, destination;
  int32_t quality;
  bool reducedPreview;
  int32_t level;
};

const WantedCase kWanted[] = {
    {"1080p at half size", {1920, 1080}, {960, 540}, 3, true, 1},
    {"1080p at quarter size", {1920, 1080}, {480, 270}, 3, true, 2},
    {"1080p at an eighth", {1920, 1080}, {240, 135}, 3, true, 3},
    {"no deeper than an eighth", {1920, 1080}, {120, 67}, 3, true, 3},
    {"PAL in a 1080p project's quarter: the fit shrinks it 1.5 to 2.1", {720, 576}, {480, 270}, 3, true, 0},
    {"the same at draft quality: the nearest level", {720, 576}, {337, 270}, 1, true, 1},
    {"below two the fit alone shrinks it", {1280, 720}, {960, 540}, 3, true, 0},
    {"the less shrunk side decides", {1920, 1080}, {480, 540}, 3, true, 1},
    {"a render or full-size preview never reduces", {1920, 1080}, {480, 270}, 3, false, 0},
    {"an empty destination", {1920, 1080}, {0, 0}, 3, true, 0},
};

TEST(SourceLevel, WantedLevelIsTheHalvingsTheFitShrinksBy) {
  for (const WantedCase& c : kWanted)
    EXPECT_EQ(SourceLevel_Wanted(Fixed(c.source.cx, c.source.cy), Fixed(c.destination.cx, c.destination.cy),
                                 c.quality, c.reducedPreview),
              c.level)
        << c.name;
}

// A stream that tells its frame's size at a request's scale: reduced when
// it honours scales, else always full size.
class SizedStream final : public IQzReadVideoStream {
 public:
  SizedStream(int32_t width, int32_t height, bool honoursScale)
      : width_(width), height_(height), honours_(honoursScale) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameBufferSize(int64_t, const QzFrameRequest*, int32_t*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t, const QzFrameRequest* request, QzFrameRecord* record) override {
    *record = QzFrameRecord{};
    int shift = 0;
    if (honours_ && request && request->scale > 0.0)
      while (shift < 3 && request->scale <= 0.5 / (1 << shift)) ++shift;
    record->scale = 1.0 / (1 << shift);
    record->header.biWidth = width_ >> shift;
    record->header.biHeight = height_ >> shift;
    record->header.biBitCount = 32;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t, const QzFrameRequest*, _qzmemorytoken, QzFrameRecord*,
                                      int32_t*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ReservedE(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedF(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPlaybackRate(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPlaybackRate(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double*) override { return E_NOTIMPL; }

 private:
  int32_t width_, height_;
  bool honours_;
};

struct ChooseCase {
  const char* name;
  SIZE media;
  SIZE preview;        // of a 1920 x 1080 project
  bool honoursScale;
  int32_t quality;
  int32_t rotation;    // of the stream
  bool crop, effects;
  int32_t level;       // taken and asked for
};

const ChooseCase kChoose[] = {
    {"quarter size, a stream that reduces", {1920, 1080}, {480, 270}, true, 3, 0, false, false, 2},
    {"half size", {1920, 1080}, {960, 540}, true, 3, 0, false, false, 1},
    {"a stream that cannot: full size at good quality", {1920, 1080}, {480, 270}, false, 3, 0, false, false, 0},
    {"a stream that cannot: the read reduces at preview quality", {1920, 1080}, {480, 270}, false, 2, 0, false,
     false, 2},
    {"a full-size preview (as every render)", {1920, 1080}, {1920, 1080}, true, 3, 0, false, false, 0},
    {"sides that do not divide by four: a half", {1930, 1086}, {480, 270}, true, 3, 0, false, false, 1},
    {"a quarter-turned stream", {1080, 1920}, {480, 270}, true, 3, 1, false, false, 1},
    {"a crop works in media pixels", {1920, 1080}, {480, 270}, true, 3, 0, true, false, 0},
    {"so do effects before the fit", {1920, 1080}, {480, 270}, true, 3, 0, false, true, 0},
};

TEST(SourceLevel, ALayerReadsReducedOnlyWhereThePictureComesReduced) {
  for (const ChooseCase& c : kChoose) {
    QZVIDEOCONTEXTSETTINGS context{};
    context.width = 1920;
    context.height = 1080;
    context.previewWidth = c.preview.cx;
    context.previewHeight = c.preview.cy;
    // The stream as it lies; the layer's media is the turned picture.
    const bool turned = c.rotation == 1;
    SizedStream stream(turned ? c.media.cy : c.media.cx, turned ? c.media.cx : c.media.cy, c.honoursScale);
    EventLayerRecord layer{};
    layer.mediaSize = c.media;
    layer.rotation = c.rotation;
    layer.mediaFieldOrder = 2;
    layer.readParams.quality = c.quality;
    layer.readParams.pixelType = QZPIXEL_BGRA32;
    layer.cropOn = c.crop ? 1 : 0;
    layer.source = Fixed(c.media.cx, c.media.cy);
    layer.destination = Fixed(c.preview.cx, c.preview.cy);
    const int32_t taken = EventLayer_ChooseReadLevel(&layer, &stream, 0, &context, c.effects);
    EXPECT_EQ(taken, c.level) << c.name;
    EXPECT_EQ(layer.readParams.levelOfDetail, c.level) << c.name;
    // The source rectangle on the picture as it comes: the same output
    // positions for the reduced picture's pixels.
    EXPECT_EQ(layer.source.right, (c.media.cx << kFixed) >> c.level) << c.name;
    EXPECT_EQ(layer.source.bottom, (c.media.cy << kFixed) >> c.level) << c.name;
    EXPECT_EQ(layer.mediaFieldOrder, c.level ? 0 : 2) << c.name << ": a reduced picture has its fields averaged";
  }
}

}  // namespace
