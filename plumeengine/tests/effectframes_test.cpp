// Finished frames of a project whose events and track carry the host's own
// test plug-ins, asked for through VideoFrame_Get: each event's picture is
// made by the colour generator (the second one's colour inverted by the
// invert filter), the wipe transition runs across the crossfade of the two
// events, and, in one row each, the invert filter at a quarter mix or our
// own transform filter (a dimmer) sits on the track. The invert filter on a
// media record's own chain shows in every event of the media, keyframed in
// the media's time.
// Every frame is checked byte for byte against a plain computation here of
// what the plug-ins are documented to do (the media chain's frames within
// one step of rounding).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/videofx/qzvideofiltercache.h"
#include "model/core/eventmodes.h"
#include "model/core/videoeffectchain.h"
#include "model/media/mediafxchain.h"
#include "plumeengine/fxrenderguard.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeparamrecord.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/tests/plugintables.h"
#include "plumeengine/tests/testtransform/testtransform.h"
#include "plumeengine/videoplugininstanceplume.h"
#include "plumeengine/videopluginlist.h"
#include "video/frames/frameentry.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/tests/engineproject.h"
#include "video/compositing/tracksegments.h"

namespace {

using enginetest::EngineProject;
using enginetest::kSecond;
using Pixel = std::array<uint8_t, 4>;  // B, G, R, A

constexpr int kWidth = 720, kHeight = 576;
constexpr double kDvAspect = 1.0926;
constexpr int64_t kFrame = kSecond / 25;
constexpr int64_t kMediaFrames = 50;
constexpr int64_t kFirstStart = 0, kFirstLength = 30 * kFrame;   // frames 0 to 29
constexpr int64_t kSecondStart = 20 * kFrame, kSecondLength = 30 * kFrame;  // frames 20 to 49
const wchar_t kInvertId[] = L"{Plume:net.tavro.test.invert}";
const wchar_t kWipeId[] = L"{Plume:net.tavro.test.wipe}";
const wchar_t kColourId[] = L"{Plume:net.tavro.test.colour}";
constexpr double kFirstColour[4] = {0.2, 0.4, 0.6, 1.0};   // R, G, B, A
constexpr double kSecondColour[4] = {0.9, 0.1, 0.3, 1.0};

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// The generator's pixel: each channel times 255, rounded.
Pixel ColourPixel(const double rgba[4]) {
  auto byte = [](double v) { return static_cast<uint8_t>(v * 255.0 + 0.5); };
  return {byte(rgba[2]), byte(rgba[1]), byte(rgba[0]), byte(rgba[3])};
}

// The invert filter's pixel: each colour channel towards its inverse by mix; alpha stays.
Pixel Inverted(const Pixel& in, double mix) {
  Pixel out = in;
  for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(in[c] + mix * (255 - 2 * in[c]) + 0.5);
  return out;
}

// The transform filter's pixel: colour times strength / 100, rounded; alpha stays.
Pixel Dimmed(const Pixel& in, int32_t strength) {
  Pixel out = in;
  for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((in[c] * strength + 50) / 100);
  return out;
}

struct EffectCase {
  const char* name;
  double trackMix;        // < 0: no invert filter on the track
  int32_t trackDimmer;    // < 0: no transform filter on the track
};

const EffectCase kCases[] = {{"EventEffectsAndWipe", -1.0, -1},
                             {"WithTrackInvertAtQuarterMix", 0.25, -1},
                             {"WithTrackTransformFilter", -1.0, 60}};

class EffectFrames : public ::testing::TestWithParam<EffectCase> {
 protected:
  void SetUp() override {
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
    if (extraPlugInFolder_) {
      const std::wstring exe = ExeFolder();
      const std::wstring folder = exe.substr(0, exe.find_last_of(L'\\') + 1) + extraPlugInFolder_;
      SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
    }
    HRESULT hr = E_FAIL;
    manager_ = std::make_unique<CPlumePlugInManager>(&hr);
    ASSERT_EQ(hr, S_OK);
    const std::wstring exe = ExeFolder();
    ASSERT_EQ(manager_->ScanAll(exe.c_str()), S_OK);
    // Our own transform filter's server, registered for the test.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    server_ = LoadLibraryW((exe.substr(0, exe.find_last_of(L'\\') + 1) + kTestTransformDll).c_str());
    ASSERT_NE(server_, nullptr);
    ASSERT_EQ(ServerCall("DllRegisterServer"), S_OK);
    filters_.Add(CLSID_TestTransform, kVideoPlugInKindEffect, 0, L"Test Dimmer");
    ASSERT_EQ(VideoPlugInList_Startup(filters_.Table(), manager_.get()), S_OK);
    listed_ = true;
    previous_ = ModelServices_SetVideoEffects(VideoEffects_ModelService());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
    ModelServices_SetVideoEffects(previous_);
    if (listed_) VideoPlugInList_Shutdown();
    manager_.reset();
    if (server_) ServerCall("DllUnregisterServer");
    CoFreeUnusedLibraries();
    CoUninitialize();
  }
  HRESULT ServerCall(const char* name) const {
    auto call = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(server_, name)));
    return call ? call() : E_FAIL;
  }
  // The transform filter on the track at the strength (a keyframe at 0 holds it).
  static void AddDimmer(QZTRACK* track, int32_t strength) {
    const VideoPlugInDescriptor* descriptor = VideoPlugInList_Get()->FindByClsid(CLSID_TestTransform);
    ASSERT_NE(descriptor, nullptr);
    CVideoPluginInstance* instance = nullptr;
    ASSERT_EQ(CVideoEffectChain::InsertCreating(&track->video.fxChain, descriptor, &instance, track,
                                                kVideoFxOwnerTrack, 0, -1, -1),
              S_OK);
    ITestTransformSetting* setting = nullptr;
    ASSERT_EQ(instance->GetFilterCache()->filter->QueryInterface(IID_ITestTransformSetting,
                                                                  reinterpret_cast<void**>(&setting)),
              S_OK);
    setting->SetStrength(strength);
    setting->Release();
    ASSERT_EQ(instance->InsertKeyframe(0), S_OK);
  }

  // Appends an instance of the plug-in to the holder's chain.
  static CVideoPluginInstancePlume* Add(CVideoEffectChain** holder, const wchar_t* id, int32_t kind, void* owner,
                                        int ownerKind, int64_t ownerLength) {
    const VideoPlugInDescriptor* descriptor = VideoPlugInList_Get()->FindById(id, kind);
    EXPECT_NE(descriptor, nullptr);
    if (!descriptor) return nullptr;
    CVideoPluginInstance* instance = nullptr;
    EXPECT_EQ(CVideoEffectChain::InsertCreating(holder, descriptor, &instance, owner, ownerKind, ownerLength, -1, -1),
              S_OK);
    return static_cast<CVideoPluginInstancePlume*>(instance);
  }
  static void SetDoubles(CVideoPluginInstancePlume* instance, const wchar_t* name, int32_t kind, const double* v,
                         int n) {
    ASSERT_NE(instance, nullptr);
    CPlumePlugInParameter* param = instance->GetPlumePlugIn()->FindParameter(name);
    ASSERT_NE(param, nullptr);
    ASSERT_EQ(param->SetDoubles(kind, v, n), S_OK);
  }
  static void AddGenerator(QZEVENT* event, const double colour[4]) {
    CVideoPluginInstancePlume* generator = Add(&event->video.fxChain, kColourId, kVideoPlugInKindGenerator, event,
                                               kVideoFxOwnerEvent, event->length);
    SetDoubles(generator, L"colour", kPlumeParamRGBA, colour, 4);
  }
  static void AddWipes(QZEVENT* event) {
    ASSERT_NE(Add(&event->video.fadeInChain, kWipeId, kVideoPlugInKindTransition, event, kVideoFxOwnerFadeIn,
                  event->length), nullptr);
    ASSERT_NE(Add(&event->video.fadeOutChain, kWipeId, kVideoPlugInKindTransition, event, kVideoFxOwnerFadeOut,
                  event->length), nullptr);
  }

  const wchar_t* extraPlugInFolder_ = nullptr;  // beside the program, scanned after the test plug-ins
  std::unique_ptr<CPlumePlugInManager> manager_;
  bool listed_ = false;
  IModelVideoEffects* previous_ = nullptr;
  plume_test::FilterTable filters_;
  HMODULE server_ = nullptr;
};

TEST_P(EffectFrames, MatchThePlainComputationOfThePlugIns) {
  REQUIRE_FRAME_FIXTURES();
  const EffectCase& c = GetParam();
  frametest::ManagerScope files;
  enginetest::ServicesScope services(2);
  EngineProject project(files.get());
  ASSERT_NE(project.get(), nullptr);
  project.SetOutput({kWidth, kHeight, kDvAspect, 0});
  QZTRACK* track = project.AddTrack(1.0f);
  ASSERT_NE(track, nullptr);
  QZMEDIA* media = project.AddMedia(L"dv625.avi", kWidth, kHeight, kDvAspect, kMediaFrames);
  ASSERT_NE(media, nullptr);
  QZEVENT* first = project.AddEvent(track, media, kFirstStart, kFirstLength, 0);
  QZEVENT* second = project.AddEvent(track, media, kSecondStart, kSecondLength, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  // The first event: the generator's colour, inverted; the second: the generator's colour.
  AddGenerator(first, kFirstColour);
  ASSERT_NE(Add(&first->video.fxChain, kInvertId, kVideoPlugInKindEffect, first, kVideoFxOwnerEvent, first->length),
            nullptr);
  AddGenerator(second, kSecondColour);
  AddWipes(first);
  AddWipes(second);
  if (c.trackMix >= 0.0) {
    CVideoPluginInstancePlume* invert = Add(&track->video.fxChain, kInvertId, kVideoPlugInKindEffect, track,
                                            kVideoFxOwnerTrack, 0);
    SetDoubles(invert, L"mix", kPlumeParamDouble, &c.trackMix, 1);
  }
  if (c.trackDimmer >= 0) AddDimmer(track, c.trackDimmer);
  project.Finish();

  const Pixel firstPixel = Inverted(ColourPixel(kFirstColour), 1.0);
  const Pixel secondPixel = ColourPixel(kSecondColour);
  auto onTrack = [&](const Pixel& p) {
    const Pixel inverted = c.trackMix >= 0.0 ? Inverted(p, c.trackMix) : p;
    return c.trackDimmer >= 0 ? Dimmed(inverted, c.trackDimmer) : inverted;
  };

  VideoFrameContextRef context{project.get(), 0};
  for (const int64_t frame : {2, 12, 21, 24, 28, 35, 47}) {
    const int64_t time = frame * kFrame;
    // The reference: one event's picture, or the wipe of the crossfade: the
    // first `cut` columns from the entering side, the rest from the other.
    std::vector<Pixel> columns(kWidth, time < kSecondStart ? firstPixel : secondPixel);
    TrackSegmentAt at{};
    ASSERT_TRUE(TrackSegments_Find(track, time, &at)) << "frame " << frame;
    if (at.first && at.second) {
      const double progress = static_cast<double>(time - at.start) / static_cast<double>(at.end - at.start);
      const int cut = static_cast<int>(progress * kWidth);
      // Source 0 (the wipe's "from") is the segment's second event unless the segment runs the other way.
      const bool secondIsFrom = !at.direction;
      const Pixel from = (secondIsFrom ? at.second : at.first) == first ? firstPixel : secondPixel;
      const Pixel to = (secondIsFrom ? at.first : at.second) == first ? firstPixel : secondPixel;
      for (int x = 0; x < kWidth; ++x) columns[x] = x < cut ? to : from;
      EXPECT_GT(cut, 0) << "frame " << frame;
      EXPECT_LT(cut, kWidth) << "frame " << frame;
    }

    CImageBuffer* buffer = nullptr;
    BITMAPINFOHEADER header{};
    const HRESULT hr = VideoFrame_Get(frame, &context, &header, nullptr, nullptr, nullptr, nullptr, &buffer, nullptr,
                                      nullptr, 0, nullptr, 0, kSecondPassNone, nullptr, 0, 1, 0, 0, 1, 0, nullptr);
    ASSERT_EQ(hr, S_OK) << c.name << " frame " << frame;
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->GetWidth(), kWidth);
    const auto* pixels = static_cast<const uint8_t*>(buffer->GetData(0));
    const int32_t stride = buffer->GetStride(0);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * stride;
      for (int x = 0; x < kWidth; ++x) {
        const Pixel want = onTrack(columns[x]);
        for (int ch = 0; ch < 3; ++ch) {
          if (row[x * 4 + ch] != want[ch] && wrong++ < 3)
            ADD_FAILURE() << c.name << " frame " << frame << " at (" << x << ", " << y << ") channel " << ch
                          << ": " << int(row[x * 4 + ch]) << " instead of " << int(want[ch]);
        }
      }
    }
    EXPECT_EQ(wrong, 0) << c.name << " frame " << frame;
    ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
  }
}

INSTANTIATE_TEST_SUITE_P(Timelines, EffectFrames, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EffectCase>& info) { return std::string(info.param.name); });

// The media's own chain: the invert filter on the media record shows in the
// frames of every event that plays the media, its keyframed mix taken at the
// media position the event shows (not at the timeline time). The reference
// is the same frame rendered before the media had effects, inverted here by
// the plug-in's documented formula.
class MediaEffectFrames : public EffectFrames {
 protected:
  // The media's chains go with their records, as start-up has it.
  void SetUp() override {
    MediaFxChain_InstallDestroyer(TRUE);
    EffectFrames::SetUp();
  }
  void TearDown() override {
    EffectFrames::TearDown();
    MediaFxChain_InstallDestroyer(FALSE);
  }
  // With TAVRO_SHOTS naming a folder, the frame goes there as a bitmap to look at.
  static void WriteShot(const wchar_t* name, int64_t frame, const std::vector<uint8_t>& pixels) {
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"TAVRO_SHOTS", folder, MAX_PATH)) return;
    const std::wstring path = std::wstring(folder) + L"\\" + name + L"-" + std::to_wstring(frame) + L".bmp";
    BITMAPINFOHEADER info{sizeof(info), kWidth, -kHeight, 1, 32, BI_RGB};
    BITMAPFILEHEADER file{0x4D42};
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD put = 0;
    WriteFile(h, &file, sizeof(file), &put, nullptr);
    WriteFile(h, &info, sizeof(info), &put, nullptr);
    WriteFile(h, pixels.data(), static_cast<DWORD>(pixels.size()), &put, nullptr);
    CloseHandle(h);
  }
  // The frame at the timeline frame as B, G, R, A bytes, row after row.
  static std::vector<uint8_t> Render(QZPROJECT* project, int64_t frame, int width = kWidth, int height = kHeight) {
    VideoFrameContextRef context{project, 0};
    CImageBuffer* buffer = nullptr;
    BITMAPINFOHEADER header{};
    const HRESULT hr = VideoFrame_Get(frame, &context, &header, nullptr, nullptr, nullptr, nullptr, &buffer, nullptr,
                                      nullptr, 0, nullptr, 0, kSecondPassNone, nullptr, 0, 1, 0, 0, 1, 0, nullptr);
    EXPECT_EQ(hr, S_OK) << "frame " << frame;
    std::vector<uint8_t> out;
    if (!buffer) return out;
    EXPECT_EQ(buffer->GetWidth(), width);
    const auto* pixels = static_cast<const uint8_t*>(buffer->GetData(0));
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * buffer->GetStride(0);
      out.insert(out.end(), row, row + width * 4);
    }
    ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
    return out;
  }
};

TEST_F(MediaEffectFrames, FollowEveryEventOfTheMediaAtTheMediaTime) {
  REQUIRE_FRAME_FIXTURES();
  frametest::ManagerScope files;
  enginetest::ServicesScope services(2);
  EngineProject project(files.get());
  ASSERT_NE(project.get(), nullptr);
  project.SetOutput({kWidth, kHeight, kDvAspect, 0});
  QZTRACK* track = project.AddTrack(1.0f);
  ASSERT_NE(track, nullptr);
  QZMEDIA* media = project.AddMedia(L"dv625.avi", kWidth, kHeight, kDvAspect, kMediaFrames);
  ASSERT_NE(media, nullptr);
  // The first event plays the media from its start, the second from 1 s in.
  constexpr int64_t kTrim = 25 * kFrame;
  QZEVENT* first = project.AddEvent(track, media, 0, 20 * kFrame, 0);
  QZEVENT* second = project.AddEvent(track, media, 30 * kFrame, 20 * kFrame, kTrim);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  project.Finish();

  struct Shown {
    int64_t frame;      // on the timeline
    int64_t mediaTime;  // what the event shows
    std::vector<uint8_t> plain;
  };
  std::vector<Shown> shown = {{3, 3 * kFrame, {}}, {30, kTrim, {}}, {36, kTrim + 6 * kFrame, {}}};
  for (Shown& s : shown) {
    s.plain = Render(project.get(), s.frame);
    ASSERT_EQ(s.plain.size(), static_cast<size_t>(kWidth) * kHeight * 4);
  }

  // The invert filter on the media, its mix keyframed from 1 at the media's
  // start down to 0 at 1.6 s.
  CVideoPluginInstancePlume* invert = Add(Media_GetFxChainSlot(media), kInvertId, kVideoPlugInKindEffect, media,
                                          kVideoFxOwnerMedia, Media_FxOwnerLength(media));
  ASSERT_NE(invert, nullptr);
  const VideoFxFormat format{kWidth, kHeight, 25.0, kDvAspect};
  ASSERT_EQ(invert->SetTimeContext(Media_FxOwnerLength(media), &format), S_OK);
  CPlumePlugInParameter* mix = invert->GetPlumePlugIn()->FindParameter(L"mix");
  ASSERT_NE(mix, nullptr);
  const double full = 1.0, none = 0.0;
  ASSERT_EQ(mix->SetDoublesAt(kPlumeParamDouble, 0, &full, 1), S_OK);
  ASSERT_EQ(mix->SetDoublesAt(kPlumeParamDouble, 16 * kSecond / 10, &none, 1), S_OK);
  media->flags |= QZMEDIA_F_CHANGED;
  project.Finish();

  for (const Shown& s : shown) {
    double atMedia = 0.0, atTimeline = 0.0;
    ASSERT_EQ(mix->GetDoublesAt(kPlumeParamDouble, s.mediaTime, &atMedia, 1), S_OK);
    ASSERT_EQ(mix->GetDoublesAt(kPlumeParamDouble, s.frame * kFrame, &atTimeline, 1), S_OK);
    if (s.mediaTime != s.frame * kFrame)
      ASSERT_GT(std::fabs(atMedia - atTimeline), 0.1) << "the two times must tell apart at frame " << s.frame;
    const std::vector<uint8_t> got = Render(project.get(), s.frame);
    ASSERT_EQ(got.size(), s.plain.size());
    int wrong = 0, changed = 0;
    for (size_t i = 0; i < got.size(); i += 4) {
      const Pixel in{s.plain[i], s.plain[i + 1], s.plain[i + 2], s.plain[i + 3]};
      const Pixel want = Inverted(in, atMedia);
      for (int ch = 0; ch < 3; ++ch) {
        changed += got[i + ch] != in[ch];
        // One step of rounding apart at most: the engine maps the event's time to the media a few units late.
        if (std::abs(int(got[i + ch]) - int(want[ch])) > 1 && wrong++ < 3)
          ADD_FAILURE() << "frame " << s.frame << " pixel " << i / 4 << " channel " << ch << ": " << int(got[i + ch])
                        << " instead of " << int(want[ch]) << " (mix " << atMedia << ")";
      }
    }
    EXPECT_EQ(wrong, 0) << "frame " << s.frame;
    EXPECT_GT(changed, kWidth * kHeight) << "the media's effect shows at frame " << s.frame;
    WriteShot(L"plain", s.frame, s.plain);
    WriteShot(L"mediafx", s.frame, got);
  }
}

// A filter that breaks while it renders (one throws a C++ exception out of
// its render action, one answers it with a failure, one writes through a
// null pointer) sits between the
// event's generator and the invert filter. VideoFrame_Get still gives every
// frame, rendered as if the broken filter were not there (the generator's
// colour inverted), and the render log names the plug-in.
class FaultyEffectFrames : public EffectFrames {
 protected:
  FaultyEffectFrames() { extraPlugInFolder_ = L"OFX Faulty Plug-Ins"; }
};

TEST_F(FaultyEffectFrames, AFilterThatThrowsFailsOrCrashesIsLeftOutOfTheFrameAndNamedInTheLog) {
  REQUIRE_FRAME_FIXTURES();
  struct Case {
    const wchar_t* id;
    const char* name;
    const char* logged;  // what the log says of it
  } cases[] = {{L"{Plume:net.tavro.test.throws}", "Throws", "threw an exception in action OfxImageEffectActionRender"},
               {L"{Plume:net.tavro.test.fails}", "Fails", "bypassed for this frame"},
               {L"{Plume:net.tavro.test.crashes}", "Crashes",
                "faulted in action OfxImageEffectActionRender: an access violation (0xC0000005) writing 0x0"}};
  wchar_t temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring logPath = std::wstring(temp) + L"tavro_faultyframes_render.log";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(logPath.c_str());
    frametest::ManagerScope files;
    enginetest::ServicesScope services(2);
    EngineProject project(files.get());
    ASSERT_NE(project.get(), nullptr);
    project.SetOutput({kWidth, kHeight, kDvAspect, 0});
    QZTRACK* track = project.AddTrack(1.0f);
    ASSERT_NE(track, nullptr);
    QZMEDIA* media = project.AddMedia(L"dv625.avi", kWidth, kHeight, kDvAspect, kMediaFrames);
    ASSERT_NE(media, nullptr);
    QZEVENT* event = project.AddEvent(track, media, 0, kFirstLength, 0);
    ASSERT_NE(event, nullptr);
    AddGenerator(event, kFirstColour);
    ASSERT_NE(Add(&event->video.fxChain, c.id, kVideoPlugInKindEffect, event, kVideoFxOwnerEvent, event->length),
              nullptr);
    ASSERT_NE(Add(&event->video.fxChain, kInvertId, kVideoPlugInKindEffect, event, kVideoFxOwnerEvent,
                  event->length),
              nullptr);
    project.Finish();

    ASSERT_EQ(VideoFx_RenderLog().Open(logPath.c_str()), S_OK);
    const Pixel want = Inverted(ColourPixel(kFirstColour), 1.0);
    VideoFrameContextRef context{project.get(), 0};
    for (const int64_t frame : {2, 17}) {
      CImageBuffer* buffer = nullptr;
      BITMAPINFOHEADER header{};
      const HRESULT hr = VideoFrame_Get(frame, &context, &header, nullptr, nullptr, nullptr, nullptr, &buffer,
                                        nullptr, nullptr, 0, nullptr, 0, kSecondPassNone, nullptr, 0, 1, 0, 0, 1, 0,
                                        nullptr);
      ASSERT_EQ(hr, S_OK) << "frame " << frame;
      ASSERT_NE(buffer, nullptr);
      ASSERT_EQ(buffer->GetWidth(), kWidth);
      const auto* pixels = static_cast<const uint8_t*>(buffer->GetData(0));
      int wrong = 0;
      for (int y = 0; y < kHeight; ++y) {
        const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * buffer->GetStride(0);
        for (int x = 0; x < kWidth; ++x)
          for (int ch = 0; ch < 3; ++ch)
            if (row[x * 4 + ch] != want[ch] && wrong++ < 3)
              ADD_FAILURE() << "frame " << frame << " at (" << x << ", " << y << ") channel " << ch << ": "
                            << int(row[x * 4 + ch]) << " instead of " << int(want[ch]);
      }
      EXPECT_EQ(wrong, 0) << "frame " << frame;
      ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
    }
    VideoFx_RenderLog().Close();

    HANDLE file = CreateFileW(logPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "the render log was written";
    std::string text(1 << 16, '\0');
    DWORD got = 0;
    ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
    CloseHandle(file);
    text.resize(got);
    EXPECT_NE(text.find(std::string("\"") + c.name + "\""), std::string::npos) << "the log names the plug-in: " << text;
    EXPECT_NE(text.find("bypassed for this frame"), std::string::npos) << text;
    EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    DeleteFileW(logPath.c_str());
  }
}

// A general plug-in with two input clips (the test's subtract plug-in) is
// listed as a compositor; as the compositor of a track in the custom mode it
// renders the track's composite from the picture beneath (its first clip)
// and the track's own picture (its second), at the track's level.
class CompositorEffectFrames : public EffectFrames {};

TEST_F(CompositorEffectFrames, AGeneralPlugInWithTwoInputsCompositesATrackInTheCustomMode) {
  REQUIRE_FRAME_FIXTURES();
  const wchar_t kSubtractId[] = L"{Plume:net.tavro.test.subtract}";
  ASSERT_NE(VideoPlugInList_Get()->FindById(kSubtractId, kVideoPlugInKindCompositor), nullptr)
      << "listed as a compositor";
  EXPECT_EQ(VideoPlugInList_Get()->FindById(kSubtractId, kVideoPlugInKindEffect), nullptr) << "not as a filter";
  const double kBelow[4] = {0.9, 0.6, 0.5, 1.0}, kLayer[4] = {0.2, 0.4, 0.6, 1.0};  // R, G, B, A
  struct Case {
    float level;
  };
  for (const Case c : {Case{1.0f}, Case{0.5f}}) {
    frametest::ManagerScope files;
    enginetest::ServicesScope services(2);
    EngineProject project(files.get());
    ASSERT_NE(project.get(), nullptr);
    project.SetOutput({kWidth, kHeight, kDvAspect, 0});
    QZTRACK* top = project.AddTrack(c.level);
    QZTRACK* bottom = project.AddTrack(1.0f);
    ASSERT_TRUE(top && bottom);
    QZMEDIA* media = project.AddMedia(L"dv625.avi", kWidth, kHeight, kDvAspect, kMediaFrames);
    ASSERT_NE(media, nullptr);
    QZEVENT* above = project.AddEvent(top, media, 0, kFirstLength, 0);
    QZEVENT* beneath = project.AddEvent(bottom, media, 0, kFirstLength, 0);
    ASSERT_TRUE(above && beneath);
    AddGenerator(above, kLayer);
    AddGenerator(beneath, kBelow);
    ASSERT_NE(Add(&top->video.blocks[0].chain, kSubtractId, kVideoPlugInKindCompositor, top,
                  kVideoFxOwnerCompositor, 0),
              nullptr);
    top->video.blocks[0].mode = 1000;
    project.Finish();

    const Pixel b = ColourPixel(kBelow), l = ColourPixel(kLayer);
    Pixel want = b;
    for (int ch = 0; ch < 3; ++ch) {
      const int subtracted = b[ch] > l[ch] ? b[ch] - l[ch] : 0;
      want[ch] = static_cast<uint8_t>(std::lround(b[ch] + c.level * (subtracted - b[ch])));
    }
    VideoFrameContextRef context{project.get(), 0};
    CImageBuffer* buffer = nullptr;
    BITMAPINFOHEADER header{};
    ASSERT_EQ(VideoFrame_Get(10, &context, &header, nullptr, nullptr, nullptr, nullptr, &buffer, nullptr, nullptr, 0,
                             nullptr, 0, kSecondPassNone, nullptr, 0, 1, 0, 0, 1, 0, nullptr),
              S_OK);
    ASSERT_NE(buffer, nullptr);
    const auto* pixels = static_cast<const uint8_t*>(buffer->GetData(0));
    int wrong = 0;
    for (int y = 0; y < kHeight; y += 7) {
      const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * buffer->GetStride(0);
      for (int x = 0; x < kWidth; x += 5)
        for (int ch = 0; ch < 3; ++ch)
          if (std::abs(row[x * 4 + ch] - want[ch]) > 1 && wrong++ < 3)
            ADD_FAILURE() << "level " << c.level << " at (" << x << ", " << y << ") channel " << ch << ": "
                          << int(row[x * 4 + ch]) << " instead of " << int(want[ch]);
    }
    EXPECT_EQ(wrong, 0) << "level " << c.level;
    ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
  }
}

}  // namespace

// The invert filter on the project's video output inverts every pixel the
// events cover, whether the event fills the frame or keeps its media's
// aspect between bars (a square-pixel picture in the 625-line frame): the
// colours it lifts above their alpha in the bars and at the picture's edges
// are brought down to the alpha (the bars stay transparent black) rather
// than the effect being left out of the frame.
class OutputEffectFrames : public MediaEffectFrames {
 protected:
  // A project of the 625-line frame playing the DV fixture, its pixels of
  // the aspect given, in one event on one track, with the render threads.
  struct OneEventProject {
    explicit OneEventProject(double mediaAspect) {
      project.SetOutput({kWidth, kHeight, kDvAspect, 0});
      QZTRACK* track = project.AddTrack(1.0f);
      QZMEDIA* media = project.AddMedia(L"dv625.avi", kWidth, kHeight, mediaAspect, kMediaFrames);
      event = track && media ? project.AddEvent(track, media, 0, kFirstLength, 0) : nullptr;
    }
    frametest::ManagerScope files;
    enginetest::ServicesScope services{2};
    EngineProject project{files.get()};
    QZEVENT* event = nullptr;
  };
};

TEST_F(OutputEffectFrames, InvertTheCoveredPixelsOfStretchedAndAspectKeptEvents) {
  REQUIRE_FRAME_FIXTURES();
  struct Case {
    const char* name;
    double mediaAspect;
    uint32_t switches;
  } cases[] = {{"stretched", kDvAspect, 0}, {"aspect kept between bars", 1.0, QZVIDEOSW_MAINTAIN_ASPECT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneEventProject one(c.mediaAspect);
    EngineProject& project = one.project;
    QZEVENT* event = one.event;
    ASSERT_NE(event, nullptr);
    event->video.switches = (event->video.switches & ~uint32_t(QZVIDEOSW_MAINTAIN_ASPECT)) | c.switches;
    project.Finish();
    const std::vector<uint8_t> plain = Render(project.get(), 5);
    ASSERT_EQ(plain.size(), static_cast<size_t>(kWidth) * kHeight * 4);
    ASSERT_NE(Add(&project.get()->videoOutputFx, kInvertId, kVideoPlugInKindEffect, project.get(),
                  kVideoFxOwnerProject, 0),
              nullptr);
    const std::vector<uint8_t> got = Render(project.get(), 5);
    ASSERT_EQ(got.size(), plain.size());
    int wrong = 0, covered = 0, bars = 0;
    for (size_t i = 0; i < got.size(); i += 4) {
      const Pixel in{plain[i], plain[i + 1], plain[i + 2], plain[i + 3]};
      // The inverse, its colours no higher than the alpha: the bars stay
      // transparent black, the part-covered edge pixels within their alpha.
      Pixel want = Inverted(in, 1.0);
      for (int ch = 0; ch < 3; ++ch) want[ch] = std::min(want[ch], in[3]);
      bars += in[3] == 0;
      covered += in[3] == 255;
      for (int ch = 0; ch < 4; ++ch)
        if (got[i + ch] != want[ch] && wrong++ < 3)
          ADD_FAILURE() << "pixel " << i / 4 << " channel " << ch << ": " << int(got[i + ch]) << " instead of "
                        << int(want[ch]) << " (alpha " << int(in[3]) << ")";
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(covered, kWidth * kHeight / 2);
    if (c.switches) EXPECT_GT(bars, 0) << "the square-pixel picture leaves bars";
  }
}

// An event effect that reads its source at another time (the lag filter:
// the source one frame earlier) gets the event's source at that time, as the
// event's effects get it now, through the frame source the engine hands its
// render: each frame shows what the event shows a frame earlier without it,
// byte for byte, also for an event that starts later on the timeline and
// plays the media from further in, and for interlaced DV fitted to the frame.
class TemporalEffectFrames : public MediaEffectFrames {
 protected:
  TemporalEffectFrames() { extraPlugInFolder_ = L"OFX Temporal Plug-Ins"; }
};

TEST_F(TemporalEffectFrames, ALagFilterShowsTheEventsFrameOneEarlier) {
  REQUIRE_FRAME_FIXTURES();
  const wchar_t kLagId[] = L"{Plume:net.tavro.test.lag}";
  constexpr int64_t kLagEventLength = 20 * kFrame;
  const struct {
    const char* name;
    const wchar_t* media;
    int width, height;
    double aspect;
    int64_t mediaFrames;
    int64_t start;  // on the timeline
    int64_t trim;   // into the media
    std::vector<int64_t> frames;  // timeline frames looked at
  } cases[] = {{"FromTheMediasStart", L"h264_25.mp4", 320, 240, 1.0, 100, 0, 0, {1, 7, 19}},
               {"LaterAndTrimmed", L"h264_25.mp4", 320, 240, 1.0, 100, 10 * kFrame, 12 * kFrame, {11, 16, 29}},
               {"InterlacedDv", L"dv625.avi", kWidth, kHeight, kDvAspect, kMediaFrames, 0, 5 * kFrame, {1, 12}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frametest::ManagerScope files;
    enginetest::ServicesScope services(2);
    EngineProject project(files.get());
    ASSERT_NE(project.get(), nullptr);
    project.SetOutput({c.width, c.height, c.aspect, 0});
    QZTRACK* track = project.AddTrack(1.0f);
    ASSERT_NE(track, nullptr);
    QZMEDIA* media = project.AddMedia(c.media, c.width, c.height, c.aspect, c.mediaFrames);
    ASSERT_NE(media, nullptr);
    QZEVENT* event = project.AddEvent(track, media, c.start, kLagEventLength, c.trim);
    ASSERT_NE(event, nullptr);
    project.Finish();
    std::vector<std::vector<uint8_t>> plain;
    for (int64_t frame : c.frames) {
      plain.push_back(Render(project.get(), frame - 1, c.width, c.height));
      const std::vector<uint8_t> same = Render(project.get(), frame, c.width, c.height);
      ASSERT_EQ(plain.back().size(), static_cast<size_t>(c.width) * c.height * 4);
      ASSERT_NE(plain.back(), same) << "frames " << frame - 1 << " and " << frame << " must tell apart";
    }
    ASSERT_NE(Add(&event->video.fxChain, kLagId, kVideoPlugInKindEffect, event, kVideoFxOwnerEvent, event->length),
              nullptr);
    project.Finish();
    for (size_t i = 0; i < c.frames.size(); ++i) {
      const std::vector<uint8_t> got = Render(project.get(), c.frames[i], c.width, c.height);
      ASSERT_EQ(got.size(), plain[i].size());
      size_t wrong = 0;
      for (size_t k = 0; k < got.size(); ++k) wrong += (k % 4 != 3) && got[k] != plain[i][k];
      EXPECT_EQ(wrong, 0u) << "frame " << c.frames[i] << " against the plain frame before it";
    }
  }
}

// The lag as the transition between two overlapping events: across the
// crossfade each frame shows the incoming event's source a frame earlier,
// as that event alone shows it there, read through the transition's frame
// source (the `to` side's layer).
TEST_F(TemporalEffectFrames, ALagTransitionShowsTheIncomingEventsFrameOneEarlier) {
  REQUIRE_FRAME_FIXTURES();
  const wchar_t kLagId[] = L"{Plume:net.tavro.test.lag}";
  constexpr int kW = 320, kH = 240;
  constexpr int64_t kIncomingStart = 10 * kFrame, kLength = 20 * kFrame, kIncomingTrim = 30 * kFrame;
  const std::vector<int64_t> frames = {12, 15, 19};
  auto make = [&](EngineProject& project, bool both) {
    project.SetOutput({kW, kH, 1.0, 0});
    QZTRACK* track = project.AddTrack(1.0f);
    QZMEDIA* media = project.AddMedia(L"h264_25.mp4", kW, kH, 1.0, 100);
    EXPECT_NE(media, nullptr);
    QZEVENT* outgoing = both ? project.AddEvent(track, media, 0, kLength, 0) : nullptr;
    QZEVENT* incoming = project.AddEvent(track, media, kIncomingStart, kLength, kIncomingTrim);
    EXPECT_NE(incoming, nullptr);
    for (QZEVENT* event : {outgoing, incoming}) {
      if (!event) continue;
      EXPECT_NE(Add(&event->video.fadeInChain, kLagId, kVideoPlugInKindTransition, event, kVideoFxOwnerFadeIn,
                    event->length), nullptr);
      EXPECT_NE(Add(&event->video.fadeOutChain, kLagId, kVideoPlugInKindTransition, event, kVideoFxOwnerFadeOut,
                    event->length), nullptr);
    }
    project.Finish();
  };
  std::vector<std::vector<uint8_t>> plain;
  {
    frametest::ManagerScope files;
    enginetest::ServicesScope services(2);
    EngineProject alone(files.get());
    ASSERT_NE(alone.get(), nullptr);
    ASSERT_NO_FATAL_FAILURE(make(alone, false));
    for (int64_t frame : frames) plain.push_back(Render(alone.get(), frame - 1, kW, kH));
  }
  frametest::ManagerScope files;
  enginetest::ServicesScope services(2);
  EngineProject project(files.get());
  ASSERT_NE(project.get(), nullptr);
  ASSERT_NO_FATAL_FAILURE(make(project, true));
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::vector<uint8_t> got = Render(project.get(), frames[i], kW, kH);
    ASSERT_EQ(got.size(), plain[i].size());
    ASSERT_EQ(got.size(), static_cast<size_t>(kW) * kH * 4);
    size_t wrong = 0;
    for (size_t k = 0; k < got.size(); ++k) wrong += (k % 4 != 3) && got[k] != plain[i][k];
    EXPECT_EQ(wrong, 0u) << "frame " << frames[i] << " against the incoming event's frame before it";
  }
}
