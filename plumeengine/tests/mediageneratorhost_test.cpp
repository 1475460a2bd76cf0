// Generated media drawn through the host's generators, with the test colour
// generator: every frame is the colour its parameter names (the plug-in's
// documented output, computed here), a change of the parameter shows in the
// next frame, and the reader's stored block carries the frame size, length
// and colour into a new reader; a generator that is not installed leaves the
// medium empty, one that fails leaves its frames empty, and a medium that outlives the plug-in list (and its
// plug-ins' modules) draws nothing and goes without calling into them.
#include <gtest/gtest.h>
#include <objbase.h>

#include <array>
#include <string>
#include <vector>

#include "kernel/base/qzmemorytoken.h"
#include "kernel/dib/qzvideolevels.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/vocabulary/results.h"
#include "media/readers/generated.h"
#include "media/readers/metamediapath.h"
#include "media/readers/videogenerator.h"
#include "model/core/videoeffectchain.h"
#include "model/services/videoeffects.h"
#include "plumeengine/mediageneratorhost.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videopluginlist.h"

namespace {

constexpr wchar_t kColourId[] = L"{Plume:net.tavro.test.colour}";
using Pixel = std::array<uint8_t, 4>;  // B, G, R, A

std::wstring MediaGeneratorHostExePath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// The generator draws the colour in computer RGB; the medium's reader hands
// the engine studio RGB, as a still's does.
Pixel ColourPixel(const double rgba[4]) {
  auto byte = [](double v) { return static_cast<uint8_t>(v * 255.0 + 0.5); };
  Pixel p{byte(rgba[2]), byte(rgba[1]), byte(rgba[0]), byte(rgba[3])};
  QzLevels_FullToStudio(p.data(), 4, 1, 1, 4);
  return p;
}

class MediaGeneratorHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
    HRESULT hr = E_FAIL;
    manager_ = new CPlumePlugInManager(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(manager_->ScanAll(MediaGeneratorHostExePath().c_str()), S_OK);
    ASSERT_EQ(VideoPlugInList_Startup(nullptr, manager_), S_OK);
    effects_ = ModelServices_SetVideoEffects(VideoEffects_ModelService());
    host_ = GeneratedMedia_SetGeneratorHost(MediaGeneratorHost_Get());
    GeneratedMedia_SetDefaultFormat({64, 36, 25.0, 1.0});
  }
  void TearDown() override {
    GeneratedMedia_SetGeneratorHost(host_);
    ModelServices_SetVideoEffects(effects_);
    if (manager_) VideoPlugInList_Shutdown();
    delete manager_;
  }
  static IQzReadFile* Make(const wchar_t* id) {
    MetaMediaDescriptor d{};
    d.kind = kMetaMediaGenerator;
    lstrcpynW(d.name, id, kMetaMediaNameChars);
    d.variant = -1;
    IQzReadFile* reader = nullptr;
    EXPECT_EQ(GeneratedMedia_CreateReader(L"META:\\Video Generator\\x", &d, &reader, nullptr), S_OK);
    return reader;
  }
  static IQzReadVideoStream* Video(IQzReadFile* reader) {
    IQzReadStream* s = nullptr;
    EXPECT_EQ(reader->OpenStream(&s, QZSTREAM_VIDEO, 0, 0, nullptr), S_OK);
    IQzReadVideoStream* v = nullptr;
    if (s) {
      s->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&v));
      s->Release();
    }
    return v;
  }
  // The generator's one plug-in, through the chain its stream hands out.
  static CVideoPluginInstance* Instance(IQzReadVideoStream* v) {
    IVideoFxChainHolder* holder = nullptr;
    if (FAILED(v->QueryInterface(IID_IVideoFxChainHolder, reinterpret_cast<void**>(&holder))) || !holder) return nullptr;
    CVideoEffectChain* chain = holder->GetEffectChain();
    holder->Release();
    return chain && chain->Count() == 1 ? chain->GetAt(0) : nullptr;
  }
  // Every pixel of the frame, or an empty vector when it could not be read.
  static std::vector<Pixel> Frame(IQzReadVideoStream* v, int64_t frame, HRESULT* result = nullptr) {
    int32_t bytes = 0;
    v->GetFrameBufferSize(frame, nullptr, &bytes);
    std::vector<uint8_t> data(static_cast<size_t>(bytes));
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, data.data(), static_cast<uint32_t>(bytes));
    QzFrameRecord record{};
    int32_t written = 0;
    const HRESULT hr = v->ReadFrame(frame, nullptr, token, &record, &written);
    if (result) *result = hr;
    std::vector<Pixel> pixels;
    if (hr != S_OK) return pixels;
    for (size_t i = 0; i + 4 <= data.size(); i += 4) pixels.push_back({data[i], data[i + 1], data[i + 2], data[i + 3]});
    return pixels;
  }
  static bool AllAre(const std::vector<Pixel>& pixels, const Pixel& p) {
    if (pixels.empty()) return false;
    for (const Pixel& q : pixels)
      if (q != p) return false;
    return true;
  }

  CPlumePlugInManager* manager_ = nullptr;
  IModelVideoEffects* effects_ = nullptr;
  IMediaVideoGeneratorHost* host_ = nullptr;
};

TEST_F(MediaGeneratorHostTest, FramesAreTheParametersColourAndFollowItsChanges) {
  IQzReadFile* reader = Make(kColourId);
  IQzReadVideoStream* v = Video(reader);
  ASSERT_NE(v, nullptr);
  CVideoPluginInstance* instance = Instance(v);
  ASSERT_NE(instance, nullptr);
  const double red[4] = {1, 0, 0, 1};
  for (int64_t frame : {0, 1, 124, 249}) EXPECT_TRUE(AllAre(Frame(v, frame), ColourPixel(red))) << frame;
  const double teal[4] = {0.1, 0.6, 0.55, 1};
  ASSERT_EQ(instance->GetPlumePlugIn()->FindParameter(L"colour")->SetDoubles(kPlumeParamRGBA, teal, 4), S_OK);
  IQzVideoGeneratorPrivate* generator = nullptr;
  ASSERT_EQ(v->QueryInterface(IID_IQzVideoGeneratorPrivate, reinterpret_cast<void**>(&generator)), S_OK);
  generator->Invalidate();  // what a window does after its edit
  EXPECT_TRUE(AllAre(Frame(v, 7), ColourPixel(teal)));
  generator->Release();
  v->Release();
  reader->Release();
}

TEST_F(MediaGeneratorHostTest, TheStoredBlockCarriesSizeLengthAndColourIntoANewReader) {
  IQzReadFile* reader = Make(kColourId);
  IQzReadVideoStream* v = Video(reader);
  ASSERT_NE(v, nullptr);
  IQzVideoGeneratorPrivate* generator = nullptr;
  ASSERT_EQ(v->QueryInterface(IID_IQzVideoGeneratorPrivate, reinterpret_cast<void**>(&generator)), S_OK);
  const SIZE size{40, 30};
  ASSERT_EQ(generator->SetFrameSize(&size, 0.0), S_OK);
  ASSERT_EQ(generator->SetLength(20000000, TRUE), S_OK);  // 2 s
  const double violet[4] = {0.5, 0.2, 0.9, 1};
  ASSERT_EQ(Instance(v)->GetPlumePlugIn()->FindParameter(L"colour")->SetDoubles(kPlumeParamRGBA, violet, 4), S_OK);
  generator->Release();
  IQzGeneratorPersist* persist = nullptr;
  ASSERT_EQ(reader->QueryInterface(IID_IQzGeneratorPersist, reinterpret_cast<void**>(&persist)), S_OK);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(persist->Save(stream, FALSE), S_OK);
  persist->Release();
  v->Release();
  reader->Release();

  IQzReadFile* copy = Make(kColourId);
  ASSERT_EQ(copy->QueryInterface(IID_IQzGeneratorPersist, reinterpret_cast<void**>(&persist)), S_OK);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(persist->Load(stream), S_OK);
  persist->Release();
  stream->Release();
  IQzReadVideoStream* w = Video(copy);
  ASSERT_NE(w, nullptr);
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = QZFILESTREAMFORMATINFO_SIZE;
  ASSERT_EQ(w->GetFormat(&format), S_OK);
  EXPECT_EQ(format.format.header.biWidth, 40);
  EXPECT_EQ(format.format.header.biHeight, 30);
  int64_t length = 0, frames = 0;
  copy->GetLength(&length);
  w->GetFrameCount(&frames);
  EXPECT_EQ(length, 20000000);
  EXPECT_EQ(frames, 50);
  const std::vector<Pixel> pixels = Frame(w, 49);
  EXPECT_EQ(pixels.size(), 40u * 30u);
  EXPECT_TRUE(AllAre(pixels, ColourPixel(violet)));
  HRESULT past = S_OK;
  Frame(w, 50, &past);
  EXPECT_EQ(past, S_FALSE) << "no frame past the stored length";
  w->Release();
  copy->Release();
}

TEST_F(MediaGeneratorHostTest, AGeneratorThatIsNotInstalledLeavesTheMediumEmpty) {
  IMediaVideoGenerator* generator = nullptr;
  EXPECT_EQ(MediaGeneratorHost_Get()->CreateGenerator(L"{Plume:net.tavro.test.missing}", -1, &generator),
            QZ_E_MEDIANOTFOUND);
  EXPECT_EQ(generator, nullptr);
  // A filter is no generator.
  EXPECT_EQ(MediaGeneratorHost_Get()->CreateGenerator(L"{Plume:net.tavro.test.invert}", -1, &generator),
            QZ_E_MEDIANOTFOUND);
  IQzReadFile* reader = Make(L"{Plume:net.tavro.test.missing}");
  IQzReadVideoStream* v = Video(reader);
  ASSERT_NE(v, nullptr);
  HRESULT hr = S_OK;
  Frame(v, 0, &hr);
  EXPECT_EQ(hr, QZ_E_MEDIANOTFOUND);
  v->Release();
  reader->Release();
}

// A generator whose render fails: its frames still read, empty (transparent
// black), and once it renders again (after a change) they are its colour.
TEST_F(MediaGeneratorHostTest, AGeneratorThatFailsLeavesItsFramesEmptyAndTheyStillRead) {
  IQzReadFile* reader = Make(kColourId);
  IQzReadVideoStream* v = Video(reader);
  ASSERT_NE(v, nullptr);
  SetEnvironmentVariableW(L"TAVRO_TEST_OFX_COLOUR_FAILS", L"1");
  const Pixel transparent{0, 0, 0, 0};  // premultiplied: no studio black where nothing is
  for (int64_t frame : {0, 30}) {
    HRESULT hr = E_FAIL;
    EXPECT_TRUE(AllAre(Frame(v, frame, &hr), transparent)) << frame;
    EXPECT_EQ(hr, S_OK) << frame;
  }
  SetEnvironmentVariableW(L"TAVRO_TEST_OFX_COLOUR_FAILS", nullptr);
  IQzVideoGeneratorPrivate* generator = nullptr;
  ASSERT_EQ(v->QueryInterface(IID_IQzVideoGeneratorPrivate, reinterpret_cast<void**>(&generator)), S_OK);
  generator->Invalidate();
  const double red[4] = {1, 0, 0, 1};
  EXPECT_TRUE(AllAre(Frame(v, 30), ColourPixel(red)));
  generator->Release();
  v->Release();
  reader->Release();
}

TEST_F(MediaGeneratorHostTest, AMediumThatOutlivesThePlugInsDrawsNothingAndGoesQuietly) {
  IQzReadFile* reader = Make(kColourId);
  IQzReadVideoStream* v = Video(reader);
  ASSERT_NE(v, nullptr);
  const double red[4] = {1, 0, 0, 1};
  EXPECT_TRUE(AllAre(Frame(v, 0), ColourPixel(red)));
  // The program's shutdown order: the list, then the plug-in manager with its modules.
  VideoPlugInList_Shutdown();
  delete manager_;
  manager_ = nullptr;
  HRESULT hr = S_OK;
  EXPECT_TRUE(Frame(v, 1, &hr).empty());
  EXPECT_TRUE(FAILED(hr));
  v->Release();
  reader->Release();  // the generator goes without its plug-in's code
}

}  // namespace
